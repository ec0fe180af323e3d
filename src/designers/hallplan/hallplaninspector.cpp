#include "designers/hallplan/hallplaninspector.h"

#include <algorithm>
#include <vector>

#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"

namespace vq {

namespace {

// Placed by the designer (position, picture) or kept in step with the table.
const std::vector<std::string> kPanelHidden{"Left", "Top", "ImageIndex", "Transparent", "ImageType", "MapItems"};
const std::vector<std::string> kItemHidden{"Ident", "FontColor"};

}  // namespace

struct THallPlanInspector::TImpl {
  explicit TImpl(TUserDialogs& dialogs) : Model(dialogs) {}
  TvqInspectorModel Model;
  // Declared after the model it reads, so it goes first.
  std::unique_ptr<tvqObjectInspector> View;
  bool Item = false;
};

THallPlanInspector::THallPlanInspector(QWidget* parent, std::function<void()> changed)
    : impl_(std::make_unique<TImpl>(ProgramDialogs())) {
  impl_->View = std::make_unique<tvqObjectInspector>(impl_->Model, parent);
  impl_->View->setObjectName("oiInsp");
  impl_->Model.OnShowProperty = [impl = impl_.get()](const std::string& name, TObject*, bool& allow) {
    const std::vector<std::string>& hidden = impl->Item ? kItemHidden : kPanelHidden;
    allow = allow && std::find(hidden.begin(), hidden.end(), name) == hidden.end();
  };
  impl_->Model.OnPropertyChanged = [changed = std::move(changed)](TvqModifiedMode) {
    if (changed) changed();
  };
}

THallPlanInspector::~THallPlanInspector() = default;

QWidget* THallPlanInspector::Widget() const { return impl_->View.get(); }

void THallPlanInspector::Inspect(TObject* object, bool isItem) {
  if (impl_->Item != isItem) impl_->Model.SetInspectedObjects({});
  impl_->Item = isItem;
  if (object == nullptr)
    impl_->Model.SetInspectedObjects({});
  else
    impl_->Model.SetInspectedObject(object);
}

void THallPlanInspector::Refresh() { impl_->Model.RefreshRows(false); }

void THallPlanInspector::Rebuild() { impl_->Model.RefreshRows(true); }

bool THallPlanInspector::Shows(const std::string& propName) const {
  TvqInspectorRow* row = impl_->Model.FindRow(propName);
  return row != nullptr && TvqInspectorModel::IsShown(row);
}

}  // namespace vq

#include "designers/receiptformat/receiptinspector.h"

#include <algorithm>

#include "core/text/datalangs.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "kernel/programcontext.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

const std::vector<std::string> kPanelShown{"ColorScheme",  "PrintedScheme", "FixedScheme",
                                           "ClosedScheme", "DeletedScheme", "Width"};

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int TReceiptInspector::KeyboardModeFor(const std::string& propName) {
  return propName == "FieldName" || propName == "Format" ? 3 : 1;
}

struct TReceiptInspector::TImpl {
  explicit TImpl(TUserDialogs& dialogs) : Model(dialogs) {}
  TvqInspectorModel Model;
  tvqObjectInspector* View = nullptr;
  std::function<bool(TObject*)> IsPanel, IsLine;
  bool AnyPanel = false, AnyLine = false;
};

TReceiptInspector::TReceiptInspector(TUserDialogs& dialogs, QWidget* parent, std::function<bool(TObject*)> isPanel,
                                     std::function<bool(TObject*)> isLine, std::function<void()> changed)
    : impl_(std::make_unique<TImpl>(dialogs)) {
  impl_->IsPanel = std::move(isPanel);
  impl_->IsLine = std::move(isLine);
  impl_->View = new tvqObjectInspector(impl_->Model, parent);
  impl_->View->setObjectName("ObjInsp");
  // Asked per object, and once without one for the inspected objects together.
  impl_->Model.OnShowProperty = [impl = impl_.get()](const std::string& name, TObject* object, bool& allow) {
    if (object ? impl->IsPanel(object) : impl->AnyPanel) allow = allow && Listed(kPanelShown, name);
    if (object ? impl->IsLine(object) : impl->AnyLine) allow = allow && name != "Align";
  };
  impl_->Model.OnEditProperty = [impl = impl_.get()](const std::string& name, TObject* object, bool& allow) {
    if ((object ? impl->IsLine(object) : impl->AnyLine) && name == "Left") allow = false;
  };
  // Field names and formats are typed in a data language, everything else in the main one.
  impl_->Model.OnPrepareEdit = [](TvqPropertyEditor* editor) {
    const TPropInfo* prop = editor != nullptr ? editor->GetPropInfo() : nullptr;
    if (prop == nullptr) return;
    ActivateLanguageKeyboard(KeyboardModeFor(prop->Name));
  };
  impl_->Model.OnPropertyChanged = [changed = std::move(changed)](TvqModifiedMode) {
    if (changed) changed();
  };
}

// The view goes first: it reads the model it shows.
TReceiptInspector::~TReceiptInspector() { delete impl_->View; }

QWidget* TReceiptInspector::Widget() const { return impl_->View; }

void TReceiptInspector::Inspect(const std::vector<TObject*>& objects) {
  impl_->AnyPanel = std::any_of(objects.begin(), objects.end(), impl_->IsPanel);
  impl_->AnyLine = std::any_of(objects.begin(), objects.end(), impl_->IsLine);
  impl_->Model.SetInspectedObjects(objects);
}

void TReceiptInspector::Refresh() { impl_->Model.RefreshRows(false); }

bool TReceiptInspector::Shows(const std::string& propName) const {
  TvqInspectorRow* row = impl_->Model.FindRow(propName);
  return row != nullptr && TvqInspectorModel::IsShown(row);
}

bool TReceiptInspector::Edits(const std::string& propName) const {
  TvqInspectorRow* row = impl_->Model.FindRow(propName);
  return row != nullptr && !impl_->Model.CheckCellReadOnly(row);
}

}  // namespace vq

#include "designers/selectors/selectorinspector.h"

#include <algorithm>

#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// Rows that no object of the page shows.
const std::vector<std::string> kHidden{"Align",       "Anchors",  "BLabel", "BtnType", "Cursor", "HelpContext",
                                       "HelpKeyword", "HelpType", "Hint",   "Name",    "Tag"};

}  // namespace

// A row that is no property of any inspected object binds to this one's
// string, so the inspector has a property to show it by.
class TProxyPropertyComponent : public TPersistent {
  VQ_OBJECT(TProxyPropertyComponent, TPersistent)

 public:
  std::string StringProperty;
};

VQ_BEGIN_CLASS(TProxyPropertyComponent)
VQ_PROP(StringProperty, &Self::StringProperty, &Self::StringProperty);
VQ_END_CLASS

// A row of a pseudo-property: its value comes from the getter and goes to the setter.
class TProxyPropertyEditor : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TProxyPropertyEditor, TvqPropertyEditor);
  void internalSetValue(const std::string& value) override {
    if (Setter) Setter(value);
  }
  bool GetAttribute(int) override { return false; }
  void GetName(std::string& name) override { name = PseudoName; }
  void GetValueText(std::string& text) override { text = Getter ? Getter() : std::string("[undefined]"); }

  std::string PseudoName;
  std::function<std::string()> Getter;
  std::function<void(const std::string&)> Setter;
};

struct TSelectorInspector::TImpl {
  TSelectorInspectorRules Rules;
  explicit TImpl(TUserDialogs& dialogs) : Model(dialogs) {}
  TvqInspectorModel Model;
  tvqObjectInspector* View = nullptr;
  TProxyPropertyComponent Proxy;
  std::string Changing;
};

TSelectorInspector::TSelectorInspector(QWidget* parent, TSelectorInspectorRules rules)
    : impl_(std::make_unique<TImpl>(ProgramDialogs())) {
  TImpl* impl = impl_.get();
  impl->Rules = std::move(rules);
  impl->View = new tvqObjectInspector(impl->Model, parent);
  impl->View->setObjectName("oiProps");
  impl->Model.HiddenProps = kHidden;
  impl->Model.OnShowProperty = [impl](const std::string& name, TObject* object, bool& allow) {
    // Asked once without an object, then per object; the name rows are the proxy's.
    if (allow && object != nullptr && object != &impl->Proxy && impl->Rules.Shows)
      allow = impl->Rules.Shows(object, name);
  };
  impl->Model.OnEditProperty = [impl](const std::string& name, TObject* object, bool& allow) {
    if (allow && object != nullptr && object != &impl->Proxy && impl->Rules.Editable)
      allow = impl->Rules.Editable(object, name);
  };
  impl->Model.OnPropertyChanging = [impl](TvqPropertyEditor* editor, TvqModifiedMode&, bool) {
    if (editor != nullptr) impl->Changing = editor->Name();
  };
  impl->Model.OnPropertyChanged = [impl](TvqModifiedMode) {
    if (impl->Rules.Changed) impl->Rules.Changed(impl->Changing, impl->Model.InspectedObjects().Items());
  };
  impl->Model.OnUserProperties = [impl](const TvqComponentList& objects, TTypeKinds, const TvqGetPropEditProc& proc) {
    if (objects.GetCount() != 1 || !impl->Rules.Page || objects.GetItem(0) != impl->Rules.Page()) return;
    for (const bool alternative : {false, true}) {
      auto* editor = new TProxyPropertyEditor(nullptr, 1, nullptr);
      editor->SetPropEntry(0, &impl->Proxy, impl->Proxy.ClassType()->FindProperty("StringProperty"));
      editor->PseudoName = alternative ? "SelectorPageAName" : "SelectorPageMName";
      editor->Getter = [impl, alternative] {
        return impl->Rules.PageName ? impl->Rules.PageName(alternative) : std::string();
      };
      editor->Setter = [impl, alternative](const std::string& value) {
        if (impl->Rules.SetPageName) impl->Rules.SetPageName(alternative, value);
      };
      proc(editor);
    }
  };
}

// The view goes first: it reads the model it shows.
TSelectorInspector::~TSelectorInspector() { delete impl_->View; }

QWidget* TSelectorInspector::Widget() const { return impl_->View; }

void TSelectorInspector::Inspect(const std::vector<TObject*>& objects) { impl_->Model.SetInspectedObjects(objects); }

void TSelectorInspector::SetReadOnly(bool value) {
  impl_->Model.ReadOnly = value;
  impl_->Model.RefreshRows(false);
}

void TSelectorInspector::Refresh() { impl_->Model.RefreshRows(false); }

void TSelectorInspector::Rebuild() { impl_->Model.RefreshRows(true); }

bool TSelectorInspector::Shows(const std::string& propName) const {
  TvqInspectorRow* row = impl_->Model.FindRow(propName);
  return row != nullptr && TvqInspectorModel::IsShown(row);
}

std::string TSelectorInspector::Dump() const { return impl_->Model.Dump(); }

bool TSelectorInspector::SetValue(const std::string& propName, const std::string& value) {
  TvqInspectorRow* row = impl_->Model.FindRow(propName);
  if (row == nullptr || !impl_->Model.RowEditable(row)) return false;
  return impl_->Model.CommitValue(row, value);
}

}  // namespace vq

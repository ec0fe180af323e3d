#include "script_qt/guiscreen.h"

#include <QPointer>
#include <QWidget>

#include "cashscreen/bcomps.h"
#include "cashscreen/cashscreenhelper.h"
#include "cashscreen/screenhost.h"
#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "rtl/object.h"
#include "script/engine/engine.h"
#include "script_qt/guicomponents_p.h"

namespace vq::script {

VQ_BEGIN_CLASS(TGUIActiveForm)
VQ_END_CLASS

struct TGUIActiveForm::TRef {
  QPointer<QWidget> Widget;
};

TGUIActiveForm::TGUIActiveForm() : ref_(std::make_unique<TRef>()) {}
TGUIActiveForm::~TGUIActiveForm() = default;
QWidget* TGUIActiveForm::Widget() const { return ref_->Widget.data(); }
void TGUIActiveForm::SetWidget(QWidget* widget) { ref_->Widget = widget; }

std::string TGUIActiveForm::Caption() const {
  QWidget* w = Widget();
  return w ? w->windowTitle().toStdString() : std::string();
}

std::vector<TClass> TGUINamespaceHelper::ComponentClasses() {
  return ScreenComponentClasses(TCheckView::StaticClass());
}

void TGUINamespaceHelper::DeclareComponentClasses(TScriptEngine& e, TCommonScriptsNamespace& ns) {
  // A class that cannot be declared is left out; the others still are.
  for (TClass cls : ComponentClasses()) ns.RegisterCompileTimeClass(e, cls, pmReadWrite);
  ns.RegisterCompileTimeClass(e, TVisualComponent::StaticClass(), pmReadWrite);
  e.AddMethod("TVisualComponent", "procedure SetFocus;", [](TNativeCall& c) {
    TVisualComponent* control = Self<TVisualComponent>(c);
    TScreenHost* host = control ? control->Host() : nullptr;
    if (host) host->SetActiveControl(control);
  });
  e.AddProperty(
      "TVisualComponent", "PARENT", "TVisualComponent", pmReadOnly,
      [](TNativeCall& c) {
        TVisualComponent* control = Self<TVisualComponent>(c);
        c.SetObject(c.Result(), control ? control->Parent() : nullptr);
      },
      nullptr);
}

void TGUINamespaceHelper::DeclareComponentMembers(TScriptEngine& e, TCommonScriptsNamespace& ns) {
  DeclareScreenComponentMembers(e);
  e.AddProperty(
      "TCustomForm", "CAPTION", "string", pmReadOnly,
      [](TNativeCall& c) {
        TGUIActiveForm* form = Self<TGUIActiveForm>(c);
        c.Result() = TValue::Str(form ? form->Caption() : std::string());
      },
      nullptr);
  e.AddProperty(
      "TCheckView", "CURITEMINDEX", "integer", pmReadWrite,
      [](TNativeCall& c) {
        TCheckView* view = Self<TCheckView>(c);
        c.Result().I = view ? view->ItemIndex() : 0;
      },
      [](TNativeCall& c) {
        if (TCheckView* view = Self<TCheckView>(c)) view->SelectIndex(std::int32_t(c.Int(1)));
      });
  e.AddProperty(
      "TCheckView", "LINES", "TCheckItemList", pmReadOnly,
      [](TNativeCall& c) {
        TCheckView* view = Self<TCheckView>(c);
        c.SetObject(c.Result(), view ? view->Items() : nullptr);
      },
      nullptr);
  e.AddMethod("TCheckView", "procedure GotoItem(Item: TObject);", [](TNativeCall& c) {
    if (TCheckView* view = Self<TCheckView>(c)) view->SelectItem(ObjectAs<TCheckItem>(c.Object(1)));
  });
  DeclareLateComponentMembers(e, ns);
}

void TGUINamespaceHelper::RegisterComponentClasses(TScriptEngine& e, TCommonScriptsNamespace& ns) {
  for (TClass cls : ComponentClasses()) ns.RegisterRuntimeClass(e, cls);
  for (TClass cls : MemberOnlyClasses()) ns.RegisterRuntimeClass(e, cls);
  ns.RegisterRuntimeClass(e, TVisualComponent::StaticClass());
  ns.RegisterRuntimeClass(e, TGUIActiveForm::StaticClass());
}

TObject* TGUINamespaceHelper::ActiveForm() {
  QWidget* form = CashScreenHelper().ActiveForm();
  activeForm_.SetWidget(form);
  return form ? &activeForm_ : nullptr;
}

TObject* TGUINamespaceHelper::ActiveControl() { return FocusedComponent(); }

TVisualComponent* TGUINamespaceHelper::FocusedComponent() const {
  QWidget* form = CashScreenHelper().ActiveForm();
  if (!form) return nullptr;
  // The screen host that has the focus, else the form's own or first one.
  for (QWidget* w = form->focusWidget(); w; w = w->parentWidget())
    if (auto* host = dynamic_cast<TScreenHostWidget*>(w)) return host->ActiveControl();
  if (auto* host = dynamic_cast<TScreenHostWidget*>(form)) return host->ActiveControl();
  for (QWidget* child : form->findChildren<QWidget*>())
    if (auto* host = dynamic_cast<TScreenHostWidget*>(child)) return host->ActiveControl();
  return nullptr;
}

TObject* TGUINamespaceHelper::FindComponentByName(const std::string& name) {
  return CashScreenHelper().FindComponentByName(name);
}

TGUINamespaceHelper& GUINamespaceHelper() {
  static TGUINamespaceHelper* const helper = new TGUINamespaceHelper;
  return *helper;
}

void InstallGUIScreen() {
  GUIScreenHook.Set([]() -> IGUIScreen* { return &GUINamespaceHelper(); });
}

}  // namespace vq::script

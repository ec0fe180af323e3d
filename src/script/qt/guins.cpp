#include "script/qt/guins.h"

#include <mutex>

#include <QPointer>
#include <QWidget>

#include "cashscreen/bcomps.h"
#include "cashscreen/cashscreenhelper.h"
#include "cashscreen/screenhost.h"
#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "check/view/checkview.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "script/checkns.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/qt/guicomponents_p.h"
#include "script/vq7ns.h"

namespace vq::script {

VQ_BEGIN_CLASS(TGUINameSpace)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGUIActiveForm)
VQ_END_CLASS

namespace {

// The dialog kinds and buttons as the class library's run-time type
// information lists them.
VQ_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom);
VQ_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp);

struct TNamedValue {
  const char* Name;
  std::int64_t Value;
};

constexpr TNamedValue kColours[] = {{"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000},
                                    {"clOlive", 0x008080},  {"clNavy", 0x800000},    {"clPurple", 0x800080},
                                    {"clTeal", 0x808000},   {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
                                    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
                                    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
                                    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},  {"clWhite", 0xFFFFFF}};

constexpr TNamedValue kDialogButtons[] = {{"mbYes", 1},       {"mbNo", 2},         {"mbOK", 4},      {"mbCancel", 8},
                                          {"mbAbort", 16},    {"mbRetry", 32},     {"mbIgnore", 64}, {"mbAll", 128},
                                          {"mbNoToAll", 256}, {"mbYesToAll", 512}, {"mbHelp", 1024}};

constexpr TNamedValue kDialogResults[] = {{"ID_OK", 1},    {"ID_CANCEL", 2}, {"ID_ABORT", 3},
                                          {"ID_RETRY", 4}, {"ID_IGNORE", 5}, {"ID_YES", 6},
                                          {"ID_NO", 7},    {"ID_CLOSE", 8},  {"ID_HELP", 9}};

constexpr TNamedValue kWindowStates[] = {{"SW_HIDE", 0},          {"SW_SHOWNORMAL", 1}, {"SW_SHOWMINIMIZED", 2},
                                         {"SW_SHOWMAXIMIZED", 3}, {"SW_MAXIMIZE", 3},   {"SW_SHOWNOACTIVATE", 4},
                                         {"SW_SHOW", 5},          {"SW_MINIMIZE", 6},   {"SW_SHOWMINNOACTIVE", 7},
                                         {"SW_SHOWNA", 8},        {"SW_RESTORE", 9},    {"SW_SHOWDEFAULT", 10}};

// "(a,b,c)" of an enumeration's type record.
std::string EnumDeclaration(const TTypeInfo* type) {
  std::string decl = "(";
  const auto& names = type->Names();
  for (size_t i = 0; i < names.size(); ++i) decl += (i ? "," : "") + names[i];
  return decl + ")";
}

template <class T>
T* Self(TNativeCall& c) {
  return ObjectAs<T>(c.Object(0));
}

}  // namespace

// ---------------------------------------------------------------- active form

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

// ---------------------------------------------------------------- helper

QWidget* TGUINamespaceHelper::ActiveForm() const { return CashScreenHelper().ActiveForm(); }

TVisualComponent* TGUINamespaceHelper::ActiveControl() const {
  QWidget* form = ActiveForm();
  if (!form) return nullptr;
  // The screen host that has the focus, else the form's own or first one.
  for (QWidget* w = form->focusWidget(); w; w = w->parentWidget())
    if (auto* host = dynamic_cast<TScreenHostWidget*>(w)) return host->ActiveControl();
  if (auto* host = dynamic_cast<TScreenHostWidget*>(form)) return host->ActiveControl();
  for (QWidget* child : form->findChildren<QWidget*>())
    if (auto* host = dynamic_cast<TScreenHostWidget*>(child)) return host->ActiveControl();
  return nullptr;
}

TVisualComponent* TGUINamespaceHelper::FindComponentByName(const std::string& name) const {
  return CashScreenHelper().FindComponentByName(name);
}

TGUINamespaceHelper& GUINamespaceHelper() {
  static TGUINamespaceHelper helper;
  return helper;
}

// ---------------------------------------------------------------- namespace

TObject* TGUINameSpace::ActiveForm() {
  QWidget* form = GUINamespaceHelper().ActiveForm();
  activeForm_.SetWidget(form);
  return form ? &activeForm_ : nullptr;
}

bool TGUINameSpace::CheckFormInPayMode() {
  // Receipts are lines of a session in the check model: the first session's
  // first line stands for the check form's receipt.
  TOrder* order = CheckNameSpace().CurrentOrder();
  TOrderSessions* sessions = order ? order->GetSessions() : nullptr;
  TOrderSession* first = sessions && sessions->Count() > 0 ? sessions->Session(0) : nullptr;
  auto* lines = first ? first->GetLines() : nullptr;
  auto* receipt = lines && lines->Count() > 0 ? dynamic_cast<tPrintCheckItem*>(lines->Items(0)) : nullptr;
  return receipt && (receipt->GetState() == disOpened || receipt->GetState() == disFixed);
}

std::vector<TClass> TGUINameSpace::ComponentClasses() { return ScreenComponentClasses(TCheckView::StaticClass()); }

void TGUINameSpace::GetRequiredNamespaces(TArrayOfClass& required) {
  required = {std::type_index(typeid(TCommonNameSpace)), std::type_index(typeid(TVQ7NameSpace)),
              std::type_index(typeid(TCheckNameSpace))};
}

void TGUINameSpace::DeclareConstants(TScriptEngine& e) {
  AddTypeIfAbsent(e, "TColor", "integer");
  for (const auto& [name, value] : kColours) AddIntegerConstant(e, name, value);
  // The engine declares constants after every type, so these bit values win
  // over the same names of TMsgDlgBtn declared below.
  for (const auto& [name, value] : kDialogButtons) AddIntegerConstant(e, name, value);
  for (const auto& [name, value] : kDialogResults) AddIntegerConstant(e, name, value);
}

void TGUINameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  DeclareConstants(e);
  for (TClass cls : ComponentClasses()) RegisterCompileTimeClass(e, cls, pmReadWrite);
  RegisterCompileTimeClass(e, TVisualComponent::StaticClass(), pmReadWrite);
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
  if (!e.HasClass("TCustomForm")) e.AddClass("TCustomForm", "TComponent");
  e.AddProperty(
      "TCustomForm", "CAPTION", "string", pmReadOnly,
      [](TNativeCall& c) {
        TGUIActiveForm* form = Self<TGUIActiveForm>(c);
        c.Result() = TValue::Str(form ? form->Caption() : std::string());
      },
      nullptr);
  if (!e.HasClass(ClassName())) e.AddClass(ClassName(), "TPersistent");
  AddTypeIfAbsent(e, "TMsgDlgType", EnumDeclaration(TypeInfo_TMsgDlgType()));
  AddTypeIfAbsent(e, "TMsgDlgBtn", EnumDeclaration(TypeInfo_TMsgDlgBtn()));
  DeclareSelf(e);
  DeclareComponentMembers(e);
  for (const auto& [name, value] : kWindowStates) AddIntegerConstant(e, name, value);
}

void TGUINameSpace::DeclareSelf(TScriptEngine& e) {
  const std::string cls = ClassName();
  auto readOnly = [&](const char* name, const char* type, TNativeProc reader) {
    e.AddProperty(cls, name, type, pmReadOnly, std::move(reader), nullptr);
  };
  readOnly("ActiveForm", "TCustomForm", [this](TNativeCall& c) { c.SetObject(c.Result(), ActiveForm()); });
  readOnly("ActiveControl", "TVisualComponent", [this](TNativeCall& c) { c.SetObject(c.Result(), ActiveControl()); });
  readOnly("CheckFormInPayMode", "boolean", [this](TNativeCall& c) { c.Result().I = CheckFormInPayMode(); });
  readOnly("CheckFormInCouponMode", "boolean", [this](TNativeCall& c) { c.Result().I = CheckFormInCouponMode(); });
  readOnly("CanAddNextDish", "boolean", [this](TNativeCall& c) { c.Result().I = CanAddNextDish(); });
  e.AddProperty(
      cls, "Tag", "integer", pmReadWrite, [this](TNativeCall& c) { c.Result().I = Tag; },
      [this](TNativeCall& c) { Tag = std::int32_t(c.Int(1)); });
  e.AddProperty(
      cls, "StrTag", "string", pmReadWrite, [this](TNativeCall& c) { c.Result() = TValue::Str(StrTag); },
      [this](TNativeCall& c) { StrTag = c.Str(1); });

  // The manager's neutral answers: nothing is shown, waited for or started.
  e.AddMethod(cls, "procedure ShowMessage(const MsgTxt: string);", [](TNativeCall&) {});
  e.AddMethod(cls, "function VQMessageDlg(const Msg: string; DlgType: BYTE; Buttons: WORD; Delay: integer): integer;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls,
              "function MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: WORD; Delay: integer): integer;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(
      cls,
      "function MessageDlgEx(const Msg: string; DlgType: TMsgDlgType; Buttons: word; ButtonCaptions: string): integer;",
      [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "function InputBox(const ACaption, APrompt, ADefault: string; UseNumericKeyboard: boolean): string;",
              [](TNativeCall& c) { c.Result() = TValue::Str(c.Str(3)); });
  e.AddMethod(cls, "function FindComponentByName(const CompName: string): TVisualComponent;",
              [](TNativeCall& c) { c.SetObject(c.Result(), GUINamespaceHelper().FindComponentByName(c.Str(1))); });
  e.AddMethod(cls, "procedure CmdExec(const CmdLine: string);", [](TNativeCall&) {});
  e.AddMethod(cls,
              "function CmdExecWithFlags(const CmdLine: string; CmdWindowState: integer; HideCashWindow: boolean): "
              "boolean;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "function SwitchToProgram(const aCaption, aClassName: string): boolean;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "procedure Minimize();", [](TNativeCall&) {});
  e.AddMethod(cls, "procedure Hide();", [](TNativeCall&) {});
}

void TGUINameSpace::DeclareComponentMembers(TScriptEngine& e) {
  DeclareScreenComponentMembers(e);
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
}

void TGUINameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  for (TClass cls : ComponentClasses()) RegisterRuntimeClass(e, cls);
  RegisterRuntimeClass(e, TVisualComponent::StaticClass());
  RegisterRuntimeClass(e, TGUIActiveForm::StaticClass());
  RegisterRuntimeClass(e, StaticClass());
}

void TGUINameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) { e.AddGlobal("GUI", UpperCase(ClassName())); }

void TGUINameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, "GUI", this); }

TGUINameSpace& GUINameSpace() {
  static TGUINameSpace* const ns = new TGUINameSpace;
  return *ns;
}

void RegisterGUINameSpace() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterScriptNamespaces();
    GlobalScriptNamespaces().RegisterScriptNamespace(&GUINameSpace());
  });
}

}  // namespace vq::script

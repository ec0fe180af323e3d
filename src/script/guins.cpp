#include "script/guins.h"

#include <mutex>

#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "script/checkns.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/vq7ns.h"

namespace vq::script {

VQ_BEGIN_CLASS(TGUINameSpace)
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

}  // namespace

// ---------------------------------------------------------------- namespace

TObject* TGUINameSpace::ActiveForm() {
  IGUIScreen* screen = GUIScreenHook();
  return screen ? screen->ActiveForm() : nullptr;
}

TObject* TGUINameSpace::ActiveControl() {
  IGUIScreen* screen = GUIScreenHook();
  return screen ? screen->ActiveControl() : nullptr;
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
  IGUIScreen* screen = GUIScreenHook();
  if (screen) {
    screen->DeclareComponentClasses(e, *this);
  } else if (!e.HasClass("TVisualComponent")) {
    // No screen in this program: the class alone, so handlers still compile.
    e.AddClass("TVisualComponent", "TComponent");
    e.AddMethod("TVisualComponent", "procedure SetFocus;", [](TNativeCall&) {});
    e.AddProperty(
        "TVisualComponent", "PARENT", "TVisualComponent", pmReadOnly,
        [](TNativeCall& c) { c.SetObject(c.Result(), nullptr); }, nullptr);
  }
  if (!e.HasClass("TCustomForm")) e.AddClass("TCustomForm", "TComponent");
  if (!e.HasClass(ClassName())) e.AddClass(ClassName(), "TPersistent");
  AddTypeIfAbsent(e, "TMsgDlgType", EnumDeclaration(TypeInfo_TMsgDlgType()));
  AddTypeIfAbsent(e, "TMsgDlgBtn", EnumDeclaration(TypeInfo_TMsgDlgBtn()));
  DeclareSelf(e);
  if (screen) screen->DeclareComponentMembers(e, *this);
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
  e.AddMethod(cls, "function FindComponentByName(const CompName: string): TVisualComponent;", [](TNativeCall& c) {
    IGUIScreen* screen = GUIScreenHook();
    c.SetObject(c.Result(), screen ? screen->FindComponentByName(c.Str(1)) : nullptr);
  });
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

void TGUINameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  if (IGUIScreen* screen = GUIScreenHook()) screen->RegisterComponentClasses(e, *this);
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

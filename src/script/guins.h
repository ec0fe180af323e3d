// The GUI namespace: the cash-station screen as scripts see it through the
// global "GUI" - message and input dialogs, the screen component classes
// with their members, the colour, dialog-button and window-state constants,
// questions about the check form, and program control. On the manager the
// dialogs and program control are neutral: they answer at once, show and
// start nothing, so a script that loops until the user confirms ends by its
// run's step and time limits. The screen's components come from the
// installed IGUIScreen (script_qt). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "rtl/hook.h"
#include "script/namespaces.h"

namespace vq::script {

// The cash screen behind the namespace: its component classes and the
// window state. The manager's start-up installs the Qt one (GUIScreenHook);
// without it the namespace declares TVisualComponent alone and answers nil.
class IGUIScreen {
 public:
  virtual ~IGUIScreen() = default;
  // The screen component classes in their order, then SetFocus and Parent on TVisualComponent.
  virtual void DeclareComponentClasses(TScriptEngine& engine, TCommonScriptsNamespace& ns) = 0;
  // The script members of the code editor, the button panels, the check
  // view, the date-time editor, the report panel and the web window.
  virtual void DeclareComponentMembers(TScriptEngine& engine, TCommonScriptsNamespace& ns) = 0;
  virtual void RegisterComponentClasses(TScriptEngine& engine, TCommonScriptsNamespace& ns) = 0;
  // The active window as a TCustomForm, its focused TVisualComponent, a
  // screen component by name; null when there is none.
  virtual TObject* ActiveForm() = 0;
  virtual TObject* ActiveControl() = 0;
  virtual TObject* FindComponentByName(const std::string& name) = 0;
};

inline Hook<IGUIScreen*()> GUIScreenHook{[]() -> IGUIScreen* { return nullptr; }};

class TGUINameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TGUINameSpace, TCommonScriptsNamespace)

 public:
  bool IsGUINamespace() const override { return true; }
  // The common, VQ7 and VQCHECK namespaces.
  void GetRequiredNamespaces(TArrayOfClass& required) override;
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;

  // The active window as a TCustomForm, and its focused component; null without.
  TObject* ActiveForm();
  TObject* ActiveControl();
  // The first line of the current order's first session is a receipt opened or fixed.
  bool CheckFormInPayMode();
  bool CheckFormInCouponMode() const { return false; }
  bool CanAddNextDish() const { return true; }

  // Kept for the program's life: the namespace object is never replaced.
  std::int32_t Tag = 0;
  std::string StrTag;

 private:
  void DeclareConstants(TScriptEngine& engine);
  void DeclareSelf(TScriptEngine& engine);
};

TGUINameSpace& GUINameSpace();

// Adds the GUI namespace to the registry, after the scripting library's
// own (RegisterScriptNamespaces); once per process.
void RegisterGUINameSpace();

}  // namespace vq::script

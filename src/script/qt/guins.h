// The GUI namespace: the cash-station screen as scripts see it through the
// global "GUI" - message and input dialogs, the screen component classes
// with their members, the colour, dialog-button and window-state constants,
// questions about the check form, and program control. On the manager the
// dialogs and program control are neutral: they answer at once, show and
// start nothing, so a script that loops until the user confirms ends by its
// run's step and time limits. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "script/namespaces.h"

class QWidget;

namespace vq {
class TVisualComponent;
}

namespace vq::script {

// What scripts see of the active window (TCustomForm): a weak reference to
// it; its caption is empty once the window has gone.
class TGUIActiveForm : public TComponent {
  VQ_OBJECT(TGUIActiveForm, TComponent)

 public:
  TGUIActiveForm();
  ~TGUIActiveForm() override;
  QWidget* Widget() const;
  void SetWidget(QWidget* widget);
  std::string Caption() const;

 private:
  struct TRef;
  std::unique_ptr<TRef> ref_;
};

// Carries the namespace's calls to the cash-screen helper.
class TGUINamespaceHelper {
 public:
  QWidget* ActiveForm() const;
  // The focused component of the active window's screen host; null when the
  // window shows no cash-screen components.
  TVisualComponent* ActiveControl() const;
  TVisualComponent* FindComponentByName(const std::string& name) const;
};

TGUINamespaceHelper& GUINamespaceHelper();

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

  // The active window as a TCustomForm; null without one.
  TObject* ActiveForm();
  TVisualComponent* ActiveControl() { return GUINamespaceHelper().ActiveControl(); }
  // The current order's first session is a receipt opened or fixed.
  bool CheckFormInPayMode();
  bool CheckFormInCouponMode() const { return false; }
  bool CanAddNextDish() const { return true; }

  // Kept for the program's life: the namespace object is never replaced.
  std::int32_t Tag = 0;
  std::string StrTag;

  // The screen component classes scripts see, in declaration order (those
  // this program has).
  static std::vector<TClass> ComponentClasses();

 private:
  void DeclareConstants(TScriptEngine& engine);
  void DeclareComponentMembers(TScriptEngine& engine);
  void DeclareSelf(TScriptEngine& engine);
  TGUIActiveForm activeForm_;
};

TGUINameSpace& GUINameSpace();

// Adds the GUI namespace to the registry, after the scripting library's
// own (RegisterScriptNamespaces); once per process.
void RegisterGUINameSpace();

}  // namespace vq::script

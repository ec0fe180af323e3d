// The cash screen behind the GUI namespace on the manager: the screen's
// component classes with their script members, the active window as a
// TCustomForm and its focused component, and the component look-up, all
// through the cash-screen helper. InstallGUIScreen sets it at start-up.
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "script/guins.h"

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
class TGUINamespaceHelper : public IGUIScreen {
 public:
  void DeclareComponentClasses(TScriptEngine& engine, TCommonScriptsNamespace& ns) override;
  void DeclareComponentMembers(TScriptEngine& engine, TCommonScriptsNamespace& ns) override;
  void RegisterComponentClasses(TScriptEngine& engine, TCommonScriptsNamespace& ns) override;
  TObject* ActiveForm() override;
  // The focused component of the active window's screen host; null when the
  // window shows no cash-screen components.
  TObject* ActiveControl() override;
  TObject* FindComponentByName(const std::string& name) override;

  // The screen component classes scripts see, in declaration order (those
  // this program has).
  static std::vector<TClass> ComponentClasses();

 private:
  TVisualComponent* FocusedComponent() const;
  TGUIActiveForm activeForm_;
};

TGUINamespaceHelper& GUINamespaceHelper();

// Points GUIScreenHook at the helper.
void InstallGUIScreen();

}  // namespace vq::script

// What scripts run against the cash screen reach it through: the active
// window's modal result and a look-up of screen components by name. On the
// manager station there is no cash screen, so the helper answers from the
// application's active window and finds no components. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"

class QWidget;

namespace vq {

class TVisualComponent;

namespace script {
class TScriptEngine;
}

class TCashScreenHelper : public TPersistent {
  VQ_OBJECT(TCashScreenHelper, TPersistent)

 public:
  // The application's active window, null when there is none.
  QWidget* ActiveForm() const;
  // The active dialog's result; 0 without an active dialog.
  std::int32_t ModalResult() const;
  // Sets the active dialog's result; nothing without one.
  void SetModalResult(std::int32_t value);
  // The screen component of that name; the manager station has none.
  TVisualComponent* FindComponentByName(const std::string& name) const;
};

// The one helper of the program.
TCashScreenHelper& CashScreenHelper();

// Declares TCashScreenHelper to the engine, then the libraries card-reader
// scripts compile against, in this order: StrToFloatDef, the date and time
// functions, the VQ7 library, the number functions, the HTTP functions.
void RegisterCashScreenScriptLibraries(script::TScriptEngine& engine);
// Points the script global of that name (declared as a TCashScreenHelper)
// at the helper; false when the compiled program has no such global.
bool BindCashScreenHelper(script::TScriptEngine& engine, const std::string& global = "CASHSCREEN");
// Card-reader scripts reach the helper as CASHSCREEN and compile against the
// libraries above: every program that runs them installs this at start-up.
void InstallCashScreenCardScripts();

}  // namespace vq

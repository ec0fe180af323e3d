// The compile check of layout scripts that the designer's dialogs run before
// they accept a script or a band filter. The layout script layer installs
// it at start-up; until one is installed scripts are taken unchecked.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

class TPDObject;

struct TScriptCheckResult {
  bool Ok = true;
  // The interpreter's message and the error's character offset in script.
  std::string Message;
  int Position = 0;
};

// Compiles script (system names) as object's script; nothing is run.
inline Hook<TScriptCheckResult(TPDObject* object, const std::string& script)> LayoutScriptCheckHook{
    [](TPDObject*, const std::string&) { return TScriptCheckResult{}; }};

}  // namespace vq

// Compiling a form's event scripts through the program's scripts manager, so
// a handler is checked against the same namespaces (the screen classes and
// the types their headings name) as every other script of the program.
// GUI thread only.
#pragma once

#include "designers/forms/eventhandlers.h"

namespace vq {

class TEngineFormScriptCompiler : public IFormScriptCompiler {
 public:
  // The manager's executor of scriptName compiles the lines; its messages
  // and procedure names are read back.
  TScriptCompileResult Compile(const std::string& scriptName, const std::vector<std::string>& program) override;
};

}  // namespace vq

// Compiling a form's event scripts with the program's Pascal engine: the
// classes and types their handler headings name are declared, so a script
// is checked as the cash station will see it. GUI thread only.
#pragma once

#include "designers/eventhandlers.h"

namespace vq {

class TEngineFormScriptCompiler : public IFormScriptCompiler {
 public:
  TScriptCompileResult Compile(const std::string& scriptName, const std::vector<std::string>& program) override;
};

}  // namespace vq

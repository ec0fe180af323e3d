#include "designers/printlayout/pdscriptcheck.h"

#include <cstdint>

#include "print/pdmain.h"

namespace vq {

TScriptCheckResult CheckLayoutScript(TPDObject* object, const std::string& script) {
  TPDReport* report = object != nullptr ? object->Report() : nullptr;
  TPDReportInterpreter* interpreter = report != nullptr ? report->Interpreter() : nullptr;
  if (interpreter == nullptr) return {};
  TScriptCheckResult result;
  int32_t position = 0;
  result.Ok = interpreter->TestCompile(object, script, result.Message, position);
  result.Position = position;
  return result;
}

void MarkLayoutScriptsChanged(TPDObject* object) {
  TPDReport* report = object != nullptr ? object->Report() : nullptr;
  if (TPDReportInterpreter* interpreter = report != nullptr ? report->Interpreter() : nullptr)
    interpreter->LayoutLoaded();
}

}  // namespace vq

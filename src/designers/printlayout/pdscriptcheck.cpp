#include "designers/printlayout/pdscriptcheck.h"

#include <cstdint>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/script/pdinterp.h"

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

namespace {

TPDInterpretator* LayoutInterpreter(TPDObject* object) {
  TPDReport* report = object != nullptr ? object->Report() : nullptr;
  return report != nullptr ? dynamic_cast<TPDInterpretator*>(report->Interpreter()) : nullptr;
}

}  // namespace

TCalcFieldsDataSetScope::TCalcFieldsDataSetScope(TPDBand* band, bool withCalcFieldsOnly) {
  if (band == nullptr || (withCalcFieldsOnly && band->CalcFields()->GetCount() == 0)) return;
  band_ = band;
  if (TPDInterpretator* interpreter = LayoutInterpreter(band)) {
    previous_ = interpreter->CalcFieldsDataSet;
    interpreter->CalcFieldsDataSet = band->GetDataSet();
  }
  MarkLayoutScriptsChanged(band);
}

TCalcFieldsDataSetScope::~TCalcFieldsDataSetScope() {
  if (band_ == nullptr) return;
  if (TPDInterpretator* interpreter = LayoutInterpreter(band_)) interpreter->CalcFieldsDataSet = previous_;
  MarkLayoutScriptsChanged(band_);
}

}  // namespace vq

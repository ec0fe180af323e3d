// The compile check of layout scripts that the designer's dialogs run before
// they accept a script or a band filter: the object's report compiles it
// with its own interpreter. A report without one (no script layer in the
// program) takes scripts unchecked.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

class TPDBand;
class TPDDataSet;
class TPDObject;

struct TScriptCheckResult {
  bool Ok = true;
  // The interpreter's message and the error's character offset in script.
  std::string Message;
  int Position = 0;
};

// Compiles script (system names) as object's script; nothing is run.
TScriptCheckResult CheckLayoutScript(TPDObject* object, const std::string& script);
// The report of object builds its program again before its next run (after
// a change of names, variables, datasets or scripts).
void MarkLayoutScriptsChanged(TPDObject* object);
// While a band's scripts are edited, the interpreter of its report takes the
// band's dataset, calculated fields included, as the dataset of its name, so
// a check sees those fields; the program is built again on both ends.
// withCalcFieldsOnly: nothing happens for a band without calculated fields.
class TCalcFieldsDataSetScope {
 public:
  TCalcFieldsDataSetScope(TPDBand* band, bool withCalcFieldsOnly);
  ~TCalcFieldsDataSetScope();
  TCalcFieldsDataSetScope(const TCalcFieldsDataSetScope&) = delete;
  TCalcFieldsDataSetScope& operator=(const TCalcFieldsDataSetScope&) = delete;

 private:
  TPDBand* band_ = nullptr;
  TPDDataSet* previous_ = nullptr;
};
// A test seam: the dialogs' tests give canned results through it.
inline Hook<TScriptCheckResult(TPDObject* object, const std::string& script)> LayoutScriptCheckHook{&CheckLayoutScript};

}  // namespace vq

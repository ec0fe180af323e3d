// Runs scripts of their own declarations through the common executor, which
// takes every registered namespace (the GUI namespace included).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/varrec.h"
#include "script/engine/engine.h"
#include "script/executor.h"

namespace vq::test {

// A script of its own declarations run procedure by procedure.
class TScript {
 public:
  explicit TScript(std::string text) {
    executor_.OnGetScriptText = [text](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back(text);
      useDefault = false;
    };
  }
  // Runs the procedure with the parameters; the engine's error text, empty on success.
  std::string Run(const char* name, std::initializer_list<TVarRec> params = {}) {
    if (!executor_.BeginCall())
      return executor_.CompilerMessages().empty() ? "cannot run" : executor_.CompilerMessages()[0];
    executor_.AddParameters(params);
    const bool ok = executor_.RunProcedure(name);
    executor_.EndCall();
    return ok ? "" : executor_.Engine().LastErrorText();
  }
  int64_t Int(const char* global) { return executor_.Engine().Global(global)->I; }
  double Float(const char* global) { return executor_.Engine().Global(global)->D; }
  std::string Str(const char* global) { return executor_.Engine().Global(global)->Text(); }
  script::TScriptEngine& Engine() { return executor_.Engine(); }

 private:
  script::TCommonScriptExecutor executor_;
};

}  // namespace vq::test

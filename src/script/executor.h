// Script executors: an executor owns one script program. It builds the
// program text, compiles it with the namespaces it accepts from the registry,
// keeps the compiler messages and runs the program's procedures by name.
// Calls of one executor are serialised by its task-aware critical section
// (BeginCall .. EndCall); the section is recursive for its owner.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"

namespace vq {
class TVarRec;
struct tTaskCriticalSection;
}  // namespace vq

namespace vq::script {

class TScriptEngine;
class TCommonScriptsNamespace;
struct TValue;

class TCommonScriptExecutor {
 public:
  TCommonScriptExecutor();
  virtual ~TCommonScriptExecutor();
  TCommonScriptExecutor(const TCommonScriptExecutor&) = delete;
  TCommonScriptExecutor& operator=(const TCommonScriptExecutor&) = delete;

  // Whether the program must be built and compiled again; base: when the
  // program text is empty.
  virtual bool NeedsRebuild();
  // Writes the program's declarations and procedures; base: nothing.
  virtual void BuildScriptText(std::vector<std::string>& lines);
  virtual void AfterCall() {}
  virtual bool CanRun() { return true; }
  virtual bool AcceptsNamespace(TCommonScriptsNamespace*) { return true; }

  // May supply the program's declarations; when it leaves useDefault true
  // the executor also calls BuildScriptText.
  std::function<void(std::vector<std::string>& lines, bool& useDefault)> OnGetScriptText;

  // Builds and compiles when needed; compile errors never raise: they stay
  // in CompilerMessages. True when the program is compiled.
  bool CompileIfNeeded();
  // CompileIfNeeded, CanRun, then enters the critical section (no time-out).
  // True when the call may go on; then EndCall must follow.
  bool BeginCall();
  // The call's parameter values, in order (integers, Booleans, strings,
  // objects; other kinds are skipped). The last value made, or null when the
  // program does not compile.
  TValue* AddParameters(std::initializer_list<TVarRec> values);
  // True when the program is compiled, a procedure of that name (any letter
  // case) is among the script's own, and its run ended without error.
  bool RunProcedure(std::string_view name);
  // AfterCall, drops the parameters, leaves the critical section; each step
  // runs even when the one before raised.
  void EndCall();

  // The lines of the last failed compilation ("[Error] ... at line %d.").
  const std::vector<std::string>& CompilerMessages() const { return messages_; }
  const std::vector<std::string>& EntryList() const { return entries_; }
  const std::vector<std::string>& ProgramText() const { return text_; }
  bool Compiled() const { return compiled_; }
  TScriptEngine& Engine() { return *engine_; }
  // The procedure names of the compiled program (the script's own, exported).
  std::vector<std::string> ProcedureNames() const;

 protected:
  std::vector<std::string> text_;
  std::vector<std::string> entries_;
  bool compiled_ = false;

 private:
  void BuildProgramText();
  std::unique_ptr<TScriptEngine> engine_;
  std::unique_ptr<tTaskCriticalSection> section_;
  std::vector<std::string> messages_;
  std::vector<TValue> params_;
  int callDepth_ = 0;
};

}  // namespace vq::script

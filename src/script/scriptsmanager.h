// Form-event scripts: the handlers a cash-station screen carries. The manager
// compiles them to check them while they are edited and never runs them.
// TvqScriptExecutor compiles a text against every registered namespace and
// sorts the compiler's messages; TvqScriptsManager keeps executors by name, so
// an editor compiles under a fixed name ("FormEventsTest") and reads the
// messages and procedure names afterwards. Main thread only: no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/classes.h"

namespace vq::script {

class TScriptEngine;

// One compiler message: the 1-based character position in the program text
// (lines end in CR LF; 0 when the compiler gives none) and the text, which
// begins with "[Error] ", "[Warning] " or "[Hint] ", the module name and ": ".
class TvqScriptMessageData : public TObject {
 public:
  TvqScriptMessageData(int position, std::string text) : Position(position), Text(std::move(text)) {}
  int Position = 0;
  std::string Text;
};

// Owns its messages; Clear frees them.
class TvqScriptMessageList {
 public:
  int Count() const { return int(items_.size()); }
  // Raises EListError outside 0 .. Count - 1.
  TvqScriptMessageData* Items(int index) const;
  void Add(int position, std::string text);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TvqScriptMessageData>> items_;
};

// The script's own procedures, sorted by name without regard to case, each
// with its procedure number.
class TvqProcedureNames {
 public:
  int Count() const { return int(items_.size()); }
  const std::string& Names(int index) const { return items_.at(size_t(index)).first; }
  int Numbers(int index) const { return items_.at(size_t(index)).second; }
  // The index of a name in any letter case; -1 when absent.
  int IndexOf(std::string_view name) const;
  void Add(std::string name, int number);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, int>> items_;
};

class TvqScriptExecutor : public TPersistent {
  VQ_OBJECT(TvqScriptExecutor, TPersistent)

 public:
  TvqScriptExecutor();
  ~TvqScriptExecutor() override;

  // Compiles the lines as given (a caller with only handlers appends "begin"
  // and "end." itself). False, with nothing changed, while busy; true for no
  // lines at all (nothing compiled, Compiled unchanged). Never raises: every
  // outcome is in the answer and the lists; a failure always leaves at least
  // one error. Busy while it compiles.
  bool CompileScriptLines(const std::vector<std::string>& lines);
  // A TvqScriptExecutor destination compiles this executor's program text.
  void AssignTo(TPersistent* dest) override;

  bool Compiled() const { return compiled_; }
  bool Busy() const { return busy_; }
  void SetBusy(bool value) { busy_ = value; }
  const std::vector<std::string>& ProgramText() const { return text_; }
  TvqScriptMessageList& Errors() { return errors_; }
  TvqScriptMessageList& Warnings() { return warnings_; }
  TvqScriptMessageList& Hints() { return hints_; }
  TvqProcedureNames& ProcedureNames() { return procedureNames_; }
  TScriptEngine& Engine() { return *engine_; }

 private:
  bool compiled_ = false;
  bool busy_ = false;
  // Whether the engine holds the namespaces' declarations, and for which
  // version of the registry and the data; the compile hooks declare only
  // while declaring_ is set.
  bool declared_ = false;
  bool declaring_ = true;
  std::uint64_t declaredVersion_ = 0;
  TvqScriptMessageList hints_, errors_, warnings_;
  std::unique_ptr<TScriptEngine> engine_;
  TvqProcedureNames procedureNames_;
  std::vector<std::string> text_;
};

// The message of a failed compilation that gave no error of its own.
inline constexpr const char* kUnknownCompileError =
    "[Error] : Unknown error (probably, script compiled but execution failed)";

class TvqScriptsManager {
 public:
  // True unless an executor of that name is busy.
  bool CanCompile(std::string_view name) const;
  // The executor's position in the list after a successful compilation; -1
  // when CanCompile refuses or the compilation fails.
  int CompileScript(std::string_view name, const std::vector<std::string>& lines);
  // The first executor of the name (any letter case) that is not busy;
  // otherwise a new one added at the end, which first compiles the text of a
  // busy namesake when there is one.
  TvqScriptExecutor& GetExecutor(std::string_view name);
  TvqScriptMessageList& GetErrors(std::string_view name) { return GetExecutor(name).Errors(); }
  TvqScriptMessageList& GetWarnings(std::string_view name) { return GetExecutor(name).Warnings(); }
  TvqScriptMessageList& GetHints(std::string_view name) { return GetExecutor(name).Hints(); }
  TvqProcedureNames& GetProcedureNames(std::string_view name) { return GetExecutor(name).ProcedureNames(); }

  int Count() const { return int(executors_.size()); }
  const std::string& Names(int index) const { return executors_.at(size_t(index)).first; }
  TvqScriptExecutor& Executors(int index) const { return *executors_.at(size_t(index)).second; }

 private:
  // Executors are never removed, so references handed out stay valid.
  std::vector<std::pair<std::string, std::unique_ptr<TvqScriptExecutor>>> executors_;
};

// The program's manager, made on first use.
TvqScriptsManager& ScriptsManager();

}  // namespace vq::script

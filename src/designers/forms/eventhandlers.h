// The script editor of a form's event handlers ("Form Event Handlers") as a
// model: the whole script of the form, the handler being edited and its
// heading, the test compile under "FormEventsTest" with its messages, the
// skeleton of a new handler, the marked error line, and saving at once.
// The compiler is given when the model is made. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

// A compiler message: its text and its character position in the program.
struct TScriptMessage {
  std::string Text;
  std::int64_t Position = -1;
};

struct TScriptCompileResult {
  bool Ok = false;
  // The procedures (and functions) the compiled script declares.
  std::vector<std::string> Procedures;
  std::vector<TScriptMessage> Errors, Warnings, Hints;
};

// Compiles a named script from its program lines.
class IFormScriptCompiler {
 public:
  virtual ~IFormScriptCompiler() = default;
  virtual TScriptCompileResult Compile(const std::string& scriptName, const std::vector<std::string>& program) = 0;
};

inline constexpr char kFormEventsTestScript[] = "FormEventsTest";

class TEventHandlersModel {
 public:
  explicit TEventHandlersModel(IFormScriptCompiler& compiler) : compiler_(compiler) {}

  std::vector<std::string> Lines;
  void SetHandler(const std::string& name, int typeIndex);
  // The heading of the handler, filled.
  std::string Heading() const;
  // Set when saving at once is possible (the designer's).
  std::function<void()> OnSave;
  // The form-details collection works in lock-on-edit mode.
  bool LockOnEdit = false;

  // The window shows: compile; when it compiles, a handler not declared gets
  // its skeleton and the caret in it, else the caret goes to its heading.
  void Show();
  // Compiles Lines + "begin" + "end."; the messages (errors, warnings, hints)
  // and, on failure, the first error's line are kept.
  bool Compile();
  // OK closes only when an empty script or one that compiles.
  bool CanClose();
  // Compiles for the messages only, then saves.
  void Save();

  bool SaveVisible() const { return static_cast<bool>(OnSave); }
  bool SaveEnabled() const { return OnSave && !LockOnEdit; }
  std::string SaveCaption() const { return SaveEnabled() || !OnSave ? "&Save" : "LockOnEdit = 1"; }

  const std::vector<std::string>& Messages() const { return messages_; }
  int ErrorLine() const { return errorLine_; }
  void ClearErrorLine() { errorLine_ = -1; }
  int CaretLine() const { return caretLine_; }
  int CaretColumn() const { return caretColumn_; }

 private:
  IFormScriptCompiler& compiler_;
  std::string handler_;
  int typeIndex_ = 0;
  std::vector<std::string> messages_;
  std::vector<std::string> declared_;
  int errorLine_ = -1;
  int caretLine_ = 0, caretColumn_ = 0;
};

}  // namespace vq

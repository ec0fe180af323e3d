// What the common script editor does, without its window: the caption, the
// entry header kept as the first line, the check through the manager's
// executor map and the store of the body into the script item on OK.
// GUI thread only, like the item it edits.
#pragma once

#include <string>
#include <vector>

#include "script/kindexecutors.h"

namespace vq {

class TVQ7PasScript;

class TCommonScriptEditorModel {
 public:
  // Loads the item: raises the executor map's error for a kind without an
  // executor (the header cannot be built).
  explicit TCommonScriptEditorModel(TVQ7PasScript* item);

  // "Script %s (%s)" in the active language: the item's name and its script
  // type's name.
  std::string Caption() const;
  const std::string& Header() const { return header_; }
  // The editor's lines, the header first.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Takes the editor's lines after a change and puts the header back on
  // line 1; true when that changed them. A header deleted as a whole line
  // comes back above the body, one edited in place is restored.
  bool SetLines(std::vector<std::string> lines);
  // Enter on the header moves to line 2 instead of splitting it: appends an
  // empty line when the header is alone. Returns the line (0-based) the
  // caret goes to.
  int EnterOnHeader();

  // Checks the lines (header included) as the item's program; on failure
  // Messages lists "[ERROR] " and each compiler message.
  bool Compile();
  const std::vector<std::string>& Messages() const { return messages_; }
  // OK: compiles and, only when that succeeds, stores the lines without the
  // header as the item's script.
  bool Accept();

 private:
  TVQ7PasScript* item_;
  script::TManagerScriptsExecutor executor_;
  std::string header_;
  std::vector<std::string> lines_;
  std::vector<std::string> messages_;
};

}  // namespace vq

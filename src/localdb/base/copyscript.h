// Copy scripts: one line per table naming what to do with its rows (view,
// copy, move, remove, verify), conditions that select rows by their key
// values, and variables that collect key values of one table for the
// conditions of later tables (so that only the prices of the copied menu
// items are copied). The script holds the parsed lines and the variables a
// run fills; the messages of a run are reported once each. Not safe for
// concurrent use: one run uses a script at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

enum class TCopyTask : int { View = 0, Copy = 1, Move = 2, Remove = 3, Verify = 4 };

// "View", "Copy", "Move", "Remove", "Verify".
const char* CopyTaskName(TCopyTask task);
// Whether a line's own task may run in a pass of the context task.
bool CopyTaskAllowed(TCopyTask task, TCopyTask context);

// A parse error: its number (1-10), the 1-based line and the offending text.
class EParseError : public Exception {
 public:
  EParseError(int number, int line, std::string text);
  const char* ClassName() const noexcept override { return "EParseError"; }
  int ErrorNumber() const { return number_; }
  int LineNumber() const { return line_; }
  const std::string& Text() const { return text_; }

 private:
  int number_, line_;
  std::string text_;
};

struct TScriptTable {
  std::string Name;  // upper-cased
  bool TaskGiven = false;
  TCopyTask Task = TCopyTask::View;
};

// A set of key tuples of a fixed width; a fixed value is a nameless term of one tuple.
struct TTermItem {
  std::string Name;
  int Width = 1;
  std::set<std::vector<std::int32_t>> Tuples;
};

// A condition (fields [NOT] in the term) or an output (the fields' tuple
// goes into the term) of one table.
struct TBoundItem {
  std::string TableName;
  std::vector<std::string> Fields;
  TTermItem* Term = nullptr;
  bool Not = false;
  int Line = 0;
};

class TCopyScript {
 public:
  TCopyScript();
  ~TCopyScript();
  TCopyScript(const TCopyScript&) = delete;
  TCopyScript& operator=(const TCopyScript&) = delete;

  // Clears the previous parse, then stores and parses the lines; on an
  // error the text and the parse are cleared and EParseError raised.
  void SetText(const std::string& text);
  std::string Text() const;

  const std::vector<TScriptTable>& Tables() const { return tables_; }
  std::vector<const TBoundItem*> Conditions(const std::string& table) const;
  std::vector<const TBoundItem*> Outputs(const std::string& table) const;
  // A variable by name (case-insensitive), nullptr when the script has none.
  const TTermItem* Variable(const std::string& name) const;

  // Whether a row of the table passes every condition; value gives the
  // row's field values as 32-bit integers.
  using TFieldValue = std::function<std::int32_t(const std::string& field)>;
  bool RowPasses(const std::string& table, const TFieldValue& value) const;
  // Adds the row's tuple of each output's fields to its variable.
  void CollectOutputs(const std::string& table, const TFieldValue& value);
  // Empties every collected variable (fixed values stay).
  void ClearVariables();

  // The line the program writes for one table: name, task, then the
  // conditions in "(...)" and the outputs in "{...}" when given. Outputs
  // without conditions fail an assertion.
  static std::string ScriptLine(const std::string& table, TCopyTask task, const std::string& conditions,
                                const std::string& outputs);

 private:
  void ParseLine(const std::string& line, int number);
  void Clear();
  TTermItem* FindVariable(const std::string& name) const;

  std::vector<std::string> lines_;
  std::vector<TScriptTable> tables_;
  std::vector<std::unique_ptr<TTermItem>> terms_;
  std::vector<std::unique_ptr<TBoundItem>> conditions_, outputs_;
};

// The messages of one copy run (kinds 71-82), each distinct text reported
// once to the callback.
class TCopyMessages {
 public:
  using TCallback = std::function<void(int kind, const std::string& text)>;
  explicit TCopyMessages(TCallback callback) : callback_(std::move(callback)) {}
  // Formats kind's text with args and reports it unless it was reported before.
  void Report(int kind, std::initializer_list<std::string> args);
  void Clear() { reported_.clear(); }

 private:
  TCallback callback_;
  std::set<std::string> reported_;
};

}  // namespace vq

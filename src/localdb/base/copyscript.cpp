#include "localdb/base/copyscript.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vq {

namespace copyscript {
namespace {

const char* const kTaskNames[] = {"View", "Copy", "Move", "Remove", "Verify"};

std::string ErrorText(int number, const std::string& text, int line) {
  const std::string l = std::to_string(line);
  switch (number) {
    case 1:
      return "Invalid Table Name '" + text + "' in line " + l + ".";
    case 2:
      return "Invalid Field Name '" + text + "' in line " + l + ".";
    case 3:
      return "Unknown parameter '" + text + "' in line " + l + ".";
    case 5:
      return "Invalid variable name '" + text + "' in line " + l + ".";
    case 8:
      return "Invalid Task identifier '" + text + "' in line " + l + ".";
    case 9:
      return "Invalid Fixed Field '" + text + "' values count in line " + l;
    case 10:
      return "Fields '" + text + "' count in condition and key values count mismatch in line " + l;
    default:
      return std::to_string(number) + ": in line " + l + " cause: " + text;
  }
}

std::string TrimText(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool IsInteger(const std::string& s, std::int32_t& value) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::vector<std::string> Split(const std::string& s, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(at, start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

// The fields of "F1+F2+...": identifiers, else error 2.
std::vector<std::string> ParseFields(const std::string& text, int line) {
  std::vector<std::string> fields;
  for (const std::string& part : Split(text, '+')) {
    const std::string f = TrimText(part);
    if (!IsIdentifier(f)) throw EParseError(2, line, f);
    fields.push_back(f);
  }
  return fields;
}

// The text between open and close (first of each), removed from line; empty
// when line has no such part.
std::string TakeBracketed(std::string& line, char open, char close, bool& found) {
  found = false;
  size_t a = line.find(open);
  if (a == std::string::npos) return {};
  size_t b = line.find(close, a + 1);
  if (b == std::string::npos) return {};
  found = true;
  std::string inner = line.substr(a + 1, b - a - 1);
  line.erase(a, b - a + 1);
  return inner;
}

}  // namespace
}  // namespace copyscript

using namespace copyscript;

const char* CopyTaskName(TCopyTask task) { return kTaskNames[static_cast<int>(task)]; }

bool CopyTaskAllowed(TCopyTask task, TCopyTask context) {
  switch (context) {
    case TCopyTask::View:
      return task == TCopyTask::View;
    case TCopyTask::Copy:
    case TCopyTask::Move:
      return task != TCopyTask::Verify;
    case TCopyTask::Remove:
      return task == TCopyTask::View || task == TCopyTask::Remove;
    case TCopyTask::Verify:
      return task == TCopyTask::Verify;
  }
  return false;
}

EParseError::EParseError(int number, int line, std::string text)
    : Exception("QDB copy script: " + ErrorText(number, text, line)),
      number_(number),
      line_(line),
      text_(std::move(text)) {}

TCopyScript::TCopyScript() = default;
TCopyScript::~TCopyScript() = default;

void TCopyScript::Clear() {
  lines_.clear();
  tables_.clear();
  terms_.clear();
  conditions_.clear();
  outputs_.clear();
}

void TCopyScript::SetText(const std::string& text) {
  Clear();
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
  ScopeFail cleanup([&] { Clear(); });
  for (size_t i = 0; i < lines_.size(); ++i) ParseLine(lines_[i], int(i) + 1);
}

std::string TCopyScript::Text() const {
  std::string text;
  for (const auto& l : lines_) text += l + "\r\n";
  return text;
}

TTermItem* TCopyScript::FindVariable(const std::string& name) const {
  for (const auto& t : terms_)
    if (!t->Name.empty() && strcasecmp(t->Name.c_str(), name.c_str()) == 0) return t.get();
  return nullptr;
}

const TTermItem* TCopyScript::Variable(const std::string& name) const { return FindVariable(name); }

void TCopyScript::ParseLine(const std::string& raw, int number) {
  std::string line = raw;
  if (TrimText(line).empty()) return;
  bool hasConditions = false, hasOutputs = false;
  const std::string conditions = TakeBracketed(line, '(', ')', hasConditions);
  const std::string outputs = TakeBracketed(line, '{', '}', hasOutputs);
  // What is left: the table name, then an optional task.
  std::vector<std::string> words;
  for (const std::string& w : Split(TrimText(line), ' '))
    if (!TrimText(w).empty()) words.push_back(TrimText(w));
  if (words.empty() || !IsIdentifier(words[0])) throw EParseError(1, number, words.empty() ? raw : words[0]);
  TScriptTable table{UpperCase(words[0]), false, TCopyTask::View};
  if (words.size() >= 2) {
    int task = -1;
    for (int i = 0; i < 5; ++i)
      if (strcasecmp(words[1].c_str(), kTaskNames[i]) == 0) task = i;
    if (task < 0) throw EParseError(8, number, words[1]);
    table.TaskGiven = true;
    table.Task = static_cast<TCopyTask>(task);
  }
  if (words.size() > 2) throw EParseError(3, number, words[2]);
  if (hasConditions) {
    for (const std::string& part : Split(conditions, ',')) {
      std::string c = TrimText(part);
      auto item = std::make_unique<TBoundItem>();
      item->TableName = table.Name;
      item->Line = number;
      if (c.size() >= 4 && strncasecmp(c.c_str(), "NOT ", 4) == 0) {
        item->Not = true;
        c = TrimText(c.substr(4));
      }
      const size_t eq = c.find('=');
      if (eq == std::string::npos) throw EParseError(3, number, c);
      const std::string fieldsText = TrimText(c.substr(0, eq));
      item->Fields = ParseFields(fieldsText, number);
      const std::string value = TrimText(c.substr(eq + 1));
      std::int32_t fixed = 0;
      if (IsInteger(value, fixed)) {
        if (item->Fields.size() != 1) throw EParseError(9, number, fieldsText);
        auto term = std::make_unique<TTermItem>();
        term->Tuples.insert({fixed});
        item->Term = term.get();
        terms_.push_back(std::move(term));
      } else {
        TTermItem* term = IsIdentifier(value) ? FindVariable(value) : nullptr;
        if (!term) throw EParseError(5, number, value);
        if (term->Width != int(item->Fields.size())) throw EParseError(10, number, fieldsText);
        item->Term = term;
      }
      conditions_.push_back(std::move(item));
    }
  }
  if (hasOutputs) {
    for (const std::string& part : Split(outputs, ',')) {
      const std::string o = TrimText(part);
      const size_t eq = o.find('=');
      const std::string name = TrimText(o.substr(0, eq));
      if (!IsIdentifier(name)) throw EParseError(5, number, name);
      if (eq == std::string::npos) throw EParseError(3, number, o);
      const std::string fieldsText = TrimText(o.substr(eq + 1));
      auto item = std::make_unique<TBoundItem>();
      item->TableName = table.Name;
      item->Line = number;
      item->Fields = ParseFields(fieldsText, number);
      TTermItem* term = FindVariable(name);
      if (term && term->Width != int(item->Fields.size())) throw EParseError(10, number, fieldsText);
      if (!term) {
        auto fresh = std::make_unique<TTermItem>();
        fresh->Name = name;
        fresh->Width = int(item->Fields.size());
        term = fresh.get();
        terms_.push_back(std::move(fresh));
      }
      item->Term = term;
      outputs_.push_back(std::move(item));
    }
  }
  tables_.push_back(table);
}

std::vector<const TBoundItem*> TCopyScript::Conditions(const std::string& table) const {
  std::vector<const TBoundItem*> out;
  for (const auto& c : conditions_)
    if (strcasecmp(c->TableName.c_str(), table.c_str()) == 0) out.push_back(c.get());
  return out;
}

std::vector<const TBoundItem*> TCopyScript::Outputs(const std::string& table) const {
  std::vector<const TBoundItem*> out;
  for (const auto& o : outputs_)
    if (strcasecmp(o->TableName.c_str(), table.c_str()) == 0) out.push_back(o.get());
  return out;
}

bool TCopyScript::RowPasses(const std::string& table, const TFieldValue& value) const {
  for (const TBoundItem* c : Conditions(table)) {
    std::vector<std::int32_t> tuple;
    for (const auto& f : c->Fields) tuple.push_back(value(f));
    const bool contained = c->Term->Tuples.count(tuple) != 0;
    if (contained == c->Not) return false;
  }
  return true;
}

void TCopyScript::CollectOutputs(const std::string& table, const TFieldValue& value) {
  for (const auto& o : outputs_) {
    if (strcasecmp(o->TableName.c_str(), table.c_str()) != 0) continue;
    std::vector<std::int32_t> tuple;
    for (const auto& f : o->Fields) tuple.push_back(value(f));
    o->Term->Tuples.insert(std::move(tuple));
  }
}

void TCopyScript::ClearVariables() {
  for (auto& t : terms_)
    if (!t->Name.empty()) t->Tuples.clear();
}

std::string TCopyScript::ScriptLine(const std::string& table, TCopyTask task, const std::string& conditions,
                                    const std::string& outputs) {
  if (!outputs.empty() && conditions.empty())
    AssertFailed(
        "copier.addScriptTable: I dont know is it possible to use variables without a condition, pls, check and fix "
        "it, if you need",
        __FILE__, __LINE__);
  std::string line = table + " " + CopyTaskName(task);
  if (!conditions.empty()) line += " (" + conditions + ")";
  if (!outputs.empty()) line += " {" + outputs + "}";
  return line;
}

void TCopyMessages::Report(int kind, std::initializer_list<std::string> args) {
  static const std::map<int, const char*> kTexts = {
      {71, "Type mismatch: Table '%s': Fields %s -> %s."},
      {72, "Size mismatch: Table '%s': Fields %s -> %s."},
      {73, "Invalid to Integer: Table '%s': Fields %s -> %s."},
      {74, "Invalid to Comp: Table '%s': Fields %s -> %s."},
      {75, "Invalid to Double: Table '%s': Fields %s -> %s."},
      {76, "Invalid to Date: Table '%s': Fields %s -> %s."},
      {77, "Sort field '%s' not found in source table '%s'."},
      {78, "Sort key missing: Table '%s'."},
      {79, "Task %d is not allowed in the context of Task %d."},
      {80, "Whole record missing (table: %s, recno: %d)"},
      {81, "Different record count (table: %s)"},
      {82, "No field data copied (table: %s, field: %s)"},
  };
  auto it = kTexts.find(kind);
  if (it == kTexts.end()) return;
  std::string text;
  auto arg = args.begin();
  for (const char* p = it->second; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && arg != args.end()) {
      text += *arg++;
      ++p;
    } else {
      text += *p;
    }
  }
  if (!reported_.insert(text).second || !callback_) return;
  callback_(kind, text);
}

}  // namespace vq

// The command table of the stations that tests drive line by line: each
// command is one row (name, arguments, help, handler), so a new command is a
// new row. The table answers what no handler should have to: an unknown
// command, a missing, surplus or non-integer argument, and "help".
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vq::tools {

// The words of a row's Arguments: "<name>" is one required word, "<name:int>"
// one integer, "[...]" an optional word, "a|b" one word of those, and "..."
// as the last word any number of further words.
struct TArgumentShape {
  std::size_t Required = 0;
  std::size_t Most = 0;  // SIZE_MAX with "..."
  std::vector<std::size_t> Integers;

  static TArgumentShape Of(std::string_view arguments) {
    TArgumentShape shape;
    std::istringstream words{std::string(arguments)};
    for (std::string word; words >> word;) {
      if (word == "...") {
        shape.Most = SIZE_MAX;
        break;
      }
      const bool optional = word.front() == '[';
      if (word.find(":int>") != std::string::npos) shape.Integers.push_back(shape.Most);
      ++shape.Most;
      if (!optional) shape.Required = shape.Most;
    }
    return shape;
  }
};

// Args are what the station passes each handler besides the line (its window,
// its parsed line). Rows are checked when they are called, not when the table is made.
template <class... Args>
class TCommandTable {
 public:
  struct TCommand {
    std::string_view Name;
    std::string_view Arguments;
    std::string_view Help;
    std::function<std::string(Args...)> Run;
  };

  TCommandTable(std::initializer_list<TCommand> rows) : rows_(rows) {}

  // A row's answer to line, or one "ERR 0 ..." line naming what was wrong with it.
  // "help" answers the table, "help <command>" one row.
  std::string Dispatch(const std::string& line, Args... args) const {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return "ERR 0 empty command";
    const std::string& name = words.front();
    if (name == "help") return Help(words.size() > 1 ? words[1] : std::string());
    const TCommand* row = Find(name);
    if (row == nullptr) return "ERR 0 unknown command " + name + " (help lists them)";
    const TArgumentShape shape = TArgumentShape::Of(row->Arguments);
    const std::size_t given = words.size() - 1;
    if (given < shape.Required || given > shape.Most) return "ERR 0 usage: " + Usage(*row);
    for (std::size_t i : shape.Integers)
      if (i < given && !IsInteger(words[i + 1]))
        return "ERR 0 not an integer: " + words[i + 1] + "; usage: " + Usage(*row);
    return row->Run(args...);
  }

  const TCommand* Find(std::string_view name) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TCommand& c) { return c.Name == name; });
    return it == rows_.end() ? nullptr : &*it;
  }

  // "OK" and every row's usage joined by " | ", or one row's usage and help.
  std::string Help(const std::string& name) const {
    if (!name.empty()) {
      const TCommand* row = Find(name);
      if (row == nullptr) return "ERR 0 unknown command " + name;
      return "OK " + Usage(*row) + ": " + std::string(row->Help);
    }
    std::string all = "OK help [<command>]";
    for (const TCommand& row : rows_) all += " | " + Usage(row);
    return all + " | quit";
  }

 private:
  static std::string Usage(const TCommand& row) {
    return row.Arguments.empty() ? std::string(row.Name) : std::string(row.Name) + " " + std::string(row.Arguments);
  }

  static bool IsInteger(const std::string& word) {
    char* end = nullptr;
    std::strtoll(word.c_str(), &end, 10);
    return !word.empty() && *end == 0;
  }

  std::vector<TCommand> rows_;
};

}  // namespace vq::tools

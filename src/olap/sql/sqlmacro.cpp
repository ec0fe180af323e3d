#include "olap/sql/sqlmacro.h"
#include "rtl/scopeguard.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace vq {

namespace {

constexpr size_t kMaxParams = 50;
constexpr size_t kMaxOccurrences = 50;
// A macro that reaches itself expands without end: stop there.
constexpr int kMaxExpansions = 100000;
constexpr size_t kMaxExpandedSize = 64u << 20;
// A file that includes itself would never end either.
constexpr int kMaxIncludes = 1000;

std::mutex gIncludeLock;
std::string gIncludeFolder;

bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), IsSqlWordChar);
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Line breaks to CR LF, TABs to blanks.
std::string Normalise(const std::string& in) {
  std::string out;
  out.reserve(in.size() + in.size() / 16);
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c == '\t' ? ' ' : c;
    }
  }
  return out;
}

// The first whole-word occurrence of name in text at or after from.
size_t FindWord(const std::string& text, const std::string& name, size_t from) {
  if (name.empty()) return std::string::npos;
  for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
    bool beforeOk = !IsSqlWordChar(name.front()) || at == 0 || !IsSqlWordChar(text[at - 1]);
    size_t end = at + name.size();
    bool afterOk = !IsSqlWordChar(name.back()) || end >= text.size() || !IsSqlWordChar(text[end]);
    if (beforeOk && afterOk) return at;
  }
  return std::string::npos;
}

}  // namespace

void SetSQLIncludeFolder(const std::string& folder) {
  std::lock_guard g(gIncludeLock);
  gIncludeFolder = folder;
}

void tSQLDefines::Define(const std::string& name, const std::vector<std::string>& params, const std::string& body) {
  if (params.size() > kMaxParams) throw ePreprocess("Macro " + name + " has more than 50 parameters");
  tMacroInfo m;
  m.Name = caseSensitive_ ? name : Upper(name);
  m.ParamCount = static_cast<int>(params.size());
  std::string expanded = Expand(body);
  std::string searched = caseSensitive_ ? expanded : Upper(expanded);
  struct Occurrence {
    size_t pos, len;
    int param;
  };
  std::vector<Occurrence> found;
  for (size_t p = 0; p < params.size(); ++p) {
    std::string param = caseSensitive_ ? params[p] : Upper(params[p]);
    size_t from = 0;
    while (from < searched.size()) {
      size_t at = searched.find(param, from);
      if (at == std::string::npos || param.empty()) break;
      bool beforeOk = !IsSqlWordChar(param.front()) || at == 0 || !IsSqlWordChar(searched[at - 1]);
      size_t end = at + param.size();
      bool afterOk = !IsSqlWordChar(param.back()) || end >= searched.size() || !IsSqlWordChar(searched[end]);
      if (beforeOk && afterOk) found.push_back({at, param.size(), static_cast<int>(p)});
      size_t next = at;
      while (next < searched.size() && IsSqlWordChar(searched[next])) ++next;
      from = next + 1;
    }
  }
  if (found.size() > kMaxOccurrences) throw ePreprocess("Macro " + name + " uses its parameters more than 50 times");
  std::sort(found.begin(), found.end(), [](const Occurrence& a, const Occurrence& b) { return a.pos < b.pos; });
  for (auto it = found.rbegin(); it != found.rend(); ++it) expanded.erase(it->pos, it->len);
  size_t cut = 0;
  for (auto& o : found) {
    m.Positions.push_back(static_cast<int>(o.pos - cut));
    m.ParamIndexes.push_back(o.param);
    cut += o.len;
  }
  m.Body = expanded;
  for (auto& existing : macros_)
    if (existing.Name == m.Name) {
      existing = std::move(m);
      return;
    }
  macros_.push_back(std::move(m));
}

bool tSQLDefines::IsDefined(const std::string& name) const {
  std::string key = caseSensitive_ ? name : Upper(name);
  return std::any_of(macros_.begin(), macros_.end(), [&](const tMacroInfo& m) { return m.Name == key; });
}

void tSQLDefines::Undefine(const std::string& name) {
  std::string key = caseSensitive_ ? name : Upper(name);
  macros_.erase(std::remove_if(macros_.begin(), macros_.end(), [&](const tMacroInfo& m) { return m.Name == key; }),
                macros_.end());
}

std::string tSQLDefines::Expand(const std::string& text) const {
  std::string out, rest = text;
  int expansions = 0;
  for (;;) {
    std::string searched = caseSensitive_ ? rest : Upper(rest);
    size_t best = std::string::npos;
    const tMacroInfo* macro = nullptr;
    for (auto& m : macros_) {
      size_t at = FindWord(searched, m.Name, 0);
      if (at < best) {
        best = at;
        macro = &m;
      }
    }
    if (!macro) return out + rest;
    if (++expansions > kMaxExpansions || rest.size() > kMaxExpandedSize)
      throw ePreprocess("Macro " + macro->Name + " expands without end");
    out += rest.substr(0, best);
    rest.erase(0, best + macro->Name.size());
    if (macro->ParamCount == 0) {
      rest = macro->Body + rest;
      continue;
    }
    if (rest.empty() || rest[0] != '(') {
      rest = TrimBlanks(rest);
      if (rest.empty() || rest[0] != '(') throw ePreprocess("Macro " + macro->Name + " need parameters");
    }
    std::vector<std::string> args;
    std::string current;
    int level = 1;
    size_t i = 1;
    while (level > 0) {
      size_t at = rest.find_first_of(",()'\"", i);
      if (at == std::string::npos) throw ePreprocess("Can not find terminate ) ");
      char c = rest[at];
      current += rest.substr(i, at - i);
      i = at + 1;
      if (c == ',' && level == 1) {
        args.push_back(current);
        current.clear();
      } else if (c == '(' || c == ',') {
        if (c == '(') ++level;
        current += c;
      } else if (c == ')') {
        if (--level > 0) current += c;
      } else {
        size_t close = rest.find(c, at + 1);
        if (close == std::string::npos) throw ePreprocess(std::string("Can not find terminate char ") + c);
        current += rest.substr(at, close - at + 1);
        i = close + 1;
      }
    }
    args.push_back(current);
    args.resize(std::max<size_t>(args.size(), static_cast<size_t>(macro->ParamCount)));
    std::string body = macro->Body;
    for (size_t k = macro->Positions.size(); k-- > 0;)
      body.insert(static_cast<size_t>(macro->Positions[k]), args[macro->ParamIndexes[k]]);
    rest = body + rest.substr(i);
  }
}

namespace {

class TPreprocessor {
 public:
  TPreprocessor(tSQLDefines& defines) : defines_(defines) {}

  void Run(std::string& text) {
    input_ = Normalise(text);
    std::string output;
    size_t at = 0;
    {
      // What was made so far goes back either way.
      ScopeExit hand([&] { text = output; });
      while (at < input_.size()) {
        size_t end = input_.find("\r\n", at);
        std::string line = input_.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? input_.size() : end + 2;
        ++lineNo_;
        try {
          std::string produced = ProcessLine(line);
          if (!pendingInclude_.empty()) {
            input_.insert(at, pendingInclude_);
            pendingInclude_.clear();
          }
          output += produced;
        } catch (const std::exception& e) {
          std::string message =
              dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message() : e.what();
          throw ePreprocess(message + " in line " + std::to_string(lineNo_));
        }
      }
      if (inComment_) throw ePreprocess("Can not find terminate char */");
      if (depth_ > 0) throw ePreprocess("Unterminated #ifdef");
    }
  }

 private:
  static bool Starts(const std::string& upperTrimmed, const char* keyword) {
    return upperTrimmed.compare(0, std::char_traits<char>::length(keyword), keyword) == 0;
  }

  std::string ProcessLine(std::string line) {
    if (inComment_) {
      size_t close = line.find("*/");
      if (close == std::string::npos) return {};
      line.erase(0, close + 2);
      inComment_ = false;
    }
    std::string trimmed = TrimBlanks(line);
    std::string upper = Upper(trimmed);
    auto argument = [&](size_t keywordLength) { return TrimBlanks(RemoveComments(trimmed.substr(keywordLength))); };
    if (Starts(upper, "#IFDEF ") || Starts(upper, "#IFNDEF ")) {
      bool ifdef = Starts(upper, "#IFDEF ");
      ++depth_;
      if (skip_ >= 1) {
        ++skip_;
      } else {
        bool defined = defines_.IsDefined(argument(ifdef ? 7 : 8));
        if (defined != ifdef) skip_ = 1;
      }
      return {};
    }
    if (Starts(upper, "#ELSE")) {
      if (skip_ <= 1) skip_ = 1 - skip_;
      return {};
    }
    if (Starts(upper, "#ENDIF")) {
      if (--depth_ < 0) throw ePreprocess("Extra #endif at " + std::to_string(lineNo_));
      if (skip_ > 0) --skip_;
      return {};
    }
    if (skip_ > 0) return {};
    if (Starts(upper, "#DEFINE ") || pendingDefine_) {
      std::string text;
      if (pendingDefine_) {
        std::string cleaned = RemoveComments(line);
        size_t b = cleaned.find_first_not_of(' ');
        text = *pendingDefine_ + " " + (b == std::string::npos ? std::string() : cleaned.substr(b));
      } else {
        text = TrimBlanks(RemoveComments(trimmed.substr(8)));
      }
      if (!text.empty() && text.back() == '\\') {
        text.pop_back();
        pendingDefine_ = text + "\r\n";
        return {};
      }
      pendingDefine_.reset();
      ParseDefinition(text);
      return {};
    }
    if (Starts(upper, "#UNDEF ")) {
      defines_.Undefine(argument(7));
      return {};
    }
    if (Starts(upper, "#INCLUDE")) {
      Include(argument(8));
      return {};
    }
    return defines_.Expand(line) + "\r\n";
  }

  void ParseDefinition(const std::string& text) {
    size_t open = text.find('('), close = open == std::string::npos ? std::string::npos : text.find(')', open);
    if (open != std::string::npos && close != std::string::npos && close + 1 < text.size()) {
      std::string name = TrimBlanks(text.substr(0, open));
      std::vector<std::string> params;
      bool ok = IsIdentifier(name);
      std::stringstream list(text.substr(open + 1, close - open - 1));
      for (std::string p; ok && std::getline(list, p, ',');) {
        p = TrimBlanks(p);
        ok = IsIdentifier(p);
        params.push_back(p);
      }
      if (ok && !params.empty() && text[close - 1] != ',') {
        defines_.Define(name, params, TrimBlanks(text.substr(close + 1)));
        return;
      }
    }
    size_t space = text.find(' ');
    if (space != std::string::npos)
      defines_.Define(text.substr(0, space), {}, text.substr(space + 1));
    else
      defines_.Define(text, {}, {});
  }

  // Directive text without comments; quoted texts stay whole.
  std::string RemoveComments(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      size_t at = text.find_first_of("/'\"", i);
      while (at != std::string::npos && text[at] == '/' &&
             !(at + 1 < text.size() && (text[at + 1] == '*' || text[at + 1] == '/')))
        at = text.find_first_of("/'\"", at + 1);
      if (at == std::string::npos) {
        out += text.substr(i);
        break;
      }
      out += text.substr(i, at - i);
      if (text[at] == '/' && text[at + 1] == '*') {
        size_t close = text.find("*/", at + 2);
        if (close == std::string::npos) {
          inComment_ = true;
          break;
        }
        i = close + 2;
      } else if (text[at] == '/') {
        break;
      } else {
        size_t close = text.find(text[at], at + 1);
        if (close == std::string::npos)
          throw ePreprocess(std::string("Can not find terminate char ") + text[at] + " in line " +
                            std::to_string(lineNo_));
        out += text.substr(at, close - at + 1);
        i = close + 1;
      }
    }
    return out;
  }

  void Include(const std::string& argument) {
    std::string name = argument;
    if (!argument.empty() && argument[0] == '<') {
      size_t close = argument.find('>', 1);
      if (close == std::string::npos) throw ePreprocess("Can not find > in include in line " + std::to_string(lineNo_));
      name = argument.substr(1, close - 1);
    } else if (!argument.empty() && argument[0] == '"') {
      size_t close = argument.find('"', 1);
      if (close == std::string::npos)
        throw ePreprocess("Can not find \" in include in line " + std::to_string(lineNo_));
      name = argument.substr(1, close - 1);
    }
    // Cube queries come from reference data: an include stays inside its folder.
    std::filesystem::path relative(name);
    bool escapes = name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos;
    for (auto& part : relative)
      if (part == "..") escapes = true;
    if (escapes)
      throw ePreprocess("Can not include " + name + " from outside the include folder in line " +
                        std::to_string(lineNo_));
    std::string folder;
    {
      std::lock_guard g(gIncludeLock);
      folder = gIncludeFolder;
    }
    std::filesystem::path full = folder.empty() ? relative : std::filesystem::path(folder) / relative;
    if (++includes_ > kMaxIncludes) throw ePreprocess("Too many includes in line " + std::to_string(lineNo_));
    std::ifstream in(full, std::ios::binary);
    if (!in) throw ePreprocess("Can not Open file " + name + " to include in line " + std::to_string(lineNo_));
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    content = Normalise(content);
    if (content.size() < 2 || content.compare(content.size() - 2, 2, "\r\n") != 0) content += "\r\n";
    pendingInclude_ = content;
  }

  tSQLDefines& defines_;
  std::string input_;
  std::string pendingInclude_;
  std::optional<std::string> pendingDefine_;
  int lineNo_ = 0, depth_ = 0, skip_ = 0, includes_ = 0;
  bool inComment_ = false;
};

}  // namespace

void PreprocessSQL(std::string& text, tSQLDefines* defines) {
  tSQLDefines temporary(true);
  TPreprocessor(defines ? *defines : temporary).Run(text);
}

}  // namespace vq

#include "refs/streams/propmasks.h"

#include <algorithm>

#include "refs/streams/neterrors.h"

namespace vq {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string ToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

[[noreturn]] void IllegalSelect(std::string_view entry) {
  RaiseNetError(TNetErrorCode::IllegalSelect, "Illegal select string " + std::string(entry));
}

// Splits upper-cased text into tokens: quoted strings keep their content and
// inner blanks, white space elsewhere is dropped, every other character stands.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == '\'' || c == '"') {
      const size_t close = text.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      out.emplace_back(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      size_t j = i;
      while (j < text.size() &&
             ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= '0' && text[j] <= '9') || text[j] == '_'))
        ++j;
      out.emplace_back(text.substr(i, j - i));
      i = j;
    } else {
      out.emplace_back(1, c);
      ++i;
    }
  }
  return out;
}

}  // namespace

void TMask::Parse(std::string_view text) {
  const std::string upper = ToUpper(text);
  const std::vector<std::string> tokens = Tokens(upper);
  std::string entry;
  int depth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (i == 0 && t == "!") {
      Inverted = !Inverted;
      continue;
    }
    if (t == "(" || t == "{") ++depth;
    if (t == ")" || t == "}") --depth;
    if (t == "," && depth <= 0) {
      Add(entry);
      entry.clear();
      continue;
    }
    entry += t;
  }
  Add(entry);
}

void TMask::AddEntries(std::string_view text) {
  if (IsEmpty()) {
    Parse(text);
    return;
  }
  TMask other;
  other.Parse(text);
  for (const std::string& e : other.entries_) Add(e);
}

void TMask::Add(std::string_view entry) {
  const std::string e = ToUpper(Trim(entry));
  if (e.empty()) return;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), e);
  if (it == entries_.end() || *it != e) entries_.insert(it, e);
}

bool TMask::HasEntry(std::string_view n) const {
  return std::binary_search(entries_.begin(), entries_.end(), n, std::less<>());
}

bool TMask::MatchEntry(std::string_view n) const {
  if (MatchAll) return true;
  if ((!n.empty() && HasEntry(n)) || HasEntry("*")) return true;
  if (n.empty()) return false;
  // An entry "STEM*" whose stem starts N; all such entries share N's first letter.
  const std::string first(1, n[0]);
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), first, std::less<>());
       it != entries_.end() && !it->empty() && (*it)[0] == n[0]; ++it) {
    if (it->back() == '*' && StartsWith(n, std::string_view(*it).substr(0, it->size() - 1))) return true;
  }
  // An entry "N.xxx" selects a property of the sub-object held by N, so N itself.
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), n, std::less<>());
       it != entries_.end() && StartsWith(*it, n); ++it) {
    if (it->size() > n.size() && (*it)[n.size()] == '.') return true;
  }
  return false;
}

bool TMask::Matches(std::string_view name, std::string_view className) const {
  bool r = false;
  if (!IsEmpty()) {
    r = MatchEntry(name);
    if (!r && !className.empty()) r = MatchEntry(ToUpper(className) + ":" + std::string(name));
  }
  return Inverted ? !r : r;
}

TMaskPtr TMask::SubMask(std::string_view name) const {
  auto result = std::make_unique<TMask>();
  result->Inverted = Inverted;
  for (auto it = std::lower_bound(entries_.begin(), entries_.end(), name, std::less<>());
       it != entries_.end() && StartsWith(*it, name); ++it) {
    const std::string& e = *it;
    if (e.size() == name.size()) return nullptr;
    if (e[name.size()] != '.') continue;
    const std::string_view rest = std::string_view(e).substr(name.size() + 1);
    if (rest.empty()) IllegalSelect(e);
    if (rest[0] == '(') {
      const size_t close = rest.rfind(')');
      if (close == std::string_view::npos) IllegalSelect(e);
      result->Parse(rest.substr(1, close - 1));
      continue;
    }
    const size_t open = rest.find('(');
    const size_t sep = rest.find_first_of(".,");
    if (open == std::string_view::npos || (sep != std::string_view::npos && sep < open)) {
      result->Add(rest);
      continue;
    }
    const size_t close = rest.rfind(')');
    if (close == std::string_view::npos || close < open) IllegalSelect(e);
    result->ClassFilter.emplace_back(rest.substr(0, open));
    result->Parse(rest.substr(open + 1, close - open - 1));
  }
  const bool whole =
      (result->entries_.size() == 1 && result->entries_[0] == "*") || (result->Inverted && result->entries_.empty());
  if (whole) {
    if (result->ClassFilter.empty()) return nullptr;
    result->Inverted = false;
    result->MatchAll = true;
  }
  return result;
}

TMaskPtr TMask::ItemsMask() const {
  for (const std::string& e : entries_) {
    if (e.empty() || e[0] != '{') continue;
    if (e.back() != '}' || e.size() < 2) IllegalSelect(e);
    auto result = std::make_unique<TMask>();
    result->Inverted = Inverted;
    result->Parse(std::string_view(e).substr(1, e.size() - 2));
    return result;
  }
  return SubMask("ITEMS");
}

TMaskPtr CreateMask(std::string_view text) {
  const std::string t = Trim(text);
  if (t == "*") return nullptr;
  auto mask = std::make_unique<TMask>();
  if (!t.empty()) mask->Parse(t);
  return mask;
}

TMaskPtr CloneMask(const TMask* mask) { return mask ? std::make_unique<TMask>(*mask) : nullptr; }

}  // namespace vq

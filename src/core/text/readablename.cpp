#include "core/text/readablename.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "core/text/localize.h"

namespace vq {
namespace {

bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Splits at underscores, at a lower case or digit before a capital, and
// before the last capital of a run that a lower-case letter follows
// ("GUIDString" -> "GUID", "String").
std::vector<std::string> SplitWords(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_' || c == ' ') {
      flush();
      continue;
    }
    if (IsUpper(c) && !word.empty()) {
      const char prev = word.back();
      const bool nextLower = i + 1 < s.size() && IsLower(s[i + 1]);
      if (IsLower(prev) || IsDigit(prev) || (IsUpper(prev) && nextLower)) flush();
    }
    word += c;
  }
  flush();
  return words;
}

// Whole words of identifiers that are shortenings, as a person writes them.
// Only shortenings that read one way wherever they stand.
const std::map<std::string_view, std::string_view>& WordExpansions() {
  static const std::map<std::string_view, std::string_view> words{
      {"Addr", "address"},     {"Alt", "alternative"}, {"Back", "background"},    {"Btn", "button"},
      {"Calc", "calculation"}, {"Char", "character"},  {"Cnt", "count"},          {"Coef", "coefficient"},
      {"Coll", "collection"},  {"Comm", "comment"},    {"Conf", "configuration"}, {"Cur", "current"},
      {"Curr", "currency"},    {"Def", "default"},     {"Desc", "description"},   {"Dest", "destination"},
      {"Dev", "device"},       {"Dflt", "default"},    {"Disc", "discount"},      {"Drvr", "driver"},
      {"Emp", "employee"},     {"Entr", "entrance"},   {"Ext", "external"},       {"Fisc", "fiscal"},
      {"Fld", "field"},        {"Grp", "group"},       {"Horz", "horizontal"},    {"Int", "integer"},
      {"Intf", "interface"},   {"Keyb", "keyboard"},   {"Kurs", "course"},        {"Lang", "language"},
      {"Lvl", "level"},        {"Magn", "magnetic"},   {"Mak", "layout"},         {"Modi", "modifier"},
      {"Msg", "message"},      {"Num", "number"},      {"Nums", "numbers"},       {"Obj", "object"},
      {"Op", "operation"},     {"Ord", "order"},       {"Par", "parameter"},      {"Pnt", "point"},
      {"Prev", "previous"},    {"Prop", "property"},   {"Props", "properties"},   {"Qnt", "quantity"},
      {"Rec", "record"},       {"Recv", "receive"},    {"Rep", "report"},         {"Req", "required"},
      {"Res", "resource"},     {"Rsrv", "reserve"},    {"Sec", "seconds"},        {"Sel", "selected"},
      {"Seq", "sequence"},     {"Sett", "settings"},   {"Slct", "selector"},      {"Src", "source"},
      {"Str", "string"},       {"Sys", "system"},      {"Tel", "telephone"},      {"Tmpl", "template"},
      {"Txt", "text"},         {"Usr", "user"},        {"Val", "value"},          {"Vals", "values"},
      {"Var", "variable"},     {"Vert", "vertical"},
  };
  return words;
}

// Identifiers whose words say less than a phrase of their own.
const std::map<std::string_view, std::string_view>& WholeCaptions() {
  static const std::map<std::string_view, std::string_view> captions{
      {"DBLang", "Data language"},
      {"DBAltLang", "Alternative data language"},
      {"OLExtCode", "Connection service code"},
      {"DefServPosition", "Default serving position"},
      {"AutoServPosition", "Auto serving position"},
  };
  return captions;
}

// The word as a person writes it: a shortening spelled out (a number after
// it stays: "Qnt1" -> "quantity 1"), any other word as it is.
std::string Expanded(const std::string& word) {
  size_t letters = word.size();
  while (letters > 0 && IsDigit(word[letters - 1])) --letters;
  const auto it = WordExpansions().find(std::string_view(word).substr(0, letters));
  if (it == WordExpansions().end()) return word;
  return std::string(it->second) + (letters < word.size() ? " " + word.substr(letters) : std::string());
}

}  // namespace

std::string ReadableName(std::string_view identifier) {
  if (const auto whole = WholeCaptions().find(identifier); whole != WholeCaptions().end())
    return std::string(whole->second);
  // Only identifiers are turned into words: a text with blanks or signs (an
  // item's name, a generated property's "TABLE^ident") is shown as it is.
  for (char c : identifier)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::string(identifier);
  std::string_view s = identifier;
  // A value prefix in lower case before the first capital: "alm", "rs", "pm".
  size_t lead = 0;
  while (lead < s.size() && IsLower(s[lead])) ++lead;
  if (lead > 0 && lead < s.size() && lead <= 4 && IsUpper(s[lead])) s.remove_prefix(lead);
  // A class name: "T" before a capital, then the program's own class prefix
  // ("VQ7", "vq") when a word follows it.
  if (s.size() > 2 && s[0] == 'T' && IsUpper(s[1]) && (IsLower(s[2]) || IsUpper(s[2])))
    s.remove_prefix(1);
  else if (s.size() > 3 && s[0] == 'T' && s.substr(1, 2) == "vq" && IsUpper(s[3]))
    s.remove_prefix(3);
  if (s.size() > 3 && s.substr(0, 2) == "VQ") {
    size_t digits = 2;
    while (digits < s.size() && IsDigit(s[digits])) ++digits;
    if (digits > 2 && digits < s.size() && IsUpper(s[digits])) s.remove_prefix(digits);
  }
  std::string text;
  for (const std::string& split : SplitWords(s)) {
    const std::string word = Expanded(split);
    if (!text.empty()) text += ' ';
    bool abbreviation = word.size() > 1;
    for (char c : word) abbreviation = abbreviation && !IsLower(c);
    if (text.empty()) {
      text += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      text += word.substr(1);
    } else if (abbreviation) {
      text += word;
    } else {
      for (char c : word) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

bool LooksLikeIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  // A class name: "T", a capital, then lower case ("TMaket").
  if (text.size() > 2 && text[0] == 'T' && IsUpper(text[1]) && IsLower(text[2])) return true;
  for (size_t i = 1; i < text.size(); ++i) {
    if (IsLower(text[i - 1]) && IsUpper(text[i])) return true;
    if (text[i] == '_' && i + 1 < text.size()) return true;
  }
  return false;
}

namespace {

struct TClassCaptions {
  std::mutex Lock;
  std::map<std::string, std::string, std::less<>> Captions;
};

TClassCaptions& ClassCaptions() {
  static TClassCaptions captions;
  return captions;
}

}  // namespace

void RegisterClassCaption(std::string_view className, std::string_view caption) {
  TClassCaptions& c = ClassCaptions();
  std::lock_guard lock(c.Lock);
  c.Captions.insert_or_assign(std::string(className), std::string(caption));
}

std::string RegisteredClassCaption(std::string_view className) {
  std::string caption;
  {
    TClassCaptions& c = ClassCaptions();
    std::lock_guard lock(c.Lock);
    const auto it = c.Captions.find(className);
    if (it == c.Captions.end()) return {};
    caption = it->second;
  }
  return Translate(caption);
}

}  // namespace vq

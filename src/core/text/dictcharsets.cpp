#include "core/text/dictcharsets.h"

#include <cstdlib>
#include <fstream>

#include "core/text/charsets.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "rtl/varrec.h"

namespace vq {

namespace {

// A keyboard layout name as a language id; 0 for an empty or not hexadecimal one.
uint32_t KeyboardLanguage(std::string_view kbdName) {
  const std::string trimmed = Trim(kbdName);
  std::string_view text = trimmed;
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
    return 0;
  return static_cast<uint32_t>(std::stoul(std::string(text), nullptr, 16));
}

struct DictEncoding {
  int charset;
  int mode;
};

// The active dictionary's charset and mode; the built-in language's while
// no dictionary is loaded.
DictEncoding ActiveDictEncoding() {
  TDictList& list = DictList();
  const int index = list.GetActiveDictIndex();
  if (index < 0 || index >= list.GetDictCount()) return {list.DefaultCharset, kModeCodePage};
  return {list.GetDictCharset(index), LanguageToConverterMode(KeyboardLanguage(list.GetDictKbdName(index)))};
}

std::string LanguageIdText(uint16_t id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, id >>= 4) text[i] = kHex[id & 0xF];
  return text;
}

// The LANG of a shell-style locale settings file ("LANG=de_DE.UTF-8", quotes allowed).
std::string LangOfSettingsFile(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    std::string_view text = trimmed;
    if (!text.starts_with("LANG=")) continue;
    text.remove_prefix(5);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
      text = text.substr(1, text.size() - 2);
    return std::string(text);
  }
  return {};
}

}  // namespace

std::u16string DictStrToWide(std::string_view s) {
  const DictEncoding e = ActiveDictEncoding();
  return CharsetStrToWide(e.charset, e.mode, s);
}

std::string WideToDictStr(std::u16string_view w) {
  const DictEncoding e = ActiveDictEncoding();
  return WideToCharsetStr(e.charset, e.mode, w);
}

std::u16string WideTranslate(std::string_view text) { return Utf8ToWide(Translate(text)); }

std::u16string WideFormatTranslated(std::string_view fmt, std::span<const TVarRec> args) {
  return Utf8ToWide(Format(Translate(fmt), args));
}

std::u16string WideFormatTranslated(std::string_view fmt, std::initializer_list<TVarRec> args) {
  return WideFormatTranslated(fmt, std::span<const TVarRec>(args.begin(), args.size()));
}

int FindDictionaryIndex(bool alt) {
  const TDictionary& data = alt ? AltDataDict() : MainDataDict();
  TDictList& list = DictList();
  for (int i = 0; i < list.GetDictCount(); ++i)
    if (list.GetDictLangName(i) == data.LangName && list.GetDictCharset(i) == data.ToCharset) return i;
  return -1;
}

std::string TranslateByDataLanguageDictionary(const std::string& text, bool alt) {
  std::string result;
  DictList().LookupIn(FindDictionaryIndex(alt), text, result);
  return result;
}

std::string DictionaryTextOfCharset(int32_t charset, uint32_t keyboardId, std::u16string_view text) {
  const int mode = LanguageToConverterMode(keyboardId);
  return WideToUtf8(CharsetStrToWide(charset, mode, WideToCharsetStr(charset, mode, text)));
}

void InstallDictionaryTextConversion() {
  DictList().ConvertTextHook = [](int32_t charset, uint32_t keyboardId, std::u16string_view text, std::string& result) {
    result = DictionaryTextOfCharset(charset, keyboardId, text);
  };
}

std::string LocaleNameToLanguageId(std::string_view localeName) {
  const std::string trimmed = Trim(localeName);
  std::string_view name = trimmed;
  name = name.substr(0, name.find_first_of(".@"));  // drop the encoding and modifier
  const size_t sep = name.find_first_of("_-");
  std::string_view language = name.substr(0, sep);
  std::string_view country = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
  if (language.size() < 2 || language.size() > 3) return {};
  const uint16_t id = LanguageTagToLcid(language, country);
  return id ? LanguageIdText(id) : std::string();
}

std::string GetSystemLanguageId() {
  for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
    std::string id = LocaleNameToLanguageId(LangOfSettingsFile(file));
    if (!id.empty()) return id;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return LocaleNameToLanguageId(value);
  }
  return {};
}

}  // namespace vq

#include "core/text/charsets.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>

#include "core/text/codepagetables.h"
#include "core/text/datalangs.h"
#include "core/text/nationalcp.h"
#include "core/text/utf8.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

TDataLanguageSettings& Settings() {
  static TDataLanguageSettings settings;
  return settings;
}

uint32_t Primary(uint32_t langId) { return langId & 0x3FF; }

bool IsLatinScript(uint32_t langId) {
  switch (Primary(langId)) {
    case 9:
    case 33:
    case 52:
    case 53:
    case 65:
      return true;
    default:
      return false;
  }
}

int CodePageOf(int charset) {
  const int64_t cp = CharsetToCodePage(charset);
  return static_cast<int>(cp);
}

// Multi-byte code pages go through iconv; undecodable bytes give U+FFFD,
// unmappable units the code page's '?'.
std::u16string MultiByteToWide(int codePage, std::string_view s) {
  return Utf8ToWide(AnsiCharsetToUtf8(s, codePage == 932   ? 128
                                         : codePage == 936 ? 134
                                         : codePage == 949 ? 129
                                         : codePage == 950 ? 136
                                                           : 130));
}

std::u16string CodePageToWide(int codePage, std::string_view s) {
  if (codePage == 65001) return Utf8ToWide(s);
  const SingleByteTable* t = SingleByteCodePage(codePage);
  if (!t) return MultiByteToWide(codePage, s);
  std::u16string w(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) w[i] = t->ToWide[static_cast<uint8_t>(s[i])];
  return w;
}

std::string WideToCodePage(int codePage, std::u16string_view w) {
  if (codePage == 65001) return WideToUtf8(w);
  const SingleByteTable* t = SingleByteCodePage(codePage);
  if (!t) {
    const int charset = codePage == 932   ? 128
                        : codePage == 936 ? 134
                        : codePage == 949 ? 129
                        : codePage == 950 ? 136
                                          : 130;
    return Utf8ToAnsiCharset(WideToUtf8(w), charset);
  }
  std::string s(w.size(), '\0');
  for (size_t i = 0; i < w.size(); ++i) {
    const int16_t b = t->FromWide[w[i]];
    s[i] = b < 0 ? '?' : static_cast<char>(b);
  }
  return s;
}

}  // namespace

int64_t CharsetToCodePage(int charset) {
  if (charset == kCharsetUtf8) return 65001;
  if (charset == kCharsetKhmer) return 0x7000015A;
  return WinCharsetToCodePage(charset);
}

int LanguageToConverterMode(uint32_t langId) {
  switch (Primary(langId)) {
    case 0x37:
      return kModeGeorgian;
    case 0x2B:
      return kModeArmenian;
    case 0x50:
      return kModeMongolian;
    default:
      return kModeCodePage;
  }
}

std::u16string CharsetStrToWide(int charset, int mode, std::string_view s) {
  if (charset == kCharsetUtf8) {
    std::u16string w = StrictUtf8ToWide(s);
    if (w.empty() && !s.empty()) w = Utf8ToWide(s);
    return w;
  }
  if (charset == kCharsetKhmer) return KhmerToWide(s);
  switch (mode) {
    case kModeGeorgian:
      return GeorgianToWide(s);
    case kModeArmenian:
      return ArmenianToWide(s);
    case kModeMongolian:
      return MongolianToWide(s);
    default:
      break;
  }
  if (mode == kModeVietSingle && charset == kCharsetVietnamese) return CodePageToWide(1258, VietSingleToCp1258(s));
  return CodePageToWide(CodePageOf(charset), s);
}

std::string WideToCharsetStr(int charset, int mode, std::u16string_view w) {
  if (charset == kCharsetUtf8) return WideToUtf8(w);
  if (charset == kCharsetKhmer) return WideToKhmer(w);
  switch (mode) {
    case kModeGeorgian:
      return WideToGeorgian(w);
    case kModeArmenian:
      return WideToArmenian(w);
    case kModeMongolian:
      return WideToMongolian(w);
    case kModeCodePage:
    case kModeVietSingle:
      break;
    default:
      return {};
  }
  if (charset == kCharsetVietnamese) {
    std::string cp = WideToVietCp1258(w);
    return mode == kModeVietSingle ? VietCp1258ToSingle(cp) : cp;
  }
  return WideToCodePage(CodePageOf(charset), w);
}

const TDataLanguageSettings& DataLanguageSettings() { return Settings(); }
void SetDataLanguageSettings(const TDataLanguageSettings& settings) { Settings() = settings; }

int SelectDataCharset(int lang, bool strict) {
  const auto& s = Settings();
  int c = lang != 0 ? s.AltCharset : s.MainCharset;
  if (!strict && c == 0 && IsLatinScript(lang != 0 ? s.AltLangId : s.MainLangId))
    c = lang != 0 ? s.MainCharset : s.AltCharset;
  return c;
}

uint32_t DataLanguageId(int lang, bool strict) {
  const auto& s = Settings();
  uint32_t l = lang == 0 ? s.MainLangId : s.AltLangId;
  if (!strict && (Primary(l) == 0 || Primary(l) == 9)) l = lang == 0 ? s.AltLangId : s.MainLangId;
  return l;
}

int ConverterModeOfLanguage(int lang) { return LanguageToConverterMode(DataLanguageId(lang, false)); }

std::u16string DataLangStrToWide(std::string_view s, int lang) {
  if (HasUtf8BOM(s)) return Utf8ToWide(s.substr(3));
  return CharsetStrToWide(SelectDataCharset(lang, true), ConverterModeOfLanguage(lang), s);
}

std::string WideToDataLangStr(std::u16string_view w, int lang) {
  return WideToCharsetStr(SelectDataCharset(lang, true), ConverterModeOfLanguage(lang), w);
}

std::string DataLangStrToUtf8(std::string_view s, int lang) { return WideToUtf8(DataLangStrToWide(s, lang)); }

std::string Utf8ToDataLangStr(std::string_view s, int lang) {
  if (s.empty()) return {};
  const int charset = SelectDataCharset(lang, true);
  if (charset == kCharsetUtf8) return std::string(s);
  return WideToCharsetStr(charset, ConverterModeOfLanguage(lang), Utf8ToWide(s));
}

std::u16string CurDataStrToWide(std::string_view s) { return DataLangStrToWide(s, IsAltLanguageActive() ? 1 : 0); }
std::string CurDataStrToUtf8(std::string_view s) { return DataLangStrToUtf8(s, IsAltLanguageActive() ? 1 : 0); }
std::string Utf8ToCurDataStr(std::string_view s) { return Utf8ToDataLangStr(s, IsAltLanguageActive() ? 1 : 0); }

int LanguageOfCharset(int charset) {
  const auto& s = Settings();
  int lang = charset == s.AltCharset ? 1 : 0;
  const uint32_t id = lang ? s.AltLangId : s.MainLangId;
  if (id == 0 || Primary(id) == 9) lang = 1 - lang;
  return lang;
}

std::u16string DataCharsetStrToWide(int charset, std::string_view s) {
  return DataLangStrToWide(s, LanguageOfCharset(charset));
}

std::string WideToDataCharsetStr(int charset, std::u16string_view w) {
  return WideToDataLangStr(w, LanguageOfCharset(charset));
}

namespace {
std::atomic<bool> gSynchronised{false};
}  // namespace

bool DataLanguagesSynchronised() { return gSynchronised.load(std::memory_order_relaxed); }
void SetDataLanguagesSynchronised(bool synchronised) { gSynchronised.store(synchronised, std::memory_order_relaxed); }

bool IsAltLanguageProperty(std::string_view name) {
  // "AltPropmt" is the name the list has always carried; the modifiers'
  // property is spelt "AltPrompt", and both count.
  static constexpr std::string_view kNames[] = {"AltName",           "AltShortName",  "AltComment",     "AltPortion",
                                                "AltPropmt",         "AltPrompt",     "AltDescription", "AltDefName",
                                                "SelectorPageAName", "AltStringValue"};
  for (std::string_view known : kNames)
    if (SameText(name, known)) return true;
  return false;
}

int CharsetOfProperty(std::string_view name) {
  if (!DataLanguagesSynchronised()) return 1;
  const auto& s = Settings();
  return IsAltLanguageProperty(name) ? s.AltCharset : s.MainCharset;
}

int ConverterModeOfProperty(std::string_view name) {
  if (!DataLanguagesSynchronised()) return 0;
  return ConverterModeOfLanguage(IsAltLanguageProperty(name) ? 1 : 0);
}

}  // namespace vq

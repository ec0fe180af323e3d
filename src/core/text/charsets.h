// The charset selector: for a character set and a language, the conversion
// between 8-bit stored texts and wide or UTF-8 text, and the four process-wide
// data-language settings that pick them for reference data. Character sets are
// the Windows numbers plus 85 (texts held as UTF-8) and 90 (the Khmer table).
// The settings are plain process-wide values; write them at start-up or when
// the system parameters change, not while other threads convert.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

inline constexpr int kCharsetUtf8 = 85;
inline constexpr int kCharsetKhmer = 90;
inline constexpr int kCharsetVietnamese = 163;

// Converter modes chosen by language.
inline constexpr int kModeCodePage = 0;
inline constexpr int kModeGeorgian = 1;
inline constexpr int kModeVietSingle = 2;
inline constexpr int kModeArmenian = 3;
inline constexpr int kModeMongolian = 4;

// 65001 for 85, 1,879,048,538 for 90, else the Windows code page of the
// character set (raises ECharsetError for an unknown one).
int64_t CharsetToCodePage(int charset);
// 1 for Georgian, 3 for Armenian, 4 for Mongolian (by the primary language in
// the low 10 bits), 0 otherwise.
int LanguageToConverterMode(uint32_t langId);

// An 8-bit text in charset (with mode) to wide text and back. Unmapped
// characters never fail: the national tables give '?', code pages their
// default character, the Vietnamese forms keep the value.
std::u16string CharsetStrToWide(int charset, int mode, std::string_view s);
std::string WideToCharsetStr(int charset, int mode, std::u16string_view w);

// The data-language settings (all 0 at start).
struct TDataLanguageSettings {
  uint8_t MainCharset = 0;
  uint8_t AltCharset = 0;
  uint32_t MainLangId = 0;
  uint32_t AltLangId = 0;
};
const TDataLanguageSettings& DataLanguageSettings();
void SetDataLanguageSettings(const TDataLanguageSettings& settings);

// lang: 0 the main data language, 1 the alternative one.
int SelectDataCharset(int lang, bool strict);
uint32_t DataLanguageId(int lang, bool strict);
int ConverterModeOfLanguage(int lang);
// A text that starts with the UTF-8 byte-order mark is UTF-8 whatever the charset.
std::u16string DataLangStrToWide(std::string_view s, int lang);
std::string WideToDataLangStr(std::u16string_view w, int lang);
std::string DataLangStrToUtf8(std::string_view s, int lang);
std::string Utf8ToDataLangStr(std::string_view s, int lang);
// The same for the data language in use.
std::u16string CurDataStrToWide(std::string_view s);
std::string CurDataStrToUtf8(std::string_view s);
std::string Utf8ToCurDataStr(std::string_view s);
// 1 when charset is the alternative charset, else 0; but the other language
// when the one so found has no language id or is English.
int LanguageOfCharset(int charset);
std::u16string DataCharsetStrToWide(int charset, std::string_view s);
std::string WideToDataCharsetStr(int charset, std::u16string_view w);

// Whether the program works with the reference server's data (the manager
// once its login has loaded the references; never the server itself).
bool DataLanguagesSynchronised();
void SetDataLanguagesSynchronised(bool synchronised);
// One of the properties kept in the alternative data language ("AltName",
// "AltShortName", ... "AltStringValue"), compared without regard to case.
bool IsAltLanguageProperty(std::string_view name);
// The charset a string property's text is kept in: 1 (the system's default)
// while the program is not synchronised with the reference server, else the
// alternative data language's for IsAltLanguageProperty, the main one's for
// any other.
int CharsetOfProperty(std::string_view name);
// The converter mode that goes with CharsetOfProperty(name): 0 while not
// synchronised, else the mode of that data language.
int ConverterModeOfProperty(std::string_view name);

}  // namespace vq

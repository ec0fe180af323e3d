// Charset conversions of the interface dictionaries and of the data-language
// dictionaries: between UTF-8 (what dictionaries keep) or wide text and the
// 8-bit code page of a dictionary's charset and keyboard language, wide forms
// of Translate, and the system's language id.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rtl/forward.h"

namespace vq {

class TVarRec;

// An 8-bit text in the active interface dictionary's charset to wide text,
// and back; the converter mode is that of the dictionary's keyboard layout
// (its name read as a hexadecimal language id; not a number counts as none).
std::u16string DictStrToWide(std::string_view s);
std::string WideToDictStr(std::u16string_view w);

// Translate's result (UTF-8) as wide text; with args formatted by fmt.
std::u16string WideTranslate(std::string_view text);
std::u16string WideFormatTranslated(std::string_view fmt, std::span<const TVarRec> args);
std::u16string WideFormatTranslated(std::string_view fmt, std::initializer_list<TVarRec> args);

// Index in the program's dictionary list of the dictionary with the language
// name and charset of the main (alt false) or alternative data-language
// dictionary; -1 when none.
int FindDictionaryIndex(bool alt);
// text's translation in that dictionary; text itself when there is none or
// the translation is empty.
std::string TranslateByDataLanguageDictionary(const std::string& text, bool alt);

// The text a dictionary of charset and keyboardId keeps for a wide text read
// from an XML language file: the text as that charset holds it (characters the
// charset lacks become what its conversion writes), as UTF-8.
std::string DictionaryTextOfCharset(int32_t charset, uint32_t keyboardId, std::u16string_view text);
// Installs DictionaryTextOfCharset as the program's dictionary-list text
// conversion (StartLocalize does it).
void InstallDictionaryTextConversion();

// Language id (4 hexadecimal digits, upper case) of a locale name such as
// "ru_RU.UTF-8", "de_AT" or "vi"; empty for "C", "POSIX" and unknown names.
std::string LocaleNameToLanguageId(std::string_view localeName);
// The system's default language id from its locale settings, else the user's
// (LC_ALL, LC_MESSAGES, LANG); empty when neither names a known language.
std::string GetSystemLanguageId();

}  // namespace vq

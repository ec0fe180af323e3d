// Conversions the platform has no code page for: the Georgian, Armenian,
// Mongolian and Khmer 8-bit tables, and Vietnamese in code page 1258 with
// combining tone marks and in the single-byte form where every letter is one
// byte. Reverse lookups go through maps built once. Safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// Each byte to its unit; units no byte maps to are written as '?'. A unit
// that several bytes map to is written as the lowest of them.
std::u16string GeorgianToWide(std::string_view s);
std::string WideToGeorgian(std::u16string_view w);
std::u16string ArmenianToWide(std::string_view s);
std::string WideToArmenian(std::u16string_view w);
std::u16string MongolianToWide(std::string_view s);
std::string WideToMongolian(std::u16string_view w);
std::u16string KhmerToWide(std::string_view s);
std::string WideToKhmer(std::u16string_view w);

// Wide text to code page 1258 in the conventions of the platform's
// wide-to-multibyte call: codePage must be 1258 or 0 (else 0 is returned);
// with destSize 0 the bytes are only counted; usedDefault (when given) is set
// false. The Vietnamese letters are written as the base letter plus the
// combining tone mark; other units above U+00FF through code page 1258; the
// rest as the byte of the same value. Returns the number of bytes.
int VietCp1258FromWide(int codePage, uint32_t flags, const char16_t* source, int count, char* dest, int destSize,
                       const char* defaultChar, bool* usedDefault);
// Code page 1258 bytes to wide text in the conventions of the platform's
// multibyte-to-wide call (codePage 1258 or 0). Two-byte letter forms become
// the precomposed letter; other bytes the unit of the same value.
int VietCp1258ToWide(int codePage, uint32_t flags, const char* source, int count, char16_t* dest, int destSize);

// Whole-text forms of the two calls above.
std::string WideToVietCp1258(std::u16string_view w);
std::u16string VietCp1258ToWideStr(std::string_view s);

// Between code page 1258 and the single-byte form.
std::string VietSingleToCp1258(std::string_view s);
std::string VietCp1258ToSingle(std::string_view s);

}  // namespace vq

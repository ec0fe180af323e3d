// Conversions between UTF-16 wide text, UTF-8 and 8-bit text in the code page
// of a Windows character set, and recognition of the UTF-8 byte-order mark.
// Stored data uses the per-unit UTF-8 writer; XML and HTTP borders use the standard one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

namespace vq {

// A character set or code page the platform cannot convert.
VQ_DECLARE_EXCEPTION(ECharsetError, Exception);

// Decodes UTF-8 of 1 to 4 bytes per character; 3-byte surrogate units (as the
// stored-data writer makes them) pass through as units. Empty when s is empty
// or invalid (bad continuation byte, cut-off sequence, overlong form, above
// U+10FFFF), where the runtime's lenient Utf8ToWide puts U+FFFD.
std::u16string StrictUtf8ToWide(std::string_view s);

// Encodes each UTF-16 unit on its own in 1, 2 or 3 bytes, a surrogate pair as
// two 3-byte sequences: the form stored data has always used. Without dest only
// the count is computed. Units are written while they fit in destSize; the zero
// ends what was written, or takes the last byte of a full buffer. Returns the
// byte count including the terminating zero.
int WideToUtf8Buf(char* dest, int destSize, const char16_t* source, int count);

// The stored-data writer of WideToUtf8Buf for a whole text. (The runtime's
// WideToUtf8 is the standard writer.)
std::string WideToStoredUtf8(std::u16string_view w);

// Standard UTF-8 for XML and HTTP: a surrogate pair becomes one 4-byte
// sequence, a lone surrogate becomes U+FFFD.
std::string WideToStandardUtf8(std::u16string_view w);

// Rewrites stored-data UTF-8 (surrogates as 3-byte units) as standard UTF-8;
// invalid input gives an empty text.
std::string Utf8ToStandardUtf8(std::string_view s);

// Whether s starts with EF BB BF.
bool HasUtf8BOM(std::string_view s);

// True with w the decoded text after the mark when s starts with the mark
// (w empty when the rest is invalid); otherwise false and w empty.
bool DecodeUtf8WithBOM(std::string_view s, std::u16string& w);

// Whether s is well-formed UTF-8 that decodes and encodes back to itself:
// 4-byte sequences and stored-data surrogate units both count as valid.
bool IsValidUtf8(std::string_view s);

// The code page of a Windows character set: 0 (the system's ANSI code page)
// for DEFAULT_CHARSET; raises ECharsetError for a character set the platform
// does not know.
int WinCharsetToCodePage(int charset);

// The process's "system 8-bit code page" that code page 0 stands for (1251
// unless set at start-up).
int SystemCodePage();
void SetSystemCodePage(int codePage);

// Decodes UTF-8 text and converts it to the code page of charset; characters
// the code page lacks become '?'. Raises Exception "Wrong charset: utf8 is
// needed (%s)" for invalid UTF-8, ECharsetError for an unknown character set.
std::string Utf8ToAnsiCharset(std::string_view text, int charset);

// Converts 8-bit text in the code page of charset to UTF-8 (stored-data
// writer); bytes the code page does not define become U+FFFD.
std::string AnsiCharsetToUtf8(std::string_view s, int charset);

}  // namespace vq

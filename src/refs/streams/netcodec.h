// The stream codec of 8-bit string properties: a text goes into a stream in
// the charset its property is kept in (CharsetOfProperty) when that charset
// holds it and every reader, synchronised with the reference server or not,
// reads those bytes alike; any other non-ASCII text goes as byte-order mark
// + UTF-8. Reading takes the mark, or well-formed UTF-8, as UTF-8 and other
// bytes in the property's charset. Installed by InitObjectStreams, so every
// program writes and reads the same forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "refs/streams/netwriter.h"

namespace vq {

// The 8-bit form of a UTF-8 text of the named property, or nothing when the
// text must go as byte-order mark + UTF-8 (see above).
std::optional<std::string> NetEightBitForm(std::string_view propName, const std::string& utf8);
// The program's text of stream bytes of the named property.
std::string NetEightBitText(std::string_view propName, const std::string& bytes);
// Whether some text may now go in a charset: the system's code page is the
// main or the alternative data language's (a plain code page).
bool NetEightBitPossible();
TNetTextCodec DataLanguageTextCodec();
void InstallDataLanguageTextCodec();

}  // namespace vq

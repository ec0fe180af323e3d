// UTF-8 inside the program, UTF-16 where wide strings cross a boundary
// (streams, wide-string properties, files). One lenient pair for the whole
// code base: invalid bytes and unpaired surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; each invalid or overlong sequence becomes one U+FFFD.
std::u16string Utf8ToWide(std::string_view text);

}  // namespace vq

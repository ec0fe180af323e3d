// Link paths: chains of 3-byte elements (a little-endian 16-bit number and a
// byte) that describe how one reference item reaches another, as OLAP cube
// fields and property editors keep them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The low three bytes of value, little-endian.
std::string MakeLinkElement(std::int32_t value);
// The 16-bit number and the byte of a 3-byte element; another length fails an assertion.
void DecodeLinkElement(std::string_view element, std::uint16_t& number, std::uint8_t& index);
// number * 256 + byte.
std::int32_t LinkElementValue(std::string_view element);
// The path cut before its first all-zero element.
std::string TrimLinkPath(std::string_view path);

}  // namespace vq

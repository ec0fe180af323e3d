// Text rules of the report data model: the structure checksum that tells a
// report its cube structure changed, and the cleaning of captions and file
// names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// Two 16-bit sums over the text: the first two bytes of every four (a
// little-endian word) to low, the next two to high; a trailing pair to low,
// a last odd byte shifted left by 8 to high; high * 65536 + low. A text
// longer than 65,535 characters raises ERangeError.
uint32_t CubeStructChecksum(std::string_view text);
// Every "#" and "." removed.
std::string CleanCubeCaption(std::string_view caption);
// Every character of "*/:<>?\| removed.
std::string CleanCubeFileName(std::string_view name);

}  // namespace vq

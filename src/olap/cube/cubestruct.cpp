#include "olap/cube/cubestruct.h"

#include "rtl/sysutils.h"

namespace vq {

namespace {

uint16_t Word(std::string_view text, size_t at) { return uint16_t(uint8_t(text[at]) | uint8_t(text[at + 1]) << 8); }

std::string Without(std::string_view text, std::string_view drop) {
  std::string out;
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) out += c;
  return out;
}

}  // namespace

uint32_t CubeStructChecksum(std::string_view text) {
  if (text.size() > 65535) throw ERangeError("Range check error");
  uint16_t low = 0, high = 0;
  size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) {
    low = uint16_t(low + Word(text, at));
    high = uint16_t(high + Word(text, at + 2));
  }
  if (text.size() - at >= 2) {
    low = uint16_t(low + Word(text, at));
    at += 2;
  }
  if (at < text.size()) high = uint16_t(high + (uint8_t(text[at]) << 8));
  return uint32_t(high) << 16 | low;
}

std::string CleanCubeCaption(std::string_view caption) { return Without(caption, "#."); }

std::string CleanCubeFileName(std::string_view name) { return Without(name, "\"*/:<>?\\|"); }

}  // namespace vq

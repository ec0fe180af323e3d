#include "localdb/refsql/linkpath.h"

#include "rtl/sysutils.h"

namespace vq {

std::string MakeLinkElement(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF)};
}

void DecodeLinkElement(std::string_view element, std::uint16_t& number, std::uint8_t& index) {
  if (element.size() != 3) AssertFailed("DecodeLinkElement", __FILE__, __LINE__);
  number =
      static_cast<std::uint16_t>(static_cast<std::uint8_t>(element[0]) | (static_cast<std::uint8_t>(element[1]) << 8));
  index = static_cast<std::uint8_t>(element[2]);
}

std::int32_t LinkElementValue(std::string_view element) {
  std::uint16_t number = 0;
  std::uint8_t index = 0;
  DecodeLinkElement(element, number, index);
  return static_cast<std::int32_t>(number) * 256 + index;
}

std::string TrimLinkPath(std::string_view path) {
  for (size_t at = 0; at + 3 <= path.size(); at += 3)
    if (path[at] == 0 && path[at + 1] == 0 && path[at + 2] == 0) return std::string(path.substr(0, at));
  return std::string(path);
}

}  // namespace vq

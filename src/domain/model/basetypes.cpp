#include "domain/model/basetypes.h"

#include "rtl/sysutils.h"

namespace vq {

std::string CutToChars(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;  // n bytes hold at most n characters
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::string NestedListFieldName(std::string_view propName, const char* keyField, const char* ownerField) {
  if (SameText(propName, "Ident") || propName == "$Imposible$") return keyField;
  if (SameText(propName, "Owner") || propName == "$PRNTFIELD$") return ownerField;
  return std::string(propName);
}

}  // namespace vq

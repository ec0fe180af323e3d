// The cube window's look as a report sets it through the engine's exports:
// grid colours and fonts under the engine's element names ("DataGridColor",
// "DimTitleFont", ...) and the character set of its texts. The engine keeps
// it per cube; the window paints with it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vq {

// Colours are 0x00BBGGRR; a value with the high bit set is a system colour
// (its low byte: 5 the window's background, 8 the window's text).
struct TCubeGridFont {
  std::string Name;
  int32_t Color = 0;
  int32_t Size = 8;   // points
  int32_t Style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  int32_t Charset = 1;
};

struct TCubeGridLook {
  std::map<std::string, int32_t> Colors;
  std::map<std::string, TCubeGridFont> Fonts;
  int32_t Charset = 1;
};

}  // namespace vq

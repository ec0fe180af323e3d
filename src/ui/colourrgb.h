// The RGB value of a colour number for units that keep colours as plain
// numbers and must not see the graphics unit's colour type.
#pragma once

#include <cstdint>

namespace vq {

// A system colour (bit 31) through the colour scheme or the platform's
// palette; any other colour as it is.
std::uint32_t ColourNumberToRGB(std::uint32_t colour);

}  // namespace vq

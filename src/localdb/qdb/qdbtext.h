// Key values and text forms of QDB field values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// Rounded to the nearest integer, clamped to the 32-bit range.
std::int32_t QdbRoundToInt32(double value);
// The decimal integer a text spells, 0 when it is not one.
std::int32_t QdbStringKey(std::string_view text);
// "dd.mm.yyyy" of a day number (day 0 = 30 December 1899).
std::string QdbDateText(std::int32_t day);
// The text form of a field value of that type and size at p.
std::string QdbFieldText(int type, int size, const std::uint8_t* p);

}  // namespace vq

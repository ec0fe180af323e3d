// The map item's class and its font rule for code that cannot include the
// cash-screen headers (their colour type clashes with the inspector's).
#pragma once

#include <cstdint>

#include "rtl/forward.h"

namespace vq {

// TMapItem's class record.
TClass MapItemClass();
// Whether a map item can draw its caption in the font type of that ordinal
// (every type but the automatic ones).
bool IsMapItemFontType(std::int64_t ordinal);

}  // namespace vq

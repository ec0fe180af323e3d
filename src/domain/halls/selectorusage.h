// Where selectors of each selector type may be used: a table of 256
// selector types by the 28 trade-object kinds, read from the rows of
// collection 77. A row of kind toNone allows every kind from 1 to 27.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace vq {

inline constexpr int kTradeObjKinds = 28;
using TSelectorUsageTable = std::array<std::bitset<kTradeObjKinds>, 256>;

// Built from the loaded collection 77 each time it is asked.
TSelectorUsageTable BuildSelectorUsageTable();
// Some kind is allowed for the type (1..255; others never).
bool SelectorTypeIsUsed(int32_t selectorType);

}  // namespace vq

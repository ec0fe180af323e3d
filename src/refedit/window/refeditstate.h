// The state an editor window of one form class leaves for the next window
// of that class: its group selection, kept as (collection number, ident) so
// that it outlives the items.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vq {

class TRefEditState {
 public:
  std::vector<std::pair<int32_t, int32_t>> Groups;
};

}  // namespace vq

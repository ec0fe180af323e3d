// The count of referent items freed so far.
#pragma once

#include <cstdint>

namespace vq {

// How many referent items have been freed so far. A pointer to an item kept
// beside the count it was taken at is still good while the count is the same.
uint64_t FreedReferentItems();

}  // namespace vq

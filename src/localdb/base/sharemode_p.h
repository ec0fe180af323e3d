// Private to the share modes and their tests: the bytes their locks live on.
#pragma once

#include <sys/types.h>

namespace vq {

// Read-locked by openers that keep no one out, write-locked by exclusive ones.
inline constexpr off_t kShareAny = off_t(1) << 60;
// The writer range that follows it: one byte per writer that lets other
// writers in, all of it for openers that keep writers out.
inline constexpr off_t kShareSlots = kShareAny + 1;
inline constexpr off_t kSlotCount = 4096;

}  // namespace vq

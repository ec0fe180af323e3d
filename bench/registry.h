// The reference registry of a benchmark program, one per process. Each
// fixture makes its collections in it once and keeps them while it holds the
// registry; fixtures of one program may name their collections alike, so a
// fixture that takes the registry from another stops it first, which frees
// the other's collections (that one makes them again when used again). A
// fixture asks each time it is used, and its benchmark runs in its role: a
// server's registry or a station's.
#pragma once

#include "refs/items/refregistry.h"

namespace vq::bench {

// True when the registry was started for owner just now: the fixture then
// makes its collections (again).
inline bool TakeReferenceRegistry(const void* owner, bool asServer) {
  static const void* holder = nullptr;
  if (AllReferences() != nullptr && holder != owner) StopBaseReferenceManager();
  const bool fresh = AllReferences() == nullptr;
  if (fresh) StartBaseReferenceManager(asServer, "BENCH");
  holder = owner;
  IsRefServer = asServer;
  return fresh;
}

}  // namespace vq::bench

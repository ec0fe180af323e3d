// The embedded engine's driver, as the cache tests reach it.
#pragma once

#include "localdb/sqlite/vqdatabaseabs.h"

namespace vq::test {

inline const TvqdbABS& Abs() { return TvqdbABS::Class(); }

}  // namespace vq::test

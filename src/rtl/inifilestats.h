// A measure of the ini images' work, for tests and benchmarks: how often a
// section index was built from scratch in this process. Safe for concurrent use.
#pragma once

#include <cstddef>

namespace vq {

// Index builds so far: one for the first read of an image, another only
// after lines were removed (writes keep the index as it is).
size_t IniIndexBuilds();

}  // namespace vq

// What the core library's reporting asks of the process-wide error kernel
// beyond its public interface.
#pragma once

#include <cstdint>

namespace vq {

// Whether any level of the mask (bit n: level n) has a file or a writer in
// the process-wide error kernel: a line for none of them need not be
// formatted. Lock-free, so reports on hot paths can ask first.
bool ErrorLogWritesAnyOf(uint32_t levelMask);

}  // namespace vq

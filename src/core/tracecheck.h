// Whether a trace would go anywhere, for callers that would do work only to
// build its arguments.
#pragma once

#include <cstdint>

namespace vq {

// True for a trace (a code below 100) that no log level writes and no
// report hook sees: reporting it does nothing. Lock-free.
bool TraceGoesNowhere(int32_t code, uint8_t level = 6);

}  // namespace vq

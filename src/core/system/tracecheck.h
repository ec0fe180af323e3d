// Whether a trace would go anywhere, for callers that would do work only to
// build its arguments.
#pragma once

#include <cstdint>

namespace vq {

// True for a trace (a code below 100) that no log level writes and no
// report hook sees: reporting it does nothing. Lock-free.
bool TraceGoesNowhere(int32_t code, uint8_t level = 6);

// Whether the installed report hook does anything with a trace at this
// moment (the error manager installs one with its hook): while it answers
// false, a trace that no log writes is dropped before it is formatted, as
// it is without a hook. Null: the hook sees every trace.
using TTracesWanted = bool (*)();
void SetReportHookTracesWanted(TTracesWanted wanted);

}  // namespace vq

// The start-up routine of the reference model: the wiring every program over
// it needs, called once from the program's own start-up routine (never from a
// static initialiser), before any other call into the library.
#pragma once

#include <cstdint>

namespace vq {

// The step-by-step traces the model's start keeps quiet: the registry's
// stop (4), transactions (21), blob writes (22), loads (24) and trees (27).
inline constexpr int32_t kQuietTraceCodes[] = {4, 21, 22, 24, 27};

// Installs the object streams that error reports and remote calls use
// (InitObjectStreams) and the reader of component streams held in object-
// stream form, and registers the classes of action lists so remote calls can
// carry them; marks 404 and 424 as raising codes and kQuietTraceCodes as
// ignored. Idempotent; not safe while other threads run.
void InitReferenceModel();

}  // namespace vq

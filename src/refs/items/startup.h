// The start-up routine of the reference model: the wiring every program over
// it needs, called once from the program's own start-up routine (never from a
// static initialiser), before any other call into the library.
#pragma once

namespace vq {

// Installs the object streams that error reports and remote calls use
// (InitObjectStreams) and the reader of component streams held in object-
// stream form, and registers the classes of action lists so remote calls can
// carry them. Idempotent; not safe while other threads run.
void InitReferenceModel();

}  // namespace vq

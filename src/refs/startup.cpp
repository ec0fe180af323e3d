#include "refs/startup.h"

#include "refs/varobjects.h"

namespace vq {

void InitReferenceModel() { InitObjectStreams(); }

}  // namespace vq

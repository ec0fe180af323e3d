#include "refload/startup.h"

#include "refload/pollevents.h"

namespace vq {

void InitReferenceLoader() { InstallEventsPolling(); }

}  // namespace vq

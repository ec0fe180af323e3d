// The fuzz run loads no collections, so every parameter the executor reads
// is absent and answers its fallback, as the parameters collection would;
// standing in for it keeps the domain's units out of the instrumented build.
#include "domain/settings/parameters.h"

namespace vq {

std::string GetParameterStringValue(int32_t, const std::string& fallback) { return fallback; }

}  // namespace vq

#include "refs/neterrors.h"

#include <cstdio>

namespace vq {

void RaiseNetError(TNetErrorCode code, const std::string& text) {
  throw ENetObjectError(static_cast<int>(code), text);
}

void LogNetError(TNetErrorCode code, const std::string& text) {
  std::fprintf(stderr, "error %d: %s\n", static_cast<int>(code), text.c_str());
}

}  // namespace vq

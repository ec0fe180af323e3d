// The error code a call raises, for tests that check refusals.
#pragma once

#include <cstdint>
#include <functional>

#include "core/system/errors.h"

namespace vq::test {

// The code of the ProcessErrorException that f raises; 0 when none.
inline int32_t CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProcessErrorException& e) {
    return e.Code;
  }
  return 0;
}

}  // namespace vq::test

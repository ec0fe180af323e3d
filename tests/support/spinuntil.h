// A bounded spin-wait for state another thread changes: a test that waits
// this way fails with what it waited for instead of hanging when the other
// side never gets there.
#pragma once

#include <chrono>
#include <thread>

namespace vq::test {

// Yields until done() holds; false once timeout has passed without it. The
// caller asserts on the answer and says what it waited for.
template <class Done>
bool SpinUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace vq::test

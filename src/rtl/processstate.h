// Process-wide state kept in globals (the reference model's station name,
// server flag and wait time-outs, the error boxes' caption, ...): the library
// that keeps it registers one routine that puts it back as a program finds it
// before its start-up routine. ResetProcessState runs them all and then
// ResetHooks; the test programs call it after every test, then run their
// start-up routine again, so no test sees what another left.
#pragma once

namespace vq {

// Registers reset for as long as the program runs (a static object per library).
class TProcessStateReset {
 public:
  explicit TProcessStateReset(void (*reset)());
  TProcessStateReset(const TProcessStateReset&) = delete;
  TProcessStateReset& operator=(const TProcessStateReset&) = delete;
};

// Runs every registered reset (in no set order, so each stands alone), then
// ResetHooks. Not while other threads use that state.
void ResetProcessState();

}  // namespace vq

// Shared fixture of the kernel tests: the test thread is task 0 and every
// time-out runs on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"
#include "rtl/clock.h"

namespace vq::test {

class KernelFixture : public ::testing::Test {
 protected:
  KernelFixture() : clockScope_(clock_) {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
  }
  ~KernelFixture() override {
    task0_.reset();
    ErrorKernel().Reset();
  }

  // Lets the other tasks run until each of them is blocked in a wait with a
  // finite time-out, then moves the clock by ms.
  void AdvanceWhenWaiting(int timedWaiters, int64_t ms) {
    TBatonRelease release;
    clock_.WaitForTimedWaiters(timedWaiters);
    clock_.Advance(ms);
  }

  // Waits for a signal of kind on task 0, moving the clock by stepMs whenever
  // a task is blocked in a wait with a deadline ahead: for waiters that may
  // finish without another timed wait.
  TTaskSignal ExpectAdvancing(int32_t kind, int64_t stepMs) {
    TTaskSignal s;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!WaitSignal(kind, s, 0)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no signal of kind " << kind << " within a minute of advancing the clock";
        return s;
      }
      TBatonRelease release;
      if (clock_.TimedWaiters() > 0) {
        clock_.Advance(stepMs);
      } else {
        std::this_thread::yield();
      }
    }
    return s;
  }

  // Waits (without limit) for a signal of kind on task 0.
  TTaskSignal Expect(int32_t kind) {
    TTaskSignal s;
    EXPECT_TRUE(WaitSignal(kind, s, -1));
    return s;
  }

  ManualClock clock_;
  ScopedClock clockScope_;
  std::unique_ptr<TTask0Scope> task0_;
};

}  // namespace vq::test

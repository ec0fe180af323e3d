#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/waitobjects.h"
#include "rtl/clock.h"

namespace vq::test {
namespace {

int32_t WaitAny(std::vector<TWaitObject*> objects, int32_t timeOut) { return WaitForAnyObject(objects, timeOut); }

TEST(WaitObjectsTest, EventsEndWaitsByIndexAndAutoResetOnesOnlyOnce) {
  TEventObject manual(true, false), automatic(false, false);
  EXPECT_EQ(WaitAny({&manual, &automatic}, 0), WAIT_TIMEOUT);
  automatic.SetEvent();
  EXPECT_EQ(WaitAny({&manual, &automatic}, 0), 1);
  EXPECT_EQ(WaitAny({&manual, &automatic}, 0), WAIT_TIMEOUT) << "an auto-reset event ends one wait";
  manual.SetEvent();
  automatic.SetEvent();
  EXPECT_EQ(WaitAny({&manual, &automatic}, 0), 0) << "the first signalled object wins";
  EXPECT_EQ(WaitAny({&manual}, 0), 0) << "a manual event stays set";
  manual.ResetEvent();
  EXPECT_EQ(WaitAny({&manual, &automatic}, 0), 1);
  EXPECT_EQ(WaitAny({}, 0), WAIT_FAILED);
  EXPECT_EQ(WaitAny({&manual, nullptr}, 0), WAIT_FAILED);
}

TEST(WaitObjectsTest, MutexesAreRecursiveOwnedAndReportedAbandoned) {
  TEventObject never(true, false);
  TMutexObject mutex(false);
  EXPECT_EQ(WaitAny({&never, &mutex}, 0), 1);
  EXPECT_EQ(WaitAny({&mutex}, 0), 0) << "the owner takes it again";
  int32_t other = 0;
  std::thread([&] { other = WaitAny({&mutex}, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(mutex.ReleaseMutex());
  EXPECT_TRUE(mutex.ReleaseMutex());
  EXPECT_FALSE(mutex.ReleaseMutex()) << "released as often as taken";

  std::thread([&] { WaitAny({&mutex}, 0); }).join();  // ends owning it
  EXPECT_EQ(WaitAny({&never, &mutex}, 0), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(mutex.ReleaseMutex()) << "an abandoned mutex passes to the waiter";
}

TEST(WaitObjectsTest, ThreadExitsAndTimeOutsOnTheClock) {
  ManualClock clock;
  ScopedClock scope(clock);
  TEventObject gate(true, false);
  std::shared_ptr<TThreadExitObject> exit;
  TEventObject started(true, false);
  std::thread worker([&] {
    exit = TThreadExitObject::OfCurrentThread();
    started.SetEvent();
    WaitAny({&gate}, -1);
  });
  ASSERT_EQ(WaitAny({&started}, -1), 0);
  int32_t timedOut = 0;
  std::thread waiter([&] { timedOut = WaitAny({exit.get()}, 500); });
  clock.WaitForTimedWaiters(1);
  clock.Advance(500);
  waiter.join();
  EXPECT_EQ(timedOut, WAIT_TIMEOUT);
  gate.SetEvent();
  EXPECT_EQ(WaitAny({exit.get()}, -1), 0);
  worker.join();
}

}  // namespace
}  // namespace vq::test

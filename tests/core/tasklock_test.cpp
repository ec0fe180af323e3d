// The light task-aware lock and the keyed collection that takes it: a task
// may hold the collection across kernel waits while other tasks and OS
// threads queue for it, and none of them stalls the process.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/data/sortcollection.h"
#include "core/system/tasks.h"
#include "kernel/kernel_test_support.h"

namespace vq::test {
namespace {

constexpr int32_t kLocked = 101, kGo = 102, kHolderDone = 103, kTrying = 104, kFinderDone = 105, kDone = 106;

using TaskLockTest = KernelFixture;

TEST_F(TaskLockTest, AHolderWaitingInTheKernelLetsTheNextTaskQueueAndThenHandsOver) {
  TSortCollection c;
  c.SetItemClass(TIntegerID::StaticClass());
  TIdentItem* five = c.CreateItem(5);
  std::atomic<bool> holderLeft{false};

  int holder = NewTask(
      [&] {
        c.Lock();
        // Searching re-enters the lock the task already holds.
        SendSignal(0, kLocked, c.FindItem(5) == five, 0);
        TTaskSignal s;
        WaitSignal(kGo, s, -1);
        holderLeft = true;
        c.Unlock();
        SendSignal(0, kHolderDone, 0, 0);
      },
      0, nullptr, "holder");
  EXPECT_EQ(Expect(kLocked).Param1, 1);

  NewTask(
      [&] {
        SendSignal(0, kTrying, 0, 0);
        TIdentItem* found = c.FindItem(5);
        SendSignal(0, kFinderDone, reinterpret_cast<intptr_t>(found), holderLeft ? 1 : 0);
      },
      0, nullptr, "finder");
  // The finder keeps the baton from its signal until it blocks on the lock,
  // so task 0 runs again only if a blocked task gave the baton up.
  Expect(kTrying);

  ASSERT_TRUE(SendSignal(holder, kGo, 0, 0));
  Expect(kHolderDone);
  TTaskSignal found = Expect(kFinderDone);
  EXPECT_EQ(found.Param1, reinterpret_cast<intptr_t>(five));
  EXPECT_EQ(found.Param2, 1) << "the finder got the lock only after the holder left it";
}

TEST_F(TaskLockTest, TasksHoldingItAcrossYieldsAndOsThreadsNeverOverlap) {
  constexpr int kTasks = 4, kThreads = 3, kRounds = 300;
  TTaskLock lock;
  int inside = 0;     // guarded only by the lock
  int64_t total = 0;  // likewise
  std::atomic<int> overlaps{0};
  auto round = [&](bool yieldInside) {
    std::lock_guard outer(lock);
    std::lock_guard inner(lock);
    if (++inside != 1) ++overlaps;
    if (yieldInside) TaskYield();
    ++total;
    --inside;
  };
  for (int i = 0; i < kTasks; ++i)
    NewTask(
        [&] {
          for (int r = 0; r < kRounds; ++r) round(true);
          SendSignal(0, kDone, 0, 0);
        },
        0, nullptr, "task " + std::to_string(i));
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) round(false);
    });
  for (int i = 0; i < kTasks; ++i) Expect(kDone);
  {
    TBatonRelease release;
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(total, (kTasks + kThreads) * kRounds);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_FALSE(lock.OwnedByCaller());
}

TEST_F(TaskLockTest, OnlyTheOwnersLastLeaveFreesIt) {
  TTaskLock lock;
  lock.lock();
  lock.lock();
  lock.unlock();
  EXPECT_TRUE(lock.OwnedByCaller());
  NewTask(
      [&] {
        SendSignal(0, kTrying, 0, 0);
        lock.lock();
        lock.unlock();
        SendSignal(0, kDone, 0, 0);
      },
      0, nullptr, "second");
  Expect(kTrying);
  lock.unlock();
  EXPECT_FALSE(lock.OwnedByCaller());
  Expect(kDone);
}

}  // namespace
}  // namespace vq::test

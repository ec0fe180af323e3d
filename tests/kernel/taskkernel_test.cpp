#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/waitobjects.h"
#include "kernel_test_support.h"
#include "rtl/clockwait.h"
#include "rtl/scopeguard.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

constexpr int32_t kDone = 100;

using TaskKernelTest = KernelFixture;

TEST_F(TaskKernelTest, OnlyTheBatonHolderRunsAndSwitchesHappenAtYields) {
  // Each task marks itself running, yields, and checks nobody else marked
  // itself meanwhile: with one baton the mark can only be its own.
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  std::vector<int> order;
  constexpr int kTasks = 4, kRounds = 50;
  for (int i = 0; i < kTasks; ++i) {
    NewTask(
        [&, i] {
          for (int r = 0; r < kRounds; ++r) {
            if (running.fetch_add(1) != 0) ++overlaps;
            order.push_back(i);
            running.fetch_sub(1);
            TTaskSignal s;
            SendSignal(GetTaskHandle(), 5, 0, 0);
            WaitSignal(5, s, -1);
          }
          SendSignal(0, kDone, i, 0);
        },
        0, nullptr, "worker " + std::to_string(i));
  }
  for (int i = 0; i < kTasks; ++i) Expect(kDone);
  EXPECT_EQ(overlaps.load(), 0);
  ASSERT_EQ(order.size(), size_t(kTasks * kRounds));
}

TEST_F(TaskKernelTest, SignalsCarryPointersAndWaitsPickTheirKind) {
  static int target = 7;
  auto p = reinterpret_cast<intptr_t>(&target);
  ASSERT_TRUE(SendSignal(0, 10, 1, 0));
  ASSERT_TRUE(SendSignal(0, 11, p, -p));
  TTaskSignal s;
  ASSERT_TRUE(WaitSignal(11, s, 0));
  EXPECT_EQ(s.Kind, 11);
  EXPECT_EQ(s.Param1, p);
  EXPECT_EQ(s.Param2, -p);
  EXPECT_EQ(*reinterpret_cast<int*>(s.Param1), 7);
  // The other kind stayed queued.
  ASSERT_TRUE(GetSignalWithTimeOut(s, 0));
  EXPECT_EQ(s.Kind, 10);
  EXPECT_FALSE(GetSignalWithTimeOut(s, 0));
  EXPECT_EQ(s.KernelWord, 1);

  SendSignal(0, 10, 0, 0);
  SendSignal(0, 11, 2, 0);
  ASSERT_TRUE(WaitSignalIgnoreOther(11, s, 0));
  EXPECT_EQ(s.Param1, 2);
  EXPECT_FALSE(WaitSignal(10, s, 0)) << "the other kind was discarded";

  SendSignal(0, 12, 0, 0);
  RemoveSignals(0, 12);
  EXPECT_FALSE(WaitSignal(12, s, 0));
  EXPECT_FALSE(SendSignal(4711, 1, 0, 0));
}

// A signal's payload is freed with the signal, whichever way the signal
// ends: served and let go, or dropped unserved.
TEST_F(TaskKernelTest, APayloadIsFreedWithItsSignalServedOrDropped) {
  struct TCounted {
    TCounted(std::atomic<int>& f, int v) : freed(f), value(v) {}
    ~TCounted() { ++freed; }
    std::atomic<int>& freed;
    int value;
  };
  constexpr int32_t kCarrier = 20, kOther = 21;
  std::atomic<int> freed{0};
  auto payload = [&](int value) { return TSignalPayload(std::make_shared<TCounted>(freed, value)); };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"served",
       [&] {
         ASSERT_TRUE(SendSignal(0, kCarrier, 1, 2, payload(7)));
         TTaskSignal s;
         ASSERT_TRUE(WaitSignal(kCarrier, s, 0));
         const auto counted = s.Payload.As<TCounted>();
         ASSERT_TRUE(counted);
         EXPECT_EQ(counted->value, 7);
         EXPECT_EQ(s.Payload.As<int>(), nullptr) << "a payload answers only as its own type";
         EXPECT_EQ(freed.load(), 0) << "freed while its signal still held it";
       }},
      {"removed",
       [&] {
         SendSignal(0, kCarrier, 0, 0, payload(1));
         RemoveSignals(0, kCarrier);
       }},
      {"discarded by a wait for another kind",
       [&] {
         SendSignal(0, kCarrier, 0, 0, payload(2));
         SendSignal(0, kOther, 0, 0);
         TTaskSignal s;
         ASSERT_TRUE(WaitSignalIgnoreOther(kOther, s, 0));
       }},
      {"sent to a task that does not exist", [&] { EXPECT_FALSE(SendSignal(4711, kCarrier, 0, 0, payload(3))); }},
      {"still queued when its task ended",
       [&] {
         NewTask(
             [&] {
               SendSignal(GetTaskHandle(), kCarrier, 0, 0, payload(4));
               SendSignal(0, kDone, 0, 0);
             },
             0, nullptr, "leaves a signal");
         Expect(kDone);
         TBatonRelease release;
         EXPECT_TRUE(SpinUntil([&] { return freed.load() == 1; }));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freed = 0;
    c.run();
    EXPECT_EQ(freed.load(), 1);
  }
}

TEST_F(TaskKernelTest, TimeOutsComeFromTheInjectedClock) {
  std::atomic<int64_t> waitedMs{-1};
  NewTask(
      [&] {
        int64_t start = CurrentClock().NowMs();
        TTaskSignal s;
        bool got = WaitSignal(77, s, 5000);
        waitedMs = CurrentClock().NowMs() - start;
        SendSignal(0, kDone, got, s.KernelWord);
      },
      0, nullptr, "sleeper");
  AdvanceWhenWaiting(1, 4999);
  AdvanceWhenWaiting(1, 1);
  TTaskSignal s = Expect(kDone);
  EXPECT_EQ(s.Param1, 0);
  EXPECT_EQ(s.Param2, 1) << "a time-out marks the kernel word";
  EXPECT_EQ(waitedMs.load(), 5000);
}

TEST_F(TaskKernelTest, TerminationIsRaisedAtTheNextKernelCall) {
  std::atomic<bool> sawTerminated{false};
  int task = NewTask(
      [&] {
        try {
          TTaskSignal s;
          WaitSignal(55, s, -1);
        } catch (const Exception& e) {
          sawTerminated = Terminated();
          SendSignal(0, kDone, 0, 0);
          throw;
        }
      },
      0, nullptr, "victim");
  EXPECT_EQ(FindTaskByComment("victim"), task);
  ASSERT_TRUE(TerminateEx(task));
  Expect(kDone);
  EXPECT_TRUE(sawTerminated);
  TTaskTerminate e;
  EXPECT_STREQ(e.ClassName(), "TTASKTERMINATE");
}

TEST_F(TaskKernelTest, ThreadVariablesAreCopiedPerTask) {
  int var = CreateThreadVar(sizeof(int64_t));
  int64_t mine = 11;
  SetThreadVar(var, &mine);
  NewTask(
      [&] {
        int64_t v = -1;
        GetThreadVar(var, &v);
        int64_t set = 22;
        SetThreadVar(var, &set);
        SendSignal(0, kDone, static_cast<intptr_t>(v), 0);
      },
      0, nullptr, "vars");
  EXPECT_EQ(Expect(kDone).Param1, 0) << "a fresh task starts zeroed";
  int64_t back = 0;
  GetThreadVar(var, &back);
  EXPECT_EQ(back, 11);
  EXPECT_THROW(GetThreadVar(var + 1, &back), ETaskKernelError);
}

TEST_F(TaskKernelTest, TaskInfoAndTrust) {
  int data = 3;
  std::atomic<bool> trusted{false};
  int task = NewTask(
      [&] {
        trusted = IsInTrustedThread();
        SendSignal(0, kDone, 0, 0);
        TTaskSignal s;
        WaitSignal(1, s, -1);
      },
      0, &data, std::string(300, 'x'));
  Expect(kDone);
  EXPECT_TRUE(trusted);
  TTaskInfo info;
  ASSERT_TRUE(GetTaskInfo(task, info));
  EXPECT_EQ(info.Data, &data);
  EXPECT_EQ(info.Comment.size(), 255u);
  EXPECT_TRUE(IsInTrustedThread());
  EXPECT_EQ(GetTaskHandle(), 0);
  EXPECT_FALSE(GetTaskInfo(9999, info));
  bool osTrusted = true;
  int osHandle = 0;
  std::thread([&] {
    osTrusted = IsInTrustedThread();
    osHandle = GetTaskHandle();
  }).join();
  EXPECT_FALSE(osTrusted);
  EXPECT_EQ(osHandle, -1);
  SendSignal(task, 1, 0, 0);
}

TEST_F(TaskKernelTest, SynchroProcsRunOnTaskZeroAndCarryExceptionsBack) {
  std::atomic<int> ranOn{-2};
  std::atomic<bool> caught{false};
  std::string message;
  NewTask(
      [&] {
        RunSynchroProc({1, 2}, true, nullptr, [&](TTaskParams& p) { ranOn = GetTaskHandle() + int(p[1]); });
        try {
          RunSynchroProc({}, true, nullptr, [](TTaskParams&) { throw ETaskKernelError("from gui"); });
        } catch (const ETaskKernelError& e) {
          caught = true;
          message = e.Message();
        }
        SendSignal(0, kDone, 0, 0);
      },
      0, nullptr, "poster");
  TTaskSignal s;
  int ran = 0;
  while (!WaitSignal(kDone, s, 0)) ran += ExecuteSynchroProcs();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(ranOn.load(), 2);
  EXPECT_TRUE(caught);
  EXPECT_EQ(message, "from gui");

  // A cancelled object's procedure never runs; its waiter returns.
  constexpr int32_t kQueued = 101;
  SetSynchroNotify([] { SendSignal(0, kQueued, 0, 0); });
  int owner = 0;
  bool ranCancelled = false;
  std::thread os([&] { RunSynchroProc({}, true, &owner, [&](TTaskParams&) { ranCancelled = true; }); });
  Expect(kQueued);
  ObjectDestroied(&owner);
  {
    TBatonRelease release;
    os.join();
  }
  EXPECT_EQ(ExecuteSynchroProcs(), 0);
  EXPECT_FALSE(ranCancelled);
  SetSynchroNotify(nullptr);
}

// A dying task's clean-up may start another task or wait on task 0; the
// shutdown, which is already past asking every task to end and no longer
// runs procedures, still ends them all and returns.
TEST_F(TaskKernelTest, TheShutdownEndsWhatDyingTasksStartOrAskOfTaskZero) {
  struct Case {
    const char* name;
    std::function<void()> cleanUp;
  };
  std::atomic<int> lateTaskEnded{0}, procsRun{0};
  const Case cases[] = {
      {"a task waiting for a signal nobody sends",
       [&] {
         NewTask(
             [&] {
               struct TEnd {
                 std::atomic<int>& ended;
                 ~TEnd() { ++ended; }
               } end{lateTaskEnded};
               TTaskSignal s;
               WaitSignal(kNeverSignalKind, s, -1);
             },
             0, nullptr, "late");
       }},
      {"a procedure it waits for on task 0",
       [&] { RunSynchroProc({}, true, nullptr, [&](TTaskParams&) { ++procsRun; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewTask(
        [&] {
          try {
            SendSignal(0, kDone, 0, 0);
            TTaskSignal s;
            WaitSignal(kNeverSignalKind, s, -1);
          } catch (const TTaskTerminate&) {
            c.cleanUp();
            throw;
          }
        },
        0, nullptr, "dying");
    Expect(kDone);
    task0_.reset();
    EXPECT_EQ(FindTaskByComment("dying"), -1);
    EXPECT_EQ(FindTaskByComment("late"), -1);
    task0_ = std::make_unique<TTask0Scope>();
  }
  EXPECT_EQ(lateTaskEnded.load(), 1) << "the late task ended by its termination";
  EXPECT_EQ(procsRun.load(), 0);
}

// A field of /proc/self/status ("Threads", "VmSize" in kB).
long ProcStatus(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

TEST_F(TaskKernelTest, EndedTasksGiveBackTheirThreads) {
  auto runShortTasks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      NewTask([] { SendSignal(0, kDone, 0, 0); }, 0, nullptr, "short");
      Expect(kDone);
    }
  };
  runShortTasks(100);
  const long threads = ProcStatus("Threads"), vm = ProcStatus("VmSize");
  runShortTasks(10000);
  // The last task or two may still be on their way out.
  EXPECT_LE(ProcStatus("Threads"), threads + 2);
  EXPECT_LE(ProcStatus("VmSize"), vm + 32 * 1024);
}

TEST_F(TaskKernelTest, StackSizeIsAMinimumAndAFailedStartRaisesTheKernelError) {
  constexpr int kLarge = 64 << 20;
  std::atomic<size_t> stack{0};
  NewTask(
      [&] {
        pthread_attr_t attr;
        size_t size = 0;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
        stack = size;
        SendSignal(0, kDone, 0, 0);
      },
      kLarge, nullptr, "large stack");
  Expect(kDone);
  EXPECT_GE(stack.load(), size_t(kLarge));

  // No room for a 2 GB stack: the start fails with the kernel's own error.
  rlimit saved{};
  getrlimit(RLIMIT_AS, &saved);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(ProcStatus("VmSize") + 512 * 1024) * 1024;
  setrlimit(RLIMIT_AS, &tight);
  bool raised = false;
  try {
    NewTask([] {}, INT_MAX, nullptr, "too large");
  } catch (const ETaskKernelError& e) {
    raised = std::string(e.Message()).find("too large") != std::string::npos;
  } catch (...) {
  }
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_TRUE(raised);
  EXPECT_EQ(FindTaskByComment("too large"), -1);
  NewTask([] { SendSignal(0, kDone, 0, 0); }, 0, nullptr, "after");
  Expect(kDone);
}

TEST(ClockTest, ManualClockWakesSleepersWithoutRealTime) {
  ManualClock clock;
  ScopedClock scope(clock);
  std::atomic<bool> woke{false};
  std::thread t([&] {
    ClockSleep(60000);
    woke = true;
  });
  const int64_t end = clock.NowMs() + 60000;
  EXPECT_TRUE(clock.WaitForWaiterUntil(end)) << "the sleeper never waited";
  clock.Advance(59999);
  EXPECT_TRUE(clock.WaitForWaiterUntil(end)) << "the sleep did not go on after 59999 ms";
  EXPECT_FALSE(woke.load());
  clock.Advance(1);
  // Whether or not its thread has woken yet, a wait past its deadline is not
  // one that goes on.
  EXPECT_FALSE(clock.WaitForWaiterUntil(end, std::chrono::milliseconds(20)));
  t.join();
  EXPECT_TRUE(woke.load());
  EXPECT_THROW(clock.WaitForTimedWaiters(1, std::chrono::milliseconds(20)), Exception) << "no waiter is left";
  EXPECT_EQ(TickCountDiff(0xFFFFFFF0u, 0x10u), 0x20);
  EXPECT_EQ(TickCountDiff(0x10u, 0xFFFFFFF0u), -0x20);
}

// A thread blocked in ClockWait and what its wait answered, once it has.
class ClockWaiter {
 public:
  explicit ClockWaiter(int64_t timeoutMs)
      : thread_([this, timeoutMs] {
          std::unique_lock<std::mutex> lock(m_);
          const bool ready = ClockWait(lock, cv_, timeoutMs, [this] { return ready_; });
          answer_ = ready ? 1 : 0;
          answered_.notify_all();
        }) {}
  ~ClockWaiter() {
    MakeReady();
    thread_.join();
  }
  void MakeReady() {
    std::lock_guard<std::mutex> lock(m_);
    ready_ = true;
    cv_.notify_all();
  }
  // 1 ready, 0 timed out, -1 still waiting after a generous real-time bound.
  int Answer() {
    std::unique_lock<std::mutex> lock(m_);
    answered_.wait_for(lock, std::chrono::seconds(20), [this] { return answer_ >= 0; });
    return answer_;
  }
  bool Answered() {
    std::lock_guard<std::mutex> lock(m_);
    return answer_ >= 0;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::condition_variable answered_;
  bool ready_ = false;
  int answer_ = -1;
  std::thread thread_;
};

TEST(ClockTest, AWaitMovesToAClockInstalledAfterItStartedWithTheTimeItHadLeft) {
  auto first = std::make_unique<ManualClock>();
  ManualClock second;
  SetCurrentClock(first.get());
  ScopeExit restore([] { SetCurrentClock(nullptr); });
  ClockWaiter timed(1000);
  ClockWaiter unlimited(-1);
  first->WaitForTimedWaiters(1);
  first->Advance(400);
  SetCurrentClock(&second);
  // Nothing waits on the clock swapped out any more: it may go at once.
  first.reset();
  second.WaitForTimedWaiters(1);
  second.Advance(599);
  EXPECT_EQ(second.TimedWaiters(), 1) << "600 ms were left of the timed wait";
  EXPECT_FALSE(timed.Answered());
  second.Advance(1);
  EXPECT_EQ(timed.Answer(), 0) << "the timed wait ends on the new clock";
  EXPECT_FALSE(unlimited.Answered());
  unlimited.MakeReady();
  EXPECT_EQ(unlimited.Answer(), 1);
}

TEST(ClockTest, AWaitObjectTakenAcrossAClockChangeIsTakenOnce) {
  // ready() of a wait object takes its signal: a wait that moves clocks must
  // neither lose the signal nor take a second one.
  ManualClock first;
  SetCurrentClock(&first);
  ScopeExit restore([] { SetCurrentClock(nullptr); });
  TEventObject event(false, false);
  std::atomic<int32_t> result{-2};
  std::thread waiter([&] {
    TWaitObject* objects[] = {&event};
    result = WaitForAnyObject(objects, 5000);
  });
  first.WaitForTimedWaiters(1);
  SetCurrentClock(nullptr);
  event.SetEvent();
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  TWaitObject* objects[] = {&event};
  EXPECT_EQ(WaitForAnyObject(objects, 0), WAIT_TIMEOUT) << "an auto-reset event ends one wait";
}

}  // namespace
}  // namespace vq::test

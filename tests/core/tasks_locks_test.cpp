#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "kernel/kernel_test_support.h"
#include "kernel/taskpool.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

constexpr int32_t kLocksDone = 100;

class TaskLocksTest : public KernelFixture {
 protected:
  TaskLocksTest() : log_(std::make_shared<LogCapture>()) { ErrorKernel().SetLogFileInterface(0, log_); }

  // Yields until pred holds; the other tasks run meanwhile.
  template <class Pred>
  void YieldUntil(Pred pred) {
    while (!pred()) TaskYield();
  }

  // Starts a task that enters cs and reports the result as signal kLocksDone
  // (Param1 = result, Param2 = code of a ProcessErrorException or 0).
  int StartEnterer(tTaskCriticalSection& cs, int32_t timeOut, bool priority = false, bool leave = true) {
    return NewTask(
        [&cs, timeOut, priority, leave] {
          intptr_t code = 0;
          bool ok = false;
          try {
            ok = EnterTaskCriticalSection(cs, timeOut, priority, true);
          } catch (const ProcessErrorException& e) {
            code = e.Code;
          }
          int me = GetTaskHandle();
          SendSignal(0, kLocksDone, ok ? me : -me, code);
          if (ok && leave) LeaveTaskCriticalSection(cs);
        },
        0, nullptr, "enterer");
  }

  std::shared_ptr<LogCapture> log_;
};

TEST_F(TaskLocksTest, OwnerReentryCountsAndTimeOutZeroDoesNotQueue) {
  tTaskCriticalSection cs;
  ASSERT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
  ASSERT_TRUE(EnterTaskCriticalSection(cs, 0, false, true));
  EXPECT_EQ(cs.LockCount, 2);
  EXPECT_EQ(cs.QueueCount, 1);

  int t = StartEnterer(cs, 0);
  EXPECT_EQ(Expect(kLocksDone).Param1, -t);
  EXPECT_EQ(cs.QueueCount, 1) << "a time-out of 0 leaves the queue unchanged";
  EXPECT_EQ(log_->Count("Critical section waiting"), 0);

  LeaveTaskCriticalSection(cs);
  EXPECT_EQ(cs.LockCount, 1);
  EXPECT_EQ(cs.Queue[0], 0) << "one leave is not enough after two enters";
  LeaveTaskCriticalSection(cs);
  EXPECT_EQ(cs.QueueCount, 0);
  EXPECT_EQ(cs.LockCount, 0);
}

TEST_F(TaskLocksTest, WaitersGetTheTurnInOrderAndPriorityGoesFirst) {
  tTaskCriticalSection cs;
  ASSERT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
  int a = StartEnterer(cs, -1);
  YieldUntil([&] { return cs.QueueCount == 2; });
  int b = StartEnterer(cs, -1);
  YieldUntil([&] { return cs.QueueCount == 3; });
  int p = StartEnterer(cs, -1, true);
  YieldUntil([&] { return cs.QueueCount == 4; });
  EXPECT_EQ(cs.Queue[1], p);
  EXPECT_EQ(cs.Queue[2], a);
  EXPECT_EQ(cs.Queue[3], b);
  EXPECT_EQ(log_->Count("Critical section waiting. Locked by task \"Main task\"(0). Waiting task \"enterer\""), 3);
  LeaveTaskCriticalSection(cs);
  EXPECT_EQ(Expect(kLocksDone).Param1, p);
  EXPECT_EQ(Expect(kLocksDone).Param1, a);
  EXPECT_EQ(Expect(kLocksDone).Param1, b);
}

TEST_F(TaskLocksTest, TimedOutWaiterLeavesTheQueueAndReports137) {
  tTaskCriticalSection cs;
  TProtocolFrame holding("HoldOrders");
  ASSERT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
  int t = StartEnterer(cs, 500);
  AdvanceWhenWaiting(1, 499);
  AdvanceWhenWaiting(1, 2);
  EXPECT_EQ(Expect(kLocksDone).Param1, -t);
  EXPECT_EQ(cs.QueueCount, 1);
  EXPECT_EQ(log_->Count("137: Critical section waiting time-out. Locked by task \"Main task\"(0). Waiting task "
                        "\"enterer\"(" +
                        std::to_string(t) + "), initially locked by Main task, task stack printed"),
            1);
  EXPECT_EQ(log_->Count("Task \"Main task\"(0) protocol stack: HoldOrders"), 1);
  EXPECT_EQ(log_->Count("Task \"enterer\"(" + std::to_string(t) + ") protocol stack: EnterTaskCriticalSection"), 1);
  LeaveTaskCriticalSection(cs);
}

TEST_F(TaskLocksTest, TheWaiterAfterAFullQueueGetsOverflow) {
  tTaskCriticalSection cs;
  ASSERT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
  for (int i = 1; i < kTaskCriticalSectionCapacity; ++i) StartEnterer(cs, -1);
  YieldUntil([&] { return cs.QueueCount == kTaskCriticalSectionCapacity; });
  int last = StartEnterer(cs, -1);
  EXPECT_EQ(Expect(kLocksDone).Param1, -last);
  EXPECT_EQ(log_->Count("136: Critical section queue overflow. Current task \"Main task\"(0)"), 1);
  EXPECT_EQ(cs.QueueCount, kTaskCriticalSectionCapacity);
  LeaveTaskCriticalSection(cs);
  for (int i = 1; i < kTaskCriticalSectionCapacity; ++i) EXPECT_GT(Expect(kLocksDone).Param1, 0);
}

TEST_F(TaskLocksTest, DestroyingASectionWakesWaitersWith148) {
  auto cs = std::make_unique<tTaskCriticalSection>();
  ASSERT_TRUE(EnterTaskCriticalSection(*cs, -1, false, true));
  int finite = StartEnterer(*cs, 10000);
  YieldUntil([&] { return cs->QueueCount == 2; });
  int infinite = StartEnterer(*cs, -1);
  YieldUntil([&] { return cs->QueueCount == 3; });
  DoneTaskCriticalSection(*cs, false);
  TTaskSignal first = Expect(kLocksDone), second = Expect(kLocksDone);
  if (first.Param1 != -finite) std::swap(first, second);
  EXPECT_EQ(first.Param1, -finite);
  EXPECT_EQ(first.Param2, 0) << "a finite wait only gets false";
  EXPECT_EQ(second.Param1, -infinite);
  EXPECT_EQ(second.Param2, 148) << "an infinite wait raises";
  EXPECT_EQ(log_->Count("148: Critical section destroied by task \"Main task\"(0). Waiting task \"enterer\""), 2);
}

TEST_F(TaskLocksTest, AnOsThreadSwitchesTheSectionToMutexMode) {
  tTaskCriticalSection cs;
  std::atomic<int> stage{0};
  std::thread os([&] {
    EXPECT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
    stage = 1;
    EXPECT_TRUE(SpinUntil([&] { return stage == 2; })) << "task 0 never tried the section";
    LeaveTaskCriticalSection(cs);
  });
  {
    TBatonRelease release;
    EXPECT_TRUE(SpinUntil([&] { return stage == 1; })) << "the OS thread never entered the section";
  }
  EXPECT_NE(cs.Mutex, nullptr);
  EXPECT_FALSE(EnterTaskCriticalSection(cs, 0, false, false));
  stage = 2;
  EXPECT_TRUE(EnterTaskCriticalSection(cs, -1, false, true));
  LeaveTaskCriticalSection(cs);
  {
    TBatonRelease release;
    os.join();
  }
}

TEST_F(TaskLocksTest, ReadersDrainBeforeTheWriter) {
  tReadersWriterCriticalSection rw;
  std::atomic<bool> writerIn{false};
  ASSERT_TRUE(rw.EnterAsReader(-1));
  ASSERT_TRUE(rw.EnterAsReader(-1));
  NewTask(
      [&] {
        bool ok = rw.TryEnterAsWriter(-1, true);
        writerIn = ok;
        SendSignal(0, kLocksDone, ok, 0);
        if (ok) rw.LeaveAsWriter();
      },
      0, nullptr, "writer");
  YieldUntil([&] { return rw.WriterTask.load() >= 0; });
  rw.LeaveAsReader();
  TaskYield();
  EXPECT_FALSE(writerIn.load()) << "one reader is still counted";
  rw.LeaveAsReader();
  EXPECT_EQ(Expect(kLocksDone).Param1, 1);

  // With readers still counted when the time is up, false and the section is free.
  ASSERT_TRUE(rw.EnterAsReader(-1));
  NewTask([&] { SendSignal(0, kLocksDone, rw.TryEnterAsWriter(500, false), 0); }, 0, nullptr, "writer2");
  AdvanceWhenWaiting(1, 501);
  EXPECT_EQ(Expect(kLocksDone).Param1, 0);
  EXPECT_EQ(rw.Section.QueueCount, 0);
  rw.LeaveAsReader();
}

TEST_F(TaskLocksTest, SwitchingInNoSwitchModeReports140) {
  SetNoSwitchMode(true);
  TaskYield();  // not marked: logged, goes on
  EXPECT_EQ(log_->Count("140: Try to switch tasks in \"NoSwitch\" mode."), 1);
  RegisterExceptErrors({140});
  try {
    TaskYield();
    ADD_FAILURE() << "a marked 140 raises";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 140);
  }
  SetNoSwitchMode(false);
}

TEST_F(TaskLocksTest, WorkElsewhereReRaisesItsExceptionInTheCaller) {
  // From an OS thread into a new trusted task.
  std::string message, className;
  std::thread os([&] {
    try {
      RunInTrustedTask("worker", {7}, [](TTaskParams& p) {
        if (!IsTrustedThread()) return;
        throw TTasksException("trusted failed " + std::to_string(p[0]));
      });
    } catch (const Exception& e) {
      message = e.Message();
      className = e.ClassName();
    }
  });
  {
    TBatonRelease release;
    os.join();
  }
  EXPECT_EQ(className, "TTasksException");
  EXPECT_EQ(message, "trusted failed 7");

  // From a task into an independent OS thread; other tasks run meanwhile.
  std::atomic<bool> otherRan{false};
  std::atomic<bool> release{false};
  NewTask(
      [&] {
        otherRan = true;
        release = true;
      },
      0, nullptr, "other");
  try {
    RunInIndependentThread({}, [&](TTaskParams&) {
      EXPECT_FALSE(IsTrustedThread());
      EXPECT_TRUE(SpinUntil([&] { return release.load(); })) << "the other task never ran";
      throw ProcessErrorException(321, "independent failed");
    });
    ADD_FAILURE() << "the exception must reach the caller";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 321);
    EXPECT_EQ(e.Message(), "OVALISERR(321):independent failed");
  }
  EXPECT_TRUE(otherRan);
}

TEST_F(TaskLocksTest, TrustedCallsReuseTheirWorkerTasks) {
  // Calls one after another from an OS thread: each needs a worker task, but
  // the workers are reused instead of started per call.
  std::atomic<int> trusted{0};
  std::thread os([&] {
    for (int i = 0; i < 2000; ++i)
      RunInTrustedTask("worker", {}, [&](TTaskParams&) { trusted += IsTrustedThread() ? 1 : 0; });
  });
  {
    TBatonRelease release;
    os.join();
  }
  EXPECT_EQ(trusted.load(), 2000);
  // A few idle workers stay; one may be on its way out.
  EXPECT_LE(PoolTaskCount(), 8);
}

TEST_F(TaskLocksTest, WaitingForObjectsLetsTheOtherTasksRun) {
  TEventObject ready(false, false);
  TMutexObject mutex(false);
  std::shared_ptr<TThreadExitObject> takerExit;
  std::vector<TWaitObject*> mutexOnly{&mutex};
  NewTask(
      [&] {
        WinWaitForMultipleObjects(mutexOnly, -1, false);
        takerExit = TThreadExitObject::OfCurrentThread();
        ready.SetEvent();
      },
      0, nullptr, "taker");
  std::vector<TWaitObject*> eventOnly{&ready};
  EXPECT_EQ(WinWaitForMultipleObjects(eventOnly, -1, false), 0) << "the taker ran while task 0 waited";
  // The mutex counts as abandoned once the taker's thread has ended.
  std::vector<TWaitObject*> exitOnly{takerExit.get()};
  EXPECT_EQ(WinWaitForMultipleObjects(exitOnly, -1, false), 0);
  std::vector<TWaitObject*> handles{&ready, &mutex};
  EXPECT_EQ(WinWaitForMultipleObjects(handles, 0, false), WAIT_ABANDONED_0 + 1)
      << "the taker ended without releasing the mutex";
  EXPECT_TRUE(mutex.ReleaseMutex());
}

TEST_F(TaskLocksTest, EightTasksHammeringOneSectionKeepAnExactCount) {
  constexpr int kTasks = 8, kRounds = 200;
  tReadersWriterCriticalSection rw;
  int64_t counter = 0;  // guarded only by the section
  std::atomic<int> badReads{0};
  for (int i = 0; i < kTasks; ++i) {
    NewTask(
        [&, i] {
          for (int r = 0; r < kRounds; ++r) {
            if ((r + i) % 3 == 0) {
              rw.EnterAsReader(-1);
              int64_t seen = counter;
              TaskYield();
              if (counter != seen) ++badReads;
              rw.LeaveAsReader();
            }
            rw.EnterAsWriter();
            int64_t v = counter;
            TaskYield();
            counter = v + 1;
            rw.LeaveAsWriter();
          }
          SendSignal(0, kLocksDone, 0, 0);
        },
        0, nullptr, "hammer " + std::to_string(i));
  }
  for (int i = 0; i < kTasks; ++i) Expect(kLocksDone);
  EXPECT_EQ(counter, kTasks * kRounds);
  EXPECT_EQ(badReads.load(), 0) << "no writer ran while a reader was counted";
}

TEST(TaskTimeTest, TimeOutArithmetic) {
  EXPECT_FALSE(TimeOutElapsed(0, 0x7FFFFFFF, -1));
  EXPECT_FALSE(TimeOutElapsed(100, 200, 100));
  EXPECT_TRUE(TimeOutElapsed(100, 201, 100));
  EXPECT_TRUE(TimeOutElapsed(0xFFFFFFF0u, 0x100u, 100)) << "across the wrap";
  EXPECT_EQ(RemainingTimeOut(-1, 50), -1);
  EXPECT_EQ(RemainingTimeOut(100, -5), 100);
  EXPECT_EQ(RemainingTimeOut(100, 150), 0);
  EXPECT_EQ(RemainingTimeOut(100, 30), 70);
  EXPECT_EQ(GetTaskName(4242), "Illegal task 4242 ");
}

}  // namespace
}  // namespace vq::test

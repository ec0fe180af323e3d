// Tasks as the rest of the program uses them: waits, sleeps and yields that
// keep other tasks running, procedures run in a trusted task or an
// independent OS thread with their exceptions carried back, and task-aware
// critical sections and readers/writer sections with queue limits and
// time-outs. Outside a task every operation falls back to plain thread waits.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "kernel/taskkernel.h"
#include "kernel/waitobjects.h"
#include "rtl/sysutils.h"

namespace vq {

// Failures of this unit's own operations.
VQ_DECLARE_EXCEPTION(TTasksException, Exception);

using TTaskMethod = std::function<void(TTaskParams&)>;

inline constexpr int32_t TaskSwitchInterval = 60;
inline constexpr int kTaskCriticalSectionCapacity = 640;

// Reports 140 when a switch is attempted in no-switch mode (raises only when
// the code is marked raising).
void CheckTaskSwitchAllowed();

// Kernel waits after the switch check; time-out -1 waits without limit.
bool TaskWaitSignal(int32_t kind, TTaskSignal& signal, int32_t timeOut);
bool TaskWaitSignalIgnoreOther(int32_t kind, TTaskSignal& signal, int32_t timeOut);
bool TaskGetSignalWithTimeOut(TTaskSignal& signal, int32_t timeOut);
bool TaskGetSignal(TTaskSignal& signal);

// Sleeps ms on the clock; inside a task other tasks run meanwhile.
void TaskSleep(int32_t ms);
// Lets the other ready tasks run once; nothing outside a task.
void TaskYield();
void TaskYieldAfterSleep(bool sleepFirst);
// True when TaskSwitchInterval ms passed since the last switch, in a task,
// outside no-switch mode.
bool TaskSwitchDue();
void TaskYieldIfDue();

void TerminateTask(int task);
void TerminateAllTasks(int code);

// The task's comment; "Illegal task N " for an unknown task.
std::string GetTaskName(int task);
// The data pointer the current task was started with, or null.
void* CurrentTaskData();
// True inside a task that holds the baton.
bool IsTrustedThread();

// Runs method on task 0 with a copy of params (see RunSynchroProc).
int RunSynchroMethod(const TTaskParams& params, bool wait, TTaskMethod method, const void* object = nullptr);

// Writes every task's protocol stack to the main log (from a task holding
// the baton; elsewhere nothing).
void PrintAllTaskStacks();

// Reports 154 (raising) when the kernel's version is below needed.
void CheckTasksVersion(int needed);

// Whether timeOut ms passed between two tick counts; never for -1.
bool TimeOutElapsed(uint32_t start, uint32_t now, int32_t timeOut);
// What remains of timeOut after elapsed ms; -1 stays -1.
int32_t RemainingTimeOut(int32_t timeOut, int32_t elapsed);

// Runs method in a new trusted task (at once when already trusted) and waits;
// its exception is raised again in the caller.
void RunInTrustedTask(const std::string& name, const TTaskParams& params, TTaskMethod method);
// The same without waiting.
void RunInTrustedTaskNoWait(const std::string& name, const TTaskParams& params, TTaskMethod method);
// Runs method in an independent OS thread while the calling task waits
// without holding the baton; directly outside a task or in no-switch mode.
// The method's exception is raised again in the caller.
void RunInIndependentThread(const TTaskParams& params, TTaskMethod method);

// Waits for any of handles (see WaitForAnyObject for the results: index,
// 128 + index, 258, -1). A task gives up the baton while it waits, so other
// tasks keep running; ignoreOther is accepted for the callers' sake, as no
// signals are consumed by the wait.
int32_t WinWaitForMultipleObjects(std::span<TWaitObject* const> handles, int32_t timeOut, bool ignoreOther);

// A light re-entrant lock for hot paths that tasks and OS threads share (the
// keyed collections). The owner may enter again. A task that has to wait
// gives up the baton, so an owner that waits in the kernel while holding the
// lock runs on and leaves it; an OS thread without the baton simply blocks.
// No queue, time-out or log: where those matter use tTaskCriticalSection.
// Satisfies BasicLockable, so std::lock_guard and std::unique_lock take it.
class TTaskLock {
 public:
  TTaskLock() = default;
  TTaskLock(const TTaskLock&) = delete;
  TTaskLock& operator=(const TTaskLock&) = delete;

  // Enters once more when the caller owns the lock; otherwise waits until it
  // is free. A task in no-switch mode keeps the baton while it waits and
  // reports 140 as a switch attempt would.
  void lock() {
    const uintptr_t self = CallerTag();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    uintptr_t free = 0;
    if (!owner_.compare_exchange_strong(free, self, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended(self);
    depth_ = 1;
  }
  // Leaves once; the owner's last leave frees the lock and wakes a waiter.
  // Only the owner may call it.
  void unlock() {
    if (--depth_ > 0) return;
    // Sequentially consistent with the waiter's count-then-try, so a waiter
    // either takes the lock itself or is counted here and woken.
    owner_.store(0, std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) > 0) WakeWaiter();
  }
  // True when the calling thread owns the lock.
  bool OwnedByCaller() const { return owner_.load(std::memory_order_relaxed) == CallerTag(); }

 private:
  // A per-thread address: cheaper to read than the thread id.
  static uintptr_t CallerTag() {
    static thread_local char tag;
    return reinterpret_cast<uintptr_t>(&tag);
  }
  void LockContended(uintptr_t self);
  void WakeWaiter();

  std::atomic<uintptr_t> owner_{0};
  int32_t depth_ = 0;  // touched by the owner only
  std::atomic<int32_t> waiters_{0};
  std::mutex wait_;
  std::condition_variable wake_;
};

// The mutex an OS thread switches a section to; owned by a thread, recursive,
// waited for on the clock.
class TSectionMutex;

// A task-aware critical section: element 0 of Queue owns it, the others wait
// in order. A default-constructed section is free.
struct tTaskCriticalSection {
  tTaskCriticalSection();
  ~tTaskCriticalSection();
  int32_t LockCount = 0;
  int32_t QueueCount = 0;
  std::array<int32_t, kTaskCriticalSectionCapacity> Queue{};
  std::unique_ptr<TSectionMutex> Mutex;
  // Guards the queue against OS threads deciding to switch to mutex mode.
  std::mutex Guard;
};

void InitTaskCriticalSection(tTaskCriticalSection& cs);
// True when the caller owns the section (LockCount counts each true result).
// Failures: 136 queue full, 137 time-out (with raiseOnTimeOut), 148 section
// destroyed (an infinite wait raises ProcessErrorException).
bool EnterTaskCriticalSection(tTaskCriticalSection& cs, int32_t timeOut, bool priority, bool raiseOnTimeOut);
void LeaveTaskCriticalSection(tTaskCriticalSection& cs);
// Wakes every waiter with the destroyed flag (enterFirst: owns it first).
void DoneTaskCriticalSection(tTaskCriticalSection& cs, bool enterFirst);

// Many readers or one writer; a writer waits for the counted readers to drain.
class tReadersWriterCriticalSection {
 public:
  tReadersWriterCriticalSection();
  ~tReadersWriterCriticalSection();
  bool EnterAsReader(int32_t timeOut);
  void LeaveAsReader();
  // True when the section is owned and no readers are counted.
  bool TryEnterAsWriter(int32_t timeOut, bool raiseOnTimeOut);
  // Trusted tasks only; retries until it owns the section.
  bool EnterAsWriter();
  void LeaveAsWriter();

  tTaskCriticalSection Section;
  std::atomic<int32_t> WriterTask{-1};
  std::atomic<int32_t> ReaderCount{0};
};

// The read/write synchroniser over one readers/writer section.
class TTasksRWSynchronizer {
 public:
  void BeginRead() { section_.EnterAsReader(-1); }
  void EndRead() { section_.LeaveAsReader(); }
  bool BeginWrite() { return section_.EnterAsWriter(); }
  void EndWrite() { section_.LeaveAsWriter(); }

 private:
  tReadersWriterCriticalSection section_;
};

std::unique_ptr<TTasksRWSynchronizer> CreateTasksRWSynchronizer();

}  // namespace vq

#include "core/system/tasks.h"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <thread>

#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "kernel/taskpool.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr int32_t kYieldKind = 5;
constexpr int32_t kTurnKind = 7;
constexpr int32_t kIndependentDoneKind = 9;

tErrorDescr gSectionWaiting{.Code = 2,
                            .NoLastError = 1,
                            .Format = "Critical section waiting. Locked by task \"%s\"(%d). Waiting task \"%s\"(%d)"};
tErrorDescr gQueueOverflow{
    .Code = 136, .NoLastError = 1, .Format = "Critical section queue overflow. Current task \"%s\"(%d)"};
tErrorDescr gTimeOutByThread{
    .Code = 137, .NoLastError = 1, .Format = "Critical section waiting time-out. Locked by intependent thread."};
tErrorDescr gTimeOutByTask{.Code = 137,
                           .NoLastError = 1,
                           .Format =
                               "Critical section waiting time-out. Locked by task \"%s\"(%d). Waiting task \"%s\"(%d), "
                               "initially locked by %s, task stack printed"};
tErrorDescr gNoSwitch{.Code = 140, .NoLastError = 1, .Format = "Try to switch tasks in \"NoSwitch\" mode."};
tErrorDescr gSynchroFailed{.Code = 147, .NoLastError = 1, .Format = "Error running synchro proc from other thread"};
tErrorDescr gSectionDestroyed{
    .Code = 148, .NoLastError = 1, .Format = "Critical section destroied by task \"%s\"(%d). Waiting task \"%s\"(%d)"};
tErrorDescr gVersionTooLow{
    .Code = 154, .Raise = 1, .NoLastError = 1, .Format = "Version of thread32.dll too low, %d needed"};
tErrorDescr gIndependentFailed{
    .Code = 155, .NoLastError = 1, .Format = "Error running IndependentProc from trusted thread %s"};

// Reports a code whose raising the kernel decides, with the descriptor's format.
void Report(const tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  ProcessErrorFmt(descr.Code, descr.Format, args);
}

void RemoveFromQueue(tTaskCriticalSection& cs, int32_t task) {
  auto end = cs.Queue.begin() + cs.QueueCount;
  auto it = std::find(cs.Queue.begin(), end, task);
  if (it == end) return;
  std::copy(it + 1, end, it);
  --cs.QueueCount;
}

}  // namespace

class TSectionMutex {
 public:
  // Takes the mutex for the calling thread (recursively) within timeOut ms.
  bool Acquire(int32_t timeOut) {
    std::unique_lock<std::mutex> lock(m_);
    auto self = std::this_thread::get_id();
    if (!ClockWait(lock, cv_, timeOut < 0 ? -1 : timeOut, [&] { return depth_ == 0 || owner_ == self; })) return false;
    owner_ = self;
    ++depth_;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    if (depth_ > 0 && owner_ == std::this_thread::get_id() && --depth_ == 0) cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::thread::id owner_;
  int depth_ = 0;
};

void TTaskLock::LockContended(uintptr_t self) {
  // The baton comes back (release's destructor) only once the lock is owned;
  // whoever holds the baton meanwhile gives it up at its next kernel call.
  std::optional<TBatonRelease> release;
  if (IsTrustedThread()) {
    CheckTaskSwitchAllowed();
    if (!GetNoSwitchMode()) release.emplace();
  }
  std::unique_lock<std::mutex> lock(wait_);
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  wake_.wait(lock, [&] {
    uintptr_t free = 0;
    return owner_.compare_exchange_strong(free, self, std::memory_order_seq_cst, std::memory_order_relaxed);
  });
  waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void TTaskLock::WakeWaiter() {
  std::lock_guard<std::mutex> lock(wait_);
  wake_.notify_one();
}

tTaskCriticalSection::tTaskCriticalSection() = default;
tTaskCriticalSection::~tTaskCriticalSection() = default;

void CheckTaskSwitchAllowed() {
  if (GetNoSwitchMode() && !IsInitializeFinalize()) Report(gNoSwitch, {});
}

bool TaskWaitSignal(int32_t kind, TTaskSignal& signal, int32_t timeOut) {
  CheckTaskSwitchAllowed();
  return WaitSignal(kind, signal, timeOut);
}

bool TaskWaitSignalIgnoreOther(int32_t kind, TTaskSignal& signal, int32_t timeOut) {
  CheckTaskSwitchAllowed();
  return WaitSignalIgnoreOther(kind, signal, timeOut);
}

bool TaskGetSignalWithTimeOut(TTaskSignal& signal, int32_t timeOut) {
  CheckTaskSwitchAllowed();
  return GetSignalWithTimeOut(signal, timeOut);
}

bool TaskGetSignal(TTaskSignal& signal) { return TaskGetSignalWithTimeOut(signal, -1); }

void TaskSleep(int32_t ms) {
  if (!IsTrustedThread()) {
    ClockSleep(ms);
    return;
  }
  CheckTaskSwitchAllowed();
  int sleepTime = GetSystemSleepTime();
  if (ms <= 50 && sleepTime != 0) {
    WaitSignalExists(std::min(sleepTime, ms));
  } else {
    TTaskSignal s;
    WaitSignal(kNeverSignalKind, s, ms);
  }
}

void TaskYield() {
  if (!IsTrustedThread()) return;
  TTaskSignal s;
  bool sent = SendSignal(GetTaskHandle(), kYieldKind, 0, 0);
  TaskWaitSignal(kYieldKind, s, sent ? -1 : 1000);
}

void TaskYieldAfterSleep(bool sleepFirst) {
  if (!IsTrustedThread()) return;
  int sleepTime = GetSystemSleepTime();
  if (sleepFirst && sleepTime != 0) {
    CheckTaskSwitchAllowed();
    WaitSignalExists(std::min(sleepTime, 5000));
  }
  TaskYield();
}

[[gnu::hot]] bool TaskSwitchDue() {
  return GetTimeFromSwitch() >= TaskSwitchInterval && IsTrustedThread() && !GetNoSwitchMode();
}

void TaskYieldIfDue() {
  if (TaskSwitchDue()) TaskYield();
}

void TerminateTask(int task) { TerminateEx(task); }

void TerminateAllTasks(int code) { TerminateAll(code); }

std::string GetTaskName(int task) {
  TTaskInfo info;
  if (!GetTaskInfo(task, info)) return "Illegal task " + std::to_string(task) + " ";
  if (!info.Defined) return "Undefined task " + std::to_string(task) + " ";
  return info.Comment;
}

void* CurrentTaskData() {
  TTaskInfo info;
  return GetTaskInfo(GetTaskHandle(), info) ? info.Data : nullptr;
}

[[gnu::hot]] bool IsTrustedThread() { return IsInTrustedThread(); }

int RunSynchroMethod(const TTaskParams& params, bool wait, TTaskMethod method, const void* object) {
  RunSynchroProc(params, wait, object, std::move(method));
  return 0;
}

void PrintAllTaskStacks() { PrintAllStacks(); }

void CheckTasksVersion(int needed) {
  if (kTasksVersion >= needed) return;
  ProcessErrorDescr(gVersionTooLow, {needed});
}

bool TimeOutElapsed(uint32_t start, uint32_t now, int32_t timeOut) {
  if (static_cast<uint32_t>(timeOut) > 2147483647u) return false;
  return TickCountDiff(start, now) > timeOut;
}

int32_t RemainingTimeOut(int32_t timeOut, int32_t elapsed) {
  if (timeOut == -1) return -1;
  if (elapsed < 0) elapsed = 0;
  if (elapsed > timeOut) return 0;
  return timeOut - elapsed;
}

namespace {

struct TrustedRequest {
  TTaskParams params;
  TTaskMethod method;
  std::exception_ptr error;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;

  void Finish(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(m);
    if (done) return;
    error = std::move(e);
    done = true;
    cv.notify_all();
  }
};

// Ends the caller's wait when the job is destroyed without having run (the
// task kernel shut down with it queued).
struct TrustedJob {
  std::shared_ptr<TrustedRequest> req;
  explicit TrustedJob(std::shared_ptr<TrustedRequest> r) : req(std::move(r)) {}
  TrustedJob(TrustedJob&&) = default;
  ~TrustedJob() {
    if (req) req->Finish(std::make_exception_ptr(TTasksException("Trusted task dropped: the task kernel stopped")));
  }
};

void TrustedTaskBody(const std::shared_ptr<TrustedRequest>& req) {
  std::exception_ptr error;
  {
    TProtocolFrame frame("TrustedTaskProc");
    try {
      req->method(req->params);
    } catch (const TTaskTerminate&) {
      // The caller hears of it, and the worker still ends as asked.
      req->Finish(std::current_exception());
      throw;
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (error) {
    try {
      Report(gSynchroFailed, {});
    } catch (...) {
    }
  }
  req->Finish(error);
}

// Runs the request in a pooled worker task: a trusted task per call would
// leave the process a thread per call.
void StartTrustedTask(const std::string& name, const std::shared_ptr<TrustedRequest>& req) {
  CheckTasksVersion(122);
  auto job = std::make_shared<TrustedJob>(req);
  RunInPoolTask(
      [job] {
        auto r = std::move(job->req);
        TrustedTaskBody(r);
      },
      name.substr(0, 255));
}

}  // namespace

void RunInTrustedTask(const std::string& name, const TTaskParams& params, TTaskMethod method) {
  if (IsTrustedThread()) {
    TTaskParams copy = params;
    method(copy);
    return;
  }
  auto req = std::make_shared<TrustedRequest>();
  req->params = params;
  req->method = std::move(method);
  StartTrustedTask(name, req);
  {
    std::unique_lock<std::mutex> lock(req->m);
    req->cv.wait(lock, [&] { return req->done; });
  }
  if (req->error) std::rethrow_exception(req->error);
}

void RunInTrustedTaskNoWait(const std::string& name, const TTaskParams& params, TTaskMethod method) {
  auto req = std::make_shared<TrustedRequest>();
  req->params = params;
  req->method = std::move(method);
  StartTrustedTask(name, req);
}

void RunInIndependentThread(const TTaskParams& params, TTaskMethod method) {
  bool trusted = IsTrustedThread();
  if (trusted && GetNoSwitchMode()) CheckTaskSwitchAllowed();
  if (!trusted || GetNoSwitchMode()) {
    TTaskParams copy = params;
    method(copy);
    return;
  }
  int caller = GetTaskHandle();
  std::string callerName = GetTaskName(caller);
  RemoveSignals(caller, kIndependentDoneKind);
  std::exception_ptr error;
  TTaskParams copy = params;
  std::thread worker([&] {
    try {
      method(copy);
    } catch (...) {
      error = std::current_exception();
      try {
        Report(gIndependentFailed, {callerName});
      } catch (...) {
      }
    }
    SendSignal(caller, kIndependentDoneKind, 0, 0);
  });
  auto join = [&] {
    TBatonRelease release;
    worker.join();
  };
  bool finished;
  {
    ScopeExit cleanup([&] { join(); });
    TTaskSignal s;
    finished = WaitSignal(kIndependentDoneKind, s, -1);
  }
  if (!finished) throw TTasksException("RunInIndependentThread:Waiting terminated.");
  if (error) std::rethrow_exception(error);
}

int32_t WinWaitForMultipleObjects(std::span<TWaitObject* const> handles, int32_t timeOut, bool) {
  int32_t result = WaitForAnyObject(handles, 0);
  if (timeOut == 0 || result != WAIT_TIMEOUT) return result;
  if (!IsTrustedThread()) return WaitForAnyObject(handles, timeOut);
  CheckTaskSwitchAllowed();
  TProtocolFrame frame("WinWaitForMultipleObjects");
  TBatonRelease release;
  return WaitForAnyObject(handles, timeOut);
}

void InitTaskCriticalSection(tTaskCriticalSection& cs) {
  std::lock_guard<std::mutex> lock(cs.Guard);
  cs.LockCount = 0;
  cs.QueueCount = 0;
  cs.Mutex.reset();
}

namespace {

bool EnterMutexMode(tTaskCriticalSection& cs, TSectionMutex& mutex, int32_t timeOut, bool raiseOnTimeOut) {
  bool ok;
  {
    TBatonRelease release;
    ok = mutex.Acquire(timeOut);
  }
  if (!ok) {
    if (raiseOnTimeOut) Report(gTimeOutByThread, {});
    return false;
  }
  std::lock_guard<std::mutex> lock(cs.Guard);
  ++cs.LockCount;
  return true;
}

// An OS thread may only take a section nobody queues for; it then switches
// the section to a mutex that every later caller waits on.
bool EnterFromOsThread(tTaskCriticalSection& cs, int32_t timeOut, bool& retryWithMutex) {
  uint32_t start = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(cs.Guard);
      if (cs.Mutex) {
        retryWithMutex = true;
        return false;
      }
      if (cs.QueueCount == 0) {
        cs.Mutex = std::make_unique<TSectionMutex>();
        cs.Mutex->Acquire(0);
        ++cs.LockCount;
        return true;
      }
    }
    if (timeOut == 0 || TimeOutElapsed(start, GetTickCount(), timeOut)) return false;
    ClockSleep(50);
  }
}

}  // namespace

bool EnterTaskCriticalSection(tTaskCriticalSection& cs, int32_t timeOut, bool priority, bool raiseOnTimeOut) {
  for (;;) {
    if (!IsTrustedThread()) {
      TSectionMutex* mutex;
      {
        std::lock_guard<std::mutex> lock(cs.Guard);
        mutex = cs.Mutex.get();
      }
      if (mutex) return EnterMutexMode(cs, *mutex, timeOut, raiseOnTimeOut);
      bool retry = false;
      bool ok = EnterFromOsThread(cs, timeOut, retry);
      if (retry) continue;
      return ok;
    }
    int32_t me = GetTaskHandle();
    int32_t initialOwner;
    TProtocolFrame frame("EnterTaskCriticalSection");
    {
      std::unique_lock<std::mutex> lock(cs.Guard);
      if (TSectionMutex* mutex = cs.Mutex.get()) {
        lock.unlock();
        return EnterMutexMode(cs, *mutex, timeOut, raiseOnTimeOut);
      }
      if (cs.QueueCount > 0 && cs.Queue[0] == me) {
        ++cs.LockCount;
        return true;
      }
      if (cs.QueueCount == kTaskCriticalSectionCapacity) {
        int32_t owner = cs.Queue[0];
        lock.unlock();
        Report(gQueueOverflow, {GetTaskName(owner), owner});
        return false;
      }
      if (priority && cs.QueueCount > 1) {
        std::copy_backward(cs.Queue.begin() + 1, cs.Queue.begin() + cs.QueueCount,
                           cs.Queue.begin() + cs.QueueCount + 1);
        cs.Queue[1] = me;
      } else {
        cs.Queue[cs.QueueCount] = me;
      }
      ++cs.QueueCount;
      if (cs.QueueCount == 1) {
        ++cs.LockCount;
        return true;
      }
      if (timeOut == 0) {
        RemoveFromQueue(cs, me);
        return false;
      }
      initialOwner = cs.Queue[0];
    }
    Report(gSectionWaiting, {GetTaskName(initialOwner), initialOwner, GetTaskName(me), me});
    uint32_t start = GetTickCount();
    TTaskSignal s;
    bool got;
    {
      ScopeFail undo([&] {
        std::lock_guard<std::mutex> lock(cs.Guard);
        RemoveFromQueue(cs, me);
      });
      // A turn signal may be stale (sent before this wait); wait on until
      // the caller really is first or the time is up.
      for (;;) {
        int32_t remaining = RemainingTimeOut(timeOut, TickCountDiff(start, GetTickCount()));
        got = TaskWaitSignal(kTurnKind, s, remaining);
        if (!got || s.Param1 != 0) break;
        std::lock_guard<std::mutex> lock(cs.Guard);
        if (cs.QueueCount > 0 && cs.Queue[0] == me) break;
      }
    }
    if (got && s.Param1 != 0) {
      int destroyer = static_cast<int>(s.Param2);
      Report(gSectionDestroyed, {GetTaskName(destroyer), destroyer, GetTaskName(me), me});
      if (timeOut == -1) throw LastErrorException();
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(cs.Guard);
      if (cs.QueueCount > 0 && cs.Queue[0] == me) {
        ++cs.LockCount;
        return true;
      }
      RemoveFromQueue(cs, me);
    }
    if (raiseOnTimeOut) {
      int32_t owner;
      {
        std::lock_guard<std::mutex> lock(cs.Guard);
        owner = cs.QueueCount > 0 ? cs.Queue[0] : -1;
      }
      ErrorKernel().ClearErrorSpecials(137);
      Report(gTimeOutByTask, {GetTaskName(owner), owner, GetTaskName(me), me, GetTaskName(initialOwner)});
      PrintAllTaskStacks();
    }
    return false;
  }
}

void LeaveTaskCriticalSection(tTaskCriticalSection& cs) {
  // Leaving reports nothing, so the task's error block needs no saving
  // around it.
  bool trusted = IsTrustedThread();
  int32_t me = trusted ? GetTaskHandle() : -1;
  std::lock_guard<std::mutex> lock(cs.Guard);
  if (trusted && !cs.Mutex && !(cs.QueueCount > 0 && cs.Queue[0] == me && cs.LockCount > 1)) {
    RemoveFromQueue(cs, me);
    while (cs.QueueCount > 0 && !SendSignal(cs.Queue[0], kTurnKind, 0, 0)) RemoveFromQueue(cs, cs.Queue[0]);
  }
  if (cs.LockCount > 0) --cs.LockCount;
  if (cs.Mutex) cs.Mutex->Release();
}

void DoneTaskCriticalSection(tTaskCriticalSection& cs, bool enterFirst) {
  if (enterFirst) EnterTaskCriticalSection(cs, -1, true, true);
  int32_t me = GetTaskHandle();
  std::lock_guard<std::mutex> lock(cs.Guard);
  for (int32_t i = 0; i < cs.QueueCount; ++i)
    if (cs.Queue[i] != me) SendSignal(cs.Queue[i], kTurnKind, 1, me);
  cs.QueueCount = 0;
  cs.LockCount = 0;
  cs.Mutex.reset();
}

tReadersWriterCriticalSection::tReadersWriterCriticalSection() = default;

tReadersWriterCriticalSection::~tReadersWriterCriticalSection() {
  try {
    DoneTaskCriticalSection(Section, true);
  } catch (...) {
  }
}

bool tReadersWriterCriticalSection::EnterAsReader(int32_t timeOut) {
  if (!EnterTaskCriticalSection(Section, timeOut, false, true)) return false;
  ++ReaderCount;
  LeaveTaskCriticalSection(Section);
  return true;
}

void tReadersWriterCriticalSection::LeaveAsReader() {
  if (ReaderCount.fetch_sub(1) != 1) return;
  int32_t writer = WriterTask.load();
  if (writer < 0) return;
  bool owner;
  {
    std::lock_guard<std::mutex> lock(Section.Guard);
    owner = Section.QueueCount > 0 && Section.Queue[0] == writer;
  }
  if (owner) SendSignal(writer, kTurnKind, 0, 0);
}

bool tReadersWriterCriticalSection::TryEnterAsWriter(int32_t timeOut, bool raiseOnTimeOut) {
  uint32_t start = GetTickCount();
  if (!EnterTaskCriticalSection(Section, timeOut, false, raiseOnTimeOut)) return false;
  if (ReaderCount.load() > 0 && timeOut != 0) {
    WriterTask = GetTaskHandle();
    TTaskSignal s;
    {
      ScopeFail undo([&] {
        WriterTask = -1;
        LeaveTaskCriticalSection(Section);
      });
      while (ReaderCount.load() > 0) {
        int32_t remaining = RemainingTimeOut(timeOut, TickCountDiff(start, GetTickCount()));
        if (!TaskWaitSignal(kTurnKind, s, remaining)) break;
      }
    }
    WriterTask = -1;
  }
  if (ReaderCount.load() == 0) return true;
  LeaveTaskCriticalSection(Section);
  return false;
}

bool tReadersWriterCriticalSection::EnterAsWriter() {
  if (!IsTrustedThread()) throw TTasksException("tReadersWriterCriticalSection.EnterAsWriter for trusted task only!");
  while (!TryEnterAsWriter(500, false)) TaskYield();
  return true;
}

void tReadersWriterCriticalSection::LeaveAsWriter() { LeaveTaskCriticalSection(Section); }

std::unique_ptr<TTasksRWSynchronizer> CreateTasksRWSynchronizer() { return std::make_unique<TTasksRWSynchronizer>(); }

}  // namespace vq

#include "kernel/taskkernel.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "kernel/errorkernel.h"
#include "kernel/task0notify.h"
#include "kernel/taskprobe.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"

namespace vq {

namespace {

struct TaskRec {
  int number = 0;
  std::string comment;
  void* data = nullptr;
  uint64_t threadId = 0;
  std::deque<TTaskSignal> signals;
  std::condition_variable cv;
  bool terminateRequested = false;
  bool terminateDelivered = false;
  std::map<int, std::vector<uint8_t>> vars;
};

struct SynchroItem {
  TTaskParams params;
  const void* object = nullptr;
  TSynchroMethod method;
  bool wait = false;
  bool finished = false;
  bool taken = false;
  std::exception_ptr error;
  std::shared_ptr<TaskRec> waiter;  // null for OS threads and no-wait calls
  std::condition_variable done;     // for OS-thread waiters
};

struct Kernel {
  std::mutex m;
  std::map<int, std::shared_ptr<TaskRec>> tasks;
  int nextNumber = 1;
  // Written under m; read without it only by a thread asking whether it is
  // the owner itself, which no other thread can make true or false.
  std::atomic<TaskRec*> owner{nullptr};
  std::deque<TaskRec*> batonQueue;
  // Written under m; read without it by GetTimeFromSwitch, which work loops
  // ask item after item.
  std::atomic<int64_t> lastSwitch{0};
  bool noSwitch = false;
  bool initFinal = false;
  // Set while ShutdownTaskKernel waits for the tasks: a task started then is
  // born terminated and a synchronised procedure queued then is dropped, as
  // nobody is left to end or run them.
  bool shuttingDown = false;
  int sleepTime = 0;
  std::vector<size_t> varSizes;
  // Threads of ended tasks, joined by the next task that ends or starts, so
  // no more than one ended thread waits for its join at a time.
  std::vector<pthread_t> ended;
  std::condition_variable taskEnded;
  std::deque<std::shared_ptr<SynchroItem>> synchro;
  std::function<void()> synchroNotify;
  std::function<void()> task0SignalNotify;
};

[[gnu::hot]] Kernel& K() {
  static Kernel kernel;
  return kernel;
}

thread_local std::shared_ptr<TaskRec> tCurrent;

uint64_t OsThreadId() { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

void ReleaseBaton(Kernel& k) {
  k.owner = nullptr;
  if (!k.batonQueue.empty()) k.batonQueue.front()->cv.notify_all();
}

void AcquireBaton(Kernel& k, std::unique_lock<std::mutex>& lock, TaskRec* t) {
  k.batonQueue.push_back(t);
  t->cv.wait(lock, [&] { return k.owner == nullptr && k.batonQueue.front() == t; });
  k.batonQueue.pop_front();
  if (k.owner != t) k.lastSwitch.store(CurrentClock().NowMs(), std::memory_order_relaxed);
  k.owner = t;
}

// Raises the pending termination once; later calls of the dying task run
// normally so that its clean-up code can still wait.
void DeliverTermination(TaskRec* t) {
  if (t->terminateRequested && !t->terminateDelivered) {
    t->terminateDelivered = true;
    throw TTaskTerminate();
  }
}

bool TerminationPending(const TaskRec* t) { return t->terminateRequested && !t->terminateDelivered; }

// The one place where a task gives up the baton and waits. ready() runs under
// the kernel mutex and decides whether the wait is over.
bool KernelWait(std::unique_lock<std::mutex>& lock, TaskRec* t, int32_t timeOut, const std::function<bool()>& ready) {
  Kernel& k = K();
  DeliverTermination(t);
  auto over = [&] { return TerminationPending(t) || ready(); };
  bool holding = k.owner == t;
  bool result;
  if (k.noSwitch || !holding) {
    result = ClockWait(lock, t->cv, timeOut, over);
  } else {
    ReleaseBaton(k);
    result = ClockWait(lock, t->cv, timeOut, over);
    AcquireBaton(k, lock, t);
  }
  DeliverTermination(t);
  // A signal that came while the task waited for the baton after its time-out
  // is there to take: the wait reports it, so the sender's work is not lost.
  (void)result;
  return ready();
}

bool WaitForKind(int32_t kind, TTaskSignal& signal, int32_t timeOut, bool ignoreOther, bool anyKind) {
  std::shared_ptr<TaskRec> t = tCurrent;
  if (!t) return false;
  Kernel& k = K();
  // Signals leave the queue under the kernel lock, their payloads are freed
  // after it (declared before the lock, they outlive it also when the wait
  // raises): a payload's destructor may call the kernel.
  std::deque<TTaskSignal> dropped;
  TTaskSignal taken;
  std::unique_lock<std::mutex> lock(k.m);
  auto ready = [&] {
    auto& q = t->signals;
    if (anyKind) return !q.empty();
    if (ignoreOther) {
      while (!q.empty() && q.front().Kind != kind) {
        dropped.push_back(std::move(q.front()));
        q.pop_front();
      }
      return !q.empty();
    }
    for (auto& s : q)
      if (s.Kind == kind) return true;
    return false;
  };
  bool found = false;
  if (KernelWait(lock, t.get(), timeOut, ready)) {
    auto& q = t->signals;
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (anyKind || it->Kind == kind) {
        taken = std::move(*it);
        q.erase(it);
        found = true;
        break;
      }
    }
  }
  lock.unlock();
  if (!found) {
    signal.KernelWord = 1;
    return false;
  }
  signal = std::move(taken);
  signal.KernelWord = 0;
  return true;
}

void JoinThreads(const std::vector<pthread_t>& threads) {
  for (pthread_t th : threads) pthread_join(th, nullptr);
}

void FinishTask(const std::shared_ptr<TaskRec>& t) {
  Kernel& k = K();
  std::vector<pthread_t> others;
  {
    std::lock_guard<std::mutex> lock(k.m);
    k.tasks.erase(t->number);
    if (k.owner == t.get()) ReleaseBaton(k);
    others.swap(k.ended);
    k.ended.push_back(pthread_self());
    k.taskEnded.notify_all();
  }
  // The others have passed this point already and end at once.
  JoinThreads(others);
}

void TaskBody(std::shared_ptr<TaskRec> t, std::function<void()> proc) {
  tCurrent = t;
  Kernel& k = K();
  {
    std::unique_lock<std::mutex> lock(k.m);
    t->threadId = OsThreadId();
    AcquireBaton(k, lock, t.get());
  }
  try {
    proc();
  } catch (const TTaskTerminate&) {
  } catch (const std::exception& e) {
    ErrorKernel().OutStringToLog(0, "Task \"" + t->comment + "\" ended by exception: " + e.what());
  } catch (...) {
    ErrorKernel().OutStringToLog(0, "Task \"" + t->comment + "\" ended by an unknown exception");
  }
  FinishTask(t);
  tCurrent.reset();
}

struct TaskStart {
  std::shared_ptr<TaskRec> task;
  std::function<void()> proc;
};

void* TaskThreadMain(void* arg) {
  std::unique_ptr<TaskStart> start(static_cast<TaskStart*>(arg));
  TaskBody(std::move(start->task), std::move(start->proc));
  return nullptr;
}

// The platform's default stack size for new threads.
size_t DefaultStackSize() {
  static const size_t size = [] {
    pthread_attr_t attr;
    size_t bytes = 0;
    pthread_attr_init(&attr);
    pthread_attr_getstacksize(&attr, &bytes);
    pthread_attr_destroy(&attr);
    return bytes;
  }();
  return size;
}

void CompleteSynchro(SynchroItem& item) {
  item.finished = true;
  if (item.waiter) item.waiter->cv.notify_all();
  item.done.notify_all();
}

}  // namespace

int NewTask(std::function<void()> proc, int stackSize, void* data, std::string_view comment) {
  Kernel& k = K();
  auto t = std::make_shared<TaskRec>();
  t->comment = std::string(comment.substr(0, 255));
  t->data = data;
  std::vector<pthread_t> ended;
  {
    std::lock_guard<std::mutex> lock(k.m);
    ended.swap(k.ended);
  }
  // Ended threads exit right after they leave the kernel.
  JoinThreads(ended);
  std::lock_guard<std::mutex> lock(k.m);
  t->terminateRequested = k.shuttingDown;
  t->number = k.nextNumber++;
  k.tasks[t->number] = t;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t stack = std::max(DefaultStackSize(), stackSize > 0 ? static_cast<size_t>(stackSize) : size_t{0});
  int rc = pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  auto start = std::make_unique<TaskStart>(TaskStart{t, std::move(proc)});
  if (rc == 0) rc = pthread_create(&thread, &attr, TaskThreadMain, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    k.tasks.erase(t->number);
    throw ETaskKernelError("Can not start task \"" + t->comment + "\": " + std::strerror(rc));
  }
  start.release();
  return t->number;
}

void SetCurrentTaskComment(std::string_view comment) {
  if (!tCurrent) return;
  std::lock_guard<std::mutex> lock(K().m);
  tCurrent->comment = std::string(comment.substr(0, 255));
}

int GetTaskHandle() { return tCurrent ? tCurrent->number : -1; }

bool GetTaskInfo(int task, TTaskInfo& info) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  auto it = k.tasks.find(task);
  if (it == k.tasks.end()) return false;
  info.Defined = true;
  info.Comment = it->second->comment;
  info.Data = it->second->data;
  info.ThreadId = it->second->threadId;
  return true;
}

bool SendSignal(int task, int32_t kind, intptr_t param1, intptr_t param2) {
  return SendSignal(task, kind, param1, param2, TSignalPayload());
}

bool SendSignal(int task, int32_t kind, intptr_t param1, intptr_t param2, TSignalPayload payload) {
  Kernel& k = K();
  std::function<void()> notify;
  std::shared_ptr<TaskRec> receiver;
  {
    std::lock_guard<std::mutex> lock(k.m);
    auto it = k.tasks.find(task);
    if (it == k.tasks.end()) return false;
    receiver = it->second;
    receiver->signals.push_back(TTaskSignal{0, kind, param1, param2, std::move(payload)});
    // Task 0 may be blocked in its GUI loop rather than in a kernel wait.
    if (task == 0) notify = k.task0SignalNotify;
  }
  // Woken once the kernel lock is free, so the receiver does not wake only to
  // wait for it; the record is held, so an ending task's stays valid.
  receiver->cv.notify_all();
  if (notify) notify();
  return true;
}

bool WaitSignal(int32_t kind, TTaskSignal& signal, int32_t timeOut) {
  return WaitForKind(kind, signal, timeOut, false, false);
}

bool WaitSignalIgnoreOther(int32_t kind, TTaskSignal& signal, int32_t timeOut) {
  return WaitForKind(kind, signal, timeOut, true, false);
}

bool GetSignalWithTimeOut(TTaskSignal& signal, int32_t timeOut) { return WaitForKind(0, signal, timeOut, false, true); }

bool WaitSignalExists(int32_t timeOut) {
  std::shared_ptr<TaskRec> t = tCurrent;
  if (!t) return false;
  std::unique_lock<std::mutex> lock(K().m);
  return KernelWait(lock, t.get(), timeOut, [&] { return !t->signals.empty(); });
}

void RemoveSignals(int task, int32_t kind) {
  Kernel& k = K();
  // Their payloads are freed once the kernel lock is let go.
  std::deque<TTaskSignal> removed;
  std::lock_guard<std::mutex> lock(k.m);
  auto it = k.tasks.find(task);
  if (it == k.tasks.end()) return;
  auto& q = it->second->signals;
  for (auto s = q.begin(); s != q.end();) {
    if (s->Kind != kind) {
      ++s;
      continue;
    }
    removed.push_back(std::move(*s));
    s = q.erase(s);
  }
}

bool TerminateEx(int task) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  auto it = k.tasks.find(task);
  if (it == k.tasks.end()) return false;
  it->second->terminateRequested = true;
  it->second->cv.notify_all();
  return true;
}

void TerminateAll(int) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  for (auto& [number, t] : k.tasks) {
    if (t == tCurrent) continue;
    t->terminateRequested = true;
    t->cv.notify_all();
  }
}

bool Terminated() {
  std::lock_guard<std::mutex> lock(K().m);
  return tCurrent && tCurrent->terminateRequested;
}

int64_t GetTimeFromSwitch() { return CurrentClock().NowMs() - K().lastSwitch.load(std::memory_order_relaxed); }

int GetSystemSleepTime() {
  std::lock_guard<std::mutex> lock(K().m);
  return K().sleepTime;
}

void SetSystemSleepTime(int ms) {
  std::lock_guard<std::mutex> lock(K().m);
  K().sleepTime = ms;
}

void SetNoSwitchMode(bool on) {
  std::lock_guard<std::mutex> lock(K().m);
  K().noSwitch = on;
}

bool GetNoSwitchMode() {
  std::lock_guard<std::mutex> lock(K().m);
  return K().noSwitch;
}

bool IsInitializeFinalize() {
  std::lock_guard<std::mutex> lock(K().m);
  return K().initFinal;
}

int CreateThreadVar(size_t size) {
  std::lock_guard<std::mutex> lock(K().m);
  K().varSizes.push_back(size);
  return static_cast<int>(K().varSizes.size()) - 1;
}

namespace {
std::vector<uint8_t>& ThreadVarStorage(int var) {
  Kernel& k = K();
  if (!tCurrent) throw ETaskKernelError("Thread variable used outside a task");
  if (var < 0 || static_cast<size_t>(var) >= k.varSizes.size())
    throw ETaskKernelError("Unknown thread variable " + std::to_string(var));
  auto& storage = tCurrent->vars[var];
  storage.resize(k.varSizes[var]);
  return storage;
}
}  // namespace

void SetThreadVar(int var, const void* data) {
  std::lock_guard<std::mutex> lock(K().m);
  auto& storage = ThreadVarStorage(var);
  if (!storage.empty()) std::memcpy(storage.data(), data, storage.size());
}

void GetThreadVar(int var, void* buffer) {
  std::lock_guard<std::mutex> lock(K().m);
  auto& storage = ThreadVarStorage(var);
  if (!storage.empty()) std::memcpy(buffer, storage.data(), storage.size());
}

int FindTaskByComment(std::string_view comment) {
  std::lock_guard<std::mutex> lock(K().m);
  for (auto& [number, t] : K().tasks)
    if (t->comment == comment) return number;
  return -1;
}

void RunSynchroProc(const TTaskParams& params, bool wait, const void* object, TSynchroMethod method) {
  Kernel& k = K();
  std::shared_ptr<TaskRec> self = tCurrent;
  if (self && self->number == 0) {
    TTaskParams copy = params;
    method(copy);
    return;
  }
  auto item = std::make_shared<SynchroItem>();
  item->params = params;
  item->object = object;
  item->method = std::move(method);
  item->wait = wait;
  if (wait) item->waiter = self;
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> lock(k.m);
    if (k.shuttingDown) return;
    k.synchro.push_back(item);
    notify = k.synchroNotify;
    auto task0 = k.tasks.find(0);
    if (task0 != k.tasks.end()) task0->second->cv.notify_all();
  }
  if (notify) notify();
  if (!wait) return;
  std::unique_lock<std::mutex> lock(k.m);
  if (self) {
    // A terminated waiter gives up its call while it is still queued; once
    // task 0 has taken it, the waiter stays until it has run.
    auto ready = [&] {
      if (item->finished) return true;
      if (TerminationPending(self.get()) && !item->taken) {
        std::erase(k.synchro, item);
        item->finished = true;
      }
      return item->finished;
    };
    KernelWait(lock, self.get(), -1, ready);
  } else {
    item->done.wait(lock, [&] { return item->finished; });
  }
  if (item->error) std::rethrow_exception(item->error);
}

void ObjectDestroied(const void* object) {
  if (!object) return;
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  for (auto it = k.synchro.begin(); it != k.synchro.end();) {
    if ((*it)->object == object) {
      CompleteSynchro(**it);
      it = k.synchro.erase(it);
    } else {
      ++it;
    }
  }
}

int ExecuteSynchroProcs() {
  Kernel& k = K();
  if (!tCurrent || tCurrent->number != 0) return 0;
  int count = 0;
  for (;;) {
    std::shared_ptr<SynchroItem> item;
    {
      std::lock_guard<std::mutex> lock(k.m);
      if (k.synchro.empty()) break;
      item = k.synchro.front();
      k.synchro.pop_front();
      item->taken = true;
    }
    try {
      item->method(item->params);
    } catch (const std::exception& e) {
      if (item->wait)
        item->error = std::current_exception();
      else
        ErrorKernel().OutStringToLog(0, std::string("Synchronised procedure failed: ") + e.what());
    } catch (...) {
      if (item->wait) item->error = std::current_exception();
    }
    ++count;
    std::lock_guard<std::mutex> lock(k.m);
    CompleteSynchro(*item);
  }
  return count;
}

void SetSynchroNotify(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(K().m);
  K().synchroNotify = std::move(notify);
}

void SetTask0SignalNotify(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(K().m);
  K().task0SignalNotify = std::move(notify);
}

[[gnu::hot]] bool IsInTrustedThread() {
  TaskRec* self = tCurrent.get();
  return self && K().owner.load(std::memory_order_acquire) == self;
}

int TasksWaitingForBaton() {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  return static_cast<int>(k.batonQueue.size());
}

void PrintAllStacks() {
  struct Entry {
    int number;
    std::string comment;
    uint64_t threadId;
  };
  std::vector<Entry> entries;
  {
    std::lock_guard<std::mutex> lock(K().m);
    for (auto& [number, t] : K().tasks) entries.push_back({number, t->comment, t->threadId});
  }
  // Other tasks change their stacks only while they hold the baton, so only
  // the holder may read them.
  if (!IsInTrustedThread()) return;
  for (auto& e : entries) {
    std::string line = "Task \"" + e.comment + "\"(" + std::to_string(e.number) + ") protocol stack:";
    if (auto frames = ErrorKernel().ProtocolStackOfThread(e.threadId); frames && !frames->empty())
      for (size_t i = 0; i < frames->size(); ++i) line += (i ? " > " : " ") + (*frames)[i];
    else
      line += " empty";
    ErrorKernel().OutStringToLog(0, line);
  }
}

void SetCurrentThreadAsNewTask0() {
  Kernel& k = K();
  std::unique_lock<std::mutex> lock(k.m);
  if (k.tasks.count(0)) throw ETaskKernelError("Task 0 is already registered");
  auto t = std::make_shared<TaskRec>();
  t->number = 0;
  t->comment = "Main task";
  t->threadId = OsThreadId();
  k.tasks[0] = t;
  tCurrent = t;
  k.initFinal = true;
  AcquireBaton(k, lock, t.get());
  k.initFinal = false;
}

void ShutdownTaskKernel() {
  Kernel& k = K();
  std::shared_ptr<TaskRec> self = tCurrent;
  std::vector<pthread_t> threads;
  {
    std::unique_lock<std::mutex> lock(k.m);
    k.initFinal = true;
    k.shuttingDown = true;
    k.noSwitch = false;
    for (auto& [number, t] : k.tasks) {
      if (t == self) continue;
      t->terminateRequested = true;
      t->cv.notify_all();
    }
    for (auto& item : k.synchro) CompleteSynchro(*item);
    k.synchro.clear();
    if (self && k.owner == self.get()) ReleaseBaton(k);
    k.taskEnded.wait(lock, [&] { return k.tasks.size() == (self && k.tasks.count(self->number) ? 1u : 0u); });
    threads.swap(k.ended);
  }
  JoinThreads(threads);
  std::lock_guard<std::mutex> lock(k.m);
  if (self) k.tasks.erase(self->number);
  k.owner = nullptr;
  k.batonQueue.clear();
  k.varSizes.clear();
  k.nextNumber = 1;
  k.sleepTime = 0;
  k.initFinal = false;
  k.shuttingDown = false;
  tCurrent.reset();
}

TBatonRelease::TBatonRelease() : released_(false) {
  // A thread that is not a task holds no baton: it leaves the kernel's lock alone.
  if (!tCurrent) return;
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m);
  if (tCurrent && k.owner == tCurrent.get()) {
    ReleaseBaton(k);
    released_ = true;
  }
}

TBatonRelease::~TBatonRelease() {
  if (!released_) return;
  Kernel& k = K();
  std::unique_lock<std::mutex> lock(k.m);
  AcquireBaton(k, lock, tCurrent.get());
}

}  // namespace vq

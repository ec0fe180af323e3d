// The task kernel: tasks are OS threads, but only the holder of one global
// baton runs, and the baton changes hands only inside the kernel calls below
// (waits, sleeps, yields). Code between kernel calls therefore never
// interleaves with another task. Independent OS threads may send signals and
// queue synchronised procedures but never hold the baton.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

// An object a signal carries, owned by the signal: it is freed with the
// signal (and the copies made of it), also when the signal is dropped
// unserved: discarded by a wait, removed, or still queued when its task ends.
class TSignalPayload {
 public:
  TSignalPayload() = default;
  template <class T>
  explicit TSignalPayload(std::shared_ptr<T> object) : object_(std::move(object)), type_(&kTypeKey<T>) {}
  // The object when the payload holds a T, else null.
  template <class T>
  std::shared_ptr<T> As() const {
    return type_ == &kTypeKey<T> ? std::static_pointer_cast<T>(object_) : nullptr;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  // One address per type: what tells a payload's type without run-time type information.
  template <class T>
  static constexpr char kTypeKey = 0;
  std::shared_ptr<void> object_;
  const void* type_ = nullptr;
};

// A signal as a wait hands it out: two numbers and, for what does not fit
// in them, a payload it owns.
struct TTaskSignal {
  int32_t KernelWord = 0;  // 1 after a wait that ended by its time-out
  int32_t Kind = 0;
  intptr_t Param1 = 0;
  intptr_t Param2 = 0;
  TSignalPayload Payload;
};

// Thrown inside a task at its next kernel call after it was asked to end.
class TTaskTerminate : public Exception {
 public:
  TTaskTerminate() : Exception("Task terminated") {}
  const char* ClassName() const noexcept override { return "TTASKTERMINATE"; }
};

// Misuse of the task kernel (task 0 registered twice, unknown thread variable).
VQ_DECLARE_EXCEPTION(ETaskKernelError, Exception);

// What GetTaskInfo reports about a task.
struct TTaskInfo {
  bool Defined = false;
  std::string Comment;
  void* Data = nullptr;
  uint64_t ThreadId = 0;
};

// Parameters handed to synchronised procedures; pointer-sized slots.
using TTaskParams = std::vector<intptr_t>;
using TSynchroMethod = std::function<void(TTaskParams&)>;

// Kind that nobody sends; waiting for it ends only by time-out.
inline constexpr int32_t kNeverSignalKind = 0x7FFFFFFF;
// The kernel version this implementation answers (trusted tasks need 122).
inline constexpr int kTasksVersion = 122;

// Starts a task running proc; it runs once it gets the baton. The comment is
// cut to 255 characters. Returns the task number (>0). stackSize (bytes) is a
// minimum: smaller requests get the platform's default stack. The thread of
// an ended task is joined soon after it ends. Raises ETaskKernelError when no
// thread can be started.
int NewTask(std::function<void()> proc, int stackSize, void* data, std::string_view comment);

// Renames the calling task (cut to 255 characters); nothing outside a task.
void SetCurrentTaskComment(std::string_view comment);

// The calling task's number; -1 for a thread that is not a task.
int GetTaskHandle();

// Fills info for a live task; false for an unknown one.
bool GetTaskInfo(int task, TTaskInfo& info);

// Queues a signal for task; false when the task does not exist. Any thread
// may send.
bool SendSignal(int task, int32_t kind, intptr_t param1, intptr_t param2);
// The same with a payload; when the task does not exist the payload is freed
// on return.
bool SendSignal(int task, int32_t kind, intptr_t param1, intptr_t param2, TSignalPayload payload);

// Gives up the baton until a signal of kind is queued for the calling task or
// timeOut ms pass (-1: no limit); true with the signal removed from the queue.
// Other kinds stay queued. Raises TTaskTerminate when the task was asked to
// end. A thread that is not a task gets false at once.
bool WaitSignal(int32_t kind, TTaskSignal& signal, int32_t timeOut);

// As WaitSignal, but signals of other kinds are discarded while waiting.
bool WaitSignalIgnoreOther(int32_t kind, TTaskSignal& signal, int32_t timeOut);

// As WaitSignal for the next signal of any kind.
bool GetSignalWithTimeOut(TTaskSignal& signal, int32_t timeOut);

// Gives up the baton until any signal is queued for the task or timeOut ms
// pass, without taking the signal; stands for the signal-exists handle.
bool WaitSignalExists(int32_t timeOut);

// Drops the queued signals of kind for task.
void RemoveSignals(int task, int32_t kind);

// Asks task to end: its next kernel call raises TTaskTerminate. False for an
// unknown task.
bool TerminateEx(int task);

// Asks every task except the caller to end.
void TerminateAll(int code);

// True when the calling task was asked to end.
bool Terminated();

// Milliseconds since the baton last changed hands.
int64_t GetTimeFromSwitch();

// The kernel's sleep quantum in ms (0 by default); settable for callers that
// want the short-sleep path.
int GetSystemSleepTime();
void SetSystemSleepTime(int ms);

// While no-switch mode is on, kernel waits keep the baton: no other task runs.
void SetNoSwitchMode(bool on);
bool GetNoSwitchMode();

// True while the kernel registers or shuts down task 0.
bool IsInitializeFinalize();

// A per-task variable of size bytes (zero for every task until set); data
// is copied in and out.
int CreateThreadVar(size_t size);
void SetThreadVar(int var, const void* data);
void GetThreadVar(int var, void* buffer);

// The number of the live task with that comment, -1 when none.
int FindTaskByComment(std::string_view comment);

// Queues method to run on task 0 with a copy of params. With wait the caller
// returns after it ran and receives its exception. Task 0 itself runs it at
// once. object names the owner for ObjectDestroied (may be null).
void RunSynchroProc(const TTaskParams& params, bool wait, const void* object, TSynchroMethod method);

// Cancels the queued procedures of object; their waiters return.
void ObjectDestroied(const void* object);

// Runs the queued synchronised procedures on the calling task 0; returns how
// many ran.
int ExecuteSynchroProcs();

// Called (from any thread) whenever a synchronised procedure is queued, so
// the GUI loop of task 0 can wake up and call ExecuteSynchroProcs.
void SetSynchroNotify(std::function<void()> notify);

// True when the calling thread is a task holding the baton.
bool IsInTrustedThread();

// Writes each task's protocol stack to the main log, one line per task:
// Task "comment"(n) protocol stack: outer > ... > inner. Only the task holding
// the baton may print; other callers print nothing.
void PrintAllStacks();

// Makes the calling thread task 0 and gives it the baton.
void SetCurrentThreadAsNewTask0();

// Ends the kernel from task 0: asks all tasks to end, waits for them, drops
// queued procedures and unregisters task 0. While it waits, a task that a
// dying task starts is asked to end at once, and a synchronised procedure
// queued then is dropped (its waiter returns).
void ShutdownTaskKernel();

// Task 0 for the lifetime of a scope (tests, the application's main).
class TTask0Scope {
 public:
  TTask0Scope() { SetCurrentThreadAsNewTask0(); }
  ~TTask0Scope() { ShutdownTaskKernel(); }
  TTask0Scope(const TTask0Scope&) = delete;
  TTask0Scope& operator=(const TTask0Scope&) = delete;
};

// Gives up the baton for a scope in which the task blocks outside the kernel
// (an event loop, joining an OS thread) and takes it back at the end.
class TBatonRelease {
 public:
  TBatonRelease();
  ~TBatonRelease();
  TBatonRelease(const TBatonRelease&) = delete;
  TBatonRelease& operator=(const TBatonRelease&) = delete;

 private:
  bool released_;
};

}  // namespace vq

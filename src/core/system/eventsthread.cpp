#include "core/system/eventsthread.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "core/system/tasks.h"
#include "core/values/stdtypes.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kEventsThreadSource = "common.lib/eventsThread";

// Named exclusions of this process: a name is held by one worker at a time.
class EventMutexes {
 public:
  bool TryAcquire(const std::string& name) {
    std::lock_guard lock(mutex_);
    return held_.insert(name).second;
  }
  void Release(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.erase(name);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> held_;
};

EventMutexes& Mutexes() {
  static EventMutexes m;
  return m;
}

// Releases a held exclusion on every path.
class HeldMutex {
 public:
  explicit HeldMutex(std::string name) : name_(std::move(name)) {}
  ~HeldMutex() { Release(); }
  // True when this call released it.
  bool Release() {
    if (name_.empty()) return false;
    Mutexes().Release(name_);
    name_.clear();
    return true;
  }
  HeldMutex(const HeldMutex&) = delete;
  HeldMutex& operator=(const HeldMutex&) = delete;

 private:
  std::string name_;
};

}  // namespace

std::string EventMutexName(const std::string& eventName) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%.8x", static_cast<unsigned>(getpid()));
  return std::string(pid) + "-eventMutex-" + eventName;
}

TEventsThread::TEventsThread(const std::string& eventName, uint32_t options) : EventName(eventName), Options(options) {
  if (eventName.empty()) AssertFailed("TEventsThread.create: event name is empty", kEventsThreadSource, __LINE__);
}

TEventsThread::~TEventsThread() = default;

void TEventsThread::Stop() { terminated_.store(true); }

void TEventsThread::Shutdown() {
  Log(2, "Shutdown request");
  Stop();
}

void TEventsThread::Log(uint8_t level, const std::string& text) {
  const std::string line = "Event '" + EventName + "' log: " + text;
  {
    std::lock_guard lock(logMutex_);
    logLevel_ = level;
    logText_ = line;
  }
  if (!InfoProcessor) return;
  if (Options & kEventsLogInMainThread) {
    RunSynchroMethod({}, true, [this, level, line](TTaskParams&) { InfoProcessor->ProcessInfo(this, level, line); });
    return;
  }
  InfoProcessor->ProcessInfo(this, level, line);
}

uint8_t TEventsThread::LogLevel() const {
  std::lock_guard lock(logMutex_);
  return logLevel_;
}

std::string TEventsThread::LogText() const {
  std::lock_guard lock(logMutex_);
  return logText_;
}

void TEventsThread::Execute() {
  try {
    NameThreadForDebugger(static_cast<uint32_t>(gettid()), "eventsThread.TEventsThread.execute (" + EventName + ")");
    std::string mutexName;
    if (!(Options & kEventsNoMutex)) {
      mutexName = EventMutexName(EventName);
      if (!Mutexes().TryAcquire(mutexName)) {
        Log(2, "other event instance is runnig, no job will be done");
        return;
      }
      Log(2, "event mutex acquired");
    }
    HeldMutex held(mutexName);
    if (Initializer) Initializer->Initialize(this);
    Log(2, "started");
    try {
      DoEvent();
    } catch (const Exception& e) {
      Log(1, "scheduledEvent exception: " + e.Message());
    }
    Log(2, "finished");
    if (OnEventDone) OnEventDone(this);
    if (Initializer) Initializer->Finalize(this);
    if (held.Release()) Log(2, "event mutex released");
  } catch (const std::exception& e) {
    try {
      Log(1, std::string("scheduledEventThread exception: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace vq

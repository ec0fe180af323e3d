// One-shot worker threads that do one job for a named event. Two workers of
// the same event name never do the job at the same time in one process: the
// second gives up at once. Progress goes as log lines to an optional
// processor. The scheduler of eventssheduler.h starts them; a worker object
// is driven by its own thread, the others only ask it to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vq {

class TEventsThread;

// Receives the log lines of workers (from their threads unless they deliver
// in the main thread).
class iEventsInfoProcessor {
 public:
  virtual ~iEventsInfoProcessor() = default;
  virtual void ProcessInfo(TEventsThread* thread, uint8_t level, const std::string& text) = 0;
};

// Prepares and cleans up around a worker's job, in the worker's thread.
class iEventsInfoInitializer {
 public:
  virtual ~iEventsInfoInitializer() = default;
  virtual void Initialize(TEventsThread* thread) = 0;
  virtual void Finalize(TEventsThread* thread) = 0;
};

// Worker options.
inline constexpr uint32_t kEventsLogInMainThread = 1;  // log lines through the main thread
inline constexpr uint32_t kEventsNoMutex = 2;          // no per-name exclusion

class TEventsThread {
 public:
  // Raises EAssertionFailed "TEventsThread.create: event name is empty".
  TEventsThread(const std::string& eventName, uint32_t options);
  virtual ~TEventsThread();
  TEventsThread(const TEventsThread&) = delete;
  TEventsThread& operator=(const TEventsThread&) = delete;

  // The thread body: takes the event's exclusion, runs DoEvent between
  // Initialize and Finalize, logs its progress. Never raises.
  void Execute();
  // Logs "Shutdown request" at level 2 and asks the job to stop.
  void Shutdown();
  // The terminate request; DoEvent should look at Terminated().
  virtual void Stop();
  bool Terminated() const { return terminated_.load(); }
  // LogText := "Event '<name>' log: <text>", handed to InfoProcessor.
  void Log(uint8_t level, const std::string& text);
  // The last line logged and its level.
  uint8_t LogLevel() const;
  std::string LogText() const;

  const std::string EventName;
  const uint32_t Options;
  std::shared_ptr<iEventsInfoProcessor> InfoProcessor;
  std::shared_ptr<iEventsInfoInitializer> Initializer;
  // Called after the job, in the worker's thread.
  std::function<void(TEventsThread*)> OnEventDone;

 protected:
  // The job itself.
  virtual void DoEvent() = 0;

 private:
  std::atomic<bool> terminated_{false};
  // Shutdown logs from the thread that drops the event, while the worker's
  // own thread may be logging too.
  mutable std::mutex logMutex_;
  uint8_t logLevel_ = 0;
  std::string logText_;
};

// The name of the exclusion of an event: "%.8x-eventMutex-%s" of the process id and the event name.
std::string EventMutexName(const std::string& eventName);

}  // namespace vq

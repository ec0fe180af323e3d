// Work that runs on its own at given times: a scheduler keeps named events,
// each with a period that says when it is next due, and one scheduler thread
// that sleeps until the next event is due (or an event-based period is
// signalled) and then starts a fresh worker of the event's kind. No event
// fires more often than every 30 seconds by time. Time comes from the
// injectable clock. Schedulers are registered by name ("MainSheduler").
// A scheduler is safe for concurrent use: its lock guards its events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/eventsthread.h"
#include "rtl/datetime.h"

namespace vq {

// The scheduler's present moment: the wall clock at first use moved on by the
// injectable clock, so that tests drive it with a manual clock.
TDateTime SchedulerNow();

// When an event is next due.
class TSheduledPeriod {
 public:
  virtual ~TSheduledPeriod() = default;
  // 0: never.
  virtual TDateTime NextTime(TDateTime from);
};

// Due Period milliseconds after the last run.
class TIntervalPeriod : public TSheduledPeriod {
 public:
  explicit TIntervalPeriod(int64_t periodMs) : Period(periodMs < 0 ? 0 : periodMs) {}
  TDateTime NextTime(TDateTime from) override;
  const int64_t Period;
};

// Due when its event is signalled (never by time). The event resets itself
// when the scheduler takes it.
class TEvtBasedPeriod : public TSheduledPeriod {
 public:
  TDateTime NextTime(TDateTime from) override;
  // Signals the event: the scheduler fires it soon.
  void SetEvent();
  // Takes the signal; true when it was set.
  bool TakeSignal();
  bool Signalled() const { return signalled_.load(); }

 private:
  std::atomic<bool> signalled_{false};
};

// Makes the worker of an event.
using TEventsThreadClass = std::function<std::unique_ptr<TEventsThread>(const std::string& name, uint32_t options)>;

// The class of worker T (constructed from name and options).
template <class T>
TEventsThreadClass EventsThreadClassOf() {
  return [](const std::string& name, uint32_t options) { return std::make_unique<T>(name, options); };
}

class TSheduledEvent {
 public:
  ~TSheduledEvent();  // asks its running workers to shut down

  std::unique_ptr<TSheduledPeriod> Period;
  TDateTime NextTime{};  // 0: not timed
  TEventsThreadClass ThreadClass;
  TDateTime LastTime{}, FiredTime{}, FinishedTime{};
  std::string Name;
  uint32_t Options = 0;
  std::shared_ptr<iEventsInfoInitializer> Initializer;
  std::shared_ptr<iEventsInfoProcessor> InfoProcessor;
  std::string Description;

  // The running workers; a worker removes itself when it ends, also after
  // its event is gone.
  struct TWorkerList {
    std::mutex Lock;
    std::vector<TEventsThread*> Items;
  };
  const std::shared_ptr<TWorkerList> Threads = std::make_shared<TWorkerList>();
};

class TEventsSheduler {
 public:
  // Creates the events and starts the scheduler thread.
  TEventsSheduler();
  // Stops the scheduler thread, frees the events (asking their workers to
  // stop) and waits for the workers to end.
  ~TEventsSheduler();
  TEventsSheduler(const TEventsSheduler&) = delete;
  TEventsSheduler& operator=(const TEventsSheduler&) = delete;

  // Adds an event (LastTime now, the scheduler's InfoProcessor), computes its
  // NextTime and wakes the scheduler thread. The caller may then set more fields.
  std::shared_ptr<TSheduledEvent> AddEvent(const std::string& name, TEventsThreadClass threadClass,
                                           std::unique_ptr<TSheduledPeriod> period);
  // Deletes the first event of that name (compared ignoring case) and wakes
  // the scheduler thread.
  void RemoveEvent(const std::string& name);
  // Fires an event now: OnEventFired, LastTime and FiredTime := now, a worker,
  // NextTime again. Raises EAssertionFailed "TEventsSheduler.fireEvent: event
  // not found" when the event is no longer in the collection.
  void FireEvent(const std::shared_ptr<TSheduledEvent>& event);
  // The event of that name, or null.
  std::shared_ptr<TSheduledEvent> FindEvent(const std::string& name);
  // The names of the events, in the order they were added.
  std::vector<std::string> EventNames();
  // Holds the event list for a series of changes by the calling thread, so
  // the scheduler thread sees them only together; EndUpdate wakes it. Nothing
  // in between may wait for another task.
  void BeginUpdate();
  void EndUpdate();

  // Called under the scheduler's lock when an event fires.
  std::function<void(TEventsSheduler*, TSheduledEvent*)> OnEventFired;
  std::shared_ptr<iEventsInfoProcessor> InfoProcessor;

  // The due time of an event from its LastTime: never within 30 seconds of it.
  static void ComputeNextTime(TSheduledEvent& event);

  int QuickFires() const { return quickFires_.load(); }
  static constexpr int MaxQuickFires = 10;

 private:
  void Run();
  void Wake();
  void StartWorker(const std::shared_ptr<TSheduledEvent>& event);

  std::recursive_mutex lock_;
  std::vector<std::shared_ptr<TSheduledEvent>> events_;
  std::atomic<int> quickFires_{0};
  TDateTime lastFireTime_{};

  struct Workers;
  std::shared_ptr<Workers> workers_;
  bool wakeSignal_ = false;
  bool terminated_ = false;
  std::thread thread_;
};

// The registered scheduler of that name (ignoring case), created on first request.
TEventsSheduler& GetSheduler(const std::string& name);

}  // namespace vq

#include "core/system/eventssheduler.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/values/stdtypes.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kSource = "common.lib/eventsSheduler";
constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kMaxWaitMs = 30000;
constexpr int kMaxFiredHandles = 20;

int64_t DaysToMs(double days) { return std::llround(days * kMsPerDay); }

// Every scheduler thread waits here; wakes and event-based periods notify it.
struct WaitHub {
  std::mutex mutex;
  std::condition_variable cv;
};
WaitHub& Hub() {
  static WaitHub hub;
  return hub;
}

TDateTime Never() { return EncodeDate(9999, 4, 1); }

}  // namespace

TDateTime SchedulerNow() {
  static std::mutex mutex;
  static const Clock* baseClock = nullptr;
  static int64_t baseMs = 0;
  static TDateTime baseTime{};
  std::lock_guard lock(mutex);
  Clock& clock = CurrentClock();
  if (&clock != baseClock) {
    baseClock = &clock;
    baseMs = clock.NowMs();
    baseTime = Now();
  }
  return baseTime + static_cast<double>(clock.NowMs() - baseMs) / kMsPerDay;
}

TDateTime TSheduledPeriod::NextTime(TDateTime) { return TDateTime(0.0); }
TDateTime TIntervalPeriod::NextTime(TDateTime from) { return from + static_cast<double>(Period) / kMsPerDay; }
TDateTime TEvtBasedPeriod::NextTime(TDateTime) { return Never(); }

void TEvtBasedPeriod::SetEvent() {
  std::lock_guard lock(Hub().mutex);
  signalled_.store(true);
  Hub().cv.notify_all();
}

bool TEvtBasedPeriod::TakeSignal() { return signalled_.exchange(false); }

TSheduledEvent::~TSheduledEvent() {
  std::lock_guard lock(Threads->Lock);
  for (TEventsThread* t : Threads->Items) t->Shutdown();
}

// Workers still running, so the scheduler can wait for them when it goes.
struct TEventsSheduler::Workers {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

TEventsSheduler::TEventsSheduler() : workers_(std::make_shared<Workers>()) {
  thread_ = std::thread([this] { Run(); });
}

TEventsSheduler::~TEventsSheduler() {
  {
    std::lock_guard lock(Hub().mutex);
    terminated_ = true;
    Hub().cv.notify_all();
  }
  thread_.join();
  {
    std::lock_guard lock(lock_);
    events_.clear();
  }
  std::unique_lock lock(workers_->mutex);
  workers_->cv.wait(lock, [&] { return workers_->count == 0; });
}

void TEventsSheduler::Wake() {
  std::lock_guard lock(Hub().mutex);
  wakeSignal_ = true;
  Hub().cv.notify_all();
}

void TEventsSheduler::ComputeNextTime(TSheduledEvent& event) {
  TDateTime t = event.Period ? event.Period->NextTime(event.LastTime) : TDateTime(0.0);
  if (std::llabs(DaysToMs(t - event.LastTime)) <= kMaxWaitMs) t = event.LastTime + kMaxWaitMs / kMsPerDay;
  event.NextTime = t;
}

std::shared_ptr<TSheduledEvent> TEventsSheduler::AddEvent(const std::string& name, TEventsThreadClass threadClass,
                                                          std::unique_ptr<TSheduledPeriod> period) {
  auto event = std::make_shared<TSheduledEvent>();
  {
    std::lock_guard lock(lock_);
    event->Name = name;
    event->LastTime = SchedulerNow();
    event->Period = std::move(period);
    event->ThreadClass = std::move(threadClass);
    event->InfoProcessor = InfoProcessor;
    ComputeNextTime(*event);
    events_.push_back(event);
  }
  Wake();
  return event;
}

void TEventsSheduler::RemoveEvent(const std::string& name) {
  std::shared_ptr<TSheduledEvent> removed;
  {
    std::lock_guard lock(lock_);
    auto it = std::find_if(events_.begin(), events_.end(), [&](const auto& e) { return SameText(e->Name, name); });
    if (it != events_.end()) {
      removed = *it;
      events_.erase(it);
    }
  }
  removed.reset();
  Wake();
}

std::shared_ptr<TSheduledEvent> TEventsSheduler::FindEvent(const std::string& name) {
  std::lock_guard lock(lock_);
  for (const auto& e : events_)
    if (SameText(e->Name, name)) return e;
  return nullptr;
}

std::vector<std::string> TEventsSheduler::EventNames() {
  std::lock_guard lock(lock_);
  std::vector<std::string> names;
  names.reserve(events_.size());
  for (const auto& e : events_) names.push_back(e->Name);
  return names;
}

void TEventsSheduler::BeginUpdate() { lock_.lock(); }

void TEventsSheduler::EndUpdate() {
  lock_.unlock();
  Wake();
}

void TEventsSheduler::FireEvent(const std::shared_ptr<TSheduledEvent>& event) {
  std::lock_guard lock(lock_);
  if (std::find(events_.begin(), events_.end(), event) == events_.end())
    AssertFailed("TEventsSheduler.fireEvent: event not found", kSource, __LINE__);
  if (OnEventFired) OnEventFired(this, event.get());
  event->LastTime = event->FiredTime = SchedulerNow();
  StartWorker(event);
  ComputeNextTime(*event);
}

void TEventsSheduler::StartWorker(const std::shared_ptr<TSheduledEvent>& event) {
  if (!event->ThreadClass) return;
  std::unique_ptr<TEventsThread> worker = event->ThreadClass(event->Name, event->Options);
  if (!worker) return;
  worker->InfoProcessor = event->InfoProcessor;
  worker->Initializer = event->Initializer;
  std::weak_ptr<TSheduledEvent> weak = event;
  worker->OnEventDone = [weak](TEventsThread*) {
    if (auto e = weak.lock()) e->FinishedTime = SchedulerNow();
  };
  auto list = event->Threads;
  {
    std::lock_guard lock(list->Lock);
    list->Items.push_back(worker.get());
  }
  {
    std::lock_guard lock(workers_->mutex);
    ++workers_->count;
  }
  std::thread([w = std::move(worker), list, workers = workers_]() mutable {
    w->Execute();
    {
      std::lock_guard lock(list->Lock);
      std::erase(list->Items, w.get());
    }
    w.reset();
    std::lock_guard lock(workers->mutex);
    --workers->count;
    workers->cv.notify_all();
  }).detach();
}

void TEventsSheduler::Run() {
  NameThreadForDebugger(static_cast<uint32_t>(gettid()), "eventsSheduler.TShedulerThread.Execute");
  for (;;) {
    // Prepare: the next timed event behind the timer, then the event-based ones.
    std::vector<std::shared_ptr<TSheduledEvent>> waitList;
    std::vector<TEvtBasedPeriod*> handles;
    std::shared_ptr<TSheduledEvent> timed;
    {
      std::lock_guard lock(lock_);
      for (const auto& e : events_)
        if (e->NextTime != TDateTime(0.0) && (!timed || e->NextTime <= timed->NextTime)) timed = e;
      waitList.push_back(timed);
      for (const auto& e : events_)
        if (auto* p = dynamic_cast<TEvtBasedPeriod*>(e->Period.get())) {
          waitList.push_back(e);
          handles.push_back(p);
        }
    }
    TDateTime due = timed ? timed->NextTime : Never();
    if (quickFires_.load() >= MaxQuickFires) due += 1000 / kMsPerDay;
    const int64_t untilDue = std::max<int64_t>(0, DaysToMs(due - SchedulerNow()));

    // Wait for the wake, the timer or an event-based period, at most 30 seconds.
    int signalled = 0;  // 0: wake or time-out; 1: the timer; 2..: event-based periods
    {
      std::unique_lock lock(Hub().mutex);
      auto ready = [&] {
        if (terminated_ || wakeSignal_) return true;
        for (auto* h : handles)
          if (h->Signalled()) return true;
        return false;
      };
      const bool woken = ClockWait(lock, Hub().cv, std::min<int64_t>(kMaxWaitMs, untilDue), ready);
      if (terminated_) return;
      if (wakeSignal_) {
        wakeSignal_ = false;
        continue;
      }
      if (!woken && untilDue <= kMaxWaitMs) {
        signalled = 1;
      } else {
        for (size_t i = 0; i < handles.size(); ++i)
          if (handles[i]->TakeSignal()) {
            signalled = static_cast<int>(i) + 2;
            break;
          }
      }
    }
    if (signalled == 0 || signalled > kMaxFiredHandles) continue;
    const auto& event = waitList[static_cast<size_t>(signalled - 1)];
    if (!event) continue;
    // Counted before the fire, so whoever the fire tells sees the count.
    const TDateTime now = SchedulerNow();
    if (DaysToMs(now - lastFireTime_) > 1000)
      quickFires_.store(0);
    else
      quickFires_.fetch_add(1);
    lastFireTime_ = now;
    try {
      FireEvent(event);
    } catch (const Exception&) {
      // Removed meanwhile: the next round sees the collection as it is now.
    }
  }
}

TEventsSheduler& GetSheduler(const std::string& name) {
  // Made before the schedulers, so it is destroyed after them: at exit their
  // threads wake and end through it.
  static WaitHub& hub = Hub();
  (void)hub;
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<TEventsSheduler>> schedulers;
  std::lock_guard lock(mutex);
  auto& slot = schedulers[UpperCase(name)];
  if (!slot) slot = std::make_unique<TEventsSheduler>();
  return *slot;
}

}  // namespace vq

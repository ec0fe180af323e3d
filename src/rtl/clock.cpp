#include "rtl/clock.h"
#include "rtl/clockwait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "rtl/sysutils.h"

namespace vq {

int64_t SteadyClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SteadyClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                            const std::function<bool()>& ready) {
  if (deadlineMs < 0) {
    cv.wait(lock, ready);
    return true;
  }
  auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadlineMs));
  return cv.wait_until(lock, deadline, ready);
}

TDateTime Clock::Now() const { return SystemNow(); }

int64_t FixedDateClock::NowMs() const { return steady_.NowMs(); }

bool FixedDateClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                               const std::function<bool()>& ready) {
  return steady_.WaitUntil(lock, cv, deadlineMs, ready);
}

void FixedDateClock::SetDate(TDateTime date) {
  std::lock_guard<std::mutex> lock(mutex_);
  date_ = date;
}

TDateTime FixedDateClock::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return date_;
}

int64_t ManualClock::NowMs() const { return now_.load(); }

void ManualClock::SetDate(TDateTime date) {
  std::lock_guard<std::mutex> lock(registry_);
  date_.emplace(date, now_.load());
}

TDateTime ManualClock::Now() const {
  std::lock_guard<std::mutex> lock(registry_);
  if (!date_) return Clock::Now();
  constexpr double kMsPerDay = 86400000.0;
  return date_->first + double(now_.load() - date_->second) / kMsPerDay;
}

bool ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                            const std::function<bool()>& ready) {
  auto expired = [&] { return deadlineMs >= 0 && now_.load() >= deadlineMs; };
  if (ready()) return true;
  if (expired()) return false;
  if (deadlineMs < 0) {
    cv.wait(lock, ready);
    return true;
  }
  // Registration happens without the waiter's mutex so that Advance may take
  // the registry first and the waiter's mutex second without deadlock.
  lock.unlock();
  std::list<Waiter>::iterator self;
  uint64_t published;
  {
    std::lock_guard<std::mutex> g(registry_);
    published = advances_.load();
    self = waiters_.insert(waiters_.end(), Waiter{lock.mutex(), &cv, deadlineMs, published});
  }
  registryChanged_.notify_all();
  lock.lock();
  bool result = false;
  for (;;) {
    // Read before the deadline check: Advance moves now_ first, so a wait
    // that sees this Advance also sees its time.
    const uint64_t advance = advances_.load();
    if (ready()) {
      result = true;
      break;
    }
    if (expired()) break;
    if (advance != published) {
      // Published with the registry only, which is never taken after the
      // waiter's mutex; the loop checks again before it blocks.
      lock.unlock();
      {
        std::lock_guard<std::mutex> g(registry_);
        self->checkedAdvance = advance;
      }
      registryChanged_.notify_all();
      published = advance;
      lock.lock();
      continue;
    }
    cv.wait(lock);
  }
  lock.unlock();
  {
    std::lock_guard<std::mutex> g(registry_);
    waiters_.erase(self);
  }
  registryChanged_.notify_all();
  lock.lock();
  return result || ready();
}

void ManualClock::Advance(int64_t ms) {
  {
    std::lock_guard<std::mutex> g(registry_);
    now_ += ms;
    ++advances_;
    for (auto& w : waiters_) {
      std::lock_guard<std::mutex> wg(*w.mutex);
      w.cv->notify_all();
    }
  }
  registryChanged_.notify_all();
}

int ManualClock::PendingLocked() const {
  const int64_t now = now_.load();
  int pending = 0;
  for (const Waiter& w : waiters_)
    if (w.deadlineMs > now) ++pending;
  return pending;
}

int ManualClock::TimedWaiters() const {
  std::lock_guard<std::mutex> g(registry_);
  return PendingLocked();
}

void ManualClock::WaitForTimedWaiters(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(registry_);
  if (!registryChanged_.wait_for(g, timeout, [&] { return PendingLocked() >= count; }))
    throw Exception("ManualClock: waited " + std::to_string(timeout.count()) + " ms for " + std::to_string(count) +
                    " timed waits, " + std::to_string(PendingLocked()) + " came");
}

bool ManualClock::WaitForWaiterUntil(int64_t deadlineMs, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(registry_);
  return registryChanged_.wait_for(g, timeout, [&] {
    const uint64_t advance = advances_.load();
    for (const Waiter& w : waiters_)
      if (w.deadlineMs == deadlineMs && w.checkedAdvance == advance) return true;
    return false;
  });
}

namespace {

// The one clock holder. Every ClockWait registers here with the mutex and
// condition it waits on, so an installation can wake it and see it leave
// the clock it replaces.
struct ClockWaitRecord {
  std::mutex* mutex;
  std::condition_variable* cv;
  Clock* clock;
};

struct ClockHolder {
  SteadyClock steady;
  std::atomic<Clock*> clock{&steady};
  // Bumped by each installation; a wait that sees it move starts over.
  std::atomic<uint64_t> generation{0};
  std::mutex m;
  std::condition_variable waitLeft;
  std::list<ClockWaitRecord> waits;
};

ClockHolder& Holder() {
  // Never destroyed: threads still waiting at exit may use it.
  static ClockHolder* holder = new ClockHolder;
  return *holder;
}

}  // namespace

Clock& CurrentClock() { return *Holder().clock.load(); }

void SetCurrentClock(Clock* clock) {
  ClockHolder& h = Holder();
  Clock* next = clock ? clock : &h.steady;
  std::unique_lock<std::mutex> g(h.m);
  Clock* previous = h.clock.exchange(next);
  if (previous == next) return;
  ++h.generation;
  // Mutex second, as ClockWait registers without it: the wait either sees
  // the new generation before it blocks or receives this notification.
  for (ClockWaitRecord& w : h.waits) {
    std::lock_guard<std::mutex> wg(*w.mutex);
    w.cv->notify_all();
  }
  h.waitLeft.wait(g, [&] {
    for (const ClockWaitRecord& w : h.waits)
      if (w.clock == previous) return false;
    return true;
  });
}

bool ClockWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t timeoutMs,
               const std::function<bool()>& ready) {
  if (ready()) return true;
  if (timeoutMs == 0) return false;
  if (timeoutMs < 0) {
    // No deadline: no clock is asked, so an installation has nothing to tell
    // this wait, and it skips the holder's mutex that every timed wait takes.
    cv.wait(lock, ready);
    return true;
  }
  ClockHolder& h = Holder();
  int64_t left = timeoutMs;
  for (;;) {
    // The holder's mutex is never taken with the waiter's held.
    lock.unlock();
    std::list<ClockWaitRecord>::iterator self;
    Clock* clock;
    uint64_t generation;
    {
      std::lock_guard<std::mutex> g(h.m);
      clock = h.clock.load();
      generation = h.generation.load();
      self = h.waits.insert(h.waits.end(), ClockWaitRecord{lock.mutex(), &cv, clock});
    }
    lock.lock();
    const int64_t start = clock->NowMs();
    // ready() may take what it waits for (a wait object's signal): once it
    // has answered true it is not asked again.
    bool done = false;
    bool swapped = false;
    clock->WaitUntil(lock, cv, start + left, [&] {
      if (ready()) return done = true;
      swapped = h.generation.load() != generation;
      return swapped;
    });
    // Still registered, so the clock is still alive here.
    left = std::max<int64_t>(0, left - (clock->NowMs() - start));
    lock.unlock();
    {
      std::lock_guard<std::mutex> g(h.m);
      h.waits.erase(self);
    }
    h.waitLeft.notify_all();
    lock.lock();
    if (done) return true;
    if (!swapped || left == 0) return ready();
  }
}

void ClockSleep(int64_t ms) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  ClockWait(lock, cv, ms > 0 ? ms : 0, [] { return false; });
}

uint32_t GetTickCount() { return static_cast<uint32_t>(CurrentClock().NowMs()); }

int32_t TickCountDiff(uint32_t start, uint32_t now) { return static_cast<int32_t>(now - start); }

}  // namespace vq

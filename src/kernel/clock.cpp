#include "kernel/clock.h"

#include <atomic>
#include <chrono>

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

int64_t ManualClock::NowMs() const { return now_.load(); }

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
  {
    std::lock_guard<std::mutex> g(registry_);
    self = waiters_.insert(waiters_.end(), Waiter{lock.mutex(), &cv, deadlineMs});
  }
  registryChanged_.notify_all();
  lock.lock();
  while (!ready() && !expired()) cv.wait(lock);
  bool result = ready();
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

void ManualClock::WaitForTimedWaiters(int count) const {
  std::unique_lock<std::mutex> g(registry_);
  registryChanged_.wait(g, [&] { return PendingLocked() >= count; });
}

namespace {
SteadyClock gSteady;
std::atomic<Clock*> gClock{&gSteady};
}  // namespace

Clock& CurrentClock() { return *gClock.load(); }

void SetCurrentClock(Clock* clock) { gClock.store(clock ? clock : &gSteady); }

void ClockSleep(int64_t ms) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  Clock& clock = CurrentClock();
  clock.WaitUntil(lock, cv, clock.NowMs() + (ms > 0 ? ms : 0), [] { return false; });
}

uint32_t GetTickCount() { return static_cast<uint32_t>(CurrentClock().NowMs()); }

int32_t TickCountDiff(uint32_t start, uint32_t now) { return static_cast<int32_t>(now - start); }

}  // namespace vq

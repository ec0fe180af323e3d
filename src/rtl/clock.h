// The one clock of the system: every time-out and every date (Now, Date, Time)
// reads it. Production code uses the steady clock and the system's date; tests
// install a ManualClock and advance it, which wakes the waiters whose
// deadlines have passed without any real sleeping, or a FixedDateClock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "rtl/datetime.h"

namespace vq {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds on a monotonic scale with an arbitrary origin.
  virtual int64_t NowMs() const = 0;

  // Waits on cv (lock held on entry and on return) until ready() holds or
  // NowMs() reaches deadlineMs; a negative deadline never expires. Returns
  // ready(). Whoever makes ready() true must notify cv under lock's mutex.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                         const std::function<bool()>& ready) = 0;

  // The date and time of day; the system's unless the clock was given one.
  virtual TDateTime Now() const;
};

// The real monotonic clock.
class SteadyClock final : public Clock {
 public:
  int64_t NowMs() const override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& ready) override;
};

// The steady clock's time with the date a test gives: for code that reads the
// date while its waits run in real time.
class FixedDateClock final : public Clock {
 public:
  explicit FixedDateClock(TDateTime date) : date_(date) {}

  int64_t NowMs() const override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& ready) override;

  void SetDate(TDateTime date);
  TDateTime Now() const override;

 private:
  SteadyClock steady_;
  mutable std::mutex mutex_;
  TDateTime date_;
};

// A clock that moves only when a test advances it. Advance wakes every
// waiter so that expired deadlines end their waits at once.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMs = 1000000) : now_(startMs) {}

  int64_t NowMs() const override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& ready) override;

  // Moves time forward and wakes all timed waiters. Must not be called while
  // holding the mutex of any waiter.
  void Advance(int64_t ms);

  // From now on Now() answers date, moving on as Advance moves the clock.
  void SetDate(TDateTime date);
  TDateTime Now() const override;

  // Number of waits blocked with a deadline still ahead. A wait whose
  // deadline Advance has passed no longer counts, even before its thread has
  // woken: a test advancing again must wait for the next wait.
  int TimedWaiters() const;

  // Blocks until at least count waits with a deadline still ahead are
  // blocked, so a test can advance time exactly when the waiters are in place.
  // Raises Exception once timeout of real time has passed without them, so a
  // test fails naming what it waited for instead of hanging.
  void WaitForTimedWaiters(int count, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

  // Blocks until a wait whose deadline is deadlineMs is blocked and has
  // re-checked its condition since the last Advance: a wait that outlived an
  // Advance shows as such, not merely as not yet woken. False once timeout of
  // real time has passed without it, so a test fails instead of hanging.
  bool WaitForWaiterUntil(int64_t deadlineMs, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
    int64_t deadlineMs;
    // The Advance this wait last re-checked after.
    uint64_t checkedAdvance;
  };
  int PendingLocked() const;
  mutable std::mutex registry_;
  mutable std::condition_variable registryChanged_;
  std::list<Waiter> waiters_;
  std::atomic<int64_t> now_;
  // Counts the Advance calls; moved under registry_ after now_.
  std::atomic<uint64_t> advances_{0};
  // The date SetDate gave and the clock's time then; no date: the system's.
  std::optional<std::pair<TDateTime, int64_t>> date_;
};

// The process-wide clock; the steady clock unless one is installed.
Clock& CurrentClock();

// Installs clock (nullptr restores the steady clock). The clock must outlive
// its installation; install it before any waits start.
void SetCurrentClock(Clock* clock);

// Installs a clock for the lifetime of the scope.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(&CurrentClock()) { SetCurrentClock(&clock); }
  ~ScopedClock() { SetCurrentClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// Fixes the date every reader sees for the lifetime of the scope; waits run in
// real time.
class ScopedDate {
 public:
  explicit ScopedDate(TDateTime date) : clock_(date), use_(clock_) {}
  void Set(TDateTime date) { clock_.SetDate(date); }

 private:
  FixedDateClock clock_;
  ScopedClock use_;
};

// Blocks the calling thread for ms milliseconds of the current clock.
void ClockSleep(int64_t ms);

// Milliseconds as a 32-bit tick count that wraps, from the current clock.
uint32_t GetTickCount();

// The signed 32-bit difference now - start of two tick counts.
int32_t TickCountDiff(uint32_t start, uint32_t now);

}  // namespace vq

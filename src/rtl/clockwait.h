// Waits on the process clock that outlive a clock installation: a thread that
// may still wait when a test swaps its clock out (a window's status thread, a
// cache's writer) waits here, never on a Clock it read once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vq {

// Waits on cv (lock held on entry and on return) until ready() holds or
// timeoutMs of the process clock pass (negative: no limit); returns ready().
// The clock is read through its holder: when SetCurrentClock installs
// another one meanwhile, the wait goes on with the time it had left on the
// new clock, and SetCurrentClock returns only once no wait is left on the
// clock it replaced, so that clock may go at once. ready() is not asked
// again once it has answered true (it may take what it waits for). Whoever
// makes ready() true must notify cv under lock's mutex; SetCurrentClock must
// not be called with the mutex of any such wait held.
bool ClockWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t timeoutMs,
               const std::function<bool()>& ready);

}  // namespace vq

#include "kernel/waitobjects.h"

#include <condition_variable>
#include <mutex>

#include "rtl/clockwait.h"

namespace vq {

// One lock and one condition for all wait objects: waits are rare and short,
// and a wait on several objects needs them consistent at once.
struct WaitState {
  std::mutex m;
  std::condition_variable changed;
};

WaitState& State() {
  static WaitState state;
  return state;
}

// Ends with its thread: expires the token mutexes keep of their owner and
// signals the thread's exit object.
struct ThreadLife {
  std::shared_ptr<void> token = std::make_shared<int>(0);
  std::shared_ptr<TThreadExitObject> exit{new TThreadExitObject};
  ~ThreadLife() {
    std::lock_guard<std::mutex> lock(State().m);
    token.reset();
    exit->ended_ = true;
    State().changed.notify_all();
  }
};

namespace {
thread_local ThreadLife tLife;
}  // namespace

TEventObject::TEventObject(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

void TEventObject::SetEvent() {
  std::lock_guard<std::mutex> lock(State().m);
  signalled_ = true;
  State().changed.notify_all();
}

void TEventObject::ResetEvent() {
  std::lock_guard<std::mutex> lock(State().m);
  signalled_ = false;
}

int TEventObject::TryTake() {
  if (!signalled_) return -1;
  if (!manualReset_) signalled_ = false;
  return 0;
}

TMutexObject::TMutexObject(bool initialOwner) {
  if (initialOwner) {
    owner_ = tLife.token;
    depth_ = 1;
  }
}

bool TMutexObject::ReleaseMutex() {
  std::lock_guard<std::mutex> lock(State().m);
  if (depth_ == 0 || owner_.lock() != tLife.token) return false;
  if (--depth_ == 0) {
    owner_.reset();
    State().changed.notify_all();
  }
  return true;
}

int TMutexObject::TryTake() {
  std::shared_ptr<void> owner = owner_.lock();
  if (depth_ > 0 && owner == tLife.token) {
    ++depth_;
    return 0;
  }
  bool abandoned = depth_ > 0 && !owner;
  if (depth_ > 0 && owner) return -1;
  owner_ = tLife.token;
  depth_ = 1;
  return abandoned ? 1 : 0;
}

std::shared_ptr<TThreadExitObject> TThreadExitObject::OfCurrentThread() { return tLife.exit; }

int TThreadExitObject::TryTake() { return ended_ ? 0 : -1; }

int32_t WaitForAnyObject(std::span<TWaitObject* const> objects, int32_t timeOut) {
  if (objects.empty()) return WAIT_FAILED;
  for (TWaitObject* o : objects)
    if (!o) return WAIT_FAILED;
  int32_t result = WAIT_TIMEOUT;
  std::unique_lock<std::mutex> lock(State().m);
  ClockWait(lock, State().changed, timeOut < 0 ? -1 : timeOut, [&] {
    for (size_t i = 0; i < objects.size(); ++i) {
      int taken = objects[i]->TryTake();
      if (taken >= 0) {
        result = static_cast<int32_t>(i) + (taken ? WAIT_ABANDONED_0 : 0);
        return true;
      }
    }
    return false;
  });
  return result;
}

}  // namespace vq

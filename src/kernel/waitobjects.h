// Objects a thread waits for, any of several at once: events, mutexes and
// thread exits. A wait answers the index of the object that ended it, 128 +
// index for a mutex whose owning thread ended without releasing it, 258 for
// a time-out and -1 for a failure. Time-outs read the current clock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace vq {

inline constexpr int32_t WAIT_ABANDONED_0 = 128;
inline constexpr int32_t WAIT_TIMEOUT = 258;
inline constexpr int32_t WAIT_FAILED = -1;

class TWaitObject {
 public:
  virtual ~TWaitObject() = default;
  TWaitObject(const TWaitObject&) = delete;
  TWaitObject& operator=(const TWaitObject&) = delete;

 protected:
  TWaitObject() = default;
  // Under the wait lock: 0 when signalled (and taken by the caller), 1 when
  // taken as an abandoned mutex, -1 when not signalled.
  virtual int TryTake() = 0;
  friend int32_t WaitForAnyObject(std::span<TWaitObject* const> objects, int32_t timeOut);
};

// An event, reset by hand or by the one wait it ends.
class TEventObject final : public TWaitObject {
 public:
  TEventObject(bool manualReset, bool initialState);
  void SetEvent();
  void ResetEvent();

 private:
  int TryTake() override;
  bool manualReset_;
  bool signalled_;
};

// A recursive mutex owned by a thread. A wait that takes it owns it.
class TMutexObject final : public TWaitObject {
 public:
  explicit TMutexObject(bool initialOwner);
  // False when the calling thread does not own it.
  bool ReleaseMutex();

 private:
  int TryTake() override;
  std::weak_ptr<void> owner_;  // the owning thread's life token
  int depth_ = 0;
};

// Signalled for good once its thread has ended.
class TThreadExitObject final : public TWaitObject {
 public:
  // The object of the calling thread.
  static std::shared_ptr<TThreadExitObject> OfCurrentThread();

 private:
  TThreadExitObject() = default;
  friend struct ThreadLife;
  int TryTake() override;
  bool ended_ = false;
};

// Waits until one of objects is signalled, in order of preference, or
// timeOut ms pass (-1: no limit); see the results above. Null entries or an
// empty list fail.
int32_t WaitForAnyObject(std::span<TWaitObject* const> objects, int32_t timeOut);

}  // namespace vq

#include "rtl/hook.h"

#include <mutex>
#include <vector>

namespace vq {

namespace {

std::mutex& HooksLock() {
  static std::mutex lock;
  return lock;
}

// Hooks live in static storage; the list only ever grows.
std::vector<detail::THookBase*>& SetHooks() {
  static std::vector<detail::THookBase*> hooks;
  return hooks;
}

}  // namespace

void detail::THookBase::Enlist() {
  std::lock_guard lock(HooksLock());
  if (enlisted_) return;
  enlisted_ = true;
  SetHooks().push_back(this);
}

void ResetHooks() {
  std::lock_guard lock(HooksLock());
  for (detail::THookBase* hook : SetHooks()) hook->Reset();
}

}  // namespace vq

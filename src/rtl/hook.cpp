#include "rtl/hook.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "rtl/processstate.h"
#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"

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

struct TRequiredEntry {
  const char* Name;
  std::function<bool()> IsSet;
  TRequiredOf Of;
};

// Filled by the static initialisers of the required hooks.
std::vector<TRequiredEntry>& RequiredHooks() {
  static std::vector<TRequiredEntry> hooks;
  return hooks;
}

// Filled by the static initialisers of the libraries that keep process state.
std::vector<void (*)()>& StateResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

TProcessStateReset::TProcessStateReset(void (*reset)()) {
  std::lock_guard lock(HooksLock());
  StateResets().push_back(reset);
}

void ResetProcessState() {
  std::vector<void (*)()> resets;
  {
    std::lock_guard lock(HooksLock());
    resets = StateResets();
  }
  for (void (*reset)() : resets) reset();
  ResetHooks();
}

TRequiredHook::TRequiredHook(const char* name, std::function<bool()> isSet, TRequiredOf of) {
  std::lock_guard lock(HooksLock());
  RequiredHooks().push_back({name, std::move(isSet), of});
}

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

std::vector<std::string> UnsetRequiredHooks(TRequiredOf program) {
  std::vector<std::string> names;
  {
    std::lock_guard lock(HooksLock());
    for (const TRequiredEntry& entry : RequiredHooks()) {
      const bool applies = program == TRequiredOf::AttendedPrograms || entry.Of == TRequiredOf::EveryProgram;
      if (applies && !entry.IsSet()) names.emplace_back(entry.Name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void CheckRequiredHooks(std::string_view program, TRequiredOf kind) {
  const std::vector<std::string> unset = UnsetRequiredHooks(kind);
  if (unset.empty()) return;
  std::string text = std::string(program) + ": required hooks are not set:";
  for (size_t i = 0; i < unset.size(); ++i) text += (i == 0 ? " " : ", ") + unset[i];
  throw Exception(text);
}

}  // namespace vq

#include "kernel/programcontext.h"

#include <mutex>
#include <random>

#include "rtl/clock.h"
#include "rtl/processstate.h"

namespace vq {

struct TSystemRandom::State {
  std::mutex Mutex;
  std::mt19937 Generator{std::random_device{}()};
};

TSystemRandom::TSystemRandom() : state_(std::make_unique<State>()) {}
TSystemRandom::~TSystemRandom() = default;

int32_t TSystemRandom::Below(int32_t bound) {
  if (bound <= 0) return 0;
  std::lock_guard<std::mutex> lock(state_->Mutex);
  return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, bound - 1)(state_->Generator));
}

std::string TMemorySettings::Value(const std::string& key) const {
  auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

void TMemorySettings::SetValue(const std::string& key, const std::string& value) { values_[key] = value; }

namespace {

// The parts of a program that installed none: unattended.
struct TUnattended {
  TUnattendedDialogs Dialogs;
  TSystemRandom Random;
  TMemorySettings Settings;
  TNoProgramLauncher Launcher;
};
TUnattended& Unattended() {
  static TUnattended parts;
  return parts;
}

// A program that runs again from its start finds no settings of the run before.
const TProcessStateReset kForgetUnattendedSettings([] { Unattended().Settings.Clear(); });

TProgramContext*& Current() {
  static TProgramContext* current = nullptr;
  return current;
}

}  // namespace

TProgramContext::TProgramContext(TUserDialogs* dialogs, TRandomSource* random, TProgramSettings* settings, Clock* clock,
                                 TProgramLauncher* launcher, TServerCalls* serverCalls)
    : dialogs_(dialogs ? dialogs : &Unattended().Dialogs),
      random_(random ? random : &Unattended().Random),
      settings_(settings ? settings : &Unattended().Settings),
      clock_(clock),
      launcher_(launcher ? launcher : &Unattended().Launcher),
      serverCalls_(serverCalls),
      previousClock_(&CurrentClock()),
      previous_(Current()) {
  if (clock_ != nullptr) SetCurrentClock(clock_);
  Current() = this;
}

TProgramContext::TProgramContext(TFallback)
    : dialogs_(&Unattended().Dialogs),
      random_(&Unattended().Random),
      settings_(&Unattended().Settings),
      clock_(nullptr),
      launcher_(&Unattended().Launcher),
      serverCalls_(nullptr),
      previousClock_(nullptr),
      previous_(nullptr) {}

TProgramContext::~TProgramContext() {
  if (previousClock_ == nullptr) return;  // the fallback was never current
  Current() = previous_;
  if (clock_ != nullptr) SetCurrentClock(previousClock_);
}

Clock& TProgramContext::Time() const { return clock_ != nullptr ? *clock_ : CurrentClock(); }

TProgramContext& ProgramContext() {
  if (TProgramContext* current = Current()) return *current;
  static TProgramContext fallback{TProgramContext::TFallback{}};
  return fallback;
}

TDateTime ProgramNow() { return ProgramContext().Time().Now(); }

}  // namespace vq

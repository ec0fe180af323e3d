// A program context for one test: scripted dialogs, random numbers from a
// function the test gives, settings in memory, and optionally a manual clock
// and server calls of its own (the network's without).
// It is current while it lives, so a test's fakes end with the test.
#pragma once

#include <functional>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "rtl/clock.h"

namespace vq::test {

// Random numbers from Answer; the system's while it is empty.
class TRandomFunction final : public TRandomSource {
 public:
  std::function<int32_t(int32_t bound)> Answer;
  int32_t Below(int32_t bound) override { return Answer ? Answer(bound) : system_.Below(bound); }

 private:
  TSystemRandom system_;
};

struct TScriptedContext {
  explicit TScriptedContext(Clock* clock = nullptr, TServerCalls* calls = nullptr)
      : Context(&Dialogs, &Random, &Settings, clock, nullptr, calls) {}
  TScriptedDialogs Dialogs;
  TRandomFunction Random;
  TMemorySettings Settings;
  TProgramContext Context;
};

}  // namespace vq::test

#include <gtest/gtest.h>

#include "cashscreen/timer.h"
#include "rtl/classes.h"
#include "rtl/clock.h"

namespace vq {
namespace {

// Counts a timer's calls; may free timers from inside the handler.
struct Ticks : TObject {
  int Count = 0;
  TTimer* FreeOnTick = nullptr;
  void Tick(TObject*) {
    ++Count;
    if (TTimer* doomed = FreeOnTick) {
      FreeOnTick = nullptr;
      delete doomed;
    }
  }
};

class TimerTest : public ::testing::Test {
 protected:
  ManualClock clock;
  ScopedClock installed{clock};
  // Moves the clock and runs what is due.
  void Pass(std::int64_t ms) {
    clock.Advance(ms);
    TTimer::RunDueTimers();
  }
};

TEST_F(TimerTest, FiresOncePerIntervalOfTheKernelClock) {
  EXPECT_EQ(GetClass("TTimer"), TTimer::StaticClass());
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.Running());
  Ticks ticks;
  timer.SetInterval(250);
  timer.SetOnTimer(MethodOf<&Ticks::Tick>(&ticks));
  EXPECT_TRUE(timer.Running());
  Pass(249);
  EXPECT_EQ(ticks.Count, 0);
  Pass(1);
  EXPECT_EQ(ticks.Count, 1);
  Pass(250);
  EXPECT_EQ(ticks.Count, 2);
  // A late check fires once and starts the next interval from then.
  Pass(1000);
  EXPECT_EQ(ticks.Count, 3);
  Pass(249);
  EXPECT_EQ(ticks.Count, 3);
  Pass(1);
  EXPECT_EQ(ticks.Count, 4);
}

TEST_F(TimerTest, RunsOnlyEnabledWithAnIntervalAndAHandler) {
  const struct {
    const char* Name;
    bool Enabled;
    std::uint32_t Interval;
    bool Handler;
  } cases[] = {{"disabled", false, 100, true}, {"no interval", true, 0, true}, {"no handler", true, 100, false}};
  for (const auto& c : cases) {
    TTimer timer;
    Ticks ticks;
    timer.SetEnabled(c.Enabled);
    timer.SetInterval(c.Interval);
    if (c.Handler) timer.SetOnTimer(MethodOf<&Ticks::Tick>(&ticks));
    Pass(10000);
    EXPECT_FALSE(timer.Running()) << c.Name;
    EXPECT_EQ(ticks.Count, 0) << c.Name;
  }
}

TEST_F(TimerTest, EveryChangeStartsANewInterval) {
  TTimer timer;
  Ticks ticks;
  timer.SetInterval(250);
  timer.SetOnTimer(MethodOf<&Ticks::Tick>(&ticks));
  Pass(200);
  timer.SetInterval(300);
  Pass(299);
  EXPECT_EQ(ticks.Count, 0);
  Pass(1);
  EXPECT_EQ(ticks.Count, 1);
  Pass(200);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  Pass(299);
  EXPECT_EQ(ticks.Count, 1);
  Pass(1);
  EXPECT_EQ(ticks.Count, 2);
}

TEST_F(TimerTest, AHandlerMayFreeItsOwnTimerOrAnotherDueOne) {
  Ticks first, second;
  auto* a = new TTimer;
  auto* b = new TTimer;
  a->SetInterval(100);
  b->SetInterval(100);
  a->SetOnTimer(MethodOf<&Ticks::Tick>(&first));
  b->SetOnTimer(MethodOf<&Ticks::Tick>(&second));
  // Both are due; the first frees the second before its turn.
  first.FreeOnTick = b;
  Pass(100);
  EXPECT_EQ(first.Count, 1);
  EXPECT_EQ(second.Count, 0);
  first.FreeOnTick = a;
  Pass(100);
  EXPECT_EQ(first.Count, 2);
  Pass(100);
  EXPECT_EQ(first.Count, 2);
}

}  // namespace
}  // namespace vq

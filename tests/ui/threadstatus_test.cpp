#include <atomic>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "kernel/libmanager.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "ui/threadstatus.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

TEST(PriceCalcTextTest, EachStateHasItsText) {
  struct {
    TPriceCalcState state;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "Idle"},           {{1, 3, 0}, "Preparing"},
      {{1, 0, 5}, "5 prepared"},     {{2, 1, 4}, "25.00% done 1/4"},
      {{2, 3, 0}, "0.00% done 3/0"}, {{3, 0, 7}, "saving 7 values"},
      {{4, 0, 0}, "In Commit"},      {{-1, 0, 0}, "Busy"},
      {{9, 1, 1}, "Busy"},
  };
  for (auto& c : cases) EXPECT_EQ(PriceCalcText(c.state), c.text) << c.state.State;
}

// The queue's state as a loopback reference server ("B") answers it.
TEST(PriceCalcQueueTest, AnUnknownQueueHasNoCounters) {
  TArrayOfConst answer;
  RegisterOwnServerFunction("RPCGetPriceCalcQueueSize",
                            [&answer](const TArrayOfConst&, TArrayOfConst& results) { SetRPCValues(answer, results); });
  // B's answers run in pool worker tasks; the scope's end shuts them down.
  TTask0Scope task0;
  std::unique_ptr<TNetKernel> a, b;
  test::StartStationPair(a, b);
  ScopeExit stop([&] {
    test::StopStationPair(*a, *b);
    ClearServerFunctions();
  });
  const struct {
    TArrayOfConst answer;
    int state, first, second;
  } cases[] = {
      {{TVarRec(int32_t(2)), TVarRec(int32_t(3)), TVarRec(int32_t(8))}, 2, 3, 8},
      {{TVarRec(int32_t(-1)), TVarRec(int32_t(3)), TVarRec(int32_t(8))}, -1, 0, 0},
      {{TVarRec(int32_t(1))}, 1, 0, 0},
      {{}, -1, 0, 0},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    const TPriceCalcState s = GetPriceCalcQueueSize("B");
    EXPECT_EQ(s.State, c.state) << c.answer.size();
    EXPECT_EQ(s.A, c.first) << c.state;
    EXPECT_EQ(s.B, c.second) << c.state;
  }
}

using ThreadStatusTest = GuiFixture;

TEST_F(ThreadStatusTest, AsksOnlyWhileVisibleAndShowsTheAnswer) {
  std::atomic<int> asked{0};
  auto query = [&] {
    ++asked;
    return TPriceCalcState{2, 1, 4};
  };
  {
    TfmThreadStatus hidden(query);
    hidden.Refresh();
    EXPECT_EQ(asked.load(), 0);
    EXPECT_EQ(hidden.Refreshes(), 0);
  }
  TfmThreadStatus* window = TfmThreadStatus::ShowThreadStatus(query);
  RunLoopUntil([&] { return window->PriceCalcRowText() == "25.00% done 1/4"; });
  EXPECT_GE(asked.load(), 1);
  EXPECT_EQ(window->StatusText(), "");
  EXPECT_EQ(window->windowTitle().toStdString(), "Server Status");
  SaveScreenshot(*window, "thread_status");
  EXPECT_EQ(TfmThreadStatus::ShowThreadStatus(query), window) << "a second opening raises the first window";
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TfmThreadStatus::Current(), nullptr) << "closing frees the window";
}

TEST_F(ThreadStatusTest, AFailingQueryShowsBusy) {
  TfmThreadStatus* window = TfmThreadStatus::ShowThreadStatus([]() -> TPriceCalcState { throw Exception("down"); });
  RunLoopUntil([&] { return window->PriceCalcRowText() == "Busy"; });
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TfmThreadStatus::Current(), nullptr) << "closing frees the window";
}

TEST_F(ThreadStatusTest, ItsThreadFollowsAClockInstalledAfterTheWindowOpened) {
  // A window outliving the test clock it opened under must not keep waiting
  // on that clock: it may be gone when the window is finally deleted.
  ManualClock opened;
  ManualClock later;
  SetCurrentClock(&opened);
  ScopeExit restore([] { SetCurrentClock(nullptr); });
  std::atomic<int> asked{0};
  TfmThreadStatus window([&] {
    ++asked;
    return TPriceCalcState{0, 0, 0};
  });
  window.show();
  RunLoopUntil([&] { return asked.load() >= 1 && opened.TimedWaiters() == 1; });
  SetCurrentClock(&later);
  RunLoopUntil([&] { return later.TimedWaiters() == 1; });
  ASSERT_EQ(later.TimedWaiters(), 1) << "the status thread waits for its next refresh on the clock now installed";
  later.Advance(kThreadStatusPeriodMs);
  // The answer reaches the row through the window's event queue after the query returns.
  RunLoopUntil([&] { return asked.load() >= 2 && window.PriceCalcRowText() == "Idle"; });
  EXPECT_GE(asked.load(), 2);
  EXPECT_EQ(window.PriceCalcRowText(), "Idle");
}

}  // namespace
}  // namespace vq::uitest

// The change queue's coalescing and the notification counters' ticks on an
// injected clock.
#include <gtest/gtest.h>

#include "refedit/window/notifyqueue.h"
#include "refs/items/referent.h"
#include "rtl/clock.h"

namespace vq::test {
namespace {

TEST(NotifyList, CoalescesByItemAndKind) {
  TReferentItem a(1), b(2);
  auto* colA = reinterpret_cast<TReferentCollection*>(0x1000);
  auto* colB = reinterpret_cast<TReferentCollection*>(0x2000);
  struct Case {
    const char* what;
    std::vector<TNotifyRec> reports;
    int entries;
  } cases[] = {
      {"ten updates of one item", std::vector<TNotifyRec>(10, TNotifyRec{colA, &a, nullptr, nUpdated, 1}), 1},
      {"insert and update of one item",
       {{colA, &a, nullptr, nInserted, 1}, {colA, &a, nullptr, nUpdated, 1}, {colA, &a, nullptr, nInserted, 1}},
       2},
      {"the same kind from another collection coalesces",
       {{colA, &a, nullptr, nUpdated, 1}, {colB, &a, nullptr, nUpdated, 1}},
       1},
      {"two items stay two", {{colA, &a, nullptr, nUpdated, 1}, {colA, &b, nullptr, nUpdated, 2}}, 2},
      {"loads of two collections stay two",
       {{colA, nullptr, nullptr, nCollectionLoaded, 0}, {colB, nullptr, nullptr, nCollectionLoaded, 0}},
       2},
  };
  for (const Case& c : cases) {
    TNotifyList list;
    for (const TNotifyRec& r : c.reports) list.Add(r);
    EXPECT_EQ(list.Count(), c.entries) << c.what;
  }
}

TEST(NotifyList, EntriesSkipsAndClear) {
  TReferentItem a(1);
  TNotifyList list;
  EXPECT_TRUE(list.Add({nullptr, &a, nullptr, nDeleted, 1, 0x08}));
  EXPECT_TRUE(list.Add({nullptr, &a, nullptr, nUpdated, 1}));
  EXPECT_EQ(list.KindsOf(&a), (1u << nDeleted) | (1u << nUpdated));
  list.Skip(0);
  EXPECT_TRUE(list.At(0).Skipped);
  EXPECT_EQ(list.At(0).ItemFlags, 0x08);
  EXPECT_EQ(list.At(5).Item, nullptr);
  std::vector<TNotifyRec> taken = list.Take();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(list.Count(), 0);
  // Once taken, the same change queues again.
  EXPECT_TRUE(list.Add({nullptr, &a, nullptr, nUpdated, 1}));
  list.Clear();
  EXPECT_EQ(list.KindsOf(&a), 0u);
}

TEST(NotifyList, DroppingAnItemSkipsItsEntriesAndLetsItQueueAgain) {
  TReferentItem a(1), b(2);
  TNotifyList list;
  ASSERT_TRUE(list.Add({nullptr, &a, nullptr, nInserted, 1}));
  ASSERT_TRUE(list.Add({nullptr, &b, nullptr, nUpdated, 2}));
  ASSERT_TRUE(list.Add({nullptr, &a, nullptr, nUpdated, 1}));
  EXPECT_EQ(list.DropItem(&a), 2);
  EXPECT_EQ(list.DropItem(&a), 0) << "already dropped";
  EXPECT_EQ(list.DropItem(nullptr), 0);
  EXPECT_TRUE(list.At(0).Skipped);
  EXPECT_FALSE(list.At(1).Skipped) << "another item's report stays";
  EXPECT_TRUE(list.At(2).Skipped);
  EXPECT_EQ(list.KindsOf(&a), 0u);
  EXPECT_EQ(list.KindsOf(&b), 1u << nUpdated);
  // A change after the drop is a new report, not a copy of a dropped one.
  EXPECT_TRUE(list.Add({nullptr, &a, nullptr, nUpdated, 1}));
  EXPECT_FALSE(list.At(3).Skipped);
}

// A timer driven on a manual clock: messages at given times, ticks at the
// counter's interval.
class NotifyTicks : public ::testing::Test {
 protected:
  // Runs the clock to until, posting a message every messageEvery ms from
  // the start (0: none) and ticking at the counter's interval; answers the
  // times of the batches.
  std::vector<int64_t> Run(int64_t until, int64_t messageEvery, int64_t messagesUntil) {
    std::vector<int64_t> batches;
    const int64_t start = clock_.NowMs();
    int64_t nextTick = start + counter_.Interval();
    int64_t nextMessage = messageEvery ? start + messageEvery : INT64_MAX;
    for (int64_t now = start; now <= start + until; now += 5, clock_.Advance(5)) {
      if (now >= nextMessage && now - start <= messagesUntil) {
        counter_.Message();
        nextMessage += messageEvery;
      }
      if (counter_.Enabled() && now >= nextTick) {
        counter_.Tick([&] { batches.push_back(clock_.NowMs() - start); }, "Set notify to");
        nextTick = now + counter_.Interval();
      } else if (!counter_.Enabled()) {
        nextTick = now + counter_.Interval();
      }
    }
    return batches;
  }

  ManualClock clock_;
  ScopedClock scoped_{clock_};
  TNotifyCounter counter_;
};

TEST_F(NotifyTicks, OneMessageRunsAtTheSecondTick) {
  counter_.Message();
  EXPECT_EQ(counter_.Counter(), 1);
  int runs = 0;
  counter_.Tick([&] { ++runs; }, "Set notify to");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(counter_.Counter(), 0);
  EXPECT_TRUE(counter_.Pending());
  counter_.Tick([&] { ++runs; }, "Set notify to");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(counter_.Counter(), -1);
  EXPECT_FALSE(counter_.Enabled());
  EXPECT_FALSE(counter_.Pending());
  counter_.Tick([&] { ++runs; }, "Set notify to");
  EXPECT_EQ(runs, 1);
}

TEST_F(NotifyTicks, ChangesEvery100msPostponeTheBatch) {
  // Messages for 2 s: no batch while they come, one right after.
  std::vector<int64_t> batches = Run(3000, 100, 2000);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_GT(batches[0], 2000);
  EXPECT_LE(batches[0], 2000 + 3 * TNotifyCounter::kBaseInterval);
}

TEST_F(NotifyTicks, ASlowBatchRaisesTheIntervalOnlyWhileEnabled) {
  EXPECT_EQ(TNotifyCounter::RaisedInterval(1600), 1000);
  EXPECT_EQ(TNotifyCounter::RaisedInterval(1499), 500);
  EXPECT_EQ(TNotifyCounter::RaisedInterval(400), 0);
  counter_.Message();
  counter_.Tick([] {}, "Set notify to");
  // The batch takes 1,600 ms and another change arrives meanwhile.
  counter_.Tick(
      [&] {
        clock_.Advance(1600);
        counter_.Message();
      },
      "Set notify to");
  EXPECT_EQ(counter_.Interval(), 1000);
  EXPECT_TRUE(counter_.Enabled());
  // The change that came during the batch keeps its turn.
  EXPECT_GT(counter_.Counter(), 0);
  counter_.Tick([] {}, "Set notify to");
  EXPECT_EQ(counter_.Interval(), 1000);
  counter_.Tick([] {}, "Set notify to");
  EXPECT_FALSE(counter_.Enabled());
  EXPECT_EQ(counter_.Interval(), TNotifyCounter::kBaseInterval);
}

TEST_F(NotifyTicks, ASlowBatchOfADisabledTimerKeepsTheBaseInterval) {
  counter_.Message();
  counter_.Tick([] {}, "Set notify to");
  counter_.Tick([&] { clock_.Advance(1600); }, "Set notify to");
  EXPECT_FALSE(counter_.Enabled());
  EXPECT_EQ(counter_.Interval(), TNotifyCounter::kBaseInterval);
}

TEST_F(NotifyTicks, AFailingBatchLeavesTheCounterAtZero) {
  counter_.Message();
  counter_.Tick([] {}, "Set notify to");
  counter_.Message();  // keeps the timer enabled through the failing tick
  counter_.Tick([] {}, "Set notify to");
  EXPECT_THROW(counter_.Tick(
                   [&] {
                     clock_.Advance(2600);
                     throw Exception("batch failed");
                   },
                   "Set notify to"),
               Exception);
  EXPECT_EQ(counter_.Counter(), 0);
  // The timer was off for that tick, so the interval is back at the base.
  EXPECT_EQ(counter_.Interval(), TNotifyCounter::kBaseInterval);
  int runs = 0;
  counter_.Tick([&] { ++runs; }, "Set notify to");
  EXPECT_EQ(runs, 1);
}

TEST_F(NotifyTicks, APendingDoubleClickKeepsTheInspectionTimerOn) {
  counter_.Tick([] {}, "Set inspection to", true);
  EXPECT_TRUE(counter_.Enabled());
  EXPECT_EQ(counter_.Counter(), -1);
}

}  // namespace
}  // namespace vq::test

// A long fill lets the other tasks run once a switch is due on the clock.
#include <gtest/gtest.h>

#include <vector>

#include "core/system/tasks.h"
#include "support/receiptfixture.h"

namespace vq::test {
namespace {

// One row per dish; each row moves the clock by `step` and notes how often
// the other task has run so far.
class TClockedRows : public Tvq7PDDataSet {
 public:
  TClockedRows(ManualClock& clock, int64_t step, const int& runs) : clock_(clock), step_(step), runs_(runs) {
    ItemClass = TDish::StaticClass();
  }
  std::string GetDefaultName() const override { return "Clocked"; }
  void DefineFields() override { FieldDefs()->AddField(TPDVarType::vtInteger, "Runs"); }
  bool FillRecord(TObject*) override {
    seen.push_back(runs_);
    clock_.Advance(step_);
    return true;
  }
  std::vector<int> seen;

 private:
  ManualClock& clock_;
  int64_t step_;
  const int& runs_;
};

class FillYield : public ReceiptFixture {};

TEST_F(FillYield, ALongFillLetsOtherTasksRunWhenASwitchIsDue) {
  // The clock is read every few rows, so more dishes than that.
  constexpr int kDishes = 16;
  for (int n = 0; n < kDishes; ++n) Dish(10 + n, 100, 1000);
  constexpr int32_t kReady = 77, kDone = 78;
  for (int64_t step : {int64_t{0}, int64_t{TaskSwitchInterval}}) {
    SCOPED_TRACE(step);
    int runs = 0;
    bool stop = false;
    // The other task counts each turn it gets.
    NewTask(
        [&] {
          SendSignal(0, kReady, 0, 0);
          while (!stop) {
            ++runs;
            TaskYield();
          }
          SendSignal(0, kDone, 0, 0);
        },
        0, nullptr, "other");
    Expect(kReady);
    Tvq7PDDataSource source;
    source.DefineDataSets();
    auto* rows = new TClockedRows(clock_, step, runs);
    rows->Setup();
    source.AddDataSet(rows);
    source.Fill(&order);
    stop = true;
    Expect(kDone);
    ASSERT_EQ(rows->seen.size(), size_t{kDishes});
    // Without time passing the fill keeps the baton to its end.
    if (step == 0)
      EXPECT_EQ(rows->seen.back(), rows->seen.front());
    else
      EXPECT_GT(rows->seen.back(), rows->seen.front());
  }
}

}  // namespace
}  // namespace vq::test

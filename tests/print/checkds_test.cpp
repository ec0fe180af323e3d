#include "print/data/checkds.h"

#include <gtest/gtest.h>

#include <limits>

#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(ReceiptValues, Conversions) {
  struct Case {
    VarType got;
    int64_t frac;
  };
  const Case cases[] = {
      {MoneyToFracChecked(kMax), 0},    {MoneyToFracChecked(kMax / 10000 + 1), (kMax / 10000) * 10000},
      {MoneyToFracChecked(-1), -10000}, {MoneyToFracChecked(12345), 123450000},
      {MoneyToFrac(250), 2500000},      {QuantityToFrac(1500), 1500000},
      {RateToFrac(12345), 1234500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.Type, TPDVarType::vtFrac);
    EXPECT_EQ(VarToFrac(c.got), c.frac);
  }
  EXPECT_EQ(FracToMoney(VarFromFrac(1009999)), 100);
  EXPECT_EQ(FracToMoney(VarFromFrac(-1009999)), -100);
  // Only the checked money form is bounded; the others raise.
  EXPECT_THROW(MoneyToFrac(kMax / 100), Exception);
  EXPECT_THROW(QuantityToFrac(kMax / 10), Exception);
  EXPECT_THROW(MoneyToFracChecked(std::numeric_limits<int64_t>::min() / 100), Exception);
}

TEST(ReceiptValues, LineSortOrder) {
  TOrder order;
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  auto* unprinted = new TOrderSession;
  auto* printed = new TOrderSession;
  printed->SortOrder = 7;
  printed->PrintFlag = pfPrinted;
  sessions->Add(unprinted);
  sessions->Add(printed);
  std::vector<TCheckItem*> lines;
  for (TOrderSession* s : {unprinted, printed})
    for (int i = 0; i < 3; ++i) {
      auto* line = new TCheckItem;
      line->SortOrder = 4;
      line->SetSession(s);
      s->GetLines()->Add(line);
      lines.push_back(line);
    }
  EXPECT_EQ(LineSortOrder(*lines[0]), 0);
  EXPECT_EQ(LineSortOrder(*lines[2]), 2);
  EXPECT_EQ(LineSortOrder(*lines[3]), 7004);
  printed->PrintFlag = pfNo;
  printed->RemindFlag = pfPrinted;
  EXPECT_EQ(LineSortOrder(*lines[5]), 7004);
  printed->RemindFlag = pfNo;
  EXPECT_EQ(LineSortOrder(*lines[5]), 5);
  // A line its session does not list counts as the last place; no session, 0.
  TCheckItem stray;
  stray.SetSession(unprinted);
  EXPECT_EQ(LineSortOrder(stray), 6);
  TCheckItem alone;
  EXPECT_EQ(LineSortOrder(alone), 0);
}

}  // namespace
}  // namespace vq

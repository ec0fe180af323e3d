#include "print/data/orderds.h"

#include <gtest/gtest.h>

#include <array>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "core/values/longset.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "support/scriptedcontext.h"

namespace vq {
namespace {

// "OrderWaiters" as the receipt sources declare it: one row per carrier.
class TTestWaiters : public Tvq7PDDataSet {
 public:
  TTestWaiters() { ItemClass = TOtherWaiter::StaticClass(); }
  std::string GetDefaultName() const override { return "OrderWaiters"; }
  void DefineFields() override {
    FieldDefs()->AddField(TPDVarType::vtInteger, "UVO");
    FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter");
  }
  bool FillRecord(TObject* item) override {
    auto* w = static_cast<TOtherWaiter*>(item);
    SetValue(0, VarFromInt(w->UVO));
    SetValue(1, VarFromInt(w->Ident));
    return true;
  }
};

struct Orders {
  Tvq7PDDataSource source;
  TOrderDataSet* orders;
  TTestWaiters* waiters;
  Orders() {
    source.DefineDataSets();
    orders = source.Add<TOrderDataSet>();
    waiters = source.Add<TTestWaiters>();
  }
  std::string Text(const char* field, int row = 0) const {
    return VarToText(orders->RawValue(orders->ViewRow(row), orders->FieldIndex(field)));
  }
};

TEST(OrderDataSet, FieldsByPositionAndTheirHeader) {
  Orders o;
  EXPECT_EQ(o.orders->Caption, "Orders");
  EXPECT_EQ(o.orders->AliasInfo, 233);
  ASSERT_EQ(o.orders->GetFieldCount(), 43);
  const std::array<const char*, 6> spots = {"UVO", "UVN", "GuestLabels", "SeqNumber", "IsReserve", "IsPurchase"};
  const std::array<int, 6> at = {0, 12, 25, 27, 39, 42};
  for (size_t i = 0; i < spots.size(); ++i) EXPECT_EQ(o.orders->FieldDefs()->GetFieldDef(at[i])->FieldName(), spots[i]);
  EXPECT_EQ(o.orders->FieldDefs()->GetFieldDef(14)->AliasInfo, "Visits.GuestCnt");
  EXPECT_EQ(o.orders->FieldDefs()->GetFieldDef(16)->Caption, "Max mount");
}

TEST(OrderDataSet, AnOrderOfAVisit) {
  TVisit visit(7);
  visit.SetStartGuestCnt(4);
  visit.GetSeatsClosed()->SetBit(2, true);
  visit.GuestType = 3;
  visit.ReservState = rsReserv;
  visit.StartTime = TDateTime(Now().Value() - 1);  // a reservation that ended yesterday
  visit.ReservDuration = 90;
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(1025));
  order->MainWaiter = 4;
  order->PriceListSum = TMoney(1050);
  order->ToPaySum = TMoney(840);
  order->SeqNumber = 17;
  order->SetOtherWaitersString("");
  for (int32_t w : {21, 22, 23}) order->GetOtherWaiters()->AddValues(std::array<int32_t, 1>{w});
  order->SetFlags({ofInverted});
  Orders o;
  o.source.Fill(order);
  ASSERT_EQ(o.orders->GetRecCount(), 1);
  EXPECT_EQ(o.Text("UVO_Str"), "7.4");
  EXPECT_EQ(o.Text("OrderSysName").substr(o.Text("OrderSysName").find('/')), "/4");
  EXPECT_EQ(o.Text("UVN"), "7");
  EXPECT_EQ(VarToInt64(o.orders->RawValue(0, 0)), (int64_t{7} << 32) | 1025);
  EXPECT_EQ(o.Text("GuestCount"), "3");
  EXPECT_EQ(o.Text("GuestLabels"), "1, 3, 4");
  EXPECT_EQ(o.Text("SeqNumber"), "17");
  EXPECT_EQ(VarToFrac(o.orders->RawValue(0, o.orders->FieldIndex("PRListSum"))), 10500000);
  EXPECT_EQ(VarToFrac(o.orders->RawValue(0, o.orders->FieldIndex("PaidSum"))), 8400000);
  EXPECT_FALSE(VarToBool(o.orders->RawValue(0, o.orders->FieldIndex("IsReserve"))));
  EXPECT_EQ(VarToMs(o.orders->RawValue(0, o.orders->FieldIndex("ReserveDuration"))), 90 * 60000);
  EXPECT_TRUE(VarToBool(o.orders->RawValue(0, o.orders->FieldIndex("IsPurchase"))));
  // The additional waiters, each with the order's identity.
  ASSERT_EQ(o.waiters->GetRecCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(VarToInt64(o.waiters->RawValue(r, 0)), (int64_t{7} << 32) | 1025);
    EXPECT_EQ(VarToInt64(o.waiters->RawValue(r, 1)), 21 + r);
  }
  // A reservation still running shows.
  visit.StartTime = TDateTime(Now().Value() + 1);
  Orders again;
  again.source.Fill(order);
  EXPECT_TRUE(VarToBool(again.orders->RawValue(0, again.orders->FieldIndex("IsReserve"))));
}

TEST(OrderDataSet, CalculationVisitsAndOrdersWithoutVisit) {
  TOrder order;
  order.SetFlags({ofQuickCheck});  // a quick check names its own table
  order.SetTableName("T5");
  Orders o;
  o.source.Fill(&order);
  EXPECT_EQ(o.Text("TableName"), "T5");
  EXPECT_EQ(o.Text("GuestLabels"), "");
  EXPECT_EQ(o.Text("UVN"), "0");
  order.SetFlags({ofQuickCheck, ofCalcVisit});
  Orders calc;
  calc.source.Fill(&order);
  EXPECT_EQ(calc.Text("TableName"), "Visit");
}

TEST(OrderDataSet, SampleRow) {
  test::TScriptedContext context;
  context.Random.Answer = [](int32_t range) { return range - 1; };
  Orders o;
  o.source.MakeSampleData();
  context.Random.Answer = nullptr;
  ASSERT_EQ(o.orders->GetRecCount(), 1);
  EXPECT_EQ(o.Text("UVO_Str"), "30874.1");
  EXPECT_EQ(VarToInt64(o.orders->RawValue(0, 0)), (int64_t{30874} << 32) + 256);
  // S = 49.90: paid 39.92, discount 9.98.
  EXPECT_EQ(VarToFrac(o.orders->RawValue(0, o.orders->FieldIndex("PaidSum"))), 39920000);
  EXPECT_EQ(VarToFrac(o.orders->RawValue(0, o.orders->FieldIndex("DiscountSum"))), 9980000);
  EXPECT_EQ(o.Text("Holder"), "Holder");
  // Top draws: no reservation (3 of 0..3), no purchase (4 of 0..4).
  EXPECT_FALSE(VarToBool(o.orders->RawValue(0, o.orders->FieldIndex("IsReserve"))));
  EXPECT_FALSE(VarToBool(o.orders->RawValue(0, o.orders->FieldIndex("IsPurchase"))));
}

}  // namespace
}  // namespace vq

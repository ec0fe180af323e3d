#include "print/data/receiptds.h"

#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "print/data/dishsubds.h"
#include "print/data/orderds.h"
#include "print/data/visitds.h"
#include "rtl/scopeguard.h"

#include <gtest/gtest.h>

#include <memory>

#include "rtl/sysutils.h"

namespace vq {
namespace {

std::vector<std::string> DataSetNames(TPDDataSource& source) {
  std::vector<std::string> names;
  for (int i = 0; i < source.GetDataSetCount(); ++i) names.push_back(source.GetDataSet(i)->Name());
  return names;
}

std::vector<std::string> LinkTexts(TPDDataSource& source) {
  std::vector<std::string> links;
  for (int i = 0; i < source.Links()->Count(); ++i) {
    const TDataSetLink* l = source.Links()->Link(i);
    links.push_back(l->MasterTable + "." + l->MasterField + ">" + l->ChildTable + "." + l->ChildField);
  }
  return links;
}

TEST(ReceiptSources, RegistryInItsOrderFoundInAnyCase) {
  const bool storing = StoreCaptions();
  RegisterReceiptDataSources();
  EXPECT_TRUE(StoreCaptions());
  StoreCaptions() = storing;
  const auto& classes = ReceiptDataSourceClasses();
  ASSERT_EQ(classes.size(), 30u);
  EXPECT_EQ(classes.front()->ClassName(), "TReceiptDataSource");
  EXPECT_EQ(classes[9]->ClassName(), "TReportDataSource");
  EXPECT_EQ(classes[28]->ClassName(), "TReturnDataDataSet");
  EXPECT_EQ(classes.back()->ClassName(), "TCancelOrderDataSource");
  for (TClass cls : classes) {
    EXPECT_EQ(FindReceiptDataSourceClass(UpperCase(cls->ClassName())), cls);
    EXPECT_EQ(GetClass(LowerCase(cls->ClassName())), cls) << cls->ClassName();
  }
  EXPECT_EQ(FindReceiptDataSourceClass("TNoSuchSource"), nullptr);
}

TEST(ReceiptSources, DataSetsAndPrunedLinks) {
  struct Case {
    TClass cls;
    std::vector<std::string> names;
  };
  const std::vector<std::string> receiptSets = {"System",      "Orders",    "ReturnData",   "CustomOrderProps",
                                                "Sessions",    "Payments",  "VisitGuests",  "CardAccounts",
                                                "CardInfo",    "Delivery",  "OrderWaiters", "DishDiscountParts",
                                                "ComboDishes", "Dishes",    "Modifiers",    "Voids",
                                                "Consumators", "Discounts", "PrintChecks",  "Taxes",
                                                "DiscTaxes",   "Invoices",  "PayBindings"};
  const std::vector<std::string> prepaySets = {
      "System",       "Orders",   "ReturnData", "CustomOrderProps", "Sessions",          "Payments",   "VisitGuests",
      "CardAccounts", "CardInfo", "Delivery",   "OrderWaiters",     "DishDiscountParts", "PayBindings"};
  const Case cases[] = {
      {TReceiptDataSource::StaticClass(), receiptSets},
      // Exactly a prepayment goes without the check lines.
      {TPrePayDataSource::StaticClass(), prepaySets},
      {TDelPrePayDataSource::StaticClass(), receiptSets},
      {TVisitDataSource::StaticClass(), {"System", "Visits", "VisitGuests"}},
      {TTipDataSource::StaticClass(), {"System", "Orders", "CustomOrderProps", "VisitGuests", "Tip", "CashInOut"}},
      {TCashShiftDataSource::StaticClass(), {"System", "CashShifts"}},
      {TCardDepositDataSource::StaticClass(), {"System", "CashInOut", "CardInfo"}},
      {TCardInfoDataSource::StaticClass(), {"System", "CardInfo", "CardAccounts"}},
      {TDishRestDataSource::StaticClass(), {"System", "DishRests"}},
      {TClockInOutDataSource::StaticClass(), {"System", "ClockRecs"}},
      {TAuthResDataSource::StaticClass(), {"System", "Orders", "CustomOrderProps", "AuthResultReport", "Payments"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TObject> made(c.cls->CreateOwned(nullptr));
    auto* source = dynamic_cast<Tvq7PDDataSource*>(made.get());
    ASSERT_NE(source, nullptr) << c.cls->ClassName();
    source->DefineDataSets();
    EXPECT_EQ(DataSetNames(*source), c.names) << c.cls->ClassName();
  }
  // A bill adds its pay dataset before the bindings, under the class name
  // that stored data texts carry.
  TBillDataSource bill;
  bill.DefineDataSets();
  std::vector<std::string> billSets = receiptSets;
  billSets.insert(billSets.end() - 1, "BillPay");
  EXPECT_EQ(DataSetNames(bill), billSets);
  ASSERT_NE(bill.DataSetByName("BillPay"), nullptr);
  EXPECT_EQ(bill.DataSetByName("BillPay")->ClassName(), "tBillPayDataSet");
  TReceiptDataSource receipt;
  receipt.DefineDataSets();
  EXPECT_EQ(LinkTexts(receipt), (std::vector<std::string>{"Orders.UVO>Orders.UVO",
                                                          "Sessions.SessionUNI>Sessions.SessionUNI",
                                                          "Modifiers.Modifier>Modifiers.Modifier",
                                                          "Consumators.Consumator>Consumators.Consumator",
                                                          "Discounts.Discount>Discounts.Discount",
                                                          "Voids.Void>Voids.Void",
                                                          "PrintChecks.CheckUNI>PrintChecks.CheckUNI",
                                                          "PrintChecks.CheckUNI>Invoices.CheckUNI",
                                                          "PrintChecks.SessionUNI>Sessions.SessionUNI",
                                                          "Taxes.Tax>Taxes.Tax",
                                                          "Payments.PayUNI>Payments.PayUNI",
                                                          "ComboDishes.DishUNI>Dishes.ComboUNI",
                                                          "Dishes.DishUNI>Dishes.ComboUNI",
                                                          "Dishes.DishUNI>Modifiers.DishUNI",
                                                          "Dishes.DishUNI>Voids.DishUNI",
                                                          "Dishes.DishUNI>Consumators.DishUNI",
                                                          "Dishes.DishUNI>Discounts.DishUNI",
                                                          "Dishes.SessionUNI>Sessions.SessionUNI",
                                                          "Dishes.CheckUNI>PrintChecks.CheckUNI",
                                                          "Dishes.DishUNI>Taxes.DishUNI",
                                                          "Dishes.DishUNI>PayBindings.DishUNI",
                                                          "Payments.CheckUNI>PrintChecks.CheckUNI",
                                                          "Payments.SessionUNI>Sessions.SessionUNI",
                                                          "Payments.CardCodeLink>CardInfo.CardCodeLink",
                                                          "Payments.PAYUNI>PayBindings.CurrUNI",
                                                          "Sessions.UVO>Orders.UVO",
                                                          "Taxes.DishUNI>Dishes.DishUNI",
                                                          "Discounts.DiscountUNI>Taxes.ChargeUNI",
                                                          "Discounts.DiscountUNI>CardAccounts.DiscountUNI",
                                                          "Discounts.CardCodeLink>CardInfo.CardCodeLink",
                                                          "Voids.DishUNI>Dishes.DishUNI",
                                                          "CardInfo.CardCodeLink>CardAccounts.CardCodeLink",
                                                          "Invoices.CheckUNI>PrintChecks.UNI",
                                                          "OrderWaiters.UVO>Orders.UVO",
                                                          "Dishes.DishUNI>DishDiscountParts.DishUNI",
                                                          "Discounts.DiscountUNI>DishDiscountParts.DiscountUNI"}));
  TCustDispChStateSource display;
  display.DefineDataSets();
  // The display has no combo dishes and no invoices: their links are pruned.
  EXPECT_EQ(
      LinkTexts(display),
      (std::vector<std::string>{
          "Orders.UVO>Orders.UVO", "Sessions.SessionUNI>Sessions.SessionUNI", "Modifiers.Modifier>Modifiers.Modifier",
          "Consumators.Consumator>Consumators.Consumator", "Discounts.Discount>Discounts.Discount",
          "Voids.Void>Voids.Void", "Payments.PayUNI>Payments.PayUNI", "Dishes.DishUNI>Dishes.ComboUNI",
          "PrintChecks.CheckUNI>PrintChecks.CheckUNI", "PrintChecks.SessionUNI>Sessions.SessionUNI",
          "Dishes.DishUNI>Modifiers.DishUNI", "Dishes.DishUNI>Voids.DishUNI", "Dishes.DishUNI>Consumators.DishUNI",
          "Dishes.DishUNI>Discounts.DishUNI", "Dishes.SessionUNI>Sessions.SessionUNI",
          "Payments.SessionUNI>Sessions.SessionUNI", "Sessions.UVO>Orders.UVO", "Voids.DishUNI>Dishes.DishUNI"}));
}

TEST(ReceiptSources, DescriptionLinePerClass) {
  const std::vector<std::string> lines = DescribeReceiptDataSources();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0],
            "TReceiptDataSource:System,Orders,ReturnData,CustomOrderProps,Sessions,Payments,VisitGuests,"
            "CardAccounts,CardInfo,Delivery,OrderWaiters,DishDiscountParts,ComboDishes,Dishes,Modifiers,Voids,"
            "Consumators,Discounts,PrintChecks,Taxes,DiscTaxes,Invoices,PayBindings");
  EXPECT_EQ(lines[3],
            "TPrePayDataSource:System,Orders,ReturnData,CustomOrderProps,Sessions,Payments,VisitGuests,"
            "CardAccounts,CardInfo,Delivery,OrderWaiters,DishDiscountParts,PayBindings");
  EXPECT_EQ(lines[14], "TDishRestDataSource:System,DishRests");
  EXPECT_EQ(lines[27], "TClockInOutDataSource:System,ClockRecs");
  EXPECT_EQ(lines[20], "TVisitDataSource:System,Visits,VisitGuests");
  EXPECT_EQ(lines[28], "TReturnDataDataSet:");
  EXPECT_EQ(lines[9], "TReportDataSource:System");
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// The data text of a filled receipt source (version 2) loads back into the
// same datasets with the same rows, classes and link collections.
TEST(ReceiptSources, DataTextLoadsBackIntoEqualDataSets) {
  RegisterClass(TOrderDataSet::StaticClass());
  RegisterClass(TSessionDataSet::StaticClass());
  RegisterClass(TVisitGuestDataSet::StaticClass());
  RegisterClass(TConsumDataSet::StaticClass());
  RegisterClass(TSystemInfoDataSet::StaticClass());
  TVisit visit(9);
  visit.SetStartGuestCnt(2);
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(512));
  order->MainWaiter = 3;
  order->PriceListSum = TMoney(4210);
  auto* list = new TOrderSessions;
  order->SetSessions(list);
  list->SetOrder(order);
  auto* session = new TOrderSession;
  session->SetUNI(5);
  list->Add(session);
  const bool storing = StoreCaptions();
  StoreCaptions() = true;
  ScopeExit restore([&] { StoreCaptions() = storing; });
  TReceiptDataSource filled;
  filled.DefineDataSets();
  filled.Fill(order);
  // The order identity carries the visit in its high half; it must come back whole.
  ASSERT_GT(order->GetFullIdent(), int64_t(INT32_MAX));
  const std::string text = filled.SaveToString(2);
  TReceiptDataSource loaded;
  loaded.LoadFromString(text, 2);
  ASSERT_EQ(loaded.GetDataSetCount(), filled.GetDataSetCount());
  for (int i = 0; i < filled.GetDataSetCount(); ++i) {
    TPDDataSet* a = filled.GetDataSet(i);
    TPDDataSet* b = loaded.GetDataSet(i);
    SCOPED_TRACE(a->Name());
    EXPECT_EQ(b->Name(), a->Name());
    // Stored datasets come back as plain datasets of the same content.
    EXPECT_EQ(b->Caption, a->Caption);
    EXPECT_EQ(b->AliasInfo, a->AliasInfo);
    ASSERT_EQ(b->GetFieldCount(), a->GetFieldCount());
    ASSERT_EQ(b->RawRecCount(), a->RawRecCount());
    for (int f = 0; f < a->GetFieldCount(); ++f) {
      EXPECT_EQ(b->FieldDefs()->GetFieldDef(f)->FieldName(), a->FieldDefs()->GetFieldDef(f)->FieldName());
      EXPECT_EQ(b->FieldDefs()->GetFieldDef(f)->RefColNum, a->FieldDefs()->GetFieldDef(f)->RefColNum);
      const std::string name = a->FieldDefs()->GetFieldDef(f)->FieldName();
      for (int r = 0; r < a->RawRecCount(); ++r) {
        EXPECT_TRUE(VarEquals(b->RawValue(r, f), a->RawValue(r, f))) << name;
      }
    }
  }
  EXPECT_EQ(loaded.Links()->Count(), filled.Links()->Count());
}

}  // namespace
}  // namespace vq

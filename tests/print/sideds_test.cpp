// The datasets of records a cash server keeps beside the check: invoices,
// the order's custom properties (their rows and the order's own fields),
// dish rests and clock records, with their sample rows.
#include <gtest/gtest.h>

#include <vector>

#include "check/custprops.h"
#include "check/midserver.h"
#include "domain/meta/generatedprops.h"
#include "print/data/ordersideds.h"
#include "print/data/reportds.h"
#include "refs/items/leafcollections.h"
#include "support/receiptfixture.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

class SideDataSets : public ReceiptFixture {
 protected:
  static std::string Text(const TPDDataSet* ds, const char* field, int row = 0) {
    return VarToText(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
  }
  static int64_t Frac(const TPDDataSet* ds, const char* field, int row = 0) {
    return VarToFrac(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
  }
  static int64_t Int(const TPDDataSet* ds, const char* field, int row = 0) {
    return VarToInt64(ds->RawValue(ds->ViewRow(row), ds->FieldIndex(field)));
  }
  // Draws answered from a list in turn, then 0.
  void Draws(std::vector<int32_t> values) {
    context_.Random.Answer = [values, at = size_t(0)](int32_t range) mutable {
      const int32_t v = at < values.size() ? values[at++] : 0;
      return v < range ? v : 0;
    };
  }
  test::TScriptedContext context_;
};

TEST_F(SideDataSets, InvoicesListEachInvoiceNumberOnce) {
  TInvoice first, copy, second;
  for (auto [invoice, number, name] :
       {std::tuple{&first, "INV-1", "Acme"}, {&copy, "INV-1", "Acme again"}, {&second, "INV-2", "Bolt"}}) {
    invoice->InvoiceNum = String35(number);
    invoice->Name = String255(name);
    invoice->CheckUNI = 900;
    invoice->City = String40("Riga");
    invoice->ZipCode = "LV-1010";
  }
  second.SetPrinted(true);
  Source s(2);
  s.source.BeginFill();
  for (TInvoice* invoice : {&first, &copy, &second}) s.source.AddObject(invoice);
  s.source.EndFill(false);
  const TPDDataSet* invoices = s.source.DataSetByName("Invoices");
  ASSERT_EQ(invoices->GetRecCount(), 2);
  EXPECT_EQ(Text(invoices, "Name"), "Acme") << "the first of a number stays";
  EXPECT_EQ(Text(invoices, "InvoiceNum", 1), "INV-2");
  EXPECT_EQ(VarToBool(invoices->RawValue(1, invoices->FieldIndex("Printed"))), true);
  EXPECT_EQ(Text(invoices, "City"), "Riga");
  EXPECT_EQ(Text(invoices, "ZipCode"), "LV-1010");
  EXPECT_FALSE(invoices->FieldDefs()->GetFieldDef(invoices->FieldIndex("CheckUNI"))->Visible);
}

TEST_F(SideDataSets, CustomPropertiesFillTheirRowsAndTheOrdersFields) {
  RefCollectionNames()[kGeneratedPropGroupsRefNo] = "GENERATEDPROPGROUPS";
  auto* groups = new TGeneratedPropGroups;
  groups->SetName("GENERATEDPROPGROUPS");
  for (auto [ident, kind] : {std::pair{0, gpkRefProps}, {1, gpkOrderProps}}) {
    auto* group = static_cast<TGeneratedPropGroup*>(groups->CreateItem(ident));
    group->FGroupKind = kind;
    group->FStatus = rsActive;
  }
  groups->FindRoot();
  groups->MarkLoaded();
  TReferentCollection* types =
      NewCollection(kGeneratedPropTypesRefNo, "GENERATEDPROPTYPES", TGeneratedPropType::StaticClass());
  groups->GetLeafCollections().AddCollection(types);
  for (auto [ident, name] : {std::pair{10, "Courier"}, {11, "Gate"}}) {
    auto* type = static_cast<TGeneratedPropType*>(types->CreateItem(ident));
    type->FVQTypeName = dynstr040(name);
    type->FVQPropKind = TIntsEnum(1);
    type->FStatus = rsActive;
    type->FParent = 1;
  }
  TCustomProps* props = order.GetCustomProps();
  props->SetValue("Courier", "Bob");
  // Named otherwise, but of the type whose field is "Gate".
  auto* entrance = static_cast<TCustomProp*>(props->CreateItem(2));
  entrance->Sifr = 11;
  entrance->PropName = "Entrance";
  entrance->Value = "North";
  props->SetValue("Stray", "lost");

  Source s(2);
  s.source.Fill(&order);
  const TPDDataSet* orders = s.source.DataSetByName("Orders");
  ASSERT_EQ(orders->GetRecCount(), 1);
  EXPECT_EQ(Text(orders, "Courier"), "Bob");
  EXPECT_EQ(Text(orders, "Gate"), "North");
  EXPECT_EQ(orders->FieldIndex("Stray"), -1);

  const TPDDataSet* rows = s.source.DataSetByName("CustomOrderProps");
  ASSERT_EQ(rows->GetRecCount(), 3);
  EXPECT_EQ(Int(rows, "Prop"), 10);
  EXPECT_EQ(Int(rows, "Prop", 1), 11);
  EXPECT_EQ(Text(rows, "Name", 1), "Entrance");
  EXPECT_EQ(Text(rows, "RawValue", 1), "North");
  EXPECT_EQ(Int(rows, "Prop", 2), 0) << "an untyped property names no type";
  EXPECT_EQ(Text(rows, "Value_Utf8", 2), "lost");
}

TEST_F(SideDataSets, DishRestsFromRecordsAndSamples) {
  TVQ7MenuItem* soup = static_cast<TVQ7MenuItem*>(menu_->FindItem(100));
  TVQ7MenuItem* wine = static_cast<TVQ7MenuItem*>(menu_->FindItem(300));
  soup->FMinRestQnt = TQuantity(5000);
  wine->FMinRestQnt = TQuantity(2000);
  for (TVQ7MenuItem* item : {soup, wine}) {
    item->SetFlag(TReferentItem::rfLoading, true);
    item->SetUseRestControl(true);
    item->SetFlag(TReferentItem::rfLoading, false);
  }
  TDishRestDataSource source;
  source.DefineDataSets();
  TDishRest rest;
  rest.Sifr = 100;
  rest.Quantity = TQuantity(1500);
  rest.iAuthor = 5;
  rest.iReason = 51;
  source.Fill(&rest);
  const TPDDataSet* rests = source.DataSetByName("DishRests");
  ASSERT_EQ(rests->GetRecCount(), 1);
  EXPECT_EQ(Frac(rests, "Quantity"), 1500000);
  EXPECT_EQ(Frac(rests, "MinRestQnt"), 5000000);
  EXPECT_EQ(Int(rests, "CashServer"), 0) << "not written from a record";
  EXPECT_EQ(Int(rests, "iReason"), 51);

  struct Case {
    std::vector<int32_t> draws;
    int rows;
  };
  // N = two draws below 5; at most N - 1 rows, and only rest-controlled items.
  for (const Case& c : {Case{{0, 0}, 0}, Case{{1, 0}, 0}, Case{{1, 1}, 1}, Case{{4, 4}, 2}}) {
    SCOPED_TRACE(testing::Message() << c.draws[0] << "+" << c.draws[1]);
    Draws(c.draws);
    TDishRestDataSource sample;
    sample.DefineDataSets();
    sample.MakeSampleData();
    EXPECT_EQ(sample.DataSetByName("DishRests")->GetRecCount(), c.rows);
  }
}

TEST_F(SideDataSets, ClockRecordsAndTheLatenessOfSamples) {
  TClockInOutDataSource source;
  source.DefineDataSets();
  TClockRec rec;
  rec.EmpID = 5;
  rec.RoleID = 2;
  rec.CardCode = "1234";
  rec.ShiftStartTime = TDateTime(46000 + 9.0 / 24);
  rec.StartTime = TDateTime(46000 + 9.5 / 24);
  rec.EndTime = TDateTime(46000 + 17.0 / 24);
  rec.ShiftDuration = TDateTime(8.0 / 24);
  rec.MaxShiftDuration = TDateTime(12.0 / 24);
  source.Fill(&rec);
  const TPDDataSet* recs = source.DataSetByName("ClockRecs");
  ASSERT_EQ(recs->GetRecCount(), 1);
  EXPECT_EQ(Text(recs, "CardCode"), "1234");
  EXPECT_EQ(Frac(recs, "Duration"), 7500000) << "7.50 hours";
  EXPECT_EQ(Frac(recs, "RightDuration"), 7500000);
  EXPECT_EQ(Frac(recs, "Delay"), 500000);

  // Draws: a and b minutes around the shift start, then c hours, d minutes.
  for (auto [a, b, delay] : {std::tuple{10, 0, 160000}, {0, 10, 0}, {0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "+" << a << " -" << b);
    Draws({a, b, 2, 0});
    TClockInOutDataSource sample;
    sample.DefineDataSets();
    sample.MakeSampleData();
    const TPDDataSet* rows = sample.DataSetByName("ClockRecs");
    ASSERT_EQ(rows->GetRecCount(), 1);
    EXPECT_EQ(Frac(rows, "Duration"), 2000000);
    EXPECT_EQ(Frac(rows, "Delay"), delay) << "0.16 hours late, or none";
  }
}

}  // namespace
}  // namespace vq::test

#include "print/data/dishsubds.h"

#include <gtest/gtest.h>

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

// Reference data for receipt datasets: consumators with their names (the
// reference model runs on task 0).
class ReceiptWithReferences : public test::KernelFixture {
 protected:
  ReceiptWithReferences() {
    StartBaseReferenceManager(false, "PRINT1");
    RefCollectionNames()[kConsumatorsRefNo] = "CONSUMATORS";
    TReferentCollection* c = NewGuestCollection(kConsumatorsRefNo);
    c->SetName("CONSUMATORS");
    c->MarkLoaded();
    for (auto [ident, name] : {std::pair{140, "Ice"}, std::pair{150, "Water"}}) {
      auto* item = static_cast<TConsumator*>(c->CreateItem(ident));
      item->SetFlag(TReferentItem::rfLoading, true);
      item->SetName(dynstr040(name));
      item->SetFlag(TReferentItem::rfLoading, false);
    }
  }
  ~ReceiptWithReferences() override { StopBaseReferenceManager(); }
};

TEST_F(ReceiptWithReferences, ConsumatorsOneRowEachUnderTheirDish) {
  TOrderSession session;
  auto* dish = new TDish;
  dish->SetUNI(10);
  dish->Sifr = 100;
  dish->SetSession(&session);
  session.GetLines()->Add(dish);
  for (int32_t uni : {14, 15}) {
    auto* c = new TConsumItem;
    c->SetUNI(uni);
    c->Sifr = uni * 10;
    c->iAuthor = 7;
    dish->GetConsumators()->Add(c);
  }
  Tvq7PDDataSource source;
  source.DefineDataSets();
  auto* ds = source.Add<TConsumDataSet>();
  EXPECT_EQ(ds->Caption, "Consumators");
  EXPECT_EQ(ds->RefColNum, 69);
  EXPECT_EQ(ds->AliasInfo, 239);
  ASSERT_EQ(ds->GetFieldCount(), 7);
  EXPECT_FALSE(ds->FieldDefs()->GetFieldDef(0)->Visible);
  EXPECT_EQ(ds->FieldDefs()->GetFieldDef(5)->Caption, "Consummators Names");
  source.Fill(dish->GetConsumators());
  // The dish itself is no consumator.
  source.BeginFill();
  source.AddObject(dish);
  source.EndFill(false);
  ASSERT_EQ(ds->GetRecCount(), 2);
  for (int r = 0; r < 2; ++r) {
    const int row = ds->ViewRow(r);
    EXPECT_EQ(VarToInt64(ds->RawValue(row, 0)), 10);
    EXPECT_EQ(VarToInt64(ds->RawValue(row, 1)), 100);
    EXPECT_EQ(VarToInt64(ds->RawValue(row, 2)), (14 + r) * 10);
    EXPECT_EQ(VarToInt64(ds->RawValue(row, 4)), 7);
    // The names of all of the dish's consumators.
    EXPECT_EQ(VarToText(ds->RawValue(row, 5)), "Ice,Water");
  }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST_F(ReceiptWithReferences, FiscalDocumentsByTheirOption) {
  RefCollectionNames()[kDocumentsRefNo] = "DOCUMENTS";
  auto* documents = new TVQ7Documents;
  documents->SetName("DOCUMENTS");
  documents->MarkLoaded();
  for (auto [ident, fiscal] : {std::pair{3, true}, std::pair{27, false}}) {
    auto* d = static_cast<TVQ7Document*>(documents->CreateItem(ident));
    d->SetFlag(TReferentItem::rfLoading, true);
    d->FIsFiscal = fiscal;
    d->SetFlag(TReferentItem::rfLoading, false);
  }
  Tvq7PDDataSource source;
  const struct {
    int32_t document;
    bool fiscal;
  } cases[] = {{3, true}, {27, false}, {0, false}, {99, false}};
  for (const auto& c : cases) {
    source.Document = c.document;
    EXPECT_EQ(source.IsFiscalDocument(), c.fiscal) << c.document;
  }
}

}  // namespace
}  // namespace vq

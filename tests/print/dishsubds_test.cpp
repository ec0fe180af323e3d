#include "print/data/dishsubds.h"

#include <gtest/gtest.h>

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "domain/menu/modifiers.h"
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

// "Pieces" holds ten times the pieces a modifier counts: those of its combo
// component when it names one, else its dish's, times how often it was chosen.
TEST_F(ReceiptWithReferences, AModifiersPiecesAreItsDishsOrComponentsTimesItsCount) {
  RefCollectionNames()[kModifiersRefNo] = "MODIFIERS";
  auto* modifiers = new tModifiers;
  modifiers->SetName("MODIFIERS");
  modifiers->MarkLoaded();
  for (int32_t ident : {20, 21, 22, 23}) {
    auto* item = static_cast<TModifier*>(modifiers->CreateItem(ident));
    item->SetFlag(TReferentItem::rfLoading, true);
    item->SetName(dynstr040("Extra " + std::to_string(ident)));
    item->SetFlag(TReferentItem::rfLoading, false);
  }
  TOrderSession session;
  auto* dish = new TDish;
  dish->SetUNI(10);
  dish->Sifr = 100;
  dish->Pieces = TQuantity(2000);
  dish->SetSession(&session);
  session.GetLines()->Add(dish);
  auto* component = new TDish;
  component->SetUNI(11);
  component->Sifr = 101;
  component->Pieces = TQuantity(3000);
  dish->GetComboItems()->Add(component);
  struct Case {
    int32_t uni, count, component;
    int64_t pieces;  // ten times the counted pieces, in thousandths
  } cases[] = {{20, 1, 0, 20000}, {21, 2, 0, 40000}, {22, 1, 11, 30000}, {23, 3, 11, 90000}};
  for (const Case& c : cases) {
    auto* modi = new TModiItem;
    modi->SetUNI(c.uni);
    modi->Sifr = c.uni;
    modi->SrcModiCnt = c.count;
    modi->ComboDishUNI = c.component;
    dish->GetModifiers()->Add(modi);
  }
  Tvq7PDDataSource source;
  source.Document = 3;  // the kitchen's document lists every modifier
  source.DefineDataSets();
  auto* ds = source.Add<TModiDataSet>();
  source.Fill(dish->GetModifiers());
  ASSERT_EQ(ds->GetRecCount(), int(std::size(cases)));
  const int pieces = ds->FieldDefs()->IndexOfField("Pieces");
  ASSERT_GE(pieces, 0);
  for (int r = 0; r < ds->GetRecCount(); ++r) {
    const int row = ds->ViewRow(r);
    const int64_t uni = VarToInt64(ds->RawValue(row, 2));
    for (const Case& c : cases) {
      if (c.uni == uni) {
        EXPECT_EQ(VarToFrac(ds->RawValue(row, pieces)), c.pieces * 1000) << uni;
      }
    }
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

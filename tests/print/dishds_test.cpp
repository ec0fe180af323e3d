// "Dishes" filled from printed receipts and orders over a priced menu: rows
// from pay bindings merged per dish (split by tax columns on a fiscal
// document), currencies printed as discounts, the dish price, voided dishes
// by document, the seat's fiscal state and the row index across fills.
#include "print/data/dishds.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "check/visits.h"
#include "rtl/sysutils.h"
#include "support/errorcode.h"
#include "support/receiptfixture.h"

namespace vq::test {
namespace {

using DishRows = ReceiptFixture;

TEST_F(DishRows, FieldsByPositionAndTheShortenedListFails) {
  Source s(2);
  ASSERT_EQ(s.dishes->GetFieldCount(), 64);
  EXPECT_EQ(s.dishes->AliasInfo, 237);
  EXPECT_EQ(s.dishes->RefColNum, 10);
  const std::map<int, const char*> spots = {{0, "DishUNI"},  {22, "FiscRegSum"},        {39, "SortOrder"},
                                            {48, "Table"},   {55, "SrcDishLineNumber"}, {56, "TaxRate1"},
                                            {63, "TaxRate8"}};
  for (const auto& [at, name] : spots) EXPECT_EQ(s.dishes->FieldDefs()->GetFieldDef(at)->FieldName(), name);
  EXPECT_FALSE(s.dishes->FieldDefs()->GetFieldDef(63)->Visible);
  EXPECT_EQ(s.dishes->FieldDefs()->GetFieldDef(4)->Caption, "Name");

  // A list that lost its tail fails at the first row, naming the field.
  class TShort : public TDishDataSet {
   public:
    void DefineFields() override {
      TDishDataSet::DefineFields();
      TPDFieldDefs* all = FieldDefs();
      while (all->Count() > 60) all->Delete(all->Count() - 1);
    }
  };
  TReceiptDataSource source;
  source.Add<TShort>();
  tPrintCheckItem* receipt = Receipt(900);
  TDish* soup = Dish(10, 100, 1000);
  Bind(soup, Line(receipt, 901), 910, 1000, 600, 0, 11, 100);
  try {
    source.Fill(receipt);
    FAIL() << "a short field list filled";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Illegal field name TaxRate5 or index 60 in Dishes"), std::string::npos)
        << e.what();
  }
}

TEST_F(DishRows, APrintedReceiptWritesABindingRowPerDishInSortOrder) {
  TDish* soup = Dish(10, 100, 1000);
  TDish* wine = Dish(20, 300, 2000);  // 2 x 6.50
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  Bind(wine, line, 920, 2000, 1300, -130, 11, 195);
  Bind(soup, line, 910, 1000, 600, 0, 12, 100);
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.dishes->GetRecCount(), 2);
  EXPECT_EQ(s.Int("DishUNI", 0), 10);  // bound second, sorted by the line's place in the check
  EXPECT_EQ(s.Int("DishUNI", 1), 20);
  EXPECT_EQ(s.Text("DishName", 1), "Wine");
  EXPECT_EQ(s.Int("CheckUNI", 1), 900);
  EXPECT_EQ(s.Frac("Quantity", 1), 2000000);
  EXPECT_EQ(s.Frac("PRListSum", 1), 13000000);
  EXPECT_EQ(s.Frac("BasicPaySum", 1), 11700000);
  EXPECT_EQ(s.Frac("DiscountSum", 1), -1300000);
  EXPECT_EQ(s.Frac("CalcDiscSum", 1), -1300000);
  EXPECT_EQ(s.Frac("TaxSum", 1), 1950000);
  EXPECT_EQ(s.Frac("DishPrice", 1), 6500000);
  EXPECT_EQ(s.Frac("NationalPrice", 1), 6500000);
  // The tax columns hold the rate each column's tax was charged at.
  EXPECT_EQ(s.Int("TaxRate1", 1), 11);
  EXPECT_EQ(s.Int("TaxRate2", 1), 0);
  EXPECT_EQ(s.Int("TaxRate1", 0), 12);
  EXPECT_EQ(s.Text("DiscountsText", 1), "Regulars");
  // A fiscal currency line: the fiscal sums are the paid ones.
  EXPECT_EQ(s.Frac("FiscRegSum", 1), 13000000);
  EXPECT_EQ(s.Frac("FiscRegPaySum", 1), 11700000);
  // A line without a menu item's code and the system row from the receipt.
  EXPECT_EQ(s.Int("DishCode", 1), 0);
  auto* system = s.source.DataSetByName("System");
  EXPECT_EQ(VarToInt64(system->RawValue(0, system->FieldIndex("Waiter"))), 5);
}

TEST_F(DishRows, TwoBindingsOfADishMergeUnlessAFiscalDocumentSplitsThem) {
  struct Case {
    int32_t document;
    int32_t secondRate;
    TFiscRegUnfiscType kind;
    int rows;
  };
  int32_t uni = 900;
  for (const Case& c : {Case{2, 12, fruFiscal, 1}, Case{1, 11, fruFiscal, 1}, Case{1, 12, fruFiscal, 2},
                        Case{2, 12, fruNoReceipt, 1}}) {
    SCOPED_TRACE(testing::Message() << "document " << c.document << " rate " << c.secondRate);
    uni += 100;
    tPrintCheckItem* receipt = Receipt(uni);
    TDish* wine = Dish(uni + 1, 300, 3000);
    Bind(wine, Line(receipt, uni + 2, c.kind), uni + 10, 1000, 650, 0, 11, 108);
    Bind(wine, Line(receipt, uni + 3, c.kind), uni + 20, 2000, 1300, -100, c.secondRate, 200);
    Source s(c.document);
    s.source.Fill(receipt);
    ASSERT_EQ(s.dishes->GetRecCount(), c.rows);
    if (c.rows == 1) {
      EXPECT_EQ(s.Frac("Quantity"), 3000000);
      EXPECT_EQ(s.Frac("PRListSum"), 19500000);
      EXPECT_EQ(s.Frac("BasicPaySum"), 18500000);
      EXPECT_EQ(s.Frac("TaxSum"), 3080000);
      EXPECT_EQ(s.Frac("DiscountSum"), -1000000);
      EXPECT_EQ(s.Frac("SrcQuantity"), 3000000);
      EXPECT_EQ(s.Frac("FiscRegPaySum"), c.kind == fruFiscal ? 18500000 : 0);
    } else {
      EXPECT_EQ(s.Frac("Quantity", 0) + s.Frac("Quantity", 1), 3000000);
      EXPECT_NE(s.Int("TaxRate1", 0), s.Int("TaxRate1", 1));
    }
    session->GetLines()->Remove(wine);
    session->GetLines()->Remove(receipt);
  }
}

TEST_F(DishRows, ACurrencyPrintedAsDiscountAddsOnlyToTheDiscount) {
  tPrintCheckItem* receipt = Receipt(900);
  TDish* soup = Dish(10, 100, 1000);
  Bind(soup, Line(receipt, 901, fruPrintDiscount), 910, 1000, 600, 0, 11, 100);
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.dishes->GetRecCount(), 1);
  EXPECT_EQ(s.Frac("BasicPaySum"), 0);
  EXPECT_EQ(s.Frac("NationalPaySum"), 0);
  EXPECT_EQ(s.Frac("TaxSum"), 0);
  EXPECT_EQ(s.Frac("DiscountSum"), -6000000);  // DistrDiscounts 0 less PaySum 6.00
  EXPECT_EQ(s.Frac("PRListSum"), 6000000);
}

TEST_F(DishRows, DishPriceFromThePriceOrThePriceListSum) {
  TDish* soup = Dish(10, 100, 3000);
  TDish* steak = Dish(11, 201, 3000);
  steak->PRListSum = TMoney(3001);  // adjusted: no longer 3 x 10.00
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  Bind(soup, line, 910, 3000, 1800, 0, 11, 0);
  Bind(steak, line, 920, 3000, 3001, 0, 11, 0);
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.dishes->GetRecCount(), 2);
  EXPECT_EQ(s.Frac("DishPrice", 0), 6000000);
  EXPECT_EQ(s.Frac("DishPrice", 1), 10003333);  // 30.01 / 3
}

TEST_F(DishRows, VoidedDishesByDocument) {
  // A dish voided out on two receipts: one void on this receipt, one on another.
  TDish* soup = Dish(10, 100, 2000);
  for (auto [uni, check] : {std::pair{50, 900}, {51, 777}}) {
    auto* v = new TVoidItem;
    v->SetUNI(uni);
    v->Sifr = uni;  // the reason tells the voids apart in their rows
    v->SetQuantity(TQuantity(1000));
    v->SetPRListSum(TMoney(550));
    v->PrintCheckUNI = check;
    soup->GetVoids()->Add(v);
  }
  soup->RecalcQuantity();
  ASSERT_EQ(soup->GetQuantity().Value(), 0);
  tPrintCheckItem* receipt = Receipt(900);
  Line(receipt, 901);
  struct Case {
    int32_t document;
    bool asDishes;
    int voids, dishes;
  };
  // A dish row offers its voids by the same document rule.
  for (const Case& c : {Case{1, false, 1, 0}, Case{1, true, 1, 1}, Case{9, false, 0, 0}, Case{0, false, 2, 0},
                        Case{2, true, 2, 1}, Case{2, false, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << "document " << c.document << (c.asDishes ? " as dishes" : ""));
    Source s(c.document, c.asDishes);
    s.source.Fill(receipt);
    EXPECT_EQ(s.voids->GetRecCount(), c.voids);
    ASSERT_EQ(s.dishes->GetRecCount(), c.dishes);
    if (c.voids == 1) {
      EXPECT_EQ(VarToInt64(s.voids->RawValue(0, s.voids->FieldIndex("Void"))), 50);
    }
    if (c.dishes) {
      EXPECT_EQ(s.Frac("DishPrice"), 5500000);  // from the voids: 11.00 / 2
    }
  }
}

TEST_F(DishRows, AReceiptOfASeatShowsThatGuestsFiscalState) {
  TVisit visit(7);
  visit.SetStartGuestCnt(2);
  visit.GetGuests()->GetGuest(1)->FiscOrderState = fosReceipt;
  auto* owned = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(1025));
  owned->iBasicCurrency = 1;
  auto* list = new TOrderSessions;
  owned->SetSessions(list);
  list->SetOrder(owned);
  auto* own = new TOrderSession;
  list->Add(own);
  struct Case {
    uint8_t seat;
    int64_t state;
  };
  for (const Case& c : {Case{2, fosReceipt}, Case{3, fosNo}, Case{0, fosNo}}) {
    SCOPED_TRACE(testing::Message() << "seat " << int(c.seat));
    tPrintCheckItem* receipt = Receipt(900 + c.seat, c.seat, own);
    Source s(2);
    s.source.Fill(receipt);
    TPDDataSet* orders = s.source.DataSetByName("Orders");
    ASSERT_EQ(orders->GetRecCount(), 1);
    EXPECT_EQ(VarToInt64(orders->RawValue(0, orders->FieldIndex("FiscOrderState"))), c.state);
  }
}

TEST_F(DishRows, AnOrderFillNeedsTheFiscalPolicyOfTheDish) {
  TDish* soup = Dish(10, 100, 1000);
  soup->iTaxDishType = 4;
  Source missing(2);
  EXPECT_EQ(CodeOf([&] { missing.source.Fill(&order); }), 3102);
  Rule(2, 4)->GetRates()->SetValue(2, 21);
  Source s(2);
  s.source.Fill(&order);
  ASSERT_EQ(s.dishes->GetRecCount(), 1);
  EXPECT_EQ(s.Int("TaxRate1"), 0);
  EXPECT_EQ(s.Int("TaxRate2"), 21);
  EXPECT_EQ(s.Frac("PRListSum"), 6000000);
  EXPECT_EQ(s.Int("SrcDishLineNumber"), 1);
}

TEST_F(DishRows, ALaterFillMergesIntoRowsTheEarlierFillSorted) {
  TDish* soup = Dish(10, 100, 2000);
  TDish* wine = Dish(20, 300, 2000);
  tPrintCheckItem* first = Receipt(900);
  TCheckCurrLine* line = Line(first, 901);
  Bind(wine, line, 920, 1000, 650, 0, 11, 0);
  Bind(soup, line, 910, 1000, 600, 0, 11, 0);
  Source s(2);
  s.source.Fill(first);  // wine first, then sorted: soup on row 0
  ASSERT_EQ(s.Int("DishUNI", 0), 10);
  tPrintCheckItem* second = Receipt(930);
  Bind(wine, Line(second, 931), 940, 1000, 650, 0, 11, 0);
  s.source.Fill(second);
  ASSERT_EQ(s.dishes->GetRecCount(), 2);
  EXPECT_EQ(s.Frac("Quantity", 0), 1000000);  // the soup untouched
  EXPECT_EQ(s.Frac("Quantity", 1), 2000000);  // the wine's second binding merged
}

}  // namespace
}  // namespace vq::test

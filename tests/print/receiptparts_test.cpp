// What hangs under the dish rows of a printed receipt: modifiers and voids
// by document, taxes merged per tax, rate and dish, discounts gathered from
// their parts over several currencies, a currency printed as a discount,
// and the pay lines with their document rules.
#include <gtest/gtest.h>

#include <array>

#include "domain/menu/modifiers.h"
#include "domain/meta/generatedprops.h"
#include "print/data/checkds.h"
#include "print/data/dispds.h"
#include "print/data/printcheckds.h"
#include "print/data/taxdiscds.h"
#include "print/data/xmlrowds.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/receiptfixture.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

class ReceiptParts : public ReceiptFixture {
 protected:
  // A pay line of basic sum counted in line and attached to receipt.
  TPayLine* Pay(TCheckCurrLine* line, tPrintCheckItem* receipt, int32_t uni, int64_t basic) {
    auto* pay = new TPayLine;
    pay->SetUNI(uni);
    pay->SetSession(session);
    pay->SetCurrency(Currency());
    pay->OriginalSum = TMoney(basic);
    pay->SetBasicSum(TMoney(basic));
    pay->NationalSum = TMoney(basic);
    session->GetLines()->Add(pay);
    pay->SetCurrLine(line);
    pay->SetPrintCheck(receipt);
    pay->IsPrepay = false;
    line->SetBasicSum(TMoney(line->GetBasicSum().Value() + basic));
    return pay;
  }
};

TEST_F(ReceiptParts, ModifiersByDocument) {
  TDish* soup = Dish(10, 100, 1000);
  auto* item = new TModiItem;
  item->SetUNI(60);
  item->Sifr = 500;
  item->SrcModiCnt = 2;
  item->PRListSum = TMoney(100);
  item->SetSession(session);
  soup->GetModifiers()->Add(item);
  tPrintCheckItem* receipt = Receipt(900);
  Bind(soup, Line(receipt, 901), 910, 1000, 600, 0, 11, 0);
  auto* sauce = static_cast<TModifier*>(modifiers_->FindItem(500));
  struct Case {
    TModiOptions flags;
    int64_t price;
    int32_t freeCount;
    int32_t document;
    const char* name;  // null: no row
    int64_t shownPrice;
  };
  const Case cases[] = {
      {{moSaveInCheck}, 50, 0, 2, "Sauce", 500000},
      {{}, 50, 0, 2, nullptr, 0},
      {{}, 50, 0, 90, "Sauce", 500000},
      {{}, 50, 0, 3, "Sauce", 500000},
      {{moSaveInCheck, moAddToName}, 50, 0, 2, "*", 500000},
      {{moSaveInCheck, moAddToName}, 0, 0, 2, nullptr, 0},
      {{moSaveInCheck, moAddToName}, 0, 0, 3, "Sauce", 0},
      {{moSaveInCheck, moReplaceName}, 50, 0, 2, nullptr, 0},
      {{moSaveInCheck, moReplaceName}, 50, 0, 3, "Sauce", 500000},
      {{moSaveInCheck}, 50, 2, 2, "Sauce", 0},  // every unit free: no price, the sum stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "document " << c.document << " price " << c.price);
    sauce->FFlags = c.flags;
    item->Price = TMoney(c.price);
    item->FreeModiCnt = c.freeCount;
    Source s(c.document);
    s.source.Fill(receipt);
    ASSERT_EQ(s.Rows("Modifiers"), c.name ? 1 : 0);
    if (!c.name) continue;
    EXPECT_EQ(VarToText(s.Cell("Modifiers", "ModiName")), c.name);
    EXPECT_EQ(VarToFrac(s.Cell("Modifiers", "Price")), c.shownPrice);
    EXPECT_EQ(VarToFrac(s.Cell("Modifiers", "PriceSum")), 1000000);
    EXPECT_EQ(VarToInt64(s.Cell("Modifiers", "DishUNI")), 10);
  }
}

TEST_F(ReceiptParts, PrintedVoidsLeaveTheDocumentsOfWhatIsNew) {
  TDish* soup = Dish(10, 100, 2000);
  auto* v = new TVoidItem;
  v->SetUNI(50);
  v->Sifr = 50;
  v->SetQuantity(TQuantity(500));
  v->SetPRListSum(TMoney(300));
  v->Printed = true;
  soup->GetVoids()->Add(v);
  soup->RecalcQuantity();
  tPrintCheckItem* receipt = Receipt(900);
  Bind(soup, Line(receipt, 901), 910, 1500, 900, 0, 11, 0);
  for (auto [document, rows] : {std::pair{2, 1}, {3, 0}, {104, 0}, {106, 0}, {0, 1}}) {
    SCOPED_TRACE(testing::Message() << "document " << document);
    Source s(document);
    s.source.Fill(receipt);
    ASSERT_EQ(s.Rows("Voids"), rows);
    if (!rows) continue;
    EXPECT_EQ(VarToText(s.Cell("Voids", "VoidName")), "Spilled");
    EXPECT_EQ(VarToFrac(s.Cell("Voids", "Quantity")), 500000);
    EXPECT_EQ(VarToFrac(s.Cell("Voids", "NationalSum")), 3000000);
    EXPECT_EQ(VarToFrac(s.Cell("Voids", "Weight")), 0);  // sold by the piece
  }
}

TEST_F(ReceiptParts, TaxesMergePerTaxRateAndDish) {
  struct Case {
    int32_t secondRate;
    int rows;
  };
  int32_t uni = 1000;
  for (const Case& c : {Case{11, 1}, Case{12, 2}}) {
    SCOPED_TRACE(testing::Message() << "second rate " << c.secondRate);
    uni += 100;
    tPrintCheckItem* receipt = Receipt(uni);
    TDish* wine = Dish(uni + 1, 300, 3000);
    Bind(wine, Line(receipt, uni + 2), uni + 10, 1000, 650, 0, 11, 99);
    Bind(wine, Line(receipt, uni + 3), uni + 20, 2000, 1300, 0, c.secondRate, 198);
    Source s(2);
    s.source.Fill(receipt);
    ASSERT_EQ(s.Rows("Taxes"), c.rows);
    EXPECT_EQ(VarToInt64(s.Cell("Taxes", "Tax")), 1);
    EXPECT_EQ(VarToFrac(s.Cell("Taxes", "Rate")), 18000000);  // 18.00 %
    EXPECT_EQ(VarToInt64(s.Cell("Taxes", "DishUNI")), uni + 1);
    if (c.rows == 1) {
      EXPECT_EQ(VarToFrac(s.Cell("Taxes", "Sum")), 2970000);
    } else {
      EXPECT_EQ(VarToFrac(s.Cell("Taxes", "Sum")), 990000);
      EXPECT_EQ(VarToFrac(s.Cell("Taxes", "Rate", 1)), 0);
    }
  }
}

TEST_F(ReceiptParts, ADiscountOverTwoCurrenciesGathersItsParts) {
  TDish* steak = Dish(10, 201, 3000);
  auto* discount = new TDiscountItem;
  discount->SetUNI(70);
  discount->Sifr = 80;
  discount->CalcAmount = TMoney(-300);
  discount->MaxAmount = TMoney(50000);
  discount->SetSession(session);
  steak->GetDiscounts()->Add(discount);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* fiscal = Line(receipt, 901);
  TCheckCurrLine* unfiscal = Line(receipt, 902, fruNoReceipt);
  int32_t uni = 910;
  for (auto [line, quantity, price, part, rate] :
       {std::tuple{fiscal, 1000, 1000, -100, 11}, {unfiscal, 2000, 2000, -200, 12}}) {
    tPayBinding* binding = Bind(steak, line, uni, quantity, price, 0, rate, 0);
    auto* p = new TDiscPartItem;
    p->SetUNI(uni + 5);
    p->DiscLineUNI = 70;
    p->Sum = TMoney(part);
    binding->GetDiscParts()->Add(p);
    p->SessionLoaded(sessions);
    uni += 10;
  }
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.Rows("Discounts"), 1);
  EXPECT_EQ(VarToInt64(s.Cell("Discounts", "Discount")), 80);
  EXPECT_EQ(VarToFrac(s.Cell("Discounts", "CalcAmount")), -3000000);
  EXPECT_EQ(VarToFrac(s.Cell("Discounts", "NationalAmount")), -3000000);
  EXPECT_EQ(VarToFrac(s.Cell("Discounts", "FiscRegAmount")), -1000000);  // the fiscal currency's part only
  EXPECT_EQ(VarToFrac(s.Cell("Discounts", "DiscForAmount")), 30000000);
  EXPECT_EQ(VarToFrac(s.Cell("Discounts", "MaxAmount")), 497000000);  // 500.00 less |-3.00|
  EXPECT_EQ(VarToText(s.Cell("Discounts", "Localization")), "chlNone");
  // The dish row sums its bindings' discounts.
  EXPECT_EQ(s.Frac("DiscountSum"), -3000000);
  // Per discount and dish: one row, every part adding its binding's price.
  ASSERT_EQ(s.Rows("DiscTaxes"), 1);
  EXPECT_EQ(VarToFrac(s.Cell("DiscTaxes", "CalcAmount")), -3000000);
  EXPECT_EQ(VarToFrac(s.Cell("DiscTaxes", "FiscRegAmount")), -1000000);
  EXPECT_EQ(VarToFrac(s.Cell("DiscTaxes", "DiscForAmount")), 30000000);
  EXPECT_EQ(VarToInt64(s.Cell("DiscTaxes", "DishUNI")), 10);
  ASSERT_EQ(s.Rows("DishDiscountParts"), 1);
  EXPECT_EQ(VarToFrac(s.Cell("DishDiscountParts", "Value")), -3000000);
  EXPECT_EQ(VarToInt64(s.Cell("DishDiscountParts", "SrcDishLineNumber")), 1);
  EXPECT_EQ(VarToInt64(s.Cell("DishDiscountParts", "MenuItem")), 201);

  // A fiscal document keeps the parts of other tax rates apart, down to the dish lines.
  Source fiscalDoc(1);
  fiscalDoc.source.Fill(receipt);
  ASSERT_EQ(fiscalDoc.Rows("DiscTaxes"), 2);
  EXPECT_EQ(VarToInt64(fiscalDoc.Cell("DiscTaxes", "TaxRate1", 0)), 11);
  EXPECT_EQ(VarToInt64(fiscalDoc.Cell("DiscTaxes", "TaxRate1", 1)), 12);
  EXPECT_EQ(VarToFrac(fiscalDoc.Cell("DiscTaxes", "CalcAmount", 1)), -2000000);
  ASSERT_EQ(fiscalDoc.Rows("DishDiscountParts"), 2);
  EXPECT_EQ(VarToInt64(fiscalDoc.Cell("DishDiscountParts", "SrcDishLineNumber", 1)), 2);
}

TEST_F(ReceiptParts, ACurrencyPrintedAsDiscountShowsAsDiscount1111) {
  TDish* soup = Dish(10, 100, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901, fruPrintDiscount);
  TPayLine* pay = Pay(line, receipt, 950, 600);
  pay->CardNum = "4111";
  pay->MInterface = 7;
  pay->Owner = "Ann";
  Bind(soup, line, 910, 1000, 600, 0, 11, 0);
  for (int32_t document : {2, 89}) {
    SCOPED_TRACE(testing::Message() << "document " << document);
    Source s(document);
    s.source.Fill(receipt);
    ASSERT_EQ(s.Rows("Discounts"), 1);
    EXPECT_EQ(VarToInt64(s.Cell("Discounts", "Discount")), kPayAsDiscountIdent);
    EXPECT_EQ(VarToInt64(s.Cell("Discounts", "DiscountUNI")), 901);
    EXPECT_EQ(VarToFrac(s.Cell("Discounts", "CalcAmount")), -6000000);
    EXPECT_EQ(VarToFrac(s.Cell("Discounts", "FiscRegAmount")), -6000000);
    EXPECT_EQ(VarToText(s.Cell("Discounts", "CardCodeLink")), "7#4111");
    EXPECT_EQ(VarToText(s.Cell("Discounts", "Holder")), "Ann");
    EXPECT_EQ(VarToText(s.Cell("Discounts", "Localization")), "chlOrder");
    // The pay line shows no basic amounts, its original one only on document 89.
    ASSERT_EQ(s.Rows("Payments"), 1);
    EXPECT_EQ(VarToFrac(s.Cell("Payments", "BasicSum")), 0);
    EXPECT_EQ(VarToFrac(s.Cell("Payments", "NationalSum")), 0);
    EXPECT_EQ(VarToFrac(s.Cell("Payments", "OriginalSum")), document == 89 ? 6000000 : 0);
    // The payment counts as a negative discount, its fiscal value its national one.
    ASSERT_EQ(s.Rows("DiscTaxes"), 1);
    EXPECT_EQ(VarToInt64(s.Cell("DiscTaxes", "Discount")), kPayAsDiscountIdent);
    EXPECT_EQ(VarToFrac(s.Cell("DiscTaxes", "CalcAmount")), -6000000);
    EXPECT_EQ(VarToFrac(s.Cell("DiscTaxes", "FiscRegAmount")), VarToFrac(s.Cell("DiscTaxes", "NationalAmount")));
  }
}

TEST_F(ReceiptParts, PayLinesByDocumentPrefixAndTare) {
  TDish* soup = Dish(10, 100, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  TPayLine* cash = Pay(line, receipt, 950, 400);
  Bind(soup, line, 910, 1000, 600, 0, 11, 0);
  {
    Source s(2);
    s.source.Fill(receipt);
    ASSERT_EQ(s.Rows("Payments"), 1);
    EXPECT_EQ(VarToText(s.Cell("Payments", "PayPrefix")), "");  // "Paying in" is left out
    EXPECT_EQ(VarToFrac(s.Cell("Payments", "BasicSum")), 4000000);
    EXPECT_EQ(VarToInt64(s.Cell("Payments", "CheckUNI")), 900);
    EXPECT_EQ(VarToInt64(s.Cell("Payments", "PayLineType")), static_cast<int64_t>(pltCash));
  }
  // A deleted line shows by document.
  cash->PutState(disDeleted);
  struct Case {
    int32_t document;
    bool receiptDeleted;
    int rows;
  };
  for (const Case& c :
       {Case{27, false, 0}, Case{27, true, 1}, Case{1, false, 0}, Case{20, true, 0}, Case{0, false, 1}}) {
    SCOPED_TRACE(testing::Message() << "document " << c.document);
    receipt->SetDeleted(c.receiptDeleted);
    Source s(c.document);
    s.source.Fill(receipt);
    EXPECT_EQ(s.Rows("Payments"), c.rows);
  }
  receipt->SetDeleted(false);
  cash->PutState(disOpened);
  // A tare payment in the currency line marks every line of it.
  TPayLine* tare = Pay(line, receipt, 960, 100);
  tare->PayLineType = pltTare;
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.Rows("Payments"), 2);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(VarToInt64(s.Cell("Payments", "PayLineType", row)), static_cast<int64_t>(pltTare));
}

TEST_F(ReceiptParts, TheReceiptRowTakesOutWhatWasPaidAsDiscount) {
  TDish* steak = Dish(10, 201, 3000);  // 30.00
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* cash = Line(receipt, 901);
  TCheckCurrLine* voucher = Line(receipt, 902, fruPrintDiscount);
  Pay(cash, receipt, 950, 2500);
  Pay(voucher, receipt, 960, 500);
  Bind(steak, cash, 910, 2500, 2500, 0, 11, 0);
  Bind(steak, voucher, 920, 500, 500, 0, 11, 0);
  ASSERT_EQ(receipt->GetTotal(tPrintCheckItem::totBasicSum).Value(), 3000);
  const int64_t discount = receipt->GetTotal(tPrintCheckItem::totDiscountSum).Value();
  const int64_t bound = receipt->GetTotal(tPrintCheckItem::totBindedSum).Value();
  Source s(2);
  s.source.Fill(receipt);
  ASSERT_EQ(s.Rows("PrintChecks"), 1);
  EXPECT_EQ(VarToFrac(s.Cell("PrintChecks", "PaidSum")), 25000000);
  EXPECT_EQ(FracToMoney(s.Cell("PrintChecks", "DiscountSum")), discount + 500);
  EXPECT_EQ(FracToMoney(s.Cell("PrintChecks", "BindedSum")), bound - 500);
  EXPECT_EQ(VarToText(s.Cell("PrintChecks", "FiscDocNumber")), "0");
  // The receipt's tax type travels as text, as the field is declared.
  EXPECT_EQ(s.Cell("PrintChecks", "TaxType").Type, TPDVarType::vtString);
  EXPECT_EQ(VarToText(s.Cell("PrintChecks", "TaxType")), std::to_string(receipt->ReceiptTaxType));
  // One binding row each, over both currency lines; the receipt's pay lines follow its row.
  ASSERT_EQ(s.Rows("PayBindings"), 2);
  EXPECT_EQ(VarToInt64(s.Cell("PayBindings", "CurrUNI", 1)), 902);
  EXPECT_EQ(s.Rows("Payments"), 2);
}

// The receipt's fill writes the binding rows in its walk over the currency
// lines; they are the rows the check gives the dataset on its own, and a
// fill filter judges the check for them, not each binding.
TEST_F(ReceiptParts, BindingRowsAreThoseOfTheCheck) {
  TDish* steak = Dish(10, 201, 3000);
  TDish* soup = Dish(11, 100, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* cash = Line(receipt, 901);
  TCheckCurrLine* voucher = Line(receipt, 902, fruPrintDiscount);
  Bind(steak, cash, 910, 2000, 2000, 100, 11, 200);
  Bind(soup, cash, 930, 1000, 700, 0, 11, 70);
  Bind(steak, voucher, 920, 1000, 1000, 0, 11, 100);

  TPayBindingDataSet alone;
  alone.Setup();
  alone.SetRawRecCount(1);
  alone.SetRecNo(0);
  ASSERT_TRUE(alone.FillRecord(receipt));
  ASSERT_EQ(alone.RecNo(), 2);

  const auto noBindings = [](TObject* item) { return ObjectAs<tPayBinding>(item) == nullptr; };
  const auto notTheReceipt = [receipt](TObject* item) { return item != receipt; };
  struct Case {
    const char* name;
    TPDFillFilter filter;
    int rows;
  } cases[] = {
      {"no filter", {}, 3}, {"bindings filtered out", noBindings, 3}, {"receipt filtered out", notTheReceipt, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source s(2);
    s.source.Fill(receipt, c.filter);
    ASSERT_EQ(s.Rows("PayBindings"), c.rows);
    const TPDDataSet* rows = s.source.DataSetByName("PayBindings");
    for (int row = 0; row < c.rows; ++row)
      for (int field = 0; field < rows->GetFieldCount(); ++field) {
        const VarType& got = rows->RawValue(rows->ViewRow(row), field);
        const VarType& want = alone.RawValue(row, field);
        EXPECT_TRUE(got.Type == want.Type && got.Value == want.Value && got.Text == want.Text)
            << "row " << row << " field " << rows->FieldDefs()->GetFieldDef(field)->FieldName() << ": "
            << VarToText(got) << " against " << VarToText(want);
      }
  }
  // Line by line, each line's bindings in the order they joined it.
  Source s(2);
  s.source.Fill(receipt);
  EXPECT_EQ(VarToInt64(s.Cell("PayBindings", "BindingUNI", 0)), 910);
  EXPECT_EQ(VarToInt64(s.Cell("PayBindings", "BindingUNI", 1)), 930);
  EXPECT_EQ(VarToInt64(s.Cell("PayBindings", "BindingUNI", 2)), 920);
  EXPECT_EQ(VarToInt64(s.Cell("PayBindings", "CurrUNI", 2)), 902);
}

TEST_F(ReceiptParts, ADeletedFirstReceiptGivesTheCancelledNumbers) {
  tPrintCheckItem* first = Receipt(900);
  first->PrintNumber = 41;
  first->CheckNum = 7;
  first->SetDeleted(true);
  tPrintCheckItem* second = Receipt(910);
  second->PrintNumber = 42;
  Line(second, 911);
  Source s(2);
  s.source.Fill(second);
  ASSERT_EQ(s.Rows("PrintChecks"), 1);
  EXPECT_EQ(VarToInt64(s.Cell("PrintChecks", "PrintNumber")), 42);
  EXPECT_EQ(VarToInt64(s.Cell("PrintChecks", "CancelledPrintNumber")), 41);
  EXPECT_EQ(VarToInt64(s.Cell("PrintChecks", "CanceledReceiptNumber")), 7);
  EXPECT_EQ(s.Rows("PayBindings"), 0);  // no bindings, no rows
}

TEST_F(ReceiptParts, CashSlipsTakeCashPrepaymentsOnly) {
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  TPayLine* pay = Pay(line, receipt, 950, -2000);
  struct Case {
    bool prepay;
    TPayLineType type;
    int rows;
  };
  for (const Case& c : {Case{true, pltCash, 1}, Case{true, pltCrCard, 0}, Case{false, pltCash, 0}}) {
    SCOPED_TRACE(testing::Message() << "prepay " << c.prepay << " type " << int(c.type));
    pay->IsPrepay = c.prepay;
    pay->PayLineType = c.type;
    TCashInOutDataSource source;
    source.DefineDataSets();
    source.Fill(pay);
    TPDDataSet* cash = source.DataSetByName("CashInOut");
    ASSERT_EQ(cash->GetRecCount(), c.rows);
    // Not even the system row for a pay line that is not a prepayment.
    EXPECT_EQ(source.DataSetByName("System")->GetRecCount(), 0);
    if (!c.rows) continue;
    EXPECT_EQ(VarToFrac(cash->RawValue(0, cash->FieldIndex("OriginalSum"))), 20000000);
    EXPECT_EQ(VarToInt64(cash->RawValue(0, cash->FieldIndex("Kind"))), 1);
  }
}

// The cash and tip sources fill under the caller's filter and clear it when
// done (not restoring an earlier one), pushing nothing: their objects are
// never found on the stack while they fill.
TEST_F(ReceiptParts, CashAndTipFillsClearTheirFilterAndPushNothing) {
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  TPayLine* pay = Pay(line, receipt, 950, -2000);
  pay->IsPrepay = true;
  pay->PayLineType = pltCash;
  TCashInOutDataSource cash;
  cash.DefineDataSets();
  int asked = 0;
  cash.Fill(pay, [&](TObject*) {
    ++asked;
    EXPECT_EQ(cash.FindOnStack(TPayLine::StaticClass()), nullptr) << "nothing pushed";
    return false;
  });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(cash.DataSetByName("CashInOut")->GetRecCount(), 0) << "the filter held during the fill";
  EXPECT_TRUE(cash.PassesFilter(nullptr, pay)) << "and was cleared after it";

  TTipDataSource tips;
  tips.DefineDataSets();
  asked = 0;
  tips.Fill(receipt, [&](TObject*) {
    ++asked;
    EXPECT_EQ(tips.FindOnStack(tPrintCheckItem::StaticClass()), nullptr) << "nothing pushed";
    return false;
  });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(tips.DataSetByName("Orders")->GetRecCount(), 0);
  EXPECT_TRUE(tips.PassesFilter(nullptr, receipt));
}

TEST_F(ReceiptParts, TipsGatherTheBindingsOfAnUnfiscalCharge) {
  TReferentCollection* discounts = CollectionByRefNo(kDiscountsRefNo);
  AddNamed<TDiscount>(discounts, 81, "Tips")->FFlags.Include(dfUnfiscalOperation);
  TDish* service = Dish(10, 301, 1000);
  auto* tip = new tChargeLine;
  tip->SetUNI(70);
  tip->Sifr = 81;
  tip->CalcAmount = TMoney(300);
  tip->SetSession(session);
  session->GetLines()->Add(tip);
  service->SetChargeLine(tip);
  tPrintCheckItem* receipt = Receipt(900);
  Bind(service, Line(receipt, 901), 910, 500, 100, 0, 11, 0);
  Bind(service, Line(receipt, 902), 920, 500, 200, 0, 11, 0);
  TTipDataSource source;
  source.DefineDataSets();
  source.Fill(receipt);
  TPDDataSet* tips = source.DataSetByName("Tip");
  ASSERT_EQ(tips->GetRecCount(), 1);
  EXPECT_EQ(VarToInt64(tips->RawValue(0, tips->FieldIndex("Charge"))), 81);
  EXPECT_EQ(VarToFrac(tips->RawValue(0, tips->FieldIndex("BasicSum"))), 3000000);
  EXPECT_EQ(VarToFrac(tips->RawValue(0, tips->FieldIndex("OriginalSum"))), 3000000);
  // A charge line on its own, and an order, which writes nothing.
  TTipDataSource line;
  line.DefineDataSets();
  line.Fill(tip);
  EXPECT_EQ(VarToFrac(line.DataSetByName("Tip")->RawValue(0, 2)), 3000000);
  TTipDataSource other;
  other.DefineDataSets();
  other.Fill(&order);
  for (int i = 0; i < other.GetDataSetCount(); ++i) EXPECT_EQ(other.GetDataSet(i)->GetRecCount(), 0);
}

TEST_F(ReceiptParts, TheOrderSideByTheOrdersFlags) {
  order.GetReturnData()->ReturnCheckNum = 55;
  order.GetReturnData()->ReturnExtFiscID = "FR-7";
  order.ZoneName = "North";
  order.SetOtherWaitersString("");
  for (int32_t w : {21, 22}) order.GetOtherWaiters()->AddValues(std::array<int32_t, 1>{w});
  struct Case {
    TOrderFlags flags;
    int returns, deliveries;
  };
  for (const Case& c : {Case{{}, 0, 0}, Case{{ofInverted}, 1, 0}, Case{{ofDelivery}, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "returns " << c.returns << " deliveries " << c.deliveries);
    order.SetFlags(c.flags);
    Source s(2);
    s.source.Fill(&order);
    ASSERT_EQ(s.Rows("ReturnData"), c.returns);
    ASSERT_EQ(s.Rows("Delivery"), c.deliveries);
    if (c.returns) {
      EXPECT_EQ(VarToInt64(s.Cell("ReturnData", "CheckNum")), 55);
      EXPECT_EQ(VarToText(s.Cell("ReturnData", "ExtFiscID")), "FR-7");
    }
    if (c.deliveries) {
      EXPECT_EQ(VarToText(s.Cell("Delivery", "ZoneName")), "North");
    }
    // The further waiters come with the order's row, its identity in each.
    ASSERT_EQ(s.Rows("OrderWaiters"), 2);
    EXPECT_EQ(VarToInt64(s.Cell("OrderWaiters", "Waiter", 1)), 22);
    EXPECT_EQ(VarToInt64(s.Cell("OrderWaiters", "UVO")), VarToInt64(s.Cell("Orders", "UVO")));
  }
}

TEST_F(ReceiptParts, SampleDataFromTheSampleCheckOrReferenceDataOnly) {
  test::TScriptedContext context;
  Dish(10, 100, 2000);
  Receipt(900);
  PrintSampleCheckHook.Set([&](int32_t sessions) {
    EXPECT_EQ(sessions, 1);
    return std::shared_ptr<TOrder>(&order, [](TOrder*) {});  // the fixture keeps it
  });
  context.Random.Answer = [](int32_t range) { return range - 1; };
  ScopeExit reset([] { PrintSampleCheckHook.Reset(); });
  Source s(2);
  s.source.MakeSampleData();
  ASSERT_EQ(s.dishes->GetRecCount(), 1);
  EXPECT_EQ(s.Frac("PRListSum"), 12000000);
  // The printed check's sample totals come from the sample dishes.
  ASSERT_EQ(s.Rows("PrintChecks"), 1);
  EXPECT_EQ(VarToFrac(s.Cell("PrintChecks", "PriceListSum")), 12000000);
  EXPECT_EQ(VarToFrac(s.Cell("PrintChecks", "TaxSum")), 1200000);
  // Without a sample check every dataset draws its own rows.
  PrintSampleCheckHook.Reset();
  Source plain(2);
  plain.source.MakeSampleData();
  EXPECT_EQ(plain.Rows("Dishes"), 0);
  EXPECT_EQ(plain.Rows("Orders"), 1);
  EXPECT_EQ(plain.Rows("Payments"), 1);
}

TEST_F(ReceiptParts, InterfaceReportAndRecipeReadTheParams) {
  AddNamed(NewCollection(71, "CASHES", TNamedClassifierItem::StaticClass()), 3, "Bar");
  AddNamed(NewCollection(70, "DEVICES", TNamedClassifierItem::StaticClass()), 12, "Kitchen printer");
  TInterfaceReportDataSource report;
  report.DefineDataSets();
  report.Params = "Station=3;mInterface=Kitchen printer";
  report.Fill(nullptr);
  TPDDataSet* header = report.DataSetByName("InterfaceReport");
  ASSERT_EQ(header->GetRecCount(), 1);
  EXPECT_EQ(VarToInt64(header->RawValue(0, header->FieldIndex("Station"))), 3);
  EXPECT_EQ(VarToInt64(header->RawValue(0, header->FieldIndex("MInterface"))), 12);
  // A later fill without them repeats the last ones.
  report.Params.clear();
  report.Fill(nullptr);
  ASSERT_EQ(header->GetRecCount(), 2);
  EXPECT_EQ(VarToInt64(header->RawValue(1, header->FieldIndex("MInterface"))), 12);

  struct Case {
    const char* params;
    int64_t dish;  // 0: no row
  };
  for (const Case& c : {Case{"menuitem=15", 15}, Case{"Station=2;MenuItem=0", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.params);
    TDishRecipeDataSource recipe;
    recipe.DefineDataSets();
    recipe.Params = c.params;
    recipe.Fill(nullptr);
    TPDDataSet* card = recipe.DataSetByName("DishRecipe");
    ASSERT_EQ(card->GetRecCount(), c.dish ? 1 : 0);
    if (c.dish) {
      EXPECT_EQ(VarToInt64(card->RawValue(0, 0)), c.dish);
    }
  }
}

TEST_F(ReceiptParts, DocumentsPrintTheirXmlBlock) {
  TCRMDocumentDataStorage storage;
  storage.IntfID = 4;
  storage.Subject = &order;
  {
    // Without a block: the ten plain text fields, the interface and no card.
    TCRMDocumentsDataSource source;
    source.DefineDataSets();
    TPDDataSet* rows = source.DataSetByName("XMLDynamic");
    ASSERT_EQ(rows->GetFieldCount(), 13);
    EXPECT_EQ(rows->FieldDefs()->GetFieldDef(3)->FieldName(), "TEXT00");
    EXPECT_EQ(rows->FieldDefs()->GetFieldDef(12)->FieldName(), "TEXT09");
    source.Fill(&storage);
    ASSERT_EQ(rows->GetRecCount(), 1);
    EXPECT_EQ(VarToInt64(rows->RawValue(0, 1)), 4);
    EXPECT_EQ(VarToText(rows->RawValue(0, 0)), "");
    EXPECT_EQ(source.DataSetByName("Orders")->GetRecCount(), 1);  // the subject first
  }
  TCRMDocumentsDataSource source;
  source.DocumentXml =
      "<DOCUMENT><DOCUMENTDATA cardcode=\"777\"><Balance>12.50</Balance><Level/>"
      "<CardCodeLink>linked</CardCodeLink></DOCUMENTDATA></DOCUMENT>";
  source.DefineDataSets();
  TPDDataSet* rows = source.DataSetByName("XMLDynamic");
  ASSERT_EQ(rows->GetFieldCount(), 6);
  source.Fill(&storage);
  ASSERT_EQ(rows->GetRecCount(), 1);
  EXPECT_EQ(VarToText(rows->RawValue(0, rows->FieldIndex("CardCode"))), "777");
  EXPECT_EQ(VarToText(rows->RawValue(0, rows->FieldIndex("Balance"))), "12.50");
  EXPECT_EQ(VarToText(rows->RawValue(0, rows->FieldIndex("Level"))), "");
  EXPECT_EQ(VarToText(rows->RawValue(0, 2)), "linked");  // the element replaces the formatted link
}

TEST_F(ReceiptParts, AnAuthorisationAnswerWithItsSlip) {
  tPrintCheckItem* receipt = Receipt(900);
  TPayLine* pay = Pay(Line(receipt, 901), receipt, 950, 500);
  pay->AuthErrorText = "Declined";
  TAuthResDataSource source;
  source.DefineDataSets();
  source.Params = "SLIP LINE 1\nSLIP LINE 2";
  source.Fill(pay);
  TPDDataSet* answer = source.DataSetByName("AuthResultReport");
  ASSERT_EQ(answer->GetRecCount(), 1);
  EXPECT_EQ(VarToText(answer->RawValue(0, 0)), "Declined");
  EXPECT_EQ(VarToText(answer->RawValue(0, 2)), "SLIP LINE 1\nSLIP LINE 2");
  EXPECT_EQ(source.DataSetByName("Payments")->GetRecCount(), 1);
}

TEST_F(ReceiptParts, TheDisplayShowsTheFirstLineOfferedWithTheCheckTotals) {
  TDish* soup = Dish(10, 100, 2000);
  soup->PRListSum = TMoney(1000);
  TDish* steak = Dish(11, 201, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  Bind(soup, Line(receipt, 901), 910, 2000, 1000, 0, 11, 0);
  TCustDispChStateSource source;
  source.DefineDataSets();
  source.BeginFill();
  source.AddObject(soup, "LastItem");
  source.AddObject(steak, "LastItem");  // a second line writes nothing
  source.EndFill(false);
  TPDDataSet* last = source.DataSetByName("LastItem");
  ASSERT_EQ(last->GetRecCount(), 1);
  EXPECT_EQ(VarToText(last->RawValue(0, 0)), "Soup");
  EXPECT_EQ(VarToFrac(last->RawValue(0, last->FieldIndex("Price"))), 5000000);  // 10.00 over 2.000
  EXPECT_EQ(VarToFrac(last->RawValue(0, last->FieldIndex("BasicPaySum"))), 10000000);
  // Not on a printed check: the totals of the order's receipts.
  EXPECT_EQ(FracToMoney(last->RawValue(0, last->FieldIndex("TotBindedSum"))),
            receipt->GetTotal(tPrintCheckItem::totBindedSum).Value());
  EXPECT_EQ(source.DataSetByName("CustDispState")->GetRecCount(), 0);
  // A fill from a line takes the whole order after it.
  TCustDispChStateSource whole;
  whole.DefineDataSets();
  whole.Fill(steak);
  EXPECT_EQ(VarToText(whole.DataSetByName("LastItem")->RawValue(0, 0)), "Steak");
  EXPECT_EQ(whole.DataSetByName("Dishes")->GetRecCount(), 2);
}

TEST_F(ReceiptParts, AReceiptWithChangeShowsTheChangeLabel) {
  TDish* soup = Dish(10, 100, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  Pay(line, receipt, 950, 900);
  Pay(line, receipt, 960, -300);  // given back
  Bind(soup, line, 910, 1000, 600, 0, 11, 0);
  TCustDispChStateSource source;
  source.DefineDataSets();
  source.BeginFill();
  source.AddObject(receipt, "LastItem");
  source.EndFill(false);
  TPDDataSet* last = source.DataSetByName("LastItem");
  ASSERT_EQ(last->GetRecCount(), 1);
  EXPECT_EQ(FracToMoney(last->RawValue(0, last->FieldIndex("TotPaidSum"))),
            receipt->GetTotal(tPrintCheckItem::totBasicSum).Value() + 300);
  EXPECT_EQ(receipt->GetTotal(tPrintCheckItem::totToPaySum).Value(), 0);
  EXPECT_EQ(VarToText(last->RawValue(0, last->FieldIndex("PayOrChange"))), "Change :");
  EXPECT_EQ(VarToText(last->RawValue(0, last->FieldIndex("AltPayOrChange"))), "Change :");
}

TEST_F(ReceiptParts, DisplaySamplesDrawABoundedNumberOfTimes) {
  test::TScriptedContext context;
  PrintSampleCheckHook.Set([&](int32_t) { return std::shared_ptr<TOrder>(&order, [](TOrder*) {}); });
  int draws = 0;
  context.Random.Answer = [&](int32_t) {
    ++draws;
    return 0;  // always the first line
  };
  ScopeExit reset([] { PrintSampleCheckHook.Reset(); });
  auto* discount = new TDiscountItem;  // no line to show
  discount->SetUNI(5);
  discount->SetSession(session);
  session->GetLines()->Add(discount);
  EXPECT_EQ(DrawDisplayLine(order), nullptr);
  EXPECT_EQ(draws, 1000);
  // With a dish after it the draws end on that dish.
  TDish* soup = Dish(10, 100, 1000);
  draws = 0;
  EXPECT_EQ(DrawDisplayLine(order), soup);
  EXPECT_EQ(draws, 1000);
  TCustDispChStateSource source;
  source.DefineDataSets();
  source.MakeSampleData();
  EXPECT_EQ(VarToText(source.DataSetByName("LastItem")->RawValue(0, 0)), "Soup");
  // A transfer source writes nothing from any object.
  TOrderTransferDataSource transfer;
  transfer.DefineDataSets();
  transfer.Fill(soup);
  for (int i = 0; i < transfer.GetDataSetCount(); ++i) EXPECT_EQ(transfer.GetDataSet(i)->GetRecCount(), 0);
}

TEST_F(ReceiptParts, OrdersTakeAFieldPerOrderPropertyType) {
  RefCollectionNames()[kGeneratedPropGroupsRefNo] = "GENERATEDPROPGROUPS";
  auto* groups = new TGeneratedPropGroups;
  groups->SetName("GENERATEDPROPGROUPS");
  for (auto [ident, kind] : {std::pair{0, gpkRefProps}, {1, gpkOrderProps}, {2, gpkRefProps}}) {
    auto* group = static_cast<TGeneratedPropGroup*>(groups->CreateItem(ident));
    group->FName = dynstr040("Group " + std::to_string(ident));
    group->FGroupKind = kind;
    group->FStatus = rsActive;
  }
  groups->FindRoot();
  groups->MarkLoaded();
  TReferentCollection* types =
      NewCollection(kGeneratedPropTypesRefNo, "GENERATEDPROPTYPES", TGeneratedPropType::StaticClass());
  struct Type {
    int32_t ident, group, kind;
    const char* name;
  };
  for (const Type& t :
       {Type{10, 1, 1, "Courier"}, Type{11, 1, 5, "Hall"}, Type{12, 2, 1, "Colour"}, Type{13, 1, 1, "Courier"}}) {
    auto* type = static_cast<TGeneratedPropType*>(types->CreateItem(t.ident));
    type->FName = dynstr040(std::string("Type ") + t.name);
    type->FVQPropName = dynstr020(std::string("Prop ") + t.name);
    type->FVQTypeName = dynstr040(t.name);
    type->FVQPropKind = TIntsEnum(t.kind);
    type->FVQPropRefID = TLinkToRefColID(55);
    type->FStatus = rsActive;
    type->FParent = t.group;
  }
  Source s(2);
  const TPDDataSet* orders = s.source.DataSetByName("Orders");
  // The order types' fields after the fixed 43, a name once, reference-item groups left out.
  ASSERT_EQ(orders->GetFieldCount(), 45);
  EXPECT_EQ(orders->FieldDefs()->GetFieldDef(43)->FieldName(), "Courier");
  EXPECT_EQ(orders->FieldDefs()->GetFieldDef(43)->Caption, "Prop Courier");
  EXPECT_EQ(orders->FieldDefs()->GetFieldDef(44)->FieldName(), "Hall");
  EXPECT_EQ(orders->FieldDefs()->GetFieldDef(44)->RefColNum, 55);
}

TEST_F(ReceiptParts, APrepaymentListsDiscountPartsOnLineZero) {
  TDish* steak = Dish(10, 201, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  Bind(steak, Line(receipt, 901), 910, 1000, 1000, -100, 11, 0);
  TPrePayDataSource source;  // holds no dish rows to number the lines
  source.DefineDataSets();
  source.Document = 2;
  source.Fill(receipt);
  TPDDataSet* parts = source.DataSetByName("DishDiscountParts");
  ASSERT_EQ(parts->GetRecCount(), 1);
  EXPECT_EQ(VarToInt64(parts->RawValue(0, parts->FieldIndex("SrcDishLineNumber"))), 0);
  EXPECT_EQ(VarToFrac(parts->RawValue(0, parts->FieldIndex("Value"))), -1000000);
}

TEST_F(ReceiptParts, AFiscalDocumentLeavesOutDishesOfUnfiscalCharges) {
  AddNamed<TDiscount>(CollectionByRefNo(kDiscountsRefNo), 81, "Tips")->FFlags.Include(dfUnfiscalOperation);
  TDish* service = Dish(10, 301, 1000);
  auto* tip = new tChargeLine;
  tip->SetUNI(70);
  tip->Sifr = 81;
  tip->SetSession(session);
  session->GetLines()->Add(tip);
  service->SetChargeLine(tip);
  TDish* soup = Dish(11, 100, 1000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  Bind(service, line, 910, 1000, 200, 0, 11, 0);
  Bind(soup, line, 920, 1000, 600, 0, 11, 0);
  for (auto [document, rows] : {std::pair{1, 1}, {2, 2}}) {
    SCOPED_TRACE(testing::Message() << "document " << document);
    Source s(document);
    s.source.Fill(receipt);
    ASSERT_EQ(s.dishes->GetRecCount(), rows);
    EXPECT_EQ(s.Int("DishUNI", rows - 1), 11);
  }
}

}  // namespace
}  // namespace vq::test

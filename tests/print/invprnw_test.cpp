// The invoice of a printed receipt: its five tables, field values by row, the
// datasets of the built-in invoice layout and its preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "check/orders.h"
#include "domain/menu/menuitems.h"
#include "domain/money/taxes.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/invprnw.h"
#include "support/receiptfixture.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

class Invoice : public test::ReceiptFixture {
 protected:
  Invoice() {
    TReferentCollection* types = NewCollection(kTaxDishTypesRefNo, "TAXDISHTYPES", TTaxDishType::StaticClass());
    for (auto [ident, letter] : {std::pair{1, 'A'}, {2, 'B'}})
      AddNamed<TTaxDishType>(types, ident, std::string("VAT ") + letter)->FTaxChar = letter;
    TaxType(201, 2);  // Steak: B
    TaxType(300, 1);  // Wine: A
  }
  void TaxType(int32_t menuItem, int32_t type) {
    static_cast<TVQ7MenuItem*>(menu_->FindItem(menuItem))->FTaxDishType = TLinkToTaxDishType(type);
  }
  TDish* GuidDish(int32_t uni, int32_t sifr, int64_t quantity) {
    TDish* dish = Dish(uni, sifr, quantity);
    dish->SetGuidString("{DISH-" + std::to_string(uni) + "}");
    return dish;
  }
  // A discount of the order that no dish carries.
  TDiscountItem* OrderDiscount(int32_t uni, int64_t amount) {
    auto* discount = new TDiscountItem;
    discount->SetUNI(uni);
    discount->Sifr = 80;
    discount->CalcAmount = TMoney(amount);
    discount->CardCode = "C-" + std::to_string(uni);
    discount->SetSession(session);
    session->GetLines()->Add(discount);
    return discount;
  }
  std::string Text(const std::string& field, TInvoiceRows rows = {}) {
    std::optional<VarType> v = invoice.Value(field, rows);
    return v ? VarToText(*v) : "<none>";
  }
  TInvoicePrint invoice;
};

TEST_F(Invoice, ADishBoundTwiceIsListedOnceWithItsSubLines) {
  tPrintCheckItem* receipt = Receipt(500);
  TDish* steak = GuidDish(501, 201, 3000);
  TDish* wine = GuidDish(502, 300, 1000);
  TCheckCurrLine* cash = Line(receipt, 510);
  TCheckCurrLine* card = Line(receipt, 511);
  Bind(steak, cash, 520, 1000, 1000, -100, 11, 90);
  steak->GetDiscounts()->CheckItem(0)->SetGuidString("{DISC-1}");
  Bind(steak, card, 530, 2000, 2000, 0, 11, 180);
  Bind(wine, card, 540, 1000, 650, 0, 11, 59);
  invoice.Prepare(order, 0, nullptr, *receipt);
  ASSERT_EQ(invoice.Count(itDishes), 3);
  EXPECT_EQ(invoice.DishLines()[0].second, steak);
  EXPECT_EQ(invoice.DishLines()[1].first, "{DISC-1}");
  EXPECT_EQ(invoice.DishLines()[2].second, wine);
  EXPECT_EQ(invoice.Count(itPayments), 2);
  EXPECT_EQ(invoice.Count(itChecks), 1);
  EXPECT_EQ(invoice.Count(77), 0);

  struct Case {
    const char* field;
    TInvoiceRows rows;
    std::string expected;
  };
  const Case cases[] = {
      {"DishName", {0}, "Steak"},
      {"dishqnt", {0}, "3.00"},  // any letter case
      {"IsItDish", {1}, "False"},
      {"LineType", {1}, "1"},
      {"DishPrice", {1}, "-1.00"},
      {"DishVATletter", {0}, "B"},
      {"DishVATnum", {0}, "1"},
      {"DishVATletter", {1}, ""},
      {"DishName", {3}, "<none>"},                         // no line there: nothing is written
      {"PayName", {0, 0, 9}, Text("PayName", {0, 0, 1})},  // past the last: the last
      {"NoSuchField", {0}, "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.field, c.rows), c.expected) << c.field;

  invoice.Finish();
  EXPECT_EQ(invoice.Count(itDishes), 0);
  EXPECT_EQ(Text("CheckNo"), "<none>");
}

TEST_F(Invoice, ZeroQuantityGivesNoRealPrice) {
  tPrintCheckItem* receipt = Receipt(600);
  TDish* soup = GuidDish(601, 100, 0);
  Bind(soup, Line(receipt, 610), 620, 0, 0, 0, 11, 0);
  TDish* wine = GuidDish(602, 300, 2000);
  Bind(wine, Line(receipt, 611), 630, 2000, 1300, 0, 11, 0);
  invoice.Prepare(order, 0, nullptr, *receipt);
  EXPECT_EQ(invoice.Value("DishRealPrice", {0})->Value, 0);
  EXPECT_EQ(invoice.Value("DishRealPrice", {1})->Value,
            VarFromFrac(wine->GetPaySum().Value() * 10'000'000 / 2000).Value);
}

TEST_F(Invoice, OrderDiscountsKeepWhatOtherChecksDidNotTake) {
  TDiscountItem* taken = OrderDiscount(700, -500);
  TDiscountItem* open = OrderDiscount(701, 12345);
  OrderDiscount(702, 0);  // nothing to offer
  tPrintCheckItem* other = Receipt(710);
  TDish* steak = GuidDish(711, 201, 1000);
  tPayBinding* binding = Bind(steak, Line(other, 712), 720, 1000, 1000, 0, 11, 0);
  for (auto [uni, line, sum] : {std::tuple{730, 700, -500}, {731, 701, 100}}) {
    auto* part = new TDiscPartItem;
    part->SetUNI(uni);
    part->DiscLineUNI = line;
    part->Sum = TMoney(sum);
    binding->GetDiscParts()->Add(part);
    part->SessionLoaded(sessions);
  }
  tPrintCheckItem* receipt = Receipt(740);
  Bind(GuidDish(741, 300, 1000), Line(receipt, 742), 750, 1000, 650, 0, 11, 0);
  ASSERT_EQ(ObjectAs<TDiscPartItem>(binding->GetDiscParts()->CheckItem(0))->GetDiscLine(), taken);
  invoice.Prepare(order, 0, nullptr, *receipt);
  ASSERT_EQ(invoice.Count(itDiscounts), 1);
  EXPECT_EQ(invoice.OrderDiscounts()[0].second, open);
  EXPECT_EQ(Text("DiscountSum"), "122.45");
  EXPECT_EQ(Text("DiscountExtra"), "C-701");
  EXPECT_EQ(Text("DiscountCount"), "1");
  // Without a discount at the row.
  EXPECT_EQ(Text("DiscountSum", {0, 5}), "0");
  EXPECT_EQ(Text("DiscountName", {0, 5}), "");
}

TEST_F(Invoice, DiscountSumReadsTheRemainingAmountWithTwoDecimals) {
  OrderDiscount(800, 12345);
  tPrintCheckItem* receipt = Receipt(810);
  Bind(GuidDish(811, 300, 1000), Line(receipt, 812), 820, 1000, 650, 0, 11, 0);
  invoice.Prepare(order, 0, nullptr, *receipt);
  EXPECT_EQ(Text("DiscountSum"), "123.45");
}

TEST_F(Invoice, OneRateWithTwoLettersMakesTwoGroupsInLetterOrder) {
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* cash = Line(receipt, 901);
  Bind(GuidDish(902, 201, 1000), cash, 910, 1000, 1000, 0, 11, 180);  // B
  Bind(GuidDish(903, 300, 1000), cash, 920, 1000, 650, 0, 11, 117);   // A
  Bind(GuidDish(904, 300, 1000), cash, 930, 1000, 650, 0, 11, 117);   // A again
  invoice.Prepare(order, 0, nullptr, *receipt);
  ASSERT_EQ(invoice.Count(itVatGroups), 2);
  EXPECT_EQ(Text("VatLetter", {0, 0, 0, 0}), "A");
  EXPECT_EQ(Text("VatSum", {0, 0, 0, 0}), "2.34");
  EXPECT_EQ(Text("VatNum", {0, 0, 0, 1}), "1");
  EXPECT_EQ(Text("VatPercent", {0, 0, 0, 1}), "18.00");
  EXPECT_EQ(Text("VatSum", {0, 0, 0, 1}), "1.80");
  EXPECT_EQ(Text("VatLetter", {0, 0, 0, 2}), "");
}

TEST_F(Invoice, TheBuiltInLayoutPrintsTheDatasetsInThePreview) {
  test::TScriptedContext context;
  EnsureApplication();
  OrderDiscount(1000, -250);
  tPrintCheckItem* receipt = Receipt(1010);
  receipt->CheckNum = 77;
  TCheckCurrLine* cash = Line(receipt, 1011);
  Bind(GuidDish(1012, 201, 2000), cash, 1020, 2000, 2000, 0, 11, 360);
  Bind(GuidDish(1013, 300, 1000), cash, 1030, 1000, 650, 0, 11, 117);

  invoice.Prepare(order, 0, nullptr, *receipt);
  TInvoiceDataSource source;
  source.Fill(invoice);
  ASSERT_EQ(source.GetDataSetCount(), 5);
  TPDDataSet* dishes = source.DataSetByName("InvoiceDishes");
  ASSERT_EQ(dishes->GetRecCount(), 2);
  EXPECT_EQ(dishes->GetFieldCount(), 42);
  EXPECT_EQ(VarToText(dishes->RawValue(1, dishes->FieldIndex("DishName"))), "Wine");
  EXPECT_EQ(VarToText(dishes->RawValue(1, dishes->FieldIndex("DishSum"))), "6.50");
  EXPECT_EQ(VarToInt64(source.DataSetByName("InvoiceChecks")->RawValue(0, 0)), 77);
  invoice.Finish();

  std::string shown;
  context.Dialogs.OnModal(&ShowPreviewWindow,
                          [&](TPDReport* report) { shown = report->Printer()->OutBufList()->GetText(); });
  PrintInvoice(order, 0, *receipt);
  // The built-in layout over those datasets (no restaurant, waiter or close time here).
  EXPECT_EQ(shown,
            "                Invoice\r\n"
            "\r\n"
            "Receipt #77                        00:00\r\n"
            "Table 0                          Waiter\r\n"
            "----------------------------------------\r\n"
            "Steak                   2.00     20.00 B\r\n"
            "Wine                    1.00      6.50 A\r\n"
            "Regulars                         -2.50\r\n"
            "VAT A         18.00%     0.00     1.17\r\n"
            "VAT B         18.00%     0.00     3.60\r\n"
            "Rouble                            0.00\r\n");

  context.Dialogs.ShowWindow(&ShowPreviewWindow);
  QTimer::singleShot(0, [] {
    if (QWidget* window = QApplication::activeModalWidget()) {
      window->grab().save("invoice.png", "PNG");
      window->close();
    }
  });
  PrintInvoice(order, 0, *receipt);
}

}  // namespace
}  // namespace vq

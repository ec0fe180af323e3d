// Printed receipts over a priced menu: dishes recalculated from the menu,
// bound to the currency lines of a receipt with an included VAT, an added
// service tax of another priority, a discount and a markup; the receipt's
// totals and its amount due in both currencies after the check is stored
// and read back, and a deleted receipt that keeps the totals it was stored with.
#include "check/printchecks.h"

#include <gtest/gtest.h>

#include "check/bindingparts.h"
#include "check/checkcontext.h"
#include "check/checkintf.h"
#include "check/dishes.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "receipts_fixture.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

TEST_F(Receipts, WorkedReceipts) {
  // Soup 2 x 6.00 with 10 % off, wine 6.50 with a 5 % late-hours markup;
  // VAT 20 % included, service 10 % added after the discounts.
  TDish* soup = Dish(10, 100, 2000);
  TDish* wine = Dish(20, 300, 1000);
  Discount(soup, 11, 80);
  Discount(wine, 21, 81);
  tPrintCheckItem* paid = Receipt(100);
  TCheckCurrLine* roubles = CurrLine(paid, 101, Currency(), 1000);  // 10.00
  TCheckCurrLine* euros = CurrLine(paid, 102, euro, 200);           // 2.00 EUR = 5.00
  Bind(soup, 30, roubles, -120, 11, 180, 108, 50);
  Bind(wine, 40, euros, 33, 21, 114, 68, 0);

  // A deleted receipt: what it was stored with stays.
  tPrintCheckItem* deleted = Receipt(200);
  CurrLine(deleted, 201, Currency(), 999);
  deleted->SetDeleted(true);
  const int64_t frozen[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int32_t i = 0; i < tPrintCheckItem::totCount; ++i) deleted->SetTotal(i, TMoney(frozen[i]));

  TOrder loadedOrder;
  loadedOrder.iBasicCurrency = 1;
  auto* loaded = new TOrderSessions;
  loadedOrder.SetSessions(loaded);
  loaded->SetOrder(&loadedOrder);
  const std::string stored = sessions->SaveToString();
  loaded->LoadFromString(stored);
  auto* receipt = ObjectAs<tPrintCheckItem>(loaded->FindByUNI(100));
  ASSERT_NE(receipt, nullptr);
  ASSERT_EQ(receipt->GetCurrLineCount(), 2);
  EXPECT_EQ(receipt->GetPayLines().size(), 2u);
  EXPECT_EQ(receipt->FindCurrLine(euro, ""), receipt->GetCurrLine(1));
  EXPECT_FALSE(receipt->HasNoPaymentParts());

  // Bound: soup 12.00 - 1.20 + 1.08 = 11.88, wine 6.50 + 0.33 + 0.68 = 7.51.
  const std::vector<int64_t> expected = {
      1500,  // BasicSum: 10.00 + 2.00 EUR at 2.5000
      1500,  // NationalSum
      1939,  // FiscalSum: what the bindings pay
      1500,  // PayFiscalSum: the fiscal lines' national sums
      439,   // ToPaySum: 11.88 - 10.00 and 7.51 - 5.00
      1939,  // BindedSum
      1850,  // PRListSum
      1850,  // DishPriceListSum
      0,     // ChargePriceListSum
      -87,   // DiscountSum: -1.20 + 0.33
      33,    // DistrMarkupSum
      470,   // TaxSum: 1.80 + 1.08 + 1.14 + 0.68
      176,   // TaxSumAdded
      50,    // BonusSum
  };
  EXPECT_EQ(Totals(*receipt), expected);
  // Roubles: the 1.88 the rouble line owes. Euros: the 2.51 owed in the euro
  // line plus the 5.00 tendered there is 3.0040 EUR, up to 3.01, less the
  // 2.00 tendered: 1.01, up to the 0.10 step.
  EXPECT_EQ(receipt->GetAmountDue(Currency()).Value(), 188);
  EXPECT_EQ(receipt->GetAmountDue(euro).Value(), 110);
  euro->FMaxPercent = TPercent(5000);  // at most half of the bound 19.39 less the 5.00 paid in euros
  EXPECT_EQ(receipt->GetAmountDue(euro).Value(), 110);
  euro->FMaxPercent = TPercent(2000);  // 20 %: 3.88 - 5.00 is 1.12 too much, -0.44 EUR, up to the step
  EXPECT_EQ(receipt->GetAmountDue(euro).Value(), -40);

  auto* kept = ObjectAs<tPrintCheckItem>(loaded->FindByUNI(200));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->GetDeleted());
  EXPECT_EQ(Totals(*kept), std::vector<int64_t>(std::begin(frozen), std::end(frozen)));
  EXPECT_EQ(loaded->SaveToString(), stored);
  ObjectAs<TCheckCurrLine>(kept->GetCurrLines()->Items(0))->SetBasicSum(TMoney(5000));
  EXPECT_EQ(kept->GetTotal(tPrintCheckItem::totBasicSum).Value(), 1);
}

TEST_F(Receipts, AReceiptWithoutLinesOwesNothing) {
  tPrintCheckItem* receipt = Receipt(300);
  EXPECT_EQ(Totals(*receipt), std::vector<int64_t>(tPrintCheckItem::totCount, 0));
  EXPECT_EQ(receipt->GetAmountDue(euro).Value(), 0);
  EXPECT_TRUE(receipt->HasNoPaymentParts());
  // Writes are ignored until the totals are frozen; unfreezing takes Flags.
  receipt->SetTotal(tPrintCheckItem::totBasicSum, TMoney(10));
  EXPECT_EQ(receipt->GetTotal(tPrintCheckItem::totBasicSum).Value(), 0);
  receipt->SetDeleted(true);
  receipt->SetDeleted(false);
  EXPECT_TRUE(receipt->GetFlags().Contains(chfTotalFixed));
  receipt->PrintTry = 1;
  EXPECT_TRUE(receipt->GetPrintError());
  EXPECT_FALSE(receipt->CanEdit());
  EXPECT_THROW(receipt->GetCurrLines()->Add(new TDish), EAssertionFailed);
}

TEST_F(Receipts, TheAmountDueAtTheReceiptsRate) {
  // One line in roubles: 100.00 tendered, 120.00 bound.
  TDish* dish = AddDish(100, 20000);
  dish->Recalc(true);
  tPrintCheckItem* receipt = Receipt(400);
  TCheckCurrLine* line = CurrLine(receipt, 401, Currency(), 10000);
  auto* binding = new tPayBinding;
  binding->Quantity = dish->GetQuantity();
  binding->SetPriceSum(dish->PRListSum);
  dish->GetPayBindings()->Add(binding);
  binding->SetPaySum(TMoney(12000));
  binding->SetCurrLine(line);
  EXPECT_EQ(receipt->GetAmountDue(Currency()).Value(), 2000);
  EXPECT_EQ(receipt->GetTotal(tPrintCheckItem::totToPaySum).Value(), 2000);
  // Capped: 50 % of the 120.00 bound less the 100.00 paid in roubles.
  Currency()->FMaxPercent = TPercent(5000);
  EXPECT_EQ(receipt->GetAmountDue(Currency()).Value(), -4000);
}

TEST_F(Receipts, BindingsFollowTheirReceipt) {
  TDish* soup = Dish(10, 100, 1000);
  tPrintCheckItem* receipt = Receipt(100);
  receipt->Seat = 2;
  TCheckCurrLine* line = CurrLine(receipt, 101, Currency(), 600);
  auto* binding = new tPayBinding;
  binding->Quantity = soup->GetQuantity();
  binding->SetPriceSum(soup->PRListSum);
  soup->GetPayBindings()->Add(binding);
  binding->SetCurrLine(line);
  EXPECT_EQ(binding->Seat, 2) << "a binding without a seat takes the receipt's";
  auto* other = new tPayBinding;
  other->Seat = 3;
  soup->GetPayBindings()->Add(other);
  EXPECT_EQ(CodeOf([&] { other->SetCurrLine(line); }), 2208);
  EXPECT_EQ(other->GetCurrLine(), nullptr);
  soup->GetPayBindings()->Remove(other);

  // Read back, a binding takes the state its receipt gives it.
  for (auto [deleted, state, expected] :
       {std::tuple{false, disOpened, disOpened}, {false, disClosed, disClosed}, {true, disClosed, disDeleted}}) {
    receipt->SetDeleted(deleted);
    receipt->PutState(state);
    TOrder loadedOrder;
    loadedOrder.iBasicCurrency = 1;
    auto* loaded = new TOrderSessions;
    loadedOrder.SetSessions(loaded);
    loaded->SetOrder(&loadedOrder);
    loaded->LoadFromString(sessions->SaveToString());
    auto* dish = ObjectAs<TDish>(loaded->FindByUNI(10));
    ASSERT_NE(dish, nullptr);
    EXPECT_EQ(dish->GetPayBindings()->Binding(0)->GetState(), expected) << deleted << " " << state;
  }
}

TEST_F(Receipts, SessionLinesKeepTheirDiscountsAndDishMark) {
  TDish* soup = Dish(10, 100, 1000);
  EXPECT_TRUE(session->HasSessionFlag(sfDishExists));
  auto* discount = new TDiscountItem;
  discount->SetUNI(50);
  discount->Sifr = 80;
  discount->SetSession(session);
  session->GetLines()->Add(discount);
  auto* binding = new tPayBinding;
  soup->GetPayBindings()->Add(binding);
  auto* part = new TDiscPartItem;
  part->DiscLineUNI = 50;
  binding->GetDiscParts()->Add(part);
  sessions->SessionLoaded(sessions);
  ASSERT_EQ(part->GetDiscLine(), discount);
  session->GetLines()->Remove(discount);
  EXPECT_EQ(binding->GetDiscParts()->Count(), 0) << "the removed line's part goes too";

  auto* closed = new TDiscountItem;
  closed->SetSession(session);
  session->GetLines()->Add(closed);
  closed->PutState(disPartClosed);
  EXPECT_EQ(CodeOf([&] { session->GetLines()->Remove(closed); }), 2211);
  closed->PutState(disOpened);
  session->GetLines()->Remove(closed);

  session->GetLines()->Remove(soup);
  EXPECT_FALSE(session->HasSessionFlag(sfDishExists)) << "no counting line is left";
}

TEST_F(Receipts, ACurrencyRestrictedToReceiptsWantsACard) {
  std::vector<std::string> reports;
  CheckErrorHook.Set([&reports](TCheckItem*, tErrorDescr& descr, std::span<const TVarRec> args) {
    if (descr.Code == 3192) reports.push_back(std::to_string(descr.Code) + " " + Format(descr.Format, args));
  });
  ScopeExit reset([] { CheckErrorHook.Reset(); });
  Currency()->FFlags.Include(cfRestrictRecept);
  auto* pay = new TPayLine;
  pay->SetSession(session);
  pay->SetCurrency(Currency());
  session->GetLines()->Add(pay);
  struct Case {
    int64_t original;
    const char* card;
    TDrawItemState state;
    size_t reports;
  };
  for (const Case& c : {Case{100, "", disOpened, 1}, Case{100, "4000", disOpened, 0}, Case{0, "", disOpened, 0},
                        Case{100, "", disPrinted, 0}}) {
    reports.clear();
    pay->OriginalSum = TMoney(c.original);
    pay->CardNum = c.card;
    pay->PutState(c.state);
    pay->CheckErrors(CashStateStub(), true);
    EXPECT_EQ(reports.size(), c.reports) << c.original << c.card;
  }
  pay->CardNum.clear();
  pay->OriginalSum = TMoney(100);
  pay->PutState(disOpened);
  reports.clear();
  pay->CheckErrors(CashStateStub(), true);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "3192 Currency \"Rouble\" restrict to recept.");
}

TEST(CardReaderPay, ANegativeLimitIsKeptAsZero) {
  TMcrPay pay;
  pay.SetMaxAmount(TMoney(-100));
  EXPECT_EQ(pay.GetMaxAmount().Value(), 0);
  pay.SetMaxAmount(TMoney(2500));
  EXPECT_EQ(pay.GetMaxAmount().Value(), 2500);
}

// A currency drawn as a button with colours, a picture and flags of its own.
class TShownCurrency : public TCurrency, public IShowItem {
  VQ_OBJECT(TShownCurrency, TCurrency)

 public:
  using TCurrency::TCurrency;
  int32_t GetIdent() const override { return Ident; }
  using TReferentItem::GetCaption;
  void GetCaption(std::string& caption) override { caption = "not asked"; }
  int32_t GetBackColor() override { return 0x00FF00; }
  void GetPicture(IPtr<tNewReusableBitmap>& picture) override { picture = IPtr<tNewReusableBitmap>(&Picture); }
  int32_t GetTextColor() override { return 0x0000FF; }
  uint8_t GetFlags() override { return 5; }
  int32_t GetIdent() override { return -1; }

  struct TPicture : tNewReusableBitmap {
    int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    int GetWidth() const override { return 16; }
    int GetHeight() const override { return 16; }
  } Picture;
};

VQ_BEGIN_CLASS(TShownCurrency)
VQ_IMPLEMENTS(IShowItem);
VQ_END_CLASS

struct ShowItemAnswers {
  std::string caption;
  int32_t back, text;
  bool picture;
  uint8_t flags;
  int32_t ident;
};

ShowItemAnswers AskShowItem(TMcrPay& pay) {
  IPtr<IShowItem> intf;
  EXPECT_TRUE(Supports(static_cast<TObject*>(&pay), intf));
  if (!intf) return {};
  ShowItemAnswers a;
  intf->GetCaption(a.caption);
  a.back = intf->GetBackColor();
  IPtr<tNewReusableBitmap> picture;
  intf->GetPicture(picture);
  a.picture = bool(picture);
  a.text = intf->GetTextColor();
  a.flags = intf->GetFlags();
  a.ident = intf->GetIdent();
  return a;
}

TEST_F(Receipts, ACardReaderPayShowsItsCurrency) {
  struct Case {
    int32_t currency;
    const char* caption;
  };
  for (const Case& c : {Case{2, "Euro"}, Case{0, ""}}) {
    TMcrPay pay;
    pay.SetIdent(7);
    pay.Sifr = c.currency;
    const ShowItemAnswers a = AskShowItem(pay);
    EXPECT_EQ(a.caption, c.caption);
    // A currency without visual answers of its own leaves the defaults.
    EXPECT_EQ(a.back, kShowItemNoColor);
    EXPECT_FALSE(a.picture);
    EXPECT_EQ(a.text, kShowItemNoColor);
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(a.ident, 7);
  }
}

class ShownCurrencies : public CheckRefsFixture {
 protected:
  ShownCurrencies() {
    TReferentCollection* coll = NewCollection(kCurrenciesRefNo, "CURRENCIES", TShownCurrency::StaticClass());
    AddNamed<TShownCurrency>(coll, 3, "Card", 30);
  }
};

TEST_F(ShownCurrencies, ACardReaderPayForwardsTheCurrencysLook) {
  TMcrPay pay;
  pay.SetIdent(9);
  pay.Sifr = 3;
  const ShowItemAnswers a = AskShowItem(pay);
  EXPECT_EQ(a.caption, "Card");  // its name, not the currency's caption answer
  EXPECT_EQ(a.back, 0x00FF00);
  EXPECT_TRUE(a.picture);
  EXPECT_EQ(a.text, 0x0000FF);
  EXPECT_EQ(a.flags, 5);
  EXPECT_EQ(a.ident, 9);  // the pay's own ident
}

TEST_F(Receipts, ReceiptsCurrencyLinesAndBindingsAnswerTheirInterfaces) {
  TDish* soup = Dish(10, 100, 2000);
  Discount(soup, 11, 80);
  tPrintCheckItem* paid = Receipt(100);
  TCheckCurrLine* roubles = CurrLine(paid, 101, Currency(), 1000);
  TCheckCurrLine* euros = CurrLine(paid, 102, euro, 200);
  tPayBinding* binding = Bind(soup, 30, roubles, -120, 11, 180, 108, 50);

  void* found = nullptr;
  ASSERT_EQ(CheckItemIntf(paid)->QueryInterface(IPrintCheck::IID, &found), S_OK);
  auto* receipt = static_cast<IPrintCheck*>(found);
  EXPECT_EQ(receipt->GetInstance(), paid);
  EXPECT_EQ(receipt->HasNoPaymentParts(), paid->HasNoPaymentParts());
  ASSERT_EQ(receipt->GetCurrLineCount(), 2);
  EXPECT_EQ(receipt->GetCurrLine(1)->GetInstance(), euros);
  EXPECT_EQ(receipt->GetCurrLine(2), nullptr);
  EXPECT_EQ(receipt->FindCurrLine(euro, "")->GetInstance(), euros);
  EXPECT_EQ(receipt->FindCurrLine(nullptr, nullptr), nullptr);
  EXPECT_EQ(receipt->GetAmountDue(Currency()), paid->GetAmountDue(Currency()).Value());
  EXPECT_EQ(receipt->GetAmountDue(euro), paid->GetAmountDue(euro).Value());
  ICheckItemList* payLines = receipt->GetPayLines();
  ASSERT_EQ(payLines->GetCount(), 2);
  EXPECT_EQ(payLines->GetItem(1)->GetUNI(), 152);
  EXPECT_EQ(payLines->IndexOfUNI(152), 1);
  EXPECT_EQ(payLines->FindByUNI(151)->GetInstance(), paid->GetPayLines()[0]);
  EXPECT_EQ(payLines->GetInstance(), nullptr) << "the receipt's pay lines are no list object";

  ICheckCurrLine* line = receipt->GetCurrLine(0);
  EXPECT_EQ(line->GetBindingCount(), 1);
  EXPECT_EQ(line->GetBindingsPriceSum(), binding->GetPriceSum().Value());
  EXPECT_EQ(line->GetBasicRate(), roubles->GetBasicRate());
  EXPECT_EQ(line->GetPrepayCount(), 0);
  EXPECT_EQ(line->GetPrepay(0), nullptr);
  EXPECT_FALSE(line->HasChangeLine());
  auto* change = new TPayLine;
  change->SetUNI(160);
  change->SetSession(session);
  change->ChangeForCurr = 1;
  session->GetLines()->Add(change);
  change->SetPrintCheck(paid);
  EXPECT_TRUE(line->HasChangeLine()) << "a change line for the roubles";
  EXPECT_FALSE(receipt->GetCurrLine(1)->HasChangeLine());

  IPayBinding* bound = line->GetBinding(0);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->GetInstance(), binding);
  EXPECT_EQ(bound->GetDish()->GetInstance(), soup);
  EXPECT_EQ(bound->GetChargeLine(), nullptr);
  EXPECT_EQ(bound->GetCurrLine(), line);
  EXPECT_EQ(bound->GetReserved(), nullptr);
  EXPECT_EQ(bound->GetTaxes()->GetCount(), 2);
  EXPECT_EQ(bound->GetDiscParts()->GetCount(), 1);
  EXPECT_EQ(bound->GetPaySum(), binding->GetPaySum().Value());
  EXPECT_EQ(bound->GetTaxesAdded(), 108);
  EXPECT_EQ(bound->GetTaxesIncluded(), 180);
  EXPECT_EQ(bound->GetDistrDiscounts(), binding->GetDistrDiscounts().Value());
  EXPECT_EQ(bound->IsClosedOrFaulty(), binding->IsClosedOrFaulty());
  EXPECT_EQ(line->GetBinding(1), nullptr);
  EXPECT_EQ(bound->QueryInterface(IPrintCheck::IID, &found), E_NOINTERFACE);
  EXPECT_EQ(bound->QueryInterface(ICheckItem::IID, &found), S_OK);
}

TEST_F(Receipts, EachLineOfTheCurrencyCountsAsPaidInIt) {
  // Two rouble lines (40.00 and 30.00 tendered) each bound to a 60.00 dish:
  // 50.00 is due. At most 80 % of the 120.00 bound may be paid in roubles,
  // and both lines count as paid in roubles: 96.00 - 70.00 leaves 26.00.
  tPrintCheckItem* receipt = Receipt(500);
  TCheckCurrLine* lines[] = {CurrLine(receipt, 501, Currency(), 4000), CurrLine(receipt, 502, Currency(), 3000)};
  lines[1]->SetOwnerInfo("Guest 2");
  for (int i = 0; i < 2; ++i) {
    TDish* dish = AddDish(100, 10000);
    dish->Recalc(true);
    auto* binding = new tPayBinding;
    binding->Quantity = dish->GetQuantity();
    binding->SetPriceSum(dish->PRListSum);
    dish->GetPayBindings()->Add(binding);
    binding->SetPaySum(TMoney(6000));
    binding->SetCurrLine(lines[i]);
  }
  EXPECT_EQ(receipt->GetAmountDue(Currency()).Value(), 5000);
  Currency()->FMaxPercent = TPercent(8000);
  EXPECT_EQ(receipt->GetAmountDue(Currency()).Value(), 2600);
}

// The receipt's stored form: its flags before the fourteen totals, each
// property in its declared place.
TEST(ReceiptStream, PropertiesInTheirDeclaredOrder) {
  const auto& all = tPrintCheckItem::StaticClass()->Properties();
  const auto& inherited = TCheckItem::StaticClass()->Properties();
  std::vector<std::string> own;
  for (size_t i = inherited.size(); i < all.size(); ++i) own.push_back(all[i]->Name);
  const std::vector<std::string> expected = {"Flags",
                                             "Deleted",
                                             "CloseDateTime",
                                             "BillDateTime",
                                             "StartDateTime",
                                             "DrawerDateTime",
                                             "DeleteDateTime",
                                             "BillPrinted",
                                             "iPrintStation",
                                             "iCloseStation",
                                             "iPrinter",
                                             "FiscDev",
                                             "ExtFiscID",
                                             "iShift",
                                             "iFiscShift",
                                             "iDrawer",
                                             "iDrawerShift",
                                             "iBusinessPeriod",
                                             "PrintNumber",
                                             "DeletePrintNumber",
                                             "FiscDocNumber",
                                             "DeleteFiscDocNumber",
                                             "CheckNum",
                                             "ParentCheckNum",
                                             "GlobalFiscalID",
                                             "SplitCheckNums",
                                             "GuestCnt",
                                             "Seat",
                                             "BasicSum",
                                             "NationalSum",
                                             "FiscalSum",
                                             "PayFiscalSum",
                                             "ToPaySum",
                                             "BindedSum",
                                             "PRListSum",
                                             "DishPriceListSum",
                                             "ChargePriceListSum",
                                             "DiscountSum",
                                             "DistrMarkupSum",
                                             "TaxSum",
                                             "TaxSumAdded",
                                             "BonusSum",
                                             "SeatName",
                                             "Printer",
                                             "PrintStation",
                                             "CloseStation",
                                             "Drawer",
                                             "DeleteManager",
                                             "Void",
                                             "PrintError",
                                             "BillError",
                                             "CurrLines",
                                             "AwardsPenalties",
                                             "iDeleteManager",
                                             "iVoid",
                                             "PrintTry",
                                             "IsBill",
                                             "OpenVoidName",
                                             "BasicRate",
                                             "WasAllChangeToTip",
                                             "InvoiceUNI",
                                             "InvoicePrinted",
                                             "UndoTransactions",
                                             "CopiesPrinted",
                                             "IgnoreInRep",
                                             "IsPrepayReceipt",
                                             "IsDepositReceipt",
                                             "IsWithdrawalReceipt",
                                             "IsTareReceipt",
                                             "PrintWasStarted",
                                             "IsLastBill",
                                             "SQI",
                                             "ReceiptTaxType"};
  EXPECT_EQ(own, expected);
  EXPECT_EQ(std::string(tPrintCheckItem::StaticClass()->FindProperty("Flags")->PropType->Name), "TPrintCheckItemFlags");
}

}  // namespace
}  // namespace vq::test

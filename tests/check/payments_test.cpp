#include "check/payments.h"

#include <gtest/gtest.h>

#include <memory>

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "checkrefs_fixture.h"
#include "domain/money/discounts.h"
#include "rtl/sysutils.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

// Currencies 1 (basic, no rate class), 2 (rate class 7 at 2.5000) and 3
// (under a one-dish currency type); an order of basic currency 1 with one
// session.
class Payments : public CheckRefsFixture {
 protected:
  Payments() {
    TReferentCollection* types = NewCollection(kCurrencyTypesRefNo, "CURRTYPES", TCurrencyType::StaticClass());
    AddNamed<TCurrencyType>(types, 5, "Cash");
    AddNamed<TCurrencyType>(types, 6, "Coupons")->FCurrencyFormat = pltOneDishOnly;
    TReferentCollection* rates = NewCollection(kRateClassesRefNo, "RATECLASSES", TRateClass::StaticClass());
    auto* rate = AddNamed<TRateClass>(rates, 7, "Euro rate");
    rate->FRate = TRate(25000);
    rate->FISOCode = String3("EUR");
    currencies = NewCollection(kCurrenciesRefNo, "CURRENCIES", TCurrency::StaticClass());
    basic = AddNamed<TCurrency>(currencies, 1, "Rouble", 10);
    basic->FRateClass = 0;
    basic->FParent = TLinkToCurrencyType(5);
    euro = AddNamed<TCurrency>(currencies, 2, "Euro", 20);
    euro->FRateClass = 7;
    euro->FParent = TLinkToCurrencyType(5);
    coupon = AddNamed<TCurrency>(currencies, 3, "Coupon", 30);
    coupon->FRateClass = 0;
    coupon->FParent = TLinkToCurrencyType(6);

    order.iBasicCurrency = 1;
    sessions = new TOrderSessions;
    order.SetSessions(sessions);
    sessions->SetOrder(&order);
    session = new TOrderSession;
    sessions->Add(session);
  }

  template <class T>
  T* AddLine(int32_t uni, TCurrency* currency) {
    auto* line = new T;
    line->SetUNI(uni);
    line->SetSession(session);
    line->SetCurrency(currency);
    session->GetLines()->Add(line);
    return line;
  }
  TPayLine* AddPay(int32_t uni, int64_t original, TCheckCurrLine* line, bool prepay = false) {
    auto* pay = AddLine<TPayLine>(uni, basic);
    pay->IsPrepay = prepay;
    pay->OriginalSum = TMoney(original);
    pay->SetBasicSum(TMoney(original));
    pay->NationalSum = TMoney(original);
    pay->SetCurrLine(line);
    if (line) {
      line->OriginalSum = TMoney(line->OriginalSum.Value() + original);
      line->SetBasicSum(TMoney(line->GetBasicSum().Value() + original));
      line->NationalSum = TMoney(line->NationalSum.Value() + original);
    }
    return pay;
  }

  TReferentCollection* currencies = nullptr;
  TCurrency* basic = nullptr;
  TCurrency* euro = nullptr;
  TCurrency* coupon = nullptr;
  TOrder order;
  TOrderSessions* sessions = nullptr;
  TOrderSession* session = nullptr;
};

TEST_F(Payments, SettingTheCurrencyTakesItsRateAndKinds) {
  euro->FTaxPayType = 4;
  euro->FFiscRegUnfiscType = fruNoReceipt;
  auto* pay = AddLine<TPayLine>(1, euro);
  auto* line = AddLine<TCheckCurrLine>(2, euro);
  EXPECT_EQ(pay->Sifr, 2);
  EXPECT_EQ(pay->DBKurs.Value(), 25000);
  EXPECT_EQ(pay->GetTaxPayTypeSifr(), 4);
  EXPECT_EQ(pay->GetCurrencyName(), "Euro");
  EXPECT_EQ(pay->GetISO(), "EUR");
  EXPECT_EQ(line->FiscRegUnfiscType, fruNoReceipt);
  line->FiscRegUnfiscType = fruSummary;  // only a still fiscal line takes the currency's kind
  line->SetCurrency(basic);
  EXPECT_EQ(line->FiscRegUnfiscType, fruSummary);
  EXPECT_EQ(line->DBKurs.Value(), 10000);  // no rate class: 1.0000
  EXPECT_EQ(line->GetISO(), "");
  euro->FFiscRegUnfiscType = fruPrintDiscount;  // printed as a discount: no tax payment type
  EXPECT_EQ(pay->GetTaxPayTypeSifr(), 0);
  EXPECT_THROW(pay->SetCurrency(nullptr), EAssertionFailed);
}

TEST_F(Payments, ConversionIntoTheBasicCurrency) {
  struct Case {
    int64_t original, dbKurs;
    TRoundRule method;
    TMoneyRoundRule step;
    int64_t basic;
  };
  const Case cases[] = {
      {1000, 10000, rrMath, rr1Cent, 1000},     // same rate
      {1000, 25000, rrMath, rr1Cent, 2500},     // 10.00 at 2.5000
      {1234, 10001, rrAllUp, rr1Cent, 1234},    // 12.341 at the cent: the mirrored method cuts
      {1234, 10001, rrAllUp, rr10Cents, 1240},  // then up to the step
      {1000, 3333, rrMath, rr1Cent, 333},       //
      {1000, 3333, rrMath, rr1Ruble, 300},      //
  };
  for (const auto& c : cases) {
    basic->FRoundMethod = c.method;
    basic->FRoundRule = c.step;
    TPayLine pay;
    pay.SetSession(session);
    pay.DBKurs = TRate(c.dbKurs);
    EXPECT_EQ(pay.ConvertToBasic(c.original), c.basic) << c.original << " at " << c.dbKurs;
  }
  TPayLine loose;
  EXPECT_THROW(loose.ConvertToBasic(100), Exception);  // no session, no order
  order.iBasicCurrency = 99;
  TPayLine pay;
  pay.SetSession(session);
  EXPECT_THROW(pay.ConvertToBasic(100), EAssertionFailed);
}

TEST_F(Payments, RemovingPayLinesFromTheirCurrencyLine) {
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  TPayLine* cash = AddPay(11, 1500, line);
  TPayLine* change = AddPay(12, -500, line);
  change->ChangeForCurr = 1;
  change->CurrLineSum = TMoney(-300);  // counted into the line by this, not OriginalSum
  TPayLine* tip = AddPay(13, 200, line);
  tip->PayLineType = pltCashExclude;
  line->Disballance = TMoney(200);
  EXPECT_EQ(line->GetRemainder().Value(), 1200 - 200);

  line->RemovePayLine(change, true);
  EXPECT_EQ(line->OriginalSum.Value(), 1200 + 300);
  EXPECT_EQ(line->GetBasicSum().Value(), 1700);
  EXPECT_EQ(change->GetCurrLine(), nullptr);
  EXPECT_EQ(change->GetCurrLineUNI(), 0);
  line->RemovePayLine(tip, true);
  EXPECT_EQ(line->Disballance.Value(), 0);
  EXPECT_EQ(line->GetBasicSum().Value(), 1500);
  EXPECT_EQ(line->NationalSum.Value(), 1200 + 500 - 200);
  cash->SetBasicSum(TMoney(2000));  // more than the line holds
  EXPECT_THROW(line->RemovePayLine(cash, true), EAssertionFailed);
}

TEST_F(Payments, TheOwnerInfoPayLineMovesOnWhenRemoved) {
  struct Case {
    bool withPrepay, withChangeFirst, withReceiptPay;
    int32_t next;
  };
  const Case cases[] = {
      {true, true, true, 21},    // the first prepay line
      {false, true, true, 23},   // the first receipt line that gives no change
      {false, true, false, 0},   // only a change line is left
      {false, false, false, 0},  // nothing left
  };
  for (const auto& c : cases) {
    auto* line = AddLine<TCheckCurrLine>(20, basic);
    TPayLine* named = AddPay(24, 100, line);
    if (c.withPrepay) AddPay(21, 100, line, true);
    if (c.withChangeFirst) AddPay(22, 100, line)->ChangeForCurr = 1;
    if (c.withReceiptPay) AddPay(23, 100, line);
    line->PayUNIForOwnerInfo = 24;
    line->RemovePayLine(named, false);
    EXPECT_EQ(line->PayUNIForOwnerInfo, c.next) << c.withPrepay << c.withChangeFirst << c.withReceiptPay;
    session->GetLines()->Clear();
  }
}

TEST_F(Payments, SourceGroups) {
  auto* source = AddLine<TPayLine>(1, basic);
  auto* member = AddLine<TPayLine>(2, basic);
  member->SetSourcePay(source);
  EXPECT_EQ(source->GetSourcePay(), source);  // the source is its own source
  EXPECT_EQ(source->GetGroup().size(), 2u);
  EXPECT_EQ(member->GetSourcePayUNI(), 1);
  member->SetSourcePay(nullptr);  // a group of two dissolves
  EXPECT_EQ(source->GetSourcePay(), nullptr);
  EXPECT_TRUE(source->GetGroup().empty());

  auto* a = AddLine<TPayLine>(3, basic);
  auto* b = AddLine<TPayLine>(4, basic);
  a->SetSourcePay(source);
  b->SetSourcePay(source);
  source->SetSourcePay(nullptr);  // the source leaves: the rest gather round the first member
  EXPECT_EQ(source->GetSourcePay(), nullptr);
  EXPECT_EQ(a->GetSourcePay(), a);
  EXPECT_EQ(b->GetSourcePay(), a);
  EXPECT_EQ(a->GetGroup().size(), 2u);
  EXPECT_EQ(b->GetSourcePayUNI(), 3);

  // A freed member leaves its group; the last one dissolves it.
  session->GetLines()->Remove(b);
  EXPECT_EQ(a->GetSourcePay(), nullptr);
}

TEST_F(Payments, MergingIntoASiblingOfTheSameCurrencyLine) {
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  auto* other = AddLine<TCheckCurrLine>(11, basic);
  TPayLine* source = AddPay(1, 300, other);
  TPayLine* sibling = AddPay(2, 400, line);
  TPayLine* part = AddPay(3, 500, line);
  part->CurrLineSum = TMoney(50);
  EXPECT_FALSE(part->MergeIntoSibling());  // no group
  sibling->SetSourcePay(source);
  part->SetSourcePay(source);
  EXPECT_TRUE(part->MergeIntoSibling());
  EXPECT_EQ(sibling->GetBasicSum().Value(), 900);
  EXPECT_EQ(sibling->OriginalSum.Value(), 900);
  EXPECT_EQ(sibling->NationalSum.Value(), 900);
  EXPECT_EQ(sibling->CurrLineSum.Value(), 50);
  EXPECT_EQ(part->OriginalSum.Value(), 0);
  EXPECT_EQ(part->GetSourcePay(), nullptr);
  EXPECT_FALSE(sibling->MergeIntoSibling());  // the source counts in another line
}

TEST_F(Payments, FreedLinesLeaveNoDanglingLinks) {
  // Either of a currency line and its pay lines may go first.
  for (bool lineFirst : {true, false}) {
    auto* line = AddLine<TCheckCurrLine>(10, basic);
    TPayLine* prepay = AddPay(11, 300, line, true);
    TPayLine* pay = AddPay(12, 200, line);
    EXPECT_EQ(line->GetPrepays().size(), 1u);
    EXPECT_EQ(line->GetPrepaySum().Value(), 300);
    EXPECT_EQ(line->GetPaidOnlySum().Value(), 500);
    if (lineFirst) {
      session->GetLines()->Remove(line);
      EXPECT_EQ(prepay->GetCurrLine(), nullptr);
      EXPECT_EQ(pay->GetCurrLineUNI(), 0);
    } else {
      session->GetLines()->Remove(pay);
      EXPECT_EQ(line->GetBasicSum().Value(), 300);
      session->GetLines()->Remove(prepay);
      EXPECT_EQ(line->GetBasicSum().Value(), 0);
      EXPECT_TRUE(line->GetPrepays().empty());
    }
    session->GetLines()->Clear();
  }
}

TEST_F(Payments, PrefixesAndOwnerTexts) {
  struct Case {
    TPayLineType type;
    bool prepay;
    int64_t original;
    const char* prefix;
  };
  const Case cases[] = {
      {pltCash, false, 0, "Paying in"},  {pltCash, false, -500, "Change"},     {pltCashExclude, false, 100, "Tip"},
      {pltCash, true, 100, "Is Prepay"}, {pltTare, true, 100, "Repurchasing"},
  };
  for (const auto& c : cases) {
    TPayLine pay;
    pay.PayLineType = c.type;
    pay.IsPrepay = c.prepay;
    pay.OriginalSum = TMoney(c.original);
    EXPECT_EQ(pay.GetPayPrefix(), c.prefix);
  }

  auto* hotel = AddLine<TPayLine>(1, basic);
  hotel->PayLineType = pltHotel;
  hotel->Owner = "Smith";
  EXPECT_EQ(hotel->GetOwnerInfo(), "Smith");
  hotel->AuthCode = "214";
  EXPECT_EQ(hotel->GetOwnerInfo(), "Room: 214, Smith");
  auto* card = AddLine<TPayLine>(2, basic);
  card->PayLineType = pltPayCard;
  card->CardNum = "777";
  card->Owner = "Jones";
  EXPECT_EQ(card->GetOwnerInfo(), "777 Jones");
  EXPECT_EQ(card->GetPrintOwnerInfo(), "777 Jones");
  auto* prepay = AddLine<TPayLine>(3, basic);
  prepay->PayLineType = pltCrCard;
  prepay->PrepayCheckUNI = 40;
  prepay->CardNum = "4111";
  EXPECT_EQ(prepay->GetOwnerInfo(), "10:Prepayments 4111");
  EXPECT_EQ(prepay->GetPrintOwnerInfo(), "Prepayments 4111");
  auto* cash = AddLine<TPayLine>(4, basic);
  cash->CardNum = "1";
  EXPECT_EQ(cash->GetPrintOwnerInfo(), "");
  auto* charged = AddLine<TPayLine>(5, basic);
  charged->ChargeUNI = 77;  // missing: the UNI as text
  EXPECT_EQ(charged->GetOwnerInfo(), "77");
}

TEST_F(Payments, CurrencyLineSums) {
  auto* line = AddLine<TCheckCurrLine>(10, coupon);
  line->SetBasicSum(TMoney(700));
  line->NationalSum = TMoney(650);
  EXPECT_EQ(line->GetKochloffelSum().Value(), -700);  // a one-dish currency type
  line->SetCurrency(basic);
  EXPECT_EQ(line->GetKochloffelSum().Value(), 700);
  EXPECT_EQ(line->GetPayFiscalSum().Value(), 650);
  line->FiscRegUnfiscType = fruNoReceipt;
  EXPECT_EQ(line->GetPayFiscalSum().Value(), 0);
  line->OriginalSum = TMoney(700);
  line->Disballance = TMoney(50);
  line->DBKurs = TRate(12345);
  line->ResetSums();
  EXPECT_EQ(line->GetBasicSum().Value(), 0);
  EXPECT_EQ(line->OriginalSum.Value(), 0);
  EXPECT_EQ(line->Disballance.Value(), 0);
  EXPECT_EQ(line->NationalSum.Value(), 650);  // kept
  EXPECT_EQ(line->DBKurs.Value(), 10000);
}

TEST_F(Payments, WhoMayEditAPayLine) {
  struct Case {
    TPayLineType type;
    bool prepay, printedPrepay;
    int64_t basic;
    tBankTransactionType transaction;
    tTransactionStatus status;
    TAuType auth;
    TDrawItemState lineState;
    bool canEdit;
  };
  const Case cases[] = {
      {pltCash, false, false, 100, bttPay, tsNoTransaction, atAuto, disOpened, true},
      {pltCash, false, false, 100, bttPay, tsNoTransaction, atAuto, disClosed, false},  // closed line
      {pltCash, true, false, 100, bttPay, tsNoTransaction, atAuto, disOpened, false},   // unprinted prepay
      {pltCash, true, true, 100, bttPay, tsNoTransaction, atAuto, disOpened, true},     //
      {pltCash, true, true, 0, bttPay, tsNoTransaction, atAuto, disOpened, false},      // prepay of 0
      {pltCash, false, false, 100, bttEncashment, tsNoTransaction, atAuto, disOpened, false},
      {pltCrCard, false, false, 100, bttPay, tsVoided, atTerminal, disOpened, false},
      {pltCrCard, false, false, 100, bttPay, tsVoided, atVoice, disOpened, true},  // no terminal
      {pltCrCard, false, false, 100, bttPay, tsConfirmed, atTerminal, disOpened, true},
  };
  for (const auto& c : cases) {
    auto* line = AddLine<TCheckCurrLine>(10, basic);
    line->PutState(c.lineState);
    TPayLine* pay = AddPay(11, c.basic, line, c.prepay);
    pay->PayLineType = c.type;
    pay->PrintedPrepay = c.printedPrepay;
    pay->BankTransactionType = c.transaction;
    pay->TransactionStatus = c.status;
    pay->AuthType = c.auth;
    EXPECT_EQ(pay->CanEdit(), c.canEdit) << &c - cases;
    session->GetLines()->Clear();
  }
}

TEST_F(Payments, StoredPaymentsRelinkAndSaveTheSameBytes) {
  auto* line = AddLine<TCheckCurrLine>(10, euro);
  line->SetOwnerInfo("VISA");
  line->PayUNIForOwnerInfo = 12;
  line->PrintCheckUNI = 40;
  TPayLine* prepay = AddPay(11, 300, line, true);
  TPayLine* pay = AddPay(12, 200, line);
  pay->PayLineType = pltCrCard;
  pay->PrintCheckUNI = 40;
  pay->CardNum = "4111";
  pay->Flags = {plfDontPrint};
  pay->AuthType = atTerminal;
  prepay->SetSourcePay(pay);
  session->KDSState = kdsReady;  // as a loaded check works it out: lines but no dishes
  const std::string text = sessions->SaveToString();

  TOrder loadedOrder;
  loadedOrder.iBasicCurrency = 1;
  auto* loaded = new TOrderSessions;
  loadedOrder.SetSessions(loaded);
  loaded->SetOrder(&loadedOrder);
  loaded->LoadFromString(text);
  auto* line2 = ObjectAs<TCheckCurrLine>(loaded->FindByUNI(10));
  auto* prepay2 = ObjectAs<TPayLine>(loaded->FindByUNI(11));
  auto* pay2 = ObjectAs<TPayLine>(loaded->FindByUNI(12));
  ASSERT_TRUE(line2 && prepay2 && pay2);
  EXPECT_EQ(line2->GetOwnerInfo(), "VISA");
  EXPECT_EQ(line2->GetBasicSum().Value(), 500);
  EXPECT_EQ(prepay2->GetCurrLine(), line2);
  EXPECT_EQ(pay2->GetCurrLine(), line2);
  ASSERT_EQ(line2->GetPrepays().size(), 1u);
  EXPECT_EQ(line2->GetPrepays().front(), prepay2);
  EXPECT_EQ(prepay2->GetSourcePay(), pay2);
  EXPECT_EQ(pay2->GetSourcePay(), pay2);
  EXPECT_TRUE(pay2->Flags.Contains(plfDontPrint));
  EXPECT_EQ(pay2->AuthType, atTerminal);
  EXPECT_EQ(line2->DBKurs.Value(), 25000);
  EXPECT_EQ(loaded->SaveToString(), text);
}

TEST_F(Payments, AReceiptPaymentWithoutItsReceiptFailsToLoad) {
  struct Case {
    bool prepay;
    int32_t printCheckUNI;
    bool fails;
  };
  const Case cases[] = {{false, 0, true}, {false, 40, false}, {true, 0, false}};
  for (const auto& c : cases) {
    TPayLine* pay = AddPay(11, 100, nullptr, c.prepay);
    pay->PrintCheckUNI = c.printCheckUNI;
    if (c.fails) {
      EXPECT_EQ(CodeOf([&] { sessions->SessionLoaded(sessions); }), 2212);
    } else {
      EXPECT_NO_THROW(sessions->SessionLoaded(sessions));
    }
    session->GetLines()->Clear();
  }
}

TEST_F(Payments, CardDataStaysOutOfErrorTexts) {
  TPayLine* pay = AddPay(11, 100, nullptr);
  pay->Track2 = ";4000001234567899=2512101?";
  pay->CardNum = "4000001234567899";
  try {
    sessions->SessionLoaded(sessions);
    ADD_FAILURE() << "a receipt payment without its receipt loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("No PrintCheckUNI"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("4000001234567899"), std::string::npos) << e.Message();
  }
}

TEST_F(Payments, APaymentShownAsADiscountMovesTheDiscountsAmounts) {
  auto* discount = new TDiscountItem;
  discount->SetUNI(30);
  discount->SetSession(session);
  discount->MaxAmount = TMoney(100);
  session->GetLines()->Add(discount);
  TPayLine* pay = AddPay(31, 100, nullptr);
  pay->AsDiscountUNI = 30;
  pay->SetBasicSum(TMoney(250));
  EXPECT_EQ(pay->GetBasicSum().Value(), 100);  // its own sum stays
  EXPECT_EQ(discount->MaxAmount.Value(), 250);
  EXPECT_EQ(discount->SrcAmount.Value(), 250);
  EXPECT_EQ(discount->CalcAmount.Value(), 250);
  EXPECT_TRUE(discount->ValueChanged);
  discount->ValueChanged = false;
  pay->SetBasicSum(TMoney(100));  // its own sum: nothing to do
  EXPECT_FALSE(discount->ValueChanged);
  pay->AsDiscountUNI = 99;  // no such line
  EXPECT_NO_THROW(pay->SetBasicSum(TMoney(300)));
  EXPECT_EQ(discount->MaxAmount.Value(), 250);
}

TEST_F(Payments, BindingsKeepTheirCurrencyLinesBoundSum) {
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  auto* other = AddLine<TCheckCurrLine>(11, basic);
  line->SetBasicSum(TMoney(1000));
  tPayBinding first;
  first.SetPaySum(TMoney(600));
  first.SetCurrLine(line);
  EXPECT_EQ(first.GetCurrUNI(), 10);
  EXPECT_EQ(line->GetBindedSum().Value(), 600);
  EXPECT_EQ(line->GetRemainder().Value(), 400);
  {
    tPayBinding second;
    second.SetCurrLine(line);
    second.SetPaySum(TMoney(300));  // attached: the line follows
    EXPECT_EQ(line->GetBindedSum().Value(), 900);
    second.SetPaySum(TMoney(300));
    EXPECT_EQ(line->GetBindedSum().Value(), 900);
    EXPECT_EQ(line->GetBindings().size(), 2u);
  }  // a freed binding leaves
  EXPECT_EQ(line->GetBindedSum().Value(), 600);
  EXPECT_EQ(line->GetBindings().size(), 1u);

  first.SetCurrLine(other);  // moves with its sum
  EXPECT_EQ(line->GetBindedSum().Value(), 0);
  EXPECT_EQ(other->GetBindedSum().Value(), 600);
  first.SetCurrLine(nullptr);  // detached: PaySum 0, CurrUNI 0
  EXPECT_EQ(other->GetBindedSum().Value(), 0);
  EXPECT_EQ(first.GetPaySum().Value(), 0);
  EXPECT_EQ(first.GetCurrUNI(), 0);

  first.SetPaySum(TMoney(200));
  first.SetCurrLine(line);
  session->GetLines()->Remove(line);  // a freed line is forgotten
  EXPECT_EQ(first.GetCurrLine(), nullptr);
}

TEST_F(Payments, BindingPriceSumsAndClosedLines) {
  struct Case {
    int64_t quantity, price;
    bool fails;
  };
  const Case cases[] = {{1000, -100, true}, {0, -100, false}, {-1000, -100, false}, {1000, 100, false}};
  for (const auto& c : cases) {
    tPayBinding binding;
    binding.Quantity = TQuantity(c.quantity);
    if (c.fails)
      EXPECT_THROW(binding.SetPriceSum(TMoney(c.price)), EAssertionFailed);
    else
      EXPECT_NO_THROW(binding.SetPriceSum(TMoney(c.price)));
  }
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  tPayBinding binding;
  binding.SetCurrLine(line);
  EXPECT_TRUE(binding.CanEdit());
  line->PutState(disClosed);
  EXPECT_TRUE(binding.IsClosedOrFaulty());
  EXPECT_FALSE(binding.CanEdit());
  binding.SetCurrLine(nullptr);
  binding.PutState(disClosed);
  EXPECT_TRUE(binding.IsClosedOrFaulty());
}

TEST_F(Payments, StoredBindingsFindTheirCurrencyLine) {
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  line->PutState(disClosed);
  auto* discount = new TDiscountItem;
  discount->SetUNI(30);
  discount->SetSession(session);
  session->GetLines()->Add(discount);
  struct Case {
    int32_t currUNI;
    TDrawItemState state;
    bool linked;
    int64_t binded;
    TDrawItemState discountState;
  };
  const Case cases[] = {
      {10, disClosed, true, 250, disPartClosed},  // a closed binding pushes its discount lines up
      {10, disOpened, true, 250, disOpened},      //
      {77, disOpened, false, 0, disOpened},       // missing line: CurrUNI kept, nothing attached
  };
  for (const auto& c : cases) {
    discount->PutState(disOpened);
    tPayBinding binding;
    binding.SetPaySum(TMoney(250));
    binding.SetCurrUNI(c.currUNI);
    binding.PutState(c.state);
    auto* part = new TDiscPartItem;
    part->DiscLineUNI = 30;
    binding.GetDiscParts()->Add(part);
    binding.SessionLoaded(sessions);
    EXPECT_EQ(binding.GetCurrLine() == line, c.linked) << c.currUNI;
    EXPECT_EQ(binding.GetCurrUNI(), c.currUNI);
    EXPECT_EQ(line->GetBindedSum().Value(), c.binded);
    EXPECT_EQ(discount->GetState(), c.discountState);
    binding.SessionLoaded(sessions);  // once only
    EXPECT_EQ(line->GetBindedSum().Value(), c.binded);
  }
}

TEST_F(Payments, ADishsBindingsAreStoredRelinkedAndSummed) {
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  line->PrintCheckUNI = 40;
  auto* closed = AddLine<TCheckCurrLine>(11, basic);
  closed->PrintCheckUNI = 40;
  closed->PutState(disClosed);
  auto* dish = new TDish;
  dish->SetUNI(20);
  dish->Seat = 2;
  dish->SetSession(session);
  session->GetLines()->Add(dish);
  struct Part {
    int32_t currUNI;
    int64_t price, pay, quantity;
    TDrawItemState state;
  };
  const Part parts[] = {
      {10, 500, 450, 1000, disOpened},  // bound, open
      {11, 300, 300, 500, disOpened},   // bound to a closed line
      {10, 200, 200, 500, disDeleted},  // deleted: left out of most sums
  };
  int32_t uni = 21;
  for (const auto& p : parts) {
    auto* binding = new tPayBinding;
    binding->SetUNI(uni++);
    binding->Quantity = TQuantity(p.quantity);
    binding->SetPriceSum(TMoney(p.price));
    binding->SetPaySum(TMoney(p.pay));
    binding->PutState(p.state);
    dish->GetPayBindings()->Add(binding);
    binding->SetCurrLine(ObjectAs<TCheckCurrLine>(sessions->FindByUNI(p.currUNI)));
    auto* part = new TDiscPartItem;
    part->CalcSum = TMoney(-10);
    binding->GetDiscParts()->Add(part);
  }
  tPayBinding* first = dish->GetPayBindings()->Binding(0);
  EXPECT_EQ(first->GetDish(), dish);
  EXPECT_EQ(first->Seat, 2);  // the dish's seat
  EXPECT_EQ(first->GetSession(), session);
  {
    TDish other;
    EXPECT_THROW(other.GetPayBindings()->Add(new TPayLine), EAssertionFailed);  // bindings only
  }

  session->KDSState = kdsReady;  // no dish of a quantity
  const std::string text = sessions->SaveToString();
  TOrder loadedOrder;
  loadedOrder.iBasicCurrency = 1;
  auto* loaded = new TOrderSessions;
  loadedOrder.SetSessions(loaded);
  loaded->SetOrder(&loadedOrder);
  loaded->LoadFromString(text);
  for (TOrderSessions* check : {sessions, loaded}) {
    auto* d = ObjectAs<TDish>(check->FindByUNI(20));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetPayBindings()->Count(), 3);
    EXPECT_EQ(d->GetPaySum().Value(), 450 + 300);
    EXPECT_EQ(d->GetPriceSumBinded().Value(), 500 + 300);
    EXPECT_EQ(d->GetClosedPaySum().Value(), 300);
    EXPECT_EQ(d->GetPayBindings()->GetClosedQuantity().Value(), 500);
    EXPECT_EQ(d->GetPayBindings()->GetClosedPriceSum().Value(), 300);
    EXPECT_EQ(d->GetCalcDiscSum().Value(), -20);
    EXPECT_TRUE(d->GetPayBindings()->MatchesSeat(2));
    EXPECT_FALSE(d->GetPayBindings()->MatchesSeat(3));
    auto* l = ObjectAs<TCheckCurrLine>(check->FindByUNI(10));
    EXPECT_EQ(l->GetBindedSum().Value(), 450 + 200);
    EXPECT_EQ(d->GetPayBindings()->Binding(0)->GetCurrLine(), l);
  }
  EXPECT_EQ(loaded->SaveToString(), text);

  dish->GetPayBindings()->Delete(0);  // a removed binding leaves its line
  EXPECT_EQ(line->GetBindedSum().Value(), 200);
}

TEST_F(Payments, FiscalSumLeavesOutUnfiscalChargesAndDiscountLines) {
  TReferentCollection* discounts = NewCollection(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
  AddNamed<TDiscount>(discounts, 1, "Service")->FFlags = {dfUnfiscalOperation};
  AddNamed<TDiscount>(discounts, 2, "Delivery");
  auto* line = AddLine<TCheckCurrLine>(10, basic);
  struct Case {
    int32_t chargeDiscount;  // 0: an ordinary dish
    int64_t pay;
  };
  const Case cases[] = {{0, 500}, {1, 70}, {2, 30}};
  std::vector<std::unique_ptr<TDish>> dishes;
  std::vector<std::unique_ptr<tChargeLine>> charges;
  std::vector<std::unique_ptr<tPayBinding>> bindings;
  for (const auto& c : cases) {
    auto& dish = dishes.emplace_back(std::make_unique<TDish>());
    if (c.chargeDiscount != 0) {
      auto& charge = charges.emplace_back(std::make_unique<tChargeLine>());
      charge->Sifr = c.chargeDiscount;
      dish->SetChargeLine(charge.get());
    }
    auto& binding = bindings.emplace_back(std::make_unique<tPayBinding>());
    binding->SetDish(dish.get());
    binding->SetPaySum(TMoney(c.pay));
    binding->SetCurrLine(line);
  }
  EXPECT_EQ(line->GetBindedSum().Value(), 600);
  EXPECT_EQ(line->GetFiscalSum().Value(), 530);
  line->FiscRegUnfiscType = fruPrintDiscount;
  EXPECT_EQ(line->GetFiscalSum().Value(), 0);
  bindings.clear();  // before the line
}

TEST_F(Payments, DiscountPartsFindTheirLinesAndDistributeDiscounts) {
  TReferentCollection* discounts = NewCollection(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
  AddNamed<TDiscount>(discounts, 1, "Happy hour");
  AddNamed<TDiscount>(discounts, 2, "Service as a dish")->FChargeMenuItem = TLinkToVQ7MenuItemUsual(500);
  auto addDiscount = [&](TCheckItemList* list, int32_t uni, int32_t sifr) {
    auto* line = new TDiscountItem;
    line->SetUNI(uni);
    line->Sifr = sifr;
    line->SetSession(session);
    list->Add(line);
  };
  auto* combo = new TDish;
  combo->SetUNI(20);
  session->GetLines()->Add(combo);
  addDiscount(combo->GetDiscounts(), 40, 1);
  auto* component = new TDish;
  component->SetUNI(21);
  component->ComboDishUNI = 20;
  session->GetLines()->Add(component);
  addDiscount(component->GetDiscounts(), 41, 2);
  addDiscount(session->GetLines(), 42, 1);  // an order-level line
  auto* binding = new tPayBinding;
  binding->SetUNI(22);
  component->GetPayBindings()->Add(binding);
  struct Case {
    int32_t discLineUNI;
    int64_t sum;
    int32_t sifr;  // taken from the line found; 0 when none
  };
  const Case cases[] = {
      {40, -100, 1},  // on the combo dish
      {41, -50, 2},   // on the component itself, a charge realised as a menu item
      {42, 30, 1},    // anywhere in the check
      {99, -7, 0},    // missing
  };
  for (const auto& c : cases) {
    auto* part = new TDiscPartItem;
    part->DiscLineUNI = c.discLineUNI;
    part->Sum = TMoney(c.sum);
    binding->GetDiscParts()->Add(part);
  }
  sessions->SessionLoaded(sessions);
  for (int32_t i = 0; i < 4; ++i) {
    auto* part = ObjectAs<TDiscPartItem>(binding->GetDiscParts()->Items(i));
    EXPECT_EQ(part->Sifr, cases[i].sifr) << cases[i].discLineUNI;
    EXPECT_EQ(part->GetDiscLine() != nullptr, cases[i].sifr != 0) << cases[i].discLineUNI;
    EXPECT_EQ(part->GetSession(), session);
  }
  EXPECT_EQ(binding->GetDistrDiscounts().Value(), -100 + 30);  // no menu-item charge, no missing line
  EXPECT_EQ(binding->GetDistrDiscountsOnly().Value(), -100);

  // Payments shown as discount 1: the part of line 42 counts when that line
  // shows a payment made in the asked currency.
  euro->FCalcAsDiscount = TLinkToDiscountPayment(1);
  basic->FCalcAsDiscount = TLinkToDiscountPayment(1);
  auto* shown = ObjectAs<TDiscountItem>(sessions->FindByUNI(42));
  for (int32_t i = 0; i < 4; ++i) ObjectAs<TDiscPartItem>(binding->GetDiscParts()->Items(i))->CalcSum = TMoney(5);
  TPayLine* pay = AddPay(43, 500, nullptr, true);
  pay->SetCurrency(euro);
  EXPECT_EQ(binding->GetPayAsDiscountSum(euro).Value(), 0);  // not yet a payment shown as a discount
  shown->ChargeSource = chsPayAsDiscount;
  shown->PayUNI = 43;
  EXPECT_EQ(binding->GetPayAsDiscountSum(euro).Value(), 5);   // line 40 is discount 1 too, but shows no payment
  EXPECT_EQ(binding->GetPayAsDiscountSum(basic).Value(), 0);  // paid in another currency
}

TEST_F(Payments, CopyingAPaymentShownAsADiscountConvertsItsSumAgain) {
  struct Case {
    int32_t asDiscountUNI;
    bool printsAsCountedDiscount;
    int64_t basic;
  };
  const Case cases[] = {
      {0, false, 700},    // copied as it is
      {30, false, 2500},  // 10.00 at 2.5000 again
      {30, true, 700},    // a currency printed and counted as a discount keeps the copy
  };
  for (const auto& c : cases) {
    euro->FFiscRegUnfiscType = c.printsAsCountedDiscount ? fruPrintDiscount : fruFiscal;
    euro->FCalcAsDiscount = TLinkToDiscountPayment(c.printsAsCountedDiscount ? 1 : 0);
    TPayLine source;
    source.SetSession(session);
    source.SetCurrency(euro);
    source.OriginalSum = TMoney(1000);
    source.SetBasicSum(TMoney(700));
    source.AsDiscountUNI = c.asDiscountUNI;
    TPayLine copy;
    copy.SetSession(session);
    copy.Assign(&source);
    EXPECT_EQ(copy.GetBasicSum().Value(), c.basic) << c.asDiscountUNI << c.printsAsCountedDiscount;
    EXPECT_EQ(copy.AsDiscountUNI, c.asDiscountUNI);
  }
}

}  // namespace
}  // namespace vq::test

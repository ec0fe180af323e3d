// A whole check with every kind of item a stored check holds, written as
// the visit string and the order-sessions string, read into a fresh model
// and written again.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "check/coupons.h"
#include "check/custprops.h"
#include "check/dishkinds.h"
#include "check/orders.h"
#include "check/visits.h"
#include "core/values/longset.h"
#include "receipts_fixture.h"

namespace vq::test {
namespace {

// What identifies an item and what a reader must restore: its class, UNI,
// state and the list it sits in.
struct TItemTrace {
  std::string cls;
  int32_t uni;
  TDrawItemState state;
  std::string list;
  bool operator==(const TItemTrace&) const = default;
};

std::vector<TItemTrace> Trace(TOrderSessions* sessions) {
  std::vector<TItemTrace> trace;
  ForEachCheckItem(
      sessions,
      [&](TCheckItemList* list, TCheckItem* item) {
        trace.push_back({item->ClassName(), item->GetUNI(), item->GetState(), list->ClassName()});
      },
      true);
  // The card reader's offers hang off the root, beside its sessions.
  for (TCheckItemList* offers :
       {static_cast<TCheckItemList*>(sessions->GetMcrPays()), static_cast<TCheckItemList*>(sessions->GetMcrCoupons())})
    ForEachCheckItem(
        offers,
        [&](TCheckItemList* list, TCheckItem* item) {
          trace.push_back({item->ClassName(), item->GetUNI(), item->GetState(), list->ClassName()});
        },
        true);
  return trace;
}

class CheckStreamRoundTrip : public Receipts {
 protected:
  template <class T>
  T* Sub(TDishSubItemList* list, int32_t uni) {
    auto* item = new T;
    item->SetUNI(uni);
    list->Add(item);
    return item;
  }
  template <class T>
  T* Line(TDish* dish, int32_t uni) {
    dish->SetUNI(uni);
    return static_cast<T*>(dish);
  }
};

TEST_F(CheckStreamRoundTrip, EveryStoredKindComesBackTheSame) {
  // The visit: three guests, two orders; the fixture's sessions belong to the first.
  TVisit visit(65542);
  visit.SetStartGuestCnt(3);
  visit.GetGuests()->GetGuest(2)->CardCode = "7000";
  visit.GetSeatsClosed()->Include(3);
  auto* first = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  first->iBasicCurrency = 1;
  first->TableID = 12;
  first->GetCustomProps()->SetValue("Courier", "Bob");
  first->GetCustomProps()->SetValueEx("Greeting", "Hello \xE2\x9C\x93", true);
  auto* second = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(512));
  second->SetFlags({ofPaid});
  order.ForgetSessions();
  first->SetSessions(sessions);
  sessions->SetOrder(first);
  sessions->COT = 5;
  auto* later = new TOrderSession;
  later->SetUNI(2);
  later->iPriceScale = 2;
  sessions->Add(later);
  session->SetUNI(1);

  // Dishes of the first session: modifiers, a void, a consumator, a discount
  // made in the later session, a combo with its components, a portion, a
  // rated and a purchase dish, and a markup shown as a dish of its own.
  TDish* soup = Dish(10, 100, 2000);
  soup->Seat = 2;
  Sub<TModiItem>(soup->GetModifiers(), 12)->Sifr = 500;
  Sub<TVoidItem>(soup->GetVoids(), 13)->SetQuantity(TQuantity(500));
  Sub<TConsumItem>(soup->GetConsumators(), 14)->ConsumSum = TMoney(100);
  TDiscountItem* regulars = Discount(soup, 11, 80);
  regulars->SetSession(later);
  TDish* combo = Dish(20, 200, 1000);
  auto* slot = Sub<TModiItem>(combo->GetModifiers(), 21);
  slot->Sifr = 501;
  slot->ComboDishUNI = 22;
  TDish* steak = Dish(22, 201, 1000);
  steak->ComboDishUNI = 20;
  steak->ComboModiUNI = 21;
  auto* portion = Line<TPortion>(AddDish(100, 500, new TPortion), 40);
  portion->Recalc(true);
  auto* rated = Line<TRatedDish>(AddDish(301, 0, new TRatedDish), 41);
  rated->TarifDetailID = 7;
  rated->StartTime = TDateTime(46005.5);
  rated->CalcEndTime = TDateTime(46005.55);
  rated->PRListSum = TMoney(2200);
  auto* purchase = Line<TPurchaseDish>(AddDish(300, 1000, new TPurchaseDish), 42);
  purchase->Recalc(true);
  purchase->SetSign(-1);
  auto* charge = new tChargeLine;
  charge->SetUNI(31);
  charge->Sifr = 81;
  charge->SetSession(later);
  later->GetLines()->Add(charge);
  TDish* chargeDish = Dish(32, 301, 1000);
  chargeDish->SetChargeLine(charge);
  charge->ChargeDishUNI = 32;

  // Payments in two currencies on a receipt, bindings with tax and discount
  // parts, an award, and a second receipt that was deleted.
  tPrintCheckItem* paid = Receipt(100);
  TCheckCurrLine* roubles = CurrLine(paid, 101, Currency(), 1000);
  TCheckCurrLine* euros = CurrLine(paid, 102, euro, 200);
  Bind(soup, 60, roubles, -120, 11, 180, 108, 50);
  Bind(combo, 70, euros, 0, 0, 250, 150, 0);
  auto* award = new TAwardsPenaltiesItem;
  award->SetUNI(110);
  award->Amount = TMoney(300);
  award->CheckUNI = 100;
  paid->GetAwardsPenalties()->Add(award);
  tPrintCheckItem* deleted = Receipt(200);
  CurrLine(deleted, 201, Currency(), 999);
  deleted->SetDeleted(true);
  auto* document = new tPrintedDocFullInfo;
  document->SetUNI(120);
  document->Data = "bill";
  session->GetLines()->Add(document);

  // A card reader's offers.
  auto* offered = new TMcrPay;
  offered->SetUNI(90);
  offered->CardNum = "4000 0000 0000 0002";
  offered->SetMaxAmount(TMoney(5000));
  sessions->GetMcrPays()->Add(offered);
  auto* coupon = new tDialogCoupon;
  coupon->SetUNI(91);
  coupon->Prompt = "Code?";
  sessions->GetMcrCoupons()->Add(coupon);

  // As the station leaves it: the first session printed with everything on
  // it, the kitchen states worked out.
  session->PrintFlag = pfPrinted;
  session->SetState(disPrinted, true);
  sessions->UpdateKDSStates();
  const std::vector<int64_t> paidTotals = Totals(*paid);
  const std::vector<int64_t> deletedTotals = Totals(*deleted);
  const int64_t dueRoubles = paid->GetAmountDue(Currency()).Value();
  const int64_t dueEuros = paid->GetAmountDue(euro).Value();
  const std::vector<TItemTrace> trace = Trace(sessions);
  const std::string visitText = visit.SaveToString();
  const std::string sessionsText = sessions->SaveToString();

  // Every kind of the check is there.
  std::vector<std::string> kinds;
  for (const TItemTrace& item : trace)
    if (std::find(kinds.begin(), kinds.end(), item.cls) == kinds.end()) kinds.push_back(item.cls);
  for (const char* kind : {"TOrderSession",
                           "TDish",
                           "TPortion",
                           "TRatedDish",
                           "TPurchaseDish",
                           "TModiItem",
                           "TConsumItem",
                           "TVoidItem",
                           "TDiscountItem",
                           "tChargeLine",
                           "TTaxItem",
                           "TDiscPartItem",
                           "tPayBinding",
                           "TPayLine",
                           "tPrintCheckItem",
                           "TCheckCurrLine",
                           "TMcrPay",
                           "tDialogCoupon",
                           "TAwardsPenaltiesItem",
                           "tPrintedDocFullInfo"})
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;

  // Read into a fresh model.
  TVisit loadedVisit;
  loadedVisit.LoadFromString(visitText);
  ASSERT_EQ(loadedVisit.OrderCount(), 2);
  EXPECT_EQ(loadedVisit.GetGuests()->GetCount(), 3);
  EXPECT_EQ(loadedVisit.GetGuests()->GetGuest(2)->CardCode, "7000");
  TOrder* loadedOrder = loadedVisit.GetOrderByIdent(256);
  ASSERT_NE(loadedOrder, nullptr);
  EXPECT_EQ(loadedOrder->GetCustomProps()->GetValue("courier"), "Bob");
  EXPECT_EQ(loadedOrder->GetCustomProps()->GetProp(1)->Value_UTF8, "Hello \xE2\x9C\x93");
  EXPECT_TRUE(loadedVisit.GetOrderByIdent(512)->GetPaid());
  auto* loaded = new TOrderSessions;
  loadedOrder->SetSessions(loaded);
  loaded->SetOrder(loadedOrder);
  loaded->LoadFromString(sessionsText);

  // Same items in the same lists with the same UNIs and states.
  EXPECT_EQ(Trace(loaded), trace);

  // Links stored as UNIs resolve to the new items.
  auto* soup2 = ObjectAs<TDish>(loaded->FindByUNI(10));
  ASSERT_NE(soup2, nullptr);
  EXPECT_EQ(soup2->GetModifiers()->CheckItem(0)->GetSession(), loaded->Session(0));
  auto* regulars2 = ObjectAs<TDiscountItem>(soup2->GetDiscounts()->CheckItem(0));
  EXPECT_EQ(regulars2->GetDish(), soup2);
  EXPECT_EQ(regulars2->GetSession(), loaded->Session(1));
  auto* combo2 = ObjectAs<TDish>(loaded->FindByUNI(20));
  EXPECT_EQ(combo2->GetComboItems()->Count(), 1);
  EXPECT_EQ(ObjectAs<TDish>(loaded->FindByUNI(22))->GetComboModifier(), combo2->GetModifiers()->CheckItem(0));
  EXPECT_EQ(ObjectAs<TDish>(loaded->FindByUNI(32))->GetChargeLine(), loaded->FindByUNI(31));
  auto* paid2 = ObjectAs<tPrintCheckItem>(loaded->FindByUNI(100));
  ASSERT_NE(paid2, nullptr);
  auto* binding = ObjectAs<tPayBinding>(soup2->GetPayBindings()->CheckItem(0));
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->GetCurrLine(), paid2->GetCurrLine(0));
  EXPECT_EQ(binding->GetDish(), soup2);
  EXPECT_EQ(ObjectAs<TRatedDish>(loaded->FindByUNI(41))->CalcEndTime.Value(), 46005.55);
  auto* purchase2 = ObjectAs<TPurchaseDish>(loaded->FindByUNI(42));
  EXPECT_EQ(purchase2->Pieces.Value(), -1000);
  EXPECT_EQ(purchase2->PRListSum.Value(), purchase->PRListSum.Value());
  EXPECT_EQ(ObjectAs<TMcrPay>(loaded->GetMcrPays()->CheckItem(0))->CardNum, "4000 0000 0000 0002");

  // The same totals and amounts due, the deleted receipt's frozen ones included.
  EXPECT_EQ(Totals(*paid2), paidTotals);
  EXPECT_EQ(Totals(*ObjectAs<tPrintCheckItem>(loaded->FindByUNI(200))), deletedTotals);
  EXPECT_EQ(paid2->GetAmountDue(Currency()).Value(), dueRoubles);
  EXPECT_EQ(paid2->GetAmountDue(euro).Value(), dueEuros);

  // Written again: the same bytes.
  EXPECT_TRUE(loadedVisit.SaveToString() == visitText);
  EXPECT_TRUE(loaded->SaveToString() == sessionsText);

  // Cut or damaged strings fail whole: nothing is left half-bound.
  for (size_t cut = 0; cut < sessionsText.size(); cut += 61) {
    TOrderSessions broken;
    try {
      broken.LoadFromString(sessionsText.substr(0, cut));
      ADD_FAILURE() << "a string cut at " << cut << " loaded";
    } catch (const std::exception&) {
      EXPECT_EQ(broken.Count(), 0) << cut;
    }
  }
  for (size_t i = 0; i < sessionsText.size(); i += 13) {
    std::string flipped = sessionsText;
    flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
    TOrderSessions damaged;
    try {
      damaged.LoadFromString(flipped);
      Trace(&damaged);
    } catch (const std::exception&) {
      EXPECT_EQ(damaged.Count(), 0) << i;
    }
  }
}

}  // namespace
}  // namespace vq::test

// A whole stored check: the visit string (guests and orders) and the order
// sessions string, loaded into a fresh model, bound, and written back.
#include <gtest/gtest.h>

#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/unigen.h"
#include "check/visits.h"
#include "checktestkinds.h"
#include "core/longset.h"

namespace vq::test {
namespace {

struct StoredCheck {
  std::string visit;
  std::string sessions;
};

template <class T>
T* AddSub(TDishSubItemList* list, int32_t uni) {
  auto* item = new T;
  item->SetUNI(uni);
  list->Add(item);
  return item;
}

TDish* AddDish(TOrderSession* session, int32_t uni, int32_t sifr, int64_t quantity, int64_t sum) {
  auto* dish = new TDish;
  dish->SetUNI(uni);
  dish->Sifr = sifr;
  dish->SetSession(session);
  dish->SetSrcQuantity(TQuantity(quantity));
  dish->PRListSum = TMoney(sum);
  session->GetLines()->Add(dish);
  return dish;
}

// Visit 65541 with three guests and orders 256 and 512; order 256 has two
// sessions: the first printed, with a dish carrying modifiers, a void, a
// consumator and a discount made in the second session, a combo with two
// components, and a markup shown as its own dish line.
StoredCheck MakeStoredCheck() {
  TVisit visit(65541);
  visit.SetStartGuestCnt(3);
  visit.GetGuests()->GetGuest(1)->CardCode = "4000";
  visit.GetSeatsClosed()->Include(3);
  visit.StartTime = TDateTime(46005.5);
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  order->SetUNI(-1000);
  order->TableID = 12;
  order->PriceListSum = TMoney(3650);
  order->ToPaySum = TMoney(3300);
  order->PaidSum = TMoney(1000);
  order->DiscountSum = TMoney(350);
  order->SetFlags({ofUnprintedExists});
  order->iLastUser = 21;
  auto* other = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(512));
  other->SetFlags({ofPaid});

  // The station writes the visit with the sessions attached to the order.
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  sessions->SetOrder(order);
  sessions->COT = 5;
  sessions->StartService = TDateTime(46005.51);
  sessions->iLastUser = 21;
  sessions->PriceListSum = TMoney(3650);
  sessions->GetSeatsClosed()->Include(3);
  auto* first = new TOrderSession;
  first->SetUNI(1);
  first->PrintFlag = pfPrinted;
  first->iPriceScale = 2;
  sessions->Add(first);
  auto* second = new TOrderSession;
  second->SetUNI(2);
  sessions->Add(second);

  TDish* soup = AddDish(first, 10, 100, 2000, 1000);
  soup->Seat = 2;
  auto* salt = AddSub<TModiItem>(soup->GetModifiers(), 11);
  salt->SrcModiCnt = 1;
  AddSub<TModiItem>(soup->GetModifiers(), 12)->OpenName = String255("no onion");
  auto* voidItem = AddSub<TVoidItem>(soup->GetVoids(), 13);
  voidItem->SetQuantity(TQuantity(500));
  voidItem->Printed = true;
  AddSub<TConsumItem>(soup->GetConsumators(), 14)->ConsumSum = TMoney(100);
  auto* discount = new TDiscountItem;
  discount->SetUNI(15);
  discount->SetSession(second);
  discount->CalcAmount = TMoney(350);
  soup->GetDiscounts()->AddItem(discount);
  discount->SetDish(soup);

  TDish* combo = AddDish(first, 20, 200, 1000, 1500);
  AddSub<TModiItem>(combo->GetModifiers(), 21);
  TDish* main = AddDish(first, 22, 201, 1000, 0);
  main->ComboDishUNI = 20;
  main->ComboModiUNI = 21;
  AddDish(first, 23, 202, 1000, 0)->ComboDishUNI = 20;

  // A markup on the order, shown as a dish line of its own.
  AddDish(second, 30, 300, 1000, 650);
  auto* charge = new tChargeLine;
  charge->SetUNI(31);
  charge->SetSession(second);
  second->GetLines()->Add(charge);
  TDish* chargeDish = AddDish(second, 32, 301, 1000, 100);
  chargeDish->SetChargeLine(charge);
  charge->ChargeDishUNI = 32;

  // As the station left it: the printed session with everything on it.
  first->SetState(disPrinted, true);
  return {visit.SaveToString(), sessions->SaveToString()};
}

// The model a reader builds from the two strings.
struct LoadedCheck {
  TVisit visit;
  TOrder* order = nullptr;
  TOrderSessions* sessions = nullptr;

  explicit LoadedCheck(const StoredCheck& stored) {
    visit.LoadFromString(stored.visit);
    order = visit.GetOrderByIdent(256);
    sessions = new TOrderSessions;
    order->SetSessions(sessions);
    sessions->SetOrder(order);
    sessions->LoadFromString(stored.sessions);
  }
  template <class T = TCheckItem>
  T* Find(int32_t uni) const {
    return ObjectAs<T>(sessions->FindByUNI(uni));
  }
};

TEST(StoredCheck, AStoredCheckLoadsBindsAndAnswersItsTotals) {
  const StoredCheck stored = MakeStoredCheck();
  LoadedCheck check(stored);
  // Totals as the station stored them.
  EXPECT_EQ(check.order->PriceListSum.Value(), 3650);
  EXPECT_EQ(check.order->GetUnpaidSum().Value(), 2300);
  EXPECT_EQ(check.order->DiscountSum.Value(), 350);
  EXPECT_EQ(check.order->GetCOT(), 5);
  EXPECT_EQ(check.order->iLastUser, 21);
  EXPECT_FALSE(check.visit.GetPaid());
  EXPECT_EQ(check.visit.GetGuestCnt(), 2);
  EXPECT_TRUE(check.order->IsSeatClosed(3));
  EXPECT_EQ(check.sessions->Visit, 65541);
  EXPECT_EQ(check.sessions->GetLineCount(), 7);  // six dishes and the charge line

  // Links stored as UNIs resolve.
  auto* soup = check.Find<TDish>(10);
  ASSERT_NE(soup, nullptr);
  EXPECT_EQ(soup->GetQuantity().Value(), 1500);
  EXPECT_EQ(soup->GetModifiers()->Count(), 2);
  auto* salt = ObjectAs<TModiItem>(soup->GetModifiers()->CheckItem(0));
  EXPECT_EQ(salt->GetDish(), soup);
  EXPECT_EQ(salt->GetSession(), check.sessions->Session(0));
  auto* discount = ObjectAs<TDiscountItem>(soup->GetDiscounts()->CheckItem(0));
  EXPECT_EQ(discount->GetSession(), check.sessions->Session(1));  // made in the second session
  EXPECT_EQ(discount->GetDish(), soup);
  auto* combo = check.Find<TDish>(20);
  EXPECT_EQ(combo->GetComboItems()->Count(), 2);
  EXPECT_EQ(check.Find<TDish>(22)->GetComboModifier(), combo->GetModifiers()->CheckItem(0));
  auto* chargeDish = check.Find<TDish>(32);
  EXPECT_EQ(chargeDish->GetChargeLine(), check.Find(31));
  EXPECT_NE(chargeDish->GetChargeLine(), nullptr);
  EXPECT_EQ(check.Find(999), nullptr);

  // States a stored check does not hold: the printed session's lines and
  // their sub-items are printed; the other session stays open.
  EXPECT_EQ(check.sessions->Session(0)->GetState(), disPrinted);
  EXPECT_EQ(soup->GetState(), disPrinted);
  EXPECT_EQ(salt->GetState(), disPrinted);
  EXPECT_EQ(soup->GetVoids()->CheckItem(0)->GetState(), disPrinted);
  EXPECT_EQ(chargeDish->GetState(), disOpened);

  // Written back, both strings are the bytes that were read.
  EXPECT_EQ(check.visit.SaveToString(), stored.visit);
  EXPECT_EQ(check.sessions->SaveToString(), stored.sessions);

  // The check's items are all positive: new ones start below zero.
  EXPECT_EQ(check.sessions->GetUNIGenerator().NewUNI(TDish::StaticClass(), 256), -100);
}

TEST(StoredCheck, TruncatedOrFlippedStringsFailWithoutHalfBoundItems) {
  const StoredCheck stored = MakeStoredCheck();
  int refused = 0;
  for (size_t cut = 0; cut < stored.sessions.size(); cut += 7) {
    TOrderSessions sessions;
    try {
      sessions.LoadFromString(stored.sessions.substr(0, cut));
    } catch (const std::exception&) {
      ++refused;
      EXPECT_EQ(sessions.Count(), 0) << cut;
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t i = 0; i < stored.sessions.size(); i += 3) {
    std::string flipped = stored.sessions;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    TOrderSessions sessions;
    try {
      sessions.LoadFromString(flipped);
      sessions.GetLineCount();
    } catch (const std::exception&) {
      EXPECT_EQ(sessions.Count(), 0) << i;
    }
  }
  for (size_t cut = 0; cut < stored.visit.size(); cut += 5) {
    TVisit visit;
    try {
      visit.LoadFromString(stored.visit.substr(0, cut));
    } catch (const std::exception&) {
    }
    visit.GetPaid();  // whatever was read stays consistent
  }
}

TEST(StoredCheck, AClassOutsideTheCheckClassesIsRefused) {
  TOrderSessions sessions;
  auto* session = new TOrderSession;
  session->SetUNI(1);
  sessions.Add(session);
  auto* dish = new TDish;
  dish->SetUNI(2);
  session->GetLines()->Add(dish);
  auto* alien = new TTestAlienLine;
  alien->SetUNI(3);
  session->GetLines()->AddItem(alien);
  const std::string text = sessions.SaveToString();
  TOrderSessions loaded;
  try {
    loaded.LoadFromString(text);
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Class TTestAlienLine not found"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(loaded.Count(), 0);
}

}  // namespace
}  // namespace vq::test

// A stored check as a station writes it: the visit string (guests and
// orders) and the order sessions string, and the model a reader builds from
// them. Its dish sums are those the menu of PricedMenu gives under price
// type 2 (see pricedmenu_fixture.h).
#pragma once

#include <string>

#include "check/coupons.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "core/values/longset.h"

namespace vq::test {

struct StoredCheck {
  std::string visit;
  std::string sessions;
};

template <class T>
inline T* AddSub(TDishSubItemList* list, int32_t uni) {
  auto* item = new T;
  item->SetUNI(uni);
  list->Add(item);
  return item;
}

inline TDish* AddDish(TOrderSession* session, int32_t uni, int32_t sifr, int64_t quantity, int64_t sum) {
  auto* dish = new TDish;
  dish->SetUNI(uni);
  dish->Sifr = sifr;
  dish->SetSession(session);
  dish->SetSrcQuantity(TQuantity(quantity));
  dish->Pieces = TQuantity(quantity);
  dish->PRListSum = TMoney(sum);
  session->GetLines()->Add(dish);
  return dish;
}

// Visit 65541 with three guests and orders 256 and 512; order 256 has two
// sessions: the first printed, with a dish carrying modifiers, a void, a
// consumator and a discount made in the second session, a combo with two
// components, and a markup shown as its own dish line.
inline StoredCheck MakeStoredCheck() {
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
  // A card reader offered a payment and a coupon that were not taken yet.
  auto* offered = new TMcrPay;
  offered->SetUNI(90);
  offered->SetMaxAmount(TMoney(5000));
  offered->Owner = "Guest";
  sessions->GetMcrPays()->Add(offered);
  auto* coupon = new TModifyOrderCoupon;
  coupon->SetUNI(91);
  coupon->CouponName = "Clear payments";
  coupon->ClearMCRPayments = true;
  coupon->MaxCount = 2;
  coupon->GroupLimit = 1;
  coupon->Visible = true;
  sessions->GetMcrCoupons()->Add(coupon);
  auto* first = new TOrderSession;
  first->SetUNI(1);
  first->PrintFlag = pfPrinted;
  first->iPriceScale = 2;
  sessions->Add(first);
  auto* second = new TOrderSession;
  second->SetUNI(2);
  second->iPriceScale = 2;
  sessions->Add(second);

  TDish* soup = AddDish(first, 10, 100, 2000, 900);
  soup->Seat = 2;
  soup->Price = soup->MenuItemPrice = TMoney(600);
  soup->SrcPRListSum = TMoney(1200);
  soup->ClearSum = TMoney(900);
  auto* salt = AddSub<TModiItem>(soup->GetModifiers(), 11);
  salt->SrcModiCnt = 1;
  AddSub<TModiItem>(soup->GetModifiers(), 12)->OpenName = String255("no onion");
  auto* voidItem = AddSub<TVoidItem>(soup->GetVoids(), 13);
  voidItem->SetQuantity(TQuantity(500));
  voidItem->Printed = true;
  voidItem->SetPRListSum(TMoney(300));
  soup->Pieces = TQuantity(1500);
  AddSub<TConsumItem>(soup->GetConsumators(), 14)->ConsumSum = TMoney(100);
  auto* discount = new TDiscountItem;
  discount->SetUNI(15);
  discount->SetSession(second);
  discount->CalcAmount = TMoney(350);
  soup->GetDiscounts()->AddItem(discount);
  discount->SetDish(soup);

  TDish* combo = AddDish(first, 20, 200, 1000, 1500);
  combo->Price = combo->MenuItemPrice = combo->SrcPRListSum = combo->ClearSum = TMoney(1500);
  auto* slot = AddSub<TModiItem>(combo->GetModifiers(), 21);
  slot->Sifr = 501;
  slot->ComboDishUNI = 22;
  slot->PRListSum = TMoney(1500);
  TDish* main = AddDish(first, 22, 201, 1000, 1500);
  main->ComboDishUNI = 20;
  main->ComboModiUNI = 21;
  main->MenuItemPrice = TMoney(1000);
  main->SrcPRListSum = TMoney(1500);
  AddDish(first, 23, 202, 1000, 0)->ComboDishUNI = 20;

  // A markup on the order, shown as a dish line of its own.
  TDish* wine = AddDish(second, 30, 300, 1000, 650);
  wine->Price = wine->MenuItemPrice = wine->SrcPRListSum = wine->ClearSum = TMoney(650);
  auto* charge = new tChargeLine;
  charge->SetUNI(31);
  charge->SetSession(second);
  second->GetLines()->Add(charge);
  TDish* chargeDish = AddDish(second, 32, 301, 1000, 100);
  chargeDish->SetChargeLine(charge);
  chargeDish->Price = chargeDish->SrcPRListSum = chargeDish->ClearSum = TMoney(100);
  chargeDish->MenuItemPrice = TMoney(200);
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

}  // namespace vq::test

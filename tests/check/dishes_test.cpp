#include "check/dishes.h"

#include <gtest/gtest.h>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "checktestkinds.h"
#include "core/values/longset.h"
#include "rtl/checkedint.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

TVoidItem* AddVoid(TDish& dish, int64_t quantity, bool printed = false) {
  auto* item = new TVoidItem;
  item->SetQuantity(TQuantity(quantity));
  item->Printed = printed;
  dish.GetVoids()->Add(item);
  return item;
}

TEST(Dishes, QuantityIsTheOrderedLessTheVoidsTimesTheSign) {
  struct Case {
    int64_t src;
    std::vector<int64_t> voids;
    int32_t sign;
    int64_t quantity;
  };
  const Case cases[] = {
      {2000, {500}, 1, 1500}, {2000, {500}, -1, -1500}, {2000, {500, 1500}, 1, 0},
      {1000, {}, 1, 1000},    {0, {250}, 1, -250},      {3000, {-1000}, 1, 2000},  // voids are kept positive
  };
  for (const auto& c : cases) {
    TDish dish;
    for (int64_t v : c.voids) AddVoid(dish, v);
    dish.SetQuantitySign(c.sign);
    dish.SetSrcQuantity(TQuantity(c.src));
    EXPECT_EQ(dish.GetQuantity().Value(), c.quantity) << c.src << " sign " << c.sign;
  }
  TDish dish;
  AddVoid(dish, 1);
  EXPECT_THROW(dish.SetSrcQuantity(TQuantity(INT64_MIN)), EIntOverflow);
}

TEST(Dishes, UserPriceIsTakenOnlyForAHandEnteredPrice) {
  TDish dish;
  dish.Price = TMoney(500);
  dish.SetUserPrice(TMoney(900));
  EXPECT_EQ(dish.Price.Value(), 500);
  EXPECT_EQ(dish.GetUserPrice().Value(), 0);
  dish.IsUserPrice = true;
  dish.SetUserPrice(TMoney(900));
  EXPECT_EQ(dish.Price.Value(), 900);
  EXPECT_EQ(dish.GetUserPrice().Value(), 900);
}

TEST(Dishes, SubItemsJoinTheirDish) {
  TDish dish;
  dish.SetUNI(-5);
  dish.Changed = false;
  auto* modifier = new TModiItem;
  dish.GetModifiers()->Add(modifier);
  EXPECT_EQ(modifier->GetDish(), &dish);
  EXPECT_EQ(modifier->OwnerUNI, -5);
  EXPECT_EQ(modifier->GetDishUNI(), -5);
  EXPECT_TRUE(dish.Changed);
  EXPECT_THROW(dish.GetModifiers()->Add(new TTestLine), EAssertionFailed);
  modifier->SetDishUNI(9);
  EXPECT_EQ(modifier->OwnerUNI, 9);
  EXPECT_EQ(modifier->GetDishUNI(), -5);
  // Children are walked modifiers, consumators, discounts, voids.
  ASSERT_EQ(dish.SubLists().size(), 4u);
  EXPECT_EQ(dish.SubLists()[1], dish.GetConsumators());
  EXPECT_EQ(dish.SubLists()[2], dish.GetDiscounts());
}

TEST(Dishes, ModifierCountsOnceWhenPastOpenWithoutACount) {
  TModiItem modifier;
  EXPECT_EQ(modifier.GetModiCnt(), 0);
  modifier.PutState(disPrinted);
  EXPECT_EQ(modifier.GetModiCnt(), 1);
  modifier.SrcModiCnt = 3;
  EXPECT_EQ(modifier.GetModiCnt(), 3);
}

// The published Pieces of a modifier: the pieces of its combo component when
// it fills a slot, else of its dish, times ModiCnt; read only.
TEST(Dishes, ModifierPiecesAreItsComponentsOrDishsTimesItsCount) {
  TDish dish;
  dish.Pieces = TQuantity(2000);
  auto* component = new TDish;
  component->SetUNI(11);
  component->Pieces = TQuantity(3000);
  dish.GetComboItems()->Add(component);
  const TPropInfo* pieces = TModiItem::StaticClass()->FindProperty("Pieces");
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(std::string(pieces->PropType->Name), "TQuantity");
  EXPECT_EQ(pieces->Setter, nullptr);
  struct Case {
    int32_t count, component;
    int64_t pieces;
  };
  for (const Case& c : {Case{1, 0, 2000}, Case{3, 0, 6000}, Case{2, 11, 6000}, Case{1, 99, 2000}, Case{0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.count << " of component " << c.component);
    auto* modifier = new TModiItem;
    modifier->SrcModiCnt = c.count;
    modifier->ComboDishUNI = c.component;
    dish.GetModifiers()->Add(modifier);
    EXPECT_EQ(modifier->GetValue("Pieces", -1), c.pieces);
  }
  TModiItem alone;
  alone.SrcModiCnt = 2;
  EXPECT_EQ(alone.GetPieces().Value(), 0);
}

TEST(Dishes, NamesTextJoinsTheItemNames) {
  TDish dish;
  dish.GetModifiers()->Add(new TModiItem);
  dish.GetModifiers()->Add(new TModiItem);
  EXPECT_EQ(dish.GetModifiers()->GetNamesText(), "Modifier,Modifier");
  EXPECT_EQ(dish.GetVoids()->GetNamesText(), "");
}

// A session with a combo dish (UNI 1), two components (2 and 3) and a
// modifier of the combo (4) that component 2 fills.
void FillCombo(TOrderSessions& root) {
  auto* session = new TOrderSession;
  session->SetUNI(10);
  root.Add(session);
  auto* combo = new TDish;
  combo->SetUNI(1);
  auto* slot = new TModiItem;
  slot->SetUNI(4);
  combo->GetModifiers()->Add(slot);
  session->GetLines()->Add(combo);
  for (int32_t uni : {2, 3}) {
    auto* component = new TDish;
    component->SetUNI(uni);
    component->ComboDishUNI = 1;
    component->ComboModiUNI = uni == 2 ? 4 : 0;
    session->GetLines()->Add(component);
  }
}

TEST(Dishes, BindingJoinsComboComponentsAndTheirSlots) {
  TOrderSessions root;
  FillCombo(root);
  TOrderSessions loaded;
  loaded.LoadFromString(root.SaveToString());
  auto* combo = static_cast<TDish*>(loaded.FindByUNI(1));
  auto* first = static_cast<TDish*>(loaded.FindByUNI(2));
  auto* second = static_cast<TDish*>(loaded.FindByUNI(3));
  ASSERT_EQ(combo->GetComboItems()->Count(), 2);
  EXPECT_EQ(first->GetComboDish(), combo);
  EXPECT_EQ(first->GetComboModifier(), combo->GetModifiers()->CheckItem(0));
  EXPECT_EQ(second->GetComboModifier(), nullptr);
  first->GetComboModifier()->Sifr = 0;
  EXPECT_EQ(first->GetName(), "Modifier");  // named by its slot
  EXPECT_EQ(second->GetName(), "Dish");
  EXPECT_TRUE(first->GetIsComboComp());
  // Binding again does not add the components twice.
  loaded.SessionLoaded(&loaded);
  EXPECT_EQ(combo->GetComboItems()->Count(), 2);

  // A freed component leaves its combo; a freed combo is forgotten by its components.
  loaded.Session(0)->GetLines()->Remove(second);
  EXPECT_EQ(combo->GetComboItems()->Count(), 1);
  loaded.Session(0)->GetLines()->Remove(combo);
  EXPECT_EQ(first->GetComboDish(), nullptr);
  EXPECT_EQ(first->GetComboModifier(), nullptr);
}

TEST(Discounts, ValueTextAndPercentOfTheBase) {
  struct Case {
    int64_t src;
    TCountType type;
    const char* text;
  };
  const Case cases[] = {{1500, ctPercent, "15.00%"}, {1550, ctAmount, "15.50"}, {0, ctPercent, ""}};
  for (const auto& c : cases) {
    TDiscountItem item;
    item.SrcAmount = TMoney(c.src);
    item.CountType = c.type;
    EXPECT_EQ(item.GetSrcValue(), c.text) << c.src;
  }
  TDiscountItem item;
  EXPECT_EQ(item.GetCalcPercent().Value(), 0);
  item.CalcAmount = TMoney(250);
  EXPECT_EQ(item.GetCalcPercent().Value(), 0);
  item.DiscountBase = TMoney(1000);
  EXPECT_EQ(item.GetCalcPercent().Value(), 2500);
  // Without a discount reference both answers are false.
  EXPECT_FALSE(item.GetIsDiscount());
  EXPECT_FALSE(item.GetIsMarkup());
  EXPECT_FALSE(item.GetIsCharge());
  EXPECT_TRUE(tChargeLine().GetIsCharge());
}

TEST(Discounts, AssignDiscountTakesTheMaximumOnlyWhenUsed) {
  TDiscount discount(44);
  discount.FCountType = ctAmount;
  discount.FMaxAmount = TMoney(700);
  TDiscountItem item;
  item.AssignDiscount(&discount);
  EXPECT_EQ(item.Sifr, 44);
  EXPECT_EQ(item.CountType, ctAmount);
  EXPECT_EQ(item.MaxAmount.Value(), 1'000'000'000'000'000);
  discount.FFlags.Include(dfUseMaxAmount);
  item.AssignDiscount(&discount);
  EXPECT_EQ(item.MaxAmount.Value(), 700);
}

TEST(Discounts, AClosedDiscountCannotBeRemoved) {
  const std::pair<TDrawItemState, int> cases[] = {
      {disPartClosed, 2211}, {disClosed, 2211}, {disOpened, 0}, {disPrinted, 0}};
  for (auto [state, code] : cases) {
    TDish dish;
    auto* discount = new TDiscountItem;
    discount->SetUNI(8);
    dish.GetDiscounts()->Add(discount);
    discount->PutState(state);
    EXPECT_EQ(CodeOf([&] { dish.GetDiscounts()->Remove(discount); }), code) << int(state);
    EXPECT_EQ(dish.GetDiscounts()->Count(), code ? 1 : 0) << int(state);
  }
}

TEST(Discounts, PartClosedUnlessTheSeatIsClosed) {
  TOrder order;
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  auto* session = new TOrderSession;
  sessions->Add(session);
  auto* discount = new TDiscountItem;
  discount->SetSession(session);
  session->GetLines()->Add(discount);
  EXPECT_FALSE(discount->GetDiscountPartClosed());
  discount->PutState(disPartClosed);
  EXPECT_TRUE(discount->GetDiscountPartClosed());
  discount->Seat = 2;
  EXPECT_TRUE(discount->GetDiscountPartClosed());
  sessions->GetSeatsClosed()->Include(2);
  EXPECT_FALSE(discount->GetDiscountPartClosed());
  EXPECT_EQ(discount->GetValue("PartClosed", -1), 0);
}

TEST(Voids, NameQuantityAndSums) {
  TDish dish;
  TVoidItem* first = AddVoid(dish, 250);
  AddVoid(dish, 1000);
  EXPECT_EQ(dish.GetVoids()->GetVoidedQuantity().Value(), 1250);
  first->OpenName = dynstr040("spilled");
  EXPECT_EQ(first->GetName(), "spilled");
  first->SetPRListSum(TMoney(-450));
  EXPECT_EQ(first->PRListSum.Value(), 450);
  EXPECT_EQ(first->GetQntFormat(), 0);  // the dish's, without a menu item
  EXPECT_EQ(TVoidItem().GetQntFormat(), 3);
  EXPECT_EQ(first->GetSessionUNI(), 0);
}

TEST(ChargeLines, TheChargeDishDecidesEditing) {
  TOrderSessions root;
  auto* session = new TOrderSession;
  session->SetUNI(1);
  root.Add(session);
  auto* charge = new tChargeLine;
  charge->SetUNI(5);
  charge->SetSession(session);
  session->GetLines()->Add(charge);
  EXPECT_EQ(charge->GetChargeDish(), nullptr);
  EXPECT_FALSE(charge->CanEdit());
  auto* dish = new TDish;
  dish->SetUNI(6);
  dish->SetSession(session);
  session->GetLines()->Add(dish);
  charge->ChargeDishUNI = 6;
  EXPECT_EQ(charge->GetChargeDish(), dish);
  EXPECT_TRUE(charge->CanEdit());
  dish->PutState(disClosed);
  EXPECT_FALSE(charge->CanEdit());
}

TEST(Dishes, SessionKitchenStateFollowsItsDishes) {
  struct Case {
    std::vector<std::pair<int64_t, TKDSDishState>> dishes;  // quantity, state
    TKDSDishState session;
  };
  const Case cases[] = {
      {{{0, kdsSent}, {0, kdsOut}}, kdsReady},         {{{1000, kdsSent}, {1000, kdsReady}}, kdsSent},
      {{{1000, kdsNone}, {1000, kdsReady}}, kdsReady}, {{{1000, kdsNone}}, kdsNone},
      {{{1000, kdsOut}, {0, kdsSent}}, kdsOut},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TOrderSessions root;
    auto* session = new TOrderSession;
    session->SetUNI(1);
    session->KDSState = kdsCollect;
    root.Add(session);
    int32_t uni = 10;
    for (auto [quantity, state] : cases[i].dishes) {
      auto* dish = new TDish;
      dish->SetUNI(uni++);
      dish->SetSrcQuantity(TQuantity(quantity));
      dish->KDSState = state;
      session->GetLines()->Add(dish);
    }
    session->Changed = false;
    root.UpdateKDSStates();
    EXPECT_EQ(session->KDSState, cases[i].session) << i;
    EXPECT_TRUE(session->Changed) << i;
  }
  // A fully voided dish counts as none once its voids are read.
  TOrderSessions root;
  auto* session = new TOrderSession;
  root.Add(session);
  auto* dish = new TDish;
  dish->SetSrcQuantity(TQuantity(1000));
  dish->KDSState = kdsSent;
  AddVoid(*dish, 1000);
  session->GetLines()->Add(dish);
  root.UpdateKDSStates();
  EXPECT_EQ(session->KDSState, kdsReady);
}

TEST(Dishes, SeatNameIsTheGuestsMnemonicWhenTheVisitHasThatSeat) {
  TVisit visit(1);
  visit.SetStartGuestCnt(2);
  visit.GetGuests()->GetGuest(1)->Mnemonic = String10("Bob");
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  sessions->SetOrder(order);
  auto* session = new TOrderSession;
  sessions->Add(session);
  auto* dish = new TDish;
  dish->SetSession(session);
  session->GetLines()->Add(dish);
  const std::pair<uint8_t, const char*> cases[] = {{0, ""}, {2, "Bob"}, {1, "1"}, {3, "3"}};
  for (auto [seat, name] : cases) {
    dish->Seat = seat;
    EXPECT_EQ(dish->GetSeatName(), name) << int(seat);
  }
  EXPECT_EQ(TModiItem().GetSeatName(), "");  // no seat property
}

TEST(OrderSeats, FixedAndClosedSeats) {
  TVisit visit(1);
  visit.SetStartGuestCnt(3);
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  auto* sessions = new TOrderSessions;
  EXPECT_FALSE(sessions->IsSeatFixed(0));  // no order yet
  order->SetSessions(sessions);
  sessions->SetOrder(order);
  EXPECT_FALSE(sessions->IsSeatFixed(0));  // nothing fixed
  sessions->GetSeatsFixed()->Include(2);
  struct Case {
    int32_t seat;
    bool fixed, closed;
  };
  const Case cases[] = {{0, true, true}, {2, true, true}, {1, false, false}, {-1, true, false}, {256, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(sessions->IsSeatFixed(c.seat), c.fixed) << c.seat;
    EXPECT_EQ(sessions->IsSeatClosed(c.seat), c.closed) << c.seat;
  }
  visit.GetSeatsClosed()->Include(1);
  EXPECT_TRUE(sessions->IsSeatClosed(1));
  sessions->GetSeatsFixed()->Clear();
  EXPECT_TRUE(sessions->IsSeatClosed(1));
  EXPECT_FALSE(sessions->IsSeatClosed(3));
  sessions->GetSeatsClosed()->Include(3);
  EXPECT_TRUE(sessions->IsSeatClosed(3));
}

}  // namespace
}  // namespace vq::test

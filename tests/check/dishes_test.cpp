#include "check/dishes.h"

#include <gtest/gtest.h>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "checktestkinds.h"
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

TEST(Dishes, NamesTextJoinsTheItemNames) {
  TDish dish;
  dish.GetModifiers()->Add(new TModiItem);
  dish.GetModifiers()->Add(new TModiItem);
  EXPECT_EQ(dish.GetModifiers()->GetNamesText(), ",");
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

}  // namespace
}  // namespace vq::test

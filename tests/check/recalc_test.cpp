// Recalculating dish lines: prices from the session's price type, the
// order currency's rounding, voids, modifiers with percentages and the
// low limit, bindings, combos and the consumators' shares.
#include <gtest/gtest.h>

#include <vector>

#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/paybindings.h"
#include "pricedmenu_fixture.h"
#include "rtl/sysutils.h"
#include "storedcheck.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

class Recalc : public PricedMenu {
 protected:
  TModiItem* AddModifier(TDish* dish, int32_t sifr, int32_t count) {
    auto* item = new TModiItem;
    item->Sifr = sifr;
    item->SrcModiCnt = count;
    dish->GetModifiers()->Add(item);
    return item;
  }
  TVoidItem* AddVoid(TDish* dish, int64_t quantity) {
    auto* item = new TVoidItem;
    item->SetQuantity(TQuantity(quantity));
    dish->GetVoids()->Add(item);
    return item;
  }
  // A combo dish of the menu item 200 at setPrice over components of the
  // given menu prices, each filling a slot of the combo modifier 501.
  std::vector<TDish*> AddCombo(int64_t setPrice, const std::vector<int64_t>& prices, int64_t quantity) {
    Price(2, 200, psDish, setPrice);
    TDish* combo = AddDish(200, quantity);
    combo->SetUNI(-10);
    std::vector<TDish*> components;
    for (int64_t price : prices) {
      const int32_t sifr = nextPart_++;
      MenuItem(sifr, "Part", price);
      TDish* component = AddDish(sifr, quantity);
      component->SetUNI(-20 - int32_t(components.size()));
      TModiItem* slot = AddModifier(combo, 501, 1);
      slot->SetUNI(-40 - int32_t(components.size()));
      slot->ComboDishUNI = component->GetUNI();
      component->ComboDishUNI = combo->GetUNI();
      component->ComboModiUNI = slot->GetUNI();
      components.push_back(component);
    }
    sessions->SessionLoaded(sessions);
    components.insert(components.begin(), combo);
    return components;
  }

 private:
  int32_t nextPart_ = 210;
};

// Everything a station stores of a dish line's sums is computed again from
// the menu: clearing the sums and recalculating writes the same bytes.
TEST_F(Recalc, AStoredCheckRecalculatedGivesItsStoredSums) {
  const StoredCheck stored = MakeStoredCheck();
  LoadedCheck check(stored);
  std::vector<TDish*> dishes;
  for (int32_t i = 0, n = check.sessions->GetLineCount(); i < n; ++i)
    if (auto* dish = ObjectAs<TDish>(check.sessions->GetLine(i))) dishes.push_back(dish);
  ASSERT_EQ(dishes.size(), 6u);
  for (TDish* dish : dishes) {
    dish->PRListSum = dish->MenuItemPrice = dish->ClearSum = TMoney(0);
    // The sum before voids is kept from while the line was whole.
    if (dish->GetVoids()->Count() == 0) dish->SrcPRListSum = TMoney(0);
    if (dish->ChargeUNI == 0) dish->Price = TMoney(0);
    dish->Pieces = TQuantity(0);
    for (int32_t m = 0; m < dish->GetModifiers()->Count(); ++m)
      ObjectAs<TModiItem>(dish->GetModifiers()->Items(m))->PRListSum = TMoney(777);
    for (int32_t v = 0; v < dish->GetVoids()->Count(); ++v)
      ObjectAs<TVoidItem>(dish->GetVoids()->Items(v))->SetPRListSum(TMoney(0));
  }
  for (TDish* dish : dishes) dish->Recalc(true);
  EXPECT_EQ(check.Find<TDish>(10)->PRListSum.Value(), 900);   // 1.500 of 6.00
  EXPECT_EQ(check.Find<TDish>(22)->PRListSum.Value(), 1500);  // the whole set price
  EXPECT_EQ(check.Find<TDish>(32)->Price.Value(), 100) << "a charge dish keeps its price";
  EXPECT_EQ(check.sessions->SaveToString(), stored.sessions);
}

TEST_F(Recalc, LineSumsRoundByTheOrderCurrency) {
  struct Case {
    int64_t price, quantity;
    TMoneyRoundRule step;
    TRoundRule method;
    int64_t sum, source;
  };
  const Case cases[] = {
      {199, 333, rr1Cent, rrMath, 66, 66},        {199, 333, rr10Cents, rrMath, 70, 66},
      {199, 333, rr10Cents, rrAllDown, 60, 66},   {1234, 1000, rr50Cents, rrMath, 1250, 1234},
      {199, 1500, rr1Cent, rrAllUp, 299, 299},    {199, 1500, rr1Cent, rrAllDown, 298, 298},
      {1001, 2500, rr1Ruble, rrBank, 2500, 2502},
  };
  for (const Case& c : cases) {
    Currency()->FRoundRule = c.step;
    Currency()->FRoundMethod = c.method;
    Price(2, 150, psDish, c.price);
    MenuItem(150, "Bread", kNoPrice);
    TDish* dish = AddDish(150, c.quantity);
    dish->Recalc(true);
    EXPECT_EQ(dish->PRListSum.Value(), c.sum) << c.price << " x " << c.quantity;
    EXPECT_EQ(dish->SrcPRListSum.Value(), c.source) << c.price << " x " << c.quantity;
    EXPECT_EQ(dish->Price.Value(), c.price);
    EXPECT_EQ(dish->ClearSum.Value(), dish->SrcPRListSum.Value()) << "the clear sum is the line's before the step";
    session->GetLines()->Clear();
    menu_->FindItem(150)->Free();
  }
}

TEST_F(Recalc, QuantitiesPricesAndVoids) {
  // Sifr 0 is never recalculated.
  TDish* blank = AddDish(0, 1000);
  blank->PRListSum = TMoney(123);
  blank->Recalc(true);
  EXPECT_EQ(blank->PRListSum.Value(), 123);

  // Nothing ordered but 2.000 voided: the order is taken as 2.000.
  TDish* voided = AddDish(100, 0);
  AddVoid(voided, 2000);
  voided->Recalc(true);
  EXPECT_EQ(voided->GetSrcQuantity().Value(), 2000);
  EXPECT_EQ(voided->GetQuantity().Value(), 0);
  EXPECT_EQ(voided->PRListSum.Value(), 0);
  EXPECT_EQ(voided->SrcPRListSum.Value(), 0) << "never whole, never priced";

  // A part-closed line keeps its prices: a void of 1 of 3 with 10.00 before voids.
  TDish* closed = AddDish(100, 3000);
  closed->PutState(disPartClosed);
  closed->Price = TMoney(500);
  closed->SrcPRListSum = TMoney(1000);
  TVoidItem* one = AddVoid(closed, 1000);
  closed->Recalc(true);
  EXPECT_EQ(one->PRListSum.Value(), 333);
  EXPECT_EQ(closed->PRListSum.Value(), 1000);  // 2.000 x 5.00
  EXPECT_EQ(closed->MenuItemPrice.Value(), 0);

  // Fixed and closed lines keep everything; a hand-entered price stays.
  for (TDrawItemState state : {disFixed, disClosed}) {
    TDish* kept = AddDish(100, 1000);
    kept->PutState(state);
    kept->PRListSum = TMoney(1);
    kept->Recalc(true);
    EXPECT_EQ(kept->PRListSum.Value(), 1);
  }
  TDish* byHand = AddDish(100, 2000);
  byHand->IsUserPrice = true;
  byHand->SetUserPrice(TMoney(450));
  byHand->Recalc(true);
  EXPECT_EQ(byHand->PRListSum.Value(), 900);
  EXPECT_EQ(byHand->MenuItemPrice.Value(), 600);
  EXPECT_EQ(byHand->GetPriceAddition().Value(), 900);

  // A dish on a closed seat is left after its weight.
  sessions->GetSeatsClosed()->Include(4);
  TDish* seated = AddDish(100, 1000);
  seated->Seat = 4;
  seated->Recalc(true);
  EXPECT_EQ(seated->PRListSum.Value(), 0);

  TDish* huge = AddDish(100, 1000);
  huge->IsUserPrice = true;
  huge->SetUserPrice(TMoney(INT64_MAX / 10));
  huge->SetSrcQuantity(TQuantity(INT64_MAX / 100));
  EXPECT_ANY_THROW(huge->Recalc(true));
}

TEST_F(Recalc, ClosedBindingsCoverTheDish) {
  auto bind = [](TDish* dish, int64_t quantity, int64_t priceSum) {
    auto* binding = new tPayBinding;
    binding->Quantity = TQuantity(quantity);
    binding->SetPriceSum(TMoney(priceSum));
    binding->PutState(disClosed);
    dish->GetPayBindings()->Add(binding);
  };
  // Fully paid: the closed price sums whatever the price.
  TDish* paid = AddDish(100, 2000);
  bind(paid, 1000, 400);
  bind(paid, 1000, 600);
  paid->Recalc(false);
  EXPECT_EQ(paid->PRListSum.Value(), 1000);
  EXPECT_EQ(paid->GetUnboundQuantity().Value(), 0);

  // Partly paid: with FollowBindings the sum never falls below 6.00.
  for (bool follow : {true, false}) {
    Price(2, 160, psDish, 250);
    MenuItem(160, "Tea", kNoPrice);
    TDish* tea = AddDish(160, 2000);
    bind(tea, 1000, 600);
    tea->Recalc(follow);
    EXPECT_EQ(tea->PRListSum.Value(), follow ? 600 : 500) << follow;
    session->GetLines()->Clear();
    menu_->FindItem(160)->Free();
  }
}

TEST_F(Recalc, ModifiersArePricedIntoTheDish) {
  // A 10 % modifier of 5.00 x 2.000: 1.00, 0.50 over the counted 2.000.
  session->iPriceScale = 3;
  Price(3, 170, psDish, 500);
  MenuItem(170, "Cake", kNoPrice);
  Price(3, 500, psModifier, 1000);
  TDish* cake = AddDish(170, 2000);
  TModiItem* cream = AddModifier(cake, 500, 1);
  cake->Recalc(true);
  EXPECT_EQ(cream->PRListSum.Value(), 100);
  EXPECT_EQ(cream->Price.Value(), 50);
  EXPECT_EQ(cream->SrcPrice.Value(), 1000);
  EXPECT_EQ(cake->Pieces.Value(), 2000);
  EXPECT_EQ(cake->PRListSum.Value(), 1100);
  EXPECT_EQ(cake->ClearSum.Value(), 1000) << "the clear sum is taken before the modifiers";

  // Plain prices count per piece: 2 chosen, 1 free, 2 pieces.
  session->iPriceScale = 2;
  Price(2, 500, psModifier, 150);
  TDish* soup = AddDish(100, 2000);
  TModiItem* sauce = AddModifier(soup, 500, 2);
  sauce->FreeModiCnt = 1;
  soup->Recalc(true);
  EXPECT_EQ(sauce->PRListSum.Value(), 300);
  EXPECT_EQ(soup->PRListSum.Value(), 1500);
  EXPECT_EQ(soup->SrcPRListSum.Value(), 1500);

  // A modifier of a scheme group that does not change the price adds nothing.
  auto* scheme = AddNamed<TModiScheme>(schemes_, 60, "Soups");
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FModiScheme = scheme->GetIdent();
  auto* detail = AddNamed<TModiSchemeDetail>(details_, 61, "Extras");
  detail->FModiScheme = 60;
  detail->FModiGroup = 40;
  TDish* plain = AddDish(100, 1000);
  TModiItem* free = AddModifier(plain, 500, 1);
  plain->Recalc(true);
  EXPECT_EQ(free->PRListSum.Value(), 0);
  EXPECT_EQ(plain->PRListSum.Value(), 600);
  detail->SetChangesPrice(true);
  TDish* priced = AddDish(100, 1000);
  AddModifier(priced, 500, 1);
  priced->Recalc(true);
  EXPECT_EQ(priced->PRListSum.Value(), 750);
}

TEST_F(Recalc, TheLowLimitRaisesNegativeModifiers) {
  session->iPriceScale = 3;
  Price(3, 180, psDish, 1000);
  Price(3, 180, psLoLimit, 8000);  // 80.00 %
  MenuItem(180, "Pasta", kNoPrice);
  Modifier(502, "Smaller", 40);
  Modifier(503, "No cheese", 40);
  struct Case {
    std::vector<int64_t> percents;
    std::vector<int64_t> raised;
    int64_t dish, minimum;
  };
  // The minimum is 80 % of the sum without the negative modifiers as they
  // stand after the floor.
  const Case cases[] = {
      {{-4000}, {-200}, 600, 640},              // 10.00 - 4.00 is raised to 8.00 by the modifier
      {{-1000}, {-100}, 900, 800},              // above the limit: untouched
      {{-3000, -1000}, {-150, -50}, 600, 640},  // the deficit of 2.00 in proportion
  };
  for (const Case& c : cases) {
    TDish* pasta = AddDish(180, 1000);
    std::vector<TModiItem*> items;
    for (std::size_t i = 0; i < c.percents.size(); ++i) {
      Price(3, 502 + int32_t(i), psModifier, c.percents[i]);
      items.push_back(AddModifier(pasta, 502 + int32_t(i), 1));
    }
    pasta->Recalc(true);
    EXPECT_EQ(pasta->GetMinSum().Value(), c.minimum);
    EXPECT_EQ(pasta->GetMinPrice().Value(), 800);
    EXPECT_EQ(pasta->PRListSum.Value(), c.dish) << "the dish keeps its own sum";
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->PRListSum.Value(), c.raised[i]) << i;
    session->GetLines()->Clear();
  }
}

TEST_F(Recalc, TheSetPriceIsSpreadOverTheComponents) {
  struct Case {
    int64_t setPrice;
    std::vector<int64_t> prices;
    int64_t quantity;
    std::vector<int64_t> shares;
  };
  const Case cases[] = {
      {1000, {600, 400}, 1000, {600, 400}},
      {1000, {300, 300, 300}, 1000, {333, 334, 333}},
      {1000, {300, 300, 300}, 2000, {666, 666, 668}},  // shares but the last in units of 0.02
      {900, {0, 0}, 1000, {450, 450}},                 // no weights: even parts
  };
  for (const Case& c : cases) {
    std::vector<TDish*> dishes = AddCombo(c.setPrice, c.prices, c.quantity);
    TDish* combo = dishes[0];
    dishes[1]->Recalc(true);  // a component recalculates its combo
    EXPECT_TRUE(combo->GetIsCombo());
    EXPECT_EQ(combo->GetQuantity().Value(), c.quantity);
    int64_t total = 0;
    for (std::size_t i = 0; i < c.shares.size(); ++i) {
      EXPECT_EQ(dishes[i + 1]->PRListSum.Value(), c.shares[i]) << c.setPrice << " part " << i;
      EXPECT_EQ(combo->GetModifiers()->CheckItem(int32_t(i)) == nullptr, false);
      total += c.shares[i];
    }
    EXPECT_EQ(combo->PRListSum.Value(), total);
    EXPECT_EQ(combo->ClearSum.Value(), c.setPrice * c.quantity / 1000);
    EXPECT_EQ(ObjectAs<TModiItem>(combo->GetModifiers()->Items(0))->PRListSum.Value(), c.shares[0]);
    session->GetLines()->Clear();
  }
}

TEST_F(Recalc, APercentageSlotNeedsItsComponentsPrice) {
  std::vector<TDish*> dishes = AddCombo(1000, {600}, 1000);
  session->iPriceScale = 3;
  Price(3, 501, psModifierCombo, 5000);  // half the component's own price
  Price(3, 200, psDish, 1000);
  EXPECT_EQ(CodeOf([&] { dishes[1]->Recalc(true); }), 2213);
  Price(3, dishes[1]->Sifr, psDish, 800);
  dishes[1]->Recalc(true);
  EXPECT_EQ(ObjectAs<TModiItem>(dishes[0]->GetModifiers()->Items(0))->SrcPrice.Value(), 5000);
  EXPECT_EQ(dishes[1]->PRListSum.Value(), 1400) << "its slot price and the set price spread over it";
  EXPECT_EQ(dishes[1]->ClearSum.Value(), 400) << "half of 8.00 before the set price is spread";
}

TEST_F(Recalc, CombosCountSetsByTheirSlots) {
  std::vector<TDish*> dishes = AddCombo(1000, {600, 400}, 1000);
  dishes[1]->SetSrcQuantity(TQuantity(2000));
  dishes[2]->SetSrcQuantity(TQuantity(3000));
  dishes[0]->RecalcQuantity();
  EXPECT_EQ(dishes[0]->GetComboQuantity(0).Value(), 3000);
  ObjectAs<TModiItem>(dishes[0]->GetModifiers()->Items(1))->SrcModiCnt = 2;
  EXPECT_EQ(dishes[0]->GetComboQuantity(0).Value(), 2000);
  EXPECT_EQ(dishes[0]->GetComboQuantity(2).Value(), 0);
}

TEST_F(Recalc, ConsumatorsShareTheConsumation) {
  Price(2, 100, psConsumation, 1000);
  static_cast<TConsumator*>(consumators_->FindItem(70))->FCPercent = TPercent(5000);
  TDish* soup = AddDish(100, 1000);
  std::vector<TConsumItem*> items;
  for (int i = 0; i < 3; ++i) {
    auto* item = new TConsumItem;
    item->Sifr = 70;
    soup->GetConsumators()->Add(item);
    items.push_back(item);
  }
  soup->Recalc(true);
  soup->CalcBonusAndConsum();
  EXPECT_EQ(soup->CalcConsumSum.Value(), 1000);
  const int64_t basic[] = {333, 333, 334}, prices[] = {200, 200, 200}, consum[] = {167, 167, 167};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[std::size_t(i)]->BasicSum.Value(), basic[i]) << i;
    EXPECT_EQ(items[std::size_t(i)]->PrListSum.Value(), prices[i]) << i;
    EXPECT_EQ(items[std::size_t(i)]->CPercent.Value(), 5000) << i;
    EXPECT_EQ(items[std::size_t(i)]->ConsumSum.Value(), consum[i]) << i;
  }
  EXPECT_EQ(soup->ConsumSum.Value(), 501);
  // Voided out: the shares go back to 0.
  auto* all = new TVoidItem;
  all->SetQuantity(TQuantity(1000));
  soup->GetVoids()->Add(all);
  soup->RecalcQuantity();
  soup->Recalc(true);
  EXPECT_EQ(soup->ConsumSum.Value(), 0);
  EXPECT_EQ(items[2]->BasicSum.Value(), 0);
}

TEST_F(Recalc, APortionWeighsItsPortions) {
  TVQ7MenuItem* fish = MenuItem(190, "Fish", 800);
  fish->FPortionWeight = TWeight(250);
  fish->SetPriceMode(pmPerPortion);
  auto* portion = static_cast<TPortion*>(AddDish(190, 2000, new TPortion));
  portion->Recalc(true);
  EXPECT_EQ(portion->Weight.Value(), 500);
  EXPECT_EQ(portion->Pieces.Value(), 1000);
  EXPECT_EQ(portion->PRListSum.Value(), 1600);
  EXPECT_EQ(portion->GetPortionWeight().Value(), 250);
}

}  // namespace
}  // namespace vq::test

// Rated dishes charged by time under a tariff, purchase dishes held positive
// and written negative, and the tariff time text.
#include "check/dishkinds.h"

#include <gtest/gtest.h>
#include <memory>

#include "domain/halls/restaurants.h"
#include "pricedmenu_fixture.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

constexpr double kDay = 46005.0;
TDateTime At(int h, int m, int s) { return TDateTime(kDay + (h * 3600 + m * 60 + s) / 86400.0); }

class RatedDishes : public PricedMenu {
 protected:
  RatedDishes() {
    details_ = NewCollection(kTariffDetailsRefNo, "TARIFFDETAILS", TTariffDetail::StaticClass());
    AddNamed<TTariffDetail>(details_, 900, "Evening")->FPrice = TMoney(12000);
    AddNamed<TTariffDetail>(details_, 901, "Per minute")->FPrice = TMoney(200);
  }
  TRatedDish* Rated(TRateType rate, int32_t detail, TDateTime start, TDateTime end) {
    TVQ7MenuItem* table = MenuItem(++menuIdent_, "Billiards", kNoPrice);
    table->FRateType = rate;
    auto* dish = static_cast<TRatedDish*>(AddDish(table->GetIdent(), 0, new TRatedDish));
    dish->TarifDetailID = detail;
    dish->StartTime = start;
    dish->CalcEndTime = end;
    return dish;
  }
  TReferentCollection* details_ = nullptr;
  int32_t menuIdent_ = 600;
};

TEST_F(RatedDishes, TimeIsChargedPerMinuteOrPerHour) {
  struct Case {
    TRateType rate;
    int32_t detail;
    TDateTime end;
    TMoneyRoundRule step;
    int64_t cap, quantity, source, sum;
  };
  const Case cases[] = {
      {rtPerHour, 900, At(11, 30, 0), rr1Cent, 0, 1500, 18000, 18000},       // 90 minutes at 120.00 an hour
      {rtPerHour, 900, At(11, 30, 0), rr1Cent, 15000, 1500, 15000, 15000},   // capped by MaxTarifAmount
      {rtPerHour, 900, At(11, 35, 0), rr10Rubles, 0, 1583, 19000, 19000},    // 190.00 rounded up to 10.00
      {rtPerMinute, 901, At(10, 10, 40), rr10Rubles, 0, 11000, 2200, 2200},  // 11 minutes; no step, no cap
      {rtPerMinute, 901, At(9, 59, 0), rr1Cent, 0, 0, 0, 0},                 // ended before it started
      {rtOneTime, 900, At(11, 0, 0), rr1Cent, 0, 1000, 0, 12000},            // once: one unit, no time-based source sum
      {rtPerMinute, 999, At(10, 10, 40), rr1Cent, 0, 11000, 0, 0},           // a missing tariff detail prices 0
  };
  for (const Case& c : cases) {
    TRatedDish* dish = Rated(c.rate, c.detail, At(10, 0, 0), c.end);
    dish->GetMenuItem()->FMoneyRoundRule = c.step;
    dish->GetMenuItem()->FMaxTarifAmount = TMoney(c.cap);
    dish->Recalc(true);
    EXPECT_TRUE(dish->GetIsTariff());
    EXPECT_EQ(dish->GetSrcQuantity().Value(), c.quantity) << c.rate << " " << c.source;
    EXPECT_EQ(dish->SrcPRListSum.Value(), c.source) << c.rate << " " << c.source;
    EXPECT_EQ(dish->PRListSum.Value(), c.sum) << c.rate << " " << c.source;
  }
}

TEST_F(RatedDishes, ADisballanceAndAnExternalSum) {
  TRatedDish* dish = Rated(rtPerMinute, 901, At(10, 0, 0), At(10, 10, 0));
  dish->Disballance = TMoney(5000);
  dish->Recalc(true);
  EXPECT_EQ(dish->PRListSum.Value(), 0);
  EXPECT_EQ(dish->SrcPRListSum.Value(), 2000 - 5000);
  TRatedDish* external = Rated(rtPerMinute, 901, At(10, 0, 0), At(10, 10, 0));
  external->RateFlags.Include(rfExternalSum);
  external->Price = TMoney(777);
  external->SplitQnt = TQuantity(2000);
  external->Recalc(true);
  EXPECT_EQ(external->Price.Value(), 777) << "an external sum keeps its price";
  EXPECT_EQ(external->PRListSum.Value(), 1554);
}

TEST_F(RatedDishes, DurationAndNames) {
  struct Case {
    TDateTime end;
    int64_t tenths;
  };
  for (const Case& c : {Case{At(10, 0, 29), 0}, Case{At(10, 0, 30), 600}, Case{At(10, 45, 0), 27000}}) {
    TRatedDish dish;
    dish.StartTime = At(10, 0, 0);
    dish.EndTime = c.end;
    dish.SetSrcQuantity(TQuantity(1000));
    EXPECT_EQ(dish.GetDuration(), c.tenths);
  }
  TRatedDish limited;
  limited.StartTime = At(10, 0, 0);
  limited.EndTime = At(12, 0, 0);
  limited.TimeLimit = TDateTime(30 / 1440.0);
  limited.SetSrcQuantity(TQuantity(2000));
  EXPECT_EQ(limited.GetDuration(), 18000) << "the limit ends the count";
  // Rated dishes count to the program clock's date while they run.
  ManualClock clock;
  clock.SetDate(At(10, 5, 0));
  auto context = std::make_unique<test::TScriptedContext>(&clock);
  TRatedDish running;
  running.StartTime = At(10, 0, 0);
  running.SetSrcQuantity(TQuantity(1000));
  EXPECT_EQ(running.GetDuration(), 3000);
  context.reset();

  TRatedDish* dish = Rated(rtPerMinute, 901, At(10, 0, 0), At(10, 10, 0));
  dish->ExtNumber = "7";
  EXPECT_EQ(dish->GetItemName(false), "Billiards[7]: Per minute");
  static_cast<TTariffDetail*>(details_->FindItem(901))->FFlags.Include(tdReplaceName);
  EXPECT_EQ(dish->GetItemName(false), "Per minute");
  EXPECT_FALSE(dish->GetIsCurrTariff());
}

TEST_F(RatedDishes, PrintNamesJoinTheSavedModifiers) {
  TModifier* sauce = static_cast<TModifier*>(modifiers_->FindItem(500));
  sauce->FFlags = TModiOptions{moSaveInCheck, moAddToName};
  Modifier(504, "Big bowl", 40)->FFlags = TModiOptions{moSaveInCheck, moReplaceName};
  Modifier(505, "Spoon", 40)->FFlags = TModiOptions{moAddToName};  // not saved: never named
  static_cast<TModifier*>(modifiers_->FindItem(504))->FShortName = String10("BB");
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FShortName = String10("SP");
  struct Case {
    std::vector<std::pair<int32_t, const char*>> modifiers;  // Sifr and typed name
    const char* name;
    const char* shortName;
  };
  const Case cases[] = {
      {{}, "Soup", "SP"},
      {{{505, ""}}, "Soup", "SP"},
      {{{500, ""}}, "Soup:Sauce", "SP"},
      {{{500, ""}, {500, "Hot"}}, "Soup:Sauce, Hot", "SP"},
      {{{504, ""}}, "Big bowl", "BB"},
      {{{500, ""}, {504, "Huge"}}, "Huge, Sauce", "BB"},
  };
  for (const Case& c : cases) {
    TDish* dish = AddDish(100, 1500);
    for (auto [sifr, typed] : c.modifiers) {
      auto* item = new TModiItem;
      item->Sifr = sifr;
      item->OpenName = String255(typed);
      dish->GetModifiers()->Add(item);
    }
    EXPECT_EQ(dish->GetPrintName(false), c.name);
    EXPECT_EQ(dish->GetShortPrintName(false), c.shortName);
    EXPECT_EQ(dish->GetShortName(), "SP");
    EXPECT_EQ(dish->GetQuantityStr(), "1.5");
    session->GetLines()->Clear();
  }
  auto* purchase = static_cast<TPurchaseDish*>(AddDish(100, 1000, new TPurchaseDish));
  EXPECT_EQ(purchase->GetMainPrintName(), "Repurchasing Soup");

  // A running tariff shows its times instead of a quantity.
  TRatedDish* rated = Rated(rtPerMinute, 901, At(10, 0, 0), At(10, 10, 0));
  rated->IsCurrTime = true;
  EXPECT_EQ(rated->GetQuantityStr(), "10:00-...");
  rated->TimeLimit = TDateTime(30 / 1440.0);
  EXPECT_EQ(rated->GetQuantityStr(), "10:00-10:30");
  rated->IsCurrTime = false;
  rated->EndTime = At(10, 44, 50);
  EXPECT_EQ(rated->GetQuantityStr(), "10:00-10:45");
  EXPECT_EQ(rated->GetPrintName(false), "Billiards: Per minute 10:00-10:45");
}

TEST(TariffTime, HoursAndMinutes) {
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"},
      {100 / 24.0, "99:59"},
      {(3600 + 31) / 86400.0, "01:01"},
      {(3600 + 30) / 86400.0, "01:00"},
      {(5 * 3600 + 7 * 60) / 86400.0, "05:07"},
  };
  for (const auto& [span, text] : cases) EXPECT_EQ(FormatTariffTime(TDateTime(span)), text) << span;
}

TEST_F(RatedDishes, APurchaseIsWrittenNegative) {
  auto* dish = static_cast<TPurchaseDish*>(AddDish(100, 1000, new TPurchaseDish));
  auto* modifier = new TModiItem;
  dish->GetModifiers()->Add(modifier);
  dish->Recalc(true);
  modifier->PRListSum = TMoney(50);
  dish->SetSign(-1);
  EXPECT_EQ(dish->GetQuantity().Value(), -1000);
  EXPECT_EQ(dish->Pieces.Value(), -1000);
  EXPECT_EQ(dish->PRListSum.Value(), -600);
  EXPECT_EQ(modifier->PRListSum.Value(), -50);
  dish->SetSign(1);
  EXPECT_EQ(dish->GetQuantity().Value(), 1000);
  EXPECT_EQ(dish->PRListSum.Value(), 600);
  EXPECT_FALSE(dish->CanEdit());

  // The kinds travel in a stored check under their own class names.
  TRatedDish* rated = Rated(rtPerMinute, 901, At(10, 0, 0), At(10, 10, 0));
  rated->SetUNI(-77);
  rated->ExtNumber = "3";
  dish->SetUNI(-78);
  TOrderSessions loaded;
  loaded.LoadFromString(sessions->SaveToString());
  auto* back = ObjectAs<TRatedDish>(loaded.FindByUNI(-77));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ExtNumber, "3");
  EXPECT_EQ(back->CalcEndTime.Value(), At(10, 10, 0).Value());
  EXPECT_NE(ObjectAs<TPurchaseDish>(loaded.FindByUNI(-78)), nullptr);
}

}  // namespace
}  // namespace vq::test

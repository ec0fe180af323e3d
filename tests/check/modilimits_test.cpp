// Modifier limits of a dish: the groups its scheme admits, the recount and
// the findings it reports, free counts and the free units of a combo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/checkcontext.h"
#include "check/dishes.h"
#include "domain/menu/tradegroups.h"
#include "pricedmenu_fixture.h"
#include "rtl/format.h"

namespace vq::test {
namespace {

class ModiLimits : public PricedMenu {
 protected:
  ModiLimits() {
    CheckErrorHook.Set([this](TCheckItem*, tErrorDescr& descr, std::span<const TVarRec> args) {
      reports.push_back(std::to_string(descr.Code) + " " + Format(descr.Format, args));
    });
    for (int32_t group : {40, 41}) static_cast<TModiGroup*>(groups_->FindItem(group))->FStatus = rsActive;
    auto* scheme = AddNamed<TModiScheme>(schemes_, 60, "Soups");
    scheme->FStatus = rsActive;
    static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FModiScheme = 60;
    detail = AddNamed<TModiSchemeDetail>(details_, 61, "Extras");
    detail->FModiScheme = 60;
    detail->FModiGroup = 40;
  }
  ~ModiLimits() override { CheckErrorHook.Reset(); }

  TModiItem* Add(TDish* dish, int32_t sifr, int32_t count) {
    auto* item = new TModiItem;
    item->Sifr = sifr;
    item->SrcModiCnt = count;
    dish->GetModifiers()->Add(item);
    return item;
  }

  TModiSchemeDetail* detail = nullptr;
  std::vector<std::string> reports;
};

TEST_F(ModiLimits, ARecountReportsWhatTheLimitsRefuse) {
  struct Case {
    TModiSchemeOptions flags;
    int32_t up, down;
    std::vector<int32_t> counts;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {{msoUpLimited},
       2,
       0,
       {1, 1, 1},
       {"2306 Too much modifiers are choosed for dish \"Soup\": group \"Extras\" 3/2."}},
      {{msoUpLimited}, 3, 0, {1, 2}, {}},
      {{}, 0, 5, {1}, {}},  // no lower limit without msoDownLimited
      {{msoDownLimited}, 0, 2, {1}, {"2307 Select at least 2 modifiers from group \"Extras\" for the dish \"Soup\"."}},
  };
  for (const Case& c : cases) {
    detail->FFlags = c.flags;
    detail->FUpLimit = uint8_t(c.up);
    detail->FDownLimit = uint8_t(c.down);
    TDish* soup = AddDish(100, 1000);
    for (int32_t count : c.counts) Add(soup, 500, count);
    reports.clear();
    soup->GetModifiers()->RecountLimits(CashStateStub(), true);
    EXPECT_EQ(reports, c.reports) << c.counts.size();
    ASSERT_EQ(soup->GetModifiers()->GetLimitCount(), 1);
    EXPECT_EQ(soup->GetModifiers()->GetLimit(0)->DownLimit, c.flags.Contains(msoDownLimited) ? c.down : 0);
    EXPECT_EQ(soup->GetModiNeeded(), !c.reports.empty() && c.flags.Contains(msoDownLimited));
    session->GetLines()->Clear();
  }
}

TEST_F(ModiLimits, UnsuitableHeavyAndTooOften) {
  TDish* soup = AddDish(100, 1000);
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FModiWeight = 3;
  TModifier* sauce = static_cast<TModifier*>(modifiers_->FindItem(500));
  sauce->FWeight = 2;
  sauce->FFlags = TModiOptions{moLimitedQnt};
  sauce->FMaxOneDish = 1;
  Add(soup, 500, 2);
  soup->GetModifiers()->RecountLimits(CashStateStub(), true);
  const std::vector<std::string> expected = {
      "3044 Modifier 'Sauce' can not be selected more than 1 times.",
      "2305 Modifiers total weight exceeded limit (3) for dish \"Soup\".",
  };
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(soup->GetModifiers()->GetTotalWeight(), 4);

  // A modifier of a group the scheme does not admit ends the recount.
  reports.clear();
  Add(soup, 501, 1);
  Add(soup, 500, 1);
  soup->GetModifiers()->RecountLimits(CashStateStub(), false);
  EXPECT_TRUE(reports.empty()) << "nothing is reported without report";
  soup->GetModifiers()->RecountLimits(CashStateStub(), true);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "2304 Modifier \"Main course\" is not suitable for dish \"Soup\".");
  EXPECT_EQ(soup->GetModifiers()->GetLimit(0)->Count, 2) << "the sauce after it is not counted";

  // A printed dish that is no combo is not recounted by its checks.
  reports.clear();
  soup->PutState(disPrinted);
  soup->GetModifiers()->CheckModifiers(CashStateStub());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ModiLimits, CountsFreeModifiersAndIncrementalChanges) {
  detail->FFreeCount = 2;
  detail->SetChangesPrice(true);
  TDish* soup = AddDish(100, 1000);
  soup->GetModifiers()->BuildLimits(CashStateStub());
  TModiItem* first = Add(soup, 500, 1);
  TModiItem* second = Add(soup, 500, 3);
  EXPECT_EQ(soup->GetModifiers()->GetLimit(0)->Count, 2) << "added ones count one each";
  soup->GetModifiers()->RecountLimits(CashStateStub(), false);
  EXPECT_EQ(soup->GetModifiers()->GetLimit(0)->Count, 4) << "the recount counts ModiCnt";
  Price(2, 500, psModifier, 100);
  soup->Recalc(true);
  EXPECT_EQ(first->FreeModiCnt, 1);
  EXPECT_EQ(second->FreeModiCnt, 1);
  EXPECT_EQ(second->PRListSum.Value(), 200) << "two of three paid";
  soup->GetModifiers()->Remove(first);
  EXPECT_EQ(soup->GetModifiers()->GetLimit(0)->Count, 3);
}

TEST_F(ModiLimits, ASlotGroupGivesTheFirstUnitsPerSetFree) {
  Price(2, 200, psDish, 1000);
  TDish* combo = AddDish(200, 0);
  combo->SetUNI(-10);
  auto* comboScheme = AddNamed<TModiScheme>(schemes_, 70, "Lunch");
  comboScheme->FStatus = rsActive;
  comboScheme->FModiSchemeType = mstCombo;
  static_cast<TVQ7MenuItem*>(menu_->FindItem(200))->FModiScheme = 70;
  auto* slots = AddNamed<TModiSchemeDetail>(details_, 71, "Slots");
  slots->FModiScheme = 70;
  slots->FModiGroup = 41;
  slots->FFreeCount = 1;
  std::vector<TDish*> components;
  for (int64_t quantity : {1000, 3000}) {
    TDish* component = AddDish(201, quantity);
    component->SetUNI(-20 - int32_t(components.size()));
    TModiItem* slot = Add(combo, 501, 1);
    slot->SetUNI(-40 - int32_t(components.size()));
    slot->ComboDishUNI = component->GetUNI();
    component->ComboDishUNI = -10;
    component->ComboModiUNI = slot->GetUNI();
    components.push_back(component);
  }
  sessions->SessionLoaded(sessions);
  combo->GetModifiers()->BuildLimits(CashStateStub());
  ObjectAs<TModiItem>(combo->GetModifiers()->Items(1))->SrcModiCnt = 2;  // two mains a set: 2 sets of 3.000 is 1.500
  combo->RecalcQuantity();
  ASSERT_EQ(combo->GetQuantity().Value(), 1500);
  ObjectAs<TModiItem>(combo->GetModifiers()->Items(1))->SrcModiCnt = 1;
  combo->RecalcQuantity();
  ASSERT_EQ(combo->GetQuantity().Value(), 3000);
  ObjectAs<TModiItem>(combo->GetModifiers()->Items(1))->SrcModiCnt = 2;
  components[1]->SetSrcQuantity(TQuantity(4000));
  combo->RecalcQuantity();
  ASSERT_EQ(combo->GetQuantity().Value(), 2000);
  combo->Recalc(true);
  EXPECT_EQ(components[0]->FreeQuantity.Value(), 1000);
  EXPECT_EQ(components[1]->FreeQuantity.Value(), 2000) << "the rest of one free unit per set";
  EXPECT_EQ(combo->GetModifiers()->GetLimit(0)->Tag, 1) << "whole sets only";
}

TEST_F(ModiLimits, ChecksOfADishLine) {
  auto codes = [this] {
    std::string text;
    for (const std::string& report : reports) text += report.substr(0, 4) + ";";
    return text;
  };
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FStatus = rsInactive;
  detail->FFlags = TModiSchemeOptions{msoUpLimited};
  detail->FUpLimit = 1;
  TDish* soup = AddDish(100, 1000);
  Add(soup, 500, 2);
  soup->CheckErrors(CashStateStub(), true);
  EXPECT_EQ(codes(), "2303;2306;");
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports[0].find("(collection name: MENUITEMS, id=100)"), std::string::npos) << reports[0];

  struct Case {
    TDrawItemState state;
    int32_t chargeUNI;
    bool inverted;
    const char* codes;
  };
  const Case cases[] = {
      {disOpened, 0, false, "2303;2306;"},
      {disOpened, 0, true, "2306;"},  // an inverted order's items are not checked, their limits are
      {disOpened, 9, false, ""},      // a dish standing for a charge is not checked
      {disPrinted, 0, false, ""},     // a printed dish that is no combo checks its voids only
  };
  for (const Case& c : cases) {
    soup->PutState(c.state);
    soup->ChargeUNI = c.chargeUNI;
    order.SetFlags(c.inverted ? TOrderFlags{ofInverted} : TOrderFlags{});
    reports.clear();
    soup->CheckErrors(CashStateStub(), true);
    EXPECT_EQ(codes(), c.codes) << c.state << " " << c.chargeUNI << " " << c.inverted;
  }
}

TEST_F(ModiLimits, TheDefaultModifierComesFromTheLimitElseFromTheActiveScheme) {
  Modifier(502, "Cream", 40);
  detail->FDefaultModifier = 502;
  TDish* soup = AddDish(100, 1000);
  TModiItem* sauce = Add(soup, 500, 1);
  TModiItem* cream = Add(soup, 502, 1);
  // Without limits the scheme's detail for the modifier's group decides.
  EXPECT_TRUE(cream->IsDefault());
  EXPECT_FALSE(sauce->IsDefault());
  static_cast<TModiScheme*>(schemes_->FindItem(60))->FStatus = rsDeleted;
  EXPECT_FALSE(cream->IsDefault()) << "an inactive scheme names no default";
  static_cast<TModiScheme*>(schemes_->FindItem(60))->FStatus = rsActive;

  // A built limit decides, even against the detail it came from.
  soup->GetModifiers()->RecountLimits(CashStateStub(), false);
  ASSERT_EQ(soup->GetModifiers()->GetLimitCount(), 1);
  soup->GetModifiers()->GetLimit(0)->DefaultModifier = 500;
  EXPECT_TRUE(sauce->IsDefault());
  EXPECT_FALSE(cream->IsDefault());

  auto* loose = new TModiItem;
  loose->Sifr = 502;
  EXPECT_FALSE(loose->IsDefault()) << "no dish, no default";
  delete loose;
}

TEST_F(ModiLimits, MergingForDisplaySumsEqualModifiersAndDropsVanishedOnes) {
  Modifier(502, "Cream", 40);
  TDish* soup = AddDish(100, 1000);
  Add(soup, 500, 1);
  Add(soup, 500, 2);
  Add(soup, 500, 1)->OpenName = String255("Hot sauce");  // another open name: its own line
  Add(soup, 502, 1)->FreeModiCnt = 1;                    // free and paid creams stay apart
  Add(soup, 502, 4);

  TModiItems display(soup);
  auto* stale = new TModiItem;  // shown before, gone from the dish since
  stale->Sifr = 501;
  stale->SrcModiCnt = 7;
  display.Add(stale);
  auto* kept = new TModiItem;  // shown before with an outdated count
  kept->Sifr = 500;
  kept->SrcModiCnt = 9;
  display.Add(kept);

  soup->GetModifiers()->MergeModifiersInto(&display);
  struct Line {
    int32_t sifr;
    std::string openName;
    int32_t count;
    bool free;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  for (int32_t i = 0; i < display.Count(); ++i) {
    TModiItem* item = display.Modifier(i);
    lines.push_back({item->Sifr, item->OpenName.Value(), item->SrcModiCnt, item->FreeModiCnt != 0});
  }
  const std::vector<Line> expected = {
      {500, "", 3, false}, {500, "Hot sauce", 1, false}, {502, "", 1, true}, {502, "", 4, false}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(display.Modifier(0), kept) << "the matching target line is reused";
  EXPECT_EQ(soup->GetModifiers()->Count(), 5) << "the source list is left alone";

  // Merging an emptied dish clears the display list.
  soup->GetModifiers()->Clear();
  soup->GetModifiers()->MergeModifiersInto(&display);
  EXPECT_EQ(display.Count(), 0);
}

TEST_F(ModiLimits, ACopiedModifierListKeepsTheLimitsAndTheirCounts) {
  detail->FFlags = TModiSchemeOptions{msoUpLimited};
  detail->FUpLimit = 2;
  detail->FFreeCount = 1;
  static_cast<TModifier*>(modifiers_->FindItem(500))->FWeight = 2;
  TDish* soup = AddDish(100, 1000);
  Add(soup, 500, 1);
  Add(soup, 500, 2);
  TModiItems* source = soup->GetModifiers();
  source->RecountLimits(CashStateStub(), false);
  ASSERT_EQ(source->GetLimitCount(), 1);

  TDish* copy = AddDish(100, 1000);
  copy->GetModifiers()->Assign(source);
  TModiItems* target = copy->GetModifiers();
  ASSERT_EQ(target->Count(), 2);
  EXPECT_EQ(target->Modifier(1)->SrcModiCnt, 2);
  EXPECT_EQ(target->Modifier(1)->GetDish(), copy) << "the copies join the target's dish";
  ASSERT_EQ(target->GetLimitCount(), 1);
  EXPECT_NE(target->GetLimit(0), source->GetLimit(0)) << "the limits are copies";
  EXPECT_EQ(target->GetLimit(0)->GetGroup(), source->GetLimit(0)->GetGroup());
  EXPECT_EQ(target->GetLimit(0)->UpLimit, 2);
  EXPECT_EQ(target->GetLimit(0)->FreeCount, 1);
  EXPECT_EQ(target->GetLimit(0)->Count, source->GetLimit(0)->Count);
  EXPECT_EQ(target->GetTotalWeight(), source->GetTotalWeight());
  EXPECT_EQ(target->FindLimit(target->Modifier(0)), target->GetLimit(0));

  // The copy owns its limits: the source's recount leaves them alone.
  const int32_t copiedCount = target->GetLimit(0)->Count;
  Add(soup, 500, 4);
  source->RecountLimits(CashStateStub(), false);
  EXPECT_EQ(target->GetLimit(0)->Count, copiedCount);
}

// The cash station's state as a waiter without rights sees it.
class TRightlessState : public TCashStateStub {
 public:
  int32_t GetEmployee() override { return 7; }
  bool HasRight(int32_t, int32_t) override { return false; }
};

TEST_F(ModiLimits, TradeGroupSalePeriodAndRightFindings) {
  auto* groups = NewCollection(kTradeGroupsRefNo, "TRADEGROUPS", TTradeGroup::StaticClass());
  AddNamed<TTradeGroup>(groups, 3, "Bar");
  auto* soupItem = static_cast<TVQ7MenuItem*>(menu_->FindItem(100));
  soupItem->FStopSale = TDateTime(46000);
  session->RemindAt = TDateTime(46001);
  TRightlessState rightless;
  struct Case {
    int32_t tradeGroup;
    bool stopSale;
    int32_t creator;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {0, false, 0, {}},
      {3, false, 0, {"3147 Item \"Soup\" is not included in trade group \"Bar\"."}},
      {0, true, 0, {"3148 Period of sale for item \"Soup\" are violated."}},
      {0, false, 7, {"3149 There are no rights for item \"Soup\" (Menu item usual)"}},
      {0, false, 8, {}},  // the right is asked for the station's own employee's items only
  };
  for (const Case& c : cases) {
    session->iTradeGroup = c.tradeGroup;
    soupItem->SetUseStopSale(c.stopSale);
    TDish* soup = AddDish(100, 1000);
    soup->iCreator = c.creator;
    reports.clear();
    soup->CheckErrors(rightless, false);
    // The menu item is unusable outside a menu tree (2303): that finding is another test's.
    std::erase_if(reports, [](const std::string& r) { return r.starts_with("2303"); });
    EXPECT_EQ(reports, c.reports) << c.tradeGroup << " " << c.stopSale << " " << c.creator;
    session->GetLines()->Clear();
  }
}

}  // namespace
}  // namespace vq::test

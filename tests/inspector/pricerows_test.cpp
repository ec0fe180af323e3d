// Price rows over small price collections: what typing stores, inherited and
// local values, the low-limit and rounding refusals, and the price types
// whose own prices give way to their parent's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/pricevalues.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/filters.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/grid/objgrid.h"
#include "inspector/prices/pricecolumns.h"
#include "inspector/prices/pricerows.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "refs/server/locklist.h"
#include "support/currentdialogs.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

class PriceRowsTest : public KernelFixture {
 protected:
  test::TScriptedContext context;
  PriceRowsTest() {
    StartBaseReferenceManager(false, "STATION1");
    // Local collections delete their items on the station itself.
    IsRefServer = true;
    types_ = RegisterLoaded<TPriceTypes>(kPriceTypesRefNo, "PRICETYPES");
    RegisterLoaded<TPriceFormulas>(kPriceFormulasRefNo, "PRICEFORMULAS");
    prices_ = RegisterLoaded<TPrices>(kPricesRefNo, "PRICES");
    prices_->SetIdentRange(1, 1 << 30);  // a local collection draws its own idents
    dishes_ = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    for (int32_t i : {1, 2, 3}) Type(i);
    soup_ = Dish(100, "Soup", sotMenuItem);
    stew_ = Dish(101, "Stew", sotMenuItem);
    combo_ = Dish(102, "Lunch", sotComboMenuItem);
    context.Dialogs.OnQuestion = [this](const std::string&) {
      ++questions_;
      return answer_;
    };
  }
  ~PriceRowsTest() override {
    PriceCalcQueueSizeHook.Reset();
    StopBaseReferenceManager();
  }
  TPriceType* Type(int32_t ident) {
    auto* t = static_cast<TPriceType*>(types_->CreateItem(ident));
    t->FName = dynstr040("T" + std::to_string(ident));
    t->FStatus = rsActive;
    return t;
  }
  TPriceType* T(int32_t ident) { return static_cast<TPriceType*>(types_->FindItem(ident)); }
  TVQ7MenuItem* Dish(int32_t ident, const char* name, TSaleObjectType kind) {
    auto* d = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(ident));
    d->FName = dynstr040(name);
    d->FStatus = rsActive;
    d->FSaleObjectType = kind;
    return d;
  }
  void AddPrice(int32_t type, int32_t object, TPriceSpecies species, int64_t value) {
    auto* p = static_cast<TCommonPriceValue*>(prices_->CreateItem(++lastPrice_));
    p->FPriceType = TLinkToPriceType(type);
    p->FObjectID = TLinkToSomeItem(object);
    p->FSpecies = species;
    p->FValue = TMoney(value);
    prices_->RemoveFromIndexes(p, false);  // re-keyed with its values
    prices_->AddToIndexes(p);
  }
  // The main price row of a price type, as the item's properties name it.
  static TPropInfo MainPriceRow(int32_t type) {
    TPropInfo row;
    row.PropType = TypeInfo_TPriceValueMain();
    row.Name = "PRICETYPES^" + std::to_string(type);
    row.Index = type;
    return row;
  }
  int64_t Own(int32_t type, int32_t object, TPriceSpecies species) {
    TCommonPriceValue* p = FindPriceValue(object, type, species);
    return p ? p->GetValue().Value() : -1;
  }

  TPriceTypes* types_ = nullptr;
  TPrices* prices_ = nullptr;
  TVQ7MenuItems* dishes_ = nullptr;
  TVQ7MenuItem* soup_ = nullptr;
  TVQ7MenuItem* stew_ = nullptr;
  TVQ7MenuItem* combo_ = nullptr;
  int32_t lastPrice_ = 0;
  int questions_ = 0;
  bool answer_ = true;
  TPriceRowValues rows_{test::CurrentProgramDialogs()};
};

TEST_F(PriceRowsTest, TypedTextsStoreTheirAmounts) {
  const struct {
    const char* text;
    int dish;  // 0 soup (usual), 2 the combo
    TPriceSpecies species;
    int64_t stored;
    const char* why;
  } cases[] = {
      {"12.5 %", 0, psDish, 1250, "everything from the first per-cent sign on is ignored"},
      {"12.5%CLR", 0, psDish, 1250, "modifiers are never typed"},
      {"-7", 0, psDish, 700, "a usual dish's price is made positive"},
      {"-7", 2, psDish, -700, "a combo dish's price may be negative"},
      {"-3", 2, psConsumation, 300, "only dish and modifier prices may be negative"},
      {"", 0, psDish, kNoPrice, "clearing a dish row stores no price"},
      {"", 0, psConsumation, 0, "clearing a consumation row stores 0"},
      {"1234.56", 0, psBonus, 123456, "a plain amount"},
  };
  for (const auto& c : cases) {
    TVQ7MenuItem* dish = c.dish == 0 ? soup_ : combo_;
    if (FindPriceValue(dish->GetIdent(), 1, c.species) == nullptr) AddPrice(1, dish->GetIdent(), c.species, 100);
    rows_.SetValue({dish}, T(1), c.species, c.text);
    EXPECT_EQ(Own(1, dish->GetIdent(), c.species), c.stored) << c.text << ": " << c.why;
  }
}

// A combo modifier's price is never negative, even with "Add Menu Item
// Price" set (a combo modifier never adds the dish's price); a usual
// modifier's may be.
TEST_F(PriceRowsTest, ComboModifierPricesAreMadePositiveAndUsualModifiersKeepTheirSign) {
  auto* groups = RegisterLoaded<TModiGroups>(kModiGroupsRefNo, "MODIGROUPS");
  auto* mods = RegisterLoaded<tModifiers>(kModifiersRefNo, "MODIFIERS");
  groups->GetLeafCollections().AddCollection(mods);
  groups->CreateItem(0);
  for (auto [ident, type] : {std::pair{1, mgtUsual}, std::pair{2, mgtCombo}}) {
    auto* g = static_cast<TModiGroup*>(groups->CreateItem(ident));
    g->FModiGroupType = type;
    g->FStatus = rsActive;
  }
  auto modifier = [&](int32_t ident, int32_t group, bool addsDishPrice) {
    auto* m = static_cast<TModifier*>(mods->CreateItem(ident));
    m->InitNew();
    m->FParent = group;
    m->FName = dynstr040("M" + std::to_string(ident));
    m->FStatus = rsActive;
    if (addsDishPrice) m->FFlags.Include(moAddMenuItemPrice);
    return m;
  };
  const struct {
    TModifier* item;
    TPriceSpecies species;
    const char* text;
    int64_t stored;
    const char* why;
  } cases[] = {
      {modifier(10, 2, false), psModifierCombo, "-5", 500, "a combo modifier"},
      {modifier(11, 2, true), psModifierCombo, "-5.25", 525, "the flag does not let a combo modifier go below zero"},
      {modifier(12, 1, false), psModifier, "-5", -500, "a usual modifier may lower the price"},
      {modifier(13, 1, true), psModifier, "-2", -200, "a usual modifier adding the dish's price too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(EffectivePriceSpecies(c.item, c.species), c.species);
    AddPrice(1, c.item->GetIdent(), c.species, 100);
    EXPECT_EQ(CodeOf([&] { rows_.SetValue({c.item}, T(1), c.species, c.text); }), 0);
    EXPECT_EQ(Own(1, c.item->GetIdent(), c.species), c.stored);
  }
  // Several items at once: one combo modifier makes the whole set positive.
  AddPrice(1, cases[0].item->GetIdent(), psModifier, 100);
  rows_.SetValue({cases[0].item, cases[2].item}, T(1), psModifier, "-3");
  EXPECT_EQ(Own(1, cases[2].item->GetIdent(), psModifier), 300);
}

TEST_F(PriceRowsTest, TextsShowGroupedAmountsInheritedValuesAndSuffixes) {
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  AddPrice(1, 100, psDish, 123450);
  EXPECT_EQ(rows_.ValueText(soup_, T(1), psDish), "1,234.50");
  EXPECT_EQ(rows_.ValueText(soup_, T(2), psDish), "1,234.50") << "the parent type's price";
  EXPECT_EQ(rows_.ValueText(soup_, T(3), psDish), "") << "no price, no parent";
  EXPECT_EQ(rows_.ValueText(stew_, T(2), psDish), "");
  // The inherited value shown once stays while the rows live.
  FindPriceValue(100, 1, psDish)->FValue = TMoney(500);
  EXPECT_EQ(rows_.ValueText(soup_, T(2), psDish), "1,234.50");
  TPriceRowValues fresh{test::CurrentProgramDialogs()};
  EXPECT_EQ(fresh.ValueText(soup_, T(2), psDish), "5.00");

  T(1)->FFlags = TPriceTypeFlags{ptConsumPercent};
  AddPrice(1, 100, psConsumation, 1000);
  FindPriceValue(100, 1, psConsumation)->FModifiers = TPriceModifiers{pmClearPrice};
  EXPECT_EQ(rows_.ValueText(soup_, T(1), psConsumation), "10.00 % CLR");
  EXPECT_EQ(PriceModifierSuffix(TPriceModifiers{pmPercent, pmClearPrice, pmDiscountMarkup}), " % CLR DM");
  EXPECT_EQ(PriceModifierSuffix({}), "");
}

TEST_F(PriceRowsTest, EffectiveSpeciesFollowsTheItemClass) {
  EXPECT_EQ(EffectivePriceSpecies(soup_, psNone), psDish);
  EXPECT_EQ(EffectivePriceSpecies(combo_, psNone), psDish);
  EXPECT_EQ(EffectivePriceSpecies(soup_, psBonus), psBonus) << "a sub-row keeps its own";
  EXPECT_EQ(EffectivePriceSpecies(T(1), psNone), psNone) << "a price type has no prices";
  EXPECT_EQ(EffectivePriceSpecies(nullptr, psNone), psNone);
}

TEST_F(PriceRowsTest, SettingAParentTypesPriceDeletesTheChildrensOwnPrices) {
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  AddPrice(2, 100, psDish, 900);
  AddPrice(2, 100, psBonus, 50);
  AddPrice(3, 100, psDish, 800);
  rows_.SetValue({soup_}, T(1), psDish, "15");
  EXPECT_EQ(Own(1, 100, psDish), 1500);
  EXPECT_EQ(Own(2, 100, psDish), -1) << "the child inherits again";
  EXPECT_EQ(Own(2, 100, psBonus), 50) << "other species stay";
  EXPECT_EQ(Own(3, 100, psDish), 800) << "unrelated types stay";
  EXPECT_EQ(rows_.ValueText(soup_, T(2), psDish), "15.00");
}

// The children's own prices are locked, all of them, before any goes: one
// that another station holds refuses the setting and leaves every price as
// it was; once free, the setting goes through and leaves no lock behind.
TEST_F(PriceRowsTest, AChildPriceAnotherStationHoldsRefusesTheParentsPrice) {
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  T(3)->FParentPriceType = TLinkToPriceTypeUsual(1);
  AddPrice(1, 100, psDish, 1000);
  AddPrice(2, 100, psDish, 900);
  AddPrice(2, 101, psDish, 700);
  AddPrice(3, 101, psDish, 600);
  TCommonPriceValue* held = FindPriceValue(101, 3, psDish);
  bool wasFree = false;
  ASSERT_TRUE(held->LocalLockRecord("STATION2", wasFree, 0, 0));
  EXPECT_EQ(CodeOf([&] { rows_.SetValue({soup_, stew_}, T(1), psDish, "15"); }), 428);
  EXPECT_EQ(Own(1, 100, psDish), 1000);
  EXPECT_EQ(Own(2, 100, psDish), 900);
  EXPECT_EQ(Own(2, 101, psDish), 700);
  EXPECT_EQ(Own(3, 101, psDish), 600);
  for (int32_t object : {100, 101}) {
    TCommonPriceValue* own = FindPriceValue(object, 2, psDish);
    EXPECT_TRUE(own->GetLockOwner(false).empty()) << object << " keeps no lock of the refused setting";
  }

  ASSERT_TRUE(held->UnlockLocal("STATION2", 0));
  rows_.SetValue({soup_, stew_}, T(1), psDish, "15");
  EXPECT_EQ(Own(1, 100, psDish), 1500);
  for (int32_t type : {2, 3})
    for (int32_t object : {100, 101}) EXPECT_EQ(Own(type, object, psDish), -1) << type << "/" << object;
  EXPECT_TRUE(prices_->GetLockItems() == nullptr || prices_->GetLockItems()->GetCount() == 0);
}

TEST_F(PriceRowsTest, DuplicatesOfTheSetPriceGoWithANotice) {
  std::vector<std::string> notices;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& text) { notices.push_back(text); };
  AddPrice(1, 100, psDish, 100);
  AddPrice(1, 100, psDish, 200);
  rows_.SetValue({soup_}, T(1), psDish, "3");
  EXPECT_EQ(prices_->GetCount(), 1);
  EXPECT_EQ(Own(1, 100, psDish), 300);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("analyze the database"), std::string::npos);
  rows_.SetValue({soup_}, T(1), psDish, "4");
  EXPECT_EQ(notices.size(), 1u) << "no duplicates, no notice";
}

TEST_F(PriceRowsTest, LowLimitsAreCheckedBeforeAnythingIsStored) {
  AddPrice(1, 100, psDish, 1000);
  AddPrice(1, 101, psDish, 1000);
  EXPECT_EQ(CodeOf([&] { rows_.SetValue({stew_, soup_}, T(1), psLoLimit, "12"); }), 4115);
  EXPECT_EQ(Own(1, 101, psLoLimit), -1) << "the first item was not touched";
  rows_.SetValue({soup_}, T(1), psLoLimit, "8");
  EXPECT_EQ(CodeOf([&] { rows_.SetValue({soup_}, T(1), psDish, "7.99"); }), 4115) << "the dish price below it";
  EXPECT_EQ(Own(1, 100, psDish), 1000);
  EXPECT_EQ(CodeOf([&] { rows_.SetValue({combo_}, T(1), psLoLimit, "12"); }), 0) << "only usual dishes";

  T(1)->FFlags = TPriceTypeFlags{ptDishLimitPercent};
  const struct {
    const char* text;
    int32_t code;
  } percents[] = {{"100", 0}, {"100.01", 4122}, {"0", 0}, {"150", 4122}};
  for (const auto& c : percents)
    EXPECT_EQ(CodeOf([&] { rows_.SetValue({soup_}, T(1), psLoLimit, c.text); }), c.code) << c.text;
  EXPECT_EQ(Own(1, 100, psLoLimit), 0);
}

TEST_F(PriceRowsTest, TheRoundingQuestionIsAskedOnceAndNoChangesNothing) {
  T(1)->FRoundRule = rr10Cents;
  rows_.SetValue({soup_, stew_}, T(1), psDish, "12.34");
  EXPECT_EQ(questions_, 1) << "once for several items";
  EXPECT_EQ(Own(1, 100, psDish), 1230);
  EXPECT_EQ(Own(1, 101, psDish), 1230);
  rows_.SetValue({soup_}, T(1), psDish, "12.40");
  EXPECT_EQ(questions_, 1) << "a value the rule keeps asks nothing";
  answer_ = false;
  EXPECT_THROW(rows_.SetValue({soup_, stew_}, T(1), psDish, "9.99"), EPropertyUnchanged);
  EXPECT_EQ(Own(1, 100, psDish), 1240);
  EXPECT_EQ(Own(1, 101, psDish), 1230);
}

TEST_F(PriceRowsTest, ARunningRecalculationRefusesEveryValue) {
  PriceCalcQueueSizeHook.Set([] { return 3; });
  EXPECT_EQ(CodeOf([&] { rows_.SetValue({soup_}, T(1), psDish, "5"); }), 4137);
  EXPECT_EQ(Own(1, 100, psDish), -1);
}

TEST_F(PriceRowsTest, LocalPricesWhenGlobalOnesCannotBeEdited) {
  auto* local = RegisterLoaded<TLocalPricesColl>(kLocalPricesRefNo, "LOCALPRICES");
  local->SetIdentRange(1, 1 << 30);
  prices_->SetExternalSource(true);
  EXPECT_ANY_THROW(rows_.SetValue({soup_}, T(1), psDish, "4")) << "the type does not allow overridings";
  T(1)->FAllowOverridings = true;
  rows_.SetValue({soup_}, T(1), psDish, "4");
  ASSERT_NE(FindLocalPriceFor(soup_, 1, psDish), nullptr);
  EXPECT_TRUE(IsLocalPriceSet(FindLocalPriceFor(soup_, 1, psDish)));
  EXPECT_EQ(GetLocalPriceValue(soup_, 1, psDish), 400);
  EXPECT_EQ(rows_.ValueText(soup_, T(1), psDish), "4.00") << "shown when there is no global price";
  rows_.SetValue({soup_}, T(1), psDish, "4.5");
  EXPECT_EQ(GetLocalPriceValue(soup_, 1, psDish), 450) << "the same local price is changed";
  EXPECT_EQ(local->GetCount(), 1);
  AddPrice(1, 101, psDish, 300);
  EXPECT_ANY_THROW(rows_.SetValue({stew_}, T(1), psDish, "4")) << "a global value exists";
  EXPECT_EQ(GetLocalPriceValue(stew_, 1, psDish), kNoPrice);
}

// The table behind a price column answers what the row would: own price,
// else the nearest parent type's, else (for a type that allows overridings)
// the restaurant-local one; a price taken out of the index for a change is
// not found, as the key look-up does not find it.
TEST_F(PriceRowsTest, ThePriceTableReadsAsThePriceRowsDo) {
  auto* local = RegisterLoaded<TLocalPricesColl>(kLocalPricesRefNo, "LOCALPRICES");
  for (int32_t i : {4, 5}) Type(i);
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  T(3)->FParentPriceType = TLinkToPriceTypeUsual(2);
  T(5)->FParentPriceType = TLinkToPriceTypeUsual(4);
  T(4)->FParentPriceType = TLinkToPriceTypeUsual(5);  // a loop of two: no price, no hang
  T(1)->FFlags = TPriceTypeFlags{ptBonusPercent};
  T(4)->FAllowOverridings = true;
  AddPrice(1, 100, psDish, 123450);
  AddPrice(2, 101, psDish, 700);
  AddPrice(1, 101, psDish, 900);
  AddPrice(1, 100, psBonus, 1500);
  AddPrice(3, 102, psDish, kNoPrice);  // an own no-price hides the parents' prices
  AddPrice(1, 102, psDish, 300);
  auto addLocal = [&](int32_t type, int32_t object, int64_t value) {
    auto* p = static_cast<TCommonPriceValue*>(local->CreateItem(local->GetCount() + 1));
    p->FPriceType = TLinkToPriceType(type);
    p->FObjectID = TLinkToSomeItem(object);
    p->FSpecies = psDish;
    p->FValue = TMoney(value);
  };
  addLocal(4, 100, 450);
  addLocal(4, 102, 5);
  AddPrice(4, 102, psDish, 250);
  addLocal(5, 101, 5);  // type 5 allows no overridings
  const struct {
    TVQ7MenuItem* dish;
    int32_t type;
    TPriceSpecies species;
    const char* text;
    const char* why;
  } cases[] = {
      {soup_, 1, psDish, "1,234.50", "own price"},
      {soup_, 2, psDish, "1,234.50", "inherited from the parent"},
      {soup_, 3, psDish, "1,234.50", "inherited over two levels"},
      {stew_, 2, psDish, "7.00", "own price before the parent's"},
      {stew_, 3, psDish, "7.00", "the nearest parent's"},
      {soup_, 1, psBonus, "15.00 %", "the species apart, with its percent suffix"},
      {stew_, 1, psBonus, "", "no price of that species"},
      {combo_, 3, psDish, "", "an own no-price"},
      {soup_, 4, psDish, "4.50", "the local price of a type that allows overridings"},
      {stew_, 4, psDish, "", "no local price, and the parent loop gives none"},
      {combo_, 4, psDish, "2.50", "a local price never covers a global one"},
      {stew_, 5, psDish, "", "a type without overridings shows no local price"},
  };
  TPriceTable table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(table.ValueText(c.dish, T(c.type), c.species), c.text);
    TPriceRowValues rows{test::CurrentProgramDialogs()};
    if (c.type < 4) {
      EXPECT_EQ(rows.ValueText(c.dish, T(c.type), c.species), c.text) << "the row agrees";
    }
  }
  EXPECT_EQ(table.ValueText(nullptr, T(1), psDish), "");
  EXPECT_EQ(table.ValueText(soup_, nullptr, psDish), "");
  EXPECT_EQ(table.Objects(), 3u);
  ASSERT_NE(table.FindLocal(100, 4, psDish), nullptr);
  EXPECT_EQ(table.FindLocal(100, 1, psDish), nullptr);

  // Taken out of the index (a change in progress): neither by key nor in a new table.
  TCommonPriceValue* own = FindPriceValue(101, 2, psDish);
  ASSERT_NE(own, nullptr);
  prices_->RemoveFromIndexes(own, false);
  ASSERT_TRUE(prices_->IsOutOfIndex(own));
  EXPECT_EQ(TPriceTable().ValueText(stew_, T(2), psDish), "9.00") << "the parent's again";
  EXPECT_EQ(TPriceTable().Find(101, 2, psDish), nullptr);
  EXPECT_EQ(table.Find(101, 2, psDish), own) << "a table is valid until the prices change";
  prices_->AddToIndexes(own);
  EXPECT_EQ(TPriceTable().ValueText(stew_, T(2), psDish), "7.00");
}

TEST_F(PriceRowsTest, TheRowEditorTakesItsTypeFromTheIndexAndItsSpeciesFromTheName) {
  TPropInfo main;
  main.PropType = TypeInfo_TPriceValueMain();
  main.Name = "PRICETYPES^1";
  main.Index = 1;
  TPropInfo limit = main;
  limit.PropType = TypeInfo_TPriceValue();
  limit.Name = "PRICETYPES^1(LoLimit)";
  TPriceValueProperty price(nullptr, 2, nullptr);
  price.SetPropEntry(0, soup_, &main);
  price.SetPropEntry(1, stew_, &main);
  EXPECT_EQ(price.PriceType(), T(1));
  EXPECT_EQ(price.Species(), psDish);
  EXPECT_FALSE(price.AllEqual()) << "equal values need a price on every object";
  price.internalSetValue("20");
  EXPECT_EQ(Own(1, 100, psDish), 2000);
  EXPECT_EQ(Own(1, 101, psDish), 2000);
  std::string text;
  price.GetValueText(text);
  EXPECT_EQ(text, "20.00");
  EXPECT_TRUE(price.AllEqual());
  FindPriceValue(101, 1, psDish)->FValue = TMoney(2100);
  EXPECT_FALSE(price.AllEqual());

  TPriceValueProperty lowLimit(nullptr, 1, nullptr);
  lowLimit.SetPropEntry(0, soup_, &limit);
  EXPECT_EQ(lowLimit.Species(), psLoLimit);
  EXPECT_EQ(CodeOf([&] { lowLimit.internalSetValue("25"); }), 4115);
  lowLimit.internalSetValue("15");
  EXPECT_EQ(Own(1, 100, psLoLimit), 1500);

  EXPECT_FALSE(price.GetAttribute(paReadOnly));
  EXPECT_TRUE(price.GetAttribute(paDialog));
  T(1)->FFlags = TPriceTypeFlags{ptDenyManualInput};
  EXPECT_TRUE(price.GetAttribute(paReadOnly));
  EXPECT_FALSE(price.GetAttribute(paDialog));
  EXPECT_FALSE(price.GetAttribute(paNotRecorded));
  ManualPriceSaveHook.Set([] { return false; });
  EXPECT_TRUE(price.GetAttribute(paNotRecorded)) << "prices are saved apart from the item";
  ManualPriceSaveHook.Reset();
}

// A price that a non-manual formula calculates for the item, or one of a
// type whose values the first reporting server keeps, is not typed.
TEST_F(PriceRowsTest, CalculatedAndServerKeptPricesAreReadOnly) {
  const TPropInfo row = MainPriceRow(2);
  TPriceValueProperty price(nullptr, 1, nullptr);
  price.SetPropEntry(0, soup_, &row);
  EXPECT_FALSE(price.GetAttribute(paReadOnly));
  auto* formula = static_cast<TPriceFormula*>(CollectionByRefNo(kPriceFormulasRefNo)->CreateItem(1));
  formula->FPriceType = 2;
  formula->FScope = fsClassifier;
  formula->FDefault = true;
  const struct {
    TPriceFormulaCalcType calc;
    bool readOnly;
  } cases[] = {{pfctScript, true}, {pfctConsts, true}, {pfctManual, false}};
  for (const auto& c : cases) {
    formula->SetCalcType(c.calc);
    EXPECT_EQ(price.GetAttribute(paReadOnly), c.readOnly) << int(c.calc);
    EXPECT_EQ(price.GetAttribute(paDialog), !c.readOnly) << int(c.calc);
  }
  formula->SetCalcType(pfctScript);
  formula->FScope = fsConsumClassifier;
  EXPECT_FALSE(price.GetAttribute(paReadOnly)) << "a formula of another species";

  T(2)->FFlags = TPriceTypeFlags{ptLocalDataValues};
  ConnectedServerIdentHook.Set([] { return 2; });
  EXPECT_FALSE(price.GetAttribute(paReadOnly));
  ConnectedServerIdentHook.Set([] { return 1; });
  EXPECT_TRUE(price.GetAttribute(paReadOnly)) << "the first server keeps these values";
  ConnectedServerIdentHook.Reset();
}

// Usage filters that keep a price type for other restaurants hide its rows
// from this manager, as they hide trade groups.
TEST_F(PriceRowsTest, APriceTypeKeptForOtherRestaurantsHidesItsRows) {
  auto* filters = RegisterLoaded<TFilters>(kFiltersRefNo, "FILTERS");
  auto* filter = static_cast<TFilter*>(filters->CreateItem(1));
  filter->FFilterType = ftPriceType;
  filter->FMObject = 2;
  filter->FFilterRestaurant = TLinkToRestaurant(4);
  const TPropInfo row = MainPriceRow(2);
  TPriceValueProperty price(nullptr, 1, nullptr);
  price.SetPropEntry(0, soup_, &row);
  EXPECT_FALSE(price.GetAttribute(paHidden)) << "the default context switches the rule off";
  TradeGroupFilterContextHook.Set([] { return TTradeGroupFilterContext{true, 3}; });
  EXPECT_TRUE(price.GetAttribute(paHidden));
  TradeGroupFilterContextHook.Set([] { return TTradeGroupFilterContext{false, 3}; });
  EXPECT_FALSE(price.GetAttribute(paHidden)) << "SecretFilterSwitch off";
  TradeGroupFilterContextHook.Set([] { return TTradeGroupFilterContext{true, 4}; });
  EXPECT_FALSE(price.GetAttribute(paHidden)) << "the restaurant the filter names";
  TradeGroupFilterContextHook.Reset();
}

TEST_F(PriceRowsTest, TheInspectorAndTheGridListADishsPricesAndSubRowsDoNot) {
  RegisterPriceRowEditors();
  AddPrice(2, 100, psDish, 1250);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(soup_);
  for (const char* name : {"PRICETYPES^1", "PRICETYPES^2", "PRICETYPES^3"}) {
    TvqInspectorRow* row = inspector.FindRow(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_NE(dynamic_cast<TPriceValueProperty*>(row->Editor), nullptr) << name;
  }
  TvqInspectorRow* priced = inspector.FindRow("PRICETYPES^2");
  inspector.LoadValue(priced);
  EXPECT_EQ(priced->Value, "12.50");

  // A recorded change locks the price record it writes with the dish; a
  // type without a price of the dish adds nothing (its record will be new).
  std::vector<TObject*> affected;
  priced->Editor->AddAffectedObjects(affected);
  ASSERT_EQ(affected.size(), 1u);
  EXPECT_EQ(affected[0], FindPriceValue(100, 2, psDish));
  affected.clear();
  inspector.FindRow("PRICETYPES^1")->Editor->AddAffectedObjects(affected);
  EXPECT_TRUE(affected.empty());

  // The grid: a column per price type beside the dish's own, filled in one
  // pass over the prices.
  AddPrice(2, 101, psDish, 300);
  AddPrice(1, 101, psDish, 99);
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects({soup_, stew_});
  ASSERT_NE(grid.FindPropertyColumn("Code"), nullptr);
  const struct {
    const char* column;
    const char* soup;
    const char* stew;
  } columns[] = {{"PRICETYPES^1", "", "0.99"}, {"PRICETYPES^2", "12.50", "3.00"}, {"PRICETYPES^3", "", ""}};
  const std::int64_t reads = grid.EditorReads();
  for (const auto& c : columns) {
    TvqPropertyColumn* column = grid.FindPropertyColumn(c.column);
    ASSERT_NE(column, nullptr) << c.column;
    EXPECT_NE(dynamic_cast<TPriceValueProperty*>(column->Editor), nullptr) << c.column;
    EXPECT_EQ(grid.CellText(grid.RowOfObject(soup_), column), c.soup) << c.column;
    EXPECT_EQ(grid.CellText(grid.RowOfObject(stew_), column), c.stew) << c.column;
  }
  EXPECT_EQ(grid.EditorReads() - reads, 3) << "each price column read once for all its rows";

  // Sub-rows stay with the class's own and custom properties.
  TvqComponentList objects;
  objects.Add(soup_);
  std::vector<std::string> names;
  GetComponentProperties(
      nullptr, nullptr, objects,
      [&names](TvqPropertyEditor* editor) {
        std::unique_ptr<TvqPropertyEditor> owned(editor);
        names.push_back(editor->GetPropInfo()->Name);
      },
      tkAny);
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_EQ(name.find('^'), std::string::npos) << name;
}

}  // namespace
}  // namespace vq::test

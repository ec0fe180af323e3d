// Prices, price types and formulas: whole-identifier formula references,
// inheritance and local values, rounding and signs, parent-chain and formula
// recursion refusals.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricevalues.h"
#include "domain/model/itemedit.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain_fixture.h"
#include "refs/items/classprops.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

TEST(FormulaVarsTest, ReferencesAreWholeIdentifiers) {
  struct Case {
    const char* text;
    const char* name;
    bool found;
  } cases[] = {
      {"P1*2", "P12", false}, {"P12+1", "P1", false},    {"P12+1", "P12", true}, {"XP1", "P1", false},
      {"P1", "P1", true},     {"(P1)/C5", "P1", true},   {"P1_2", "P1", false},  {"2*P1", "P1", true},
      {"", "P1", false},      {"P1 P1x P1", "P1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FormulaRefersTo(c.text, c.name), c.found) << c.text << " / " << c.name;
  EXPECT_EQ(FormulaVarName(12, psDish), "P12");
  EXPECT_EQ(FormulaVarName(5, 4), "C5");
  EXPECT_EQ(SpeciesOfVarName("L7"), int(psLoLimit));
  EXPECT_EQ(SpeciesOfVarName("Z7"), 0);
}

class PricesTest : public DomainFixture {
 protected:
  PricesTest() {
    RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
    RefCollectionNames()[kPriceFormulasRefNo] = "PRICEFORMULAS";
    RefCollectionNames()[kPricesRefNo] = "PRICES";
    types_ = new TPriceTypes;
    types_->SetName("PRICETYPES");
    formulas_ = new TPriceFormulas;
    formulas_->SetName("PRICEFORMULAS");
    prices_ = new TPrices;
    prices_->SetName("PRICES");
    prices_->SetIdentRange(1, 1 << 30);  // a local collection draws its own idents
    for (int32_t i : {1, 2, 12}) Type(i);
    RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
    dishes_ = new TVQ7MenuItems;
    dishes_->SetName("MENUITEMS");
    dish_ = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(100));
    dish_->FName = dynstr040("Soup");
    dish_->FStatus = rsActive;
    dishes_->MarkLoaded();
    AddPrice(1, 1, 100, psDish, 1250);
    types_->MarkLoaded();
    formulas_->MarkLoaded();
    prices_->MarkLoaded();
  }
  TPriceType* Type(int32_t ident) {
    auto* t = static_cast<TPriceType*>(types_->CreateItem(ident));
    t->FName = dynstr040("T" + std::to_string(ident));
    t->FCode = ident;
    t->FStatus = rsActive;
    return t;
  }
  TPriceType* T(int32_t ident) { return types_->Find<TPriceType>(ident); }
  void AddPrice(int32_t ident, int32_t type, int32_t object, TPriceSpecies species, int64_t value) {
    auto* p = static_cast<TCommonPriceValue*>(prices_->CreateItem(ident));
    p->FPriceType = TLinkToPriceType(type);
    p->FObjectID = TLinkToSomeItem(object);
    p->FSpecies = species;
    p->FValue = TMoney(value);
    prices_->RemoveFromIndexes(p, false);  // re-keyed with its values
    prices_->AddToIndexes(p);
  }
  TPriceFormula* Formula(int32_t ident, int32_t type, const std::string& text) {
    auto* f = static_cast<TPriceFormula*>(formulas_->CreateItem(ident));
    f->FPriceType = type;
    f->FScope = fsClassifier;
    f->GetFormula()->SetText(text);
    return f;
  }
  TPriceTypes* types_ = nullptr;
  TPriceFormulas* formulas_ = nullptr;
  TPrices* prices_ = nullptr;
  TVQ7MenuItems* dishes_ = nullptr;
  TVQ7MenuItem* dish_ = nullptr;
};

TEST_F(PricesTest, InheritedPriceAndLocalOverride) {
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  EXPECT_EQ(GetObjectPrice(dish_, T(2), psDish, kNoPrice), 1250) << "12.50 from the parent type";
  EXPECT_EQ(GetObjectPrice(dish_, T(12), psDish, -1), -1) << "no price and no parent: the default";
  const int32_t before = prices_->GetCount();
  SetObjectPrice(dish_, T(2), psDish, 1250);
  EXPECT_EQ(prices_->GetCount(), before) << "the inherited value is not stored again";
  SetObjectPrice(dish_, T(2), psDish, 1400);
  EXPECT_EQ(prices_->GetCount(), before + 1);
  EXPECT_EQ(GetObjectPrice(dish_, T(2), psDish, kNoPrice), 1400) << "the local value overrides";
  EXPECT_EQ(GetObjectPrice(dish_, T(1), psDish, kNoPrice), 1250) << "the parent keeps its own";
  ASSERT_NE(FindPriceValue(100, 2, psDish), nullptr);
  EXPECT_EQ(FindPriceValue(100, 2, psBonus), nullptr);
}

// A dish's price rows are copied to another only where the two differ: an
// equal value written again would be stored anew (here: rounded by a rule
// that came after it).
TEST_F(PricesTest, ACopyWritesOnlyThePriceRowsThatDiffer) {
  auto* copy = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(101));
  AddPrice(2, 1, 101, psDish, 1250);
  T(1)->FRoundRule = rr10Cents;
  const TPropInfo* row = GetObjectPropInfo(dish_, "PRICETYPES^1", {}, false);
  ASSERT_NE(row, nullptr);
  copy->AssignProperty(dish_, row);
  EXPECT_EQ(FindPriceValue(101, 1, psDish)->GetValue().Value(), 1250) << "equal: not written";
  FindPriceValue(100, 1, psDish)->FValue = TMoney(1500);
  copy->AssignProperty(dish_, row);
  EXPECT_EQ(FindPriceValue(101, 1, psDish)->GetValue().Value(), 1500) << "different: copied";
}

TEST_F(PricesTest, WrittenValuesAreRoundedAndMadePositive) {
  T(1)->FRoundRule = rr10Cents;
  TCommonPriceValue* p = FindPriceValue(100, 1, psDish);
  ASSERT_NE(p, nullptr);
  p->SetValue(TMoney(-1234));
  EXPECT_EQ(p->GetValue().Value(), 1230) << "a dish price is positive and rounded to 10 cents";
  p->SetValue(TMoney(kNoPrice));
  EXPECT_EQ(p->GetValue().Value(), kNoPrice) << "no-price is neither rounded nor changed";
  T(1)->FFlags = TPriceTypeFlags{};
  p->FModifiers = TPriceModifiers{pmClearPrice, pmDiscountMarkup};
  EXPECT_EQ(p->GetModifiers(), TPriceModifiers{}) << "without a percent flag no stored bit shows";
  p->FSpecies = psConsumation;
  EXPECT_EQ(p->GetModifiers(), TPriceModifiers{pmDiscountMarkup});
  T(1)->FFlags = TPriceTypeFlags{ptConsumPercent};
  EXPECT_EQ(p->GetModifiers(), (TPriceModifiers{pmPercent, pmClearPrice, pmDiscountMarkup}));
}

TEST_F(PricesTest, FormulaReferencesMatchWholeIdentifiers) {
  Formula(1, 2, "P1*2");
  EXPECT_EQ(T(2)->FindFormulaReferring(12, {psDish}, psNone), nullptr) << "P1*2 does not refer to type 12";
  EXPECT_NE(T(2)->FindFormulaReferring(1, {psDish, psConsumation}, psNone), nullptr);
  EXPECT_EQ(T(2)->FindFormulaReferring(1, {psDish}, psBonus), nullptr) << "another species";
  Formula(2, 12, "P12 + C3");
  EXPECT_EQ(T(12)->FindFormulaReferring(1, {psDish}, psNone), nullptr) << "P12 is not a reference to type 1";
}

TEST_F(PricesTest, RecursionAndParentChainsAreRefused) {
  TPriceFormula* f1 = Formula(1, 1, "P2 * 1.1");
  Formula(2, 2, "P12");
  EXPECT_EQ(CodeOf([&] { CheckPriceTypeRecursion(T(1), nullptr, ""); }), 0) << "P12 is no way back to type 1";
  Formula(3, 12, "P1 + 1");
  EXPECT_EQ(CodeOf([&] { CheckPriceTypeRecursion(T(1), nullptr, ""); }), 4153);
  EXPECT_EQ(CodeOf([&] { CheckPriceTypeRecursion(T(1), f1, "P12"); }), 4153) << "the new text counts";
  f1->SetCalcType(pfctManual);
  EXPECT_EQ(CodeOf([&] { CheckPriceTypeRecursion(T(1), nullptr, ""); }), 0) << "manual formulas compute nothing";

  T(1)->FParentPriceType = TLinkToPriceTypeUsual(2);
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  EXPECT_EQ(CodeOf([&] { T(1)->Validate(); }), 4140);
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(0);
  EXPECT_EQ(CodeOf([&] { T(1)->Validate(); }), 0);

  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  static_cast<TParameter*>(params->CreateItem(kParamPrimeCostType))->FShortValue = 1;
  params->MarkLoaded();
  EXPECT_EQ(CodeOf([&] { T(1)->Validate(); }), 4142);
}

// Naming a price type as the prime-cost type (parameter 330) through the
// parameter's RefValue makes it a root type; other parameters and the value
// 0 leave the price types alone.
TEST_F(PricesTest, ThePrimeCostParameterMakesItsPriceTypeARoot) {
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  auto* primeCost = static_cast<TParameter*>(params->CreateItem(kParamPrimeCostType));
  auto* other = static_cast<TParameter*>(params->CreateItem(331));
  params->MarkLoaded();
  const TPropInfo* refValue = TReferentItem::FindItemProperty(TParameter::StaticClass(), "RefValue");
  T(1)->FParentPriceType = TLinkToPriceTypeUsual(2);
  T(12)->FParentPriceType = TLinkToPriceTypeUsual(2);

  SetOrdProp(other, refValue, 1);
  EXPECT_EQ(T(1)->FParentPriceType.Value(), 2);
  SetOrdProp(primeCost, refValue, 0);
  EXPECT_EQ(T(1)->FParentPriceType.Value(), 2);
  SetOrdProp(primeCost, refValue, 1);
  EXPECT_EQ(primeCost->GetShortValue(), 1);
  EXPECT_EQ(T(1)->FParentPriceType.Value(), 0);
  EXPECT_FALSE(T(1)->IsEditing());
  EXPECT_EQ(T(12)->FParentPriceType.Value(), 2);
}

TEST_F(PricesTest, ActivationAndDeactivationSeeWholeFormulaReferences) {
  Formula(1, 2, "P12 * 1.1");
  T(12)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { T(2)->RefreshDerived(); }), 5100) << "P12 names the inactive type 12";
  T(1)->FStatus = rsInactive;
  T(12)->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { T(2)->RefreshDerived(); }), 0) << "P12 is not a reference to the inactive type 1";
  EXPECT_EQ(CodeOf([&] { T(12)->ValidateDeactivation(); }), 589);
  EXPECT_EQ(CodeOf([&] { T(1)->ValidateDeactivation(); }), 0);
  T(2)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { T(12)->ValidateDeactivation(); }), 0) << "only active types hold it";

  T(1)->FStatus = rsActive;
  T(1)->FName = dynstr040("T2");
  T(2)->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { T(1)->RefreshDerived(); }), 644);
  EXPECT_EQ(CodeOf([&] { T(12)->SetName(dynstr040("t2")); }), 644);
  EXPECT_EQ(T(12)->FName.Value(), "T12");

  T(1)->FName = dynstr040("T1");
  T(1)->FFlags = TPriceTypeFlags{ptCellarbyPrice, ptNotPrice};
  EXPECT_EQ(CodeOf([&] { T(1)->Validate(); }), 615);
  T(1)->FFlags = TPriceTypeFlags{ptCellarbyPrice};
  T(2)->FFlags = TPriceTypeFlags{ptCellarbyPrice};
  EXPECT_EQ(CodeOf([&] { T(1)->Validate(); }), 616);
}

TEST_F(PricesTest, FormulaKindsCaptionsAndDefaults) {
  TPriceFormula* f = Formula(1, 1, "");
  f->SetCalcType(pfctConsts);
  EXPECT_EQ(f->GetRealClass(), TPriceFormulaConsts::StaticClass());
  f->SetCalcType(pfctManual);
  EXPECT_EQ(f->FFlags, TFormulaFlags{ffManualInput});
  f->SetFixed(TMoney(-300));
  EXPECT_EQ(f->FFixed.Value(), 300);
  f->FScope = fsModifier;
  f->SetFixed(TMoney(-300));
  EXPECT_EQ(f->FFixed.Value(), -300) << "modifier scopes keep the sign";
  EXPECT_TRUE(f->GetClearPrice());
  f->SetDefault(true);
  EXPECT_FALSE(f->FDefault) << "only loading sets Default";
  EXPECT_EQ(f->GetCaption(false), "Odd Formula");
  TPriceType fresh;
  fresh.InitNew();
  EXPECT_EQ(fresh.FFlags.Bits(), 0xCCu);
  EXPECT_EQ(fresh.FDefBonusPercent.Value(), 10000);
}

TEST(PriceCalcSwitchTest, NoPriceCalcsAfterDashOrSlashInAnyCase) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(HasNoPriceCalcsSwitch(Args{"vq7man", "-noPriceCalcs"}));
  EXPECT_TRUE(HasNoPriceCalcsSwitch(Args{"vq7man", "x.ini", "/NOPRICECALCS"}));
  EXPECT_FALSE(HasNoPriceCalcsSwitch(Args{"vq7man", "noPriceCalcs"}));
  EXPECT_FALSE(HasNoPriceCalcsSwitch(Args{"-noPriceCalcs"})) << "the program name is no switch";
  EXPECT_FALSE(HasNoPriceCalcsSwitch(Args{"vq7man", "-noPriceCalcsX"}));
}

TEST_F(PricesTest, PriceInfoFillsTheSlotsOfEverySpecies) {
  T(1)->FFlags = TPriceTypeFlags{ptConsumPercent};
  AddPrice(2, 1, 100, psConsumation, 500);
  prices_->Find<TCommonPriceValue>(2)->FModifiers = TPriceModifiers{pmClearPrice};
  AddPrice(3, 1, 100, psBonus, 300);
  AddPrice(4, 1, 100, psLoLimit, 1000);
  TObjectPriceInfo info;
  info.Reserved = 99;
  GetObjectPriceInfo(dish_, T(1), info);
  EXPECT_EQ(info.Reserved, 0) << "cleared first";
  EXPECT_EQ(info.DishPrice.Value(), 1250);
  EXPECT_EQ(info.ConsumPrice.Value(), 500);
  EXPECT_EQ(info.BonusPrice.Value(), 300);
  EXPECT_EQ(info.LoLimit.Value(), 1000);
  EXPECT_EQ(info.Flags, opiDishPresent | opiLoLimitPresent | opiConsumPercent | opiConsumClearPrice);

  EXPECT_EQ(GetObjectPrice(dish_, T(1), psConsumation, -1), 500);
  EXPECT_EQ(GetObjectPrice(dish_, T(1), psLoLimit, -1), 1000);
  EXPECT_EQ(GetObjectPrice(dish_, T(1), psModifier, -1), -1) << "a dish has no modifier price";
  TObjectPriceInfo slot;
  GetObjectPriceSlot(dish_, T(1), psBonus, slot);
  EXPECT_EQ(slot.Flags, opiDishPresent) << "a single slot marks itself present";
  EXPECT_EQ(slot.BonusPrice.Value(), 300);
}

TEST_F(PricesTest, LocalOverridesOnlyForTypesThatAllowThem) {
  auto* local = RegisterLoaded<TLocalPricesColl>(kLocalPricesRefNo, "LOCALPRICES");
  auto* localPrice = static_cast<TLocalPricesItem*>(local->CreateItem(1));
  localPrice->FPriceType = TLinkToPriceType(2);
  localPrice->FObjectID = TLinkToSomeItem(100);
  localPrice->FSpecies = psDish;
  localPrice->FValue = TMoney(900);
  local->RebuildIndexes();
  T(2)->FParentPriceType = TLinkToPriceTypeUsual(1);
  EXPECT_EQ(GetObjectPrice(dish_, T(2), psDish, -1), 1250) << "inherited while overrides are not allowed";
  T(2)->FAllowOverridings = true;
  EXPECT_EQ(GetObjectPrice(dish_, T(2), psDish, -1), 900) << "the local override comes before the parent";
  AddPrice(5, 2, 100, psDish, 1100);
  EXPECT_EQ(GetObjectPrice(dish_, T(2), psDish, -1), 1100) << "a stored value comes first";
}

TEST_F(PricesTest, TheSignRuleFollowsTheClassOfThePricedObject) {
  RefCollectionNames()[kModiGroupsRefNo] = "MODIGROUPS";
  auto* groups = RegisterLoaded<TModiGroups>(kModiGroupsRefNo, "MODIGROUPS");
  static_cast<TModiGroup*>(groups->CreateItem(1))->FModiGroupType = mgtUsual;
  static_cast<TModiGroup*>(groups->CreateItem(2))->FModiGroupType = mgtCombo;
  TVQ7MenuItem usualDish(101), tariff(102), comboDish(103);
  tariff.FSaleObjectType = sotTarifItem;
  comboDish.FSaleObjectType = sotComboMenuItem;
  TModifier discount(201), side(202);
  discount.FParent = 1;
  side.FParent = 2;
  TPriceType notPriced(300);  // not a sales item at all
  struct Case {
    const char* what;
    TReferentItem* object;
    bool dish, modifier, bonus;
  } cases[] = {
      {"usual dish", &usualDish, false, false, false}, {"tariff", &tariff, false, false, false},
      {"combo dish", &comboDish, true, true, false},   {"usual modifier", &discount, true, true, false},
      {"combo modifier", &side, false, false, false},  {"another class", &notPriced, false, false, false},
      {"no object", nullptr, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PriceMayBeNegative(c.object, psDish), c.dish) << c.what;
    EXPECT_EQ(PriceMayBeNegative(c.object, psModifier), c.modifier) << c.what;
    EXPECT_EQ(PriceMayBeNegative(c.object, psBonus), c.bonus) << c.what;
    const int64_t kept = c.dish ? -1234 : 1234;
    EXPECT_EQ(PriceValueToStore(TMoney(-1234), c.object, psDish, nullptr, TPriceValueSource::Here).Value(), kept)
        << c.what;
  }
}

TEST_F(PricesTest, APriceIsRoundedOnceWhereverItIsWritten) {
  T(1)->FRoundRule = rr10Cents;
  struct Case {
    int64_t value;
    TPriceValueSource source;
    int64_t stored;
  } cases[] = {
      {1234, TPriceValueSource::Here, 1230},    {1235, TPriceValueSource::Here, 1240},
      {1230, TPriceValueSource::Here, 1230},    {1234, TPriceValueSource::Server, 1234},
      {-1234, TPriceValueSource::Server, 1234}, {kNoPrice, TPriceValueSource::Here, kNoPrice},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PriceValueToStore(TMoney(c.value), dish_, psDish, T(1), c.source).Value(), c.stored)
        << c.value << (c.source == TPriceValueSource::Server ? " from the server" : " from here");

  // The price's own write takes the server's value as it came while the
  // price is inside a remote call, and rounds it otherwise.
  TCommonPriceValue* p = FindPriceValue(100, 1, psDish);
  ASSERT_NE(p, nullptr);
  p->SetFlag(TReferentItem::rfInRPC, true);
  p->SetValue(TMoney(1234));
  EXPECT_EQ(p->GetValue().Value(), 1234) << "a value from the server is not rounded again";
  p->SetFlag(TReferentItem::rfInRPC, false);
  p->SetValue(TMoney(2234));
  EXPECT_EQ(p->GetValue().Value(), 2230);

  // A type with local data values keeps the value elsewhere, by the same rule.
  IsRefServer = true;
  auto* values = RegisterLoaded<TPriceValues>(kPriceValuesRefNo, "PRICEVALUES");
  T(1)->FFlags = TPriceTypeFlags{ptLocalDataValues};
  auto* price = prices_->Find<TPrice>(1);
  price->StoreValue(TMoney(-777));
  ASSERT_NE(values->Find<TPriceValueItem>(1), nullptr);
  EXPECT_EQ(price->GetValue().Value(), 780) << "made positive and rounded as a stored price is";
  price->StoreValue(TMoney(1234));
  EXPECT_EQ(price->GetValue().Value(), 1230);
}

TEST_F(PricesTest, LocalDataValuesLiveInPriceValues) {
  // Local collections delete their items on the station itself.
  IsRefServer = true;
  auto* values = RegisterLoaded<TPriceValues>(kPriceValuesRefNo, "PRICEVALUES");
  auto* price = prices_->Find<TPrice>(1);
  T(1)->FFlags = TPriceTypeFlags{ptLocalDataValues};
  EXPECT_EQ(price->GetValue().Value(), kNoPrice) << "nothing in collection 174 yet";
  price->StoreValue(TMoney(777));
  auto* local = values->Find<TPriceValueItem>(1);
  ASSERT_NE(local, nullptr) << "created under the price's ident";
  EXPECT_EQ(local->FPriceValue.Value(), 777);
  EXPECT_EQ(price->GetValue().Value(), 777);
  EXPECT_EQ(price->FValue.Value(), 1250) << "the shared price is untouched";
  price->StoreValue(TMoney(780));
  EXPECT_EQ(price->GetValue().Value(), 780);
  price->StoreValue(TMoney(kNoPrice));
  EXPECT_EQ(values->FindItem(1), nullptr) << "no-price deletes the local value";
  EXPECT_EQ(price->GetValue().Value(), kNoPrice);

  T(1)->FFlags = TPriceTypeFlags{};
  price->StoreValue(TMoney(1300));
  EXPECT_EQ(price->GetValue().Value(), 1300);
  EXPECT_FALSE(price->IsEditing());
}

TEST_F(PricesTest, NewPricesReuseWaitingItemsOnlyWhileCalculating) {
  ASSERT_TRUE(PriceCalculationsOn());
  ScopeExit restore([] { SetPriceCalculationsOn(true); });
  auto* price = prices_->Find<TCommonPriceValue>(1);
  price->BeginEdit();  // out of the indexes while it changes
  EXPECT_EQ(prices_->OutOfIndexCount(), 1);
  EXPECT_EQ(CreatePriceValue(dish_, T(1), psDish), price);
  const int32_t before = prices_->GetCount();
  SetPriceCalculationsOn(false);
  TCommonPriceValue* fresh = CreatePriceValue(dish_, T(1), psDish);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, price);
  EXPECT_EQ(prices_->GetCount(), before + 1);
  EXPECT_EQ(fresh->GetValue().Value(), kNoPrice) << "a usual dish starts without a price";
  EXPECT_EQ(fresh->GetRealClass(), TPriceUsual::StaticClass());
  price->Cancel();

  // Without calculation a new menu item gets no price.
  auto* newDish = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(101));
  newDish->SetFlag(TReferentItem::rfNew, true);
  const int32_t count = prices_->GetCount();
  SetObjectPrice(newDish, T(2), psDish, 700);
  EXPECT_EQ(prices_->GetCount(), count);
  SetPriceCalculationsOn(true);
  SetObjectPrice(newDish, T(2), psDish, 700);
  EXPECT_EQ(prices_->GetCount(), count + 1);
  EXPECT_EQ(GetObjectPrice(newDish, T(2), psDish, -1), 700);
}

TEST_F(PricesTest, AFailedNewPriceIsLoggedNotRaised) {
  prices_->SetIdentRange(1, 0);  // no generator: creating fails
  const size_t errors = PriceCalcErrors().size();
  const int32_t before = prices_->GetCount();
  EXPECT_EQ(CreatePriceValue(dish_, T(2), psDish), nullptr);
  EXPECT_EQ(prices_->GetCount(), before);
  EXPECT_EQ(PriceCalcErrors().size(), errors + 1);
  PriceCalcErrors().resize(errors);
  SetObjectPrice(dish_, T(2), psDish, 900);  // nothing to write into, nothing raised
  EXPECT_EQ(prices_->GetCount(), before);
}

TEST_F(PricesTest, DuplicatesOfAPriceAreDeleted) {
  IsRefServer = true;  // the items are deleted locally
  AddPrice(50, 1, 100, psDish, 1300);
  AddPrice(51, 1, 100, psDish, 1400);
  AddPrice(52, 1, 100, psBonus, 10);
  auto* price = prices_->Find<TCommonPriceValue>(1);
  EXPECT_EQ(DeleteDuplicatePrices(price), 2);
  EXPECT_EQ(prices_->FindItem(50), nullptr);
  EXPECT_EQ(prices_->FindItem(51), nullptr);
  EXPECT_NE(prices_->FindItem(52), nullptr) << "another key";
  EXPECT_EQ(FindPriceValue(100, 1, psDish), price) << "back in the indexes";
  EXPECT_EQ(DeleteDuplicatePrices(price), 0);
}

TEST_F(PricesTest, DefaultPrices) {
  TPriceType* type = T(12);
  EXPECT_EQ(GetDefaultPrice(nullptr, dish_, psDish), kNoPrice);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psDish), kNoPrice) << "a usual dish";
  auto* tariff = static_cast<TVQ7MenuItem*>(dishes_->CreateItem(102));
  tariff->FSaleObjectType = sotTarifItem;
  EXPECT_EQ(GetDefaultPrice(type, tariff, psDish), 0);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psConsumation), 0);
  type->FFlags = TPriceTypeFlags{ptConsumPercent, ptUseDefConsumPercent, ptBonusPercent};
  type->FDefConsumPercent = TPercent(8000);
  type->FDefBonusPercent = TPercent(500);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psConsumation), 8000);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psBonus), 0) << "the default bonus is not switched on";
  EXPECT_EQ(GetDefaultPrice(type, dish_, psModifierCombo), kNoPrice);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psModifier), 0);
  type->FParentPriceType = TLinkToPriceTypeUsual(1);
  EXPECT_EQ(GetDefaultPrice(type, dish_, psDish), 1250) << "the inherited value";
  EXPECT_EQ(GetDefaultPrice(type, dish_, psBonus), kNoPrice) << "nothing to inherit";
  type->FPriceTypeType = pttCosts;
  EXPECT_EQ(GetDefaultPrice(type, dish_, psDish), kNoPrice);
  auto* price = prices_->Find<TPrice>(1);
  EXPECT_EQ(price->GetRealClass(), TPriceUsual::StaticClass());
  T(1)->FPriceTypeType = pttCosts;
  EXPECT_EQ(price->GetRealClass(), TPriceCosts::StaticClass());
  price->FPriceType = TLinkToPriceType(77);
  EXPECT_EQ(price->GetRealClass(), TPrice::StaticClass());
}

TEST_F(PricesTest, APriceTypeThatIsNoPriceLeavesTheUsageConditions) {
  IsRefServer = true;  // the usages are deleted locally
  auto* filters = RegisterLoaded<TFilters>(kFiltersRefNo, "FILTERS");
  for (int32_t ident : {1, 2, 3}) {
    auto* f = static_cast<TFilter*>(filters->CreateItem(ident));
    f->FFilterType = ident == 3 ? ftDiscount : ftPriceType;
    f->FMObject = ident == 2 ? 12 : 1;
  }
  const TPropInfo* notPrice = TPriceType::StaticClass()->FindProperty("NotPrice");
  ASSERT_NE(notPrice, nullptr);
  SetOrdProp(T(1), notPrice, 1);
  EXPECT_TRUE(T(1)->GetFlagBit(ptNotPrice));
  EXPECT_EQ(filters->FindItem(1), nullptr) << "the usage of type 1 goes";
  EXPECT_NE(filters->FindItem(2), nullptr) << "another type's usage stays";
  EXPECT_NE(filters->FindItem(3), nullptr) << "object 1 of another kind stays";
  T(12)->ValidateDeactivation();
  EXPECT_EQ(filters->FindItem(2), nullptr) << "a deactivated type goes as well";

  T(2)->FParentPriceType = TLinkToPriceTypeUsual(2);
  EXPECT_THROW(T(2)->GetParent(), EAssertionFailed);
}

// The Boolean views are bits of Flags, not stored of their own; a cost type
// shows only the bits that mean something for costs.
TEST_F(PricesTest, APriceTypeIsPostedWithTenTimesTheShortTimeOut) {
  const int32_t saved = ShortTimeout;
  ScopeExit restore([saved] { ShortTimeout = saved; });
  static int32_t seen = 0;
  TRefNotifyProc watch;
  watch.Code = [](void*, const TNotifyArgs& args) {
    if (args.ChangeType == nUpdated) seen = ShortTimeout;
  };
  watch.Object = &seen;
  types_->Notifications().Add(false, watch);
  ScopeExit unwatch([&] { types_->Notifications().RemoveAllOf(&seen); });
  struct Case {
    int32_t configured;
    int32_t whilePosting;
  };
  const Case cases[] = {{3000, 30000}, {0, 200000}};  // 0: the default of 20,000 ms
  for (const Case& c : cases) {
    ShortTimeout = c.configured;
    seen = -1;
    EditAndPost(T(2), [&] { T(2)->FCode = c.configured + 1; });
    EXPECT_EQ(seen, c.whilePosting) << c.configured;
    EXPECT_EQ(ShortTimeout, c.configured) << c.configured;
  }
}

TEST_F(PricesTest, ALocalPriceUpdateInsideATransactionRecalculatesItsObject) {
  static std::vector<std::pair<int32_t, int32_t>> calls;
  calls.clear();
  RecalcObjectPricesHook.Set([](int32_t object, int32_t refNo) { calls.emplace_back(object, refNo); });
  ScopeExit reset([] {
    RecalcObjectPricesHook.Reset();
    SetRefTransactionActive(false);
  });
  auto* price = prices_->Find<TCommonPriceValue>(1);
  AddPrice(2, 0, 100, psDish, 500);    // no price type
  AddPrice(3, 1, 7, psModifier, 500);  // a modifier's price
  auto* untyped = prices_->Find<TCommonPriceValue>(2);
  auto* modifier = prices_->Find<TCommonPriceValue>(3);
  auto notify = [&](TCommonPriceValue* p, uint8_t origin, TNotifyChangeType change) {
    prices_->NotifyAfter(p->GetIdent(), p, 0, nullptr, origin, change);
  };
  notify(price, 0, nUpdated);
  EXPECT_TRUE(calls.empty()) << "outside a transaction";
  SetRefTransactionActive(true);
  ASSERT_TRUE(IsRefTransactionActive());
  notify(price, 1, nUpdated);   // a change from the server
  notify(price, 0, nInserted);  // not an update
  notify(untyped, 0, nUpdated);
  {
    TPriceProcessorWrite own(price);
    notify(price, 0, nUpdated);
  }
  EXPECT_TRUE(calls.empty());
  notify(price, 0, nUpdated);
  notify(modifier, 0, nUpdated);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{100, kMenuItemsRefNo}, {7, kModifiersRefNo}}));
}

TEST_F(PricesTest, FlagViewsAreBitsOfFlags) {
  TPriceType type;
  TClass cls = TPriceType::StaticClass();
  const TPropInfo* useDefCombo = cls->FindProperty("UseDefComboPercent");
  const TPropInfo* loLimit = cls->FindProperty("LoLimitPercent");
  const TPropInfo* local = cls->FindProperty("LocalDataValues");
  ASSERT_TRUE(useDefCombo && loLimit && local);
  EXPECT_FALSE(IsStoredProp(&type, useDefCombo));
  SetOrdProp(&type, useDefCombo, 1);
  SetOrdProp(&type, loLimit, 1);
  SetOrdProp(&type, local, 1);
  EXPECT_EQ(type.FFlags.Bits(), (1u << 9) | (1u << 10) | (1u << 14));
  type.FPriceTypeType = pttCosts;
  EXPECT_EQ(GetOrdProp(&type, useDefCombo), 0);
  EXPECT_EQ(GetOrdProp(&type, loLimit), 0);
  EXPECT_EQ(GetOrdProp(&type, local), 1);
}

}  // namespace
}  // namespace vq::test

// Prices, price types and formulas: whole-identifier formula references,
// inheritance and local values, rounding and signs, parent-chain and formula
// recursion refusals.
#include <gtest/gtest.h>

#include "domain/parameters.h"
#include "domain/prices.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

TEST(FormulaVarsTest, ReferencesAreWholeIdentifiers) {
  struct Case {
    const char* text;
    const char* name;
    bool found;
  } cases[] = {
      {"P1*2", "P12", false}, {"P12+1", "P1", false}, {"P12+1", "P12", true}, {"XP1", "P1", false},
      {"P1", "P1", true},     {"(P1)/C5", "P1", true}, {"P1_2", "P1", false}, {"2*P1", "P1", true},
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
    for (int32_t i : {1, 2, 12}) Type(i);
    dishes_ = NewCollection(10, "MENUITEMS");
    dish_ = dishes_->Add(100, "Soup", 1, rsActive);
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
  TPriceType* T(int32_t ident) { return static_cast<TPriceType*>(types_->FindItem(ident)); }
  void AddPrice(int32_t ident, int32_t type, int32_t object, TPriceSpecies species, int64_t value) {
    auto* p = static_cast<TCommonPriceValue*>(prices_->CreateItem(ident));
    p->FPriceType = TLinkToPriceType(type);
    p->FObjectID = TLinkToSomeItem(object);
    p->FSpecies = species;
    p->FValue = TMoney(value);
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
  TTestNamedCollection* dishes_ = nullptr;
  TTestNamed* dish_ = nullptr;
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

// The Boolean views are bits of Flags, not stored of their own; a cost type
// shows only the bits that mean something for costs.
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

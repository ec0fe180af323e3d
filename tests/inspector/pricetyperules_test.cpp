// The price-types editor's rules: the seven tabs and their scope sets,
// which formulas each lists, the Consummation and Bonus tabs of a type that
// is no sales price, and the scopes a new formula may take.
#include <gtest/gtest.h>

#include <vector>

#include "domain/menu/pricetyperules.h"

namespace vq::test {
namespace {

TEST(PriceTypeTabs, SevenTabsWithTheirScopeSets) {
  const auto tabs = PriceTypeTabs();
  std::vector<uint32_t> scopes;
  for (const TPriceTypeTab& t : tabs) scopes.push_back(t.Scopes);
  EXPECT_EQ(scopes, (std::vector<uint32_t>{0, 2, 256, 192, 48, 4, 8}));
  EXPECT_EQ(tabs[2].Caption, tabs[1].Caption + " - Low Limits");
  EXPECT_EQ(tabs[5].Caption, "Consummation");
  EXPECT_EQ(tabs[6].Caption, "Bonus");
  for (int i = 3; i < 7; ++i) EXPECT_EQ(tabs[size_t(i)].Parent, 2) << i;
  EXPECT_EQ(tabs[0].RefNo, kPriceTypesRefNo);
}

TEST(PriceTypeTabs, FormulasByScopeAndTabsByNotPrice) {
  struct Listed {
    TFormulaScope scope;
    uint32_t tab;
    bool listed;
  } listed[] = {{fsModiGroup, 48, true},
                {fsModiGroup, 192, false},
                {fsModiGroupCombo, 192, true},
                {fsLoLimitClassifier, 256, true},
                {fsClassifier, 256, false}};
  for (const Listed& l : listed) {
    TPriceFormulaDoCalc formula;
    formula.FScope = l.scope;
    EXPECT_EQ(FormulaOnTab(formula, l.tab), l.listed) << int(l.scope) << " on " << l.tab;
  }
  TPriceTypeUsual sales, notPrice;
  notPrice.SetFlagBit(ptNotPrice, true);
  for (uint32_t tab : {2u, 256u, 192u, 48u, 4u, 8u}) {
    EXPECT_TRUE(PriceTabApplies(&sales, tab)) << tab;
    EXPECT_EQ(PriceTabApplies(&notPrice, tab), tab != 4 && tab != 8) << tab;
  }
  notPrice.SetFlagBit(ptNotPrice, false);
  EXPECT_TRUE(PriceTabApplies(&notPrice, 4));
}

TEST(PriceTypeTabs, NewFormulasTakeTheTabsScopes) {
  EXPECT_EQ(ScopesOfTab(48), (std::vector<TFormulaScope>{fsModifier, fsModiGroup})) << "asked in a dialog";
  EXPECT_EQ(ScopesOfTab(256), (std::vector<TFormulaScope>{fsLoLimitClassifier})) << "taken without asking";
  EXPECT_TRUE(ScopesOfTab(0).empty());
  EXPECT_EQ(ScopeObjectKind(fsModiGroupCombo), toModiGroupCombo);
  EXPECT_EQ(ScopeObjectKind(fsBonusClassifier), toClassifGroup);
  EXPECT_EQ(ScopeObjectKind(fsNone), toNone);
  EXPECT_TRUE(PriceFormulaClassAllowed(TPriceFormulaDoCalc::StaticClass()));
  EXPECT_FALSE(PriceFormulaClassAllowed(TPriceFormulaManual::StaticClass()));
  EXPECT_FALSE(PriceFormulaClassAllowed(TPriceFormulaConsts::StaticClass()));
}

}  // namespace
}  // namespace vq::test

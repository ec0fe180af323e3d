// Taxes: rounding bits, the limit of 8 usable taxes, the operating-order
// rules between neighbours, rate life cycle, fiscal groups and exemptions.
#include <gtest/gtest.h>

#include "domain/money/currencies.h"
#include "domain/money/taxes.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

class TaxesTest : public FoundFixture {
 protected:
  TaxesTest() {
    taxes_ = Register(NewTaxCollection(kTaxesRefNo), kTaxesRefNo, "TAXES");
    rates_ = Register(NewTaxCollection(kTaxRatesRefNo), kTaxRatesRefNo, "TAXRATES");
    groups_ = Register(NewTaxCollection(kTaxDishTypesRefNo), kTaxDishTypesRefNo, "TAXDISHTYPES");
    policies_ = Register(NewTaxCollection(kTaxDishRulesRefNo), kTaxDishRulesRefNo, "TAXDISHRULES");
    exemptions_ = Register(NewTaxCollection(kTaxPayTypesRefNo), kTaxPayTypesRefNo, "TAXPAYTYPES");
    exemptionRules_ = Register(NewTaxCollection(kTaxPayRulesRefNo), kTaxPayRulesRefNo, "TAXPAYRULES");
  }
  TVQ7Tax* Tax(int32_t ident, int32_t priority, TRecordStatus status = rsDraft, bool withRate = true) {
    TVQ7Tax* tax = Item<TVQ7Tax>(taxes_, ident, [&](TVQ7Tax* t) {
      t->SetName(dynstr040("Tax " + std::to_string(ident)));
      t->FCode = ident;
      t->FPriority = priority;
      t->FStatus = status;
    });
    if (withRate) Rate(ident * 100, ident, 1000, rsActive);
    return tax;
  }
  TTaxRateItem* Rate(int32_t ident, int32_t tax, int32_t percent, TRecordStatus status) {
    return Item<TTaxRateItem>(rates_, ident, [&](TTaxRateItem* r) {
      r->SetName(dynstr040("Rate " + std::to_string(ident)));
      r->FTax = TLinkToTax(tax);
      r->FTaxRate = TPercent(percent);
      r->FStatus = status;
    });
  }
  TReferentCollection *taxes_, *rates_, *groups_, *policies_, *exemptions_, *exemptionRules_;
};

TEST_F(TaxesTest, RoundMethodBits) {
  TVQ7Tax tax;
  EXPECT_EQ(tax.FFlags.Bits(), 1u << tfForEachDish);
  const TRoundRule rules[] = {rrMath, rrHalfDown, rrHalfRandom, rrAllUp, rrAllDown, rrBank};
  for (TRoundRule rule : rules) {
    tax.FFlags = TTaxFlags{tfForEachDish, tfAllUp, tfBanks};
    tax.SetRoundMethod(rule);
    EXPECT_EQ(tax.GetRoundMethod(), rule) << int(rule);
    EXPECT_TRUE(tax.FFlags.Contains(tfForEachDish));
  }
  tax.SetRoundMethod(rrHalfDown);
  EXPECT_EQ(tax.FFlags.Bits(), 1u << tfForEachDish);
  // The order of the tests when several bits are set.
  tax.FFlags = TTaxFlags{tfRound, tfBanks};
  EXPECT_EQ(tax.GetRoundMethod(), rrBank);
}

TEST_F(TaxesTest, NinthUsableTaxIsRefused) {
  for (int32_t i = 1; i <= 8; ++i) {
    TVQ7Tax* t = Tax(i, i);
    ASSERT_EQ(CodeOf([&] { t->SetStatus(rsActive); }), 0) << i;
  }
  TVQ7Tax* ninth = Tax(9, 9);
  EXPECT_EQ(CodeOf([&] { ninth->SetStatus(rsActive); }), 5476);
  EXPECT_EQ(ninth->GetStatus(), rsDraft);
  taxes_->Find<TVQ7Tax>(3)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { ninth->SetStatus(rsActive); }), 0);
  // A tax without an active rate of its own stays inactive.
  TVQ7Tax* bare = Tax(10, 10, rsDraft, false);
  taxes_->Find<TVQ7Tax>(4)->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { bare->SetStatus(rsActive); }), 5478);
}

TEST_F(TaxesTest, OperatingOrderBetweenNeighbours) {
  TVQ7Tax* a = Tax(1, 1, rsActive);
  TVQ7Tax* b = Tax(2, 2, rsActive);
  a->FFlags.Include(tfAddToPrice);
  EXPECT_EQ(CodeOf([&] { a->Validate(); }), 5470);
  EXPECT_EQ(CodeOf([&] { b->Validate(); }), 5471);
  // Setting the flag checks with the new value; moving checks the new place.
  EXPECT_EQ(CodeOf([&] { b->SetTaxFlag(tfAddToPrice, true); }), 0);
  EXPECT_EQ(CodeOf([&] { b->SetTaxFlag(tfAddToPrice, false); }), 5471);
  EXPECT_EQ(CodeOf([&] { a->SetTaxFlag(tfAddToPrice, false); }), 0);
  a->FFlags.Include(tfAddToPrice);
  b->FFlags.Exclude(tfAddToPrice);
  EXPECT_EQ(CodeOf([&] { a->SetPriority(3); }), 0);
  EXPECT_EQ(a->FPriority, 3);
  a->FFlags.Exclude(tfAddToPrice);
  EXPECT_EQ(CodeOf([&] { b->SetTaxFlag(tfAddToPrice, true); }), 5470);
  // IgnoreOtherTaxes never goes from on to off along the order.
  a->FFlags.Exclude(tfAddToPrice);
  EXPECT_EQ(CodeOf([&] { a->SetTaxFlag(tfIgnoreOtherTaxes, true); }), 5472);
  EXPECT_EQ(CodeOf([&] { b->SetTaxFlag(tfIgnoreOtherTaxes, true); }), 0);
  EXPECT_EQ(CodeOf([&] { a->SetTaxFlag(tfIgnoreOtherTaxes, true); }), 0);
  EXPECT_EQ(CodeOf([&] { b->SetTaxFlag(tfIgnoreOtherTaxes, false); }), 5473);
}

// The taxes are a priority collection: a new tax joins the end of the order
// whatever its neighbour's flags, and a move is checked at its new place.
TEST_F(TaxesTest, NewTaxJoinsTheEndAndAMoveIsCheckedAtItsNewPlace) {
  TVQ7Tax* a = Tax(1, 10, rsActive);
  TVQ7Tax* b = Tax(2, 20, rsActive);
  a->FFlags.Include(tfAddToPrice);
  b->FFlags.Include(tfAddToPrice);
  auto* order = dynamic_cast<TVQ7Taxes*>(taxes_);
  ASSERT_NE(order, nullptr);
  order->RebuildOrder();
  TVQ7Tax* c = nullptr;
  EXPECT_EQ(CodeOf([&] { c = static_cast<TVQ7Tax*>(taxes_->CreateItem(3)); }), 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->FPriority, 30);
  EXPECT_EQ(order->GetNextItem(b), c);
  // Off after an on: refused between a and b, and c keeps its place.
  EXPECT_EQ(CodeOf([&] { order->MoveBeforeItem(c, b, false); }), 5471);
  EXPECT_EQ(c->FPriority, 30);
  EXPECT_EQ(order->GetNextItem(b), c);
  // On at the front is allowed.
  c->FFlags.Include(tfAddToPrice);
  EXPECT_EQ(CodeOf([&] { order->MoveBeforeItem(c, a, false); }), 0);
  EXPECT_EQ(order->GetNextItem(c), a);
  EXPECT_LT(c->FPriority, a->FPriority);
}

TEST_F(TaxesTest, FlagPairings) {
  TVQ7Tax* t = Tax(1, 1);
  t->FFlags = TTaxFlags{tfPercentFromTotal};
  t->SetTaxFlag(tfIgnoreOtherTaxes, true);
  EXPECT_TRUE(t->FFlags.Contains(tfForEachDish));
  EXPECT_FALSE(t->FFlags.Contains(tfPercentFromTotal));
  EXPECT_EQ(CodeOf([&] { t->SetTaxFlag(tfForEachDish, false); }), 5474);
  EXPECT_EQ(CodeOf([&] { t->SetTaxFlag(tfPercentFromTotal, true); }), 5475);
}

TEST_F(TaxesTest, RateLifeCycle) {
  Tax(1, 1, rsActive, false);
  TTaxRateItem* first = Rate(10, 1, 1000, rsActive);
  TTaxRateItem* second = Rate(11, 1, 2000, rsActive);
  EXPECT_EQ(CodeOf([&] { first->SetStatus(rsDraft); }), 5480);
  EXPECT_EQ(CodeOf([&] { first->SetTaxRate(TPercent(1500)); }), 5480);
  first->SetStatus(rsDeleted);
  EXPECT_EQ(first->GetStatus(), rsDeleted);
  // The last active rate of an active tax stays.
  EXPECT_EQ(CodeOf([&] { second->SetStatus(rsDeleted); }), 5478);
  // A deleted rate that gets any new status comes back active.
  first->SetStatus(rsInactive);
  EXPECT_EQ(first->GetStatus(), rsActive);
  // A rate used by an active policy stays.
  auto* policy = Item<TTaxDishRule>(policies_, 1, [](TTaxDishRule* p) { p->FStatus = rsActive; });
  policy->GetRates()->SetValue(1, 11);
  EXPECT_EQ(CodeOf([&] { second->SetStatus(rsDeleted); }), 5481);
}

TEST_F(TaxesTest, FiscalGroupNeedsAnAnyPolicy) {
  auto* group = Item<TTaxDishType>(groups_, 1, [](TTaxDishType* g) {
    g->SetName(dynstr040("Food"));
    g->FCode = 1;
  });
  EXPECT_EQ(group->FTaxChar, 'A');
  auto* forOneType = Item<TTaxDishRule>(policies_, 1, [](TTaxDishRule* p) {
    p->FTaxDishType = TLinkToTaxDishType(1);
    p->FCOT = TCOT(5);
    p->FStatus = rsActive;
  });
  EXPECT_EQ(forOneType->FPaymentMethod.Value(), 4);
  EXPECT_EQ(CodeOf([&] { group->SetStatus(rsActive); }), 5483);
  Item<TTaxDishRule>(policies_, 2, [](TTaxDishRule* p) {
    p->FTaxDishType = TLinkToTaxDishType(1);
    p->FStatus = rsActive;
  });
  EXPECT_EQ(CodeOf([&] { group->SetStatus(rsActive); }), 0);
  EXPECT_EQ(policies_->Find<TTaxAnyRule>(2)->GetCaption(false), "[ANY CATEGORY, ANY TYPE]");
}

TEST_F(TaxesTest, ExemptionRulesAndCurrencies) {
  Tax(1, 1, rsActive);
  auto* rule = Item<TTaxPayRule>(exemptionRules_, 1, [](TTaxPayRule* r) { r->FCode = 1; });
  rule->SetUseRule(1, urExcluded);
  EXPECT_EQ(CodeOf([&] { rule->SetStatus(rsActive); }), 5482);
  Rate(5, 1, 0, rsActive);
  EXPECT_EQ(CodeOf([&] { rule->SetStatus(rsActive); }), 0);
  auto* exemption = Item<TTaxPayType>(exemptions_, 3, [](TTaxPayType* e) { e->FStatus = rsActive; });
  auto* currencies = Register(NewCurrencyCollection(kCurrenciesRefNo), kCurrenciesRefNo, "CURRENCIES");
  Item<TCurrency>(currencies, 1, [](TCurrency* c) {
    c->FTaxPayType = 3;
    c->FStatus = rsActive;
  });
  EXPECT_EQ(CodeOf([&] { exemption->SetStatus(rsInactive); }), 5487);
}

}  // namespace
}  // namespace vq::test

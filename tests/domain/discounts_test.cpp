// Discounts and markups: kinds, coupled flags, the sign of details, the slot
// rules of compositions and the completeness search over compositions.
#include <gtest/gtest.h>

#include "domain/money/discounts.h"
#include "domain/settings/filters.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

class DiscountsTest : public FoundFixture {
 protected:
  DiscountsTest() {
    discounts_ = Register(NewDiscountCollection(kDiscountsRefNo), kDiscountsRefNo, "DISCOUNTS");
    details_ = Register(NewDiscountCollection(kDiscountDetailsRefNo), kDiscountDetailsRefNo, "DISCOUNTDETAILS");
    compositions_ =
        Register(NewDiscountCollection(kDiscountCompositionsRefNo), kDiscountCompositionsRefNo, "DISCOUNTCOMPOSITIONS");
  }
  template <class K = TDiscountUsual>
  K* Discount(int32_t ident, const std::string& name) {
    auto* d = new K(ident);
    d->SetFlag(TReferentItem::rfLoading, true);
    EXPECT_TRUE(discounts_->Insert(d));
    d->SetName(dynstr040(name));
    d->FCode = ident;
    d->FExtCode = ident;
    d->SetFlag(TReferentItem::rfLoading, false);
    return d;
  }
  TDiscountDetail* Detail(int32_t ident, int32_t discount) {
    return Item<TDiscountDetail>(details_, ident,
                                 [&](TDiscountDetail* d) { d->FDiscount = TLinkToDiscount(discount); });
  }
  TDiscountComposition* Composition(int32_t ident, std::initializer_list<int32_t> slots) {
    return Item<TDiscountComposition>(compositions_, ident, [&](TDiscountComposition* c) {
      int32_t n = 1;
      for (int32_t v : slots) c->SetSlot(n++, TLinkToDiscountInComposition(v));
    });
  }
  TReferentCollection *discounts_, *details_, *compositions_;
};

TEST_F(DiscountsTest, KindsStartWithTheirValues) {
  TDiscountUsual usual;
  EXPECT_EQ(usual.FCountType, ctPercent);
  EXPECT_TRUE(usual.GetDiscFlag(dfOnOrder));
  EXPECT_EQ(usual.FMode, dmDiscount);
  TDiscountMarkup markup;
  EXPECT_EQ(markup.FMode, dmMarkup);
  EXPECT_EQ(markup.FDiscountObjectType, dotMarkup);
  EXPECT_EQ(markup.GetRealClass(), TDiscountMarkup::StaticClass());
  TDiscountUndistributedMarkup undistributed;
  EXPECT_EQ(undistributed.FDiscountObjectType, dotUndistrMarkup);
  TDiscountPayment* payment = Discount<TDiscountPayment>(1, "Pay");
  EXPECT_EQ(payment->FCountType, ctAmount);
  for (TDiscountFlag f : {dfOnOrder, dfOnSeat, dfAllowMultiple, dfActCharges, dfCombineWithAnyDisc})
    EXPECT_TRUE(payment->GetDiscFlag(f)) << int(f);
  EXPECT_EQ(CodeOf([&] { payment->SetStatus(rsActive); }), 0);
  // Other kinds need details (or a charge item) and an area.
  TDiscountUsual* plain = Discount(2, "Plain");
  EXPECT_EQ(CodeOf([&] { plain->SetStatus(rsActive); }), 5440);
  Detail(1, 2);
  plain->FFlags = TDiscountFlags();
  EXPECT_EQ(CodeOf([&] { plain->SetStatus(rsActive); }), 5441);
  plain->FFlags.Include(dfOnDish);
  EXPECT_EQ(CodeOf([&] { plain->SetStatus(rsActive); }), 0);
}

TEST_F(DiscountsTest, FlagCouplingTable) {
  struct Case {
    const char* name;
    std::initializer_list<TDiscountFlag> before;
    TDiscountFlag flag;
    bool on;
    std::initializer_list<TDiscountFlag> after;
  };
  const Case cases[] = {
      {"allow multiple",
       {dfUseMaxPercent, dfUseMaxAmount},
       dfAllowMultiple,
       true,
       {dfAllowMultiple, dfCombineWithAnyDisc}},
      {"combine on", {}, dfCombineWithAnyDisc, true, {dfCombineWithAnyDisc}},
      {"plain flag", {dfOnSeat}, dfNeedMan, true, {dfOnSeat, dfNeedMan}},
  };
  for (const Case& c : cases) {
    TDiscountUsual* d = Discount(10, "D");
    d->FFlags = TDiscountFlags(c.before);
    d->SetDiscFlag(c.flag, c.on);
    EXPECT_EQ(d->FFlags.Bits(), TDiscountFlags(c.after).Bits()) << c.name;
    discounts_->DeleteAndFree(d);
  }
  TDiscountUsual* d = Discount(11, "D");
  // Earnings are excluded only for an unfiscal operation.
  d->SetFlags(TDiscountFlags{dfExcludeFromEarnings, dfOnDish});
  EXPECT_FALSE(d->GetDiscFlag(dfExcludeFromEarnings));
  d->SetFlags(TDiscountFlags{dfExcludeFromEarnings, dfUnfiscalOperation});
  EXPECT_TRUE(d->GetDiscFlag(dfExcludeFromEarnings));
  // Combining off drops the surplus distribution; a distribution turns it on.
  d->SetSurplusDistrMode(mdmByTaxes);
  EXPECT_TRUE(d->GetDiscFlag(dfCombineWithAnyDisc));
  d->SetDiscFlag(dfCombineWithAnyDisc, false);
  EXPECT_EQ(d->FSurplusDistrMode, mdmNone);
  // A percent count type ends multiple use.
  d->FCountType = ctAmount;
  d->SetDiscFlag(dfAllowMultiple, true);
  d->SetCountType(ctPercent);
  EXPECT_FALSE(d->GetDiscFlag(dfAllowMultiple));
  // An edited markup keeps its combining flag; a charge item blocks dish and charges.
  TDiscountMarkup* m = Discount<TDiscountMarkup>(12, "M");
  m->SetDiscFlag(dfCombineWithAnyDisc, true);
  EXPECT_FALSE(m->GetDiscFlag(dfCombineWithAnyDisc));
  m->FFlags = TDiscountFlags{dfOnDish, dfActCharges};
  m->SetChargeMenuItem(TLinkToVQ7MenuItemUsual(5));
  EXPECT_FALSE(m->GetDiscFlag(dfOnDish));
  m->SetDiscFlag(dfOnDish, true);
  EXPECT_FALSE(m->GetDiscFlag(dfOnDish));
  EXPECT_THROW(d->SetChargeMenuItem(TLinkToVQ7MenuItemUsual(5)), EAssertionFailed);
}

TEST_F(DiscountsTest, ManualEntryRefusesAnAutomaticUsage) {
  auto* filters = Register(new TFilters(), kFiltersRefNo, "FILTERS");
  auto usage = [&](int32_t ident, int32_t discount, TFilterType kind, int32_t rule) {
    Item<TFilter>(filters, ident, [&](TFilter* f) {
      f->FParentObject = discount;
      f->FFilterType = kind;
      f->FMObject = rule;
      f->FPriority = ident;
    });
  };
  TDiscountUsual* d = Discount(20, "Manual");
  usage(1, 20, ftDiscount, 2);                     // another application rule
  usage(2, 21, ftDiscount, kApplyAutomatically);   // another discount
  usage(3, 20, ftParameter, kApplyAutomatically);  // another kind of usage
  EXPECT_EQ(CodeOf([&] { d->SetDiscFlag(dfManualEnterMode, true); }), 0);
  EXPECT_TRUE(d->GetDiscFlag(dfManualEnterMode));
  d->SetDiscFlag(dfManualEnterMode, false);
  usage(4, 20, ftDiscount, kApplyAutomatically);
  EXPECT_EQ(CodeOf([&] { d->SetDiscFlag(dfManualEnterMode, true); }), 5450);
  EXPECT_FALSE(d->GetDiscFlag(dfManualEnterMode));
  // The published flag goes the same way; turning it off is always allowed.
  const TPropInfo* prop = TDiscount::StaticClass()->FindProperty("ManualEnterMode");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(CodeOf([&] { SetOrdProp(d, prop, 1); }), 5450);
  d->FFlags.Include(dfManualEnterMode);
  EXPECT_EQ(CodeOf([&] { SetOrdProp(d, prop, 0); }), 0);
  EXPECT_FALSE(d->GetDiscFlag(dfManualEnterMode));
}

TEST_F(DiscountsTest, DetailSigns) {
  Discount(1, "Disc");
  Discount<TDiscountMarkup>(2, "Mark");
  TDiscountDetail* detail = Detail(1, 1);
  detail->SetDPercent(TPercent(1500));
  EXPECT_EQ(detail->FDPercent.Value(), -1500);
  EXPECT_EQ(CodeOf([&] { detail->SetDPercent(TPercent(15000)); }), 5433);
  EXPECT_EQ(detail->FDPercent.Value(), -1500);
  detail->SetAmount(TMoney(-300));
  EXPECT_EQ(detail->FAmount.Value(), -300);
  EXPECT_EQ(detail->GetCaption(false).substr(0, 7), "15.00 %");
  TDiscountDetail* up = Detail(2, 2);
  up->SetDPercent(TPercent(15000));
  EXPECT_EQ(up->FDPercent.Value(), 15000);
  // Moving a detail to a discount flips its values.
  up->FAmount = TMoney(250);
  up->SetDiscountLink(TLinkToDiscount(1));
  EXPECT_EQ(up->FDPercent.Value(), -15000);
  EXPECT_EQ(up->FAmount.Value(), -250);
  // While loading the value is stored as given.
  detail->SetFlag(TReferentItem::rfLoading, true);
  detail->SetDPercent(TPercent(700));
  EXPECT_EQ(detail->FDPercent.Value(), 700);
}

TEST_F(DiscountsTest, ModeChangeAndLastDetail) {
  TDiscountUsual* d = Discount(1, "Disc");
  TDiscountDetail* only = Detail(1, 1);
  EXPECT_EQ(CodeOf([&] { d->SetMode(dmMarkup); }), 5430);
  EXPECT_EQ(d->FMode, dmDiscount);
  EXPECT_EQ(CodeOf([&] { only->CheckDelete(); }), 0);
  d->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { only->CheckDelete(); }), 5444);
  // Deleting the detail runs the check.
  IsRefServer = true;  // items are deleted locally here
  EXPECT_EQ(CodeOf([&] { only->Delete(0, false); }), 5444);
  EXPECT_EQ(details_->Find(1), only);
  Detail(2, 1);
  EXPECT_EQ(CodeOf([&] { only->CheckDelete(); }), 0);
  TDiscountDetail* both = Detail(3, 1);
  both->FFlags = TDiscountDetailFlags{ddfFromAmount, ddfFromAmountEffectsExcess};
  both->FUseQntType = qtOnlyOne;
  EXPECT_EQ(CodeOf([&] { both->Validate(); }), 5443);
}

TEST_F(DiscountsTest, SetsMatchWithWildcards) {
  struct Case {
    std::vector<int32_t> a, b;
    bool match;
  };
  const Case cases[] = {{{1, 2}, {2, 1}, true},        {{1, 2}, {1, -1}, true},   {{1, 2}, {1, 3}, false},
                        {{1, 2}, {-1, -1}, true},      {{1, -1}, {2, 3}, false},  {{-1, 2}, {1, 2}, true},
                        {{1, 2, 3}, {3, -1, 1}, true}, {{1, 2}, {1, 2, 3}, false}};
  for (const Case& c : cases) EXPECT_EQ(DiscountSetsMatch(c.a, c.b), c.match);
}

TEST_F(DiscountsTest, CompletenessListsMissingPairs) {
  Discount(1, "A");
  Discount(2, "B");
  Discount(3, "C");
  TDiscountComposition* abc = Composition(1, {1, 2, 3});
  EXPECT_EQ(abc->MissingSubsets(), "[B,C], [A,C], [A,B]");
  EXPECT_EQ(CodeOf([&] { abc->Validate(); }), 5448);
  // {A, any} stands for {A, B} and {A, C}.
  Composition(2, {1, -1});
  EXPECT_EQ(abc->MissingSubsets(), "[B,C]");
  Composition(3, {3, 2});
  EXPECT_EQ(abc->MissingSubsets(), "");
  EXPECT_EQ(CodeOf([&] { abc->Validate(); }), 0);
  // {C, B} is the only pair that makes {A, B, C} reachable through B and C.
  EXPECT_EQ(CodeOf([&] { compositions_->Find<TDiscountComposition>(3)->CheckDelete(); }), 5449);
  IsRefServer = true;  // items are deleted locally here
  EXPECT_EQ(CodeOf([&] { compositions_->Find(3)->Delete(0, false); }), 5449) << "deleting runs the check";
  EXPECT_NE(compositions_->Find(3), nullptr);
  EXPECT_EQ(CodeOf([&] { abc->Delete(0, false); }), 0);
}

TEST_F(DiscountsTest, CompositionSlotsAndSets) {
  Discount(1, "A");
  Discount(2, "B");
  Discount<TDiscountMarkup>(3, "M");
  TDiscountUsual* combined = Discount(4, "C");
  combined->FFlags.Include(dfCombineWithAnyDisc);
  TDiscountComposition* ab = Composition(1, {1, 2});
  TDiscountComposition* ba = Composition(2, {2, 1});
  EXPECT_EQ(CodeOf([&] { ba->Validate(); }), 5446);
  EXPECT_EQ(CodeOf([&] { ab->SetSlot(4, TLinkToDiscountInComposition(1)); }), 5434);
  EXPECT_EQ(CodeOf([&] { ab->SetSlot(1, TLinkToDiscountInComposition(0)); }), 5435);
  EXPECT_EQ(CodeOf([&] { ab->SetSlot(3, TLinkToDiscountInComposition(3)); }), 5436);
  EXPECT_EQ(CodeOf([&] { ab->SetSlot(3, TLinkToDiscountInComposition(4)); }), 5437);
  ab->SetSlot(3, TLinkToDiscountInComposition(-1));
  EXPECT_EQ(ab->GetDiscountCount(), 3);
  ab->SetSlot(2, TLinkToDiscountInComposition(1));
  EXPECT_EQ(CodeOf([&] { ab->Validate(); }), 5445);
  // A discount in a composition may not start combining with any.
  TDiscountUsual* a = discounts_->Find<TDiscountUsual>(1);
  EXPECT_EQ(CodeOf([&] { a->SetDiscFlag(dfCombineWithAnyDisc, true); }), 5432);
  TDiscountComposition seq;
  seq.SetSlot(1, TLinkToDiscountInComposition(-1));
  seq.SetSlot(2, TLinkToDiscountInComposition(-1));
  seq.FDiscOp = ooSeqDiscount;
  EXPECT_EQ(CodeOf([&] { seq.Validate(); }), 5447);
}

}  // namespace
}  // namespace vq::test

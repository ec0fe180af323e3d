#include "check/bindingparts.h"

#include <gtest/gtest.h>

#include "checkrefs_fixture.h"
#include "checktestkinds.h"
#include "rtl/checkedint.h"

namespace vq::test {
namespace {

TTaxItem* AddTax(TTaxes& taxes, int32_t sifr, int64_t sum, bool added, int32_t uni) {
  auto* part = new TTaxItem;
  part->Sifr = sifr;
  part->Sum = TMoney(sum);
  part->SetUNI(uni);
  if (added) part->TaxFlags.Include(tfAddToPrice);
  taxes.Add(part);
  return part;
}

std::string Order(const TTaxes& taxes) {
  std::string text;
  for (int32_t i = 0; i < taxes.Count(); ++i) text += std::to_string(taxes.GetTax(i)->GetUNI());
  return text;
}

class TaxParts : public CheckRefsFixture {
 protected:
  TaxParts() {
    TReferentCollection* coll = NewCollection(kTaxesRefNo, "TAXES", TVQ7Tax::StaticClass());
    for (auto [ident, priority] : {std::pair{1, 1}, {2, 2}, {3, 3}})
      AddNamed<TVQ7Tax>(coll, ident, "Tax")->FPriority = priority;
  }
};

TEST_F(TaxParts, PartsAreOrderedByTheirTaxesPriorityInArrivalOrder) {
  struct Case {
    std::vector<int32_t> taxes;  // the tax of each part; parts are numbered 1, 2, ... as they come
    const char* order;
  };
  const Case cases[] = {
      {{2, 1, 2}, "213"},      // priorities 2, 1, 2: 1, then the two 2s as they came
      {{3, 2, 1}, "321"},      //
      {{1, 1, 1}, "123"},      //
      {{2, 9, 3, 1}, "2413"},  // a missing tax counts as priority 0
  };
  for (const auto& c : cases) {
    TTaxes taxes;
    int32_t uni = 1;
    for (int32_t tax : c.taxes) AddTax(taxes, tax, 0, false, uni++);
    EXPECT_EQ(Order(taxes), c.order);
  }
}

TEST_F(TaxParts, TotalsOfAllAddedAndIncludedParts) {
  TTaxes taxes;
  AddTax(taxes, 1, 150, false, 1);  // an included VAT
  AddTax(taxes, 2, 100, true, 2);   // an added service tax
  AddTax(taxes, 3, -20, true, 3);
  EXPECT_EQ(taxes.GetTaxTotal().Value(), 230);
  EXPECT_EQ(taxes.GetAddedTaxTotal().Value(), 80);
  EXPECT_EQ(taxes.GetIncludedTaxTotal().Value(), 150);
  AddTax(taxes, 1, INT64_MAX, false, 4);
  EXPECT_THROW(taxes.GetTaxTotal(), EIntOverflow);
}

TEST_F(TaxParts, RateFollowsTheRateItemOnlyOnTheFirstReadAfterAChange) {
  TReferentCollection* rates = NewCollection(kTaxRatesRefNo, "TAXRATES", TTaxRateItem::StaticClass());
  auto* rate = AddNamed<TTaxRateItem>(rates, 7, "Standard");
  rate->FTaxRate = TPercent(2000);
  TTaxItem part;
  part.SetTaxRate(TPercent(500));
  EXPECT_EQ(part.GetTaxRate().Value(), 500);
  part.SetTaxRateId(7);
  EXPECT_EQ(part.GetTaxRate().Value(), 2000);
  rate->FTaxRate = TPercent(1000);
  EXPECT_EQ(part.GetTaxRate().Value(), 2000);  // kept
  part.SetTaxRateId(7);
  EXPECT_EQ(part.GetTaxRate().Value(), 2000);  // the same id forgets nothing
  part.SetTaxRateId(0);
  part.SetTaxRateId(7);
  EXPECT_EQ(part.GetTaxRate().Value(), 1000);
}

TEST(BindingParts, ListsTakeOnlyBindingSubItems) {
  TTaxes taxes;
  EXPECT_THROW(taxes.Add(new TTestLine), EAssertionFailed);
  tDiscParts parts;
  auto* part = new TDiscPartItem;
  parts.Add(part);
  EXPECT_FALSE(part->GetNonZeroDisc());
  part->BonusSum = TMoney(5);
  EXPECT_TRUE(part->GetNonZeroBonus());
  EXPECT_EQ(part->GetBinding(), nullptr);
}

}  // namespace
}  // namespace vq::test

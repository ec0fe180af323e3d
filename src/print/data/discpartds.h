// Discount parts gathered per discount: "DiscTaxes" (per discount and dish,
// and on a fiscal document per combination of tax rates, with national and
// fiscal values; a currency printed as a discount is discount 1111) and
// "DishDiscountParts" (per dish line and discount line).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "print/data/vq7ds.h"

namespace vq {

class tPayBinding;

class TDiscTaxDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDiscTaxDataSet, Tvq7PDDataSet)

 public:
  TDiscTaxDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "DiscTaxes"; }
  // A discount part of a discount (not a charge) with an amount, or a
  // binding paid in a currency printed as a discount.
  bool FillRecord(TObject* item) override;

 private:
  // Moves to the row of the key (the binding's tax rates count on a fiscal
  // document) or writes a new one there.
  void FindOrAddRow(int32_t discount, int32_t dishUNI, const tPayBinding& binding);
  std::vector<int32_t> TaxRatesOf(const tPayBinding& binding) const;
  // Rows by key; the dataset never sorts, so rows keep their place.
  std::map<std::vector<int32_t>, int> rows_;
};

class TDishDiscountPartsDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDishDiscountPartsDataSet, Tvq7PDDataSet)

 public:
  TDishDiscountPartsDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "DishDiscountParts"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;

 private:
  std::map<std::pair<int32_t, int32_t>, int> rows_;
};

}  // namespace vq

// The amounts that fall on dish lines as receipt datasets: "Taxes" (one row
// per tax, rate and dish) and "Discounts" (one row per discount line, its
// amount gathered from the discount parts of a printed check's bindings; a
// currency printed as a discount shows there as discount 1111).
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "print/data/vq7ds.h"

namespace vq {

class TDiscountItem;
class TPayLine;

class TTaxDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TTaxDataSet, Tvq7PDDataSet)

 public:
  TTaxDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Taxes"; }
  // A tax part merged into the row of its tax, rate and dish.
  bool FillRecord(TObject* item) override;

 private:
  // Rows by (tax, rate, dish UNI); the dataset never sorts, so rows keep
  // their place across fills.
  std::map<std::tuple<int32_t, int64_t, int32_t>, int> rows_;
};

// The ident Discounts shows for a currency printed as a discount.
inline constexpr int32_t kPayAsDiscountIdent = 1111;

class TDiscountDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDiscountDataSet, Tvq7PDDataSet)

 public:
  TDiscountDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Discounts"; }
  // Discount lines (charge lines too) and currency lines printed as discounts.
  bool AcceptsItem(TObject* item) const override;
  // A discount line (on a printed check only a zero one that prints its
  // zero), a dish (its discounts are offered on), a discount part (added to
  // its line's row) or a currency line printed as a discount.
  bool FillRecord(TObject* item) override;

 private:
  void WriteDiscountCommon(TDiscountItem& discount);
  void WritePayAsDiscount(TPayLine& pay);
};

}  // namespace vq

// The parts that fall on a bound amount of a dish: tax parts, kept in the
// order their taxes apply, and discount parts. Both live in lists owned by
// a pay binding.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>

#include "check/checkitem.h"
#include "core/values/vqclass.h"
#include "domain/money/taxes.h"

namespace vq {

class tPayBinding;
class TDiscountItem;

class tBindingSubItem : public TCheckItem {
  VQ_OBJECT(tBindingSubItem, TCheckItem)

 public:
  tPayBinding* GetBinding() const { return FBinding; }
  void SetBinding(tPayBinding* binding) { FBinding = binding; }
  // Takes the binding's session.
  void SessionLoaded(TOrderSessions* root) override;

  TMoney Sum{0};

 protected:
  tPayBinding* FBinding = nullptr;
};

// Sub-items of one binding (given at construction, not owned).
class tBindingSubItems : public TCheckItemList {
  VQ_OBJECT(tBindingSubItems, TCheckItemList)

 public:
  explicit tBindingSubItems(tPayBinding* binding = nullptr) : FBinding(binding) {}
  tPayBinding* GetBinding() const { return FBinding; }
  // An added item must be a binding sub-item and joins the binding.
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // Every item joins the binding, then binds.
  void SessionLoaded(TOrderSessions* root) override;
  // Sum of the discount parts whose discount line's discount is no charge
  // realised as a menu item; with onlyNegative only the parts below 0.
  TMoney GetDistrDiscounts(bool onlyNegative = false) const;
  // The same over markups (discounts of mode dmMarkup) only.
  TMoney GetDistrMarkups() const;

 private:
  tPayBinding* FBinding;
};

class TTaxItem : public tBindingSubItem {
  VQ_OBJECT(TTaxItem, tBindingSubItem)

 public:
  static std::string GetCollectionName() { return "TaxParts"; }
  int32_t GetRefColNum() const override { return kTaxesRefNo; }
  // The tax (collection 33) without waiting; null when missing.
  TVQ7Tax* GetTax() const;
  // With a TaxRateId, the first read after it changed takes the rate of
  // that tax-rate item (collection 36) and keeps it.
  TPercent GetTaxRate() const;
  void SetTaxRate(TPercent value) { FTaxRate = value; }
  int32_t GetTaxRateId() const { return FTaxRateId; }
  // A different value forgets the kept rate.
  void SetTaxRateId(int32_t value);
  bool IsAddedToPrice() const { return TaxFlags.Contains(tfAddToPrice); }

  TMoney BaseForTax{0};
  TTaxFlags TaxFlags;
  TMoney NationalSum{0};

 private:
  mutable TPercent FTaxRate{0};
  int32_t FTaxRateId = 0;
  mutable bool FRateTaken = false;
};

// The tax parts of a binding, in the order their taxes apply.
class TTaxes : public tBindingSubItems {
  VQ_OBJECT(TTaxes, tBindingSubItems)

 public:
  using tBindingSubItems::tBindingSubItems;
  TTaxItem* GetTax(int32_t index) const;
  // Inserts before the first part whose tax has a higher Priority; equal
  // priorities keep their arrival order (a part without a tax counts 0).
  TDrawItem* AddItem(TDrawItem* item) override;
  // Sums of Sum: all parts, those added to the price, the included ones
  // (overflow raises).
  TMoney GetTaxTotal() const;
  TMoney GetAddedTaxTotal() const;
  TMoney GetIncludedTaxTotal() const;
};

class TDiscPartItem : public tBindingSubItem {
  VQ_OBJECT(TDiscPartItem, tBindingSubItem)

 public:
  static std::string GetCollectionName() { return "DiscParts"; }
  int32_t GetRefColNum() const override;
  bool GetNonZeroDisc() const { return Sum.Value() != 0; }
  bool GetNonZeroBonus() const { return BonusSum.Value() != 0; }
  TDiscountItem* GetDiscLine() const { return FDiscLine; }
  // Finds the discount line of DiscLineUNI: among the binding's dish's
  // discounts, then its combo dish's, then the whole check; Sifr follows.
  void SessionLoaded(TOrderSessions* root) override;

  int32_t DiscLineUNI = 0;
  TQuantity DiscountQnt{0};
  TMoney BonusSum{0};
  TMoney CalcSum{0};

 private:
  TDiscountItem* FDiscLine = nullptr;
};

class tDiscParts : public tBindingSubItems {
  VQ_OBJECT(tDiscParts, tBindingSubItems)

 public:
  using tBindingSubItems::tBindingSubItems;
};

}  // namespace vq

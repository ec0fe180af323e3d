#include "check/bindingparts.h"

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "domain/money/discounts.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

TReferentItem* FindLoadedItem(int32_t refNo, int32_t ident) {
  if (ident == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(refNo);
  return coll ? coll->Find(ident) : nullptr;
}

}  // namespace

void tBindingSubItems::OnChange(TChangeKind kind, TDrawItem* item) {
  if (kind == ckAdded) {
    auto* sub = ObjectAs<tBindingSubItem>(item);
    if (!sub) throw EAssertionFailed("", "Check", __LINE__);
    sub->SetBinding(FBinding);
  }
  TCheckItemList::OnChange(kind, item);
}

void tBindingSubItems::SessionLoaded(TOrderSessions* root) {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (auto* sub = ObjectAs<tBindingSubItem>(Items(i))) sub->SetBinding(FBinding);
  TCheckItemList::SessionLoaded(root);
}

void tBindingSubItem::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  if (FBinding) SetSession(FBinding->GetSession());
}

TMoney tBindingSubItems::GetDistrMarkups() const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    auto* part = ObjectAs<TDiscPartItem>(Items(i));
    TDiscountItem* line = part ? part->GetDiscLine() : nullptr;
    TDiscount* discount = line ? line->GetDiscount() : nullptr;
    if (!discount || discount->FChargeMenuItem.Value() != 0 || !discount->IsMarkup()) continue;
    sum = CheckedAdd(sum, part->Sum.Value());
  }
  return TMoney(sum);
}

TMoney tBindingSubItems::GetDistrDiscounts(bool onlyNegative) const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    auto* part = ObjectAs<TDiscPartItem>(Items(i));
    TDiscountItem* line = part ? part->GetDiscLine() : nullptr;
    TDiscount* discount = line ? line->GetDiscount() : nullptr;
    if (!discount || discount->FChargeMenuItem.Value() != 0) continue;
    if (onlyNegative && part->Sum.Value() >= 0) continue;
    sum = CheckedAdd(sum, part->Sum.Value());
  }
  return TMoney(sum);
}

void TDiscPartItem::SessionLoaded(TOrderSessions* root) {
  tBindingSubItem::SessionLoaded(root);
  if (FDiscLine && FDiscLine->GetUNI() == DiscLineUNI) return;
  FDiscLine = nullptr;
  TDish* dish = FBinding ? FBinding->GetDish() : nullptr;
  if (dish && DiscLineUNI != 0) {
    FDiscLine = ObjectAs<TDiscountItem>(dish->GetDiscounts()->FindByUNI(DiscLineUNI));
    if (!FDiscLine && dish->GetComboDish())
      FDiscLine = ObjectAs<TDiscountItem>(dish->GetComboDish()->GetDiscounts()->FindByUNI(DiscLineUNI));
  }
  if (!FDiscLine && root && DiscLineUNI != 0) FDiscLine = ObjectAs<TDiscountItem>(root->FindAnywhere(DiscLineUNI));
  Sifr = FDiscLine ? FDiscLine->Sifr : 0;
}

TVQ7Tax* TTaxItem::GetTax() const { return ObjectAs<TVQ7Tax>(FindLoadedItem(kTaxesRefNo, Sifr)); }

TPercent TTaxItem::GetTaxRate() const {
  if (FTaxRateId != 0 && !FRateTaken) {
    FRateTaken = true;
    if (auto* rate = ObjectAs<TTaxRateItem>(FindLoadedItem(kTaxRatesRefNo, FTaxRateId))) FTaxRate = rate->FTaxRate;
  }
  return FTaxRate;
}

void TTaxItem::SetTaxRateId(int32_t value) {
  if (value != FTaxRateId) FRateTaken = false;
  FTaxRateId = value;
}

TTaxItem* TTaxes::GetTax(int32_t index) const { return ObjectAs<TTaxItem>(Items(index)); }

TDrawItem* TTaxes::AddItem(TDrawItem* item) {
  auto priorityOf = [](TDrawItem* part) {
    auto* tax = ObjectAs<TTaxItem>(part);
    TVQ7Tax* reference = tax ? tax->GetTax() : nullptr;
    return reference ? reference->FPriority : 0;
  };
  const int32_t priority = priorityOf(item);
  TDrawItem* added = tBindingSubItems::AddItem(item);
  // Move it up in front of the first part of a higher priority.
  TCollectionItem* holder = GetColl()->Items(GetColl()->Count() - 1);
  for (int32_t i = 0, n = Count() - 1; i < n; ++i)
    if (priorityOf(Items(i)) > priority) {
      holder->SetIndex(i);
      break;
    }
  return added;
}

TMoney TTaxes::GetTaxTotal() const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TTaxItem* tax = GetTax(i)) sum = CheckedAdd(sum, tax->Sum.Value());
  return TMoney(sum);
}

TMoney TTaxes::GetAddedTaxTotal() const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TTaxItem* tax = GetTax(i); tax && tax->IsAddedToPrice()) sum = CheckedAdd(sum, tax->Sum.Value());
  return TMoney(sum);
}

TMoney TTaxes::GetIncludedTaxTotal() const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TTaxItem* tax = GetTax(i); tax && !tax->IsAddedToPrice()) sum = CheckedAdd(sum, tax->Sum.Value());
  return TMoney(sum);
}

int32_t TDiscPartItem::GetRefColNum() const { return kDiscountsRefNo; }

VQ_BEGIN_CLASS(tBindingSubItem)
VQ_PROP(Sum, &Self::Sum, &Self::Sum);
VQ_END_CLASS

VQ_BEGIN_CLASS(tBindingSubItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTaxItem)
VQ_PROP(BaseForTax, &Self::BaseForTax, &Self::BaseForTax);
VQ_PROP(TaxRate, &Self::GetTaxRate, &Self::SetTaxRate);
VQ_PROP(TaxRateId, &Self::GetTaxRateId, &Self::SetTaxRateId);
VQ_PROP(TaxFlags, &Self::TaxFlags, &Self::TaxFlags);
VQ_PROP(NationalSum, &Self::NationalSum, &Self::NationalSum);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTaxes)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscPartItem)
VQ_PROP(DiscLineUNI, &Self::DiscLineUNI, &Self::DiscLineUNI);
VQ_PROP(DiscountQnt, &Self::DiscountQnt, &Self::DiscountQnt);
VQ_PROP(BonusSum, &Self::BonusSum, &Self::BonusSum);
VQ_PROP(NonZeroDisc, &Self::GetNonZeroDisc, nullptr);
VQ_PROP(NonZeroBonus, &Self::GetNonZeroBonus, nullptr);
VQ_PROP(CalcSum, &Self::CalcSum, &Self::CalcSum);
VQ_END_CLASS

VQ_BEGIN_CLASS(tDiscParts)
VQ_END_CLASS

}  // namespace vq

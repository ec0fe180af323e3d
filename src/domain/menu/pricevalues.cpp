#include "domain/menu/pricevalues.h"

#include <limits>

#include "refs/items/refregistry.h"

namespace vq {

namespace {

// Local collections take every positive ident.
void OpenIdentRange(TReferentCollection* c) { c->SetIdentRange(1, std::numeric_limits<int32_t>::max()); }

}  // namespace

VQ_BEGIN_CLASS(TPriceValueItem)
VQ_PROP(PriceValue, &Self::FPriceValue, &Self::FPriceValue);
VQ_END_CLASS

TPriceValues::TPriceValues() : TReferentCollection(TPriceValueItem::StaticClass(), 256, 256) { OpenIdentRange(this); }

VQ_BEGIN_CLASS(TPriceValues)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLocalPricesItem)
VQ_END_CLASS

TLocalPricesColl::TLocalPricesColl() : TReferentCollection(TLocalPricesItem::StaticClass(), 64, 64) {
  OpenIdentRange(this);
  Indexes().SetSecondaryOrderCount(1);
}

VQ_BEGIN_CLASS(TLocalPricesColl)
VQ_END_CLASS

TCommonPriceValue* FindLocalPrice(int32_t object, int32_t priceType, TPriceSpecies species) {
  TReferentCollection* local = CollectionByRefNo(kLocalPricesRefNo);
  if (local == nullptr || !local->IsLoaded()) return nullptr;
  return ObjectAs<TCommonPriceValue>(local->FindBySecondaryKey(PriceKey(priceType, object, species), 0, INT32_MIN));
}

VQ_BEGIN_CLASS(TCustomLocalRestsItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLocalRestsItem)
VQ_PROP(RestaurantID, &Self::FRestaurantID, &Self::FRestaurantID);
VQ_PROP(MenuItemID, &Self::FMenuItemID, &Self::FMenuItemID);
VQ_PROP(Quantity, &Self::FQuantity, &Self::FQuantity);
VQ_PROP(Weight, &Self::FWeight, &Self::FWeight);
VQ_PROP(DateTime, &Self::FDateTime, &Self::FDateTime);
VQ_PROP(AuthorID, &Self::FAuthorID, &Self::FAuthorID);
VQ_PROP(IsQntRest, &Self::FIsQntRest, &Self::FIsQntRest);
VQ_PROP(MinRestWarningPrinted, &Self::FMinRestWarningPrinted, &Self::FMinRestWarningPrinted);
VQ_PROP(ReasonID, &Self::FReasonID, &Self::FReasonID);
VQ_PROP(iCommonShift, &Self::FiCommonShift, &Self::FiCommonShift);
VQ_END_CLASS

void TLocalRestsItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.clear();
  for (int32_t value : {FRestaurantID.Value(), FMenuItemID.Value()})
    for (int shift = 0; shift < 32; shift += 8) key += char((uint32_t(value) >> shift) & 0xFF);
}

TLocalRestsColl::TLocalRestsColl() : TReferentCollection(TLocalRestsItem::StaticClass(), 64, 64) {
  OpenIdentRange(this);
  Indexes().SetSecondaryOrderNames({"RestaurantID, MenuItemID"});
}

VQ_BEGIN_CLASS(TLocalRestsColl)
VQ_END_CLASS

}  // namespace vq

#include "inspector/prices/pricecolumns.h"

#include "domain/menu/pricevalues.h"
#include "inspector/prices/pricerows.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

// As deep as the price look-up follows parent types.
constexpr int kMaxParentLevels = 254;

void IndexByObject(int32_t refNo, std::unordered_map<int32_t, std::vector<TCommonPriceValue*>>& index) {
  TReferentCollection* collection = CollectionByRefNo(refNo);
  if (collection == nullptr || !collection->IsLoaded()) return;
  // Items taken out of the key index for a change are not found by key either.
  auto* prices = dynamic_cast<TPrices*>(collection);
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    TReferentItem* item = collection->Item(i);
    auto* price = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(item));
    if (price == nullptr || (prices != nullptr && prices->IsOutOfIndex(item))) continue;
    index[price->FObjectID.Value()].push_back(price);
  }
}

}  // namespace

TPriceTable::TPriceTable() {
  IndexByObject(kPricesRefNo, prices_);
  IndexByObject(kLocalPricesRefNo, local_);
}

TCommonPriceValue* TPriceTable::FindIn(const TByObject& index, int32_t object, int32_t priceType,
                                       TPriceSpecies species) {
  auto it = index.find(object);
  if (it == index.end()) return nullptr;
  for (TCommonPriceValue* price : it->second)
    if (price->FPriceType.Value() == priceType && price->FSpecies == species) return price;
  return nullptr;
}

TCommonPriceValue* TPriceTable::Find(int32_t object, int32_t priceType, TPriceSpecies species) const {
  return FindIn(prices_, object, priceType, species);
}

TCommonPriceValue* TPriceTable::FindLocal(int32_t object, int32_t priceType, TPriceSpecies species) const {
  return FindIn(local_, object, priceType, species);
}

std::string TPriceTable::ValueText(const TReferentItem* item, TPriceType* type, TPriceSpecies species) const {
  if (item == nullptr || type == nullptr) return {};
  const int32_t object = item->GetIdent();
  int64_t value = kNoPrice;
  TPriceModifiers modifiers;
  TCommonPriceValue* price = Find(object, type->GetIdent(), species);
  int levels = 0;
  for (TPriceType* parent = price ? nullptr : type->GetParent(); parent && levels <= kMaxParentLevels;
       parent = parent->GetParent(), ++levels)
    if ((price = Find(object, parent->GetIdent(), species)) != nullptr) break;
  if (price != nullptr) {
    value = price->GetValue().Value();
    modifiers = price->GetModifiers();
  }
  if (value == kNoPrice && type->FAllowOverridings)
    if (TCommonPriceValue* local = FindLocal(object, type->GetIdent(), species)) value = local->FValue.Value();
  return PriceRowText(value, modifiers);
}

}  // namespace vq

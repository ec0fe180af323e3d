// The collection's side of its indexes and secondary orders.
#include <memory>

#include "core/system/errors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refindex.h"
#include "refs/server/locklist.h"

namespace vq {

namespace {

tErrorDescr eSecondaryDuplicate{
    .Code = 399,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Secondary order [%s] duplication for item %s(%s) and %s(%s) in collection %s"};
tErrorDescr eIllegalParent{
    .Code = 441, .NoLastError = 1, .Format = "Illegal parent ID %d (%s) for child ID %d (%s). Parent not found."};

constexpr const char* kRefIndexesUnit = "STANDART/referent";

}  // namespace

void TReferentCollection::AddIndex(TRefCollectionIndex* index) {
  if (!Indexes) Indexes = std::make_unique<TRefCollectionIndexList>();
  Indexes->Add(index);
}

void TReferentCollection::SetSecondaryOrderCount(int32_t count) {
  if (count < 0) AssertFailed("Negative secondary order count", kRefIndexesUnit, 7756);
  for (int32_t type = 0; type < count; ++type)
    if (GetSecondaryOrder(type) == nullptr) new TSecondaryOrder(this, type);
  if (!Indexes) return;
  for (int32_t i = Indexes->Count() - 1; i >= 0; --i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(Indexes->At(i));
    if (order != nullptr && order->OrderType >= count) Indexes->FreeAt(i);
  }
}

void TReferentCollection::SetSecondaryOrderNames(const std::vector<std::string>& names) {
  SetSecondaryOrderCount(static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) GetSecondaryOrder(static_cast<int32_t>(i))->OrderName = names[i];
}

TSecondaryOrder* TReferentCollection::GetSecondaryOrder(int32_t orderType) const {
  if (!Indexes) return nullptr;
  for (int32_t i = Indexes->Count() - 1; i >= 0; --i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(Indexes->At(i));
    if (order != nullptr && order->OrderType == orderType) return order;
  }
  return nullptr;
}

int32_t TReferentCollection::GetSecondaryOrderCount() const {
  int32_t n = 0;
  if (Indexes)
    for (int32_t i = 0; i < Indexes->Count(); ++i) n += dynamic_cast<TSecondaryOrder*>(Indexes->At(i)) != nullptr;
  return n;
}

TRefCollectionIndex* TReferentCollection::GetIndexForProperty(TReferentCollection* collection, std::string_view name,
                                                              bool mustExist) {
  if (collection == nullptr)
    AssertFailed("No collection on setting property " + std::string(name), kRefIndexesUnit, 7721);
  if (collection->Indexes)
    for (int32_t i = 0; i < collection->Indexes->Count(); ++i)
      if (collection->Indexes->At(i)->ServesProperty(name)) return collection->Indexes->At(i);
  if (mustExist) AssertFailed(collection->GetDebugName() + "." + std::string(name), kRefIndexesUnit, 7729);
  return nullptr;
}

void TReferentCollection::AddToIndexes(TReferentItem* item) {
  if (!Indexes || item == nullptr) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i) Indexes->At(i)->Place(item);
}

void TReferentCollection::RemoveFromIndexes(TReferentItem* item, bool all) {
  if (!Indexes || item == nullptr) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i) {
    TRefCollectionIndex* index = Indexes->At(i);
    if (all || dynamic_cast<TSecondaryOrder*>(index) != nullptr) index->RemoveItem(item);
  }
}

void TReferentCollection::RebuildIndexes() {
  if (!Indexes) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i) Indexes->At(i)->Rebuild();
}

void TReferentCollection::RebuildSecondaryOrders() {
  if (!Indexes) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i)
    if (auto* order = dynamic_cast<TSecondaryOrder*>(Indexes->At(i))) order->CheckOrder();
}

void TReferentCollection::CheckSecondaryKeys(TReferentItem* item) {
  if (!Indexes || item == nullptr) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(Indexes->At(i));
    if (order == nullptr || !order->AcceptsItem(item)) continue;
    int32_t position;
    if (!order->Search(item, position)) continue;
    TReferentItem* found = order->ItemAt(position);
    if (found == item) continue;
    std::string key;
    item->GetSecondaryKey(order->OrderType, key);
    SecondaryOrderDuplicateError(order, key, found, item);
  }
}

void TReferentCollection::SecondaryOrderDuplicateError(TSecondaryOrder* order, const std::string&, TReferentItem* found,
                                                       TReferentItem* item) {
  RaiseRefError(eSecondaryDuplicate, {order->GetName(), item->GetItemName(), item->GetCodeStr(), found->GetItemName(),
                                      found->GetCodeStr(), GetCollectionName()});
}

TReferentItem* TReferentCollection::FindBySecondaryKey(std::string_view key, int32_t orderType, int32_t excludedIdent) {
  if (!Loaded) AssertFailed("Collection " + Name + " was not loaded, can not use secondary key", kRefIndexesUnit, 8014);
  TSecondaryOrder* order = GetSecondaryOrder(orderType);
  if (order == nullptr) return nullptr;
  TReferentItem* item = nullptr;
  if (!order->FindItem(key, item)) return nullptr;
  return item->GetIdent() == excludedIdent ? nullptr : item;
}

void TReferentCollection::CheckParentLinks(TReferentCollection* classifier) {
  if (!Indexes) return;
  for (int32_t i = 0; i < Indexes->Count(); ++i) {
    auto* linked = dynamic_cast<IIndexWithClassifier*>(Indexes->At(i));
    if (linked == nullptr || linked->GetClassifier() != classifier) continue;
    for (int32_t j = 0; j < Count; ++j) {
      auto* item = static_cast<TReferentItem*>(At(j));
      TReferentItem* parent = nullptr;
      const int32_t link = linked->GetParentLink(item, parent);
      if (link != 0 && parent == nullptr)
        ProcessErrorDescr(eIllegalParent,
                          {link, classifier->GetCollectionName(), item->GetIdent(), GetCollectionName()});
    }
  }
}

// --- lock lists of the stations

TLockList* TReferentCollection::GetOwnerLocks(const std::string& station, bool create) {
  const std::string owner = UpperCase(station);
  for (auto& [name, list] : OwnerLocks)
    if (name == owner) return list.get();
  if (!create) return nullptr;
  OwnerLocks.emplace_back(owner, std::make_unique<TLockList>(this));
  return OwnerLocks.back().second.get();
}

void TReferentCollection::FreeOwnerLocks(const std::string& station) {
  const std::string owner = UpperCase(station);
  std::erase_if(OwnerLocks, [&](const auto& entry) { return entry.first == owner; });
}

}  // namespace vq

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

// --- the index part

void TRefCollectionIndexList::ClearAll() {
  for (TRefCollectionIndex* index : list_) index->Clear();
}

[[gnu::hot]] void TRefCollectionIndexList::Place(TReferentItem* item) {
  if (item == nullptr) return;
  for (int32_t i = 0; i < Count(); ++i) At(i)->Place(item);
}

void TRefCollectionIndexList::RemoveItem(TReferentItem* item, bool all) {
  if (item == nullptr) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TRefCollectionIndex* index = At(i);
    if (all || dynamic_cast<TSecondaryOrder*>(index) != nullptr) index->RemoveItem(item);
  }
}

void TRefCollectionIndexList::RebuildAll() {
  for (int32_t i = 0; i < Count(); ++i) At(i)->Rebuild();
}

void TRefCollectionIndexList::CheckOrders() {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* order = dynamic_cast<TSecondaryOrder*>(At(i))) order->CheckOrder();
}

void TRefCollectionIndexList::SetSecondaryOrderCount(int32_t count) {
  if (count < 0) AssertFailed("Negative secondary order count", kRefIndexesUnit, 7756);
  for (int32_t type = 0; type < count; ++type)
    if (GetSecondaryOrder(type) == nullptr) new TSecondaryOrder(&owner_, type);
  for (int32_t i = Count() - 1; i >= 0; --i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(At(i));
    if (order != nullptr && order->OrderType >= count) FreeAt(i);
  }
}

void TRefCollectionIndexList::SetSecondaryOrderNames(const std::vector<std::string>& names) {
  SetSecondaryOrderCount(static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) GetSecondaryOrder(static_cast<int32_t>(i))->OrderName = names[i];
}

TSecondaryOrder* TRefCollectionIndexList::GetSecondaryOrder(int32_t orderType) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(At(i));
    if (order != nullptr && order->OrderType == orderType) return order;
  }
  return nullptr;
}

int32_t TRefCollectionIndexList::GetSecondaryOrderCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) n += dynamic_cast<TSecondaryOrder*>(At(i)) != nullptr;
  return n;
}

TRefCollectionIndex* TRefCollectionIndexList::ForProperty(std::string_view name, bool mustExist) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (At(i)->ServesProperty(name)) return At(i);
  if (mustExist) AssertFailed(owner_.GetDebugName() + "." + std::string(name), kRefIndexesUnit, 7729);
  return nullptr;
}

void TRefCollectionIndexList::CheckParentLinks(TReferentCollection* classifier) const {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* linked = dynamic_cast<IIndexWithClassifier*>(At(i));
    if (linked == nullptr || linked->GetClassifier() != classifier) continue;
    for (int32_t j = 0; j < owner_.GetCount(); ++j) {
      TReferentItem* item = owner_.Item(j);
      TReferentItem* parent = nullptr;
      const int32_t link = linked->GetParentLink(item, parent);
      if (link != 0 && parent == nullptr)
        ProcessErrorDescr(eIllegalParent,
                          {link, classifier->GetCollectionName(), item->GetIdent(), owner_.GetCollectionName()});
    }
  }
}

// --- the collection's side

TRefCollectionIndexList* TReferentCollection::GetIndexes() const {
  return IndexList->Used() ? IndexList.get() : nullptr;
}

[[gnu::hot]] void TReferentCollection::AddToIndexes(TReferentItem* item) { IndexList->Place(item); }

void TReferentCollection::RemoveFromIndexes(TReferentItem* item, bool all) { IndexList->RemoveItem(item, all); }

void TReferentCollection::RebuildIndexes() { IndexList->RebuildAll(); }

void TReferentCollection::CheckSecondaryKeys(TReferentItem* item) {
  if (item == nullptr) return;
  for (int32_t i = 0; i < IndexList->Count(); ++i) {
    auto* order = dynamic_cast<TSecondaryOrder*>(IndexList->At(i));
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
  TSecondaryOrder* order = IndexList->GetSecondaryOrder(orderType);
  if (order == nullptr) return nullptr;
  TReferentItem* item = nullptr;
  if (!order->FindItem(key, item)) return nullptr;
  return item->GetIdent() == excludedIdent ? nullptr : item;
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

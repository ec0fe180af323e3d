#include "refedit/transfer/moving.h"

#include "domain/model/prioritycollection.h"
#include "refs/items/prioritycol.h"
#include "refs/items/referent.h"

namespace vq {

TReferentItem* PriorityNeighbour(TReferentCollection* collection, TReferentItem* item, bool next,
                                 const std::function<bool(TReferentItem*)>& shown) {
  auto* priority = dynamic_cast<TCustomPriorityCollection*>(collection);
  if (priority == nullptr || item == nullptr) return nullptr;
  TReferentItem* at = item;
  // Bounded by the collection's size, whatever the order hands back.
  for (int32_t steps = priority->GetCount(); steps >= 0; --steps) {
    at = next ? priority->GetNextItem(at) : priority->GetPrevItem(at);
    if (at == nullptr || at == item) return nullptr;
    if (!shown || shown(at)) return at;
  }
  return nullptr;
}

void PlaceInPriorityOrder(TReferentItem* item, TReferentItem* target) {
  if (item == nullptr) return;
  auto* priority = dynamic_cast<TCustomPriorityCollection*>(item->GetCollection());
  if (priority == nullptr) return;
  if (target != nullptr && target->GetCollection() != item->GetCollection()) return;
  priority->RequestMoveBefore(item, target);
}

int PriorityPosition(TReferentItem* item) {
  auto* priority = item != nullptr ? dynamic_cast<TCustomPriorityCollection*>(item->GetCollection()) : nullptr;
  return priority != nullptr ? priority->IndexInOrder(item) : -1;
}

bool KeepsDefaultItemFirst(TReferentCollection* collection) {
  auto* priority = dynamic_cast<TPriorityCollection*>(collection);
  return priority != nullptr && !priority->DefaultsOff() && !priority->DefaultIsSoftLock();
}

bool IsGroupDefaultItem(TReferentItem* item) {
  auto* priority = item != nullptr ? dynamic_cast<TPriorityCollection*>(item->GetCollection()) : nullptr;
  return priority != nullptr && priority->IsDefaultItem(item);
}

}  // namespace vq

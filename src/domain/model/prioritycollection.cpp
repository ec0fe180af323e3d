#include "domain/model/prioritycollection.h"

#include "refs/sync/transactions.h"

#include "core/text/localize.h"
#include "domain/model/basetypes.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eReplaceDefault{
    .Code = 536, .Raise = 1, .NoLastError = 1, .Format = "Can not replace default item '%s' with item '%s'.%s"};

VQ_BEGIN_CLASS(TPriorityCollection)
VQ_END_CLASS

bool TPriorityCollection::TakesPartInDefaults(TReferentItem* item) {
  const TPropInfo* status = TReferentItem::FindItemProperty(item->ClassType(), "Status");
  return status == nullptr || GetOrdProp(item, status) != rsDeleted;
}

TReferentItem* TPriorityCollection::GroupDefault(TReferentItem* item, TReferentItem* except) {
  if (item == nullptr) return nullptr;
  for (TReferentItem* x : GetOrder().Items)
    if (x != except && SameGroup(x, item) && TakesPartInDefaults(x)) return x;
  return nullptr;
}

bool TPriorityCollection::IsDefaultItem(TReferentItem* item) {
  return !DefaultsOff() && item != nullptr && item->GetCollection() == this && GroupDefault(item, nullptr) == item;
}

bool TPriorityCollection::CanReplaceDefault(TReferentItem*, TReferentItem*, std::string& reason) {
  reason.clear();
  return !ReplaceRefused();
}

void TPriorityCollection::CheckReplaceDefault(TReferentItem* oldDefault, TReferentItem* newDefault) {
  std::string reason;
  if (CanReplaceDefault(newDefault, oldDefault, reason)) return;
  ProcessErrorDescr(eReplaceDefault,
                    {oldDefault ? oldDefault->GetItemName() : std::string(),
                     newDefault ? newDefault->GetItemName() : std::string("<Unknown>"), " " + Translate(reason)});
}

void TPriorityCollection::HandOverDefault(TReferentItem* item, bool forced) {
  TReferentItem* candidate = GroupDefault(item, item);
  if (forced || candidate) CheckReplaceDefault(item, candidate);
  if (forced) DefaultChanged(candidate);
}

void TPriorityCollection::BeforePriorityMove(TReferentItem* item, TReferentItem* target) {
  inherited::BeforePriorityMove(item, target);
  if (DefaultsOff() || item == nullptr) return;
  TReferentItem* current = GroupDefault(target ? target : item, nullptr);
  TReferentItem* newDefault = nullptr;
  if (target != nullptr && target == current && item != current && IndexInOrder(item) > IndexInOrder(target)) {
    CheckReplaceDefault(current, item);
    newDefault = item;
  } else if (item == current) {
    HandOverDefault(item, false);
    newDefault = GroupDefault(item, item);
  } else {
    return;
  }
  DefaultChanged(newDefault);
}

void TPriorityCollection::AtDelete(int32_t index) {
  auto* item = static_cast<TReferentItem*>(At(index));
  // A rollback takes the collection back to before its transaction, where the
  // defaults were settled: undoing a new default item hands nothing over (and
  // must not be refused on its way out).
  if (!freeing_ && IsLoaded() && item != nullptr && !item->HasFlag(TReferentItem::rfLoading) &&
      !IsRefTransactionRollingBack() && IsDefaultItem(item))
    HandOverDefault(item, true);
  inherited::AtDelete(index);
}

void TPriorityCollection::FreeAll() {
  RestoreOnExit<bool> freeing(freeing_, true);
  inherited::FreeAll();
}

}  // namespace vq

#include "refedit/window/refeditsession.h"

#include <cstdlib>

#include "core/system/errors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/clock.h"

namespace vq {
namespace {

constexpr int kFailedSendGuardMs = 500;

// The refusal of a record lock, naming the station the server says holds it.
[[noreturn]] void RaiseLockRefused(TReferentItem* item) {
  const std::string owner = LastLockOwner();
  ProcessErrorDescr(eLockedBy, {TVarRec(item->GetItemName()), TVarRec(item->GetCodeStr()),
                                TVarRec(item->GetCollection()->GetCollectionName()), TVarRec(owner),
                                TVarRec(GetStationDisplayName(owner))});
  throw Exception("Can not lock item");
}

}  // namespace

void TRefEditSession::SetChangeCount(int count) {
  if (count > 0) modified_ = mmItems;
  changeCount_ = count;
}

void TRefEditSession::Clear() {
  changeCount_ = 0;
  added_ = mmNone;
  modified_ = mmNone;
}

void TRefEditSession::LockForEdit(const std::vector<TReferentItem*>& objects, std::vector<TReferentItem*>& locked) {
  for (TReferentItem* item : objects) {
    TReferentCollection* c = item->GetCollection();
    if (item->HasFlag(TReferentItem::rfNew) || item->HasFlag(TReferentItem::rfLocked) || c == nullptr ||
        !c->GetLockOnEdit())
      continue;
    if (!item->LockRecord(false, 0)) RaiseLockRefused(item);
    locked.push_back(item);
    editLocks_.emplace_back(c, item->GetIdent());
  }
}

void TRefEditSession::ReleaseEditLocks() {
  std::vector<std::pair<TReferentCollection*, int32_t>> locks;
  locks.swap(editLocks_);
  for (const auto& [collection, ident] : locks) {
    TReferentItem* item = collection->Find(ident);
    if (item != nullptr && !item->IsEditing() && item->HasFlag(TReferentItem::rfLocked)) item->UnlockRecord(0);
  }
}

bool TRefEditSession::RecentlyFailed() const {
  return failedSet_ && std::abs(TickCountDiff(failedAt_, GetTickCount())) < kFailedSendGuardMs;
}

void TRefEditSession::MarkFailed() {
  failedSet_ = true;
  failedAt_ = GetTickCount();
}

}  // namespace vq

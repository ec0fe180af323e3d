// The edit cycle of a reference item (check, lock, edit state, post or
// cancel), where a post writes to, and the item's record locks.
#include <exception>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "kernel/errorkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/locklist.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eAppendIdentZero{
    .Code = 377, .Raise = 1, .NoLastError = 1, .Format = "Can not append record with id 0 to collection %s"};
tErrorDescr eLockNew{
    .Code = 411, .Raise = 1, .NoLastError = 1, .Format = "Can not lock new item %s(%s) in collection %s"};
tErrorDescr eRecordMissing{
    .Code = 412, .Raise = 1, .NoLastError = 1, .Format = "Can not find record %d in table of collection %s"};
tErrorDescr eReadRecordFailed{
    .Code = 421, .NoLastError = 1, .Format = "Exception during execution of RPC function RefReadRecord"};
tErrorDescr eCannotAppend{
    .Code = 423, .Raise = 1, .NoLastError = 1, .Format = "Can not append record to collection %s"};
tErrorDescr eNoCollection{
    .Code = 424, .Raise = 1, .NoLastError = 1, .Format = "Can not edit, collection was not defined"};
tErrorDescr eEditedItemDeleted{.Code = 425, .Raise = 1, .NoLastError = 1, .Format = "Can not edit, item was deleted."};
tErrorDescr eAlreadyEditing{
    .Code = 427, .Raise = 1, .NoLastError = 1, .Format = "%s %s (ID = %d) is already editing now"};
tErrorDescr eLockDeleted{.Code = kRefErrItemDeletedWhileLocking,
                         .NoLastError = 1,
                         .Format = "Can not lock item %s in collection %s (was deleted)"};
tErrorDescr eTraceRereadInternal{.Code = 33, .NoLastError = 1, .Format = "TReferentItem.RereadInternal %s(%s)"};
tErrorDescr eTraceRereadUnlock{
    .Code = 33, .NoLastError = 1, .Format = "TReferentItem.RereadInternal UnlockRecord %s(%s)"};

tErrorDescr eLockInTransaction{.Code = 366,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Item %s in collection %s can not be locked (it is in open transaction)"};

constexpr const char* kRefEditUnit = "STANDART/referent";

// Only items of server-synchronised collections join a transaction.
bool InTransaction(TReferentItem* item) {
  return IsRefTransactionActive() && item->GetCollection() != nullptr && item->GetCollection()->IsServerSynchronised();
}

// The manager's AddAction when one exists; false otherwise.
bool AddTransactionAction(TReferentItem* item, TOperationType operation) {
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  return manager != nullptr && manager->AddAction(item, operation);
}

void RemoveTransactionActions(TReferentItem* item, const std::string& colName) {
  if (TRefTransactionManager* manager = GetRefTransactionManagerObject()) manager->RemoveActions(item, colName, otAny);
}

// The refused write's exception, carrying the last reported error.
[[noreturn]] void RaiseLastError(const std::string& fallback) {
  std::string text = ErrorKernel().LastErrorMessage();
  throw EBaseReferentException(text.empty() ? fallback : text);
}

bool IsServerSource(TReferentCollection* c) {
  return c->IsServerSynchronised() &&
         (c->GetSyncMode() == TReferentCollection::smEvents || c->GetSyncMode() == TReferentCollection::smPolling);
}

}  // namespace

// --- the edit cycle

void TReferentItem::Edit(int32_t mode) {
  if (Collection == nullptr) RaiseRefError(eNoCollection, {});
  if (!(mode == 2 && HasFlag(rfNew))) Collection->CheckCanEdit(mode, this);
  if (mode != 2 && (!Collection->HasDataProvider() || (HasFlag(rfInRPC) && !HasFlag(rfLoading))))
    if (Collection->FindItemWait(Ident, false) != this) RaiseRefError(eEditedItemDeleted, {});
}

void TReferentItem::BeginEdit() {
  Edit(0);
  const bool inTransaction = InTransaction(this);
  if (!IsEditing() && (!inTransaction || IsRefTransactionRollingBack()) && HasFlag(rfStale)) Reread(0);
  if (IsEditing() && !inTransaction) RaiseRefError(eAlreadyEditing, {ClassName(), GetItemName(), Ident});
  LockForEdit(0);
}

void TReferentItem::LockForEdit(uint8_t origin) {
  if (Collection->GetLockOnEdit() && InTransaction(this)) {
    // No server lock can be taken inside a transaction: the item counts as
    // locked here, and its write lets the server check at the commit that no
    // other station holds it, instead of claiming a lock it never took.
    if (!HasFlag(rfLocked)) {
      CountLock();
      SetFlag(rfLockInTransaction, true);
    }
  } else if (Collection->GetLockOnEdit() && !LockRecord(false, 0)) {
    // A station learns the holder from its server's refusal.
    const std::string owner = Collection->IsServerSynchronised() ? LastLockOwner() : GetLockOwner(false);
    RaiseRefError(eLockedBy,
                  {GetItemName(), GetCodeStr(), Collection->GetCollectionName(), owner, GetStationDisplayName(owner)});
  }
  Collection->NotifyBefore(Ident, this, 0, nullptr, origin, nUpdated);
  AddTransactionAction(this, otRefWriteRecord);
  Collection->RemoveFromIndexes(this, false);
  SetEditState(true);
}

void TReferentItem::Post() {
  Edit(0);
  InternalPost(0);
}

void TReferentItem::InternalPost(uint8_t origin) {
  if (Collection == nullptr) {
    SetEditState(false);
    return;
  }
  const bool lockOnEdit = Collection->GetLockOnEdit();
  if (!WriteItem(StationName, lockOnEdit, lockOnEdit))
    RaiseLastError("Can not write item " + std::to_string(Ident) + " in collection " + GetCollectionName());
  SetEditState(false);
  Collection->NotifyAfter(Ident, this, 0, nullptr, origin, HasFlag(rfNew) ? nInserted : nUpdated);
}

void TReferentItem::Cancel(uint8_t origin) {
  if (!IsEditing()) return;
  if (std::current_exception()) {
    // The error being raised survives the re-read's own reports.
    auto saved = SaveErrorInfo();
    ScopeExit restore([&] { RestoreErrorInfo(std::move(saved), false); });
    Reread(origin);
    return;
  }
  Reread(origin);
}

void TReferentItem::Reread(uint8_t origin) {
  if (HasFlag(rfNew)) {
    Delete(origin, Collection != nullptr && Collection->HasExternalSource());
    return;
  }
  if (Collection == nullptr) {
    SetEditState(false);
    return;
  }
  TReferentCollection* c = Collection;
  if (IsServerSource(c)) {
    const bool wasEditing = IsEditing();
    SetEditState(false);
    try {
      if (!RereadInternal(c->GetLockOnEdit())) {
        c->MarkReloadNeeded();
        RaiseLastError("Can not re-read item " + std::to_string(Ident) + " in collection " + c->GetNameText());
      }
    } catch (const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      ProcessErrorDescr(eDaemonError, {"Reread", ex ? ex->ClassName() : "Exception", e.what()});
      if (wasEditing) SetEditState(true);
      throw;
    }
    return;
  }
  if (IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(c)) {
    store->reloadItem(this);
    SetFlag(rfStale, false);
  } else if (c->GetProvider() != nullptr) {
    c->LockCollection();
    ScopeExit unlock([&] { c->UnlockCollection(); });
    TProviderReadScope reading(*c);
    if (LocateRecord(false, true)) {
      const bool wasLoading = HasFlag(rfLoading);
      SetFlag(rfLoading, true);
      ScopeExit loading([&] { SetFlag(rfLoading, wasLoading); });
      SetGUIDString("{00000000-0000-0000-0000-000000000000}");
      c->GetProvider()->LoadItemFromRecord(this);
      SetFlag(rfStale, false);
    }
  }
  SetEditState(false);
  // Back into the secondary orders the edit took it out of.
  c->AddToIndexes(this);
}

bool TReferentItem::RereadInternal(bool unlock) {
  TProtocolFrame frame("RereadInternal");
  TReferentCollection* c = Collection;
  c->RemoveFromIndexes(this, false);
  const bool wasStale = HasFlag(rfStale);
  SetFlag(rfStale, false);
  if (!c->IsServerSynchronised()) AssertFailed("RereadInternal: Remote source must be true", kRefEditUnit, __LINE__);
  bool ok = false;
  try {
    ok = c->GetSynchronizerObject()->ReadRecord(this, Ident, false, unlock);
    if (ok && InTransaction(this)) RemoveTransactionActions(this, {});
    if (ok && unlock) UncountLock();
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceRereadInternal, {});
    if (unlock) {
      try {
        UnlockRecord(0);
      } catch (...) {
        TraceCurrentException(eTraceRereadUnlock, {});
      }
    }
    ProcessErrorDescrNoArgs(eReadRecordFailed);
    ok = false;
  }
  c->AddToIndexes(this);
  if (ok && c->IsLoaded()) c->NotifyAfter(Ident, this, 0, nullptr, 1, nUpdated);
  if (!ok && wasStale) SetFlag(rfStale, true);
  return ok;
}

bool TReferentItem::CancelEdit(const std::string& image) {
  TProtocolFrame frame("CancelEdit");
  TReferentCollection* c = Collection;
  if (c) c->RemoveFromIndexes(this, false);
  SetFlag(rfStale, false);
  if (c && c->IsLoaded()) c->NotifyBefore(Ident, this, 0, nullptr, 1, nUpdated);
  NetStringToObject(*this, image);
  if (InTransaction(this)) RemoveTransactionActions(this, {});
  if (c) {
    c->AddToIndexes(this);
    if (c->IsLoaded()) c->NotifyAfter(Ident, this, 0, nullptr, 1, nUpdated);
  }
  return true;
}

[[gnu::hot]] void TReferentItem::EndEdit(bool changed) {
  TReferentCollection* c = Collection;
  if (c && changed && IsServerSource(c) && (c->HasRecordProvider() || GetItemSaveLoadIntf(c))) {
    ItemWritten({});
    return;
  }
  SetFlag(rfStale, false);
}

void TReferentItem::Delete(uint8_t origin, bool unchecked) {
  if (Collection == nullptr) return;
  if (!unchecked) Edit(2);
  IPtr<IReferentItem> self(this);
  TReferentCollection* c = Collection;
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  // An item created and deleted within one transaction leaves no action.
  const bool localOnly =
      manager == nullptr ? unchecked : unchecked || (manager->IsNewItemAction(this) && !manager->KeepsEveryAction());
  const std::string colName = c->GetNameText();
  c->DeleteItem(this, origin, false, 0, localOnly, StationName);
  if (manager != nullptr && localOnly) manager->RemoveActions(this, colName, otAny);
}

void TReferentItem::InternalDelete() {
  TReferentCollection* c = Collection;
  if (c == nullptr) return;
  if (IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(c); store && c->GetProvider() == nullptr) {
    store->deleteItem(this);
    return;
  }
  if (c->GetProvider() == nullptr) return;
  if (!c->GetProvider()->IsRecordBased()) {
    c->GetProvider()->MarkModified();
    return;
  }
  c->LockCollection();
  ScopeExit unlock([&] { c->UnlockCollection(); });
  if (LocateRecord(false, false)) {
    c->GetProvider()->DeleteRecord();
    c->GetProvider()->MarkModified();
  }
}

bool TReferentItem::LocateRecord(bool append, bool mustExist) {
  TReferentCollection* c = Collection;
  if (c == nullptr || c->GetProvider() == nullptr) {
    if (append) RaiseRefError(eCannotAppend, {GetCollectionName()});
    return false;
  }
  std::vector<int32_t> keys;
  c->GetProviderKey(this, keys);
  if (Ident != 0 && c->GetProvider()->Locate(this, keys)) return true;
  if (append) {
    if (Ident == 0) RaiseRefError(eAppendIdentZero, {c->GetNameText()});
    c->GetProvider()->AppendRecordFor(this, keys);
    return true;
  }
  if (mustExist) RaiseRefError(eRecordMissing, {Ident, c->GetNameText()});
  return false;
}

void TReferentItem::LogChange() {
  TReferentCollection* c = Collection;
  if (c == nullptr || Ident == 0) return;
  IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(c);
  const bool replicated = c->GetSyncMode() == TReferentCollection::smDBSync;
  auto write = [&] {
    if (store && c->GetProvider() == nullptr && !replicated) store->saveItem(this);
    if (c->GetProvider() == nullptr) return;
    if (c->GetProvider()->IsRecordBased()) {
      c->LockCollection();
      ScopeExit unlock([&] { c->UnlockCollection(); });
      std::vector<int32_t> keys;
      c->GetProviderKey(this, keys);
      c->GetProvider()->WriteItem(this, keys, TDataProvider::wmWrite);
    }
    c->GetProvider()->MarkModified();
  };
  if (!store || replicated) {
    write();
    return;
  }
  store->TryStartTransaction(-1, true, true);
  ScopeFail rollback([&] { store->rollbackTransaction(); });
  write();
  store->commitTransaction();
}

void TReferentItem::SetEditState(bool editing) {
  if (editing == HasFlag(rfEditing)) return;
  if (editing && Collection != nullptr && !IsTrustedThread())
    AssertFailed("SetEditState outside the trusted thread", kRefEditUnit, __LINE__);
  SetFlag(rfEditing, editing);
  if (Collection != nullptr) Collection->NoteEditing(this, editing);
}

bool TReferentItem::WriteItem(const std::string& station, bool unlock, bool checkLock) {
  TReferentCollection* c = Collection;
  if (!c->GetNoValidation()) {
    Validate();
    c->CheckSecondaryKeys(this);
  }
  const bool serverSync = c->IsServerSynchronised();
  const bool tableMine = !c->GetTableLockOwner().empty() && c->GetTableLockOwner() == UpperCase(StationName);
  if (serverSync && checkLock && !HasFlag(rfLocked) && !HasFlag(rfNew) && !tableMine)
    RaiseRefError(eLockLost, {c->GetNameText()});
  if (InTransaction(this)) {
    c->AddToIndexes(this);
    ItemWritten(station);
    SetActionLockFlags(this, unlock, !HasFlag(rfNew) && (HoldsServerLock() || tableMine));
    if (TRefTransactionManager* manager = GetRefTransactionManagerObject()) manager->MoveActionToEnd(this, {});
    if (unlock) UncountLock();
    return true;
  }
  if (serverSync) {
    bool lockLost = false;
    const bool holdsLock = !HasFlag(rfNew) && (HoldsServerLock() || tableMine);
    const int32_t ident = GetIdent();
    c->OwnWrites().Note(ident);
    bool ok = false;
    ScopeExit uncount([&] {
      if (!ok) c->OwnWrites().Drop(ident);
    });
    ok = c->GetSynchronizerObject()->WriteRecord(this, unlock, lockLost, holdsLock);
    if (ok) {
      c->AddToIndexes(this);
      if (unlock) UncountLock();
      ItemWritten(station);
      SetFlag(rfWritten, true);
    } else {
      SetFlag(rfStale, true);
      if (lockLost) UncountLock();
    }
    return ok;
  }
  ItemWritten(station);
  c->AddToIndexes(this);
  if (unlock) UnlockLocal(station, 0);
  return true;
}

void TReferentItem::ItemWritten(const std::string& station) {
  TReferentCollection* c = Collection;
  if (c == nullptr) return;
  LogChange();
  c->AfterItemWritten(this);
  if (c->IsDestroying()) c->StepLocalVersion();
  SetFlag(rfStale, false);
  // The reference server's own write of an item of a collection it serves
  // moves the data on and tells the stations, as a station's write does; a
  // batch tells them at its end unless the events are kept meanwhile.
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  if (!IsRefServer || sync == nullptr || c->IsServerSynchronised()) return;
  if (c->IsBatchUpdating() && !sync->HasEventCache()) return;
  c->StepLocalVersion();
  c->SendItemModifiedEvent(Ident, seItemModifiedWithProps, this, 0, std::string(), station);
}

// --- record locks

bool TReferentItem::LockRecord(bool wait, int32_t timeOut) {
  TReferentCollection* c = Collection;
  if (c == nullptr || c->HasExternalSource()) return false;
  if (c->IsServerSynchronised()) {
    if (HasFlag(rfLocked) || (!c->GetTableLockOwner().empty() && c->GetTableLockOwner() == UpperCase(StationName)))
      return true;
    if (HasFlag(rfNew)) RaiseRefError(eLockNew, {GetItemName(), GetCodeStr(), c->GetNameText()});
    TProtocolFrame frame("LockRecord");
    return ServerLockRecord(wait, timeOut, false);
  }
  bool wasFree = false;
  return LocalLockRecord(StationName, wasFree, timeOut, wait ? 1 : 0);
}

bool TReferentItem::ServerLockRecord(bool wait, int32_t timeOut, bool noRecheck) {
  TReferentCollection* c = Collection;
  if (InTransaction(this)) RaiseRefError(eLockInTransaction, {GetItemName(), c->GetNameText()});
  bool missing = false;
  uint32_t version = 0;
  if (!c->GetSynchronizerObject()->LockRecord(this, false, missing, version, static_cast<uint32_t>(timeOut)))
    return false;
  CountLock();
  // The edit must start from the values the server had when it granted the lock.
  const int32_t ident = Ident;
  bool reached = false;
  {
    // A lock whose data never arrived goes again: on a time-out, a failed
    // wait and a task's end alike.
    ScopeExit unlock([this] {
      auto saved = SaveErrorInfo();
      UnlockRecord(0);
      RestoreErrorInfo(std::move(saved), false);
    });
    reached = c->WaitDataVersion(version, static_cast<int32_t>(RefWaitTimeout(2)), Translate("lock record"));
    if (reached) unlock.Release();
  }
  if (!reached) return false;
  if (noRecheck) return true;
  // An event may have replaced or unlocked the item during the wait.
  if (c->FindItem(ident) != this) {
    ProcessErrorDescr(eLockDeleted, {GetItemName(), c->GetCollectionName()});
    return true;
  }
  if (!HasFlag(rfLocked)) return LockRecord(wait, timeOut);
  return true;
}

bool TReferentItem::LocalLockRecord(const std::string& station, bool& wasFree, int32_t timeOut, int32_t kind) {
  if (TryLockLocal(station, wasFree, kind)) return true;
  if (timeOut == 0) return false;
  const int64_t start = CurrentClock().NowMs();
  TReferentCollection* c = Collection;
  for (;;) {
    TaskSleep(50);
    if (c == nullptr || c->FindItem(Ident) != this)
      ProcessErrorDescr(eLockDeleted, {GetItemName(), c ? c->GetCollectionName() : std::string()});
    if (TryLockLocal(station, wasFree, kind)) return true;
    if (timeOut > 0 && CurrentClock().NowMs() - start > timeOut) return false;
  }
}

bool TReferentItem::TryLockLocal(const std::string& station, bool& wasFree, int32_t kind) {
  TReferentCollection* c = Collection;
  if (!IsRefServer || c == nullptr) return false;
  if (kind == 1) return c->GetOwnerLocks(station, true)->AddWeakLock(Ident);
  if (kind != 0 || c->IsServerSynchronised()) return false;
  if (!c->GetTableLockOwner().empty()) return c->GetTableLockOwner() == UpperCase(station);
  if (!c->GetOwnerLocks(station, true)->AddRecordLock(Ident, wasFree)) return false;
  CountLock();
  return true;
}

void TReferentItem::UnlockRecord(int32_t kind) {
  TReferentCollection* c = Collection;
  if (c == nullptr || c->HasExternalSource()) return;
  if (c->IsServerSynchronised()) {
    const bool counted = HasFlag(rfLocked);
    const bool held = HoldsServerLock();
    UncountLock();
    if (InTransaction(this)) {
      // The commit releases the lock. The write's claim of it stands, unless
      // this unlock uncounts a lock, which the server may not hold at all.
      TRefTransactionManager* manager = GetRefTransactionManagerObject();
      const TActionItem* action = manager != nullptr ? manager->Actions->FindAction(this, c->GetNameText()) : nullptr;
      SetActionLockFlags(this, true, counted ? held : action != nullptr && action->NeedBeLocked);
    } else {
      c->GetSynchronizerObject()->UnLockRecord(this, kind);
    }
    return;
  }
  UnlockLocal(StationName, kind);
}

bool TReferentItem::UnlockLocal(const std::string& station, int32_t kind) {
  TReferentCollection* c = Collection;
  if (!IsRefServer || c == nullptr) return false;
  TLockList* list = c->GetOwnerLocks(station, false);
  if (kind == 1) return list != nullptr && list->UnlockWeak(Ident);
  if (kind != 0 || c->IsServerSynchronised() || !HasFlag(rfLocked) || list == nullptr) return false;
  if (!list->UnlockRecord(Ident)) return false;
  UncountLock();
  return true;
}

void TReferentItem::CountLock() {
  if (HasFlag(rfLocked) || Collection == nullptr) return;
  SetFlag(rfLocked, true);
  Collection->CountLock();
}

void TReferentItem::UncountLock() {
  if (!HasFlag(rfLocked)) return;
  SetFlag(rfLocked | rfLockInTransaction, false);
  if (Collection != nullptr) Collection->UncountLock();
}

std::string TReferentItem::GetLockOwner(bool weak) {
  TReferentCollection* c = Collection;
  if (c == nullptr || c->IsServerSynchronised()) return {};
  if (!weak && !c->GetTableLockOwner().empty()) return c->GetTableLockOwner();
  for (const auto& [station, list] : c->GetOwnerLockLists())
    if (weak ? list->IsRecordWeakLock(Ident) : list->IsRecordWriteLock(Ident)) return station;
  return {};
}

}  // namespace vq

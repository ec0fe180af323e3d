// The collection's exclusive mode, whole-table locks, batch updates and the
// emptying of a collection (zap).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/server/locklist.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eExclusiveTimedOut{.Code = 445,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Waiting exclusive mode for collection %s for \"%s\" timed out. Task=%s"};
tErrorDescr eExclusiveWaiting{
    .Code = 363,
    .NoLastError = 1,
    .Format =
        "Waiting exclusive mode for collection %s for \"%s\" has been going on for 10 seconds. "
        "Now it busy: %s. Task=%s"};
tErrorDescr eExclusiveNoSwitch{
    .Code = 372,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Exclusive mode was requested (%s) for collection %s in \"no switch\" mode, Task=%s"};
tErrorDescr eLockTableTimeout{.Code = 438, .NoLastError = 1, .Format = "Lock table %s timeout."};
tErrorDescr eZapNoLock{.Code = 393, .Raise = 1, .NoLastError = 1, .Format = "Can not lock table to zap collection %s"};
tErrorDescr eZapEditing{
    .Code = 392, .Raise = 1, .NoLastError = 1, .Format = "Can not zap collection %s, some items are being edited"};
tErrorDescr eTraceZapTable{.Code = 33, .NoLastError = 1, .Format = "ZapTable %s(%s)"};

constexpr int64_t kWarnAfterMs = 10000;

std::string CurrentTaskName() { return GetTaskName(GetTaskHandle()); }

}  // namespace

// --- exclusive mode

bool TReferentCollection::IsExclusiveFree() {
  std::lock_guard lock(ExclusiveLock.Guard);
  if (ExclusiveLock.Mutex) return ExclusiveLock.LockCount == 0;
  return ExclusiveLock.QueueCount == 0 || ExclusiveLock.Queue[0] == GetTaskHandle();
}

std::string TReferentCollection::ExclusiveBusyText(bool take) {
  TStringList lines;
  if (!IsExclusiveFree()) lines.Add(Format("is in exclusive mode (%s)", {ExclusiveReason}));
  if (UpdateDepth > 0) lines.Add(Format("is updating (deep %d)", {UpdateDepth}));
  if (take) {
    if (EditingItems && EditingItems->Count() > 0)
      lines.Add(Format("%d items in editing mode (%s)", {EditingItems->Count(), EditingItems->CommaText()}));
    if (RPCItems && RPCItems->Count() > 0) {
      TStringList entries;
      for (int i = 0; i < RPCItems->Count(); ++i) {
        auto* item = dynamic_cast<TReferentItem*>(RPCItems->Objects(i));
        const std::string reason(RPCItems->Get(i));
        entries.Add(item != nullptr ? item->GetDebugName() + " from " + reason : reason);
      }
      lines.Add(Format("has %d records in RPC mode (%s)", {RPCItems->Count(), entries.CommaText()}));
    }
    if (HasActionsForCollection(this)) lines.Add("has records in RefTransactionManager");
  }
  return lines.CommaText();
}

void TReferentCollection::NoteEditing(TReferentItem* item, bool editing) {
  if (!EditingItems) return;
  if (editing) {
    EditingItems->AddObject(item->GetDebugName(), item);
    return;
  }
  const int i = EditingItems->IndexOfObject(item);
  if (i >= 0) EditingItems->Delete(i);
  WakeExclusiveWaiters();
}

int32_t TReferentCollection::EditingItemCount() const { return EditingItems ? EditingItems->Count() : 0; }

void TRPCItemList::Delete(int index) {
  if (index < 0 || index >= count_) return;
  std::rotate(entries_.begin() + index, entries_.begin() + index + 1, entries_.begin() + count_);
  --count_;
}

[[gnu::hot]] void TReferentCollection::NoteOutOfRPC(TReferentItem* item) {
  if (!RPCItems) return;
  RPCItems->RemoveObject(item);
  if (!ExclusiveWaiters.Empty()) WakeExclusiveWaiters();
}

int32_t TReferentCollection::RPCItemCount() const { return RPCItems ? RPCItems->Count() : 0; }

void TExclusiveWaiters::Wake() {
  for (TExclusiveWaiter* waiter : waiters_) {
    if (waiter->Woken) continue;
    waiter->Woken = true;
    SendSignal(waiter->Task, kExclusiveSignal, 0, 0);
  }
}

void TReferentCollection::WakeExclusiveWaiters() { ExclusiveWaiters.Wake(); }

void WakeAllExclusiveWaiters() {
  TAllReferences* registry = AllReferences();
  if (registry == nullptr) return;
  for (int i = 0; i < registry->Count(); ++i)
    if (TReferentCollection* c = registry->GetCollection(i)) c->WakeExclusiveWaiters();
}

void TReferentCollection::EnterCollectionExclusive(bool take, const std::string& reason, int32_t timeOut,
                                                   bool forceEditsOut, bool waitForItems) {
  if (timeOut == -2) timeOut = static_cast<int32_t>(RefWaitTimeout(3));
  const int64_t start = CurrentClock().NowMs();
  bool warned = false;
  // The collection may go while this task waits: its name is kept here and
  // the object is touched again only once the registry still finds it.
  const std::string name = Name;
  TExclusiveWaiter waiter{GetTaskHandle(), false};
  bool registered = false;
  bool alive = true;
  ScopeExit unregister([&] {
    if (!registered) return;
    if (alive) ExclusiveWaiters.Remove(&waiter);
    RemoveSignals(waiter.Task, kExclusiveSignal);
  });
  auto busy = [&] {
    ExclusiveWaiters.NoteRound();
    if (!IsExclusiveFree() || UpdateDepth > 0) return true;
    if (!take || !waitForItems) return false;
    return (EditingItems && EditingItems->Count() > 0) || (RPCItems && RPCItems->Count() > 0) ||
           HasActionsForCollection(this);
  };
  while (busy()) {
    const int64_t elapsed = CurrentClock().NowMs() - start;
    if (timeOut >= 0 && elapsed > timeOut) {
      if (StopRequested) Abort();
      RaiseRefError(eExclusiveTimedOut, {name, reason, CurrentTaskName()});
    }
    if (!warned && elapsed > kWarnAfterMs) {
      ProcessErrorDescr(eExclusiveWaiting, {name, reason, ExclusiveBusyText(take), CurrentTaskName()});
      warned = true;
    }
    // Edits are forced out only once no remote call is running on an item:
    // a call in flight may still be writing the item it holds.
    if (forceEditsOut && IsExclusiveFree() && UpdateDepth == 0 && RPCItems->Count() == 0 && EditingItems->Count() > 0) {
      while (EditingItems->Count() > 0) {
        auto* item = static_cast<TReferentItem*>(EditingItems->GetObject(EditingItems->Count() - 1));
        item->SetFlag(TReferentItem::rfStale, true);
        item->SetEditState(false);
      }
      continue;
    }
    if (GetNoSwitchMode()) RaiseRefError(eExclusiveNoSwitch, {reason, name, CurrentTaskName()});
    // Sleep until a change wakes this task, or until the warning or the
    // time-out is due.
    int64_t wakeAt = -1;
    if (!warned) wakeAt = start + kWarnAfterMs + 1;
    if (timeOut >= 0) wakeAt = wakeAt < 0 ? start + timeOut + 1 : std::min(wakeAt, start + timeOut + 1);
    const int32_t wait = wakeAt < 0 ? -1 : static_cast<int32_t>(std::max<int64_t>(0, wakeAt - CurrentClock().NowMs()));
    if (waiter.Task < 0) {
      // Not a task: no signal can reach this thread, so it looks again after
      // a short sleep on the clock.
      ClockSleep(wait < 0 ? 20 : std::min(wait, 20));
    } else {
      if (!registered) {
        ExclusiveWaiters.Add(&waiter);
        registered = true;
      }
      waiter.Woken = false;
      TTaskSignal signal;
      TaskWaitSignal(kExclusiveSignal, signal, wait);
    }
    if (!name.empty() && FindCollectionByName(name, false, false) != this) {
      alive = false;
      RaiseRefError(eCollectionDeleted, {name});
    }
  }
  if (!take) return;
  const int64_t elapsed = CurrentClock().NowMs() - start;
  const int32_t left = timeOut < 0 ? -1 : static_cast<int32_t>(std::max<int64_t>(0, timeOut - elapsed));
  if (!EnterTaskCriticalSection(ExclusiveLock, left, false, false))
    RaiseRefError(eExclusiveTimedOut, {name, reason, CurrentTaskName()});
  ExclusiveReason = reason + "(at " + CurrentTaskName() + ")";
}

void TReferentCollection::LeaveCollectionExclusive() {
  LeaveTaskCriticalSection(ExclusiveLock);
  WakeExclusiveWaiters();
}

// --- table locks

bool TReferentCollection::TryLockTable(const std::string& owner) {
  if (!IsRefServer) return false;
  const std::string upper = UpperCase(owner);
  if (TableLockOwner.empty()) {
    for (const auto& [station, list] : OwnerLocks)
      if (list->GetCount() > 0) return false;
    TableLockOwner = upper;
    AnnouncedVersion = static_cast<int32_t>(GetVersionValue());
  }
  return TableLockOwner == upper;
}

bool TReferentCollection::LockTable() {
  if (HasExternalSource()) return false;
  if (!IsServerSynchronised()) return TryLockTable(StationName);
  if (TableLockOwner == UpperCase(StationName)) return true;
  uint32_t version = 0;
  if (!Synchronizer->LockTable(version)) return false;
  if (!WaitDataVersion(version, static_cast<int32_t>(RefWaitTimeout(2)), Translate("lock table"))) return false;
  TableLockOwner = UpperCase(StationName);
  return true;
}

void TReferentCollection::UnlockTable() {
  if (HasExternalSource()) return;
  if (IsServerSynchronised()) {
    TableLockOwner.clear();
    Synchronizer->UnLockTable();
    return;
  }
  if (TableLockOwner == UpperCase(StationName)) ClearTableLock();
}

void TReferentCollection::ClearTableLock() {
  if (TableLockOwner.empty()) return;
  TableLockOwner.clear();
  if (static_cast<int32_t>(GetVersionValue()) != AnnouncedVersion) AnnounceCollectionChange(true);
}

void TReferentCollection::ReleaseOwnerLocks(const std::string& owner) {
  if (!IsRefServer || owner.empty()) return;
  const std::string upper = UpperCase(owner);
  if (TableLockOwner == upper) ClearTableLock();
  TLockList* list = GetOwnerLocks(upper, false);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    auto* entry = static_cast<TLockItem*>(list->At(i));
    if (entry->Kind != TLockItem::lkRecord) continue;
    if (auto* item = Find(entry->GetIdent())) item->UncountLock();
  }
  FreeOwnerLocks(upper);
}

bool TReferentCollection::LockItemList(const std::string& owner, std::string_view idents) {
  if (idents.size() < 4) return true;
  std::vector<TReferentItem*> newlyLocked;
  auto undo = [&] {
    for (auto it = newlyLocked.rbegin(); it != newlyLocked.rend(); ++it) (*it)->UnlockLocal(owner, 0);
    return false;
  };
  for (std::size_t at = 0; at + 4 <= idents.size(); at += 4) {
    uint8_t b[4];
    std::memcpy(b, idents.data() + at, 4);
    const auto ident =
        static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    auto* item = Find(ident);
    if (item == nullptr) return undo();
    bool wasFree = false;
    if (!item->LocalLockRecord(owner, wasFree, 0, 0)) return undo();
    if (wasFree) newlyLocked.push_back(item);
  }
  return true;
}

void TReferentCollection::DropOwnLocks(uint8_t origin) {
  if (!IsServerSynchronised() || HasExternalSource()) return;
  TableLockOwner.clear();
  if (LockedCount < 1) return;
  for (int32_t i = 0; i < Count; ++i) {
    auto* item = static_cast<TReferentItem*>(At(i));
    if (item == nullptr || !item->HasFlag(TReferentItem::rfLocked)) continue;
    item->UncountLock();
    if (LockOnEdit) item->SetEditState(false);
    NotifyAfter(item->GetIdent(), item, 0, nullptr, origin, nUnlockedOnLogin);
  }
}

void TReferentCollection::AnnounceCollectionChange(bool flag) {
  SendCollectionEvent(seCollectionModified, std::string(), flag);
  AnnouncedVersion = static_cast<int32_t>(GetVersionValue());
}

// --- batch updates

bool TReferentCollection::BeginUpdate(int32_t timeOut) {
  if (UpdateDepth > 0) {
    ++UpdateDepth;
    return true;
  }
  TProtocolFrame frame("BeginUpdate");
  if (timeOut == -2) timeOut = static_cast<int32_t>(RefWaitTimeout(3));
  const int64_t start = CurrentClock().NowMs();
  try {
    EnterCollectionExclusive(true, "BeginUpdate", timeOut, false);
  } catch (const TTaskTerminate&) {
    throw;  // delivered once: the task must end, not wait on
  } catch (...) {
    TraceCurrentException(eTraceCheckExclusive, {});
    return false;
  }
  ScopeExit leave([&] { LeaveCollectionExclusive(); });
  bool locked = LockTable();
  while (!locked && (timeOut < 0 || CurrentClock().NowMs() - start <= timeOut)) {
    PauseChecked(20);
    locked = LockTable();
  }
  if (!locked) {
    ProcessErrorDescr(eLockTableTimeout, {Name});
    return false;
  }
  StoragePart.BeginBulkWrite();
  ++UpdateDepth;
  return true;
}

void TReferentCollection::FinishUpdate() {
  if (UpdateDepth <= 0) return;
  if (--UpdateDepth > 0) return;
  ScopeExit wake([&] { WakeExclusiveWaiters(); });
  StoragePart.EndBulkWrite();
  if (Synchronizer && Synchronizer->HasEventCache()) {
    AnnounceCollectionChange(false);
  } else {
    StepLocalVersion();
    AnnounceCollectionChange(true);
  }
  UnlockTable();
}

// --- zap

void TReferentCollection::ZapAll(uint8_t origin, const std::string& owner) {
  // Taking the exclusive mode waits for edits and transactions to end; an
  // item in edit state or in a transaction refuses the zap at once instead.
  if (EditingItems->Count() > 0 || HasActionsForCollection(this)) RaiseRefError(eZapEditing, {Name});
  EnterCollectionExclusive(true, "ZapAll", -2, false);
  ScopeExit leave([&] { LeaveCollectionExclusive(); });
  const bool locked = IsServerSynchronised() ? LockTable() : TryLockTable(owner);
  if (!locked) RaiseRefError(eZapNoLock, {Name});
  ScopeExit unlock([&] { UnlockTable(); });
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  for (int32_t i = 0; i < Count; ++i) {
    auto* item = static_cast<TReferentItem*>(At(i));
    NotifyBefore(item->GetIdent(), item, 0, nullptr, origin, nDeleted);
    if (item->HasFlag(TReferentItem::rfEditing) || (manager && manager->Actions->FindAction(item, Name)))
      RaiseRefError(eZapEditing, {Name});
    if (!IsServerSynchronised()) CheckCanDelete(item);
    std::string childCollection;
    if (item->HasChilds(childCollection))
      RaiseRefError(eZapChilds, {item->GetItemName(), item->GetCodeStr(), Name, childCollection});
  }
  if (IsServerSynchronised()) {
    uint32_t version = 0;
    if (!Synchronizer->ZapTable(version)) return;
    ZapTable(origin);
    WaitDataVersion(version, static_cast<int32_t>(RefWaitTimeout(2)), Translate("zap table"));
    return;
  }
  // The store loses the items first, in one transaction with the next
  // version: memory is emptied only once that is kept, and stations that
  // loaded the items see a version to reload from.
  IPtr<IItemSaveLoadIntf> store = SyncMode != smDBSync ? GetItemSaveLoadIntf(this) : IPtr<IItemSaveLoadIntf>();
  const uint32_t version = GetVersionValue() == 0xFFFFFFFFu ? 1 : GetVersionValue() + 1;
  if (store) {
    store->TryStartTransaction(-1, true, true);
    {
      ScopeFail rollback([&] { store->rollbackTransaction(); });
      for (int32_t i = 0; i < Count; ++i) store->deleteItem(static_cast<TReferentItem*>(At(i)));
      store->SetVersion(this, version);
    }
    store->commitTransaction();
  }
  ZapTable(origin);
  SetVersion(version);
  AnnounceCollectionChange(true);
}

void TReferentCollection::ZapTable(uint8_t origin) {
  // Items go without their own notifications (see FreeItem).
  RestoreOnExit clearing(Clearing, true);
  std::vector<TReferentItem*> items;
  std::vector<int32_t> idents;
  {
    Lock();
    ScopeExit unlock([&] { Unlock(); });
    items.reserve(size_t(Count));
    for (int32_t i = 0; i < Count; ++i) {
      auto* item = static_cast<TReferentItem*>(At(i));
      items.push_back(item);
      idents.push_back(item->GetIdent());
    }
    IndexList->ClearAll();
    // From the end, through AtDelete, so descendants drop their own orders too.
    for (int32_t i = Count - 1; i >= 0; --i) AtDelete(i);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    try {
      NotifyAfter(idents[i], items[i], 0, nullptr, origin, nDeleted);
      FreeItem(items[i]);
    } catch (...) {
      TraceCurrentException(eTraceZapTable, {});
    }
  }
  if (TDataProvider* provider = GetProvider()) provider->ZapData();
}

}  // namespace vq

// The server side of a collection's actions: what the base synchroniser does
// with a client's write or delete, and the collection's check, apply and undo
// of one action of a server transaction.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/data/identtable.h"
#include "core/system/errors.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/items/unindexedcreate.h"
#include "refs/server/locklist.h"
#include "refs/server/refserver.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eLockedByOther{
    .Code = 401,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not update record of item %s in collection %s, it is locked by station %s (%s)"};
// A write that needs the station's record lock, which the station does not
// hold: each says what happened to it (all 439, the code a client reads as a
// lost lock).
tErrorDescr eLockHeldByOther{
    .Code = 439,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not write record of item %s in collection %s: station %s (%s) holds its lock"};
tErrorDescr eLockNotHeld{
    .Code = 439,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not write record of item %s in collection %s: this station holds no lock on it"};
tErrorDescr eLockedItemGone{.Code = 439,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Can not write record %d in collection %s: the item does not exist"};
tErrorDescr eChangedSinceRead{
    .Code = 428,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not save item %s(%s) in collection %s: item changed by %s (%s) since it was read"};
tErrorDescr eBeingEdited{.Code = 410,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Error updating item %s in collection %s, item is being edited now"};
tErrorDescr eDeleteEdited{
    .Code = 420, .Raise = 1, .NoLastError = 1, .Format = "Error trying locally delete item (are being modified)."};
// The check phase only logs it and goes on.
tErrorDescr eTraceWrite{.Code = 33, .NoLastError = 1, .Format = "InternalRefWriteRecord %s(%s)"};
tErrorDescr eTraceWriteExecute{.Code = 33, .NoLastError = 1, .Format = "InternalRefWriteRecordExecute %s(%s)"};
tErrorDescr eTraceUnlock{.Code = 33, .NoLastError = 1, .Format = "UnlockRecordBy %s(%s)"};
tErrorDescr eTraceNewItemAssign{.Code = 33, .NoLastError = 1, .Format = "ne item assign %s(%s)"};
tErrorDescr eTraceRollbackItem{.Code = 33, .NoLastError = 1, .Format = "InternalRollbackActionItem %s(%s)"};

// --- the local store of one item
// The server's write stores the item without a save/load transaction of its
// own: a server commit runs inside one already, and a nested level per item
// would cost the save path for nothing.

// Out of line: a collection kept by a save/load store, not a provider.
[[gnu::noinline]] void SaveThroughStore(TReferentCollection* c, TReferentItem* item) {
  if (IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(c)) store->saveItem(item);
}

void StoreLocally(TReferentCollection* c, TReferentItem* item) {
  if (c->GetProvider() != nullptr) {
    c->EnsureProviderOpen();
    // A commit stores item after item: the key buffer is taken from the
    // thread's spare and given back, so a store inside this one makes its own.
    thread_local std::vector<int32_t> spare;
    std::vector<int32_t> keys = std::move(spare);
    struct TGiveBack {
      std::vector<int32_t>& keys;
      ~TGiveBack() { spare = std::move(keys); }
    } giveBack{keys};
    c->GetProviderKey(item, keys);
    c->GetProvider()->WriteItem(item, keys, TDataProvider::wmWrite);
  } else {
    SaveThroughStore(c, item);
  }
  c->AfterItemWritten(item);
}

// Whether found, the item of ident looked up in c when c's items stamp was
// stamp, is that item still: no item came into c or left it since.
bool FoundItemStands(TReferentCollection* c, int32_t ident, TReferentItem* found, uint64_t stamp) {
  return found != nullptr && stamp == c->GetItemsStamp() && found->GetIdent() == ident;
}

// The action's item in c: the one its check found while that still stands,
// else looked up.
TReferentItem* CheckedItemOf(TReferentCollection* c, TActionItem* action) {
  if (FoundItemStands(c, action->ItemIdent, action->CheckedItem, action->CheckedStamp)) return action->CheckedItem;
  return action->GetItem(c);
}

bool HoldsRecordLock(TReferentCollection* c, const std::string& station, int32_t ident) {
  TLockList* locks = c->GetOwnerLocks(station, false);
  return locks != nullptr && locks->IsRecordWriteLock(ident);
}

void UnlockFor(TReferentCollection* c, const std::string& station, int32_t ident) {
  if (TLockList* locks = c->GetOwnerLocks(station, false)) locks->UnlockRecord(ident);
}

// The last write of each item the server stored since it started: the
// collection's version right after it and its writer (a station and that
// station's user). A write that comes from an edit begun at an older version
// of the collection, by another station, would overwrite a change its writer
// never saw. Guarded by the baton, as the commits that read and write it.
struct TWriter {
  std::string Station, User;
};
// The writers noted so far, each once: a write keeps its writer's number.
// A deque: the texts stay where they are as writers are added.
std::deque<TWriter>& Writers() {
  static std::deque<TWriter> writers;
  return writers;
}

struct TLastWrite {
  uint32_t Version = 0;
  uint32_t Writer = 0;  // in Writers()
  // The item written, only compared: a collection loaded again (a restored
  // backup) holds other items, whose values that write no longer made.
  const TReferentItem* Item = nullptr;
};

// The last writes of one collection by item ident.
struct TCollectionWrites {
  uint32_t Highest = 0;
  TIdentTable<TLastWrite> Items;
};

// A commit notes its writes collection by collection: the entry last
// asked for is kept by its exact name, sparing a key per action.
struct TLastWrites {
  std::string name;
  TCollectionWrites* writes = nullptr;
};
TLastWrites lastWrites;

// Out of line: the look-up and its key stay off the path of every action.
[[gnu::noinline]] TCollectionWrites& FindWritesOf(TReferentCollection* c) {
  static std::map<std::string, TCollectionWrites> writes;
  lastWrites.writes = &writes[UpperCase(c->GetNameText())];
  lastWrites.name = c->GetNameText();
  return *lastWrites.writes;
}

// The writes noted for c, whose version is now. A collection whose version
// went back (a restored backup) holds none of them any more: they are
// forgotten.
[[gnu::hot]] TCollectionWrites& WritesOf(TReferentCollection* c, uint32_t now) {
  TCollectionWrites& w = lastWrites.writes != nullptr && EqualBytes(c->GetNameText(), lastWrites.name)
                             ? *lastWrites.writes
                             : FindWritesOf(c);
  if (now < w.Highest) w.Items.Clear();
  w.Highest = now;
  return w;
}

// The writer the last commit asked for.
struct TKnownWriter {
  uint64_t commit = 0;
  std::string station;
  uint32_t writer = 0;
};
TKnownWriter knownWriter;

// Out of line: asked once per commit.
[[gnu::noinline]] uint32_t FindWriter(const std::string& station, uint64_t commit) {
  TKnownWriter& known = knownWriter;
  const std::string user = GetStationDisplayName(station);
  std::deque<TWriter>& writers = Writers();
  auto it = std::find_if(writers.begin(), writers.end(),
                         [&](const TWriter& w) { return w.Station == station && w.User == user; });
  if (it == writers.end()) it = writers.insert(writers.end(), TWriter{station, user});
  known = {commit, station, uint32_t(it - writers.begin())};
  return known.writer;
}

// The number of the station's writer, asked once per commit: a commit notes
// a write per action. A station whose user changed is a new writer.
uint32_t CommitWriter(const std::string& station) {
  const TRefServerTransactions* t = ServerTransactionsIfAny();
  const uint64_t commit = t != nullptr && t->Committing ? t->Commits : 0;
  if (commit != 0 && knownWriter.commit == commit && EqualBytes(knownWriter.station, station))
    return knownWriter.writer;
  return FindWriter(station, commit);
}

void NoteItemWrite(TReferentCollection* c, const TReferentItem* written, const std::string& station) {
  // The version is asked once: it asks the store.
  const uint32_t version = c->GetVersionValue();
  TLastWrite& last = WritesOf(c, version).Items.Note(written->GetIdent());
  last.Version = version;
  last.Writer = CommitWriter(station);
  last.Item = written;
}

// Refuses (428) the write of an item another station wrote after the
// version the writer's edit began at. A writer holding the item's lock (lock
// on edit) or the table's read what it holds; a writer without a version
// (an older station) is not checked.
void CheckNotChangedSinceRead(TReferentCollection* c, TActionItem* action, TReferentItem* item,
                              const std::string& station) {
  if (action->ReadVersion == 0 || HoldsRecordLock(c, station, action->ItemIdent) ||
      SameText(c->GetTableLockOwner(), station))
    return;
  const TLastWrite* found = WritesOf(c, c->GetVersionValue()).Items.Find(action->ItemIdent);
  if (found == nullptr || found->Item != item || found->Version <= uint32_t(action->ReadVersion)) return;
  const TWriter& writer = Writers()[found->Writer];
  if (SameText(writer.Station, station)) return;
  RaiseRefError(eChangedSinceRead,
                {item->GetItemName(), item->GetCodeStr(), c->GetNameText(), writer.Station, writer.User});
}

// The station holding the record lock of ident, empty when none.
std::string LockOwner(TReferentCollection* c, int32_t ident) {
  for (auto& [station, locks] : c->GetOwnerLockLists())
    if (locks && locks->IsRecordWriteLock(ident)) return station;
  return {};
}

// Refuses a write that needs station's record lock of ident, which it does
// not hold, saying why: the lock went with the station's connection, another
// station holds it (or the table), the item is gone, or it was never taken.
[[noreturn]] void RaiseLockNotHeld(TReferentCollection* c, TReferentItem* item, int32_t ident,
                                   const std::string& station) {
  if (LockLostWithConnection(station, c->GetNameText(), ident)) RaiseRefError(eLockLost, {c->GetNameText()});
  if (item == nullptr) RaiseRefError(eLockedItemGone, {ident, c->GetNameText()});
  std::string owner = c->GetTableLockOwner();
  if (owner.empty()) owner = LockOwner(c, ident);
  if (!owner.empty())
    RaiseRefError(eLockHeldByOther, {item->GetItemName(), c->GetNameText(), owner, GetStationDisplayName(owner)});
  RaiseRefError(eLockNotHeld, {item->GetItemName(), c->GetNameText()});
}

// The item's write on the server, on behalf of station: validated (unless
// a failed server commit is restoring it), stored, back in the indexes.
void ServerWriteItem(TReferentCollection* c, TReferentItem* item, const std::string& station, bool unlock) {
  const TRefServerTransactions* t = ServerTransactionsIfAny();
  const bool restoring =
      t != nullptr &&
      (t->State == TRefServerTransactions::tsCheckFailed || t->State == TRefServerTransactions::tsApplyFailed) &&
      IsItemInServerTransaction(item);
  if (!c->GetNoValidation() && !restoring) item->Validate();
  // A collection its store keeps writes the item and its next version in one
  // store transaction, nested in a commit's: a version written outside it
  // would reach no DB-sync journal, and the stations that follow the journals
  // would wait for it in vain (their next lock of the item waits for it).
  IPtr<IItemSaveLoadIntf> store = c->GetProvider() == nullptr ? GetItemSaveLoadIntf(c) : IPtr<IItemSaveLoadIntf>();
  if (store) store->TryStartTransaction(-1, true, true);
  {
    ScopeFail rollback([&] {
      if (store) store->rollbackTransaction();
    });
    StoreLocally(c, item);
    c->AddToIndexes(item);
    item->SetFlag(TReferentItem::rfStale, false);
    c->StepLocalVersion();
  }
  if (store) store->commitTransaction();
  if (IsRefServer) c->SendItemModifiedEvent(item->GetIdent(), seItemModifiedWithProps, item, 0, std::string(), station);
  if (unlock) UnlockFor(c, station, item->GetIdent());
}

// The collection's delete on behalf of station (origin 1), with its checks:
// children, items referring to it, another station's lock.
void ServerDeleteItem(TReferentCollection* c, TReferentItem* item, const std::string& station) {
  c->DeleteItem(item, 1, false, 0, false, station);
}

// The rare ends of a write's check, out of line: the check runs for every
// action of a commit, and its common path is short.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseLockedByOther(TReferentCollection* c, TReferentItem* item,
                                                               int32_t ident, bool tableOther) {
  const std::string owner = tableOther ? c->GetTableLockOwner() : LockOwner(c, ident);
  RaiseRefError(eLockedByOther, {item->GetItemName(), c->GetNameText(), owner, GetStationDisplayName(owner)});
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseBeingEdited(TReferentCollection* c, TReferentItem* item,
                                                             int32_t ident) {
  c->NotifyBefore(ident, item, 0, nullptr, 2, nUpdated);
  RaiseRefError(eBeingEdited, {item->GetItemName(), c->GetNameText()});
}

// A write of an item the collection has not: made here, of the class the
// writer's data name, its values to come.
[[gnu::noinline]] TReferentItem* CreateWrittenItem(TReferentCollection* c, int32_t ident, TClass newItemClass) {
  // A new item joins only while no other task holds the collection
  // exclusively (an open update block is this task's own).
  if (c->GetUpdateDepth() <= 0)
    c->EnterCollectionExclusive(false, "TRefSynchronizer.InternalRefWriteRecordFO", -2, false);
  const bool ownClass = newItemClass == nullptr || newItemClass == c->GetItemClass();
  // Its values come after this; the write puts it into the indexes.
  TUnindexedCreation unindexed(c);
  // The writer's image carries the item's GUID, or none.
  TStoredItemScope stored;
  auto* item = static_cast<TReferentItem*>(ownClass ? c->CreateItem(ident) : c->CreateItemOfClass(ident, newItemClass));
  item->SetFlag(TReferentItem::rfNew, true);
  return item;
}

}  // namespace

// --- base synchroniser, server side

void TRefSynchronizer::InternalRefDeleteRecord(int32_t ident, const std::string& station, bool unlock) {
  TReferentCollection* c = Collection;
  TReferentItem* item = FindItemOrFail(c, ident, false, 2);
  if (item == nullptr) return;
  if (item->HasFlag(TReferentItem::rfEditing)) {
    c->NotifyBefore(ident, item, 0, nullptr, 3, nDeleted);
    RaiseRefError(eDeleteEdited, {});
  }
  try {
    ServerDeleteItem(c, item, station);
  } catch (...) {
    // Caught, not guarded: the trace reads the exception being handled.
    TraceCurrentException(eTraceCheckDelete, {});
    if (unlock) {
      auto error = SaveErrorInfo();
      try {
        UnlockFor(c, station, ident);
      } catch (...) {
        TraceCurrentException(eTraceUnlock, {});
      }
      RestoreErrorInfo(std::move(error), false);
    }
    throw;
  }
}

// Run by a commit's check pass, not marked hot: only the apply pass's code
// is kept together (see servertransactions.cpp).
TReferentItem* TRefSynchronizer::InternalRefWriteRecordFO(int32_t ident, const std::string& station, bool& lockLost,
                                                          bool checkLock, bool, TClass newItemClass,
                                                          TReferentItem* found, uint64_t foundStamp) {
  lockLost = false;
  TReferentCollection* c = Collection;
  TReferentItem* item = FoundItemStands(c, ident, found, foundStamp) && !c->GetNameText().empty() &&
                                !found->HasFlag(TReferentItem::rfInRPC)
                            ? found
                            : c->FindItemWait(ident, false);
  // A found item passes the collection's part of its edit check. The rights
  // part is the calling station's, checked for it by the network
  // synchroniser: the server process's own user holds no privileges.
  if (item != nullptr) c->CheckReadOnly(0);
  if (c->GetNameText().empty()) RaiseRefError(eNotFound, {c->GetNameText()});
  const bool tableMine = !c->GetTableLockOwner().empty() && SameText(c->GetTableLockOwner(), station);
  bool lockedNow = false;
  if (checkLock) {
    if (item == nullptr || (!tableMine && !HoldsRecordLock(c, station, ident))) {
      lockLost = true;
      RaiseLockNotHeld(c, item, ident, station);
    }
  } else if (item != nullptr) {
    const bool tableOther = !c->GetTableLockOwner().empty() && !tableMine;
    bool wasFree = false;
    // An item no station locks needs no lock taken and given back at once.
    // The lock table is the server tasks' own: an empty one needs no search.
    TLockItems* locks = c->GetLockItems();
    const bool lockedByAny = locks != nullptr && locks->GetCount() > 0 && locks->Find(ident) != nullptr;
    if (tableOther || (lockedByAny && !c->GetOwnerLocks(station, true)->AddRecordLock(ident, wasFree)))
      RaiseLockedByOther(c, item, ident, tableOther);
    lockedNow = wasFree;
  }
  // A lock taken only to check the write goes again at once.
  if (lockedNow) UnlockFor(c, station, ident);
  if (item != nullptr && item->HasFlag(TReferentItem::rfEditing)) RaiseBeingEdited(c, item, ident);
  if (item != nullptr && item->HasFlag(TReferentItem::rfNew))
    AssertFailed("RefWriteRecordFO: New Item found.", "STANDART/netrsync", __LINE__);
  if (item == nullptr && c->GetOneItemIdent() != IllegalIdent && ident != c->GetOneItemIdent())
    RaiseRefError(eOneItemMode, {c->GetNameText()});
  c->NotifyBefore(ident, item, item != nullptr ? 1 : 0, nullptr, 1, item != nullptr ? nUpdated : nInserted);
  if (item == nullptr) {
    item = CreateWrittenItem(c, ident, newItemClass);
  } else {
    // The coming data may change indexed values.
    c->RemoveFromIndexes(item, false);
  }
  return item;
}

namespace {

// A failed server write, inside its handler: the item leaves its write
// state, takes its stored values back where it has a local source of its
// own, and goes back into the indexes. Out of line, as the other rare paths
// of a write: a commit writes item after item.
[[gnu::noinline, gnu::cold]] void RecoverFailedWrite(TReferentCollection* c, TReferentItem* item, int32_t ident,
                                                     bool wasNew) {
  // The trace reads the exception being handled.
  TraceCurrentException(eTraceWrite, {});
  c->NotifyAfter(ident, item, 0, nullptr, 3, nUpdated);
  item->SetFlag(TReferentItem::rfStale, false);
  if (!wasNew && !c->IsServerSynchronised() && c->HasLocalSource()) {
    try {
      item->Reread(0);
    } catch (...) {
    }
  }
  c->AddToIndexes(item);
}

// A new item copied from another takes what its values do not carry from
// that item: the blobs, and a tree node on request its children.
[[gnu::noinline]] void TakeFromSource(TReferentCollection* c, TReferentItem* item, const std::string& station) {
  if (auto* source = c->Find(item->GetSourceIdent()); source != nullptr && source != item) {
    try {
      item->AssignFrom(source, 1, false, station);
    } catch (...) {
      TraceCurrentException(eTraceNewItemAssign, {});
    }
  }
}

}  // namespace

[[gnu::hot]] void TRefSynchronizer::InternalRefWriteRecord(TReferentItem* item, int32_t ident, uint8_t notifyKind, bool,
                                                           bool autoUnlock, const std::string& station) {
  TReferentCollection* c = Collection;
  const bool wasNew = item->HasFlag(TReferentItem::rfNew);
  try {
    TProtocolFrame frame("InternalRefWriteRecord");
    ServerWriteItem(c, item, station, autoUnlock);
  } catch (...) {
    RecoverFailedWrite(c, item, ident, wasNew);
    throw;
  }
  c->NotifyAfter(ident, item, 0, nullptr, notifyKind, wasNew ? nInserted : nUpdated);
  if (wasNew && item->GetSourceIdent() != 0) TakeFromSource(c, item, station);
}

// --- the collection's part of a server transaction

void TReferentCollection::GetRollbackInfo(TActionItem* action, TReferentItem* item, std::string& data) {
  if (action->Operation != otRefWriteRecord && action->Operation != otRefDeleteRecord)
    throw EBaseReferentException("TReferentCollection.GetRollbackInfo: not supported operation " +
                                 OperationTypeName(action->Operation));
  ObjectToNetString(item, data);
}

void TReferentCollection::CheckActionItem(TActionItem* action, const std::string& station) {
  TRefServerTransactions* transactions = ServerTransactionsIfAny();
  if (transactions == nullptr) AssertFailed("CheckActionItem: no server transactions", "STANDART/referent", __LINE__);
  action->RollbackCopy.Clear();
  action->CheckedItem = nullptr;
  // The undo image of a write or delete: the item's values where they alone
  // make its stream, which is written only when the image is asked for.
  auto keepImage = [&](TReferentItem* item) {
    action->RollbackInfo.clear();
    if (!TNetWriter::CopyImage(item, action->RollbackCopy)) GetRollbackInfo(action, item, action->RollbackInfo);
  };
  switch (action->Operation) {
    case otRefWriteRecord: {
      // Looked up once: the processor's find takes New as the answer.
      TReferentItem* item = action->GetItem(this);
      action->New = item == nullptr;
      if (item != nullptr) {
        CheckNotChangedSinceRead(this, action, item, station);
        keepImage(item);
      }
      action->NeedBeLocked = action->NeedBeLocked && !action->New;
      // The find for the write and the apply take this look-up's answer
      // while no item comes or goes.
      action->CheckedItem = item;
      action->CheckedStamp = GetItemsStamp();
      item = transactions->Processor->FindItemForWrite(this, station, action);
      action->CheckedItem = item;
      action->CheckedStamp = GetItemsStamp();
      break;
    }
    case otRefDeleteRecord: {
      Synchronizer->CheckRight(DeleteRight, station, true);
      TReferentItem* item = transactions->Processor->FindItemForDelete(this, action);
      action->NeedBeLocked = action->NeedBeLocked && item != nullptr;
      if (item == nullptr) break;
      if (item->HasFlag(TReferentItem::rfEditing)) {
        NotifyBefore(action->ItemIdent, item, 0, nullptr, 3, nDeleted);
        ProcessErrorLogged(eDeleteEdited, {});
      }
      keepImage(item);
      break;
    }
    case otMoveBeforePriorityItem:
      Synchronizer->CheckRight(DeleteRight, station, true);
      GetRollbackInfo(action, action->GetItem(this), action->RollbackInfo);
      break;
    default:
      break;
  }
}

namespace {

// A failed write of a commit, inside its handler: an item left editing
// takes its stored values back; the first error stays the one raised.
[[gnu::noinline, gnu::cold]] void CancelFailedWrite(TReferentItem* item) {
  // The trace reads the exception being handled.
  TraceCurrentException(eTraceWriteExecute, {});
  if (item->GetCollection() == nullptr) return;
  try {
    item->Cancel(0);
  } catch (...) {
    TraceCurrentException(eTraceWriteExecute, {});
  }
}

// The delete of a commit; out of line, so that the writes' path stays short.
[[gnu::noinline]] void CommitDeleteAction(TReferentCollection* c, TActionItem* action, const std::string& station) {
  TReferentItem* item = action->GetItem(c);
  if (item == nullptr) return;
  try {
    ServerDeleteItem(c, item, station);
  } catch (...) {
    // Caught, not guarded: the trace reads the exception being handled.
    TraceCurrentException(eTraceCheckDelete, {});
    if (action->AutoUnlock) {
      auto error = SaveErrorInfo();
      try {
        UnlockFor(c, station, action->ItemIdent);
      } catch (...) {
        TraceCurrentException(eTraceUnlock, {});
      }
      RestoreErrorInfo(std::move(error), false);
    }
    throw;
  }
}

}  // namespace

[[gnu::hot]] void TReferentCollection::CommitActionItem(TActionItem* action, const std::string& station) {
  if (action->Operation == otRefWriteRecord) {
    if (ServerTransactionsIfAny() == nullptr)
      AssertFailed("CommitActionItem: no server transactions", "STANDART/referent", __LINE__);
    TReferentItem* item = CheckedItemOf(this, action);
    if (item == nullptr) AssertFailed("CommitActionItem: no item for the action", "STANDART/referent", __LINE__);
    IPtr<IReferentItem> hold(item);
    action->ItemIdent = item->GetIdent();
    // The write's event may reuse the station's image instead of writing one.
    TAppliedImageScope applied(item, action->Parameter);
    try {
      ReadActionParameter(action, station, item);
      Synchronizer->InternalRefWriteRecord(item, action->ItemIdent, action->ReadsItemData() ? 1 : 0,
                                           action->NeedBeLocked, action->AutoUnlock, station);
      NoteItemWrite(this, item, station);
    } catch (...) {
      CancelFailedWrite(item);
      throw;
    }
  } else if (action->Operation == otRefDeleteRecord) {
    CommitDeleteAction(this, action, station);
  }
}

void TReferentCollection::InternalRollbackActionItem(TActionItem* action, const std::string& station, int phase) {
  try {
    TReferentItem* item = action->GetItem(this);
    if (phase == 1) {
      const bool writeOrDelete = action->Operation == otRefWriteRecord || action->Operation == otRefDeleteRecord;
      if (!writeOrDelete) return;
      const std::string& image = action->RollbackImage();
      if (image.empty()) return;
      // An item gone meanwhile comes back of the class it had.
      TClass oldClass = FindItem(action->ItemIdent) == nullptr ? WrittenItemClass(this, image) : nullptr;
      item = Synchronizer->InternalRefWriteRecordFO(action->ItemIdent, station, action->NeedUnlock, false, false,
                                                    oldClass);
      IPtr<IReferentItem> hold(item);
      if (action->NeedBeLocked) {
        bool wasFree = false;
        GetOwnerLocks(station, true)->AddRecordLock(action->ItemIdent, wasFree);
      }
      NetStringToObject(*item, image);
      Synchronizer->InternalRefWriteRecord(item, action->ItemIdent, 0, action->NeedBeLocked, false, station);
    } else if (phase == 0) {
      if (item != nullptr) {
        // The check took the item out of the secondary orders for the coming
        // data; a new one, blank unless written, goes below.
        if (!action->New) AddToIndexes(item);
        NotifyAfter(item->GetIdent(), item, 0, nullptr, 3, nUpdated);
      }
      if (action->Operation == otRefWriteRecord && action->New)
        Synchronizer->InternalRefDeleteRecord(action->ItemIdent, station, action->NeedUnlock);
    }
  } catch (...) {
    TraceCurrentException(eTraceRollbackItem, {});
  }
}

// --- priority moves as actions

namespace {

int32_t IdentFromText(const std::string& text, int32_t none) {
  return text.empty() ? none : static_cast<int32_t>(StrToInt64(text));
}

}  // namespace

void TCustomPriorityCollection::RequestMoveBefore(TReferentItem* item, TReferentItem* target) {
  if (item == nullptr || (target != nullptr && target->GetCollection() != this)) return;
  const int32_t targetIdent = target != nullptr ? target->GetIdent() : IllegalIdent;
  if (IsRefTransactionActive() &&
      GetRefTransactionManagerObject()->AddAction(item, otMoveBeforePriorityItem, std::to_string(targetIdent)))
    return;
  // Not recorded (no transaction, or a collection without server): the move
  // procedure runs on every station.
  RunReplProc(kMoveProc, item->GetIdent(), MoveProcData(targetIdent));
}

void TCustomPriorityCollection::GetRollbackInfo(TActionItem* action, TReferentItem* item, std::string& data) {
  if (action->Operation != otMoveBeforePriorityItem) return TClassifier::GetRollbackInfo(action, item, data);
  data = item != nullptr ? GetMoveRollbackInfo(item) : std::string();
}

void TCustomPriorityCollection::CommitActionItem(TActionItem* action, const std::string& station) {
  if (action->Operation != otMoveBeforePriorityItem) return TClassifier::CommitActionItem(action, station);
  const int32_t targetIdent = IdentFromText(action->Parameter, IllegalIdent);
  TReferentItem* item = action->GetItem(this);
  if (item == nullptr) return;
  const std::optional<int32_t> target = ServerMoveTarget(item, targetIdent);
  if (!target) return;
  // Here and, through the procedure's event, on every client.
  ExecuteReplProcLocal(station, kMoveProc, item->GetIdent(), MoveProcData(*target));
}

void TCustomPriorityCollection::InternalRollbackActionItem(TActionItem* action, const std::string& station, int phase) {
  if (action->Operation != otMoveBeforePriorityItem || phase != 1)
    return TClassifier::InternalRollbackActionItem(action, station, phase);
  if (action->RollbackInfo.empty()) return;
  try {
    TReferentItem* item = action->GetItem(this);
    if (item == nullptr) return;
    // Back before the old next item (0: to the end of the group). Taken as
    // the server's view of a move, so that an item now standing before its
    // old next item lands right before it, not after it.
    const int32_t next = IdentFromText(action->RollbackInfo, 0);
    const std::optional<int32_t> target = ServerMoveTarget(item, next == 0 ? IllegalIdent : next);
    if (target) ExecuteReplProcLocal(station, kMoveProc, item->GetIdent(), MoveProcData(*target));
  } catch (...) {
    TraceCurrentException(eTraceRollbackItem, {});
  }
}

}  // namespace vq

#include "refs/sync/transactions.h"

#include <typeinfo>

#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netwriter.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eTraceCommit{.Code = 33, .NoLastError = 1, .Format = "CommitActions %s(%s)"};
tErrorDescr eTraceRollback{.Code = 33, .NoLastError = 1, .Format = "Rollback %s(%s)"};

// Action traces run per action: build their text only when level 21 is logged.
void TraceAction(const char* what, const TActionItem* a) {
  if (!ErrorKernel().NeedProcessForCode(21)) return;
  TraceTransaction(
      Format(std::string(what) + "(%s %s %d)", {OperationTypeName(a->Operation), a->ColName, a->ItemIdent}));
}

std::string CollectionNameOf(TReferentItem* item) {
  TReferentCollection* c = item->GetCollection();
  if (c == nullptr) return {};
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  TReferentCollection* owner = sync != nullptr && sync->GetCollection() != nullptr ? sync->GetCollection() : c;
  return owner->GetNameText();
}

bool MatchesItem(const TActionItem* a, TReferentItem* item, const std::string& colName, const std::string& own) {
  return a->ItemIdent == item->GetIdent() && (a->ColName == colName || (!own.empty() && a->ColName == own));
}

TReferentItem* ItemOf(TReferentCollection* c, int32_t ident) { return c == nullptr ? nullptr : c->Find(ident); }

// The version an edit of item starts from: the collection's, or the item's
// own read when that ran ahead of the collection's events.
uint32_t EditBaseVersion(TReferentItem* item) {
  const uint32_t seen = item->GetCollection()->GetVersionValue();
  return seen == 0 || item->HoldsVersion(seen) ? item->GetReadVersion() : seen;
}

// The item gives up its counted record lock: the commit released it on the server.
void DropLocalLock(TReferentItem* item) {
  if (!item->HasFlag(TReferentItem::rfLocked)) return;
  item->SetFlag(TReferentItem::rfLocked | TReferentItem::rfLockInTransaction, false);
  if (TReferentCollection* c = item->GetCollection()) c->UncountLock();
}

}  // namespace

std::string OperationTypeName(TOperationType operation) {
  std::string name = GetEnumName(TypeInfo_TOperationType(), operation);
  return name.empty() ? std::to_string(int(operation)) : name;
}

VQ_BEGIN_CLASS(TActionItem)
VQ_PROP(ColName, &TActionItem::ColName, &TActionItem::ColName);
VQ_PROP(DomainDataClass, &TActionItem::DomainDataClass, &TActionItem::DomainDataClass);
VQ_PROP(Operation, &TActionItem::Operation, &TActionItem::Operation);
VQ_PROP(Ident, &TActionItem::Ident, &TActionItem::Ident);
VQ_PROP(ItemIdent, &TActionItem::ItemIdent, &TActionItem::ItemIdent);
VQ_PROP(AutoUnlock, &TActionItem::AutoUnlock, &TActionItem::AutoUnlock);
VQ_PROP(NeedUnlock, &TActionItem::NeedUnlock, &TActionItem::NeedUnlock);
VQ_PROP(NeedBeLocked, &TActionItem::NeedBeLocked, &TActionItem::NeedBeLocked);
VQ_PROP(ReadVersion, &TActionItem::ReadVersion, &TActionItem::ReadVersion);
VQ_PROP(Parameter, &TActionItem::Parameter, &TActionItem::Parameter);
VQ_END_CLASS

VQ_BEGIN_CLASS(TActionCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TRefTransactionManager)
VQ_END_CLASS

// --- TActionItem

// Run by a commit's check pass (see servertransactions.cpp).
TReferentItem* TActionItem::GetItem(TReferentCollection* collection) {
  if (collection == nullptr) {
    collection = FindCollectionByName(ColName, true, true);
  } else if (!EqualBytes(collection->GetNameText(), ColName)) {
    AssertFailed("TActionItem.GetItem: action of " + ColName + " asked in " + collection->GetNameText(),
                 "STANDART/referent", __LINE__);
  }
  return ItemOf(collection, ItemIdent);
}

const std::string& TActionItem::RollbackImage() {
  if (!RollbackCopy.Empty()) {
    NetImageCopyToString(RollbackCopy, RollbackInfo);
    RollbackCopy.Clear();
  }
  return RollbackInfo;
}

void TActionItem::CopyFrom(const TActionItem& other) {
  ColName = other.ColName;
  DomainDataClass = other.DomainDataClass;
  Operation = other.Operation;
  ItemIdent = other.ItemIdent;
  AutoUnlock = other.AutoUnlock;
  NeedUnlock = other.NeedUnlock;
  NeedBeLocked = other.NeedBeLocked;
  ReadVersion = other.ReadVersion;
  Parameter = other.Parameter;
  New = other.New;
}

// --- TActionCollection

TActionCollection::TActionCollection() {
  SetDelta(5);
  SetLimit(10);
  ItemClass = TActionItem::StaticClass();
  Duplicates = dupIgnore;
}

TActionCollection::~TActionCollection() = default;

int32_t TActionCollection::NextIdent() {
  if (Count == 0) counter_ = 0;
  return ++counter_;
}

[[gnu::hot]] TActionItem* TActionCollection::At(int32_t index) const {
  return index >= 0 && index < Count ? static_cast<TActionItem*>(TBCollection::At(index)) : nullptr;
}

TActionItem* TActionCollection::FindAction(TReferentItem* item, const std::string& colName) {
  if (item == nullptr || Count == 0) return nullptr;
  const std::string own = CollectionNameOf(item);
  for (int32_t i = 0; i < Count; ++i)
    if (TActionItem* a = At(i); MatchesItem(a, item, colName, own)) return a;
  return nullptr;
}

void TActionCollection::CopyFrom(const TActionCollection& other) {
  for (int32_t i = 0; i < other.Count; ++i) {
    const TActionItem* from = other.At(i);
    if (auto* to = static_cast<TActionItem*>(CreateItem(from->Ident))) to->CopyFrom(*from);
  }
}

void TActionCollection::Remove(TActionItem* action) {
  Delete(action);
  action->Free();
}

void TActionCollection::TakeOver(TActionCollection& other) {
  while (other.Count > 0) {
    TActionItem* a = other.At(0);
    other.Delete(a);
    a->Ident = NextIdent();
    if (InsertSorted(a) < 0) a->Free();
  }
}

// --- TRefTransactionManager

TRefTransactionManager::TRefTransactionManager() : Actions(std::make_unique<TActionCollection>()) {}
TRefTransactionManager::~TRefTransactionManager() = default;

bool TRefTransactionManager::AcceptItem(TReferentItem* item) {
  TReferentCollection* c = item->GetCollection();
  if (c == nullptr || !c->IsServerSynchronised()) return false;
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  // An empty list starts over: the synchroniser of an earlier transaction
  // may have gone with its collection.
  if (Synchronizer == nullptr || Actions->GetCount() == 0)
    Synchronizer = sync;
  else if (!IsSameSynchronizer(Synchronizer, sync))
    throw EBaseReferentException("Not supported synchronizer type in transaction manager");
  return true;
}

bool TRefTransactionManager::IsNewItemAction(TReferentItem* item) {
  if (item == nullptr) return false;
  TActionItem* a = Actions->FindAction(item, CollectionNameOf(item));
  return a != nullptr && a->New;
}

bool TRefTransactionManager::AddAction(TReferentItem* item, TOperationType operation, const std::string& parameter) {
  if (!Active || item == nullptr || RollingBack) return false;
  if (!AcceptItem(item)) return false;
  auto action = std::make_unique<TActionItem>();
  action->Ident = Actions->NextIdent();
  action->ColName = CollectionNameOf(item);
  action->Operation = operation;
  action->ItemIdent = item->GetIdent();
  action->Parameter = parameter;
  bool result = true;
  if (operation == otRefWriteRecord) {
    action->New = item->HasFlag(TReferentItem::rfNew) || IsNewItemAction(item);
    // The version the edit began at: the transaction's first write of the item keeps it.
    const TActionItem* earlier = Actions->FindAction(item, action->ColName);
    action->ReadVersion = action->New                                       ? 0
                          : earlier != nullptr && earlier->ReadVersion != 0 ? earlier->ReadVersion
                                                                            : int64_t(EditBaseVersion(item));
    RemoveActions(item, action->ColName, action->New ? otAny : otRefWriteRecord);
  } else if (operation == otRefDeleteRecord) {
    // An item created in this transaction never reached the server.
    result = !IsNewItemAction(item);
    RemoveActions(item, action->ColName, otAny);
  }
  if (result) {
    TraceAction("Action added", action.get());
    // A list that the removals emptied restarts its counter: keep the order.
    if (Actions->GetCount() > 0 && Actions->At(Actions->GetCount() - 1)->Ident >= action->Ident)
      action->Ident = Actions->NextIdent();
    if (Actions->InsertSorted(action.get()) >= 0) (void)action.release();
  }
  Active = true;
  return result;
}

void TRefTransactionManager::RemoveActions(TReferentItem* item, const std::string& colName, TOperationType operation) {
  const std::string own = CollectionNameOf(item);
  bool removed = false;
  for (int32_t i = Actions->GetCount() - 1; i >= 0; --i) {
    TActionItem* a = Actions->At(i);
    if (!MatchesItem(a, item, colName, own) || (operation != otAny && operation != a->Operation)) continue;
    TraceAction("Action removed", a);
    if (a->Operation == otRefLocalDeleteRecord) continue;
    Actions->Remove(a);
    removed = true;
  }
  // An item without actions (a server update applied while a transaction
  // has just begun) leaves the transaction as it is: only taking out its
  // last action ends it.
  if (removed) Active = Actions->GetCount() > 0;
  WakeAllExclusiveWaiters();
}

void TRefTransactionManager::MoveActionToEnd(TReferentItem* item, const std::string& colName) {
  for (;;) {
    TActionItem* a = Actions->FindAction(item, colName);
    if (a == nullptr || a->Moved) return;
    a->Moved = true;
    const int32_t last = Actions->At(Actions->GetCount() - 1)->Ident;
    if (a->Ident >= last) continue;
    TraceAction("Action moved to end ", a);
    // The key may change only outside the list.
    Actions->Delete(a);
    a->Ident = Actions->NextIdent();
    if (a->Ident <= last) a->Ident = last + 1;
    if (Actions->InsertSorted(a) < 0) a->Free();
  }
}

void TRefTransactionManager::Prepare() {
  for (int32_t i = Actions->GetCount() - 1; i >= 0; --i) {
    TActionItem* a = Actions->At(i);
    if (a->Operation != otRefWriteRecord) continue;
    TReferentItem* item = a->GetItem();
    if (item == nullptr) {
      TraceLoad(Format("Action removed for otRefWriteRecord at commit(%s %s %d)",
                       {OperationTypeName(a->Operation), a->ColName, a->ItemIdent}));
      Actions->Remove(a);
      continue;
    }
    ObjectToNetString(item, a->Parameter);
  }
  Active = Actions->GetCount() > 0;
}

bool TRefTransactionManager::Commit() {
  Prepare();
  if (Actions->GetCount() == 0) return true;
  // The batch leaves the list before the first wait: while the server
  // answers, other tasks run and the window may record its next change,
  // which must neither travel with this batch nor go with its clean-up.
  std::unique_ptr<TActionCollection> batch = std::exchange(Actions, std::make_unique<TActionCollection>());
  TRefSynchronizer* synchronizer = Synchronizer;
  const uint64_t opened = Opened;
  {
    ScopeFail giveBack([&] { GiveBack(std::move(batch), synchronizer); });
    for (int32_t i = 0; i < batch->GetCount(); ++i) {
      TActionItem* a = batch->At(i);
      a->Marked = false;
      TReferentCollection* c = FindCollectionByName(a->ColName, true, true);
      TReferentItem* item = ItemOf(c, a->ItemIdent);
      const bool deletes = a->Operation == otRefDeleteRecord || a->Operation == otRefLocalDeleteRecord;
      if (item == nullptr) {
        if (!deletes) AssertFailed("CommitActions: item of the action not found", "STANDART/referent", __LINE__);
        continue;
      }
      if (!item->HasFlag(TReferentItem::rfInRPC)) continue;
      // Another remote call uses the item: wait, then check the whole list again.
      if (c->FindItemWait(a->ItemIdent, false) != item) RaiseRefError(eItemDeleted, {"CommitActions"});
      i = -1;
    }
  }
  for (int32_t i = 0; i < batch->GetCount(); ++i) {
    TActionItem* a = batch->At(i);
    TraceAction("Action commiting ", a);
    TReferentItem* item = ItemOf(FindCollectionByName(a->ColName, false, false), a->ItemIdent);
    if (item != nullptr && !item->HasFlag(TReferentItem::rfInRPC) && item->EnterRPCMode("Commit")) a->Marked = true;
    if (item != nullptr && a->Operation == otRefWriteRecord && item->GetCollection()->IsServerSynchronised())
      item->GetCollection()->OwnWrites().Note(a->ItemIdent);
  }
  // A transaction opened meanwhile stays open once this one is done; a
  // failed batch waits closed for Rollback, as before.
  bool result = false;
  ScopeExit next([&] {
    Active = Opened != opened || (result && Actions->GetCount() > 0);
    WakeAllExclusiveWaiters();
  });
  try {
    result = CommitIfAny(synchronizer, *batch);
  } catch (...) {
    // Caught, not guarded: the trace reads the exception being handled.
    TraceCurrentException(eTraceCommit, {});
    LastError = GetExceptionText();
    PostProcess(*batch, false);
    GiveBack(std::move(batch), synchronizer);
    throw;
  }
  {
    ScopeFail keep([&] { GiveBack(std::move(batch), synchronizer); });
    PostProcess(*batch, result);
  }
  if (!result) GiveBack(std::move(batch), synchronizer);
  return result;
}

void TRefTransactionManager::GiveBack(std::unique_ptr<TActionCollection> batch, TRefSynchronizer* synchronizer) {
  batch->TakeOver(*Actions);
  Actions = std::move(batch);
  Synchronizer = synchronizer;
}

void TRefTransactionManager::PostProcess(TActionCollection& batch, bool success) {
  for (int32_t i = 0; i < batch.GetCount(); ++i) {
    TActionItem* a = batch.At(i);
    if (!a->Marked) continue;
    if (TReferentItem* item = ItemOf(FindCollectionByName(a->ColName, false, false), a->ItemIdent))
      item->LeaveRPCMode();
    a->Marked = false;
  }
  for (int32_t i = 0; i < batch.GetCount();) {
    TActionItem* a = batch.At(i);
    TraceAction("Action postprocessing ", a);
    if (a->Operation == otRefWriteRecord) {
      // After a failure the list stays for Rollback: a vanished item is its concern.
      TReferentItem* item =
          success ? a->GetItem() : ItemOf(FindCollectionByName(a->ColName, false, false), a->ItemIdent);
      if (item == nullptr && success) RaiseRefError(eItemDeleted, {"CommitActions"});
      if (item != nullptr && !success && item->GetCollection()->IsServerSynchronised())
        item->GetCollection()->OwnWrites().Drop(a->ItemIdent);
      if (item != nullptr) {
        if (a->AutoUnlock || a->NeedUnlock) DropLocalLock(item);
        item->SetFlag(TReferentItem::rfWritten, true);
        item->SetEditState(false);
      }
    }
    if (success)
      batch.Remove(a);
    else
      ++i;
  }
}

bool TRefTransactionManager::Rollback() {
  RollingBack = true;
  ScopeExit end([this] {
    Actions->FreeAll();
    Active = false;
    RollingBack = false;
    WakeAllExclusiveWaiters();
  });
  for (int32_t i = Actions->GetCount() - 1; i >= 0; --i) {
    TActionItem* a = Actions->At(i);
    TraceAction("Action rollbacking ", a);
    Actions->Delete(a);
    ScopeExit freeAction([a] { a->Free(); });
    try {
      TReferentCollection* c = FindCollectionByName(a->ColName, true, true);
      TReferentItem* item = ItemOf(c, a->ItemIdent);
      if (a->Operation == otRefWriteRecord) {
        if (item != nullptr) {
          if (a->New) item->SetFlag(TReferentItem::rfNew, true);
          // A new item goes; a stored one takes its stored values again.
          item->Reread(0);
        }
      } else if (a->Operation == otRefDeleteRecord || a->Operation == otRefLocalDeleteRecord) {
        if (!a->New) c->GetSynchronizerObject()->ReadRecord(nullptr, a->ItemIdent, false, false);
      }
    } catch (...) {
      TraceCurrentException(eTraceRollback, {});
    }
  }
  return true;
}

// --- module functions

[[gnu::hot]] TRefTransactionManager* GetRefTransactionManagerObject() {
  TAllReferences* registry = AllReferences();
  if (registry == nullptr) return nullptr;
  if (registry->GetTransactionManager() == nullptr)
    registry->CreateTransactionManager(std::make_unique<TRefTransactionManager>());
  return static_cast<TRefTransactionManager*>(registry->GetTransactionManager());
}

[[gnu::hot]] bool IsRefTransactionActive() {
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  return m != nullptr && m->Active;
}

void SetRefTransactionActive(bool active) {
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  if (m == nullptr) return;
  m->Active = active;
  if (active) {
    ++m->Opened;
    return;
  }
  m->Actions->FreeAll();
  m->Synchronizer = nullptr;
  WakeAllExclusiveWaiters();
}

bool IsRefTransactionRollingBack() {
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  return m != nullptr && m->RollingBack;
}

void SetActionLockFlags(TReferentItem* item, bool autoUnlock, bool needBeLocked) {
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  if (m == nullptr || item == nullptr) return;
  if (TActionItem* a = m->Actions->FindAction(item, CollectionNameOf(item))) {
    a->AutoUnlock = autoUnlock;
    a->NeedBeLocked = needBeLocked;
  }
}

bool HasActionsForCollection(TReferentCollection* collection) {
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  if (m == nullptr || collection == nullptr) return false;
  for (int32_t i = 0; i < m->Actions->GetCount(); ++i)
    if (m->Actions->At(i)->ColName == collection->GetNameText()) return true;
  return false;
}

}  // namespace vq

// Loading a collection from its local sources (record provider, block
// provider, save/load interface), from a net object stream, and the brackets
// and object-reader hooks every load runs with.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eNoName{
    .Code = 384, .Raise = 1, .NoLastError = 1, .Format = "An attempt to load collection without name was executed"};
tErrorDescr eProviderLoad{.Code = 354, .NoLastError = 1, .Format = "LoadFromProvider %s(#%d) %s(%s)"};
tErrorDescr eDeletedOnLoad{.Code = 359, .NoLastError = 1, .Format = "Collection %s: %d items deleted on loading"};
tErrorDescr eItemLoadError{.Code = 436,
                           .NoLastError = 1,
                           .Format = "Error loading item %s(%s) from server %s in collection %s, to rearaise=%d"};
tErrorDescr eLoadError{
    .Code = 436, .NoLastError = 1, .Format = "Error loading item from server %s in collection %s, to rearaise=%d"};

tErrorDescr eServerLoad{.Code = 398, .NoLastError = 1, .Format = "Error loading collection %s from server %s"};
tErrorDescr eTraceFromServer{
    .Code = 24, .NoLastError = 1, .Format = "Col.LoadFromServer for %s(#%d), v%d, called from %s"};
tErrorDescr eTraceServerOnly{
    .Code = 24, .NoLastError = 1, .Format = "LoadFromServerOnly %s(#%d) from server (caller=%s)"};
tErrorDescr eTraceServerOnlyDone{.Code = 24, .NoLastError = 1, .Format = "LoadFromServerOnly finished for %s"};
tErrorDescr eTraceInternalServer{.Code = 33, .NoLastError = 1, .Format = "InternalLoadFromServer %s(%s)"};
tErrorDescr eTraceReceiving{
    .Code = 21,
    .NoLastError = 1,
    .Format = "TReferentCollection.InternalLoadFromServer %s(#%d): receiving from %s (local data version: %d)"};
tErrorDescr eTraceReceived{
    .Code = 21,
    .NoLastError = 1,
    .Format = "TReferentCollection.InternalLoadFromServer %s(#%d) received %d bytes for v%d, processing..."};
tErrorDescr eTraceServerLoaded{
    .Code = 21, .NoLastError = 1, .Format = "TReferentCollection.InternalLoadFromServer loaded %s"};
tErrorDescr eTraceServerFinished{
    .Code = 21, .NoLastError = 1, .Format = "TReferentCollection.InternalLoadFromServer finished for %s(#%d)"};
tErrorDescr eTraceDeferredBlob{
    .Code = 33, .NoLastError = 1, .Format = "TReferentCollection.RereadDeffered SetBlob %s(%s)"};
tErrorDescr eTraceFromProvider{.Code = 24, .NoLastError = 1, .Format = "LoadFromProvider %s(#%d)"};
tErrorDescr eTraceProviderDone{
    .Code = 24, .NoLastError = 1, .Format = "LoadFromProvider %s(#%d) finished (%d items, v%d, %d msecs)"};
tErrorDescr eTraceInternalProvider{.Code = 24, .NoLastError = 1, .Format = "InternalLoadFromProvider %s(#%d, v%d)"};
tErrorDescr eTraceInternalLoading{.Code = 24, .NoLastError = 1, .Format = "Internal loading collection %s"};
tErrorDescr eTraceInternalDone{
    .Code = 24, .NoLastError = 1, .Format = "InternalLoadFromProvider finished for %s, WasLoaded=%s"};
tErrorDescr eTraceLoadFromStream{.Code = 33, .NoLastError = 1, .Format = "LoadFromStream %s(%s)"};
tErrorDescr eTraceColLoadFromStream{
    .Code = 33, .NoLastError = 1, .Format = "TReferentCollection.LoadFromStream %s(%s)"};
tErrorDescr eTraceLoadingException{.Code = 33, .NoLastError = 1, .Format = "LoadingException %s(%s)"};
tErrorDescr eTraceLoadScope{.Code = 33, .NoLastError = 1, .Format = "TCollectionLoadScope %s(%s)"};
tErrorDescr eTraceDeleteNotLoaded{.Code = 33, .NoLastError = 1, .Format = "DeleteNotLoadedItem %s(%s)"};

constexpr const char* kEmptyGUID = "{00000000-0000-0000-0000-000000000000}";

// The item a reader hands over, as a reference item (null otherwise). The
// class record answers this, not dynamic_cast: it is asked twice for every
// item a commit reads.
TReferentItem* AsItem(TIdentItem* item) { return ObjectAs<TReferentItem>(item); }

// The collection's exclusive mode for a scope (default time-out).
class TExclusiveScope {
 public:
  TExclusiveScope(TReferentCollection* c, const char* reason) : c_(c) {
    c_->EnterCollectionExclusive(true, reason, -2, false);
  }
  ~TExclusiveScope() { c_->LeaveCollectionExclusive(); }

 private:
  TReferentCollection* c_;
};

}  // namespace

// --- brackets

void TReferentCollection::BeginLoading(int mode) {
  if (Name.empty()) RaiseRefError(eNoName, {});
  NotifyBefore(IllegalIdent, nullptr, 0, nullptr, uint8_t(mode), nCollectionLoaded);
  if (mode != 1) SetLoaded(false);
}

void TReferentCollection::SetLoaded(bool loaded) {
  if (loaded == Loaded) return;
  if (loaded) {
    Loaded = true;
    RebuildIndexes();
    LoadingTask = -1;
    LoadingFromServer = false;
    return;
  }
  Loaded = false;
  if (LoadingTask == -1) LoadingTask = GetTaskHandle();
  IndexList->ClearAll();
}

TCollectionLoadScope::TCollectionLoadScope(TReferentCollection& collection, TOnFailure onFailure)
    : collection_(collection),
      onFailure_(onFailure),
      foundLoaded_(collection.Loaded),
      foundTask_(collection.LoadingTask) {
  TReferentCollection& c = collection_;
  c.Loaded = false;
  if (c.LoadingTask == -1) c.LoadingTask = GetTaskHandle();
  c.IndexList->ClearAll();
}

void TCollectionLoadScope::Done() {
  TReferentCollection& c = collection_;
  c.Loaded = true;
  c.RebuildIndexes();
  c.LoadingTask = -1;
  c.LoadingFromServer = false;
  done_ = true;
}

TCollectionLoadScope::~TCollectionLoadScope() {
  if (done_) return;
  TReferentCollection& c = collection_;
  c.Loaded = false;
  c.LoadingTask = foundTask_;
  if (onFailure_ != TOnFailure::DataKept || !foundLoaded_) return;
  try {
    c.RebuildIndexes();
    c.Loaded = true;
  } catch (...) {
    // Indexes that cannot be rebuilt leave the collection not loaded.
    TraceCurrentException(eTraceLoadScope, {});
  }
}

void TReferentCollection::EndLoading(int mode) {
  SetLoaded(false);
  if (mode == 0 && DataVersion == 0 && (!HasDataProvider() || HasRecordProvider())) SetVersion(1);
  std::vector<TReferentCollection*>& sync = SyncCollections();
  if (std::find(sync.begin(), sync.end(), this) == sync.end()) sync.push_back(this);
  if (Synchronizer && mode != 3) SendCollectionEvent(seCollectionLoaded, std::string(), false);
  IndexList->CheckOrders();
  SetLoaded(true);
  if (GeneratedProps) RegisterGeneratedProps(true);
  NotifyAfter(IllegalIdent, nullptr, 0, nullptr, uint8_t(mode), nCollectionLoaded);
}

// --- the server

void TReferentCollection::LoadFromServer(bool force, const std::string& caller) {
  TraceLoad(Format(eTraceFromServer.Format, {Name, int32_t(RefNo), int64_t(DataVersion), caller}));
  if (!IsServerSynchronised() || SyncMode == smDBSync) {
    LoadFromProvider(true);
    return;
  }
  if (SyncPollingHook.IsSet() && GetVersionValue() > 0) {
    const uint8_t mode = SyncMode;
    bool switched = false;
    SyncPollingHook(GetRemoteServer(), {this}, switched);
    SetSyncMode(mode);
    if (!switched && SyncMode != smEvents) return;
    LoadedFromServer = false;
  }
  LoadFromServerOnly(force, caller, false);
}

bool TReferentCollection::SwitchSync(bool on) {
  if (!IsServerSynchronised()) return false;
  if (LoadedFromServer == on) return true;
  if (on) {
    LoadFromServer(false, "switchSync(true)");
    return true;
  }
  for (int32_t i = 0; i < GetCount(); ++i)
    if (auto* item = static_cast<TReferentItem*>(At(i))) item->SetFlag(TReferentItem::rfWritten, false);
  LoadedFromServer = false;
  Synchronizer->StopListening();
  return true;
}

void TReferentCollection::LoadFromServerOnly(bool force, const std::string& caller, bool forceRead) {
  if (!IsServerSynchronised()) AssertFailed("Assertion failure", "STANDART/referent", 6078);
  const bool wasLoaded = Loaded;
  bool cleared = false;
  TProtocolFrame frame("LoadFromServerOnly");
  try {
    if (DeferredSource != nullptr) {
      RereadDeferred(DataVersion, force);
      return;
    }
    if (!(force || (SyncMode == smEvents && !LoadedFromServer) || !Loaded)) return;
    TraceLoad(Format(eTraceServerOnly.Format, {Name, int32_t(RefNo), caller}));
    BeginLoading(1);
    InternalLoadFromServer(cleared, forceRead);
    LoadedFromServer = true;
    TraceLoad(Format(eTraceServerOnlyDone.Format, {GetDebugName()}));
    EndLoading(1);
  } catch (const TTaskTerminate&) {
    // An answer being applied left data of no version: not loaded then.
    if (wasLoaded && !cleared) SetLoaded(true);
    throw;
  } catch (...) {
    TraceCurrentException(eTraceInternalServer, {});
    if (cleared) {
      // The answer was being applied: what is left comes from the local sources.
      ProcessErrorDescr(eServerLoad, {Name, GetRemoteServer()});
      std::unique_ptr<TSavedErrorInfo> first = SaveErrorInfo();
      try {
        LoadFromProvider(true);
      } catch (...) {
      }
      RestoreErrorInfo(std::move(first), false);
      throw;
    }
    ProcessErrorDescr(eServerLoad, {Name, GetRemoteServer()});
    if (wasLoaded) {
      TraceLoad("Exception on InternalLoadFromServer, restore WasLoaded and raise");
      SetLoaded(true);
    } else {
      TraceLoad("Exception on InternalLoadFromServer, was not loaded, raise");
    }
    throw;
  }
}

void TReferentCollection::InternalLoadFromServer(bool& cleared, bool force) {
  if (SyncMode != smEvents && SyncMode != smPolling) return;
  if (!Loaded && HasLocalSource()) LoadFromProvider(false);
  const bool hadVersion = Loaded && GetVersionValue() != 0;
  TCollectionRequest request;
  request.ClientVersion = InReloadSet(this) ? 0 : GetVersionValue();
  request.LockTable = !TableLockOwner.empty() && SameText(TableLockOwner, StationName);
  if (!request.LockTable && LockedCount > 0)
    for (int32_t i = 0; i < GetCount(); ++i) {
      auto* item = Item(i);
      if (item->HoldsServerLock()) request.LockIdents.push_back(item->GetIdent());
    }
  request.OneItemIdent = OneItemIdent;
  request.NotLatest = force;
  // A collection the loader made for a server takes the server's blob names:
  // only then can its items' blobs be read and written by name.
  request.ReadBlobFields = ServerCollection;
  // The first load of a collection kept current by events subscribes to them.
  request.Subscribe = SyncMode == smEvents && !LoadedFromServer;
  cleared = false;
  ProcessErrorDescr(eTraceReceiving, {Name, int32_t(RefNo), GetRemoteServer(), int64_t(DataVersion)});
  TCollectionAnswer answer;
  Synchronizer->GetCollection(request, answer);
  ProcessErrorDescr(eTraceReceived, {Name, int32_t(RefNo), int32_t(answer.Data.size()), int64_t(answer.Version)});
  if (ServerCollection) StoragePart.DropEmptyBlobFields();
  cleared = true;
  {
    TExclusiveScope exclusive(this, "InternalLoadFromServer");
    SetLoaded(false);
    if (!answer.Data.empty()) {
      const uint32_t noted = DataVersion;
      LoadingFromServer = true;
      // Items read from the answer hold its version: item events up to it,
      // still queued, bring them nothing.
      ReloadVersion = answer.Version;
      ScopeExit read([this] { ReloadVersion = 0; });
      try {
        // The stream load brackets the provider's bulk update itself.
        TStringStream stream(std::move(answer.Data));
        LoadFromStream(stream, true);
        ProcessErrorDescr(eTraceServerLoaded, {GetDebugName()});
        if (IsRefServer) ReceiveBlobs();
      } catch (const TTaskTerminate&) {
        throw;
      } catch (...) {
        TraceCurrentException(eTraceInternalServer, {});
        SetVersion(noted);
        throw;
      }
    }
    const uint32_t noted = DataVersion;
    SetVersion(answer.Version);
    if (hadVersion && DataVersion != noted) AnnounceCollectionChange(false);
  }
  ReadOnly = answer.ReadOnly;
  if (!HasExternalSource() && !answer.Locked) DropOwnLocks(1);
  ProcessErrorDescr(eTraceServerFinished, {Name, int32_t(RefNo)});
}

// --- deferred collections

TDeferredHolderItem* TReferentCollection::GetDeferredHolder() {
  if (DeferredSource == nullptr) return nullptr;
  for (int32_t i = 0; i < DeferredSource->GetCount(); ++i) {
    auto* holder = dynamic_cast<TDeferredHolderItem*>(DeferredSource->GetItem(i));
    if (holder != nullptr && SameText(holder->GetHeldCollectionName(), Name)) return holder;
  }
  auto* holder = dynamic_cast<TDeferredHolderItem*>(DeferredSource->CreateItem(RefNo));
  if (holder != nullptr) holder->SetItemName(Name);
  return holder;
}

void TReferentCollection::RereadDeferred(uint32_t, bool force) {
  if (!IsServerSynchronised() || DeferredSource == nullptr) return;
  TDeferredHolderItem* holder = GetDeferredHolder();
  if (holder == nullptr) return;
  TCollectionRequest request;
  request.ClientVersion = force ? 0 : holder->GetDataVersion();
  TCollectionAnswer answer;
  Synchronizer->GetCollection(request, answer);
  if (!answer.Data.empty()) {
    holder->SetDataVersion(answer.Version);
    holder->SetTimeStamp(Now());
    try {
      holder->SetData(answer.Data);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(eTraceDeferredBlob, {});
      holder->SetDataVersion(0);
    }
    if (force) holder->SetChanged(true);
    holder->SaveHolder();
  }
  if (auto* source = dynamic_cast<TReferentCollection*>(DeferredSource)) source->StepLocalVersion();
}

// --- the local sources

void TReferentCollection::LoadFromProvider(bool raise) {
  const bool wasLoaded = Loaded;
  TraceLoad(Format(eTraceFromProvider.Format, {Name, int32_t(RefNo)}));
  const int64_t started = CurrentClock().NowMs();
  BeginLoading(0);
  DataVersion = DataVersion + 1;
  int endMode = 0;
  try {
    TProviderReadScope reading(*this);
    InternalLoadFromProvider(wasLoaded);
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    ProviderLoadFailed = true;
    std::string cls = "Exception", message;
    try {
      throw;
    } catch (const Exception& e) {
      cls = e.ClassName();
      message = e.Message();
    } catch (const std::exception& e) {
      message = e.what();
    }
    ProcessErrorDescr(eProviderLoad, {Name, int32_t(RefNo), cls, message});
    if (raise) throw;
    endMode = 3;
    if (DataVersion == 1) DataVersion = 0;
  }
  EndLoading(endMode);
  TraceLoad(Format(eTraceProviderDone.Format, {Name, int32_t(RefNo), GetCount(), int64_t(DataVersion),
                                               int64_t(CurrentClock().NowMs() - started)}));
}

int32_t TReferentCollection::GetProviderIdent() {
  std::vector<int32_t> keys;
  GetProvider()->GetRecordKeys(keys);
  return keys.empty() ? 0 : keys.front();
}

void TReferentCollection::InternalLoadFromProvider(bool wasLoaded) {
  if (auto intf = GetItemSaveLoadIntf(this))
    if (intf->loadCollection(this, nullptr)) return;
  TDataProvider* const provider = GetProvider();
  if (provider == nullptr) return;
  EnsureProviderOpen();
  TExclusiveScope exclusive(this, "InternalLoadFromProvider");
  struct TSeen {
    int32_t ident;
    bool seen;
  };
  std::vector<TSeen> snapshot;
  if (provider->IsRecordBased()) {
    if (!provider->GetActive()) return;
    snapshot.reserve(size_t(GetCount()));
    for (int32_t i = 0; i < GetCount(); ++i) snapshot.push_back({GetItem(i)->GetIdent(), false});
    TraceLoad(Format(eTraceInternalProvider.Format, {Name, int32_t(RefNo), int64_t(provider->GetVersion())}));
    int32_t previous = IllegalIdent;
    bool more = provider->First();
    while (more) {
      const int32_t ident = GetProviderIdent();
      if (ident == 0 || ident == IllegalIdent) {
        more = provider->Next();
        continue;
      }
      if (MaxIdent != 0 && (ident < MinIdent || ident > MaxIdent)) {
        ProcessErrorDescr(eIdentOutOfRange, {ident, Name, MinIdent, MaxIdent});
        more = provider->Next();
        continue;
      }
      TReferentItem* item = nullptr;
      bool duplicate = false;
      auto it = std::lower_bound(snapshot.begin(), snapshot.end(), ident,
                                 [](const TSeen& s, int32_t id) { return s.ident < id; });
      if (it != snapshot.end() && it->ident == ident && !it->seen) {
        it->seen = true;
        item = Find(ident);
      }
      if (item == nullptr) {
        if (FindItem(ident) != nullptr) {
          duplicate = true;
        } else if (OneItemIdent == IllegalIdent || ident == OneItemIdent) {
          TStoredItemScope stored;
          item = static_cast<TReferentItem*>(CreateItem(ident));
          LastIdent = std::max(LastIdent, ident);
        }
      }
      if (duplicate) {
        ProcessErrorDescr(eDuplicateRecord, {"TReferentCollection.InternalLoadFromProvider", ident, GetDebugName()});
        if (ident == previous)
          more = !provider->DeleteRecord();
        else
          more = provider->Next();
      } else {
        if (item != nullptr) {
          item->SetFlag(TReferentItem::rfLoading, true);
          ScopeExit loading([item] { item->SetFlag(TReferentItem::rfLoading, false); });
          item->SetGUIDString(kEmptyGUID);
          provider->LoadItemFromRecord(item);
        }
        more = provider->Next();
      }
      previous = ident;
    }
  } else {
    SetLoaded(false);
    std::string data;
    if (provider->GetCollectionData(data)) {
      LoadingFromServer = false;
      TraceLoad(Format(eTraceInternalLoading.Format, {Name}));
      try {
        TStringStream stream(std::move(data));
        LoadFromStream(stream, false);
      } catch (...) {
        TraceCurrentException(eTraceLoadFromStream, {});
        throw;
      }
    }
  }
  TraceLoad(Format(eTraceInternalDone.Format, {GetDebugName(), std::string(wasLoaded ? "True" : "False")}));
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (it->seen) continue;
    int32_t index;
    if (!SearchIdent(it->ident, index)) continue;
    TIdentItem* item = GetItem(index);
    AtDelete(index);
    FreeItem(item);
  }
  DataVersion = provider->GetVersion();
}

void TReferentCollection::LoadFromStream(TStream& stream, bool intoProvider) {
  const uint32_t noted = DataVersion;
  try {
    if (intoProvider && GetProvider() != nullptr) {
      EnsureProviderOpen();
      StoragePart.BeginBulkWrite();
      ScopeExit endUpdate([&] { StoragePart.EndBulkWrite(); });
      ReadObjectFromNetStream(*this, nullptr, stream);
    } else if (auto intf = GetItemSaveLoadIntf(this)) {
      intf->BegLoading(0);
      bool read = false;
      ScopeExit endLoading([&] { intf->EndLoading(0, read ? 0 : 1); });
      ReadObjectFromNetStream(*this, nullptr, stream);
      read = true;
    } else {
      ReadObjectFromNetStream(*this, nullptr, stream);
    }
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceColLoadFromStream, {});
    SetVersion(noted);
    throw;
  }
}

// --- the object reader's hooks

namespace {

// A change the item cannot take now (it is being edited): it is marked stale
// and the refusal traced. Out of line, as the hooks run for every item a
// server commit writes.
[[gnu::cold, gnu::noinline]] void RefuseItemChange(TReferentCollection* c, TReferentItem* item, int change) {
  item->SetFlag(TReferentItem::rfStale, true);
  ProcessErrorDescr(eUpdateWhileEditing, {c->GetCollectionName(), item->GetCaption(false), item->GetCodeStr()});
  c->NotifyBefore(item->GetIdent(), item, 0, nullptr, 2, change == 1 ? nDeleted : nUpdated);
}

// Its reason is a string built only when the task switch is due.
[[gnu::cold, gnu::noinline]] void IdleAfterRead(TReferentCollection* c) {
  c->SafeIdle(false, "ItemLoaded " + c->GetDebugName());
}

}  // namespace

[[gnu::hot]] bool TReferentCollection::BeforeItemChange(TIdentItem*& identItem, int change) {
  auto* item = AsItem(identItem);
  if (item != nullptr && item->HasFlag(TReferentItem::rfInRPC)) {
    item = FindItemWait(item->GetIdent(), true);
    identItem = item;
  }
  if (item == nullptr || Name.empty()) return item != nullptr;
  if (CanTakeChange(item)) [[likely]] {
    if (change == 1) {
      NotifyBefore(item->GetIdent(), item, 0, nullptr, 1, nDeleted);
    } else if (change == 0) {
      item->EnterRPCMode("LoadingCanModify");
      item->SetFlag(TReferentItem::rfLoading, true);
    }
    return true;
  }
  RefuseItemChange(this, item, change);
  return false;
}

// Whether ItemRead's "changed" decides anything: only a server-fed copy with
// a local store writes a changed item back (EndEdit); everywhere else,
// the server's commit above all, the item's images before and after the
// read would be written for nothing.
[[gnu::hot]] bool TReferentCollection::DetectsChanges(TNetReader&) {
  return IsServerSynchronised() && (SyncMode == smEvents || SyncMode == smPolling) &&
         (HasRecordProvider() || static_cast<bool>(GetItemSaveLoad()));
}

[[gnu::hot]] void TReferentCollection::ItemRead(TIdentItem* identItem, bool isNew, bool changed) {
  auto* item = AsItem(identItem);
  if (item == nullptr) return;
  if (!Name.empty()) {
    item->SetFlag(TReferentItem::rfLoading, false);
    if (item->HasFlag(TReferentItem::rfInRPC)) item->LeaveRPCMode();
  }
  if (isNew && InSynchronize > 0)
    for (TReferentCollection* classifier : UsingClassifiers)
      if (!InReloadSet(classifier) && CanReload(classifier)) AddToReloadSet(classifier);
  if (changed || item->HasFlag(TReferentItem::rfNew))
    item->EndEdit(!LoadingFromProvider || SyncMode == smDBSync);
  else
    item->SetFlag(TReferentItem::rfStale, false);
  // An item the reload could not change (in edit) is not read here: it
  // keeps its own version and its stale mark.
  if (ReloadVersion != 0) item->SetReadVersion(ReloadVersion);
  // The reason is only built when SafeIdle would use it: items are read one
  // after another on hot paths (a server commit reads every written item),
  // so the clock is asked only every few items.
  thread_local uint32_t reads = 0;
  if ((++reads & 7) == 0 && IsTrustedThread() && TaskSwitchDue()) IdleAfterRead(this);
}

void TReferentCollection::ItemReadError(TIdentItem* identItem, bool, bool& reraise) {
  auto* item = AsItem(identItem);
  try {
    try {
      throw;
    } catch (const ProcessErrorException& e) {
      if (e.Code != 442 && e.Code != 447) reraise = false;
    } catch (...) {
    }
    if (item != nullptr) {
      if (item->HasFlag(TReferentItem::rfInRPC) && !Name.empty()) {
        item->SetFlag(TReferentItem::rfLoading, false);
        item->LeaveRPCMode();
      }
      if (SyncMode == smNone || SyncMode == smDBSync)
        item->Reread(1);
      else
        ProcessErrorDescr(eItemLoadError, {item->GetCaption(false), item->GetCodeStr(), GetRemoteServer(),
                                           GetCollectionName(), int32_t(reraise)});
    } else {
      ProcessErrorDescr(eLoadError, {GetRemoteServer(), GetCollectionName(), int32_t(reraise)});
    }
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceLoadingException, {});
  }
}

void TReferentCollection::DeleteByIdent(int32_t ident) {
  int32_t index;
  while (SearchIdent(ident, index)) {
    TIdentItem* found = GetItem(index);
    if (!BeforeItemChange(found, 1) || found == nullptr) break;
    auto* item = static_cast<TReferentItem*>(found);
    if (!SearchIdent(ident, index)) break;
    const bool entered = item->EnterRPCMode("DeleteNotLoadedItem");
    {
      ScopeFail leave([&] {
        if (entered && item->HasFlag(TReferentItem::rfInRPC)) item->LeaveRPCMode();
      });
      try {
        TProtocolFrame frame("DeleteNotLoadedItem");
        item->RemoveFromCollection();
      } catch (const TTaskTerminate&) {
        throw;
      } catch (...) {
        TraceCurrentException(eTraceDeleteNotLoaded, {});
        ProcessErrorDescr(eCannotDelete, {ident, GetCollectionName()});
        throw;
      }
    }
    RemoveFromIndexes(item, true);
    NotifyAfter(ident, item, 0, nullptr, 1, nDeleted);
    FreeItem(item);
  }
}

void TReferentCollection::EndUpdate(TObject* updater, int32_t removedCount) {
  TFieldedSortCollection::EndUpdate(updater, removedCount);
  RebuildIndexes();
  if (removedCount > 0) ProcessErrorDescr(eDeletedOnLoad, {Name, removedCount});
}

void TReferentCollection::SafeIdle(bool force, const std::string& reason) {
  if (!IsTrustedThread()) return;
  if (!force && !TaskSwitchDue()) return;
  const std::string name = Name;
  // Only a registered collection can be taken out of the registry while this
  // task yields; a window's own collection (an exchange basket) never was in it.
  const bool registered = !name.empty() && FindCollectionByName(name, false, false) == this;
  if (!RPCItems) RPCItems = std::make_unique<TRPCItemList>();
  RPCItems->AddObject(Format("<SafeIdle for %s in %s>", {reason, GetTaskName(GetTaskHandle())}), this);
  // The entry goes with the yield however it ends, unless the collection
  // was taken out of the registry meanwhile (its lists went with it).
  ScopeExit unlist([&] {
    if (FindCollectionByName(name, false, false) != this) return;
    const int i = RPCItems->IndexOfObject(this);
    if (i >= 0) RPCItems->Delete(i);
  });
  if (force)
    TaskYieldAfterSleep(true);
  else
    TaskYieldIfDue();
  if (registered && FindCollectionByName(name, false, false) != this) RaiseRefError(eCollectionDeleted, {name});
}

}  // namespace vq

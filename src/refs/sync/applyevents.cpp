// The application of the server events a collection receives, and the
// operations by which a collection announces its changes as events.
#include <memory>
#include <string>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/server/locklist.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eTraceProcessEvent{
    .Code = 21, .NoLastError = 1, .Format = "ProcessEvent(%s, %s, %s, ident=%d%s, data version=%d)"};
tErrorDescr eTraceIgnored{
    .Code = 21, .NoLastError = 1, .Format = "Collection %s. ProcessEvent(%s, %s, ident=%d%s) IGNORED. Data version=%d"};
tErrorDescr eTraceIsSended{.Code = 21, .NoLastError = 1, .Format = "Item %s(id=%d) isSended in collection %s"};
tErrorDescr eTraceModified{.Code = 21, .NoLastError = 1, .Format = "%s process seItemModified* %s(%d)%s"};
tErrorDescr eTraceHeld{
    .Code = 21, .NoLastError = 1, .Format = "%s holds seItemModified* %s(%d) of version %d: read at version %d"};
tErrorDescr eTraceNewItem{.Code = 21, .NoLastError = 1, .Format = "New Item %d in collection %s"};
tErrorDescr eTraceVersionChanged{.Code = 21, .NoLastError = 1, .Format = "%s - data version changed from %d to %d"};
tErrorDescr eTraceRunProc{.Code = 33, .NoLastError = 1, .Format = "seCollectionRunProc %s(%s)"};
tErrorDescr eTraceReadRecord{.Code = 421, .NoLastError = 1, .Format = "RPC function RefReadRecord: %s(%s)"};
tErrorDescr eApplyReadRecordFailed{
    .Code = 421, .NoLastError = 1, .Format = "Exception %s(%s) during execution of RPC function RefReadRecord"};
tErrorDescr eVersionAlready{
    .Code = 347, .NoLastError = 1, .Format = "Collection %s: data version %d received, but version is %d already"};

// The GUID of the classifier-item interface, whose main parent the trace names.
constexpr TGUID kClassifierItemGUID = TGUID::Parse("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}");

bool FromThisStation(const TRefEventUserInfo& event) { return SameText(event.Source, StationName); }

std::string ChildText(const TRefEventUserInfo& event) {
  return IsChildEventType(event.EventType) ? Format(", child=%d", {event.ChildIdent}) : std::string();
}

// The class and message of the exception being handled.
std::pair<std::string, std::string> CurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message()};
  } catch (const std::exception& e) {
    return {"Exception", e.what()};
  } catch (...) {
    return {"Exception", ""};
  }
}

}  // namespace

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] bool TReferentCollection::CanTakeChange(TReferentItem* item) {
  if (item->IsEditing()) return false;
  if (!IsRefTransactionActive()) return true;
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  if (manager == nullptr || !manager->Actions) return true;
  for (int32_t i = 0; i < manager->Actions->GetCount(); ++i) {
    const TActionItem* action = manager->Actions->At(i);
    if (action->ItemIdent == item->GetIdent() && SameText(action->ColName, Name)) return false;
  }
  return true;
}

void TOwnWrites::Drop(int32_t ident) {
  auto it = pending_.find(ident);
  if (it != pending_.end() && --it->second <= 0) pending_.erase(it);
}

bool TOwnWrites::TakeEvent(int32_t ident) {
  auto it = pending_.find(ident);
  if (it == pending_.end()) return true;
  if (--it->second > 0) return false;
  pending_.erase(it);
  return true;
}

void TReferentCollection::ProcessEvent(const std::string& server, TRefEventUserInfo& event) {
  if (IsServerSynchronised() && SameText(GetRemoteServer(), server)) {
    ProcessErrorDescr(eTraceProcessEvent, {server, Name, SynchroEventTypeName(event.EventType), event.Ident,
                                           ChildText(event), event.DataVersion});
    ProcessSyncEvent(server, event);
    return;
  }
  ProcessErrorDescr(eTraceIgnored, {Name, server, SynchroEventTypeName(event.EventType), event.Ident, std::string(),
                                    event.DataVersion});
}

void TReferentCollection::ProcessSyncEvent(const std::string& server, TRefEventUserInfo& event) {
  if (GetVersionValue() == 0 && IsServerSynchronised() && !Synchronizer->IsConnected()) return;
  const uint32_t version = uint32_t(event.DataVersion);
  if (DeferredSource != nullptr) {
    switch (event.EventType) {
      case seCollectionLoaded:
      case seCollectionRunProc:
      case seCollectionModified:
      case seItemModifiedWithProps:
      case seItemModified:
      case seItemDeleted:
        RereadDeferred(version, false);
        return;
      default:
        break;
    }
  }
  switch (event.EventType) {
    case seCollectionLoaded:
      LoadFromServer(true, "process seCollectionLoaded");
      break;
    case seCollectionModified:
      LoadFromServer(true, "process seCollectionModified");
      break;
    case seCollectionDestroied:
      NotifyAfter(0, nullptr, 0, nullptr, 1, nCollectionDestroied);
      break;
    case seCollectionRunProc:
      try {
        ExecuteReplProc(event.Source, event.ProcNo, true, event.Ident, event.GetDataString());
        SetVersion(version);
        AnnounceEvent(event);
      } catch (const TTaskTerminate&) {
        throw;
      } catch (...) {
        TraceCurrentException(eTraceRunProc, {});
        SignalVersionWaiters(false, true);
      }
      break;
    case seItemModifiedWithProps:
    case seItemModified:
      ApplyItemModified(event);
      break;
    case seItemDeleted:
      ApplyItemDeleted(event);
      break;
    case seItemBlobModified:
      ApplyBlobModified(server, event);
      break;
    case seItemOtherModified:
      ApplyOtherModified(event);
      break;
    case seNOP:
      SetVersion(version);
      AnnounceEvent(event);
      break;
    default:
      break;
  }
}

void TReferentCollection::ApplyItemModified(TRefEventUserInfo& event) {
  const int32_t ident = event.Ident;
  const uint32_t version = uint32_t(event.DataVersion);
  const bool withProps = event.EventType == seItemModifiedWithProps;
  bool ok = true;
  bool wasStale = false;
  TReferentItem* item = FindItemWait(ident, true);
  // Taken after the wait: the write the event belongs to has been answered.
  const bool superseded = FromThisStation(event) && !OwnWritesPending.TakeEvent(ident);
  if (item != nullptr && superseded) {
    // A later write of this station is on its way; its own event brings the values.
    ProcessErrorDescr(eTraceIsSended, {item->GetCaption(false), ident, Name});
    NotifyBefore(ident, item, 0, nullptr, 2, nUpdated);
  } else if (item != nullptr && item->HasFlag(TReferentItem::rfWritten) && !withProps) {
    ProcessErrorDescr(eTraceIsSended, {item->GetCaption(false), ident, Name});
    NotifyBefore(ident, item, 0, nullptr, 2, nUpdated);
    if (FromThisStation(event)) item->SetFlag(TReferentItem::rfWritten, false);
  } else if (item != nullptr && item->HoldsVersion(version)) {
    // A re-read ran ahead of the event: the values already hold it, and an
    // edit begun since started from them, so nothing is read or marked.
    ProcessErrorDescr(eTraceHeld,
                      {Name, item->GetCaption(false), ident, int64_t(version), int64_t(item->GetReadVersion())});
    // As when taken: the own write it answers is done.
    if (FromThisStation(event)) item->SetFlag(TReferentItem::rfWritten, false);
  } else if (item != nullptr) {
    wasStale = item->HasFlag(TReferentItem::rfStale);
    if (CanTakeChange(item)) {
      if (ErrorKernel().NeedProcessForCode(21)) {
        std::string mainParent;
        if (IInterface* classifierItem = nullptr;
            Supports(static_cast<TObject*>(item), kClassifierItemGUID, reinterpret_cast<void**>(&classifierItem))) {
          classifierItem->_Release();
          intptr_t parent = 0;
          if (item->iGetOrdProperty("MainParent", parent)) mainParent = Format(", MainParent=%d", {int64_t(parent)});
        }
        ProcessErrorDescr(eTraceModified, {Name, item->GetCaption(false), ident, mainParent});
      }
      ok = withProps ? item->CancelEdit(event.GetDataString()) : item->RereadInternal(false);
      if (FromThisStation(event)) item->SetFlag(TReferentItem::rfWritten, false);
    } else {
      item->SetFlag(TReferentItem::rfStale, true);
      ProcessErrorDescr(eUpdateWhileEditing, {GetCollectionName(), item->GetCaption(false), item->GetCodeStr()});
      NotifyBefore(ident, item, 0, nullptr, 2, nUpdated);
    }
  } else {
    ProcessErrorDescr(eTraceNewItem, {ident, Name});
    if (Name.empty()) return;
    if (OneItemIdent == IllegalIdent || OneItemIdent == ident)
      ok = withProps ? ReadNewItemWithProps(ident, event.GetDataString()) : ReadNewItem(ident);
  }
  if (ok) {
    ProcessErrorDescr(eTraceVersionChanged, {Name, int64_t(GetVersionValue()), int64_t(version)});
    if (GetVersionValue() == version) {
      ProcessErrorDescr(eVersionAlready, {Name, int64_t(version), int64_t(GetVersionValue())});
      SetVersion(version - 1);
    }
    SetVersion(version);
    if (!withProps) {
      AnnounceEvent(event);
    } else if (IsRefServer && Synchronizer) {
      if (item == nullptr) item = FindItemWait(ident, true);
      if (item != nullptr) SendItemModifiedEvent(ident, seItemModifiedWithProps, item, 0, std::string(), event.Source);
    }
    return;
  }
  if (item == nullptr) item = FindItemWait(ident, true);
  if (!wasStale && item != nullptr && Synchronizer) {
    item->SetFlag(TReferentItem::rfStale, true);
    Synchronizer->FireEvent(&event);
  } else {
    SignalVersionWaiters(false, true);
  }
}

bool TReferentCollection::ReadNewItem(int32_t ident) {
  if (!IsServerSynchronised() || DeferredSource != nullptr) return true;
  try {
    if (!Synchronizer->ReadRecord(nullptr, ident, false, false)) return false;
    auto* item = Find(ident);
    if (item == nullptr) return false;
    if (Loaded) NotifyAfter(ident, item, 0, nullptr, 1, nInserted);
    AddToIndexes(item);
    return true;
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    TraceCurrentException(eTraceReadRecord, {});
    return false;
  }
}

bool TReferentCollection::ReadNewItemWithProps(int32_t ident, const std::string& data) {
  if (!IsServerSynchronised()) return true;
  try {
    if (Loaded) NotifyBefore(ident, nullptr, 0, nullptr, 1, nInserted);
    // The item is made of the class its values name, as the collection's own streams do.
    TClass cls = NetStreamItemClass(this, data);
    TReferentItem* item = nullptr;
    {
      TStoredItemScope stored;
      item = static_cast<TReferentItem*>(cls ? CreateItemOfClass(ident, cls) : CreateItem(ident));
    }
    if (item == nullptr) return false;
    if (Loaded) item->SetFlag(TReferentItem::rfNew, true);
    if (!item->CancelEdit(data)) return false;
    item = Find(ident);
    if (item == nullptr) return false;
    if (Loaded) NotifyAfter(ident, item, 0, nullptr, 1, nInserted);
    AddToIndexes(item);
    return true;
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    auto [cls, message] = CurrentException();
    ProcessErrorDescr(eApplyReadRecordFailed, {cls, message});
    return false;
  }
}

void TReferentCollection::ApplyItemDeleted(TRefEventUserInfo& event) {
  const int32_t ident = event.Ident;
  const uint32_t version = uint32_t(event.DataVersion);
  TReferentItem* item = FindItemWait(ident, true);
  SignalVersionWaiters(true, false);
  if (item == nullptr) {
    NotifyBefore(ident, nullptr, 0, nullptr, 2, nDeleted);
    SetVersion(version);
    AnnounceEvent(event);
  } else if (CanTakeChange(item)) {
    try {
      DeleteItem(item, 1, false, version, true, event.Source);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      TraceCurrentException(eTraceCheckDelete, {});
      SignalVersionWaiters(false, true);
    }
  } else {
    item->SetFlag(TReferentItem::rfStale, true);
    ProcessErrorDescr(eDeleteWhileEditing, {GetCollectionName(), item->GetCaption(false), item->GetCodeStr()});
    NotifyBefore(ident, item, 0, nullptr, 2, nDeleted);
    AnnounceEvent(event);
  }
}

void TReferentCollection::ApplyBlobModified(const std::string& server, TRefEventUserInfo& event) {
  const uint32_t version = uint32_t(event.DataVersion);
  if (OneItemIdent != IllegalIdent && event.Ident != OneItemIdent) {
    SetVersion(version);
    return;
  }
  auto* item = Find(event.Ident);
  bool notify = item != nullptr && !FromThisStation(event);
  const std::string blobName = event.GetDataString();
  if (IsRefServer && HasLocalSource() && IsServerSynchronised() && notify) {
    TLockList* locks = nullptr;
    bool taken = false;
    try {
      int index;
      if (GetBlobFields() && GetBlobFields()->Find(blobName, index)) {
        locks = GetOwnerLocks(server, true);
        bool wasFree = false;
        while (!locks->AddRecordLock(event.Ident, wasFree)) PauseChecked(20);
        taken = wasFree;
        item = Find(event.Ident);
        if (item != nullptr) item->FetchBlobFromServer(blobName, event.Source, version);
      }
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      auto [cls, message] = CurrentException();
      ProcessErrorDescr(eDaemonError, {std::string("InternalProcessEvent: seItemBlobModified"), cls, message});
    }
    if (taken) locks->UnlockRecord(event.Ident);
    notify = false;
  }
  if (notify) {
    SetChangedBlobNames({blobName});
    NotifyAfter(event.Ident, item, 0, nullptr, 1, nBlobChanged);
  }
  SetVersion(version);
  AnnounceEvent(event);
}

void TReferentCollection::ApplyOtherModified(TRefEventUserInfo& event) {
  const uint32_t version = uint32_t(event.DataVersion);
  if (OneItemIdent != IllegalIdent && event.Ident != OneItemIdent) {
    SetVersion(version);
    return;
  }
  auto* item = Find(event.Ident);
  bool notify = item != nullptr && !FromThisStation(event);
  bool ok = true;
  if (IsRefServer && GetProvider() != nullptr && IsServerSynchronised() && notify) {
    try {
      item->ApplyOtherInfoEvent(event.Source, version);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (...) {
      auto [cls, message] = CurrentException();
      ProcessErrorDescr(eDaemonError, {std::string("InternalProcessEvent: seItemOtherModified"), cls, message});
      ok = false;
    }
    notify = false;
  }
  if (notify) NotifyAfter(event.Ident, item, 0, nullptr, 1, nOtherInfoChanged);
  if (ok) {
    SetVersion(version);
    AnnounceEvent(event);
  } else {
    SignalVersionWaiters(false, true);
  }
}

// --- replication procedures

void TReferentCollection::RunReplProc(int32_t procNo, int32_t ident, const std::string& data) {
  if (IsServerSynchronised()) {
    uint32_t version = 0;
    Synchronizer->RunReplProc(procNo, ident, version, data);
    WaitDataVersion(version, static_cast<int32_t>(RefWaitTimeout(2)),
                    Format(Translate("replication procedure %d"), {procNo}));
    return;
  }
  if (HasExternalSource()) return;
  ExecuteReplProcLocal(StationName, procNo, ident, data);
}

void TReferentCollection::ExecuteReplProcLocal(const std::string& source, int32_t procNo, int32_t ident,
                                               const std::string& data) {
  ExecuteReplProc(source, procNo, false, ident, data);
  StepLocalVersion();
  if (IsRefServer && Synchronizer) Synchronizer->SendProcEvent(source, procNo, ident, data);
}

// --- announcing

void TReferentCollection::AnnounceEvent(TRefEventUserInfo& event) {
  if (!IsRefServer || !Synchronizer) return;
  const std::string clients = Synchronizer->GetEventClients(event.EventType, event.Ident);
  Synchronizer->SendEvent(&event, clients, false);
}

void TReferentCollection::SendCollectionEvent(uint8_t eventType, const std::string& clients, bool flag) {
  if (!IsRefServer || !Synchronizer) return;
  auto event = TRefEventUserInfo::Create(nullptr, this);
  event->EventType = eventType;
  const std::string target = clients.empty() ? Synchronizer->GetEventClients(eventType, IllegalIdent) : clients;
  Synchronizer->SendEvent(event.get(), target, flag);
}

[[gnu::hot]] void TReferentCollection::SendItemModifiedEvent(int32_t ident, uint8_t eventType, TReferentItem* item,
                                                             int32_t value, const std::string& clients,
                                                             const std::string& source) {
  if (!Synchronizer) return;
  if (eventType == seItemModifiedWithProps && !Synchronizer->CanSendItemProps(item)) eventType = seItemModified;
  const bool entered =
      item != nullptr && !item->HasFlag(TReferentItem::rfInRPC) && item->EnterRPCMode("SendItemModifiedEvent");
  struct Leave {
    TReferentItem* item;
    bool on;
    ~Leave() {
      if (on) item->LeaveRPCMode();
    }
  } leave{item, entered};
  // A commit sends one of these per written item: the thread's previous
  // record, always of the base class, is taken again with its buffers
  // (ReinitEvent sets every field; a record sent inside this one makes its own).
  thread_local std::unique_ptr<TRefEventUserInfo> spare;
  struct TRecord {
    std::unique_ptr<TRefEventUserInfo> held = spare ? std::move(spare) : std::make_unique<TRefEventUserInfo>();
    ~TRecord() { spare = std::move(held); }
  } record;
  TRefEventUserInfo& event = *record.held;
  event.ReinitEvent(this, eventType, source, ident, value);
  // While a batch update is open nobody is told: the batch announces the
  // collection instead.
  static const std::string nobody = "**NOBODY**";
  const bool batch = IsBatchUpdating();
  const std::string found = batch || !clients.empty() ? std::string() : Synchronizer->GetEventClients(eventType, ident);
  const std::string& target = batch ? nobody : clients.empty() ? found : clients;
  if (eventType == seItemModifiedWithProps && item != nullptr) event.SetItemData(item);
  Synchronizer->SendEvent(&event, target, true);
  if (IsBatchUpdating()) AnnouncedVersion = int32_t(GetVersionValue());
}

void TReferentCollection::FireItemEvent(int32_t ident, uint8_t eventType, int32_t childIdent) {
  if (!Synchronizer) return;
  auto event = TRefEventUserInfo::CreateEvent(nullptr, this, eventType, StationName, ident, childIdent);
  StepLocalVersion();
  Synchronizer->FireEvent(event.get());
}

}  // namespace vq

#include "refs/sync/netsync.h"

#include <algorithm>
#include <exception>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "kernel/taskkernel.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/server/refserver.h"
#include "refs/server/regconnections.h"
#include "refs/storage/coldatacache.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kFirstOwnEvent = 200;
constexpr int32_t kLastOwnEvent = 999999;
constexpr int32_t kUserEventSynchronization = 199;
constexpr std::size_t kMaxServerName = 31;

int32_t gNextEvent = kFirstOwnEvent;

bool EventNumberInUse(int32_t number) {
  TAllReferences* all = AllReferences();
  if (!all) return false;
  for (int i = 0; i < all->Count(); ++i)
    if (auto* s = dynamic_cast<TNetSynchronizer*>(all->GetCollection(i)->GetSynchronizerObject()))
      if (s->OwnEventNumber == number) return true;
  return false;
}

std::string Bytes(TBytesStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes().data()), static_cast<std::size_t>(s.Size()));
}

std::string EventBytes(const TRefEventUserInfo& event) {
  TBytesStream stream;
  event.WriteToStream(stream);
  return Bytes(stream);
}

}  // namespace

int32_t NextEventNumber() {
  for (int guard = 0; guard <= kLastOwnEvent - kFirstOwnEvent; ++guard) {
    int32_t number = gNextEvent;
    gNextEvent = gNextEvent >= kLastOwnEvent ? kFirstOwnEvent : gNextEvent + 1;
    if (!EventNumberInUse(number)) return number;
  }
  throw EBaseReferentException("No free event number");
}

void SetNextEventNumber(int32_t next) { gNextEvent = next; }

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

struct TNetSynchronizer::TPrefetched {
  uint32_t ClientVersion = 0;
  bool Subscribe = false;
  TRefGetCollectionAnswer Answer;
};

TNetSynchronizer::TNetSynchronizer(TReferentCollection* collection) : TRefSynchronizer(collection) {
  if (!AllReferences()) AssertFailed("TNetSynchronizer: the reference manager is not started", __FILE__, __LINE__);
  OwnEventNumber = NextEventNumber();
}

TNetSynchronizer::~TNetSynchronizer() = default;

TRefRemote TNetSynchronizer::Remote() const { return TRefRemote(ServerName, Collection->GetTableName(), StationName); }

template <class F>
auto TNetSynchronizer::ItemBound(TReferentItem* item, const char* function, F call) {
  if (GetNoSwitchMode()) AssertFailed("TNetSynchronizer.RPCWArgsVarRecOnServ in no-switch mode", __FILE__, __LINE__);
  const int32_t ident = item->GetIdent();
  if ((item->GetFlags() & TReferentItem::rfInRPC) || !Collection->IsExclusiveFree()) {
    TReferentItem* found = Collection->FindItemWait(ident, true);
    if (found != item) RaiseRefError(eItemDeleted, {TVarRec(function)});
  }
  std::string reason = std::string(" TNetSynchronizer.RPCWArgsVarRecOnServ(") + function;
  if (reason.size() > 70) reason.resize(70);
  reason += ")";
  const bool marked = item->EnterRPCMode(TRPCReason::Copied(reason));
  ScopeExit leave([&] {
    if (marked && Collection->FindItem(ident) == item) item->LeaveRPCMode();
  });
  return call();
}

void TNetSynchronizer::SetServerName(const std::string& name) {
  ServerName = UpperCase(name.substr(0, std::min(name.size(), kMaxServerName)));
}

void TNetSynchronizer::CollectionDestroying() {
  // A task asked to end meanwhile still stops listening and unlocks, then
  // ends: the end is delivered once, and swallowing it lets the task run on.
  std::exception_ptr ending;
  try {
    auto event = TRefEventUserInfo::CreateEvent(EventInfoClass(), Collection, seCollectionDestroied, StationName, 0, 0);
    SendEvent(event.get(), "", false);
  } catch (const TTaskTerminate&) {
    ending = std::current_exception();
  } catch (const Exception&) {
    // The clients learn it from the lost collection otherwise.
  }
  if (Collection->IsServerSynchronised()) {
    StopListening();
    if (IsConnected() && Collection->GetLockedCount() > 0) Remote().UnLockAll();
  }
  if (ending) std::rethrow_exception(ending);
}

void TNetSynchronizer::SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache) {
  TRefSynchronizer::SendEvent(event, target, useCache);
  if (target == "**NOBODY**") return;
  TNetBytes block = BuildEventBlock(event->CollectionName, EventBytes(*event), OwnEventNumber);
  AsynchSendEventToClients(block, target);
}

void TNetSynchronizer::FireEvent(TRefEventUserInfo* event) {
  TRefSynchronizer::FireEvent(event);
  vq::FireEvent(ServerName, BuildEventBlock(event->CollectionName, EventBytes(*event), ServerEventNumber));
}

bool TNetSynchronizer::WriteRecord(TReferentItem* item, bool autoUnlock, bool& lockLost, bool needBeLocked) {
  const std::string data = ObjectToNetString(item);
  return ItemBound(item, "RefWriteRecord",
                   [&] { return Remote().WriteRecord(item->GetIdent(), data, autoUnlock, needBeLocked, lockLost); });
}

bool TNetSynchronizer::Commit(TActionCollection& actions) {
  std::string answered;
  bool ok = Remote().Commit(ObjectToNetString(&actions), static_cast<std::size_t>(actions.GetCount()), answered);
  if (ok && !answered.empty()) NetStringToObject(actions, answered);
  return ok;
}

bool TNetSynchronizer::ReadRecord(TReferentItem* item, int32_t ident, bool deleteIfMissing, bool unlockAfter) {
  std::string data;
  uint32_t version = 0;
  if (item) {
    bool ok = ItemBound(item, "RefReadRecord",
                        [&] { return Remote().ReadRecord(item->GetIdent(), unlockAfter, true, data, version); });
    if (!ok) {
      if (GetRPCErrorCode() == kRefErrItemNotFound && deleteIfMissing) {
        // The server no longer has the item: it goes here as if deleted there.
        auto event =
            TRefEventUserInfo::CreateEvent(nullptr, Collection, seItemDeleted, StationName, item->GetIdent(), 0);
        Collection->ProcessSyncEvent(GetServerName(), *event);
        return true;
      }
      throw EReferentException(ServerName);
    }
    if (Collection->IsLoaded()) Collection->NotifyBefore(item->GetIdent(), item, 0, nullptr, 1, nUpdated);
    NetStringToObject(*item, data);
    item->SetReadVersion(version);
    return true;
  }
  if (!Remote().ReadRecord(ident, false, true, data, version)) throw EReferentException(ServerName);
  if (data.empty()) return false;
  TReferentItem* target = Collection->FindItemWait(ident, false);
  if (!target) {
    TStoredItemScope stored;
    target = static_cast<TReferentItem*>(Collection->CreateItem(ident));
  }
  NetStringToObject(*target, data);
  target->SetReadVersion(version);
  return true;
}

bool TNetSynchronizer::DeleteRecord(TReferentItem* item, bool unlock) {
  return ItemBound(item, "RefDeleteRecord", [&] { return Remote().DeleteRecord(item->GetIdent(), unlock); });
}

void TNetSynchronizer::StopListening() {
  std::exception_ptr ending;
  if (ServerEventNumber != 0) {
    try {
      Collection->SignalVersionWaiters(false, true);
      StopListenEvent(ServerEventNumber, ServerName, ListenHandle);
    } catch (const TTaskTerminate&) {
      ending = std::current_exception();
    } catch (const Exception&) {
      // Stopping goes on.
    }
  }
  ServerEventNumber = 0;
  Collection->SetExternalSource(true);
  // A task asked to end ends once the subscription is gone.
  if (ending) std::rethrow_exception(ending);
}

void TNetSynchronizer::Listen(int32_t eventNumber) {
  if (!Collection->IsServerSynchronised()) return;
  if (eventNumber != ServerEventNumber) {
    StopListening();
    ServerEventNumber = eventNumber;
  }
  if (!ListenEventSignalNotSend(eventNumber, ServerName, ManagerTask, ListenHandle))
    throw EReferentException(ServerName);
}

void TNetSynchronizer::SetPrefetched(uint32_t clientVersion, bool subscribe, TRefGetCollectionAnswer answer) {
  prefetched_ = std::make_unique<TPrefetched>(TPrefetched{clientVersion, subscribe, std::move(answer)});
}

void TNetSynchronizer::GetCollection(const TCollectionRequest& request, TCollectionAnswer& answer) {
  if (std::unique_ptr<TPrefetched> ahead = std::move(prefetched_)) {
    if (request.ClientVersion == ahead->ClientVersion && request.Subscribe == ahead->Subscribe && !request.LockTable &&
        request.LockIdents.empty() && request.OneItemIdent == kWholeCollection && request.ExpectedVersion == 0 &&
        !request.NotLatest) {
      TakeAnswer(request, std::move(ahead->Answer), answer);
      return;
    }
  }
  TRefGetCollectionArgs args;
  args.ClientVersion = request.ClientVersion;
  args.LockTable = request.LockTable;
  args.LockIdents = request.LockIdents;
  args.OneItemIdent = request.OneItemIdent;
  args.ExpectedVersion = request.ExpectedVersion;
  args.Subscribe = request.Subscribe;
  args.NotLatest = request.NotLatest;
  TakeAnswer(request, Remote().GetCollection(args, AcceptMissingCollection), answer);
}

void TNetSynchronizer::TakeAnswer(const TCollectionRequest& request, TRefGetCollectionAnswer a,
                                  TCollectionAnswer& answer) {
  answer.ReadOnly = a.ReadOnly;
  answer.Locked = a.Locked;
  answer.Data = std::move(a.Data);
  answer.Version = a.Version;
  if (a.Elements >= 3) {
    if (request.ReadBlobFields && !a.BlobFields.empty()) {
      Collection->EnsureBlobFields();
      Collection->GetBlobFields()->SetText(a.BlobFields);
    }
    if (request.Subscribe) Listen(a.EventNumber);
  }
}

void TNetSynchronizer::SendProcEvent(const std::string& source, int32_t procNo, int32_t ident,
                                     const std::string& data) {
  auto event = TRefEventUserInfo::CreateProcEvent(EventInfoClass(), Collection, static_cast<uint16_t>(procNo), source,
                                                  ident, data.data(), static_cast<int32_t>(data.size()));
  SendEvent(event.get(), "", false);
}

void TNetSynchronizer::ReadBlob(const std::string& server, TReferentItem* item, int32_t& handle, bool& more,
                                std::string& data, int32_t length, int64_t position, const std::string& blobName) {
  TRefRemote remote(ServerNameOrDefault(server), Collection->GetTableName(), StationName);
  remote.ReadBlob(item->GetIdent(), blobName, static_cast<int32_t>(position), length, handle, more, data);
}

bool TNetSynchronizer::AssignBlobs(TReferentItem* item, int32_t sourceIdent) {
  return ItemBound(item, "RefAssignBlobs", [&] { return Remote().AssignBlobs(item->GetIdent(), sourceIdent); });
}

int64_t TNetSynchronizer::GetBlobSize(TReferentItem* item, const std::string& blobName) {
  return ItemBound(item, "RefGetBlobSize", [&] { return Remote().GetBlobSize(item->GetIdent(), blobName); });
}

void TNetSynchronizer::WriteBlob(TReferentItem* item, const std::string& blobName, const std::string& station,
                                 bool& lockedNow, int32_t flags, int64_t position, const std::string& data) {
  bool answeredLock = lockedNow;
  ItemBound(item, "RefWriteBlob", [&] {
    Remote().WriteBlob(item->GetIdent(), blobName, data, static_cast<int32_t>(position), (flags & 2) != 0,
                       (flags & 4) != 0, answeredLock);
    return true;
  });
  if (flags & 3) lockedNow = answeredLock;
}

void TNetSynchronizer::GetBlobs(const std::string& blobName, std::string& data, bool& noData, bool& moreToCome,
                                int32_t& contB, int32_t& contA) {
  Remote().GetBlobs(blobName, contA, contB, data, noData, moreToCome);
}

bool TNetSynchronizer::LockTable(uint32_t& version) { return Remote().LockTable(version); }

void TNetSynchronizer::UnLockTable() { Remote().UnLockTable(); }

void TNetSynchronizer::RunReplProc(int32_t procNo, int32_t ident, uint32_t& version, const std::string& data) {
  version = Remote().RunReplProc(procNo, ident, data);
}

bool TNetSynchronizer::ZapTable(uint32_t& version) {
  version = Remote().ZapTable();
  return true;
}

bool TNetSynchronizer::SetCustProp(int32_t refNo, int32_t ident, const std::string& name, const std::string& value,
                                   uint32_t timeOut) {
  TArrayOfConst values{TVarRec(value)};
  return RPCRefSetCustProp(GetServerName(), refNo, ident, name, values, KernelTimeOut(timeOut));
}

void TNetSynchronizer::SetModifiedVersion(uint32_t version) {
  TRefSynchronizer::SetModifiedVersion(version);
  if (TCollectionDatasCache* cache = GetCollectionDatasCache()) cache->Invalidate(Collection);
}

namespace {

void SendSynchronizationEvent(int32_t value) {
  TBytesStream stream;
  const std::string name = StationName;
  uint8_t length = static_cast<uint8_t>(std::min<std::size_t>(name.size(), 255));
  stream.WriteBuffer(&length, 1);
  stream.WriteBuffer(name.data(), length);
  stream.WriteBuffer(&value, 4);
  SendUserEvent(kUserEventSynchronization, TNetBytes(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size()));
}

}  // namespace

void TNetSynchronizer::AllReferencesLoaded() {
  TRefSynchronizer::AllReferencesLoaded();
  SendSynchronizationEvent(1);
}

void TNetSynchronizer::SynchronizationStarted() {
  TRefSynchronizer::SynchronizationStarted();
  SendSynchronizationEvent(0);
}

bool TNetSynchronizer::IsConnected() { return ServerName.empty() || vq::IsConnected(ServerName); }

bool TNetSynchronizer::LockRecord(TReferentItem* item, bool weak, bool& missing, uint32_t& version, uint32_t wait) {
  bool lockedNow = false;
  return ItemBound(item, "RefLockRecord",
                   [&] { return Remote().LockRecord(item->GetIdent(), weak, wait, missing, version, lockedNow); });
}

bool TNetSynchronizer::UnLockRecord(TReferentItem* item, int32_t mode) {
  ItemBound(item, "RefUnLockRecord", [&] {
    Remote().UnLockRecord(item->GetIdent(), mode);
    return true;
  });
  return true;
}

void TNetSynchronizer::AddChild(TReferentItem* item, int32_t childIdent) {
  ItemBound(item, "RefAddChild", [&] {
    Remote().AddChild(item->GetIdent(), childIdent);
    return true;
  });
}

void TNetSynchronizer::DeleteChild(TReferentItem* item, int32_t childIdent) {
  ItemBound(item, "RefDeleteChild", [&] {
    Remote().DeleteChild(item->GetIdent(), childIdent);
    return true;
  });
}

bool TNetSynchronizer::CheckRight(int32_t right, const std::string& station, bool raise) {
  if (CallerHasRight(right, station)) return true;
  if (raise)
    throw ENetError(kNetErrRefused, "Station " + station + " has no right " + std::to_string(right) +
                                        " for collection " + Collection->GetNameText());
  return false;
}

int32_t TNetSynchronizer::Generator(TStrings* list) {
  std::string text = list ? list->Text() : std::string();
  int32_t value = Remote().Generator(list ? &text : nullptr);
  if (list) list->SetText(text);
  return value;
}

bool TNetSynchronizer::CallRemote(TRemoteCallRequest& request, const TArrayOfConst& args, TRPCResults& results) {
  auto call = [&] {
    bool ok = RPCExecVarRec(ServerName, request.FunctionName, args, results, KernelTimeOut(request.TimeOut));
    request.LastError = ok ? 0 : ErrorKernel().ErrorInfo().LastCode;
    request.RemoteErrorCode = ok ? 0 : GetRPCErrorCode();
    request.ErrorMessage = ok ? std::string() : ErrorKernel().ErrorInfo().LastMessage;
    return ok;
  };
  return request.Item ? ItemBound(request.Item, request.FunctionName.c_str(), call) : call();
}

TReferentItem* TNetSynchronizer::InternalRefWriteRecordFO(int32_t ident, const std::string& station, bool& lockLost,
                                                          bool checkLock, bool autoUnlock, TClass newItemClass,
                                                          TReferentItem* found, uint64_t foundStamp) {
  CheckRight(Collection->GetUpdateRight(), station, true);
  return TRefSynchronizer::InternalRefWriteRecordFO(ident, station, lockLost, checkLock, autoUnlock, newItemClass,
                                                    found, foundStamp);
}

void TNetSynchronizer::Disconnect() {
  if (IsConnected() && !ServerName.empty()) vq::Disconnect(ServerName);
}

void InstallNetSynchronizer() {
  DefaultSynchronizerClass() = [](TReferentCollection* c) -> std::unique_ptr<TRefSynchronizer> {
    return std::make_unique<TNetSynchronizer>(c);
  };
}

}  // namespace vq

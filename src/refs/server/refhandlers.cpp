#include "refs/server/refhandlers.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/rpcdefer.h"
#include "core/system/tasks.h"
#include "core/values/varrecut.h"
#include "kernel/libmanager.h"
#include "kernel/taskkernel.h"
#include "refs/items/classif.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/locklist.h"
#include "refs/server/refserver.h"
#include "refs/server/regconnections.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/coldatacache.h"
#include "refs/storage/pendingblobs.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eSynchronizingNow{
    .Code = 357, .NoLastError = 1, .Format = "Collection %s is synchronyzing now, can not provide for %s"};
tErrorDescr eRemoteLockDeleted{.Code = kRefErrItemDeletedWhileLocking,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Can not lock item %s(%d) in collection %s (was deleted)."};
tErrorDescr eReadBlobFailed{.Code = 358,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "RefReadBlob(Col=%s,it.Ident=%d,it.Code=%d,blob=%s) exception"};

constexpr int32_t kFunctionMask = 0xFFFC;
// The largest part of blob data one answer carries.
constexpr int32_t kMaxBlobPart = 524288;

const char* const kHandlerNames[] = {
    "RefLockTable",   "RefUnlockTable",   "RefZapTable",    "RefLockRecord",  "RefUnLockRecord", "RefUnLockAll",
    "RefReadRecord",  "RefGetCollection", "RefGetBlobs",    "RefGetBlobSize", "RefReadBlob",     "RefWriteBlob",
    "RefAssignBlobs", "RefDeleteRecord",  "RefWriteRecord", "RefCommit",      "RefGenerator",    "RefRunReplProc",
    "RefAddChild",    "RefDeleteChild",   "RefLockWaiters"};

std::string Arg(const TArrayOfConst& args, int i) { return GetConstArgStr(args, i, ""); }

// A blob name from the network: one of the collection's blob columns,
// nothing else (394).
std::string BlobNameArg(TReferentCollection* c, const TArrayOfConst& args, int i) {
  std::string name = Arg(args, i);
  int index = 0;
  // An item's text properties read as blobs would go around the secret
  // masking of the item answers.
  if (c->GetBlobFields() && c->GetBlobFields()->Find(name, index)) return name;
  RaiseRefError(eNoBlobField, {TVarRec(name), TVarRec(c->GetNameText())});
  return {};
}
int32_t IntArg(const TArrayOfConst& args, int i, int32_t dflt = 0) { return GetConstArgInt(args, i, dflt); }
bool BoolArg(const TArrayOfConst& args, int i, bool dflt = false) { return GetConstArgBool(args, i, dflt); }
TVarRec Version(uint32_t v) { return TVarRec(static_cast<int32_t>(v)); }

// The item written for a client in net object form with the collection's
// mask; its secrets masked unless the caller's user may see them.
std::string ItemData(TReferentCollection* collection, TReferentItem* item) {
  std::vector<std::string> secrets;
  if (!CallerSeesSecrets(item)) CollectItemSecrets(item, secrets);
  TBytesStream stream;
  const TNetSecretScope masked(stream, std::move(secrets));
  WriteObjectToNetStream(item, nullptr, stream, collection->GetFileMask(0));
  return std::string(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
}

// Takes a record (or weak) lock of ident for station; wasFree: no record lock before.
bool TryLock(TReferentCollection* c, int32_t ident, const std::string& station, bool weak, bool& wasFree) {
  wasFree = false;
  auto* item = c->Find(ident);
  return item != nullptr && item->TryLockLocal(station, wasFree, weak ? 1 : 0);
}

void Unlock(TReferentCollection* c, int32_t ident, const std::string& station, int32_t mode) {
  if (auto* item = c->Find(ident)) {
    item->UnlockLocal(station, mode);
    return;
  }
  // The item went: only its entry in the station's list is left to drop.
  TLockList* list = c->GetOwnerLocks(station, false);
  if (!list) return;
  if (mode == 1)
    list->UnlockWeak(ident);
  else
    list->UnlockRecord(ident);
}

void RefLockTable(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 1);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  bool locked = c->TryLockTable(station);
  results = {TVarRec(locked), Version(c->GetVersionValue())};
}

void RefUnlockTable(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 1);
  TReferentCollection* c = FindCollectionByName(Arg(args, 0), false, false);
  if (c && c->GetTableLockOwner() == UpperCase(station)) c->ClearTableLock();
}

// The collection's data (or one item's) for a caller that may not see some
// of the secrets its items hold, written past the shared cache with those
// masked; false when there are none it may not see.
bool MaskedCollectionData(TCollectionDatasCache* cache, TReferentCollection* c, int32_t oneItemIdent,
                          const std::string& station, std::string& data, uint32_t& version) {
  if (CallerSeesSecrets(nullptr)) return false;
  const bool whole = oneItemIdent == kWholeCollection;
  std::string mask = c->GetFileMask(0);
  if (whole && mask != "*") mask = "*,{" + mask + "}";
  TBytesStream stream;
  c->EnterCollectionExclusive(true, "RefGetCollection (secrets masked)", -2, false);
  ScopeExit leave([&] { c->LeaveCollectionExclusive(); });
  std::vector<std::string> secrets;
  TObject* object = c;
  // Each item's secrets unless the caller may see them (its station's own).
  auto collect = [&](TReferentItem* item) {
    std::vector<std::string> own;
    CollectItemSecrets(item, own);
    if (!own.empty() && !CallerSeesSecrets(item)) secrets.insert(secrets.end(), own.begin(), own.end());
  };
  if (whole) {
    for (int32_t i = 0; i < c->GetCount(); ++i) collect(static_cast<TReferentItem*>(c->At(i)));
  } else {
    auto* item = c->Find(oneItemIdent);
    if (item == nullptr) return false;
    collect(item);
    object = item;
  }
  if (secrets.empty()) return false;
  const TNetSecretScope masked(stream, std::move(secrets));
  cache->WriteCollectionData(ThisServer(), station, stream, mask, object,
                             GetRegisteredConnects().ConnectionVersionOf(station));
  version = c->GetVersionValue();
  data.assign(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
  return true;
}

void RefGetCollection(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string name = Arg(args, 0);
  const std::string station = CallingStation(args, 2);
  if (!AllReferencesLoaded) {
    TaskSleep(2000);
    if (!AllReferencesLoaded) {
      ProcessErrorDescr(eSynchronizingNow, {TVarRec(name), TVarRec(station)});
      Disconnect(station);
      return;
    }
  }
  ClientStations().SetValues(station, station);
  TReferentCollection* c = RequestedCollection(name, true);
  CheckCollectionRight(c->GetViewRight(), station, c);
  const uint32_t clientVersion = static_cast<uint32_t>(IntArg(args, 1));
  const uint32_t expected = static_cast<uint32_t>(IntArg(args, 6));
  const bool readOnly = CollectionReadOnlyFor(c, station);
  auto* sync = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
  if (BoolArg(args, 7) && sync) RegisterServerEvent(sync->OwnEventNumber, station);
  const int32_t eventNumber = sync ? sync->OwnEventNumber : kNoSynchronizerEventNumber;
  const std::string blobFields = c->GetBlobFields() ? c->GetBlobFields()->Text() : std::string();
  const uint32_t current = c->GetVersionValue();
  const uint32_t modified = c->GetSynchronizerObject() ? c->GetSynchronizerObject()->ModifiedVersion : 0;
  const bool changed =
      current != clientVersion || (c->GetSynchronizerObject() && modified == clientVersion) || clientVersion == 0;
  if (changed && (expected == 0 || expected == current)) {
    TCollectionDatasCache* cache = GetCollectionDatasCache();
    if (!cache) throw EBaseReferentException("No collection-data cache serves " + name);
    std::string data;
    uint32_t version = 0;
    if (MaskedCollectionData(cache, c, IntArg(args, 5, kWholeCollection), station, data, version)) {
      results = {TVarRec(readOnly),    TVarRec(false), TVarRec(std::move(data)), Version(version), TVarRec(blobFields),
                 TVarRec(eventNumber), TVarRec(0)};
      return;
    }
    cache->getCollectionData(c, IntArg(args, 5, kWholeCollection), data, version, !BoolArg(args, 9),
                             GetRegisteredConnects().ConnectionVersionOf(station), station, ThisServer());
    results = {TVarRec(readOnly),    TVarRec(false), TVarRec(std::move(data)), Version(version), TVarRec(blobFields),
               TVarRec(eventNumber), TVarRec(0)};
    return;
  }
  bool locked = false;
  if (!c->IsServerSynchronised()) {
    if (BoolArg(args, 3)) {
      locked = c->TryLockTable(station);
    } else {
      locked = c->LockItemList(station, Arg(args, 4));
    }
  }
  results = {TVarRec(readOnly),    TVarRec(locked), TVarRec(std::string()), Version(current), TVarRec(blobFields),
             TVarRec(eventNumber), TVarRec(0)};
}

void RefReadRecord(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetViewRight(), station, c);
  const int32_t ident = IntArg(args, 1);
  TReferentItem* item = BoolArg(args, 4) ? FindItemOrFail(c, ident, false, 0) : FindItem(c, ident, true);
  // With the version the data hold at least (taken first): the station then
  // ignores the item events its copy already holds.
  const uint32_t version = c->GetVersionValue();
  results = {TVarRec(ItemData(c, item)), Version(version)};
  if (BoolArg(args, 3)) Unlock(c, ident, station, 0);
}

// A lock request that waits for its item: answered later by the lock-wait
// task, which serves every waiting request, so a wait holds no task of its own.
struct TLockWait {
  std::string Collection;
  int32_t Ident = 0;
  // The item asked for, only compared: another one under the ident ends
  // the wait (433), and the item may be gone by then.
  const TReferentItem* Item = nullptr;
  std::string ItemName;
  std::string Station;
  bool Weak = false;
  uint32_t Start = 0;
  int32_t Wait = 0;
  std::shared_ptr<TDeferredAnswer> Answer;
};
// Guarded by the baton: the handlers and the lock-wait task hold it.
std::vector<TLockWait> gLockWaits;
int gLockWaitTask = -1;

// Takes the lock of a waiting request if it can: true when the request is
// done (answered, or its caller gone).
bool ServeLockWait(const TLockWait& w) {
  // The wait ends with its caller's connection, whose locks went with it.
  if (!w.Answer->CallerConnected()) return true;
  TReferentCollection* c = FindCollectionByName(w.Collection, false, false);
  try {
    if (c == nullptr || FindItem(c, w.Ident, false) != w.Item)
      RaiseRefError(eRemoteLockDeleted, {TVarRec(w.ItemName), TVarRec(w.Ident), TVarRec(w.Collection)});
    bool wasFree = false;
    const bool locked = TryLock(c, w.Ident, w.Station, w.Weak, wasFree);
    if (!locked && TickCountDiff(w.Start, GetTickCount()) <= w.Wait) return false;
    w.Answer->Answer({TVarRec(locked), Version(c->GetVersionValue()), TVarRec(locked && wasFree)});
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    w.Answer->FailWithCurrentException();
  }
  return true;
}

// The lock-wait task: looks at the waiting requests every 50 ms, and ends
// when none is left.
void LockWaitLoop() {
  ScopeExit ended([] {
    if (gLockWaitTask == GetTaskHandle()) gLockWaitTask = -1;
  });
  while (!gLockWaits.empty()) {
    TaskSleep(50);
    std::vector<TLockWait> waits = std::move(gLockWaits);
    gLockWaits.clear();
    std::vector<TLockWait> left;
    for (auto& w : waits)
      if (!ServeLockWait(w)) left.push_back(std::move(w));
    // Requests that came in while these were served wait on.
    for (auto& w : gLockWaits) left.push_back(std::move(w));
    gLockWaits = std::move(left);
  }
}

// (collection, ident, station) -> how many lock requests wait for the item,
// for the stations that may lock it: a station can tell that another's wait
// is under way.
void RefLockWaiters(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  const int32_t ident = IntArg(args, 1);
  const auto waiting = std::count_if(gLockWaits.begin(), gLockWaits.end(), [&](const TLockWait& w) {
    return w.Ident == ident && SameText(w.Collection, c->GetNameText());
  });
  results.emplace_back(static_cast<int32_t>(waiting));
}

void RefLockRecord(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  const int32_t ident = IntArg(args, 1);
  TReferentItem* item = FindItemOrFail(c, ident, false, 0);
  const bool weak = IntArg(args, 3) == 1;
  const int32_t wait = IntArg(args, 4);
  bool wasFree = false;
  bool locked = TryLock(c, ident, station, weak, wasFree);
  if (!locked && wait > 0) {
    if (auto answer = DeferAnswer()) {
      gLockWaits.push_back({c->GetNameText(), ident, item, item->GetDebugName(), station, weak, GetTickCount(), wait,
                            std::move(answer)});
      if (gLockWaitTask < 0) gLockWaitTask = NewTask(LockWaitLoop, 0, nullptr, "Reference lock waits");
      return;
    }
    // A call that cannot be answered later (a local one) waits here, and
    // ends with its caller's connection all the same.
    const uint32_t start = GetTickCount();
    const uint64_t connection = CurrentRPCConnection();
    auto callerLeft = [connection] { return connection != 0 && !RPCConnectionOpen(connection); };
    while (!locked && TickCountDiff(start, GetTickCount()) <= wait && !callerLeft()) {
      c->PauseChecked(50);
      if (FindItem(c, ident, false) != item)
        RaiseRefError(eRemoteLockDeleted, {TVarRec(item->GetDebugName()), TVarRec(ident), TVarRec(c->GetNameText())});
      locked = TryLock(c, ident, station, weak, wasFree);
      if (locked && callerLeft()) {
        Unlock(c, ident, station, weak ? 1 : 0);
        locked = false;
      }
    }
  }
  // A refusal names the holder, for the editor's lock error.
  results = {TVarRec(locked), Version(c->GetVersionValue()), TVarRec(locked && wasFree),
             TVarRec(locked ? std::string() : item->GetLockOwner(weak))};
}

void RefUnLockRecord(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = FindCollectionByName(Arg(args, 0), false, false);
  if (c) Unlock(c, IntArg(args, 1), station, IntArg(args, 3));
}

void RefUnLockAll(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 1);
  if (TReferentCollection* c = FindCollectionByName(Arg(args, 0), false, false)) ReleaseCollectionLocks(c, station);
}

// The client's item data are read into the item the synchroniser finds or
// makes for the write (a new one of the class the data name); only that
// item's class is ever filled.
void RefWriteRecord(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  if (!sync) return;
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  const int32_t ident = IntArg(args, 1);
  const bool autoUnlock = BoolArg(args, 3);
  const bool needBeLocked = BoolArg(args, 4);
  bool lockLost = false;
  const std::string data = Arg(args, 5);
  TClass newItemClass = c->FindItem(ident) == nullptr ? WrittenItemClass(c, data) : nullptr;
  TReferentItem* item =
      sync->InternalRefWriteRecordFO(ident, station, lockLost, needBeLocked, autoUnlock, newItemClass);
  if (!ReadItemKeepingSecrets(*item, data))
    throw EReadError("RefWriteRecord of " + c->GetNameText() + ": no item data");
  sync->InternalRefWriteRecord(item, ident, 1, needBeLocked, autoUnlock, station);
}

void RefDeleteRecord(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  if (!sync) return;
  CheckCollectionRight(c->GetDeleteRight(), station, c);
  sync->InternalRefDeleteRecord(IntArg(args, 1), station, BoolArg(args, 3, false));
}

// The action list is read into a TActionCollection of our own making, which
// the commit works on in place; the answer is the list as the station sent
// it (the server's working fields stay here). The client's time-out
// (second argument) lowers the waits of this handler's task only: handlers
// of other callers running meanwhile keep the shared time-outs.
void RefCommit(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 0);
  TActionCollection actions;
  std::string sent = Arg(args, 2);
  if (!NetStringToObject(actions, sent)) throw EReadError("RefCommit: no action list");
  std::optional<TTaskWaitLimit> limit;
  if (args.size() > 1 && IntArg(args, 1) > 0) limit.emplace(static_cast<uint32_t>(IntArg(args, 1)));
  CommitActions(station, actions);
  results = {TVarRec(std::move(sent))};
}

void RefZapTable(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 1);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetDeleteRight(), station, c);
  c->ZapAll(1, station);
  results = {TVarRec(true), Version(c->GetVersionValue())};
}

// The next ident of the collection's generator; the optional list holds the
// values a new item must carry (lines), and comes back as the generator left it.
void RefGenerator(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, -1);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), false);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  TStringList list;
  list.SetText(Arg(args, 1));
  const int32_t value = c->GenerateIdent(&list, nullptr);
  results = {TVarRec(value), TVarRec(list.Text())};
}

// Runs a replication procedure here and, through its event, on every client.
// It reorders or rewrites data for every station, so it needs the update right.
void RefRunReplProc(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 1);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  c->EnterCollectionExclusive(true, "RefRunReplProc", -2, false);
  ScopeExit leave([c] { c->LeaveCollectionExclusive(); });
  c->ExecuteReplProcLocal(station, IntArg(args, 2), IntArg(args, 3), Arg(args, 4));
  results = {Version(c->GetVersionValue())};
}

// The collection's blob list from the continuation point on (A the item
// ident, B the offset in its blob), at most one part of data.
void RefGetBlobs(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  ClientStations().SetValues(station, station);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetViewRight(), station, c);
  const std::string blobName = BlobNameArg(c, args, 1);
  const int32_t contA = IntArg(args, 3);
  const int32_t partSize = std::clamp<int32_t>(IntArg(args, 4, kMaxBlobPart), 1, kMaxBlobPart);
  const int32_t contB = IntArg(args, 5);
  TBytesStream stream;
  int32_t nextA = contA, nextB = contB;
  bool finished = true;
  if (TCollectionDatasCache* cache = GetCollectionDatasCache()) {
    cache->GetBlobs(c, ThisServer(), nextB, nextA, finished, partSize, contB, contA, blobName, stream,
                    GetRegisteredConnects().ConnectionVersionOf(station), station);
  } else {
    bool more = false;
    c->WriteBlobParts(stream, blobName, nextB, nextA, more, partSize, contB, contA);
    finished = !more;
  }
  std::string data(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
  results = {TVarRec(std::move(data)), TVarRec(finished), TVarRec(nextA), TVarRec(nextB)};
}

// The size of one blob of an item. The view right guards it as it guards the blob.
void RefGetBlobSize(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetViewRight(), station, c);
  TReferentItem* item = FindItemOrFail(c, IntArg(args, 1), false, 0);
  const std::string blobName = BlobNameArg(c, args, 3);
  int64_t size = 0;
  if (TCollectionDatasCache* cache = GetCollectionDatasCache())
    cache->GetBlobSize(item, ThisServer(), size, blobName, GetRegisteredConnects().ConnectionVersionOf(station),
                       station);
  else
    size = item->GetBlobSize(blobName);
  results = {TVarRec(static_cast<int32_t>(size))};
}

// The whole blob, or one part of it through BlobPartReadHook, which answers
// the handle the client passes back with its next part.
void RefReadBlob(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetViewRight(), station, c);
  TReferentItem* item = FindItemOrFail(c, IntArg(args, 1), false, 0);
  const std::string blobName = BlobNameArg(c, args, 3);
  try {
    const bool located = args.size() >= 6;
    const int32_t position = located ? IntArg(args, 4) : 0;
    const int32_t length = located ? IntArg(args, 5) : -1;
    if (!located || (position == 0 && (length == -1 || length >= item->GetBlobSize(blobName)))) {
      std::string value;
      item->ReadWholeBlob(nullptr, blobName, value);
      results = {TVarRec(std::move(value)), TVarRec(false), TVarRec(0)};
      return;
    }
    if (position < 0 || length < 0)
      throw ERangeError("RefReadBlob: position " + std::to_string(position) + ", length " + std::to_string(length));
    bool more = false;
    std::string part;
    int32_t handle = args.size() >= 8 ? IntArg(args, 7) : 0;
    BlobPartReadHook(item, c->GetNameText(), blobName, position, std::min(length, kMaxBlobPart), handle, more, part);
    results = {TVarRec(std::move(part)), TVarRec(more), TVarRec(handle)};
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const ProcessErrorException& e) {
    // An expired copy: the client starts its transfer again.
    if (e.GetErrorCode() == 361) throw;
    RaiseRefError(eReadBlobFailed, {TVarRec(c->GetNameText()), TVarRec(item->GetIdent()), TVarRec(item->GetItemCode()),
                                    TVarRec(blobName)});
  } catch (const Exception&) {
    RaiseRefError(eReadBlobFailed, {TVarRec(c->GetNameText()), TVarRec(item->GetIdent()), TVarRec(item->GetItemCode()),
                                    TVarRec(blobName)});
  }
}

// One part of a blob written on behalf of the station; a missing item ends
// the call without an answer.
void RefWriteBlob(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  TReferentItem* item = c->FindItemWait(IntArg(args, 1), true);
  if (item == nullptr) return;
  const std::string blobName = BlobNameArg(c, args, 3);
  const int32_t position = IntArg(args, 5);
  const bool first = args.size() < 6 || position == 0;
  // Parts follow each other without gaps, within the size a blob may have:
  // no position from the network chooses how much the server allocates.
  const int64_t held = first ? 0 : PendingBlobPartsSize(item, station, blobName);
  if (!first && held >= 0 && position != held)
    throw EBaseReferentException("RefWriteBlob: a part at " + std::to_string(position) + " where the blob holds " +
                                 std::to_string(held) + " bytes");
  if (int64_t(position) + int64_t(Arg(args, 4).size()) > MaxBlobSize)
    throw EBaseReferentException("RefWriteBlob: a blob of more than " + std::to_string(MaxBlobSize) + " bytes");
  const bool last = args.size() < 7 || BoolArg(args, 6);
  const bool truncate = args.size() < 9 || BoolArg(args, 8);
  bool lockedNow = first ? false : BoolArg(args, 7, true);
  const uint8_t flags = static_cast<uint8_t>((first ? 1 : 0) | (last ? 2 : 0) | (truncate ? 4 : 0));
  const std::string data = Arg(args, 4);
  item->PutBlob(blobName, data, station, lockedNow, flags, position);
  results = {TVarRec(lockedNow)};
}

// The item takes every blob of the source item.
void RefAssignBlobs(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->GetUpdateRight(), station, c);
  auto* item = c->Find(IntArg(args, 1));
  auto* source = c->Find(IntArg(args, 3));
  if (item != nullptr && source != nullptr) item->AssignBlobsFrom(source, 1, station);
}

// Adds (add) or removes a child link of an item of a classifier on behalf of
// the station; the station needs the collection's child right.
void ChildLink(const TArrayOfConst& args, bool add) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = FindCollectionByName(Arg(args, 0), true, false);
  if (!c) return;
  CheckCollectionRight(c->GetChildRight(), station, c);
  auto* classifier = dynamic_cast<TClassifier*>(c);
  if (!classifier) return;
  if (add)
    classifier->InternalRefAddChild(IntArg(args, 1), station, IntArg(args, 3));
  else
    classifier->InternalRefDelChild(IntArg(args, 1), station, IntArg(args, 3));
}

void RefAddChild(const TArrayOfConst& args, TArrayOfConst&) { ChildLink(args, true); }
void RefDeleteChild(const TArrayOfConst& args, TArrayOfConst&) { ChildLink(args, false); }

}  // namespace

void RegisterRefHandlers() {
  RegisterOwnServerFunction("RefZapTable", RefZapTable, kFunctionMask, 0);
  RegisterOwnServerFunction("RefGenerator", RefGenerator, kFunctionMask, 0);
  RegisterOwnServerFunction("RefRunReplProc", RefRunReplProc, kFunctionMask, 0);
  RegisterOwnServerFunction("RefGetBlobs", RefGetBlobs, kFunctionMask, 0);
  RegisterOwnServerFunction("RefGetBlobSize", RefGetBlobSize, kFunctionMask, 0);
  RegisterOwnServerFunction("RefReadBlob", RefReadBlob, kFunctionMask, 0);
  RegisterOwnServerFunction("RefWriteBlob", RefWriteBlob, kFunctionMask, 0);
  RegisterOwnServerFunction("RefAssignBlobs", RefAssignBlobs, kFunctionMask, 0);
  RegisterOwnServerFunction("RefAddChild", RefAddChild, kFunctionMask, 0);
  RegisterOwnServerFunction("RefDeleteChild", RefDeleteChild, kFunctionMask, 0);
  RegisterOwnServerFunction("RefWriteRecord", RefWriteRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefDeleteRecord", RefDeleteRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefCommit", RefCommit, kFunctionMask, 2);
  RegisterOwnServerFunction("RefLockTable", RefLockTable, kFunctionMask, 0);
  RegisterOwnServerFunction("RefUnlockTable", RefUnlockTable, kFunctionMask, 0);
  RegisterOwnServerFunction("RefGetCollection", RefGetCollection, kFunctionMask, 0);
  RegisterOwnServerFunction("RefReadRecord", RefReadRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefLockRecord", RefLockRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefLockWaiters", RefLockWaiters, kFunctionMask, 0);
  RegisterOwnServerFunction("RefUnLockRecord", RefUnLockRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefUnLockAll", RefUnLockAll, kFunctionMask, 0);
}

void UnregisterRefHandlers() {
  // Waiting lock requests end unanswered with the server.
  gLockWaits.clear();
  if (gLockWaitTask >= 0 && gLockWaitTask != GetTaskHandle()) TerminateEx(gLockWaitTask);
  gLockWaitTask = -1;
  for (const char* name : kHandlerNames) {
    if (!FindServerFunction(name)) continue;
    TServerFunction withdrawn;
    withdrawn.Name = name;
    withdrawn.Kind = 4;
    withdrawn.AccessMask = kFunctionMask;
    RegisterServerFunction(std::move(withdrawn));
  }
}

void ReleaseCollectionLocks(TReferentCollection* collection, const std::string& station) {
  collection->ReleaseOwnerLocks(station);
}

void ServeCollection(const TArrayOfConst& args, TArrayOfConst& results) { RefGetCollection(args, results); }

void ReadBlobPartFromItem(TReferentItem* item, const std::string&, const std::string& blobName, int32_t position,
                          int32_t length, int32_t& handle, bool& more, std::string& part) {
  item->ReadBlobPart(blobName, more, part, length, position);
  handle = 0;
}

}  // namespace vq

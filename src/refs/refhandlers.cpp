#include "refs/refhandlers.h"

#include <memory>

#include "core/errors.h"
#include "core/rpc.h"
#include "core/tasks.h"
#include "core/varrecut.h"
#include "kernel/clock.h"
#include "kernel/libmanager.h"
#include "refs/classif.h"
#include "refs/coldatacache.h"
#include "refs/locklist.h"
#include "refs/netreader.h"
#include "refs/netsync.h"
#include "refs/netwriter.h"
#include "refs/referrors.h"
#include "refs/refregistry.h"
#include "refs/refremote.h"
#include "refs/refserver.h"
#include "refs/regconnections.h"
#include "refs/servertransactions.h"
#include "refs/synchronizer.h"
#include "refs/transactions.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eSynchronizingNow{357, 0, 0, 0, 1, 0, "Collection %s is synchronyzing now, can not provide for %s"};
tErrorDescr eLockDeleted{433, 1, 0, 0, 1, 0, "Can not lock item %s(%d) in collection %s (was deleted)."};

constexpr int32_t kFunctionMask = 0xFFFC;

const char* const kHandlerNames[] = {"RefLockTable",  "RefUnlockTable", "RefZapTable",    "RefLockRecord",
                                     "RefUnLockRecord", "RefUnLockAll",  "RefReadRecord",  "RefGetCollection",
                                     "RefGetBlobs",   "RefGetBlobSize", "RefReadBlob",    "RefWriteBlob",
                                     "RefAssignBlobs", "RefDeleteRecord", "RefWriteRecord", "RefCommit",
                                     "RefGenerator",  "RefRunReplProc", "RefAddChild",    "RefDeleteChild"};

std::string Arg(const TArrayOfConst& args, int i) { return GetConstArgStr(args, i, ""); }
int32_t IntArg(const TArrayOfConst& args, int i, int32_t dflt = 0) { return GetConstArgInt(args, i, dflt); }
bool BoolArg(const TArrayOfConst& args, int i, bool dflt = false) { return GetConstArgBool(args, i, dflt); }
TVarRec Version(uint32_t v) { return TVarRec(static_cast<int32_t>(v)); }

// The item written for a client in net object form with the collection's mask.
std::string ItemData(TReferentCollection* collection, TReferentItem* item) {
  TBytesStream stream;
  WriteObjectToNetStream(item, nullptr, stream, collection->GetFileMask(0));
  return std::string(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
}

// Takes a record (or weak) lock of ident for station; wasFree: no record lock before.
bool TryLock(TReferentCollection* c, int32_t ident, const std::string& station, bool weak, bool& wasFree) {
  wasFree = false;
  auto* item = static_cast<TReferentItem*>(c->FindItem(ident));
  return item != nullptr && item->TryLockLocal(station, wasFree, weak ? 1 : 0);
}

void Unlock(TReferentCollection* c, int32_t ident, const std::string& station, int32_t mode) {
  if (auto* item = static_cast<TReferentItem*>(c->FindItem(ident))) {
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
  CheckCollectionRight(c->UpdateRight, station, c);
  bool locked = c->TryLockTable(station);
  results = {TVarRec(locked), Version(c->GetVersionValue())};
}

void RefUnlockTable(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 1);
  TReferentCollection* c = FindCollectionByName(Arg(args, 0), false, false);
  if (c && c->TableLockOwner == UpperCase(station)) c->ClearTableLock();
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
  CheckCollectionRight(c->ViewRight, station, c);
  const uint32_t clientVersion = static_cast<uint32_t>(IntArg(args, 1));
  const uint32_t expected = static_cast<uint32_t>(IntArg(args, 6));
  const bool readOnly = c->IsServerSynchronised() || (c->UpdateRight != 0 && !CheckSecurity(c->UpdateRight, station));
  auto* sync = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
  if (BoolArg(args, 7) && sync) RegisterServerEvent(sync->OwnEventNumber, station);
  const int32_t eventNumber = sync ? sync->OwnEventNumber : kNoSynchronizerEventNumber;
  const std::string blobFields = c->BlobFields ? c->BlobFields->Text() : std::string();
  const uint32_t current = c->GetVersionValue();
  const uint32_t modified = c->Synchronizer ? c->Synchronizer->ModifiedVersion : 0;
  const bool changed = current != clientVersion || (c->Synchronizer && modified == clientVersion) || clientVersion == 0;
  if (changed && (expected == 0 || expected == current)) {
    TCollectionDatasCache* cache = GetCollectionDatasCache();
    if (!cache) throw EBaseReferentException("No collection-data cache serves " + name);
    std::string data;
    uint32_t version = 0;
    cache->getCollectionData(c, IntArg(args, 5, kWholeCollection), data, version, !BoolArg(args, 9),
                             GetRegisteredConnects().ConnectionVersionOf(station), station, ThisServer());
    results = {TVarRec(readOnly), TVarRec(false), TVarRec(std::move(data)), Version(version), TVarRec(blobFields),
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
  results = {TVarRec(readOnly), TVarRec(locked), TVarRec(std::string()), Version(current), TVarRec(blobFields),
             TVarRec(eventNumber), TVarRec(0)};
}

void RefReadRecord(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->ViewRight, station, c);
  const int32_t ident = IntArg(args, 1);
  TReferentItem* item = BoolArg(args, 4) ? FindItemOrFail(c, ident, false, 0) : FindItem(c, ident, true);
  results = {TVarRec(ItemData(c, item))};
  if (BoolArg(args, 3)) Unlock(c, ident, station, 0);
}

void RefLockRecord(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  CheckCollectionRight(c->UpdateRight, station, c);
  const int32_t ident = IntArg(args, 1);
  TReferentItem* item = FindItemOrFail(c, ident, false, 0);
  const bool weak = IntArg(args, 3) == 1;
  const int32_t wait = IntArg(args, 4);
  const uint32_t start = GetTickCount();
  bool wasFree = false;
  bool locked = TryLock(c, ident, station, weak, wasFree);
  while (!locked && wait > 0 && TickCountDiff(start, GetTickCount()) <= wait) {
    c->PauseChecked(50);
    if (FindItem(c, ident, false) != item)
      RaiseRefError(eLockDeleted, {TVarRec(item->GetDebugName()), TVarRec(ident), TVarRec(c->GetNameText())});
    locked = TryLock(c, ident, station, weak, wasFree);
  }
  results = {TVarRec(locked), Version(c->GetVersionValue()), TVarRec(locked && wasFree)};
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
// makes for the write; only that item's class is ever filled.
void RefWriteRecord(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  if (!sync) return;
  CheckCollectionRight(c->UpdateRight, station, c);
  const int32_t ident = IntArg(args, 1);
  const bool autoUnlock = BoolArg(args, 3);
  const bool needBeLocked = BoolArg(args, 4);
  bool lockLost = false;
  TReferentItem* item = sync->InternalRefWriteRecordFO(ident, station, lockLost, needBeLocked, autoUnlock);
  if (!NetStringToObject(*item, Arg(args, 5))) throw EReadError("RefWriteRecord of " + c->GetNameText() + ": no item data");
  sync->InternalRefWriteRecord(item, ident, 1, needBeLocked, autoUnlock, station);
}

void RefDeleteRecord(const TArrayOfConst& args, TArrayOfConst&) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = RequestedCollection(Arg(args, 0), true);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  if (!sync) return;
  CheckCollectionRight(c->DeleteRight, station, c);
  sync->InternalRefDeleteRecord(IntArg(args, 1), station, BoolArg(args, 3, false));
}

// The action list is read into a TActionCollection of our own making and
// answered as written after the server transaction. The client's lowered
// wait time-out (second argument) is not applied: the shared time-outs stay
// as they are for every other handler running meanwhile.
void RefCommit(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 0);
  TActionCollection actions;
  if (!NetStringToObject(actions, Arg(args, 2))) throw EReadError("RefCommit: no action list");
  CommitActions(station, actions);
  results = {TVarRec(ObjectToNetString(&actions))};
}

// Adds (add) or removes a child link of an item of a classifier on behalf of
// the station; the station needs the collection's child right.
void ChildLink(const TArrayOfConst& args, bool add) {
  const std::string station = CallingStation(args, 2);
  TReferentCollection* c = FindCollectionByName(Arg(args, 0), true, false);
  if (!c) return;
  CheckCollectionRight(c->ChildRight, station, c);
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
  RegisterOwnServerFunction("RefUnLockRecord", RefUnLockRecord, kFunctionMask, 0);
  RegisterOwnServerFunction("RefUnLockAll", RefUnLockAll, kFunctionMask, 0);
}

void UnregisterRefHandlers() {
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

}  // namespace vq

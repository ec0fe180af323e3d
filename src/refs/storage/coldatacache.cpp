#include "refs/storage/coldatacache.h"

#include "core/system/errors.h"
#include "kernel/taskkernel.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eTraceGetCached{.Code = 21, .NoLastError = 1, .Format = "GetCachedData(%s, %s)"};
tErrorDescr eTraceHaveNone{.Code = 21, .NoLastError = 1, .Format = "getCollectionDataFromCache(%s) have none"};
tErrorDescr eTraceFromCache{.Code = 21,
                            .NoLastError = 1,
                            .Format =
                                "getCollectionDataFromCache(AGetLatestVersion=%s, have %s version %d while latest=%d), "
                                "returns %s"};
tErrorDescr eTraceUpdate{.Code = 21, .NoLastError = 1, .Format = "UpdateCachedItem(%s, %s, %d)"};
tErrorDescr eWriteFailed{.Code = 458, .Raise = 1, .NoLastError = 1, .Format = "Error writing collection %s: %s(%s)"};

TCollectionDatasCacheClass gCacheClass;
std::unique_ptr<TCollectionDatasCache> gCache;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

bool InList(const TStringList* list, TReferentCollection* collection) {
  if (!list || !collection) return false;
  return list->IndexOf(std::to_string(collection->GetRefID())) >= 0 ||
         list->IndexOf(UpperCase(collection->GetNameText())) >= 0;
}

std::unique_ptr<TStringList> SortedList() {
  auto list = std::make_unique<TStringList>();
  list->SetSorted(true);
  return list;
}

}  // namespace

TCollectionDatasCache::TCollectionDatasCache() : ListA(SortedList()), ListB(SortedList()) {}

TCollectionDatasCache::~TCollectionDatasCache() = default;

void TCollectionDatasCache::GetCacheKey(const std::string&, TReferentCollection*, std::string& key) {
  key = "LatestVersion";
}

TReferentCollection* TCollectionDatasCache::GetCollectionByRefNo(int32_t refNo, const std::string&) {
  return vq::GetCollectionByRefNo(refNo, true, false);
}

bool TCollectionDatasCache::InListA(TReferentCollection* collection) const { return InList(ListA.get(), collection); }

bool TCollectionDatasCache::InListB(TReferentCollection* collection) const { return InList(ListB.get(), collection); }

TCachedCollectionData* TCollectionDatasCache::GetCachedData(const std::string& key, TReferentCollection* collection) {
  ProcessErrorDescr(eTraceGetCached, {TVarRec(key), TVarRec(collection->GetNameText())});
  TSlots* slots = nullptr;
  for (auto& [k, s] : entries_)
    if (k == key) slots = s.get();
  if (!slots) {
    entries_.emplace_back(key, std::make_unique<TSlots>());
    slots = entries_.back().second.get();
  }
  int32_t refNo = collection->GetRefID();
  if (refNo <= 0 || refNo >= kSlots) return nullptr;
  auto& slot = (*slots)[static_cast<std::size_t>(refNo)];
  if (!slot) slot = std::make_unique<TCachedCollectionData>();
  return slot.get();
}

bool TCollectionDatasCache::getCollectionDataFromCache(TReferentCollection* collection, const std::string& mask,
                                                       TCachedCollectionData*& entry, bool latest,
                                                       const std::string& key) {
  if (!Enabled) return false;
  entry = GetCachedData(key, collection);
  if (!entry) {
    ProcessErrorDescr(eTraceHaveNone, {TVarRec(collection->GetNameText())});
    return false;
  }
  uint32_t current = collection->GetVersionValue();
  // Written data are never empty: an empty entry is an invalidated one, also
  // for a collection still at version 0.
  bool valid = !entry->Data.empty() && entry->Mask == mask && (!latest || entry->Version == current);
  ProcessErrorDescr(eTraceFromCache, {TVarRec(TrueFalse(latest)), TVarRec(collection->GetNameText()),
                                      TVarRec(static_cast<int32_t>(entry->Version)),
                                      TVarRec(static_cast<int32_t>(current)), TVarRec(TrueFalse(valid))});
  return valid;
}

void TCollectionDatasCache::getCollectionData(TReferentCollection* collection, int32_t oneItemIdent, std::string& data,
                                              uint32_t& version, bool latest, const std::string& clientVersion,
                                              const std::string& station, const std::string& server) {
  const bool whole = oneItemIdent == kWholeCollection;
  std::string mask = collection->GetFileMask(0);
  if (whole && mask != "*") mask = "*,{" + mask + "}";
  std::string key;
  GetCacheKey(clientVersion, collection, key);
  TCachedCollectionData* entry = nullptr;
  if (whole && !key.empty()) {
    if (getCollectionDataFromCache(collection, mask, entry, latest, key)) {
      version = entry->Version;
      data = entry->Data;
      return;
    }
  }
  TBytesStream stream;
  {
    collection->EnterCollectionExclusive(
        true, Format("TCollectionDatasCache.getCollectionData %s -> %s %s", {server, station, key}), -2, false);
    ScopeExit leave([&] {
      version = collection->GetVersionValue();
      collection->LeaveCollectionExclusive();
    });
    try {
      TObject* object = collection;
      if (!whole) object = collection->FindItemWait(oneItemIdent, false);
      WriteCollectionData(server, station, stream, mask, object, clientVersion);
    } catch (const TTaskTerminate&) {
      // The serving task was asked to end (the server stops): it ends, and
      // its pool worker with it, instead of answering a write failure.
      throw;
    } catch (const Exception& e) {
      RaiseRefError(eWriteFailed, {TVarRec(collection->GetNameText()), TVarRec(e.ClassName()), TVarRec(e.Message())});
    }
  }
  data.assign(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::size_t>(stream.Size()));
  if (entry) {
    ProcessErrorDescr(eTraceUpdate,
                      {TVarRec(key), TVarRec(collection->GetNameText()), TVarRec(static_cast<int32_t>(version))});
    entry->Version = version;
    entry->Mask = mask;
    entry->Data = data;
  }
}

void TCollectionDatasCache::PutCollectionData(TReferentCollection* collection, const std::string& key, uint32_t version,
                                              const std::string& data, const std::string& mask) {
  if (TCachedCollectionData* entry = GetCachedData(key, collection)) {
    entry->Version = version;
    entry->Mask = mask;
    entry->Data = data;
  }
}

void TCollectionDatasCache::Invalidate(TReferentCollection* collection) {
  int32_t refNo = collection->GetRefID();
  if (refNo < 0 || refNo >= kSlots) return;
  for (auto& [key, slots] : entries_)
    if (auto& entry = (*slots)[static_cast<std::size_t>(refNo)]) {
      entry->Version = 0;
      entry->Data.clear();
    }
}

void SetCollectionDatasCacheClass(TCollectionDatasCacheClass cacheClass) {
  gCache.reset();
  gCacheClass = std::move(cacheClass);
}

TCollectionDatasCache* GetCollectionDatasCache() {
  if (!gCache && gCacheClass) gCache = gCacheClass();
  return gCache.get();
}

void FreeCollectionDatasCache() {
  gCache.reset();
  gCacheClass = nullptr;
}

// ---------------------------------------------------------------------------

void TNetStreamDatasCache::WriteCollectionData(const std::string&, const std::string&, TStream& stream,
                                               const std::string& mask, TObject* object, const std::string&) {
  WriteObjectToNetStream(object, nullptr, stream, mask);
}

void TNetStreamDatasCache::WriteItemForClients(TReferentItem* item, TStream& stream, const std::vector<std::string>&) {
  WriteObjectToNetStream(item, nullptr, stream, "*");
}

void TNetStreamDatasCache::GetBlobSize(TReferentItem* item, const std::string&, int64_t& size,
                                       const std::string& blobName, const std::string&, const std::string&) {
  size = item->GetBlobSize(blobName);
}

void TNetStreamDatasCache::GetBlobs(TReferentCollection* collection, const std::string&, int32_t& outContB,
                                    int32_t& outContA, bool& finished, int32_t partSize, int32_t contB, int32_t contA,
                                    const std::string& blobName, TStream& stream, const std::string&,
                                    const std::string&) {
  // The continuation: B the offset inside the blob, A the item's ident.
  collection->EnterCollectionExclusive(true, "TVQ7CollectionDatasCache.getCollectionBlobData", -2, false);
  ScopeExit leave([&] { collection->LeaveCollectionExclusive(); });
  bool more = false;
  collection->WriteBlobParts(stream, blobName, outContB, outContA, more, partSize, contB, contA);
  finished = !more;
}

}  // namespace vq

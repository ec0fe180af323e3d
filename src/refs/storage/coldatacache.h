// The collection-data cache of a station that serves reference functions: per
// cache key (derived from the client's program version) and per collection,
// the last written data with their data version and property mask, answered
// again while the collection has not changed. The base is abstract: the
// writing of collections, items and blobs belongs to the class the local
// database layer installs. Used by the remote-call handlers on kernel tasks,
// which hold the baton; a collection's data are written under its exclusive mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq {

class TObject;
class TReferentCollection;
class TReferentItem;
class TStream;
class TStringList;

// Data written for one collection: version and mask they were written with.
struct TCachedCollectionData {
  uint32_t Version = 0;
  std::string Mask;
  std::string Data;
};

class TCollectionDatasCache {
 public:
  TCollectionDatasCache();
  virtual ~TCollectionDatasCache();
  TCollectionDatasCache(const TCollectionDatasCache&) = delete;
  TCollectionDatasCache& operator=(const TCollectionDatasCache&) = delete;

  // The cache key of a client version; the base uses "LatestVersion" for
  // all. An empty key means no caching.
  virtual void GetCacheKey(const std::string& clientVersion, TReferentCollection* collection, std::string& key);
  // Writes the collection (object is the collection) or one item into stream.
  virtual void WriteCollectionData(const std::string& server, const std::string& station, TStream& stream,
                                   const std::string& mask, TObject* object, const std::string& clientVersion) = 0;
  // The collection of a reference number (waiting for its load, not raising).
  virtual TReferentCollection* GetCollectionByRefNo(int32_t refNo, const std::string& clientVersion);
  // Writes an item for event data readable by every listed client version.
  virtual void WriteItemForClients(TReferentItem* item, TStream& stream,
                                   const std::vector<std::string>& clientVersions) = 0;
  virtual void GetBlobSize(TReferentItem* item, const std::string& server, int64_t& size, const std::string& blobName,
                           const std::string& clientVersion, const std::string& station) = 0;
  // The collection's blob list part by part (continuations in and out).
  virtual void GetBlobs(TReferentCollection* collection, const std::string& server, int32_t& outContB,
                        int32_t& outContA, bool& finished, int32_t partSize, int32_t contB, int32_t contA,
                        const std::string& blobName, TStream& stream, const std::string& clientVersion,
                        const std::string& station) = 0;

  // The collection's data for a request: whole collection (oneItemIdent
  // 0x80000000) from the cache when valid, otherwise written and cached; one
  // item always written. version is the collection's data version. A write
  // failure raises 458.
  void getCollectionData(TReferentCollection* collection, int32_t oneItemIdent, std::string& data, uint32_t& version,
                         bool latest, const std::string& clientVersion, const std::string& station,
                         const std::string& server);
  // Stores data for key when the collection has a slot (reference number 1..255).
  void PutCollectionData(TReferentCollection* collection, const std::string& key, uint32_t version,
                         const std::string& data, const std::string& mask);
  // Every key's entry of the collection gets version 0 and empty data.
  void Invalidate(TReferentCollection* collection);
  // The entry of key and collection (made empty when missing); null for a
  // reference number of 0 or less or beyond the slots.
  TCachedCollectionData* GetCachedData(const std::string& key, TReferentCollection* collection);
  // True with entry when the cached data serve: equal mask, and with latest
  // also the collection's current data version.
  bool getCollectionDataFromCache(TReferentCollection* collection, const std::string& mask,
                                  TCachedCollectionData*& entry, bool latest, const std::string& key);

  bool InListA(TReferentCollection* collection) const;
  bool InListB(TReferentCollection* collection) const;

  bool Enabled = true;
  // For the subclass: reference numbers as decimal text or upper-cased names.
  std::unique_ptr<TStringList> ListA, ListB;

  static constexpr int kSlots = 256;

 private:
  using TSlots = std::array<std::unique_ptr<TCachedCollectionData>, kSlots>;
  std::vector<std::pair<std::string, std::unique_ptr<TSlots>>> entries_;
};

// Makes the process's cache; installed by the layer that writes the data.
using TCollectionDatasCacheClass = std::function<std::unique_ptr<TCollectionDatasCache>()>;
void SetCollectionDatasCacheClass(TCollectionDatasCacheClass cacheClass);
// The process's cache, made from the installed class on first use; null
// without one.
TCollectionDatasCache* GetCollectionDatasCache();
// Frees the cache (shutdown, tests) and forgets the installed class.
void FreeCollectionDatasCache();

// A cache that writes collections and items in net object stream form with
// the request's mask, the same form for every client version; blob lists and
// sizes come from the collection. For stations whose clients all run this
// program's version.
class TNetStreamDatasCache : public TCollectionDatasCache {
 public:
  void WriteCollectionData(const std::string& server, const std::string& station, TStream& stream,
                           const std::string& mask, TObject* object, const std::string& clientVersion) override;
  void WriteItemForClients(TReferentItem* item, TStream& stream,
                           const std::vector<std::string>& clientVersions) override;
  void GetBlobSize(TReferentItem* item, const std::string& server, int64_t& size, const std::string& blobName,
                   const std::string& clientVersion, const std::string& station) override;
  void GetBlobs(TReferentCollection* collection, const std::string& server, int32_t& outContB, int32_t& outContA,
                bool& finished, int32_t partSize, int32_t contB, int32_t contA, const std::string& blobName,
                TStream& stream, const std::string& clientVersion, const std::string& station) override;
};

}  // namespace vq

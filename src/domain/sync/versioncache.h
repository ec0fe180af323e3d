// The reference server's collection-data cache per station program version:
// the key under which a collection's data may be cached for a station, the
// older stream dialects written for older stations, one restaurant's share of
// restaurant-bound collections for a restaurant's station, and the fixed
// table of collection dependencies. Installed as the process's cache class;
// used by the remote-call handlers, which hold the baton.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "refs/storage/coldatacache.h"
#include "refs/streams/netwriter.h"

namespace vq {

class TIntValuesList;

// Station versions that change what is written.
inline constexpr const char* kOldChargeVersion = "7.06.00.000";
inline constexpr const char* kFlatClassifVersion = "7.06.03.000";
inline constexpr const char* kCheckListTypesVersion = "7.6.4.0";

// Which collections' data depend on which: a change of usage conditions
// outdates the serialisations of the collections that depend on the
// collection it applies to.
class TCollDataDependencies {
 public:
  // Filled with the fixed table.
  TCollDataDependencies();
  // Adds the collections refNo depends on to list (one column) and answers
  // their count; -1 when refNo is not in the table.
  int32_t listCollDataDependencies(int32_t refNo, TIntValuesList& list) const;
  // The same for the collections that depend on refNo.
  int32_t listCollDataDependents(int32_t refNo, TIntValuesList& list) const;
  bool Contains(int32_t refNo) const { return dependsOn_.count(refNo) != 0; }

 private:
  void Add(int32_t refNo, int32_t dependsOn);
  std::map<int32_t, std::vector<int32_t>> dependsOn_;
  std::map<int32_t, std::vector<int32_t>> dependents_;
};

// Writes the discount dialect of stations up to kOldChargeVersion: discounts
// without "TaxDishType".
class TOldChargeNetWriter : public TNetWriter {
 public:
  TOldChargeNetWriter(TStream& stream, std::string_view mask);
  TOldChargeNetWriter(std::string& out, std::string_view mask);

 private:
  void LeaveOutTaxDishType();
};

// The process's collection-data cache on a reference server whose stations
// run different program versions.
class TVQ7CollectionDatasCache : public TNetStreamDatasCache {
 public:
  // Restaurant-bound collections (never cached): cash groups and stations.
  TVQ7CollectionDatasCache();
  ~TVQ7CollectionDatasCache() override;

  // "LatestVersion" without a client version; empty for a never-cached
  // filtered collection; "WithChildCollection" before kFlatClassifVersion,
  // empty there for the custom-data collections.
  void GetCacheKey(const std::string& clientVersion, TReferentCollection* collection, std::string& key) override;
  // Serialises in an independent thread (the caller holds the collection's
  // exclusive mode): the station's restaurant filter, the old discount
  // dialect and the flat child lists as the client version needs.
  void WriteCollectionData(const std::string& server, const std::string& station, TStream& stream,
                           const std::string& mask, TObject* object, const std::string& clientVersion) override;
  // Nothing for collection 177 below kCheckListTypesVersion.
  TReferentCollection* GetCollectionByRefNo(int32_t refNo, const std::string& clientVersion) override;
  void WriteItemForClients(TReferentItem* item, TStream& stream,
                           const std::vector<std::string>& clientVersions) override;

  // The restaurant a station (cash server or reporting server network name)
  // is limited to; 0 when unknown.
  int32_t StationFilterValue(const std::string& station);
  // The filter of a write of collection for station; null when the
  // collection is not filtered (or, after 7257, has no dependency entry).
  std::shared_ptr<INetWriterFilter> MakeStationFilter(const std::string& server, const std::string& station,
                                                      const std::string& cacheKey, TReferentCollection* collection);

 private:
  void RebuildStationMap();
  std::map<std::string, std::pair<int32_t, int32_t>> stations_;  // name -> (collection, ident)
  std::string versions_;
  bool built_ = false;
};

// Index of a custom-data collection or item class for older stations
// (0 cash-report details, 1 discounts); -1 for any other class.
int32_t CustomDataCollectionIndex(TClass cls);
int32_t CustomDataItemIndex(TClass cls);

// Installs TVQ7CollectionDatasCache as the process's cache class.
void InstallVQ7CollectionDatasCache();

}  // namespace vq

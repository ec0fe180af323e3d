#include "domain/sync/versioncache.h"

#include <algorithm>
#include <span>

#include "core/data/sortcollection.h"
#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "domain/model/namedclassifier.h"
#include "domain/periphery/checklists.h"
#include "domain/sync/domainsync.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/versionstr.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

// --- dependencies

TCollDataDependencies::TCollDataDependencies() {
  constexpr int32_t kNone = 0;
  static constexpr std::pair<int32_t, int32_t> kTable[] = {
      {137, kNone}, {152, kNone}, {159, 152},  {79, kNone}, {7, 6},       {21, 19},    {70, kNone}, {6, kNone},
      {71, kNone},  {94, kNone},  {59, kNone}, {63, kNone}, {203, kNone}, {61, kNone}, {48, kNone}, {49, kNone},
  };
  for (const auto& [refNo, on] : kTable) Add(refNo, on);
}

void TCollDataDependencies::Add(int32_t refNo, int32_t dependsOn) {
  auto& on = dependsOn_[refNo];
  if (dependsOn == 0) return;
  if (std::find(on.begin(), on.end(), dependsOn) == on.end()) on.push_back(dependsOn);
  auto& back = dependents_[dependsOn];
  if (std::find(back.begin(), back.end(), refNo) == back.end()) back.push_back(refNo);
}

namespace {
int32_t ListFrom(const std::map<int32_t, std::vector<int32_t>>& map, int32_t refNo, TIntValuesList& list) {
  const auto it = map.find(refNo);
  if (it == map.end()) return -1;
  for (int32_t n : it->second) list.AddValues(std::span<const int32_t>(&n, 1));
  return list.GetCount();
}
}  // namespace

int32_t TCollDataDependencies::listCollDataDependencies(int32_t refNo, TIntValuesList& list) const {
  return ListFrom(dependsOn_, refNo, list);
}

int32_t TCollDataDependencies::listCollDataDependents(int32_t refNo, TIntValuesList& list) const {
  if (!dependsOn_.count(refNo) && !dependents_.count(refNo)) return -1;
  const auto it = dependents_.find(refNo);
  if (it == dependents_.end()) return 0 + list.GetCount();
  return ListFrom(dependents_, refNo, list);
}

// --- the old discount dialect

namespace {

tErrorDescr eWritingCustomData{.Code = 33,
                               .NoLastError = 1,
                               .Format = "CollectionCache -> classname: %s, writing custom data (clientVersion: %s)"};
tErrorDescr eMakingCustomData{.Code = 33, .NoLastError = 1, .Format = "Collection %s, making custom data for %s"};
tErrorDescr eNoDependencyList{.Code = 7257,
                              .NoLastError = 1,
                              .Format = "Unable to save collection %s (%d) data with filter: no dependency list data"};

constexpr int32_t kReportingServersRefNo = 152;
constexpr int32_t kCashGroupsNo = 94;

int32_t ClassIndexByName(TClass cls, const char* first, const char* second) {
  for (TClass c = cls; c != nullptr; c = c->ClassParent()) {
    if (c->ClassName() == first) return 0;
    if (c->ClassName() == second) return 1;
  }
  return -1;
}

bool IsBelow(const std::string& version, const char* threshold) {
  return !version.empty() && CompareVersionStr(version, threshold) < 0;
}

std::vector<const TPropInfo*> WithoutTaxDishType(TClass cls) {
  auto props = cls->Properties();
  std::vector<const TPropInfo*> list(props.begin(), props.end());
  if (ClassIndexByName(cls, "", "TDiscount") == 1)
    std::erase_if(list, [](const TPropInfo* p) { return p && p->Name == "TaxDishType"; });
  return list;
}

}  // namespace

int32_t CustomDataCollectionIndex(TClass cls) {
  return ClassIndexByName(cls, "Tvq7CashReportDetails", "TDiscountsClassifier");
}
int32_t CustomDataItemIndex(TClass cls) { return ClassIndexByName(cls, "Tvq7CashReportDetail", "TDiscount"); }

TOldChargeNetWriter::TOldChargeNetWriter(TStream& stream, std::string_view mask) : TNetWriter(stream, mask) {
  LeaveOutTaxDishType();
}

TOldChargeNetWriter::TOldChargeNetWriter(std::string& out, std::string_view mask) : TNetWriter(out, mask) {
  LeaveOutTaxDishType();
}

void TOldChargeNetWriter::LeaveOutTaxDishType() { PropListBuilder = WithoutTaxDishType; }

// --- the cache

TVQ7CollectionDatasCache::TVQ7CollectionDatasCache() {
  ListB->Add(std::to_string(kCashGroupsNo));
  ListB->Add("71");
}

TVQ7CollectionDatasCache::~TVQ7CollectionDatasCache() = default;

void TVQ7CollectionDatasCache::GetCacheKey(const std::string& clientVersion, TReferentCollection* collection,
                                           std::string& key) {
  key = "LatestVersion";
  if (clientVersion.empty()) return;
  if (collection && InListB(collection)) {
    key.clear();
    return;
  }
  if (IsBelow(clientVersion, kFlatClassifVersion)) {
    key = "WithChildCollection";
    if (collection && CustomDataCollectionIndex(collection->ClassType()) >= 0) key.clear();
  }
}

TReferentCollection* TVQ7CollectionDatasCache::GetCollectionByRefNo(int32_t refNo, const std::string& clientVersion) {
  if (refNo == kCheckListTypesRefNo && IsBelow(clientVersion, kCheckListTypesVersion)) return nullptr;
  return TNetStreamDatasCache::GetCollectionByRefNo(refNo, clientVersion);
}

void TVQ7CollectionDatasCache::RebuildStationMap() {
  std::string versions;
  for (int32_t refNo : {kReportingServersRefNo, kCashGroupsNo}) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    versions += std::to_string(refNo) + "=" + std::to_string(c ? c->GetVersionValue() : 0) + "\n";
  }
  if (built_ && versions == versions_) return;
  stations_.clear();
  for (int32_t refNo : {kReportingServersRefNo, kCashGroupsNo}) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    const char* netNameProp = refNo == kCashGroupsNo ? "NetName" : "NetworkName";
    for (int32_t i = 0; c && i < c->GetCount(); ++i) {
      auto* item = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(c->At(i)));
      if (item == nullptr || !item->GetActiveHierarchy()) continue;
      const TPropInfo* prop = item->ClassType()->FindProperty(netNameProp);
      const std::string name = prop ? UpperCase(GetStrProp(item, prop)) : std::string();
      if (!name.empty()) stations_.emplace(name, std::make_pair(refNo, item->GetIdent()));
    }
  }
  versions_ = versions;
  built_ = true;
}

int32_t TVQ7CollectionDatasCache::StationFilterValue(const std::string& station) {
  RebuildStationMap();
  const auto it = stations_.find(UpperCase(station));
  if (it == stations_.end()) return 0;
  TReferentCollection* c = CollectionByRefNo(it->second.first);
  auto* item = c ? c->Find<TCustomNamedClassifierItem>(it->second.second) : nullptr;
  if (item == nullptr) return 0;
  if (it->second.first == kCashGroupsNo) {
    const TPropInfo* restaurant = item->ClassType()->FindProperty("Restaurant");
    const int32_t value = restaurant ? int32_t(GetOrdProp(item, restaurant)) : 0;
    return value != 0 ? value : item->GetMainParentIdent();
  }
  const TPropInfo* prop = item->ClassType()->FindProperty("HandlesRestaurants");
  return prop ? int32_t(GetOrdProp(item, prop)) : 0;
}

std::shared_ptr<INetWriterFilter> TVQ7CollectionDatasCache::MakeStationFilter(const std::string& server,
                                                                              const std::string& station,
                                                                              const std::string& cacheKey,
                                                                              TReferentCollection* collection) {
  if (collection == nullptr) return nullptr;
  bool filtered = InListA(collection) || InListB(collection);
  if (auto* classifier = ObjectAs<TClassifier>(static_cast<TObject*>(collection)))
    for (int32_t i = 0; !filtered && i < classifier->GetLeafCollections().Count(); ++i) {
      TReferentCollection* leaf = classifier->GetLeafCollections().GetCollection(i);
      filtered = InListA(leaf) || InListB(leaf);
    }
  if (!filtered) return nullptr;
  const int32_t restaurant = StationFilterValue(station);
  if (!TCollDataDependencies().Contains(collection->GetRefNo())) {
    ProcessErrorDescr(eNoDependencyList, {TVarRec(collection->GetNameText()), TVarRec(collection->GetRefNo())});
    return nullptr;
  }
  return MakeSkipSomeItemsWriter(station, cacheKey, restaurant, collection, ListA.get(), ListB.get());
}

void TVQ7CollectionDatasCache::WriteCollectionData(const std::string& server, const std::string& station,
                                                   TStream& stream, const std::string& mask, TObject* object,
                                                   const std::string& clientVersion) {
  RunInIndependentThread({}, [&](TTaskParams&) {
    auto* collection = ObjectAs<TReferentCollection>(object);
    if (collection == nullptr)
      if (auto* item = ObjectAs<TReferentItem>(object)) collection = item->GetCollection();
    std::shared_ptr<INetWriterFilter> filter = MakeStationFilter(server, station, mask, collection);
    const bool old = IsBelow(clientVersion, kFlatClassifVersion);
    const int32_t custom = old && object ? CustomDataCollectionIndex(object->ClassType()) : -1;
    if (custom >= 0) ProcessErrorDescr(eWritingCustomData, {TVarRec(object->ClassName()), TVarRec(clientVersion)});
    std::unique_ptr<TNetWriter> writer;
    if (custom == 1 && CompareVersionStr(clientVersion, kOldChargeVersion) <= 0)
      writer = std::make_unique<TOldChargeNetWriter>(stream, mask);
    else
      writer = std::make_unique<TNetWriter>(stream, mask);
    if (filter) writer->AddFilter(filter);
    if (old) writer->ItemProvider = std::make_shared<TVQ7NotFlatClassifNetWriter>();
    writer->WriteObject(object);
    writer->Finish();
  });
}

void TVQ7CollectionDatasCache::WriteItemForClients(TReferentItem* item, TStream& stream,
                                                   const std::vector<std::string>& clientVersions) {
  std::vector<std::string> versions = clientVersions;
  versions.emplace_back(kFlatClassifVersion);
  std::string lowest;
  minimalVersion(versions, lowest);
  const bool old = CompareVersionStr(lowest, kFlatClassifVersion) < 0;
  const int32_t custom = old && item ? CustomDataItemIndex(item->ClassType()) : -1;
  std::unique_ptr<TNetWriter> writer;
  if (custom >= 0) {
    ProcessErrorDescr(
        eMakingCustomData,
        {TVarRec(item->GetCollection() ? item->GetCollection()->GetNameText() : std::string()), TVarRec(lowest)});
  }
  if (custom == 1 && CompareVersionStr(lowest, kOldChargeVersion) <= 0)
    writer = std::make_unique<TOldChargeNetWriter>(stream, "*");
  else
    writer = std::make_unique<TNetWriter>(stream, "*");
  if (old) writer->ItemProvider = std::make_shared<TVQ7NotFlatClassifNetWriter>();
  writer->WriteObject(item);
  writer->Finish();
}

void InstallVQ7CollectionDatasCache() {
  SetCollectionDatasCacheClass([] { return std::make_unique<TVQ7CollectionDatasCache>(); });
}

}  // namespace vq

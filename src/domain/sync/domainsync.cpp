#include "domain/sync/domainsync.h"

#include <algorithm>
#include <vector>

#include "core/system/errors.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/namedclassifier.h"
#include "domain/olap/extbases.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "refs/server/regconnections.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/versionstr.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

tErrorDescr eVoidEvent{.Code = 21, .NoLastError = 1, .Format = "Void event: %d, ident: %d"};

constexpr int32_t kReportRightsRefNo = 130;
constexpr int32_t kAnyRestaurant = 2;

bool IsItemEvent(uint8_t eventType) {
  return eventType == seItemModifiedWithProps || eventType == seItemModified || eventType == seItemDeleted ||
         eventType == seItemBlobModified || eventType == seItemOtherModified;
}

// The links the allowed usages follow; 0 for an item of another class.
int32_t ParentOfPriceType(TReferentItem* item) {
  auto* type = ObjectAs<TPriceType>(static_cast<TObject*>(item));
  return type ? type->FParentPriceType.Value() : 0;
}
int32_t ParentOfTradeGroup(TReferentItem* item) {
  auto* group = ObjectAs<TTradeGroup>(static_cast<TObject*>(item));
  return group ? group->FAncestor.Value() : 0;
}
int32_t PriceTypeOfPrice(TReferentItem* item) {
  auto* price = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(item));
  return price ? price->FPriceType.Value() : 0;
}
int32_t GroupOfDetail(TReferentItem* item) {
  auto* detail = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(item));
  return detail ? detail->FParent.Value() : 0;
}

bool Contains1(TIntValuesList& list, int32_t value) {
  const int32_t row[1] = {value};
  return list.Contains(row);
}

IClassifierItem* AsClassifierItem(TReferentItem* item) {
  IPtr<IClassifierItem> node;
  if (item == nullptr || !Supports(static_cast<TObject*>(item), node)) return nullptr;
  return node.Get();
}

}  // namespace

// --- the synchroniser

bool IsVoidEventFor(uint8_t eventType, int32_t refNo, int32_t ident, const std::string& lowestVersion) {
  if (!IsItemEvent(eventType)) return false;
  if (CompareVersionStr(lowestVersion, kFullEventsVersion) >= 0) return false;
  return (refNo == kRightsRefNo || refNo == kReportRightsRefNo || refNo == kReportServersRefNo) && ident > 254;
}

std::string TVQ7Synchronizer::GetEventClients(uint8_t eventType, int32_t ident) {
  if (IsItemEvent(eventType)) {
    std::vector<std::string> versions;
    GetRegisteredConnects().CollectClientVersions(versions);
    versions.emplace_back(kFullEventsVersion);
    std::string lowest;
    minimalVersion(versions, lowest);
    if (IsVoidEventFor(eventType, Collection->GetRefNo(), ident, lowest)) {
      ProcessErrorDescr(eVoidEvent, {int32_t(eventType), ident});
      return "**NOBODY**";
    }
  }
  return TNetSynchronizer::GetEventClients(eventType, ident);
}

std::unique_ptr<TRefSynchronizer> MakeVQ7Synchronizer(TReferentCollection* collection) {
  return std::make_unique<TVQ7Synchronizer>(collection);
}

void InstallVQ7Synchronizer() {
  if (TVQ7Form::StaticClass()->FindProperty("FormType") == nullptr)
    throw Exception("Unable to find FormType property: consider removing backward sync supporting");
  if (TVQ7Form::StaticClass()->FindProperty("FormClassName") == nullptr)
    throw Exception("Unable to find FormName property: consider removing backward sync supporting");
  DefaultSynchronizerClass() = MakeVQ7Synchronizer;
}

// --- the restaurant filter

TVQ7SkipSomeItemsCollNetWriter::TVQ7SkipSomeItemsCollNetWriter(std::string clientName, int32_t restaurant,
                                                               TReferentCollection* collection,
                                                               const std::vector<int32_t>& deletedColls,
                                                               const std::vector<int32_t>& restaurantColls)
    : deletedColls_(std::make_unique<TIntValuesList>(1)),
      restaurantColls_(std::make_unique<TIntValuesList>(1)),
      allowed_(std::make_unique<TIntValuesList>(2)),
      writtenColls_(std::make_unique<TIntValuesList>(1)),
      restaurant_(restaurant),
      clientName_(std::move(clientName)) {
  for (int32_t n : deletedColls) deletedColls_->AddValues(std::span<const int32_t>(&n, 1));
  for (int32_t n : restaurantColls) restaurantColls_->AddValues(std::span<const int32_t>(&n, 1));
  // The written collection and, for a classifier, all its leaf collections.
  std::vector<TReferentCollection*> pending{collection};
  while (!pending.empty()) {
    TReferentCollection* c = pending.back();
    pending.pop_back();
    if (c == nullptr) continue;
    const int32_t refNo = c->GetRefNo();
    if (Contains1(*writtenColls_, refNo)) continue;
    writtenColls_->AddValues(std::span<const int32_t>(&refNo, 1));
    if (auto* classifier = ObjectAs<TClassifier>(static_cast<TObject*>(c)))
      for (int32_t i = 0; i < classifier->GetLeafCollections().Count(); ++i)
        pending.push_back(classifier->GetLeafCollections().GetCollection(i));
  }
}

TVQ7SkipSomeItemsCollNetWriter::~TVQ7SkipSomeItemsCollNetWriter() = default;

TIntValuesList& TVQ7SkipSomeItemsCollNetWriter::AllowedItems() {
  if (!computed_) ComputeAllowedItems();
  return *allowed_;
}

bool TVQ7SkipSomeItemsCollNetWriter::IsAllowed(int32_t refNo, int32_t ident) {
  const int32_t row[2] = {refNo, ident};
  return AllowedItems().Contains(row);
}

void TVQ7SkipSomeItemsCollNetWriter::Filter(TNetWriter& writer, TSortCollection* collection, bool& accept,
                                            TIdentItem* item) {
  if (!computed_ && restaurant_ != 0) ComputeAllowedItems();
  CallNext(writer, collection, accept, item);
  if (!accept) return;
  auto* ref = ObjectAs<TReferentItem>(static_cast<TObject*>(item));
  if (ref == nullptr || ref->GetIdent() == 0) return;
  TReferentCollection* owner = ref->GetCollection();
  const int32_t refNo = owner ? owner->GetRefNo() : 0;
  if (Contains1(*deletedColls_, refNo) && IsItemDeleted(ref)) {
    accept = false;
    return;
  }
  if (restaurant_ == 0 || restaurant_ == kAnyRestaurant || !Contains1(*restaurantColls_, refNo)) return;
  if (auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(ref)))
    if (named->GetMainParentIdent() == 0) return;
  int32_t keyRefNo = refNo;
  int32_t keyIdent = ref->GetIdent();
  if (auto* link = ObjectAs<TEmployeeRoleItem>(static_cast<TObject*>(ref))) {
    keyRefNo = kRolesRefNo;
    keyIdent = link->FParent.Value();
  }
  if (!IsAllowed(keyRefNo, keyIdent)) accept = false;
}

void TVQ7SkipSomeItemsCollNetWriter::ComputeAllowedItems() {
  computed_ = true;
  const int32_t r = restaurant_;
  std::vector<TReferentItem*> items;
  // Items hung straight under a root belong to no restaurant.
  auto addRootChildren = [&](TReferentCollection* c) {
    TReferentItem* root = c ? c->Find(0) : nullptr;
    IClassifierItem* node = AsClassifierItem(root);
    if (node == nullptr) return;
    for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) {
      TReferentItem* child = node->GetChildIntf(i);
      if (child && child->ClassType() != root->ClassType()) items.push_back(child);
    }
  };
  std::vector<TReferentCollection*> roots;
  for (int32_t i = 0; i < restaurantColls_->GetCount(); ++i)
    roots.push_back(CollectionByRefNo(restaurantColls_->GetValue(0, i)));
  for (size_t i = 0; i < roots.size(); ++i) {
    TReferentCollection* c = roots[i];
    if (c == nullptr) continue;
    addRootChildren(c);
    if (auto* classifier = ObjectAs<TClassifier>(static_cast<TObject*>(c)))
      for (int32_t k = 0; k < classifier->GetLeafCollections().Count(); ++k)
        if (std::find(roots.begin(), roots.end(), classifier->GetLeafCollections().GetCollection(k)) == roots.end())
          roots.push_back(classifier->GetLeafCollections().GetCollection(k));
  }
  if (TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo)) {
    if (TReferentItem* own = restaurants->Find(r)) items.push_back(own);
    if (TReferentItem* any = restaurants->Find(kAnyRestaurant)) items.push_back(any);
  }
  // Classifier items bring their whole subtree; the walk is bounded by a
  // visited set so a parent loop in the data cannot make it spin.
  std::vector<TReferentItem*> expanded;
  std::vector<TReferentItem*> seen;
  auto visit = [&](auto&& self, TReferentItem* item) -> void {
    if (item == nullptr || std::find(seen.begin(), seen.end(), item) != seen.end()) return;
    seen.push_back(item);
    expanded.push_back(item);
    if (IClassifierItem* node = AsClassifierItem(item))
      for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) self(self, node->GetChildIntf(i));
  };
  for (TReferentItem* item : items) visit(visit, item);

  auto collectionOf = [](TReferentItem* item) { return item->GetCollection() ? item->GetCollection()->GetRefNo() : 0; };
  std::vector<std::pair<int32_t, int32_t>> rows;
  rows.reserve(expanded.size());
  for (TReferentItem* item : expanded) rows.emplace_back(collectionOf(item), item->GetIdent());

  auto restaurantAllowed = [&](int64_t value) { return value == 0 || value == r || value == kAnyRestaurant; };
  std::vector<int32_t> allowedServers;
  if (Contains1(*writtenColls_, kReportServersRefNo) || Contains1(*writtenColls_, kReportServerCashServsRefNo)) {
    if (TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo))
      for (int32_t i = 0; i < servers->GetCount(); ++i) {
        auto* server = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->Item(i)));
        if (server == nullptr) continue;
        if (r == 0 || r == kAnyRestaurant || server->GetIdent() == 1 ||
            restaurantAllowed(server->FHandlesRestaurants.Value()) ||
            SameText(server->FNetworkName.Value(), clientName_))
          allowedServers.push_back(server->GetIdent());
      }
    if (Contains1(*writtenColls_, kReportServersRefNo))
      for (int32_t ident : allowedServers) rows.emplace_back(kReportServersRefNo, ident);
  }
  if (Contains1(*writtenColls_, kReportServerCashServsRefNo))
    if (TReferentCollection* links = CollectionByRefNo(kReportServerCashServsRefNo))
      for (int32_t i = 0; i < links->GetCount(); ++i) {
        auto* link = ObjectAs<TVQReportServerCashServ>(static_cast<TObject*>(links->Item(i)));
        if (link != nullptr && link->FObjectRefNo == kReportServersRefNo &&
            std::find(allowedServers.begin(), allowedServers.end(), link->FObjectIdent) != allowedServers.end())
          rows.emplace_back(kReportServerCashServsRefNo, link->GetIdent());
      }
  const bool wantFilters = Contains1(*writtenColls_, kFiltersRefNo) || Contains1(*writtenColls_, kPricesRefNo) ||
                           Contains1(*writtenColls_, kTradeGroupDetailsRefNo);
  std::vector<TFilter*> allowedFilters;
  if (wantFilters)
    if (TReferentCollection* filters = CollectionByRefNo(kFiltersRefNo))
      for (int32_t i = 0; i < filters->GetCount(); ++i) {
        auto* filter = ObjectAs<TFilter>(static_cast<TObject*>(filters->GetItem(i)));
        if (filter == nullptr) continue;
        // A usage bound to another restaurant never applies here, so its
        // restaurant condition is the whole rule.
        if (r == 0 || r == kAnyRestaurant || restaurantAllowed(filter->FFilterRestaurant.Value()))
          allowedFilters.push_back(filter);
      }
  if (Contains1(*writtenColls_, kFiltersRefNo))
    for (TFilter* filter : allowedFilters) rows.emplace_back(kFiltersRefNo, filter->GetIdent());
  // The objects of allowed usages of a kind, with the chain of parents that
  // parentOf gives (bounded by the visited set).
  auto usageObjects = [&](TFilterType kind, int32_t refNo, int32_t (*parentOf)(TReferentItem*)) {
    std::vector<int32_t> idents;
    TReferentCollection* objects = CollectionByRefNo(refNo);
    for (TFilter* filter : allowedFilters) {
      if (filter->FFilterType != kind) continue;
      int32_t ident = filter->FMObject;
      while (std::find(idents.begin(), idents.end(), ident) == idents.end()) {
        idents.push_back(ident);
        TReferentItem* object = objects ? objects->Find(ident) : nullptr;
        const int32_t parent = object ? parentOf(object) : 0;
        if (object == nullptr || parent == 0) break;
        ident = parent;
      }
    }
    return idents;
  };
  // The items of collection refNo that linkOf ties to one of targets.
  auto addByLink = [&](int32_t refNo, int32_t (*linkOf)(TReferentItem*), const std::vector<int32_t>& targets) {
    if (TReferentCollection* c = CollectionByRefNo(refNo))
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* item = c->Item(i);
        if (std::find(targets.begin(), targets.end(), linkOf(item)) != targets.end())
          rows.emplace_back(refNo, item->GetIdent());
      }
  };
  if (Contains1(*writtenColls_, kPricesRefNo))
    addByLink(kPricesRefNo, &PriceTypeOfPrice, usageObjects(ftPriceType, kPriceTypesRefNo, &ParentOfPriceType));
  if (Contains1(*writtenColls_, kTradeGroupDetailsRefNo))
    addByLink(kTradeGroupDetailsRefNo, &GroupOfDetail,
              usageObjects(ftTradeGroup, kTradeGroupsRefNo, &ParentOfTradeGroup));

  // Build, then sort once: inserting one by one into the sorted list would
  // be quadratic for large collections.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const auto& [refNo, ident] : rows) {
    const int32_t row[2] = {refNo, ident};
    allowed_->AppendValues(row);
  }
}

std::shared_ptr<INetWriterFilter> MakeSkipSomeItemsWriter(const std::string& clientName, const std::string&,
                                                          int32_t restaurant, TReferentCollection* collection,
                                                          const TStrings* deletedColls,
                                                          const TStrings* restaurantColls) {
  auto numbers = [](const TStrings* list) {
    std::vector<int32_t> result;
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      const std::string entry = Trim(list->Get(i));
      int32_t number = 0;
      if (TryStrToInt(entry, number)) {
        result.push_back(number);
      } else {
        TReferentCollection* c = FindCollectionByName(entry, false, true);
        result.push_back(c ? c->GetRefNo() : 0);
      }
    }
    return result;
  };
  return std::make_shared<TVQ7SkipSomeItemsCollNetWriter>(clientName, restaurant, collection, numbers(deletedColls),
                                                          numbers(restaurantColls));
}

// --- the flat child lists

TVQ7NotFlatClassifNetWriter::TVQ7NotFlatClassifNetWriter() : info_(std::make_unique<TChildInfo>()) {}

TVQ7NotFlatClassifNetWriter::~TVQ7NotFlatClassifNetWriter() = default;

int32_t TVQ7NotFlatClassifNetWriter::GetItemCount(TSortCollection* collection) {
  if (auto* children = ObjectAs<tChildCollection>(static_cast<TObject*>(collection)))
    if (children->Item != nullptr) return children->Item->GetChildCountIntf();
  return collection->GetCount();
}

TIdentItem* TVQ7NotFlatClassifNetWriter::GetItem(TSortCollection* collection, int32_t index) {
  if (auto* children = ObjectAs<tChildCollection>(static_cast<TObject*>(collection))) {
    if (TClassifierItem* owner = children->Item) {
      if (TReferentItem* child = owner->GetChildIntf(index)) {
        info_->ChildIdent = child->GetIdent();
        info_->IsLeaf = child->GetCollection() != owner->GetCollection();
        return info_.get();
      }
    }
  }
  return collection->GetItem(index);
}

tChildCollection* TVQ7NotFlatClassifNetWriter::ChildCollection(TClass cls) {
  if (cls == nullptr || !cls->InheritsFrom(tChildCollection::StaticClass()))
    throw EAssertionFailed("", __FILE__, __LINE__);
  if (!children_) {
    children_ = std::make_unique<tChildCollection>();
    children_->SetLimit(1);
    children_->SetDelta(1);
  }
  return children_.get();
}

void TVQ7NotFlatClassifNetWriter::WriteChilds(TWriter& writer, tChildCollection* list) {
  auto* net = ObjectAs<TNetWriter>(&writer);
  if (net == nullptr) throw EAssertionFailed("", __FILE__, __LINE__);
  net->WriteSortCollectionValue(list);
}

}  // namespace vq

// The restaurant domain's side of the network synchronisation: the
// synchroniser every server collection gets (it sends some item events to
// nobody while stations of older program versions are connected), the item
// filter that writes only one restaurant's share of a collection for a
// station, and the child-list provider that presents classifier children as
// one flat list for older stations. The writers live for one serialisation;
// the synchroniser runs on the task that owns its collection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "refs/streams/childswriter.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsync.h"

namespace vq {

class TIntValuesList;
class TChildInfo;
class tChildCollection;
class TStrings;

// The oldest station version that reads every event as it is.
inline constexpr const char* kFullEventsVersion = "7.4.21.145";

class TVQ7Synchronizer : public TNetSynchronizer {
 public:
  using TNetSynchronizer::TNetSynchronizer;
  const char* ClassName() const override { return "TVQ7Synchronizer"; }

  // The receivers of an item event, one per line: "**NOBODY**" when the event
  // is void for the connected stations (logged with code 21), else the
  // network synchroniser's answer.
  std::string GetEventClients(uint8_t eventType, int32_t ident) override;
  std::string EventReceivers(uint8_t eventType, int32_t ident) { return GetEventClients(eventType, ident); }
};

// Whether an item event of that collection and ident must reach nobody while
// the lowest connected station version (kinds 1, 2, 5) is lowestVersion:
// changes of rights, report rights and report servers above ident 254 are
// unreadable before kFullEventsVersion.
bool IsVoidEventFor(uint8_t eventType, int32_t refNo, int32_t ident, const std::string& lowestVersion);

// The synchroniser of a new server collection.
std::unique_ptr<TRefSynchronizer> MakeVQ7Synchronizer(TReferentCollection* collection);
// Checks that screen forms publish FormType and FormClassName (the older
// station dialects need them; a missing one fails the start) and makes
// TVQ7Synchronizer the class of collections made afterwards.
void InstallVQ7Synchronizer();

// Leaves out, for one restaurant's station, the items of restaurant-bound
// collections that do not belong to that restaurant, and the deleted items
// of chosen collections.
class TVQ7SkipSomeItemsCollNetWriter : public TChainNetWriterFilterClass {
 public:
  // deletedColls, restaurantColls: reference numbers; collection: the one
  // being written (a classifier brings its leaf collections along).
  TVQ7SkipSomeItemsCollNetWriter(std::string clientName, int32_t restaurant, TReferentCollection* collection,
                                 const std::vector<int32_t>& deletedColls, const std::vector<int32_t>& restaurantColls);
  ~TVQ7SkipSomeItemsCollNetWriter() override;

  void Filter(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) override;

  // (collection number, ident) of every item allowed for the restaurant;
  // computed on the first filtered item.
  TIntValuesList& AllowedItems();
  bool IsAllowed(int32_t refNo, int32_t ident);

 private:
  void ComputeAllowedItems();

  std::unique_ptr<TIntValuesList> deletedColls_;
  std::unique_ptr<TIntValuesList> restaurantColls_;
  std::unique_ptr<TIntValuesList> allowed_;
  std::unique_ptr<TIntValuesList> writtenColls_;
  int32_t restaurant_ = 0;
  std::string clientName_;
  bool computed_ = false;
};

// The filter of one collection write for a station. Each list entry is a
// reference number or a collection name (looked up; an unknown name raises).
std::shared_ptr<INetWriterFilter> MakeSkipSomeItemsWriter(const std::string& clientName, const std::string& cacheKey,
                                                          int32_t restaurant, TReferentCollection* collection,
                                                          const TStrings* deletedColls,
                                                          const TStrings* restaurantColls);

// Presents the children of a classifier item as one list, for stations
// older than "7.06.03.000"; as a writer's item provider it is also the
// writer's children writer, so classifier nodes carry "Childs".
class TVQ7NotFlatClassifNetWriter : public ISortColProvider, public IChildsWriter {
 public:
  TVQ7NotFlatClassifNetWriter();
  ~TVQ7NotFlatClassifNetWriter() override;
  int32_t GetItemCount(TSortCollection* collection) override;
  TIdentItem* GetItem(TSortCollection* collection, int32_t index) override;
  // The provider's one child collection; cls must descend from
  // tChildCollection (EAssertionFailed otherwise).
  tChildCollection* ChildCollection(TClass cls) override;
  // The writer must be a TNetWriter (EAssertionFailed otherwise); it writes
  // the list as the value of the property being written.
  void WriteChilds(TWriter& writer, tChildCollection* list) override;

 private:
  std::unique_ptr<TChildInfo> info_;
  std::unique_ptr<tChildCollection> children_;
};

}  // namespace vq

// The domain synchroniser's void events for older stations, the restaurant
// filter of collection writes, and the flat child lists of older stations.
#include <gtest/gtest.h>

#include <string>

#include "rtl/stringlist.h"

#include "collection_fixture.h"
#include "core/log_capture.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/tradegroups.h"
#include "domain/olap/extbases.h"
#include "domain/settings/filters.h"
#include "domain/staff/employees.h"
#include "domain/sync/domainsync.h"
#include "domain_fixture.h"
#include "kernel/errorkernel.h"
#include "refs/items/classif.h"
#include "refs/server/regconnections.h"
#include "refs/sync/eventrecord.h"

namespace vq::test {

namespace {

class DomainSyncTest : public DomainFixture {
 protected:
  ~DomainSyncTest() override {
    FreeRegisteredConnects();
    ErrorKernel().Reset();
  }
  void Connect(const std::string& version, int32_t kind = 1) {
    GetRegisteredConnects().Add({"ST" + std::to_string(GetRegisteredConnects().Count()), version, kind});
  }
};

TEST_F(DomainSyncTest, ChangesOfHighRightsGoToNobodyWhileAnOlderStationIsConnected) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  TTestNamedCollection* rights = NewCollection(5, "RIGHTS");
  TTestNamedCollection* other = NewCollection(30, "THINGS");
  TVQ7Synchronizer rightsSync(rights), otherSync(other);

  // Only stations that read every event: nothing is void.
  Connect("7.4.21.145");
  Connect("7.5.0.0", 2);
  EXPECT_EQ(rightsSync.GetEventClients(seItemModified, 300), "");
  // A station reporting the same version with leading zeros is that version.
  Connect("7.04.21.145", 5);
  EXPECT_EQ(rightsSync.EventReceivers(seItemModified, 300), "");
  // A kind that does not read events does not count.
  Connect("7.4.0.0", 3);
  EXPECT_EQ(rightsSync.GetEventClients(seItemModified, 300), "");

  Connect("7.4.21.144", 1);
  struct Case {
    TVQ7Synchronizer* sync;
    uint8_t type;
    int32_t ident;
    bool nobody;
  };
  const Case cases[] = {
      {&rightsSync, seItemModified, 300, true},     {&rightsSync, seItemModified, 200, false},
      {&rightsSync, seItemModified, 254, false},    {&rightsSync, seItemModified, 255, true},
      {&rightsSync, seItemDeleted, 300, true},      {&rightsSync, seItemModifiedWithProps, 300, true},
      {&rightsSync, seItemBlobModified, 300, true}, {&rightsSync, seItemOtherModified, 300, true},
      {&rightsSync, seItemChildAdded, 300, false},  {&otherSync, seItemModified, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.ident));
    EXPECT_EQ(c.sync->GetEventClients(c.type, c.ident), c.nobody ? "**NOBODY**" : "");
  }
  EXPECT_EQ(log->Count("Void event: 8, ident: 300"), 1);
  // Report rights (130) and report servers (152) follow the same rule.
  for (int32_t refNo : {130, 152}) {
    EXPECT_TRUE(IsVoidEventFor(seItemModified, refNo, 300, "7.4.21.144"));
    EXPECT_FALSE(IsVoidEventFor(seItemModified, refNo, 300, "7.4.21.145"));
  }
  ErrorKernel().SetLogFileInterface(0, nullptr);
}

TEST_F(DomainSyncTest, InstallingMakesEveryNewCollectionUseTheDomainSynchroniser) {
  const TRefSynchronizerClass saved = DefaultSynchronizerClass();
  InstallVQ7Synchronizer();
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  DefaultSynchronizerClass() = saved;
  ASSERT_NE(c->GetSynchronizerObject(), nullptr);
  EXPECT_STREQ(c->GetSynchronizerObject()->ClassName(), "TVQ7Synchronizer");
  EXPECT_NE(dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject()), nullptr);
}

class SkipWriterTest : public DomainSyncTest {
 protected:
  SkipWriterTest() {
    auto* restaurants = RegisterLoaded<TVQ7Restaurants>(kRestaurantsRefNo, "RESTAURANTS");
    for (int32_t r : {2, 5, 7}) restaurants->CreateItem(r);
    servers_ = RegisterLoaded<TVQReportServers>(kReportServersRefNo, "REPORTINGSERVERS");
    AddServer(1, 9, "MAIN");  // server 1 serves everybody
    AddServer(2, 5, "");
    AddServer(3, 2, "");
    AddServer(4, 0, "");
    AddServer(5, 7, "FRONT7");
    AddServer(6, 8, "");
    roleLinks_ = RegisterLoaded<TEmployeeRoleItems>(kEmployeeRolesRefNo, "EMPLOYEEROLES");
    auto* link = static_cast<TEmployeeRoleItem*>(roleLinks_->CreateItem(1));
    link->FParent = TLinkToRoleItem(77);
    things_ = NewCollection(30, "THINGS");
    things_->Add(1, "kept", 1, rsActive);
    things_->Add(2, "gone", 2, rsDeleted);
  }
  void AddServer(int32_t ident, int32_t restaurant, const std::string& name) {
    auto* s = static_cast<TVQReportServer*>(servers_->CreateItem(ident));
    s->FHandlesRestaurants = TLinkToRestaurant(restaurant);
    s->FNetworkName = SNString(name);
  }
  // Whether the filter writes item of collection.
  static bool Writes(TVQ7SkipSomeItemsCollNetWriter& filter, TReferentCollection* c, int32_t ident) {
    std::string out;
    TNetWriter writer(out, "*");
    bool accept = true;
    filter.Filter(writer, c, accept, c->FindItem(ident));
    return accept;
  }
  TVQReportServers* servers_ = nullptr;
  TEmployeeRoleItems* roleLinks_ = nullptr;
  TTestNamedCollection* things_ = nullptr;
};

// Report servers are top-level named items and always go; the links of a
// server that serves another restaurant (and is not the client itself) stay out.
TEST_F(SkipWriterTest, LinksOfReportServersOfOtherRestaurantsAreLeftOut) {
  auto* links = RegisterLoaded<TVQReportServerCashServs>(kReportServerCashServsRefNo, "REPORTSERVERCASHSERVS");
  for (int32_t ident = 1; ident <= 6; ++ident) {
    auto* link = static_cast<TVQReportServerCashServ*>(links->CreateItem(ident));
    link->FObjectRefNo = kReportServersRefNo;
    link->FObjectIdent = ident;
  }
  TVQ7SkipSomeItemsCollNetWriter filter("front7", 7, links, {}, {kReportServerCashServsRefNo});
  const std::pair<int32_t, bool> cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {5, true}, {6, false}};
  for (const auto& [ident, written] : cases) EXPECT_EQ(Writes(filter, links, ident), written) << ident;
  TVQ7SkipSomeItemsCollNetWriter servers("front7", 7, servers_, {}, {kReportServersRefNo});
  for (const auto& [ident, written] : cases) EXPECT_TRUE(Writes(servers, servers_, ident)) << ident;
  // The restaurant and the all-restaurants item are always allowed.
  EXPECT_TRUE(filter.IsAllowed(137, 7));
  EXPECT_TRUE(filter.IsAllowed(137, 2));
  EXPECT_FALSE(filter.IsAllowed(137, 5));

  // Restaurant 2 and no restaurant write everything.
  for (int32_t restaurant : {0, 2}) {
    TVQ7SkipSomeItemsCollNetWriter all("x", restaurant, links, {}, {kReportServerCashServsRefNo});
    for (const auto& [ident, written] : cases) EXPECT_TRUE(Writes(all, links, ident)) << restaurant << "/" << ident;
  }
}

TEST_F(SkipWriterTest, EmployeeRolesFollowTheirRoleAndDeletedItemsCanBeLeftOut) {
  TVQ7SkipSomeItemsCollNetWriter byRole("x", 7, roleLinks_, {30}, {kEmployeeRolesRefNo});
  EXPECT_FALSE(Writes(byRole, roleLinks_, 1));  // role 77 is not allowed for restaurant 7
  TVQ7SkipSomeItemsCollNetWriter anyRestaurant("x", 2, roleLinks_, {30}, {kEmployeeRolesRefNo});
  EXPECT_TRUE(Writes(anyRestaurant, roleLinks_, 1));
  // Deleted items of the chosen collections go whatever the restaurant.
  TVQ7SkipSomeItemsCollNetWriter deleted("x", 0, things_, {30}, {});
  EXPECT_TRUE(Writes(deleted, things_, 1));
  EXPECT_FALSE(Writes(deleted, things_, 2));
  TVQ7SkipSomeItemsCollNetWriter notChosen("x", 0, things_, {}, {});
  EXPECT_TRUE(Writes(notChosen, things_, 2));
}

// A usage allowed for the restaurant takes its trade group's details and
// those of every group above it; details of other groups stay out.
TEST_F(SkipWriterTest, TradeGroupDetailsFollowTheAllowedGroupsAndTheirAncestors) {
  auto* groups = RegisterLoaded<TTradeGroups>(kTradeGroupsRefNo, "TRADEGROUPS");
  auto group = [&](int32_t ident, int32_t ancestor) {
    static_cast<TTradeGroup*>(groups->CreateItem(ident))->FAncestor = TLinkToTradeGroup(ancestor);
  };
  group(2, 0);
  group(3, 2);
  group(9, 0);
  auto* filters = RegisterLoaded<TFilters>(kFiltersRefNo, "FILTERS");
  auto usage = [&](int32_t ident, int32_t object, int32_t restaurant) {
    auto* f = static_cast<TFilter*>(filters->CreateItem(ident));
    f->FFilterType = ftTradeGroup;
    f->FMObject = object;
    f->FFilterRestaurant = TLinkToRestaurant(restaurant);
  };
  usage(1, 3, 7);
  usage(2, 9, 5);
  auto* details = RegisterLoaded<TTradeGroupDetails>(kTradeGroupDetailsRefNo, "TRADEGROUPDETAILS");
  const std::pair<int32_t, bool> cases[] = {{3, true}, {2, true}, {9, false}};
  for (const auto& [parent, written] : cases)
    static_cast<TTradeGroupDetail*>(details->CreateItem(100 + parent))->FParent = TLinkToTradeGroup(parent);
  TVQ7SkipSomeItemsCollNetWriter filter("x", 7, details, {}, {kTradeGroupDetailsRefNo});
  for (const auto& [parent, written] : cases)
    EXPECT_EQ(Writes(filter, details, 100 + parent), written) << "detail of group " << parent;
}

TEST_F(SkipWriterTest, ListsNameCollectionsByNumberOrName) {
  TStringList deleted, bound;
  deleted.Add("THINGS");
  bound.Add(std::to_string(kEmployeeRolesRefNo));
  auto filter = MakeSkipSomeItemsWriter("front7", "key", 7, roleLinks_, &deleted, &bound);
  std::string out;
  TNetWriter writer(out, "*");
  bool accept = true;
  filter->Filter(writer, things_, accept, things_->FindItem(2));
  EXPECT_FALSE(accept);
  accept = true;
  filter->Filter(writer, roleLinks_, accept, roleLinks_->FindItem(1));
  EXPECT_FALSE(accept);
  // A name no collection has fails the lookup.
  bound.Add("NOSUCHTABLE");
  EXPECT_ANY_THROW(MakeSkipSomeItemsWriter("x", "key", 7, servers_, &deleted, &bound));
}

TEST_F(DomainSyncTest, TheFlatProviderListsClassifierChildrenAsOneList) {
  TVQ7NotFlatClassifNetWriter provider;
  tChildCollection* children = provider.ChildCollection(tChildCollection::StaticClass());
  EXPECT_EQ(provider.ChildCollection(tChildCollection::StaticClass()), children);
  EXPECT_THROW(provider.ChildCollection(TSortCollection::StaticClass()), EAssertionFailed);
  // Any other collection is read as it is.
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(4, "four", 4, rsActive);
  EXPECT_EQ(provider.GetItemCount(c), 1);
  EXPECT_EQ(provider.GetItem(c, 0), c->FindItem(4));
}

}  // namespace
}  // namespace vq::test

// The synchronisation menu data: building the scope tree, the state of a
// flag over a scope, and switching a flag for a cash group or a scope.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rpc_support.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "domain/model/domaindialogs.h"
#include "domain/stations/stations.h"
#include "domain/sync/syncmenus.h"
#include "found_fixture.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"

namespace vq::test {
namespace {

class SyncMenusTest : public FoundFixture {
 protected:
  SyncMenusTest() {
    auto* infos = Register(new TClassInfos(), 96, "CLASSINFOS");
    for (auto [refNo, plural] : {std::pair{137, "Restaurants"},
                                 {135, "Regions"},
                                 {182, "Franchises"},
                                 {136, "Concepts"},
                                 {94, "Cash servers"}})
      Item<TClassInfoItem>(infos, refNo * 256,
                           [plural = plural](TClassInfoItem* i) { i->FUserPlName = dynstr040(plural); });
    auto* regions = Register(new TReferentCollection(TVQ7RestaurantRegion::StaticClass(), 4, 4), 135, "REGIONS");
    Item<TVQ7RestaurantRegion>(regions, 1, [](TVQ7RestaurantRegion* r) {
      r->SetName(dynstr040("North"));
      r->FStatus = rsActive;
    });
    auto* restaurants = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    for (int32_t ident : {1, 2, 3})
      Item<TVQ7Restaurant>(restaurants, ident, [&](TVQ7Restaurant* r) {
        r->SetName(dynstr040("R" + std::to_string(ident)));
        r->FStatus = rsActive;
        r->FRegion = TLinkToRestaurantRegion(ident < 3 ? 1 : 0);
      });
    groups_ = Register(new TCashGroups(), kCashGroupsRefNo, "CASHGROUPS");
    // R1: groups 1..3, two of them sending online sales data; R2: group 4; R3: none.
    for (auto [ident, restaurant, online] : {std::tuple{1, 1, true}, {2, 1, true}, {3, 1, false}, {4, 2, true}})
      Item<TCashGroup>(groups_, ident, [ident = ident, restaurant = restaurant, online = online](TCashGroup* g) {
        g->SetName(dynstr040("G" + std::to_string(ident)));
        g->FStatus = rsActive;
        g->FRestaurant = TLinkToRestaurant(restaurant);
        g->FNetName = "CS" + std::to_string(ident);
        g->FSyncStatesFlags = online ? TSyncStatesFlags{ssfSendShiftsData, ssfSendOnLineData} : TSyncStatesFlags{};
      });
    TBuildSyncMenu::BuildRoots(&tree_);
  }
  ~SyncMenusTest() override { ConfirmYesNoHook.Reset(); }

  TSyncMenuDataItem* Child(TSyncMenuDataItem* entry, std::size_t index) {
    TBuildSyncMenu::ExpandEntry(&tree_, entry);
    return index < entry->Children.size() ? ObjectAs<TSyncMenuDataItem>(static_cast<TObject*>(entry->Children[index]))
                                          : nullptr;
  }
  TSyncModeDataItem* Flag(TSyncMenuDataItem* entry, TSyncStatesFlag flag) {
    TBuildSyncMenu::ExpandEntry(&tree_, entry);
    for (TSyncCollItemBase* c : entry->Children)
      if (auto* f = ObjectAs<TSyncModeDataItem>(static_cast<TObject*>(c)); f && f->FlagIndex == flag) return f;
    return nullptr;
  }
  TSyncMenuDataItem* Restaurants() { return Child(tree_.GetRootEntry(), 0); }
  // The entry of restaurant n (1-based) in the restaurants' root.
  TSyncMenuDataItem* Restaurant(int n) { return Child(Restaurants(), std::size_t(n)); }

  TSyncMenuDataColl tree_;
  TCashGroups* groups_;
};

TEST_F(SyncMenusTest, TheTreeAndItsCaptions) {
  TSyncMenuDataItem* root = tree_.GetRootEntry();
  ASSERT_EQ(root->Children.size(), 4u);
  std::vector<std::string> roots;
  for (TSyncCollItemBase* c : root->Children) roots.push_back(c->GetCaption(false));
  EXPECT_EQ(roots, (std::vector<std::string>{"Restaurants - All restaurants", "Regions - All restaurants",
                                             "Franchises - All restaurants", "Concepts - All restaurants"}));
  TSyncMenuDataItem* all = Child(Restaurants(), 0);
  ASSERT_TRUE(all->IsAllEntry());
  EXPECT_EQ(all->GetCaption(false), "All restaurants");
  EXPECT_FALSE(all->BeginGroup);
  EXPECT_TRUE(Restaurant(1)->BeginGroup) << "the second entry of a list";
  EXPECT_FALSE(Restaurant(2)->BeginGroup);
  EXPECT_EQ(Restaurants()->Children.size(), 4u);
  EXPECT_EQ(Restaurant(1)->GetCaption(false), "Restaurant \"R1\"");
  EXPECT_EQ(Child(Restaurant(1), 0)->GetCaption(false), "All cash servers");
  // Regions: the region's restaurants after an all entry.
  TSyncMenuDataItem* north = Child(Child(root, 1), 1);
  ASSERT_NE(north, nullptr);
  EXPECT_EQ(north->Children.size(), 0u);
  EXPECT_EQ(Child(north, 2)->FObjID, 2);
  EXPECT_EQ(north->Children.size(), 3u);
  // Flag entries: references, then automatic updates (a group), modules, shifts (a group), online.
  TBuildSyncMenu::ExpandEntry(&tree_, all);
  std::vector<std::pair<int, bool>> flags;
  for (TSyncCollItemBase* c : all->Children) {
    auto* f = ObjectAs<TSyncModeDataItem>(static_cast<TObject*>(c));
    ASSERT_NE(f, nullptr);
    flags.emplace_back(f->FlagIndex, f->BeginGroup);
  }
  EXPECT_EQ(flags, (std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {2, false}, {3, true}, {4, false}}));
  EXPECT_EQ(Flag(all, ssfWorkModulesDBs)->GetCaption(false), "&Modules database");
  // Expanding again adds nothing.
  TBuildSyncMenu::ExpandEntry(&tree_, all);
  EXPECT_EQ(all->Children.size(), 5u);
}

TEST_F(SyncMenusTest, FlagStatesOverScopes) {
  struct Case {
    std::function<TSyncMenuDataItem*()> scope;  // the entry whose flags are read
    TSyncStatesFlag flag;
    TListSyncFlagStat state;
  };
  const Case cases[] = {
      {[&] { return Child(Restaurant(1), 0); }, ssfSendOnLineData, sfPart},  // two of three groups
      {[&] { return Child(Restaurant(1), 0); }, ssfSyncReferences, sfNone},
      {[&] { return Child(Restaurant(2), 0); }, ssfSendOnLineData, sfFull},
      {[&] { return Child(Restaurant(3), 0); }, ssfSendOnLineData, sfNone},  // no cash groups
      {[&] { return Child(Restaurant(1), 1); }, ssfSendOnLineData, sfFull},  // group 1 itself
      {[&] { return Child(Restaurant(1), 3); }, ssfSendOnLineData, sfNone},  // group 3 itself
      {[&] { return Child(Restaurants(), 0); }, ssfSendOnLineData, sfPart},
      // All regions: the only region is partial, so the whole is too.
      {[&] { return Child(Child(tree_.GetRootEntry(), 1), 0); }, ssfSendShiftsData, sfPart},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TSyncModeDataItem* f = Flag(cases[i].scope(), cases[i].flag);
    ASSERT_NE(f, nullptr) << i;
    EXPECT_EQ(f->GetsyncFlagsValue(), cases[i].state) << i;
  }
  for (TSyncCollItemBase* g : Child(Restaurant(1), 0)->Owner->Children)
    if (auto* e = ObjectAs<TSyncMenuDataItem>(static_cast<TObject*>(g)); e && !e->IsAllEntry())
      static_cast<TCashGroup*>(e->GetTarget())->SetSyncFlag(ssfSendOnLineData, true);
  EXPECT_EQ(Flag(Child(Restaurant(1), 0), ssfSendOnLineData)->GetsyncFlagsValue(), sfFull) << "computed on read";

  TSyncModeDataItem* stray = tree_.AddFlag(Restaurant(1), ssfSyncReferences, false);
  EXPECT_THROW(stray->GetsyncFlagsValue(), Exception);
}

TEST_F(SyncMenusTest, SwitchingAGroupsFlagTakesItsPartner) {
  auto* group = groups_->Find<TCashGroup>(3);
  TSyncModeDataItem* modules = Flag(Child(Restaurant(1), 3), ssfWorkModulesDBs);
  ASSERT_EQ(Child(Restaurant(1), 3)->GetTarget(), group);
  EXPECT_TRUE(SwitchSyncFlag(modules, true));
  EXPECT_TRUE(group->GetSyncFlag(ssfWorkModulesDBs));
  EXPECT_TRUE(group->GetSyncFlag(ssfAutoSelfUpdate));
  EXPECT_FALSE(group->IsEditing()) << "posted";
}

// A synchroniser whose server is the loopback station B.
class TCashGroupsServerSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return "B"; }
  // A server operation goes to B as the network synchroniser sends it.
  bool SetCustProp(int32_t refNo, int32_t ident, const std::string& name, const std::string& value,
                   uint32_t timeOut) override {
    TArrayOfConst values{TVarRec(value)};
    return RPCRefSetCustProp(GetServerName(), refNo, ident, name, values, KernelTimeOut(timeOut));
  }
};

// The cash groups synchronised with station B, which answers the custom property.
class SyncMenusServerTest : public SyncMenusTest {
 protected:
  SyncMenusServerTest() {
    StartStationPair(a_, b_);
    groups_->SetSynchronizer(std::make_unique<TCashGroupsServerSynchronizer>(groups_));
    groups_->SetSyncModeValue(TReferentCollection::smEvents);
  }
  ~SyncMenusServerTest() override { StopStationPair(*a_, *b_); }
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(SyncMenusServerTest, SwitchingAScopeAsksAndSendsItsCashGroups) {
  std::string asked;
  bool answer = false;
  ConfirmYesNoHook.Set([&](const std::string& q) {
    asked = q;
    return answer;
  });
  static std::vector<std::string> sent;  // collection, ident, property, value of each call
  sent.clear();
  RegisterOwnServerFunction("RPCRefSetCustProp", [](const TArrayOfConst& args, TArrayOfConst& results) {
    sent = {std::to_string(args.at(0).VInteger()), std::to_string(args.at(1).VInteger()), RPCArgToStr(args.at(2)),
            RPCArgToStr(args.at(3))};
    results.push_back(TVarRec(true));
  });
  TSyncModeDataItem* online = Flag(Child(Restaurant(1), 0), ssfSendOnLineData);
  EXPECT_FALSE(SwitchSyncFlag(online, false));
  EXPECT_EQ(asked, "Deny \"Online sales data\" for Restaurant \"R1\" (Restaurants: 1, Cash servers: 3)?");
  EXPECT_TRUE(sent.empty()) << "No ends it";
  answer = true;
  EXPECT_TRUE(SwitchSyncFlag(online, true));
  EXPECT_EQ(sent, (std::vector<std::string>{std::to_string(kCashGroupsRefNo), "1", "setSyncFlagValue",
                                            "flag=4\r\ndata=True\r\nlist=1,2,3"}))
      << "to the first cash group, on the server of its collection";

  // A scope whose members are all inactive sends nothing after the question.
  groups_->Find<TCashGroup>(4)->FStatus = rsInactive;
  sent.clear();
  asked.clear();
  TSyncModeDataItem* r2 = Flag(Child(Restaurant(2), 0), ssfSyncReferences);
  static_cast<TVQ7Restaurant*>(Restaurant(2)->GetTarget())->FStatus = rsInactive;
  EXPECT_FALSE(SwitchSyncFlag(r2, true));
  EXPECT_FALSE(asked.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(SyncMenusTest, ACollectionWithoutAServerSendsNoCustomProperty) {
  EXPECT_FALSE(SetServerCustProp(groups_->Find(1), "setSyncFlagValue", "flag=4", 1000));
  EXPECT_FALSE(SetServerCustProp(nullptr, "setSyncFlagValue", "flag=4", 1000));
}

}  // namespace
}  // namespace vq::test

// The collection-data cache per station version: cache keys, collections
// older stations do not see, the old discount dialect, the station filter,
// and the dependency table.
#include <gtest/gtest.h>

#include <algorithm>

#include "collection_fixture.h"
#include "core/data/sortcollection.h"
#include "core/log_capture.h"
#include "domain/money/discounts.h"
#include "domain/stations/stations.h"
#include "domain/sync/versioncache.h"
#include "domain_fixture.h"
#include "kernel/errorkernel.h"
#include "rtl/streams.h"

namespace vq::test {

// Stands for the cash-report details, whose data older stations read in
// their own form.
class Tvq7CashReportDetails : public TReferentCollection {
  VQ_OBJECT(Tvq7CashReportDetails, TReferentCollection)

 public:
  Tvq7CashReportDetails() : TReferentCollection(TTestNamed::StaticClass(), 4, 4) {}
};

VQ_BEGIN_CLASS(Tvq7CashReportDetails)
VQ_END_CLASS

namespace {

class VersionCacheTest : public DomainFixture {
 protected:
  ~VersionCacheTest() override { ErrorKernel().Reset(); }
  TVQ7CollectionDatasCache cache_;
};

TEST_F(VersionCacheTest, CacheKeysFollowTheStationVersion) {
  TTestNamedCollection* plain = NewCollection(30, "THINGS");
  auto* custom = RegisterLoaded<Tvq7CashReportDetails>(128, "CASHREPORTDETAILS");
  auto* groups = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
  struct Case {
    const char* version;
    TReferentCollection* collection;
    const char* key;
  };
  const Case cases[] = {
      {"", plain, "LatestVersion"},
      {"", groups, "LatestVersion"},  // without a version even a filtered collection
      {"7.06.03.000", plain, "LatestVersion"},
      {"7.6.3", plain, "WithChildCollection"},
      {"7.06.02.999", plain, "WithChildCollection"},
      {"7.06.02.999", custom, ""},
      {"7.06.03.000", custom, "LatestVersion"},
      {"7.10.0.0", groups, ""},  // restaurant-bound data are never cached
  };
  for (const Case& c : cases) {
    std::string key = "?";
    cache_.GetCacheKey(c.version, c.collection, key);
    EXPECT_EQ(key, c.key) << c.version << " " << c.collection->GetNameText();
  }
}

TEST_F(VersionCacheTest, CheckListTypesAreHiddenFromStationsBefore764) {
  NewCollection(177, "CHECKLISTTYPES");
  EXPECT_EQ(cache_.GetCollectionByRefNo(177, "7.6.3.9"), nullptr);
  EXPECT_NE(cache_.GetCollectionByRefNo(177, "7.6.4.0"), nullptr);
  EXPECT_NE(cache_.GetCollectionByRefNo(177, "7.06.04.000"), nullptr);
  EXPECT_NE(cache_.GetCollectionByRefNo(177, ""), nullptr);
}

TEST_F(VersionCacheTest, TheOldDiscountDialectLeavesOutTaxDishType) {
  auto has = [](const std::vector<const TPropInfo*>& list, const char* name) {
    return std::any_of(list.begin(), list.end(), [&](const TPropInfo* p) { return p && p->Name == name; });
  };
  auto all = TDiscount::StaticClass()->Properties();
  ASSERT_TRUE(has({all.begin(), all.end()}, "TaxDishType"));
  std::string out;
  TOldChargeNetWriter writer(out, "*");
  EXPECT_FALSE(has(writer.PropListBuilder(TDiscount::StaticClass()), "TaxDishType"));
  EXPECT_FALSE(has(writer.PropListBuilder(TDiscountUsual::StaticClass()), "TaxDishType"));
  EXPECT_TRUE(has(writer.PropListBuilder(TDiscount::StaticClass()), "Name"));
  EXPECT_EQ(CustomDataItemIndex(TDiscountUsual::StaticClass()), 1);
  EXPECT_EQ(CustomDataCollectionIndex(Tvq7CashReportDetails::StaticClass()), 0);
  EXPECT_EQ(CustomDataCollectionIndex(TCashGroups::StaticClass()), -1);
}

TEST_F(VersionCacheTest, StationsAreFilteredByTheRestaurantOfTheirCashServer) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  auto* groups = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
  auto* stations = RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
  auto* g = static_cast<TCashGroup*>(groups->CreateItem(1));
  g->FNetName = "SRV1";
  g->FRestaurant = TLinkToRestaurant(100);
  g->FStatus = rsActive;
  EXPECT_EQ(cache_.StationFilterValue("srv1"), 100);
  EXPECT_EQ(cache_.StationFilterValue("OTHER"), 0);
  // The map follows the cash groups' data version.
  g->FNetName = "SRV9";
  groups->StepLocalVersion();
  EXPECT_EQ(cache_.StationFilterValue("SRV9"), 100);
  EXPECT_EQ(cache_.StationFilterValue("SRV1"), 0);

  EXPECT_NE(cache_.MakeStationFilter("S", "SRV9", "key", stations), nullptr);
  TTestNamedCollection* things = NewCollection(30, "THINGS");
  EXPECT_EQ(cache_.MakeStationFilter("S", "SRV9", "key", things), nullptr);  // not filtered
  cache_.ListB->Add("30");
  EXPECT_EQ(cache_.MakeStationFilter("S", "SRV9", "key", things), nullptr);
  EXPECT_EQ(log->Count("Unable to save collection THINGS (30) data with filter: no dependency list data"), 1);
  ErrorKernel().SetLogFileInterface(0, nullptr);
}

TEST(CollDataDependenciesTest, TheFixedTableBothWays) {
  TCollDataDependencies deps;
  struct Case {
    int32_t refNo;
    int32_t count;
    int32_t first;  // 0: none
  };
  const Case on[] = {{159, 1, 152}, {7, 1, 6}, {21, 1, 19}, {137, 0, 0}, {5, -1, 0}};
  for (const Case& c : on) {
    TIntValuesList list(1);
    EXPECT_EQ(deps.listCollDataDependencies(c.refNo, list), c.count) << c.refNo;
    EXPECT_EQ(list.GetValue(0, 0), c.first) << c.refNo;
  }
  const Case back[] = {{152, 1, 159}, {6, 1, 7}, {19, 1, 21}, {94, 0, 0}, {5, -1, 0}};
  for (const Case& c : back) {
    TIntValuesList list(1);
    EXPECT_EQ(deps.listCollDataDependents(c.refNo, list), c.count) << c.refNo;
    EXPECT_EQ(list.GetValue(0, 0), c.first) << c.refNo;
  }
}

}  // namespace
}  // namespace vq::test

// Restaurant-bound editors' rules: the Rated Devices tab behind parameter
// 159, its help topic, the kind of a new item by its tab, and print jobs
// and quantity warnings by tab.
#include <gtest/gtest.h>

#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/halls.h"
#include "domain/halls/restchildrules.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"

namespace vq::test {
namespace {

class RestaurantChildRules : public KernelFixture {
 protected:
  RestaurantChildRules() { StartBaseReferenceManager(false, "STATION1"); }
  ~RestaurantChildRules() override { StopBaseReferenceManager(); }
};

TEST_F(RestaurantChildRules, RatedDevicesNeedParameter159AndForHallPlanEditorsHallPlans) {
  THallPlan plan(1);
  Tvq7Table table(2);
  EXPECT_FALSE(RatedDevicesTabVisible({&plan}, false)) << "159 missing reads false";
  auto* parameters = RegisterLoaded<TParameters>(kParametersRefNo, "PARAMETERS");
  ObjectAs<TParameter>(static_cast<TObject*>(parameters->CreateItem(kRatedDevicesParam)))->SetBoolValue(true);
  struct Case {
    std::vector<TReferentItem*> groups;
    bool requireHallPlans, visible;
  } cases[] = {{{}, false, true}, {{}, true, false}, {{&plan}, true, true}, {{&plan, &table}, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(RatedDevicesTabVisible(c.groups, c.requireHallPlans), c.visible)
        << c.groups.size() << " " << c.requireHallPlans;
  EXPECT_EQ(RestaurantChildHelp(kRatedDevicesTab, true, 7), kRatedDevicesHelp);
  EXPECT_EQ(RestaurantChildHelp(kRatedDevicesTab, false, 7), 7);
  EXPECT_EQ(RestaurantChildHelp(0, true, 7), 7);
}

TEST(RestaurantChildTabs, NewItemsTakeTheirKindFromTheTab) {
  Tvq7Table rated, plain;
  SetKindFromTab(rated, kRatedDevicesTab);
  SetKindFromTab(plain, 0);
  EXPECT_TRUE(rated.IsRated());
  EXPECT_FALSE(plain.IsRated());
  TServiceCheck warning, job;
  SetServiceCheckKindFromTab(warning, kWarningsTab);
  SetServiceCheckKindFromTab(job, 0);
  EXPECT_TRUE(ServiceCheckOnTab(warning, kWarningsTab));
  EXPECT_FALSE(ServiceCheckOnTab(warning, 0));
  EXPECT_TRUE(ServiceCheckOnTab(job, 0));
  EXPECT_FALSE(ServiceCheckOnTab(job, kWarningsTab));
}

}  // namespace
}  // namespace vq::test

// Availability schedules without a server: which schedule a period goes to
// and the two refusals, on loaded collections of the real classes.
#include <gtest/gtest.h>

#include "domain/collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/settings/availability.h"
#include "inspector/domainrows/schedules.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

class ScheduleRefusals : public KernelFixture {
 protected:
  ScheduleRefusals() {
    StartBaseReferenceManager(false, "STATION1");
    global_ = RegisterLoaded<TAvailabilityScheduleCollGlobal>(kAvailabilityGlobalRefNo, "AVAILABILITYSCHEDULES");
    local_ = RegisterLoaded<TAvailabilityScheduleCollLocals>(kAvailabilityLocalRefNo, "AVAILABILITYSCHDLOCAL");
    auto* dishes = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    dish_ = static_cast<TReferentItem*>(dishes->CreateItem(5));
    // A global entry for restaurant 1 only.
    auto* entry = static_cast<TAvailabilityScheduleItemCommon*>(global_->CreateItem(1));
    entry->FSalePntKind = kSalePointRestaurants;
    entry->FSalePointID = TLinkToSomeItem(1);
    entry->FObjectRefNo = kMenuItemsRefNo;
    entry->FObjectIdent = TLinkToSomeItem(5);
    entry->FAvailPeriod = TLinkToSchedulePeriod(3);
    global_->RebuildIndexes();
  }
  ~ScheduleRefusals() override { StopBaseReferenceManager(); }
  std::string Refusal(int32_t restaurant) {
    try {
      SetSchedulePeriod(dish_, restaurant, 4);
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  TAvailabilityScheduleCollCommon* global_ = nullptr;
  TAvailabilityScheduleCollCommon* local_ = nullptr;
  TReferentItem* dish_ = nullptr;
};

TEST_F(ScheduleRefusals, ALocalPeriodIsRefusedWhileAGlobalOneExistsAndBothReadOnlyRefuseAll) {
  ASSERT_EQ(FindAvailPeriod(1, kMenuItemsRefNo, 5), 3);
  global_->SetExternalSource(true);
  EXPECT_EQ(Refusal(1), "Unable to edit locals schedule period: global values exists");
  local_->SetExternalSource(true);
  EXPECT_EQ(Refusal(1), "Unable to edit schedule period: both schedule list data read only");
  EXPECT_EQ(Refusal(2), "Unable to edit schedule period: both schedule list data read only");
  EXPECT_EQ(FindAvailPeriod(1, kMenuItemsRefNo, 5), 3);
}

}  // namespace
}  // namespace vq::test

// Every usage kind row by row: caption, collections, restaurant selector,
// default usage and the condition properties it lacks; the collections and
// defaults agree with the domain's table of the same kinds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "domain/settings/filters.h"
#include "refedit/usage/usagekinds.h"

namespace vq::test {
namespace {

struct TRow {
  int kind;
  const char* caption;
  int32_t object;
  int32_t pivot;
  bool restaurant;
  bool byDefault;
  const char* lacking;  // without the prefix "Filter_"
};

const char* const kAllLacking =
    "COT UOT Employee Period Station TradeGroup Role Table Colors Lang GuestType TableGroup HallPlan EmployeeGroup "
    "Brigade Restaurant StartAT StopAT Defaulter CashGroup Concept Region Franchise Kurs";

std::vector<TRow> Rows() {
  std::vector<TRow> rows = {
      {0, "Unknown", 0, 0, false, true, kAllLacking},
      {1, "Usage of Order Categories", 44, 0, true, true, "COT UOT TradeGroup Colors Defaulter Kurs"},
      {2, "Usage of Trade Groups", 6, 0, true, true, "COT TradeGroup Colors Kurs"},
      {3, "Sticky Notes Usage", 23, 22, true, false,
       "COT UOT Employee TradeGroup Role Table Colors Lang GuestType TableGroup HallPlan EmployeeGroup Brigade "
       "Defaulter Kurs"},
      {4, "Usage of Service Schemes", 48, 0, true, true, "Colors"},
      {5, "Usage of Cash Dosers", 70, 0, false, true,
       "Station Colors Lang Restaurant CashGroup Concept Region Franchise"},
      {6, "Usage of Keyboard Layouts", 30, 76, true, true,
       "COT Table Colors GuestType TableGroup HallPlan Defaulter Kurs"},
      {7, "Usage of Selectors", 27, 83, true, true, "COT Table Colors GuestType TableGroup HallPlan Defaulter Kurs"},
      {8, "Usage of Cash Drawers", 70, 71, false, false,
       "Station TradeGroup Colors Lang Restaurant CashGroup Concept Region Franchise Kurs"},
      {9, "Printing Schemes Usage", 46, 0, true, true, "TradeGroup Table Colors Kurs"},
      {10, "Business Periods Usage", 168, 0, true, true,
       "COT UOT Employee Station TradeGroup Role Table Colors Lang GuestType TableGroup HallPlan EmployeeGroup Brigade "
       "Defaulter CashGroup Kurs"},
      {11, "Usage of Discounts", 143, 65, true, false, "Station Colors CashGroup"},
      {12, "Usage of Parameter Exceptions", 89, 78, true, false, "Colors"},
      {13, "", 143, 178, true, false, "Station Colors CashGroup"},
      {14, "Usage of Form Schemes", 31, 0, true, true,
       "COT TradeGroup Table GuestType TableGroup HallPlan Defaulter Kurs"},
      {15, "Usage of Color Schemes", 133, 0, true, true,
       "COT TradeGroup Table GuestType TableGroup HallPlan Defaulter Kurs"},
      {16, "Usage of Price Types", 19, 0, true, true, "Colors"},
      {26, "Usage of Courses", 9, 0, true, false, "Colors Kurs"},
      {27, "Usage of Check Lists", 143, 195, true, false,
       "COT UOT TradeGroup Table Colors GuestType TableGroup HallPlan Defaulter Kurs"},
      {28, "Usage of Plugins Configurations", 197, 196, true, false, "TradeGroup Colors Kurs"},
  };
  for (int reserved = 17; reserved <= 25; ++reserved) rows.push_back({reserved, "", 0, 0, false, true, kAllLacking});
  return rows;
}

TEST(UsageKinds, EveryKindRowByRow) {
  std::set<int> seen;
  for (const TRow& r : Rows()) {
    seen.insert(r.kind);
    const TUsageKind& k = UsageKind(r.kind);
    EXPECT_STREQ(k.Caption, r.caption) << r.kind;
    EXPECT_EQ(k.ObjectRefNo, r.object) << r.kind;
    EXPECT_EQ(k.PivotRefNo, r.pivot) << r.kind;
    EXPECT_EQ(k.RestaurantSelector(), r.restaurant) << r.kind;
    EXPECT_EQ(k.DefaultUsage, r.byDefault) << r.kind;
    std::set<std::string> lacking;
    std::istringstream words(r.lacking);
    for (std::string w; words >> w;) lacking.insert("Filter_" + w);
    for (const char* name : kFilterPropertyNames)
      EXPECT_EQ(UsagePropertyShown(r.kind, name), lacking.count(name) == 0) << r.kind << " " << name;
    EXPECT_TRUE(UsagePropertyShown(r.kind, "MObject")) << "other properties always show";
    // The domain's own table of the kinds agrees.
    const TFilterKindInfo& domain = FilterKindInfo(static_cast<TFilterType>(r.kind));
    EXPECT_EQ(domain.ObjectRefNo, r.object) << r.kind;
    EXPECT_EQ(domain.ParentRefNo, r.pivot) << r.kind;
    EXPECT_EQ(domain.HasDefault, r.byDefault) << r.kind;
  }
  EXPECT_EQ(seen.size(), size_t(kUsageKindCount)) << "every kind has a row";
  EXPECT_EQ(&UsageKind(99), &UsageKind(0));
  EXPECT_EQ(FilterPropertyBit("Filter_Restaurant"), 15);
  EXPECT_EQ(FilterPropertyBit("Filter_Kurs"), 23);
  EXPECT_EQ(FilterPropertyBit("Restaurant"), -1);
}

}  // namespace
}  // namespace vq::test

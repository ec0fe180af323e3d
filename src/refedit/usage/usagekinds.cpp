#include "refedit/usage/usagekinds.h"

namespace vq {

const char* const kFilterPropertyNames[kFilterPropertyCount] = {
    "Filter_COT",        "Filter_UOT",        "Filter_Employee",  "Filter_Period",        "Filter_Station",
    "Filter_TradeGroup", "Filter_Role",       "Filter_Table",     "Filter_Colors",        "Filter_Lang",
    "Filter_GuestType",  "Filter_TableGroup", "Filter_HallPlan",  "Filter_EmployeeGroup", "Filter_Brigade",
    "Filter_Restaurant", "Filter_StartAT",    "Filter_StopAT",    "Filter_Defaulter",     "Filter_CashGroup",
    "Filter_Concept",    "Filter_Region",     "Filter_Franchise", "Filter_Kurs"};

namespace {

// The bits of the condition properties.
enum : uint32_t {
  uCOT = 1u << 0,
  uUOT = 1u << 1,
  uEmployee = 1u << 2,
  uPeriod = 1u << 3,
  uStation = 1u << 4,
  uTradeGroup = 1u << 5,
  uRole = 1u << 6,
  uTable = 1u << 7,
  uColors = 1u << 8,
  uLang = 1u << 9,
  uGuestType = 1u << 10,
  uTableGroup = 1u << 11,
  uHallPlan = 1u << 12,
  uEmployeeGroup = 1u << 13,
  uBrigade = 1u << 14,
  uRestaurant = 1u << 15,
  uStartAT = 1u << 16,
  uStopAT = 1u << 17,
  uDefaulter = 1u << 18,
  uCashGroup = 1u << 19,
  uConcept = 1u << 20,
  uRegion = 1u << 21,
  uFranchise = 1u << 22,
  uKurs = 1u << 23,
  uAll = (1u << 24) - 1,
};

constexpr uint32_t Without(uint32_t lacking) { return uAll & ~lacking; }

const TUsageKind kUsageKinds[kUsageKindCount] = {
    {"Unknown", 0, 0, true, 0},
    {"Usage of Order Categories", 44, 0, true, Without(uCOT | uUOT | uTradeGroup | uColors | uDefaulter | uKurs)},
    {"Usage of Trade Groups", 6, 0, true, Without(uCOT | uTradeGroup | uColors | uKurs)},
    {"Sticky Notes Usage", 23, 22, false,
     Without(uCOT | uUOT | uEmployee | uTradeGroup | uRole | uTable | uColors | uLang | uGuestType | uTableGroup |
             uHallPlan | uEmployeeGroup | uBrigade | uDefaulter | uKurs)},
    {"Usage of Service Schemes", 48, 0, true, Without(uColors)},
    {"Usage of Cash Dosers", 70, 0, true,
     Without(uStation | uColors | uLang | uRestaurant | uCashGroup | uConcept | uRegion | uFranchise)},
    {"Usage of Keyboard Layouts", 30, 76, true,
     Without(uCOT | uTable | uColors | uGuestType | uTableGroup | uHallPlan | uDefaulter | uKurs)},
    {"Usage of Selectors", 27, 83, true,
     Without(uCOT | uTable | uColors | uGuestType | uTableGroup | uHallPlan | uDefaulter | uKurs)},
    {"Usage of Cash Drawers", 70, 71, false,
     Without(uStation | uTradeGroup | uColors | uLang | uRestaurant | uCashGroup | uConcept | uRegion | uFranchise |
             uKurs)},
    {"Printing Schemes Usage", 46, 0, true, Without(uTradeGroup | uTable | uColors | uKurs)},
    {"Business Periods Usage", 168, 0, true,
     Without(uCOT | uUOT | uEmployee | uStation | uTradeGroup | uRole | uTable | uColors | uLang | uGuestType |
             uTableGroup | uHallPlan | uEmployeeGroup | uBrigade | uDefaulter | uCashGroup | uKurs)},
    {"Usage of Discounts", 143, 65, false, Without(uStation | uColors | uCashGroup)},
    {"Usage of Parameter Exceptions", 89, 78, false, Without(uColors)},
    // The form of this kind gives its own caption.
    {"", 143, 178, false, Without(uStation | uColors | uCashGroup)},
    {"Usage of Form Schemes", 31, 0, true,
     Without(uCOT | uTradeGroup | uTable | uGuestType | uTableGroup | uHallPlan | uDefaulter | uKurs)},
    {"Usage of Color Schemes", 133, 0, true,
     Without(uCOT | uTradeGroup | uTable | uGuestType | uTableGroup | uHallPlan | uDefaulter | uKurs)},
    {"Usage of Price Types", 19, 0, true, Without(uColors)},
    // Nine reserved values.
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"", 0, 0, true, 0},
    {"Usage of Courses", 9, 0, false, Without(uColors | uKurs)},
    {"Usage of Check Lists", 143, 195, false,
     Without(uCOT | uUOT | uTradeGroup | uTable | uColors | uGuestType | uTableGroup | uHallPlan | uDefaulter | uKurs)},
    {"Usage of Plugins Configurations", 197, 196, false, Without(uTradeGroup | uColors | uKurs)},
};

}  // namespace

int FilterPropertyBit(std::string_view name) {
  for (int bit = 0; bit < kFilterPropertyCount; ++bit)
    if (name == kFilterPropertyNames[bit]) return bit;
  return -1;
}

const TUsageKind& UsageKind(int kind) { return kUsageKinds[kind >= 0 && kind < kUsageKindCount ? kind : 0]; }

bool UsagePropertyShown(int kind, std::string_view name) {
  const int bit = FilterPropertyBit(name);
  return bit < 0 || ((UsageKind(kind).Properties >> bit) & 1u) != 0;
}

}  // namespace vq

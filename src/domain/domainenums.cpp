#include "domain/domainenums.h"

#include "domain/awards.h"
#include "domain/basetypes.h"
#include "domain/checklists.h"
#include "domain/enumcaptions.h"
#include "domain/extbases.h"
#include "domain/devices.h"
#include "domain/imagelists.h"
#include "domain/menuitems.h"
#include "domain/parameters.h"
#include "domain/prices.h"
#include "domain/reftables.h"
#include "domain/reportitems.h"

namespace vq {

namespace {

// One registration: the type (of a set: its element type is registered),
// its captions (none: the value names stand) and its GUIDs (none: derived from the type name, see
// DerivedEnumGUID). Types whose captions and GUIDs are not fixed elsewhere
// use both fallbacks.
struct TEnumRegistration {
  const TTypeInfo* (*Type)();
  std::vector<std::string> Captions;
  std::vector<std::string> GUIDs;
  bool IsSet = false;
};

const TTypeInfo* BooleanType() { return TypeInfoOf<bool>(); }

const std::vector<TEnumRegistration>& Registrations() {
  static const std::vector<TEnumRegistration> table = {
      {BooleanType, {"No", "Yes"},
       {"{9300658F-EB71-4D95-BC5D-E08F37190A0F}", "{5F0E6DD3-13C9-4525-B7D9-10EAAEB311ED}"}},
      {TypeInfo_TRecordStatus,
       {"####Deleted", "####First Draft", "Inactive", "Active"},
       {"{85616CBD-81BE-4430-9322-3B352E5BF97A}", "{A6B54B5F-E82C-452E-B92C-71CCFEA2461D}",
        "{AB4DA3B5-AC6E-4D33-A8EF-B74ECF02C511}", "{9F51EA88-B088-4539-B816-AA31A2D1AE6A}"}},
      {TypeInfo_TvqPresetMode,
       {"Not a preset", "####Rsrvd 1", "Dealer preset", "####Rsrvd 2", "####System preset"},
       {}},
      {TypeInfo_TTradeObj,
       {"None", "Category", "Modifier Group", "Modifier", "Menu Item", "Consumation", "Bonus", "Selector Page",
        "Table", "Hall Plan", "Function Key", "Order Category", "Order Type", "Currency Type", "Currency",
        "Document View", "Guest Type", "Discount/Markup Type", "Discount/Markup", "Order Void", "Menu Group",
        "Employee", "Course", "Combo Group", "Combo Menu Item", "Tariff", "Combo Item", "Combo Scheme"},
       {}},
      {TypeInfo_TButtonStyle, {}, {}},
      {TypeInfo_TParameterType, {}, {}},
      {TypeInfo_TMoneyRoundRule, {}, {}},
      {TypeInfo_TRoundRule, {}, {}},
      // Menu items.
      {TypeInfo_TMIPriceMode, {}, {}},
      {TypeInfo_TComboJoinMode, {}, {}},
      {TypeInfo_TComboSplitMode, {}, {}},
      {TypeInfo_TMIAddLineMode, {}, {}},
      {TypeInfo_TRateType, {}, {}},
      {TypeInfo_TTariffRoundRule, {}, {}},
      // Prices, devices and images.
      {TypeInfo_TPriceSpecies, {}, {}},
      {TypeInfo_TFormulaScope, {}, {}},
      {TypeInfo_TPriceFormulaCalcType, {}, {}},
      {TypeInfo_TDeviceType, {}, {}},
      {TypeInfo_TUnfiscalPayXmlMode, {}, {}},
      {TypeInfo_TSystemOrigin, {}, {}},
      // Reporting, awards and check lists.
      {TypeInfo_TCubeSourceType, {}, {}},
      {TypeInfo_TQDBMineType, {}, {}},
      {TypeInfo_TReportCalculatePeriod, {}, {}},
      {TypeInfo_TAwardPenaltyMeasureUnit, {}, {}},
      {TypeInfo_TAwardPenaltyCalcRule, {}, {}},
      {TypeInfo_TAwardCalcInterval, {}, {}},
      {TypeInfo_TSyncStatesFlag,
       {"Automatic updates", "References", "Modules database", "Closed shifts data", "Online sales data",
        "Monitor connection"},
       {}},
      {TypeInfo_TOlapCubePeriodicity, {}, {}},
      {TypeInfo_TFieldFilterMode, {}, {}},
      {TypeInfo_TCheckListEvents, {}, {}, true},
      {TypeInfo_TCheckListHolderEvents, {}, {}, true},
  };
  return table;
}

}  // namespace

void RegisterDomainEnumerations() {
  for (const TEnumRegistration& r : Registrations()) {
    const TTypeInfo* type = r.IsSet ? r.Type()->CompType : r.Type();
    RegisterEnumCaptions(type, r.Captions, r.GUIDs);
  }
}

}  // namespace vq

#include "domain/meta/domainenums.h"

#include "core/system/intflib.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/generatedprops.h"
#include "domain/meta/reftables.h"
#include "domain/meta/stationenums.h"
#include "domain/model/basetypes.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/periods.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"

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
      {BooleanType,
       {"No", "Yes"},
       {"{9300658F-EB71-4D95-BC5D-E08F37190A0F}", "{5F0E6DD3-13C9-4525-B7D9-10EAAEB311ED}"}},
      {TypeInfo_TRecordStatus,
       {"####Deleted", "####First Draft", "Inactive", "Active"},
       {"{85616CBD-81BE-4430-9322-3B352E5BF97A}", "{A6B54B5F-E82C-452E-B92C-71CCFEA2461D}",
        "{AB4DA3B5-AC6E-4D33-A8EF-B74ECF02C511}", "{9F51EA88-B088-4539-B816-AA31A2D1AE6A}"}},
      {TypeInfo_TvqPresetMode,
       {"Not a preset", "####Rsrvd 1", "Dealer preset", "####Rsrvd 2", "####System preset"},
       {}},
      {TypeInfo_TTradeObj,
       {"None",
        "Category",
        "Modifier Group",
        "Modifier",
        "Menu Item",
        "Consumation",
        "Bonus",
        "Selector Page",
        "Table",
        "Hall Plan",
        "Function Key",
        "Order Category",
        "Order Type",
        "Currency Type",
        "Currency",
        "Document View",
        "Guest Type",
        "Discount/Markup Type",
        "Discount/Markup",
        "Order Void",
        "Menu Group",
        "Employee",
        "Course",
        "Combo Group",
        "Combo Menu Item",
        "Tariff",
        "Combo Item",
        "Combo Scheme"},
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
      // The other published types, in the order of their registration.
      {TypeInfo_TDBLang, {}, {}},
      {TypeInfo_TOperationOption,
       {"** Reserved **", "Sum Up", "Decrease Next", "First Non-Zero", "Highest Possible"},
       {}},
      {TypeInfo_TOperationExtraConfirmation, {}, {}},
      {TypeInfo_TColorDepth, {}, {}},
      {TypeInfo_tPagerType, {}, {}},
      {TypeInfo_TFormulaRef, {}, {}},
      {TypeInfo_TUseQntType, {}, {}},
      {TypeInfo_TVQ7FormType, {}, {}},
      {TypeInfo_TAffiliationType, {}, {}},
      {TypeInfo_TDiscountMode, {}, {}},
      {TypeInfo_TTaxUseRule, {}, {}},
      {TypeInfo_TFilterType,
       {"None",
        "Order Categories",
        "Trade Groups",
        "** Reserved **",
        "Service Schemes",
        "** Reserved **",
        "Keyboard Layouts",
        "Selectors",
        "Cash Drawers",
        "Printing Schemes",
        "** Reserved **",
        "Discounts",
        "Parameter Exceptions",
        "** Reserved **",
        "Form Schemese",
        "Color Schemes",
        "Price Types",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "** Reserved **",
        "Courses",
        "Check Lists",
        "Plugins Configurations"},
       {}},
      {TypeInfo_TMcrObjectType, {}, {}},
      {TypeInfo_TMcrType, {}, {}},
      {TypeInfo_TPayLineType, {}, {}},
      {TypeInfo_TAuType, {}, {}},
      {TypeInfo_TDrawItemState, {}, {}},
      {TypeInfo_TChargeLocalization, {}, {}},
      {TypeInfo_TCountType, {}, {}},
      {TypeInfo_TChargeSource, {}, {}},
      {TypeInfo_TSessionType, {}, {}},
      {TypeInfo_TInputType, {}, {}},
      {TypeInfo_tBankTransactionType, {}, {}},
      {TypeInfo_TKDSDishState,
       {"", "Sent", "Started", "Ready", "Offtake", "Start collecting", "Finish collected", "Start parking",
        "End parking"},
       {}},
      {TypeInfo_TAutoFillMode, {}, {}},
      {TypeInfo_TNoYesFiscal, {}, {}},
      {TypeInfo_TGeneratedPropGroupKind, {}, {}},
      {TypeInfo_tSCBothPrintType, {}, {}},
      {TypeInfo_TFiscRegUnfiscType, {}, {}},
      {TypeInfo_TCalcPercentType, {}, {}},
      {TypeInfo_TEntranceCardMode, {}, {}},
      {TypeInfo_THallPlanLoadMode, {}, {}},
      {TypeInfo_TTableUseKind, {}, {}},
      {TypeInfo_TFormLang, {}, {}},
      {TypeInfo_TOSType, {"DOS", "Windows"}, {}},
      {TypeInfo_TSTType, {"Cash Station", "Print Station", "####Pocket Station", "Crippled version (delivery)"}, {}},
      {TypeInfo_TMoneyDistributionMode, {}, {}},
      {TypeInfo_TLookUpTableMode, {}, {}},
      {TypeInfo_TFieldCalculationMode, {}, {}},
      {TypeInfo_tAfterShiftClosure, {"Continue", "Reboot", "Shutdown", "####Rsrvd 1", "####Rsrvd 2", "Quit to OS"}, {}},
      {TypeInfo_TGraphicStyleType, {}, {}},
      {TypeInfo_TCellarbyVersion, {}, {}},
      {TypeInfo_TBrowserKind, {}, {}},
      {TypeInfo_TONLogLevel, {"errors only", "input xmls and errors", "max log"}, {}},
      {TypeInfo_TVQ7DaysOfWeek,
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
       {},
       true},
      {TypeInfo_TDateFlags, {}, {}, true},
      {TypeInfo_TVQ7OperationSysFlags, {}, {}, true},
      {TypeInfo_tFiscRegPrintFlags,
       {"Summary Only", "Separate Discounts", "Print Taxes", "Print Change", "Print Dish With Price 0", "Use Alt Names",
        "Advance", "TRAINING", "Print voided dishes"},
       {},
       true},
      {TypeInfo_TGraphicParameters,
       {"Hide mouse cursor", "Don`t use mouse/touchscreen", "Simple graphic mode"},
       {},
       true},
      {TypeInfo_TTaxFlags, {}, {}, true},
      {TypeInfo_TKbdVisualMode, {}, {}},
      {TypeInfo_TextHorAlign, {}, {}},
      {TypeInfo_TextVerAlign, {}, {}},
      {TypeInfo_TMapItemTextAlign, {}, {}},
      {TypeInfo_TSortType, {}, {}},
      {TypeInfo_tdDimAxis, {}, {}},
      {TypeInfo_tdFactAggrModifier, {}, {}},
      {TypeInfo_tdDimModifier, {}, {}},
      {TypeInfo_tdFactAggrID, {}, {}},
      {TypeInfo_TOlapCubePurpose, {}, {}},
      {TypeInfo_TFieldDateFilterMode, {}, {}},
      {TypeInfo_TQueryLoggingType, {}, {}},
      {TypeInfo_TCB4CostType,
       {"LIFO", "FIFO", "AVG"},
       {"{DB8CF47C-D671-4014-B98D-021418FF6ABC}", "{75ADD3B4-A3A4-4458-9CF0-73209B9F187E}",
        "{434808A7-2468-4C20-8389-B2E16B082A92}"}},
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

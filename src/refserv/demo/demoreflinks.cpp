#include <map>

#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/reftables.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/filters.h"
#include "domain/settings/periods.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

namespace vq {
namespace {

struct TDemoLink {
  int32_t Table;
  const char* Props;
  int32_t Target;
};

// Every link property the manager checks after its login has its record
// here, so a check of the demo chain reports nothing; the manager's own
// tests hold this list against its registrations.
constexpr TDemoLink kDemoLinks[] = {
    // the chain's checks read a dish's fiscal group and a price's type
    {kMenuItemsRefNo, "TaxDishType", kTaxDishTypesRefNo},
    {kPricesRefNo, "PriceType", kPriceTypesRefNo},
    // TVQ7MenuItem
    {kMenuItemsRefNo, "Kurs", kKursesRefNo},
    // TSelector
    {kSelectorsRefNo, "GoToOperation", kOperationsRefNo},
    // TMaketSchemeDetail
    {kMaketSchemeDetailsRefNo, "NFMaket", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "XMLPrinterPurpose", kPrinterPurposesRefNo},
    {kMaketSchemeDetailsRefNo, "Maket2", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket3", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket4", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket5", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket6", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket7", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket8", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket9", kMaketsRefNo},
    {kMaketSchemeDetailsRefNo, "Maket10", kMaketsRefNo},
    // TServiceCheck
    {kServiceChecksRefNo, "RemindMaket", kMaketsRefNo},
    {kServiceChecksRefNo, "VoidMaket", kMaketsRefNo},
    {kServiceChecksRefNo, "WeightMaket", kMaketsRefNo},
    {kServiceChecksRefNo, "TransferMaket", kMaketsRefNo},
    // TCurrency
    {kCurrenciesRefNo, "TipCharge", kDiscountsRefNo},
    // Tvq7Table
    {kTablesRefNo, "Hall", kHallPlansRefNo},
    {kTablesRefNo, "TableGroup", kTableGroupsRefNo},
    {kTablesRefNo, "LogDevice", kDevicesRefNo},
    // TDiscount
    {kDiscountsRefNo, "Classification", kClassificatorGroupsRefNo},
    // TDiscountDetail
    {kDiscountDetailsRefNo, "BonusType", kBonusTypesRefNo},
    // TVQ7Operation
    {kOperationsRefNo, "LinkedScript", kScriptsRefNo},
    // TFilter
    {kFiltersRefNo, "Filter_Period", kPeriodsRefNo},
    {kFiltersRefNo, "Filter_TradeGroup", kTradeGroupsRefNo},
    {kFiltersRefNo, "Filter_TableGroup", kTableGroupsRefNo},
    {kFiltersRefNo, "Filter_GuestType", kGuestTypesRefNo},
    {kFiltersRefNo, "Filter_HallPlan", kHallPlansRefNo},
    {kFiltersRefNo, "Filter_EmployeeGroup", kEmployeeGroupsRefNo},
    {kFiltersRefNo, "Filter_Defaulter", kDefaulterTypesRefNo},
    {kFiltersRefNo, "Filter_Employee", kEmployeesRefNo},
    {kFiltersRefNo, "Filter_Role", kRolesRefNo},
    {kFiltersRefNo, "Filter_Station", kStationsRefNo},
    // TMcrAlgorithm
    {kMcrAlgorithmsRefNo, "LinkedScript", kScriptsRefNo},
    {kMcrAlgorithmsRefNo, "ParseInterface", kDevicesRefNo},
    // Tvq7OlapCube
    {kOlapCubesRefNo, "PluginConfigType", kLinkedSystemsTypesRefNo},
    // Tvq7OlapReport
    {kOlapReportsRefNo, "RepGroup", kOlapReportGroupsRefNo},
    // TTariffDetail
    {kTariffDetailsRefNo, "TariffDetailTable", kTablesRefNo},
    {kTariffDetailsRefNo, "TariffDetailQLSDefaulter", kDefaulterTypesRefNo},
    {kTariffDetailsRefNo, "TariffDetailTarifficType", kTarifficationTypesRefNo},
    {kTariffDetailsRefNo, "TariffDetailGuestType", kGuestTypesRefNo},
    // TDepositCollectReason
    {kDepositReasonsRefNo, "UndistrMarkup", kDiscountsRefNo},
    // TEntranceCardType
    {kEntranceCardTypesRefNo, "PrepayReasonID", kDepositReasonsRefNo},
    {kEntranceCardTypesRefNo, "PrepayCurrID", kCurrenciesRefNo},
    {kEntranceCardTypesRefNo, "GuestType", kGuestTypesRefNo},
};

}  // namespace

int BuildRefLinksDemo() {
  std::map<int32_t, int32_t> numbers;
  int items = 0;
  for (const TDemoLink& l : kDemoLinks) {
    auto* link = NewDemoItemOfCollection<TRefLink>(kRefLinksRefNo, MakeRefLinkIdent(l.Table, ++numbers[l.Table]));
    link->SetTableNames(l.Props);
    link->FLinkTable = static_cast<int16_t>(l.Target);
    link->Post();
    ++items;
  }
  return items;
}

}  // namespace vq

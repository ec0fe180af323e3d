#include "domain/model/itemguids.h"

#include <array>

#include "domain/halls/keyboards.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricevalues.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/reftables.h"
#include "domain/money/discounts.h"
#include "domain/money/shifts.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/periods.h"
#include "refs/items/domainhooks.h"
#include "rtl/object.h"

namespace vq {
namespace {

// Items that are never looked up, exchanged or linked on their own: details
// owned by their master item, link records between collections, price
// values and statistics rows. They are identified by their owner and ident,
// so a GUID would only grow every row and every exchange.
const std::array<TClass, 20>& ClassesWithoutGUID() {
  static const std::array<TClass, 20> classes = {
      // details
      TDiscountDetail::StaticClass(),
      TEmployeeGroupDetail::StaticClass(),
      TMaketSchemeDetail::StaticClass(),
      TModiSchemeDetail::StaticClass(),
      TPeriodDetail::StaticClass(),
      TSelectorDetail::StaticClass(),
      TTariffDetail::StaticClass(),
      TTradeGroupDetail::StaticClass(),
      TVQ7FormDetail::StaticClass(),
      Tvq7CashReportDetail::StaticClass(),
      TOlapCubeFieldDetail::StaticClass(),
      TEntityDetailsRefItem::StaticClass(),
      TKbdLayoutKey::StaticClass(),
      // links
      TRefLink::StaticClass(),
      TAnyItemLink::StaticClass(),
      // price values
      TCommonPriceValue::StaticClass(),
      TPriceValueItem::StaticClass(),
      // statistics
      TGlobalShiftStat::StaticClass(),
      TCashServDataStatus::StaticClass(),
      Tvq7OLAPCubeStatus::StaticClass(),
  };
  return classes;
}

}  // namespace

bool NewItemGetsGUID(TClass cls) {
  if (cls == nullptr) return false;
  for (TClass excluded : ClassesWithoutGUID())
    if (cls->InheritsFrom(excluded)) return false;
  return true;
}

void InstallNewItemGUIDRule() { NewItemGUIDHook.Set(NewItemGetsGUID); }

}  // namespace vq

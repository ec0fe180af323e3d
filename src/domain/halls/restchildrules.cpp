#include "domain/halls/restchildrules.h"

#include "domain/halls/halls.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "refs/items/classif.h"

namespace vq {

bool RatedDevicesTabVisible(const std::vector<TReferentItem*>& groups, bool requireHallPlans) {
  if (!GetParamBool(kRatedDevicesParam, false)) return false;
  if (!requireHallPlans) return true;
  if (groups.empty()) return false;
  for (TReferentItem* g : groups)
    if (ObjectAs<THallPlan>(g) == nullptr) return false;
  return true;
}

int RestaurantChildHelp(int tabData, bool itemsFocused, int inherited) {
  return itemsFocused && tabData == kRatedDevicesTab ? kRatedDevicesHelp : inherited;
}

void SetKindFromTab(Tvq7Table& item, int tabData) {
  item.FHallPlanItemKind = tabData == kRatedDevicesTab ? pikRated : pikTable;
}

bool ServiceCheckOnTab(TServiceCheck& check, int tabData) {
  return check.FFlags.Contains(scQuantityWarning) == (tabData == kWarningsTab);
}

void SetServiceCheckKindFromTab(TServiceCheck& check, int tabData) {
  if (tabData == kWarningsTab) check.FFlags.Include(scQuantityWarning);
}

bool EmployeeDeleteOnlyUnlinks(TEmployee* employee, TReferentItem* selectedRole) {
  if (employee == nullptr || ObjectAs<TRole>(selectedRole) == nullptr) return false;
  for (TRole* role : RefItemsOf<TRole>(kRolesRefNo))
    if (role != selectedRole && role->GetActiveHierarchy() && ItemHasChild(role, employee)) return true;
  return false;
}

}  // namespace vq

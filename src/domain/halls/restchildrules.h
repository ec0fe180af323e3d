// Rules of the restaurant-bound editors that do not depend on their
// windows: the Rated Devices tab behind system parameter 159 and its help
// topic, the kind a new table-collection item takes from its tab (every
// editor, not only the hall plans with tables), print jobs and quantity
// warnings by tab, and when deleting an employee only unlinks it.
#pragma once

#include <cstdint>
#include <vector>

namespace vq {

class TEmployee;
class TReferentItem;
class TServiceCheck;
class Tvq7Table;

inline constexpr int32_t kRatedDevicesParam = 159;
inline constexpr int kRatedDevicesTab = 1;  // the tab's data value: pikRated
inline constexpr int kRatedDevicesHelp = 555;
inline constexpr int kWarningsTab = 1;

// With requireHallPlans the selection must hold groups, all of them hall plans.
bool RatedDevicesTabVisible(const std::vector<TReferentItem*>& groups, bool requireHallPlans);
// 555 on the Rated Devices tab with the item view focused; else the inherited topic.
int RestaurantChildHelp(int tabData, bool itemsFocused, int inherited);
// A new item of collection 55 becomes a table or a rated device by its tab.
void SetKindFromTab(Tvq7Table& item, int tabData);
// Plain print jobs on the tab of data value 0, quantity warnings on Warnings.
bool ServiceCheckOnTab(TServiceCheck& check, int tabData);
void SetServiceCheckKindFromTab(TServiceCheck& check, int tabData);
// Deleting an employee inside one selected role only unlinks it when
// another active role holds it too.
bool EmployeeDeleteOnlyUnlinks(TEmployee* employee, TReferentItem* selectedRole);

}  // namespace vq

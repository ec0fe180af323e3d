// Properties items get besides their published ones: an employee's role in
// each restaurant the user may edit ("RESTAURANTS^<ident>"); registering
// also brings the linked systems' blob rows (linkedsysconf.h).
// Registered with the custom-property registry at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "refs/items/custprops.h"
#include "rtl/typinfo.h"

namespace vq {

class TEmployee;
struct tErrorDescr;

extern tErrorDescr eClearLastRole;  // 4146

class TEmployeePropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) override;
};

// The role (collection 61) of the employee in the restaurant; 0 for none.
int32_t GetEmployeeRestaurantRole(TEmployee* employee, int32_t restaurant);
// Puts the employee into the role; 0 takes the employee out of the
// restaurant's role, which raises 4146 for the employee's only role. A role
// that is gone does nothing.
void SetEmployeeRestaurantRole(TEmployee* employee, int32_t restaurant, int32_t role);

// The restaurants that get a role row, refreshed when the restaurants'
// data version moves.
const std::vector<int32_t>& RoleRowRestaurants();

void RegisterItemPropEnumerators();

}  // namespace vq

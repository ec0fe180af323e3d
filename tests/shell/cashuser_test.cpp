// Scripts' cash user asks the manager for the rights of the logged-in user's
// employee; the manager's start-up wires that question.
#include <gtest/gtest.h>

#include <string>

#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "rtl/hook.h"
#include "script/scripttypes.h"
#include "shell/frame/managerhooks.h"
#include "support/loadeditems.h"

namespace vq::shelltest {
namespace {

using test::LoadedItem;
using test::RegisterLoaded;

class CashUserRightsTest : public test::KernelFixture {
 protected:
  CashUserRightsTest() {
    StartBaseReferenceManager(false, "STATION1");
    restaurants_ = RegisterLoaded(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    roles_ = RegisterLoaded(new TRoles(), kRolesRefNo, "ROLES");
    employees_ = RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    RegisterLoaded(new TEmployeeRoleItems(), kEmployeeRolesRefNo, "EMPLOYEEROLES");
    operations_ = RegisterLoaded(new TVQ7Operations(), kOperationsRefNo, "OPERATIONS");
    LoadedItem<TVQ7Restaurant>(restaurants_, 1, [](TVQ7Restaurant* r) { r->FStatus = rsActive; });
  }
  ~CashUserRightsTest() override {
    ResetHooks();
    script::CashUserCanRunOperationHook.Reset();
    StopBaseReferenceManager();
  }
  void Operation(int32_t ident, int16_t right) {
    LoadedItem<TVQ7Operation>(operations_, ident, [&](TVQ7Operation* o) {
      o->FRight = right;
      o->SetSysFlag(ofAccessControl, true);
      o->FStatus = rsActive;
    });
  }

  TReferentCollection* restaurants_;
  TRoles* roles_;
  TEmployees* employees_;
  TVQ7Operations* operations_;
};

TEST_F(CashUserRightsTest, TheLoggedInUsersEmployeeAnswersThroughTheStartUpsHook) {
  TRole* role = LoadedItem<TRole>(roles_, 5, [](TRole* r) {
    r->FRestaurant = TLinkToRestaurant(1);
    r->FStatus = rsActive;
  });
  role->GetOpRights()->Include(7);
  auto employee = [&](int32_t ident) {
    return LoadedItem<TEmployee>(employees_, ident, [](TEmployee* e) { e->FStatus = rsActive; });
  };
  AddEmployeeToRole(role, employee(1));
  employee(2);  // without a role
  Operation(10, 7);
  Operation(11, 8);

  script::CashUserCanRunOperationHook.Set([](int32_t) { return true; });
  InitManagerHooks();
  script::TCashUser user;
  const struct {
    int32_t User;
    int32_t Operation;
    bool Allowed;
  } cases[] = {
      {1, 0, true},  {1, 10, true},  {1, 11, false},  // the role's rights
      {2, 0, true},  {2, 10, false},                  // no role: operation 0 only
      {3, 0, false},                                  // no such employee
      {0, 0, false},                                  // nobody logged in
  };
  for (const auto& c : cases) {
    CurrentManUser().FIdent = c.User;
    EXPECT_EQ(user.CanDoOperation(c.Operation), c.Allowed) << c.User << "/" << c.Operation;
    EXPECT_EQ(user.ConfirmOperation(c.Operation), c.Allowed) << c.User << "/" << c.Operation;
  }
}

}  // namespace
}  // namespace vq::shelltest

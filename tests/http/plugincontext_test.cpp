// The user a plug-in is told about, read from loaded employees, roles and
// restaurants: which role names the user, the language flag and the caption.
#include <gtest/gtest.h>

#include <string>

#include "domain/halls/restaurants.h"
#include "domain/staff/employees.h"
#include "http/plugincontext.h"
#include "kernel/kernel_test_support.h"
#include "support/loadeditems.h"

namespace vq::test {
namespace {

class PluginContext : public KernelFixture {
 protected:
  PluginContext() {
    StartBaseReferenceManager(false, "STATION1");
    auto* restaurants = RegisterLoaded(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    roles_ = RegisterLoaded(new TRoles(), kRolesRefNo, "ROLES");
    employees_ = RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    RegisterLoaded(new TEmployeeRoleItems(), kEmployeeRolesRefNo, "EMPLOYEEROLES");
    for (int32_t r : {1, 2, 3})
      LoadedItem<TVQ7Restaurant>(restaurants, r, [](TVQ7Restaurant* x) { x->FStatus = rsActive; });
  }
  ~PluginContext() override { StopBaseReferenceManager(); }
  TRole* Role(int32_t ident, int32_t restaurant) {
    return LoadedItem<TRole>(roles_, ident, [&](TRole* r) {
      r->SetName(dynstr040("Role " + std::to_string(ident)));
      r->FRestaurant = TLinkToRestaurant(restaurant);
      r->FStatus = rsActive;
      r->SetGUIDString("{00000000-0000-0000-0000-0000000000" + std::to_string(10 + ident) + "}");
    });
  }
  TEmployee* Employee(int32_t ident, bool altLang) {
    return LoadedItem<TEmployee>(employees_, ident, [&](TEmployee* e) {
      e->SetName(dynstr040("Anna"));
      e->FStatus = rsActive;
      e->SetDBAltLang(altLang);
      e->SetGUIDString("{E0000000-0000-0000-0000-000000000001}");
    });
  }

  TRoles* roles_ = nullptr;
  TEmployees* employees_ = nullptr;
};

TEST_F(PluginContext, TheLastRoleOfRestaurantTwoNamesTheUser) {
  TEmployee* anna = Employee(7, true);
  AddEmployeeToRole(Role(1, 2), anna);
  AddEmployeeToRole(Role(2, 2), anna);
  AddEmployeeToRole(Role(3, 3), anna);  // another restaurant, even though last
  const TVQ7PluginContextUser user = PluginContextUserFor(7, "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(user.UserId, 7);
  EXPECT_EQ(user.UserGUID, "{E0000000-0000-0000-0000-000000000001}");
  EXPECT_EQ(user.RoleGUID, "{00000000-0000-0000-0000-000000000012}");
  EXPECT_EQ(user.UserName, "Anna");
  EXPECT_TRUE(user.UseAltLang);
  EXPECT_EQ(user.PasswordHash, "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_NE(PluginUserContextXML(user).find("role_guid=\"{00000000-0000-0000-0000-000000000012}\" use_alt_lang=\"1\""),
            std::string::npos);
}

TEST_F(PluginContext, WithoutARoleOfRestaurantTwoOrWithoutTheEmployeeFieldsStayEmpty) {
  TEmployee* boris = Employee(8, false);
  AddEmployeeToRole(Role(4, 1), boris);
  const TVQ7PluginContextUser user = PluginContextUserFor(8, "hash");
  EXPECT_EQ(user.RoleGUID, "");
  EXPECT_FALSE(user.UseAltLang);
  const TVQ7PluginContextUser nobody = PluginContextUserFor(99, "hash");
  EXPECT_EQ(nobody.UserId, 0);
  EXPECT_EQ(nobody.UserName, "");
  EXPECT_EQ(nobody.PasswordHash, "");
  EXPECT_EQ(PluginUserContextXML(nobody),
            "<VQCONTEXT version=\"1.0\"><VQCONTEXT/><USER user_id=\"0\" user_name=\"\" user_guid=\"\" hash_pass=\"\" "
            "role_guid=\"\" use_alt_lang=\"0\"/></VQCONTEXT>");
}

}  // namespace
}  // namespace vq::test

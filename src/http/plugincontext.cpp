#include "http/plugincontext.h"

#include "domain/model/itemsof.h"
#include "domain/staff/employees.h"

namespace vq {

namespace {
// The restaurant whose roles name the user's role to a plug-in.
constexpr int32_t kPluginRoleRestaurant = 2;
}  // namespace

TVQ7PluginContextUser PluginContextUserFor(int32_t ident, const std::string& passwordHash) {
  TVQ7PluginContextUser user;
  auto* employee = RefItemOf<TEmployee>(kEmployeesRefNo, ident);
  if (employee == nullptr) return user;
  user.UserId = ident;
  user.UserGUID = employee->GetGUIDStringIfStored();
  user.UserName = employee->GetItemName();
  user.PasswordHash = passwordHash;
  user.UseAltLang = employee->GetDBAltLang();
  for (int32_t i = 0; i < employee->GetRoleCount(); ++i) {
    TRole* role = employee->GetRoleItem(i);
    if (role == nullptr) continue;
    TCustomNamedClassifierItem* restaurant = role->GetMainParent();
    if (restaurant != nullptr && restaurant->GetIdent() == kPluginRoleRestaurant)
      user.RoleGUID = role->GetGUIDStringIfStored();
  }
  return user;
}

}  // namespace vq

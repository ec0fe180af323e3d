// What a role's rights are made of in the demo chain: check operations under
// access control whose contained operations form a chain, rights in two
// groups (the first two restaurants' right levels among them) and the
// access rights that guard reports and single objects.
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectortypes.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

namespace vq {

namespace {

struct TDemoOperation {
  int32_t Ident;
  const char* Name;
  int16_t Right;
  bool AccessControl, Active;
  int32_t Contains;
  const char* Description;
};
// Voiding a check contains voiding a dish, which contains opening a check;
// closing the day is inactive, so it never follows the chain.
constexpr TDemoOperation kOperations[] = {
    {kDemoVoidCheckOperation, "Void check", 31, true, true, kDemoVoidCheckOperation + 1, "Voids a whole check"},
    {kDemoVoidCheckOperation + 1, "Void dish", 32, true, true, kDemoVoidCheckOperation + 2, "Voids one dish"},
    {kDemoVoidCheckOperation + 2, "Open check", 33, true, true, 0, "Opens a new check"},
    {kDemoVoidCheckOperation + 3, "Reprint check", 34, false, true, 0, "Prints a check again"},
    {kDemoVoidCheckOperation + 4, "Close day", 35, true, false, kDemoVoidCheckOperation + 2, "Closes the day"},
};

struct TDemoRight {
  int32_t Ident, Group;
  const char* Name;
};
constexpr TDemoRight kRights[] = {{1, 1, "Sell dishes"},
                                  {2, 1, "Apply discounts"},
                                  {3, 1, "Void checks"},
                                  {kDemoRiversideRightLvl, 2, "Riverside Bistro"},
                                  {kDemoRiversideRightLvl + 1, 2, "Hilltop Grill"}};

constexpr const char* kAccessRights[] = {"Sales reports", "Staff reports", "Harbour items"};

}  // namespace

int BuildRightsDemo() {
  int items = 0;
  auto* cls = NewDemoItem<TVQ7OperationClass>(kOperationClassesRefNo, kDemoCheckOperationClass);
  cls->SetName(dynstr040("Check operations"));
  cls->Post();
  ++items;
  for (const TDemoOperation& o : kOperations) {
    auto* op = NewDemoItem<TVQ7Operation>(kOperationsRefNo, o.Ident);
    op->SetOpName(TOperationName(o.Name));
    op->SetCode(o.Ident);  // codes of their own, clear of the low ones new operations take
    op->FParent = TLinkToOperationClass(kDemoCheckOperationClass);
    op->FRight = o.Right;
    op->FDescription = o.Description;
    op->SetSysFlag(ofAccessControl, o.AccessControl);
    if (o.Contains != 0) op->GetDetails()->CreateItem(o.Contains);
    op->SetStatus(o.Active ? rsActive : rsInactive);
    op->Post();
    ++items;
  }
  const char* const groups[] = {"Cash station", "Restaurants"};
  for (int32_t g = 1; g <= 2; ++g) {
    auto* group = NewDemoItem<TRightGroup>(kRightGroupsRefNo, g);
    group->SetName(dynstr040(groups[g - 1]));
    group->Post();
    ++items;
  }
  for (const TDemoRight& r : kRights) {
    auto* right = NewDemoItem<TRight>(kRightsRefNo, r.Ident);
    right->SetName(dynstr040(r.Name));
    right->FRightsGroup = TLinkToRightsGroup(r.Group);
    right->Post();
    ++items;
  }
  // The restaurants with halls are entered with a right of their own.
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  for (int32_t r = 0; r < 2; ++r) {
    const int32_t ident = kDemoHallRestaurants[r];
    auto* restaurant = restaurants != nullptr ? restaurants->Find<TVQ7Restaurant>(ident) : nullptr;
    if (restaurant == nullptr) throw Exception("Demo data: restaurant " + std::to_string(ident) + " is missing");
    restaurant->BeginEdit();
    restaurant->FRightLvl = static_cast<int16_t>(kDemoRiversideRightLvl + r);
    restaurant->Post();
  }
  for (int32_t i = 0; i < 3; ++i) {
    auto* right = NewDemoItem<Tvq7AccessObjectRight>(kObjectRightsRefNo, kDemoFirstAccessRight + i);
    right->SetName(dynstr040(kAccessRights[i]));
    right->SetStatus(rsActive);
    right->Post();
    ++items;
  }
  // The built-in dealer role, a role of the first restaurant, with its one member.
  auto* dealers = NewDemoItem<TRole>(kRolesRefNo, kDemoDealerRole);
  dealers->SetName(dynstr040("Dealers"));
  dealers->SetRestaurant(TLinkToRestaurant(1));
  dealers->SetStatus(rsActive);
  dealers->Post();
  auto* engineer = NewDemoItem<TEmployee>(kEmployeesRefNo, kDemoDealerEmployee);
  engineer->SetName(dynstr040("Service engineer"));
  engineer->FDefaultRestaurant = TLinkToRestaurant(1);
  engineer->SetStatus(rsActive);
  engineer->Post();
  AddEmployeeToRole(dealers, engineer);
  auto* roleLinks = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
  TEmployeeRoleItem* link = roleLinks ? roleLinks->FindLink(kDemoDealerRole, kDemoDealerEmployee) : nullptr;
  if (link == nullptr) throw Exception("Demo data: the service engineer is in no role");
  link->LogChange();
  items += 3;
  // The kinds of selector page a function key may be offered on.
  const char* const pageTypes[] = {"Menu pages", "Payment pages"};
  for (int32_t t = 1; t <= 2; ++t) {
    auto* type = NewDemoItem<TVQ7SelectorType>(kSelectorTypesRefNo, t);
    type->SetName(dynstr040(pageTypes[t - 1]));
    type->Post();
    ++items;
  }
  return items;
}

}  // namespace vq

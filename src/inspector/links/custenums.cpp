#include "inspector/links/custenums.h"

#include <optional>
#include <set>

#include "core/system/errors.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/smallcolls.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "inspector/xsd/linkedsysconf.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eClearLastRole{.Code = 4146,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format =
                               "Unable to clear role assignment: there must be at least one role assigned to an "
                               "employee"};

namespace {

struct TRestaurantCache {
  std::vector<int32_t> Idents;
  std::optional<uint32_t> Version;
};
TRestaurantCache& Cache() {
  static TRestaurantCache cache;
  return cache;
}
// The alias lines of the rows, sorted, each once.
std::set<std::string>& AliasLines() {
  static std::set<std::string> lines;
  return lines;
}

int64_t GetRoleProp(const TObject* object, const TPropInfo* prop) {
  auto* employee = ObjectAs<TEmployee>(const_cast<TObject*>(object));
  return employee != nullptr ? GetEmployeeRestaurantRole(employee, prop->Index) : 0;
}

void SetRoleProp(TObject* object, const TPropInfo* prop, int64_t value) {
  if (auto* employee = ObjectAs<TEmployee>(object))
    SetEmployeeRestaurantRole(employee, prop->Index, static_cast<int32_t>(value));
}

}  // namespace

const std::vector<int32_t>& RoleRowRestaurants() {
  TRestaurantCache& cache = Cache();
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  const std::optional<uint32_t> version =
      restaurants != nullptr ? std::optional<uint32_t>(restaurants->GetDataVersion()) : std::nullopt;
  if (version == cache.Version && version.has_value()) return cache.Idents;
  cache.Idents.clear();
  for (int32_t i = 0; restaurants != nullptr && i < restaurants->GetCount(); ++i) {
    auto* r = static_cast<TReferentItem*>(restaurants->GetItem(i));
    if (r != nullptr && r->GetIdent() != 0 && IsItemAccessible(r)) cache.Idents.push_back(r->GetIdent());
  }
  cache.Version = version;
  return cache.Idents;
}

void TEmployeePropEnumerator::Enumerate(TClass, TObject*, TStrings* captions, TPropList& list) {
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  const std::string prefix = restaurants != nullptr ? restaurants->GetNameText() + "^" : std::string("RESTAURANTS^");
  for (int32_t ident : RoleRowRestaurants()) {
    TReferentItem* restaurant = FindItemByRefNo(kRestaurantsRefNo, ident, true);
    const std::string name = prefix + std::to_string(ident);
    AddIndexedProp(list, VQ_TYPEINFO(TLinkToSomeRestRoleItem), nullptr, reinterpret_cast<TPropThunk>(&SetRoleProp),
                   reinterpret_cast<TPropThunk>(&GetRoleProp), ident, name);
    AliasLines().insert(Format("%s=%s//%s", {TVarRec(name), TVarRec(restaurant->GetItemName()), TVarRec("")}));
  }
  if (captions == nullptr) return;
  captions->Add("[Employee roles=Employee roles]");
  for (const std::string& line : AliasLines()) captions->Add(line);
}

int32_t GetEmployeeRestaurantRole(TEmployee* employee, int32_t restaurant) {
  for (int32_t i = 0; i < employee->GetRoleCount(); ++i) {
    TRole* role = employee->GetRoleItem(i);
    if (role != nullptr && role->GetMainParentIdent() == restaurant) return role->GetIdent();
  }
  return 0;
}

namespace {

// The membership links live in their own collection: they are posted and
// deleted as items, so the pending transaction sends them with the window's save.
void DeleteRoleLink(int32_t role, TEmployee* employee) {
  auto* links = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
  if (TEmployeeRoleItem* link = links != nullptr ? links->FindLink(role, employee->GetIdent()) : nullptr)
    link->Delete(0, false);
}

}  // namespace

void SetEmployeeRestaurantRole(TEmployee* employee, int32_t restaurant, int32_t role) {
  if (role != 0) {
    TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
    auto* target = roles != nullptr ? ObjectAs<TRole>(static_cast<TObject*>(roles->FindItem(role))) : nullptr;
    if (target == nullptr) return;
    SetRefTransactionActive(true);
    // Out of the restaurant's other role first, as the role link rule does.
    const int32_t current = GetEmployeeRestaurantRole(employee, target->GetMainParentIdent());
    if (current == role) return;
    if (current != 0) DeleteRoleLink(current, employee);
    auto* links = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
    if (links == nullptr || links->FindLink(role, employee->GetIdent()) != nullptr) return;
    target->CheckEditKind(3);
    auto* link = ObjectAs<TEmployeeRoleItem>(static_cast<TObject*>(links->CreateNewItem(0, nullptr)));
    if (link == nullptr) return;
    link->FParent = TLinkToRoleItem(role);
    link->FChild = TLinkToEmployee(employee->GetIdent());
    link->Post();
    // As the role link rule marks the built-in role's members.
    if (role == kDealerRole) employee->FFlags.Include(efDealerEmployee);
    return;
  }
  const int32_t current = GetEmployeeRestaurantRole(employee, restaurant);
  if (current == 0) return;
  if (employee->GetRoleCount() == 1) ProcessErrorDescrNoArgs(eClearLastRole);
  SetRefTransactionActive(true);
  DeleteRoleLink(current, employee);
}

void RegisterItemPropEnumerators() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumerator<TEmployeePropEnumerator>(TEmployee::StaticClass());
  RegisterLinkedSystemConfEditors();  // the blob rows of linked systems and their editor
}

}  // namespace vq

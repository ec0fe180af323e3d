#include "olap/filters/reffilteritems.h"

#include <optional>
#include <unordered_map>

#include "domain/halls/restaurants.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "olap/filters/refcubedim.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

std::optional<std::string> ValueText(TObject* object, const TPropInfo* prop) {
  switch (FamilyOfKind(prop->Kind)) {
    case TValueFamily::String:
      return GetStrProp(object, prop);
    case TValueFamily::Ordinal:
      if (prop->Kind == tkEnumeration) return GetEnumName(prop->PropType, int(GetOrdProp(object, prop)));
      return std::to_string(GetInt64Prop(object, prop));
    case TValueFamily::Float:
      return FloatToStr(GetFloatProp(object, prop));
    default:
      return std::nullopt;
  }
}

// What ValueList reads of one item class, in the order the class declares it.
struct TValueSteps {
  enum TKind { Ident, Status, Field };
  std::vector<std::pair<TKind, const TPropInfo*>> Steps;
};

TValueSteps StepsFor(TClass cls, const std::string& fieldName, bool restaurants) {
  TValueSteps steps;
  for (const TPropInfo* prop : cls->Properties()) {
    if (!prop->HasGetter()) continue;
    // The ident is checked first, even when it is the field asked for.
    if (SameText(prop->Name, "ItemIdent")) steps.Steps.push_back({TValueSteps::Ident, prop});
    if (restaurants && SameText(prop->Name, "Status"))
      steps.Steps.push_back({TValueSteps::Status, prop});
    else if (!restaurants && SameText(prop->Name, fieldName))
      steps.Steps.push_back({TValueSteps::Field, prop});
  }
  return steps;
}

// Members of the item's dimension's collection that accept allows.
template <class Accept>
void AddReferenceMembers(TFilterItem* item, TStringList& list, Accept accept) {
  auto* dim = ObjectAs<tdVQ7CubeDim>(item->Dim);
  if (dim == nullptr || Trim(dim->FCollectionName).empty()) return;
  TReferentCollection* collection = FindCollectionByName(Trim(dim->FCollectionName), true, false);
  if (collection == nullptr) return;
  list.SetSorted(true);
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    TReferentItem* member = collection->Item(i);
    if (member == nullptr || member->GetIdent() == 0 || !accept(member)) continue;
    list.AddObject(member->GetName(), IdentObject(member->GetIdent()));
  }
}

}  // namespace

bool RoleHasReportServer(int32_t ident) {
  const int32_t role = CurrentManUser().FRole;
  TReferentCollection* roles = role > 0 ? CollectionByRefNo(kRolesRefNo) : nullptr;
  auto* item = roles ? ObjectAs<TRole>(FindItem(roles, role, false)) : nullptr;
  return item != nullptr && item->HasReportServer(ident);
}

TReferentItem* GetUserRestaurant() {
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  const int32_t user = CurrentManUser().FIdent;
  auto* employee = employees && user > 0 ? ObjectAs<TEmployee>(FindItem(employees, user, false)) : nullptr;
  if (employee == nullptr || restaurants == nullptr) return nullptr;
  // An employee linked to no restaurant works for the first one.
  const int32_t restaurant = employee->FDefaultRestaurant.Value() == 0 ? 1 : employee->FDefaultRestaurant.Value();
  return FindItem(restaurants, restaurant, false);
}

std::vector<std::string> ValueList(const std::string& collectionName, const std::string& fieldName) {
  std::vector<std::string> values;
  const std::string name = Trim(collectionName), field = Trim(fieldName);
  if (name.empty() || field.empty()) return values;
  TReferentCollection* collection = FindCollectionByName(name, true, false);
  if (collection == nullptr) return values;
  const bool restaurants = SameText(name, "Restaurants");
  // The properties are looked up once per item class, not once per item.
  std::unordered_map<TClass, TValueSteps> byClass;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    TReferentItem* item = collection->Item(i);
    if (item == nullptr) continue;
    auto found = byClass.find(item->ClassType());
    if (found == byClass.end())
      found = byClass.emplace(item->ClassType(), StepsFor(item->ClassType(), field, restaurants)).first;
    for (const auto& [kind, prop] : found->second.Steps) {
      if (kind == TValueSteps::Ident) {
        const int64_t ident = GetInt64Prop(item, prop);
        if (ident == 0 || (restaurants && ident == 2)) break;
        continue;
      }
      if (kind == TValueSteps::Status) {
        if (GetEnumName(prop->PropType, int(GetOrdProp(item, prop))) != "rsActive") continue;
        const TPropInfo* value = item->ClassType()->FindProperty(field);
        if (value != nullptr && value->HasGetter())
          if (std::optional<std::string> text = ValueText(item, value)) values.push_back(*text);
        break;
      }
      if (std::optional<std::string> text = ValueText(item, prop)) values.push_back(*text);
      break;
    }
  }
  return values;
}

void TvqDictFilterItem::GetDictItems(TStringList& list) {
  AddReferenceMembers(this, list, [](TReferentItem*) { return true; });
}

void TvqDictFilterSingleItem::GetDictItems(TStringList& list) {
  AddReferenceMembers(this, list, [this](TReferentItem* item) { return AcceptItem(item); });
}

bool TvqDictFilterSingleItem::AcceptItem(TReferentItem* item) { return item != nullptr && item->GetIdent() != 0; }

bool TvqReportServFilterItem::AcceptItem(TReferentItem* item) {
  return TvqDictFilterSingleItem::AcceptItem(item) && RefItemIsUsable(item) && RoleHasReportServer(item->GetIdent());
}

TvqRestaurantFilterItem::TvqRestaurantFilterItem() {
  if (TReferentItem* own = GetUserRestaurant())
    GetSelectedItems()->AddObject(own->GetName(), IdentObject(own->GetIdent()));
}

void TvqRestaurantFilterItem::Assign(TPersistent* source) {
  // A loaded report keeps the user's own restaurant, not the stored one.
  if (FilterItemsLoading()) return;
  TvqDictFilterItem::Assign(source);
}

VQ_BEGIN_CLASS(TvqDictFilterItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TvqDictFilterSingleItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TvqReportServFilterItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TvqRestaurantFilterItem)
VQ_END_CLASS

namespace {

// Stored filters name these classes.
const bool kRefFilterItemsRegistered = [] {
  RegisterClasses({TvqDictFilterItem::StaticClass(), TvqRestaurantFilterItem::StaticClass()});
  return true;
}();

}  // namespace

}  // namespace vq

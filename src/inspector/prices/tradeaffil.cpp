#include "inspector/prices/tradeaffil.h"

#include <algorithm>

#include "domain/halls/restaurants.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/itemsof.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

bool HiddenByUsageFilters(TFilterType kind, int32_t object, int32_t restaurant) {
  auto* rest = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, restaurant);
  const int32_t region = rest != nullptr ? rest->FRegion.Value() : 0;
  bool named = false;
  for (TFilter* filter : RefItemsOf<TFilter>(kFiltersRefNo)) {
    if (filter->FFilterType != kind || filter->FMObject != object || filter->IsDeleted()) continue;
    const int32_t r = filter->FFilterRestaurant.Value(), g = filter->FFilterRegion.Value();
    if (r == restaurant || (region != 0 && g == region)) return false;
    named = named || r != 0 || g != 0;
  }
  return named;
}

bool TradeGroupHiddenByFilters(int32_t group, int32_t restaurant) {
  return HiddenByUsageFilters(ftTradeGroup, group, restaurant);
}

bool KeptSecretHere(TFilterType kind, int32_t object) {
  const TTradeGroupFilterContext context = TradeGroupFilterContextHook();
  return context.SecretFilterSwitch && context.Restaurant != kFilterRuleExemptRestaurant &&
         HiddenByUsageFilters(kind, object, context.Restaurant);
}

bool TradeGroupSecretHere(int32_t group) { return KeptSecretHere(ftTradeGroup, group); }

TTradeGroup* TTradeAffiliationEdit::Group() {
  const TPropInfo* prop = PropCount > 0 ? GetPropInfo() : nullptr;
  if (prop == nullptr || prop->Index == kNoIndex) return nullptr;
  return RefItemOf<TTradeGroup>(kTradeGroupsRefNo, prop->Index);
}

bool TTradeAffiliationEdit::Closed() {
  TTradeGroup* group = Group();
  if (group == nullptr) return false;
  for (int i = 0; i < PropCount; ++i) {
    const int kind = static_cast<int>(GetTradeObjOf(GetComponent(i)));
    if (kind <= 31 && group->FTradeObjects.Contains(static_cast<TTradeObj>(kind))) return true;
  }
  return false;
}

bool TTradeAffiliationEdit::GetAttribute(int attribute) {
  TTradeGroup* group = Group();
  const bool open = group != nullptr && !Closed();
  switch (attribute) {
    case paValueList:
    case paSortList:
    case paRevertable:
      return open;
    case paMultiSelect:
      return group != nullptr;
    case paReadOnly:
      return !open;
    case paHidden:
      return open && TradeGroupSecretHere(group->GetIdent());
    default:
      return false;
  }
}

void TTradeAffiliationEdit::AddAffectedObjects(std::vector<TObject*>& objects) {
  if (objects.size() > 1) objects.erase(objects.begin() + 1, objects.end());
}

bool TTradeGroupAffiliationProperty::GetAttribute(int attribute) {
  TTradeGroup* group = Group();
  if (group == nullptr) return TTradeAffiliationEdit::GetAttribute(attribute);
  if (attribute == paSubProperties) {
    std::vector<TReferentItem*> children;
    GetChildItemsList(group, children);
    if (std::any_of(children.begin(), children.end(), [](TReferentItem* c) { return IsItemUsable(c); })) return true;
  }
  if (attribute == paHidden && group->GetMainParentIdent() != 0 && Parent == nullptr) return true;
  return TTradeAffiliationEdit::GetAttribute(attribute);
}

bool TTradeGroupAffiliationProperty::ValueAvailable() {
  if (!TTradeAffiliationEdit::ValueAvailable()) return false;
  TTradeGroup* group = Group();
  if (group == nullptr || group->GetIdent() == 0) return false;
  return group->GetMainParentIdent() == 0 || dynamic_cast<TTradeGroupAffiliationProperty*>(Parent) != nullptr;
}

void TTradeGroupAffiliationProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TTradeGroup* group = Group();
  if (group == nullptr || PropCount == 0) return;
  std::vector<TReferentItem*> children;
  GetChildItemsList(group, children);
  const std::string prefix = GetCollectionLinkPrefix(kTradeGroupsRefNo);
  std::vector<std::string> names;
  for (TReferentItem* child : children)
    if (ObjectAs<TTradeGroup>(child) != nullptr && IsItemUsable(child))
      names.push_back(prefix + std::to_string(child->GetIdent()));
  if (names.empty()) return;
  // Ordered as text, so "...^12" comes before "...^3".
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  TPropInfoList props;
  GetClassPropList(GetItemPropsClass(GetComponent(0)), props, false);
  for (const std::string& name : names) {
    auto found = std::find_if(props.begin(), props.end(), [&](const TPropInfo* p) { return SameText(p->Name, name); });
    if (found == props.end()) continue;
    auto* sub = new TTradeGroupAffiliationProperty(owner, 1, this);
    sub->SetPropEntry(0, GetComponent(0), *found);
    proc(sub);
  }
}

}  // namespace vq

#include "refedit/usage/usagelist.h"

#include <algorithm>

#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "refedit/usage/usagekinds.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

bool TUsageList::SetUsageKind(int kind) {
  if (kind == kind_) return false;
  kind_ = kind;
  return true;
}

bool TUsageList::RestaurantSelectorShown() const { return vq::UsageKind(kind_).RestaurantSelector(); }

bool TUsageList::ShowsCondition(TReferentItem* item) const {
  auto* filter = ObjectAs<TFilter>(static_cast<TObject*>(item));
  if (filter == nullptr || int(filter->FFilterType) != kind_) return false;
  if (pivotRefNo_ == 0) return true;
  return pivot_ != nullptr && filter->FParentObject == pivot_->GetIdent() &&
         GetItemRefNo(pivot_) == vq::UsageKind(kind_).PivotRefNo;
}

bool TUsageList::ConditionVisible(TReferentItem* item) const {
  auto* filter = ObjectAs<TFilter>(static_cast<TObject*>(item));
  if (filter == nullptr || !vq::UsageKind(int(filter->FFilterType)).RestaurantSelector()) return true;
  const int32_t own = filter->FFilterRestaurant.Value();
  return own == 0 || restaurant_ == 0 || own == restaurant_;
}

bool TUsageList::AcceptsObject(TReferentItem* object) const {
  if (object == nullptr || GetItemRefNo(object) != vq::UsageKind(kind_).ObjectRefNo) return false;
  return UsageItemApplies(object);
}

bool TUsageList::UsageItemApplies(TReferentItem* object) const {
  if (pivotRefNo_ == 0 || dynamic_cast<TClassifier*>(CollectionByRefNo(pivotRefNo_)) == nullptr) return true;
  return pivot_ != nullptr && ItemHasChild(pivot_, object);
}

bool TUsageList::CanAddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) const {
  auto first = std::find_if(objects.begin(), objects.end(), [this](TReferentItem* o) { return o && InTree(o); });
  if (first == objects.end()) return false;
  return !asDefault || IsItemUsable(*first);
}

std::vector<TFilter*> TUsageList::AddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) {
  std::vector<TFilter*> made;
  if (filters_ == nullptr) return made;
  for (TReferentItem* object : objects) {
    if (object == nullptr || !InTree(object)) continue;
    const int32_t parent = pivot_ != nullptr ? pivot_->GetIdent() : 0;
    // The group as it stands before the new condition joins it.
    const std::vector<TFilter*> group = filters_->Group(parent, TFilterType(kind_));
    auto* filter = ObjectAs<TFilter>(static_cast<TObject*>(filters_->CreateNewItem(0)));
    if (filter == nullptr) continue;
    {
      ScopeFail cleanup([&] { filter->Cancel(); });
      filter->FFilterType = TFilterType(kind_);
      InitNewFilter(filter, object);
      if (asDefault)
        filter->SetPriority(group.empty() ? 0 : group.front()->FPriority - kPriorityStep);
      else
        filter->SetPriority(group.empty() ? 0 : group.back()->FPriority + kPriorityStep);
    }
    made.push_back(filter);
  }
  return made;
}

bool TUsageList::PlaceBefore(TFilter* condition, TFilter* target) const {
  if (condition == nullptr || target == nullptr || condition == target || filters_ == nullptr) return false;
  std::vector<TFilter*> group = filters_->Group(target->FParentObject, target->FFilterType);
  std::erase(group, condition);
  auto at = std::find(group.begin(), group.end(), target);
  if (at == group.end()) return false;
  const int64_t high = target->FPriority;
  const int64_t low = at == group.begin() ? high - 2 * kPriorityStep : (*(at - 1))->FPriority;
  if (high - low < 2) return false;
  condition->SetPriority(static_cast<int32_t>(low + (high - low) / 2));
  return true;
}

void TUsageList::InitNewFilter(TFilter* filter, TReferentItem* object) {
  filter->FMObject = object->GetIdent();
  if (pivot_ != nullptr) filter->FParentObject = pivot_->GetIdent();
  // Only a condition behind the group's default names a restaurant.
  std::vector<TFilter*> group = filters_->Group(filter->FParentObject, filter->FFilterType);
  std::erase(group, filter);
  const bool isDefault = vq::UsageKind(kind_).DefaultUsage && group.empty();
  if (!isDefault && UserRestaurant() != 0 && RestaurantSelectorShown())
    filter->FFilterRestaurant = TLinkToRestaurant(restaurant_);
}

}  // namespace vq

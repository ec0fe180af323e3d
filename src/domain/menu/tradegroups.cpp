#include "domain/menu/tradegroups.h"

#include <cstring>

#include "domain/menu/classifications.h"
#include "domain/settings/filters.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

// The changeable order type that every trade group holds.
constexpr int32_t kAlwaysAddedOrderType = 10069;

// The kinds whose membership the layers decide; every other kind belongs to
// every group.
constexpr TTradeObjs kLayeredKinds{
    toClassifGroup, toModiGroup,    toModifier, toDish,           toConsumation,   toCOT,          toCurrencyType,
    toCurrency,     toDiscountType, toDiscount, toModiGroupCombo, toMenuItemCombo, toModifierCombo};
static_assert(kLayeredKinds.Bits() == 0x0586703E);

TTradeObj CompanionKind(TTradeObj kind) {
  switch (kind) {
    case toModifier:
      return toModiGroup;
    case toDish:
      return toClassifGroup;
    case toCurrency:
      return toCurrencyType;
    case toDiscount:
      return toDiscountType;
    case toModifierCombo:
      return toModiGroupCombo;
    default:
      return toNone;
  }
}

bool IsAdded(TAffiliationType a) { return a == gatAdded || a == gatAddedJointly; }

TAffiliationType Inherited(TAffiliationType a) {
  switch (a) {
    case gatAdded:
    case gatAddedJointly:
      return gatAddedInh;
    case gatRemoved:
      return gatRemovedInh;
    case gatParentAdded:
      return gatParentAddedInh;
    case gatParentRemoved:
      return gatParentRemovedInh;
    default:
      return a;
  }
}

void AppendRaw(std::string& key, const void* value, std::size_t size) {
  key.append(static_cast<const char*>(value), size);
}

}  // namespace

void MenuItemDishGroups(TReferentItem* menuItem, std::vector<TReferentItem*>& groups) {
  auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
  if (links == nullptr || menuItem == nullptr) return;
  for (TDishGroupItem* link : links->LinksOf(menuItem->GetIdent()))
    if (TClassificatorGroup* group = link->GetParentGroup()) groups.push_back(group);
}

// --- TTradeGroup

bool TTradeGroup::GetAllKind(int32_t bit) const {
  return bit >= 0 && bit < 32 && (FTradeObjects.Bits() & (1u << bit)) != 0;
}

void TTradeGroup::SetAllKind(int32_t bit, bool value) {
  if (bit < 0 || bit >= 32) return;
  uint32_t bits = FTradeObjects.Bits();
  uint32_t mask = 1u << bit;
  if (bit <= toModiScheme) {
    if (TTradeObj companion = CompanionKind(TTradeObj(bit)); companion != toNone) mask |= 1u << companion;
  }
  FTradeObjects = TTradeObjs::FromBits(value ? bits | mask : bits & ~mask);
}

void TTradeGroup::SetAncestor(TLinkToTradeGroup value) {
  SetParentPropValue(this, "Ancestor", FAncestor.Value(), value.Value());
}

TTradeGroup* TTradeGroup::GetAncestorGroup() const {
  if (FAncestor.Value() == Ident || Collection == nullptr) return nullptr;
  return ObjectAs<TTradeGroup>(Collection->FindItem(FAncestor.Value()));
}

TAffiliationType TTradeGroup::GetAffiliation(TReferentItem* object, TReferentItem*& found, bool topLevel) {
  found = nullptr;
  const TTradeObj kind = GetTradeObjOf(object);
  if (kind == toNone) return gatNone;
  if (kind == toClassifGroup) {
    intptr_t numInGroup = 0;
    if (object->iGetOrdProperty("NumInGroup", numInGroup) && numInGroup == 0) return gatNone;
  }
  if (FTradeObjects.Contains(kind)) return gatAddedJointly;

  auto* details = ObjectAs<TTradeGroupDetails>(CollectionByRefNo(kTradeGroupDetailsRefNo));
  const TTradeGroupDetailFlag flag = details ? details->GetDetailFlag(kind, object->GetIdent(), Ident) : gdfUndefined;
  if (flag == gdfAdd) return gatAdded;
  if (flag == gdfRemove) return gatRemoved;

  TAffiliationType result = gatRemovedInh;
  if (kind == toDish) {
    // A category that adds the dish decides at once; one that removes it
    // decides only when no other category adds it. Without either, the
    // ancestor group still has its say.
    std::vector<TReferentItem*> groups;
    MenuItemDishGroupsHook(object, groups);
    TReferentItem* ignored = nullptr;
    for (TReferentItem* group : groups) {
      if (group == nullptr) continue;
      const TAffiliationType a = GetAffiliation(group, ignored, false);
      if (IsAdded(a)) {
        found = group;
        return gatParentAdded;
      }
      if (a == gatRemoved) {
        found = group;
        result = gatParentRemoved;
      }
    }
    if (result == gatParentRemoved) return result;
  } else if (auto* named = ObjectAs<TCustomNamedClassifierItem>(object)) {
    TCustomNamedClassifierItem* parent = named->GetMainParent();
    if (parent != nullptr && parent != named) {
      TReferentItem* ignored = nullptr;
      const TAffiliationType a = GetAffiliation(parent, ignored, false);
      if (IsAdded(a)) {
        found = parent;
        return gatParentAdded;
      }
      if (a == gatRemoved) {
        found = parent;
        return gatParentRemoved;
      }
      if (a == gatParentAdded || a == gatParentRemoved) return a;
    }
  }
  if (topLevel) {
    if (TTradeGroup* ancestor = GetAncestorGroup()) result = Inherited(ancestor->GetAffiliation(object, found, true));
  }
  return result;
}

TAffiliationType TTradeGroup::GetAffiliationOf(TReferentItem* object) {
  const TTradeObj kind = GetTradeObjOf(object);
  if (kind == toCOT && object->GetIdent() == kAlwaysAddedOrderType) return gatAdded;
  if (!kLayeredKinds.Contains(kind)) return gatAddedInh;
  TReferentItem* found = nullptr;
  return GetAffiliation(object, found, true);
}

bool TTradeGroup::Contains(TReferentItem* object) {
  switch (GetAffiliationOf(object)) {
    case gatAdded:
    case gatAddedJointly:
    case gatAddedInh:
    case gatParentAdded:
    case gatParentAddedInh:
      return true;
    default:
      return false;
  }
}

void TTradeGroup::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  CheckDefaultUsage(this);
}

VQ_BEGIN_CLASS(TTradeGroup)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(TradeObjects, &Self::FTradeObjects, &Self::FTradeObjects);
VQ_PROP(AllDishes, &Self::GetAllKind, &Self::SetAllKind).Index(toDish).Stored(false);
VQ_PROP(AllConsumators, &Self::GetAllKind, &Self::SetAllKind).Index(toConsumation).Stored(false);
VQ_PROP(AllCOT, &Self::GetAllKind, &Self::SetAllKind).Index(toCOT).Stored(false);
VQ_PROP(AllCurrencies, &Self::GetAllKind, &Self::SetAllKind).Index(toCurrency).Stored(false);
VQ_PROP(AllModifiers, &Self::GetAllKind, &Self::SetAllKind).Index(toModifier).Stored(false);
VQ_PROP(AllDiscounts, &Self::GetAllKind, &Self::SetAllKind).Index(toDiscount).Stored(false);
VQ_PROP(AllComboDishes, &Self::GetAllKind, &Self::SetAllKind).Index(toMenuItemCombo).Stored(false);
VQ_PROP(AllComboItems, &Self::GetAllKind, &Self::SetAllKind).Index(toModifierCombo).Stored(false);
VQ_PROP(AllComboGroups, &Self::GetAllKind, &Self::SetAllKind).Index(toModiGroupCombo).Stored(false);
VQ_PROP(Ancestor, &Self::FAncestor, &Self::SetAncestor);
VQ_END_CLASS

TTradeGroups::TTradeGroups() : TClassifier(TTradeGroup::StaticClass(), 64, 64) {}

VQ_BEGIN_CLASS(TTradeGroups)
VQ_END_CLASS

// --- details

void TTradeGroupDetail::SetParent(TLinkToTradeGroup value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

void TTradeGroupDetail::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.clear();
  const int32_t parent = FParent.Value();
  const uint8_t kind = FTradeObject;
  AppendRaw(key, &FObjectSifr, 4);
  AppendRaw(key, &parent, 4);
  AppendRaw(key, &kind, 1);
}

VQ_BEGIN_CLASS(TTradeGroupDetail)
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_PROP(Flag, &Self::FFlag, &Self::FFlag);
VQ_END_CLASS

TTradeGroupDetails::TTradeGroupDetails() : TReferentCollection(TTradeGroupDetail::StaticClass(), 256, 256) {
  Indexes().SetSecondaryOrderCount(1);
  Indexes().SetSecondaryOrderNames({"ObjectSifr, Parent, TradeObject"});
}

TTradeGroupDetail* TTradeGroupDetails::FindDetail(TTradeObj kind, int32_t objectIdent, int32_t groupIdent) {
  TTradeGroupDetail probe;
  probe.FTradeObject = kind;
  probe.FObjectSifr = objectIdent;
  probe.FParent = TLinkToTradeGroup(groupIdent);
  std::string key;
  probe.GetSecondaryKey(0, key);
  return static_cast<TTradeGroupDetail*>(FindBySecondaryKey(key, 0, IllegalIdent));
}

TTradeGroupDetailFlag TTradeGroupDetails::GetDetailFlag(TTradeObj kind, int32_t objectIdent, int32_t groupIdent) {
  TTradeGroupDetail* detail = FindDetail(kind, objectIdent, groupIdent);
  return detail ? detail->FFlag : gdfUndefined;
}

VQ_BEGIN_CLASS(TTradeGroupDetails)
VQ_END_CLASS

TAffiliationType GetTradeGroupAffiliation(TReferentItem* item, int32_t groupIdent) {
  TReferentCollection* groups = CollectionByRefNo(kTradeGroupsRefNo);
  auto* group = groups ? ObjectAs<TTradeGroup>(groups->FindItem(groupIdent)) : nullptr;
  return group && item ? group->GetAffiliationOf(item) : gatNone;
}

}  // namespace vq

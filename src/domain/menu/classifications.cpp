#include "domain/menu/classifications.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/menu/accessors.h"
#include "domain/menu/prices.h"
#include "domain/model/domainerrors.h"
#include "domain/model/editstate.h"
#include "domain/model/finders.h"
#include "domain/model/presetrule.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/unindexedcreate.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eDuplicateDishGroup{
    .Code = 381, .NoLastError = 1, .Format = "Item %d (%d,%d) in collection %s is duplicate."};
tErrorDescr eGroupingUnmet{
    .Code = 620,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Classification '%s' can not support required grouping while there are active Menu Items "
        "(e.g. '%s') which are not assigned to any active Category of the Classification."};
tErrorDescr eNotInClassification{
    .Code = 621,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Assign active Category in Classification '%s' to Menu Item '%s'. It is required of "
        "all active Menu Items in the Classification."};
tErrorDescr eCategoryNotEmpty{
    .Code = 623,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Category '%s' can not be deactivated while it contains any Menu Items, since grouping "
        "is required in Classification '%s'."};
tErrorDescr eOtherClassification{.Code = 4131,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format =
                                     "Category %d(%s) can be only in classification %d(%s), and cannot be added into "
                                     "classification %d(%s)."};
tErrorDescr eLinkToRemoveMissing{
    .Code = 4150, .NoLastError = 1, .Format = "Child MenuItem %d(%s) not found in %d(%s) to remove."};
tErrorDescr eGroupingRemove{
    .Code = 647,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Can not remove item '%s' from classification '%s' (grouping required): only move actions "
        "within classification are allowed."};
tErrorDescr eCategoryReferenced{.Code = 5093,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "Can not deactivate %s '%s' while following item reference it: %s '%s'"};
tErrorDescr eGroupingNeeded{
    .Code = 622,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Active Menu Item '%s' should be assigned to active Category in Classification '%s'."};

namespace {

TReferentItem* FindNonZeroIn(int32_t refNo, int32_t ident) {
  return ident != 0 ? FindItemByRefNo(refNo, ident, false) : nullptr;
}

void AppendBigEndian(std::string& key, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
  for (int shift = 24; shift >= 0; shift -= 8) key += char((u >> shift) & 0xFF);
}

template <class T>
T* ItemAt(TReferentCollection* c, int32_t i) {
  return ObjectAs<T>(static_cast<TObject*>(c->GetItem(i)));
}

// The first item, not deleted, that still refers to the category, in the
// order price formulas, currencies, service checks, devices, discount details.
TReferentItem* FindCategoryReferrer(TClassificatorGroup* category) {
  const int32_t ident = category->GetIdent();
  const int32_t classification = ident & ~0xFF;
  const int32_t num = category->GetNumInGroup();
  if (TReferentCollection* c = CollectionByRefNo(kPriceFormulasRefNo))
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* f = ItemAt<TPriceFormula>(c, i);
          f && f->FFilter == ident &&
          (f->FScope == fsClassifier || f->FScope == fsConsumClassifier || f->FScope == fsBonusClassifier))
        return f;
  if (TReferentCollection* c = CollectionByRefNo(kCurrenciesRefNo))
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* cur = ItemAt<TCurrency>(c, i);
          cur && !IsItemDeleted(cur) && cur->FGroup == classification && cur->GetLimitDishes()->Contains(num))
        return cur;
  if (TReferentCollection* c = CollectionByRefNo(kServiceChecksRefNo))
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* sc = ItemAt<TServiceCheck>(c, i);
          sc && !IsItemDeleted(sc) && sc->FGroupSifr == classification && sc->GetPrintGroups()->Contains(num))
        return sc;
  if (TReferentCollection* c = CollectionByRefNo(kDevicesRefNo))
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* d = ItemAt<TVQ7Device>(c, i);
          d && !IsItemDeleted(d) && d->FLPClassification == classification && d->GetDetails()->IndexOfIdent(ident) >= 0)
        return d;
  if (TReferentCollection* c = CollectionByRefNo(kDiscountDetailsRefNo))
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      auto* detail = ItemAt<TDiscountDetail>(c, i);
      TDiscount* discount = detail ? detail->GetDiscount() : nullptr;
      if (discount && !IsItemDeleted(discount) && discount->FClassification == classification &&
          detail->FCategory == ident)
        return detail;
    }
  return nullptr;
}

}  // namespace

TClass TClassificatorGroup::GetRealClass() const {
  return IsClassification() ? TClassification::StaticClass() : TCategory::StaticClass();
}

void TClassificatorGroup::SetSifr(int32_t value) {
  if (value == GetSifr() || value == 0) return;
  if (!IsClassification() || !HasFlag(rfNew))
    AssertFailed(Format("TClassificatorGroup.SIFR %d, new value %d", {GetSifr(), value}), "classifications.cpp",
                 __LINE__);
}

TClassificatorGroup* TClassificatorGroup::GetClassification() {
  if (IsClassification()) return this;
  return ObjectAs<TClassificatorGroup>(FindNonZeroIn(kClassificatorGroupsRefNo, Ident & ~0xFF));
}

void TClassificatorGroup::SetGroupingRequired(bool value) {
  if (InLoadedCollection() && !IsClassification()) return;
  if (value && !GetGroupingRequired() && InLoadedCollection()) CheckRequiredGrouping();
  value ? FFlags.Include(cgfGroupingRequired) : FFlags.Exclude(cgfGroupingRequired);
}

void TClassificatorGroup::CheckRequiredGrouping() {
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  for (int32_t i = 0; menu && i < menu->GetCount(); ++i) {
    auto* item = menu->Item(i);
    if (item->IsUsable() && !InActiveCategoryOf(item->GetIdent(), this))
      ProcessErrorDescr(eGroupingUnmet, {FName.Value(), item->GetItemName()});
  }
}

void TClassificatorGroup::RefreshDerived() {
  inherited::RefreshDerived();
  if (InLoadedCollection() && IsClassification() && GetGroupingRequired()) CheckRequiredGrouping();
}

void TClassificatorGroup::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  if (!InLoadedCollection() || IsClassification()) return;
  TClassificatorGroup* classification = GetClassification();
  if (classification && classification->GetGroupingRequired()) {
    auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
    for (int32_t i = 0; links && i < links->GetCount(); ++i)
      if (static_cast<TDishGroupItem*>(links->GetItem(i))->FParent.Value() == Ident)
        ProcessErrorDescr(eCategoryNotEmpty, {FName.Value(), classification->FName.Value()});
  }
  if (TReferentItem* referrer = FindCategoryReferrer(this))
    ProcessErrorDescr(eCategoryReferenced, {Translate(GetClassCaption()), FName.Value(),
                                            Translate(referrer->GetClassCaption()), referrer->GetItemName()});
}

void TClassificatorGroup::RemoveChild(TReferentItem* child, bool alreadyEditing) {
  if (child && IsLiveItem(this) && !IsClassification() && HasChildIntf(child)) {
    TClassificatorGroup* classification = GetClassification();
    if (classification && classification->GetGroupingRequired())
      ProcessErrorDescr(eGroupingRemove, {child->GetItemName(), classification->FName.Value()});
  }
  inherited::RemoveChild(child, alreadyEditing);
}

void TClassificatorGroup::BeforeAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) {
  inherited::BeforeAddChild(child, kind, isLeaf, origin);
  auto* group = ObjectAs<TClassificatorGroup>(child);
  if (group == nullptr || Ident == 0 || (group->Ident & ~0xFF) == Ident) return;
  TClassificatorGroup* own = group->GetClassification();
  ProcessErrorDescr(eOtherClassification, {group->Ident, group->FName.Value(), group->Ident & ~0xFF,
                                           own ? own->FName.Value() : std::string(), Ident, FName.Value()});
}

bool InActiveCategoryOf(int32_t menuItem, TClassificatorGroup* classification) {
  auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
  if (links == nullptr || classification == nullptr) return false;
  for (TDishGroupItem* link : links->LinksOf(menuItem)) {
    const int32_t parent = link->FParent.Value();
    if ((parent & ~0xFF) != classification->GetIdent() || (parent & 0xFF) == 0) continue;
    auto* category = ObjectAs<TClassificatorGroup>(FindNonZeroIn(kClassificatorGroupsRefNo, parent));
    if (category && category->GetStatus() == rsActive) return true;
  }
  return false;
}

void CheckMenuItemGrouping(TReferentItem* menuItem) {
  TReferentCollection* groups = CollectionByRefNo(kClassificatorGroupsRefNo);
  for (int32_t i = 0; groups && i < groups->GetCount(); ++i) {
    auto* g = ObjectAs<TClassificatorGroup>(static_cast<TObject*>(groups->GetItem(i)));
    if (g && g->GetIdent() != 0 && g->IsClassification() && g->GetGroupingRequired() &&
        !InActiveCategoryOf(menuItem->GetIdent(), g))
      ProcessErrorDescr(eNotInClassification, {g->FName.Value(), menuItem->GetItemName()});
  }
}

bool TClassificatorGroup::GetUseInReports() const {
  if (FFlags.Contains(cfUseInReports)) return true;
  return InLoadedCollection() && GetParameterShortValue(kParamReportsClassification, 0) == Ident;
}

void TClassificatorGroup::SetUseInReports(bool value) {
  value ? FFlags.Include(cfUseInReports) : FFlags.Exclude(cfUseInReports);
}

bool TClassificatorGroup::InParamClassification() const {
  return !IsClassification() && (Ident & ~0xFF) == GetParameterShortValue(kParamClassification, -1);
}

void TClassificatorGroup::SetDepartCode(int32_t value) {
  if (value < 0 || value > 99) ProcessErrorDescr(eValueOutOfRange, {0, 99});
  FDepartCode = value;
}

void TClassificatorGroup::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

void TClassificatorGroup::SetParent(TLinkToClassificatorGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

int32_t TClassificatorGroup::NewCategoryIdent(TReferentCollection* collection, int32_t classification) {
  if ((classification & 0xFF) != 0)
    AssertFailed("Item with id " + std::to_string(classification) + " can not be classificator", "classifications.cpp",
                 __LINE__);
  if (classification == 0) {
    // A new classification: the first number n whose n * 256 is free.
    int32_t n = 1;
    while (collection->FindItem(n * 256)) ++n;
    return n * 256;
  }
  const int32_t last = 0;
  const int32_t n = NextNumInGroup(
      last, [&](int32_t num) { return num == 0 || collection->FindItem(classification + num) != nullptr; });
  if (n < 0) ProcessErrorDescr(eAllNumbersUsed, {});
  return classification + n;
}

TClassificatorGroups::TClassificatorGroups() : TClassifier(TCategory::StaticClass(), 64, 64) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

void TClassificatorGroups::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TClassification::StaticClass());
  list.push_back(TCategory::StaticClass());
}

// --- dish-group links

TClassificatorGroup* TDishGroupItem::GetParentGroup() const {
  return FParent.Value() == 0
             ? nullptr
             : ObjectAs<TClassificatorGroup>(FindItemByRefNo(kClassificatorGroupsRefNo, FParent.Value(), true));
}

TReferentItem* TDishGroupItem::GetChildItem() const {
  return FChild.Value() == 0 ? nullptr : FindItemByRefNo(kMenuItemsRefNo, FChild.Value(), true);
}

void TDishGroupItem::Validate() {
  inherited::Validate();
  TReferentItem* child = FindNonZeroIn(kMenuItemsRefNo, FChild.Value());
  if (child == nullptr) throw Exception("ChildItem not assigned");
  auto* group = ObjectAs<TClassificatorGroup>(FindNonZeroIn(kClassificatorGroupsRefNo, FParent.Value()));
  if (group == nullptr) throw Exception("ParentItem not assigned");
  if (!child->IsUsable()) return;
  TClassificatorGroup* examined = group;
  if (!group->IsClassification()) {
    if (group->GetStatus() == rsActive) return;
    examined =
        ObjectAs<TClassificatorGroup>(FindItemByRefNo(kClassificatorGroupsRefNo, group->GetIdent() & ~0xFF, true));
  }
  if (examined && examined->GetGroupingRequired())
    ProcessErrorDescr(eGroupingNeeded, {child->GetItemName(), group->GetItemName()});
}

void TDishGroupItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key.clear();
  AppendBigEndian(key, FChild.Value());
  AppendBigEndian(key, FParent.Value());
}

TDishGroupItems::TDishGroupItems() : TReferentCollection(TDishGroupItem::StaticClass(), 256, 256) {
  Indexes().SetSecondaryOrderCount(1);
}

std::vector<TDishGroupItem*> TDishGroupItems::LinksOf(int32_t menuItem) const {
  std::vector<TDishGroupItem*> links;
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* link = static_cast<TDishGroupItem*>(GetItem(i));
    if (link->FChild.Value() == menuItem) links.push_back(link);
  }
  return links;
}

void TDishGroupItems::AfterLoaded() {
  inherited::AfterLoaded();
  std::vector<TDishGroupItem*> links;
  for (int32_t i = 0; i < GetCount(); ++i) links.push_back(static_cast<TDishGroupItem*>(GetItem(i)));
  std::sort(links.begin(), links.end(), [](TDishGroupItem* a, TDishGroupItem* b) {
    return std::pair(a->FChild.Value(), a->FParent.Value()) < std::pair(b->FChild.Value(), b->FParent.Value());
  });
  std::vector<TDishGroupItem*> dropped;
  for (size_t i = links.size(); i-- > 0;) {
    TDishGroupItem* link = links[i];
    // Walking backwards, the kept link of (Child, classification) stands right after.
    for (size_t j = i + 1; j < links.size(); ++j) {
      TDishGroupItem* later = links[j];
      if (later->FChild != link->FChild) break;
      if (std::find(dropped.begin(), dropped.end(), later) != dropped.end()) continue;
      if (later->FParent.Value() / 256 == link->FParent.Value() / 256) {
        ProcessErrorDescr(eDuplicateDishGroup,
                          {link->GetIdent(), link->FChild.Value(), link->FParent.Value(), GetCollectionName()});
        dropped.push_back(link);
        break;
      }
    }
  }
  for (TDishGroupItem* link : links) {
    if (std::find(dropped.begin(), dropped.end(), link) != dropped.end()) continue;
    if (!FindNonZeroIn(kMenuItemsRefNo, link->FChild.Value())) {
      ProcessErrorLogged(eItemNotFound, {link->FChild.Value(), RefCollectionNames()[kMenuItemsRefNo]});
      dropped.push_back(link);
    } else if (!FindNonZeroIn(kClassificatorGroupsRefNo, link->FParent.Value())) {
      ProcessErrorLogged(eItemNotFound, {link->FParent.Value(), RefCollectionNames()[kClassificatorGroupsRefNo]});
      dropped.push_back(link);
    }
  }
  for (TDishGroupItem* link : dropped) {
    RemoveFromIndexes(link, true);
    DeleteAndFree(link);
  }
}

// --- the parent index

TDishGroupParentIndex::TDishGroupParentIndex(TClassifier* groups, TDishGroupItems* links,
                                             TReferentCollection* menuItems)
    : TCustomChildReferentCollectionHelper(groups, links), links_(links), menu_(menuItems) {
  links_->Notifications().Add(false, NotifyMethod<&TDishGroupParentIndex::LinksChanged>(this));
}

TDishGroupParentIndex::~TDishGroupParentIndex() { links_->Notifications().RemoveAllOf(this); }

int32_t TDishGroupParentIndex::GetParentIdent(TReferentItem* link) {
  return static_cast<TDishGroupItem*>(link)->FParent.Value();
}

TReferentItem* TDishGroupParentIndex::ChildToItem(TReferentItem* link) {
  return FindItem(menu_, static_cast<TDishGroupItem*>(link)->FChild.Value(), true);
}

TDishGroupItem* TDishGroupParentIndex::FindLink(int32_t group, int32_t menuItem) const {
  for (TDishGroupItem* link : links_->LinksOf(menuItem))
    if (link->FParent.Value() == group) return link;
  return nullptr;
}

bool TDishGroupParentIndex::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  return parent && child && child->GetCollection() == menu_ && FindLink(parent->GetIdent(), child->GetIdent());
}

void TDishGroupParentIndex::SetChildParent(TReferentItem* parent, TReferentItem* child) {
  auto* group = ObjectAs<TClassificatorGroup>(parent);
  if (group == nullptr || child == nullptr) return;
  // A classification holds the item through the tree alone.
  if (group->IsClassification() || FindLink(group->GetIdent(), child->GetIdent())) return;
  for (TDishGroupItem* other : links_->LinksOf(child->GetIdent()))
    if ((other->FParent.Value() & ~0xFF) == (group->GetIdent() & ~0xFF)) DropLink(other);
  if (links_->IsServerSynchronised()) {
    // The server's link: made and posted with the current transaction.
    auto* link = static_cast<TDishGroupItem*>(links_->CreateNewItem(0));
    ScopeFail cancel([link] { link->Cancel(); });
    link->FChild = TLinkToVQ7MenuItem(child->GetIdent());
    link->FParent = TLinkToClassificatorGroup(group->GetIdent());
    link->Post();
  } else {
    const int32_t count = links_->GetCount();
    const int32_t ident = count ? links_->GetItem(count - 1)->GetIdent() + 1 : 1;
    TDishGroupItem* link = nullptr;
    {
      // Indexed once it holds its pair: a blank link would collide in the order of pairs.
      TUnindexedCreation unindexed(links_);
      link = static_cast<TDishGroupItem*>(links_->CreateItem(ident));
    }
    link->FChild = TLinkToVQ7MenuItem(child->GetIdent());
    link->FParent = TLinkToClassificatorGroup(group->GetIdent());
    links_->AddToIndexes(link);
  }
  Invalidate();
}

void TDishGroupParentIndex::DropLink(TDishGroupItem* link) {
  if (links_->IsServerSynchronised())
    link->Delete(0, false);
  else
    links_->DeleteAndFree(link);
}

void TDishGroupParentIndex::ClearChildParent(TReferentItem* parent, TReferentItem* child, bool) {
  if (parent == nullptr || child == nullptr) return;
  if (TDishGroupItem* link = FindLink(parent->GetIdent(), child->GetIdent())) {
    DropLink(link);
    Invalidate();
    return;
  }
  ProcessErrorDescr(eLinkToRemoveMissing,
                    {child->GetIdent(), child->GetItemName(), parent->GetIdent(), parent->GetItemName()});
}

VQ_BEGIN_CLASS(TDishGroupParentIndex)
VQ_END_CLASS

VQ_BEGIN_CLASS(TClassificatorGroup)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Sifr, &Self::GetSifr, &Self::SetSifr);
VQ_PROP(NumInGroup, &Self::GetNumInGroup, nullptr).Stored(true);
VQ_PROP(SortOrder, &Self::FSortOrder, &Self::FSortOrder);
VQ_PROP(DepartCode, &Self::FDepartCode, &Self::SetDepartCode);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(ModiScheme, &Self::FModiScheme, &Self::FModiScheme);
VQ_PROP(GroupingRequired, &Self::GetGroupingRequired, &Self::SetGroupingRequired).Stored(false);
VQ_PROP(UseInReports, &Self::GetUseInReports, &Self::SetUseInReports).Stored(false);
VQ_PROP(EntityDetails, &Self::FEntityDetails, &Self::FEntityDetails);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_END_CLASS
VQ_BEGIN_CLASS(TClassification)
VQ_END_CLASS
VQ_BEGIN_CLASS(TCategory)
VQ_END_CLASS
VQ_BEGIN_CLASS(TClassificatorGroups)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDishGroupItem)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Child, &Self::FChild, &Self::FChild);
VQ_END_CLASS
VQ_BEGIN_CLASS(TDishGroupItems)
VQ_END_CLASS

int TClassificatorGroup::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

}  // namespace vq

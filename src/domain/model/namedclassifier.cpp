#include "domain/model/namedclassifier.h"
#include "core/system/errors.h"

#include <algorithm>
#include <map>

#include "core/text/localize.h"
#include "domain/meta/reftables.h"
#include "domain/model/codes.h"
#include "domain/model/codespaces.h"
#include "domain/model/prioritycollection.h"
#include "domain/model/uniquename.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "refs/items/copychildren.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eDeletePreset{.Code = 513, .Raise = 1, .NoLastError = 1, .Format = "Can not delete preset item '%s'."};
tErrorDescr eDeactivateInUse{.Code = 525,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Can not deactivate %s '%s' while following item(s) reference it: %s."};
tErrorDescr eAltNameEmpty{
    .Code = 5059, .Raise = 1, .NoLastError = 1, .Format = "Can not activate items '%s': Alt. Name property is empty"};
tErrorDescr eInactiveLinks{
    .Code = 608,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "You should assign active item(s) to property(s) %s before activation of %s '%s'."};
tErrorDescr eSameActiveName{.Code = 644,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format =
                                "Can not activate item '%s' (id=%d) from collection '%s': active item with same name "
                                "already exists"};
// Logged once, then ignored: a data fault must not stop the caller.
tErrorDescr eCircularParent{
    .Code = 4103, .NoLastError = 1, .Format = "Item '%s' (id = %d) in collection '%s' %d circular references itself"};

namespace {

constexpr uint8_t kLockNoDelete = 0x10;

std::map<const TReferentCollection*, int>& PasteCounters() {
  static std::map<const TReferentCollection*, int> counters;
  return counters;
}

bool IsActiveNamedUsage(TReferentItem* item, void*) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(item);
  return named && named->IsStatusStored() && named->GetStatus() == rsActive;
}

}  // namespace

bool IsNameUniqueIn(TReferentCollection* collection, TReferentItem* item, const std::string& name) {
  if (!collection || !NamesUniqueHook(collection->GetRefID())) return true;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* other = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(collection->GetItem(i)));
    if (other && other != item && other->GetStatus() == rsActive && SameText(other->FName.Value(), name)) return false;
  }
  return true;
}

void TCustomNamedClassifierItem::SetName(const dynstr040& value) {
  inherited::SetName(value);
  MakeNameUnique(true);
}

void TCustomNamedClassifierItem::MakeNameUnique(bool onlyUsable) {
  if (!InLoadedCollection() || !HasFlag(rfNew) || !HasFlag(rfEditing)) return;
  if (onlyUsable && !IsUsable()) return;
  if (IsNameUniqueIn(Collection, this, FName.Value())) return;
  std::string unique =
      MakeUniqueName(FName.Value(), [this](const std::string& c) { return IsNameUniqueIn(Collection, this, c); });
  SetName(dynstr040(unique));
}

void TCustomNamedClassifierItem::SetCode(int32_t value) {
  if (value == FCode) return;
  if (InLoadedCollection()) CodeController().CheckCode(this, "Code", IsDeleted() && IsStatusStored(), value);
  FCode = value;
}

void TCustomNamedClassifierItem::SetExtCode(int32_t value) {
  if (value == FExtCode) return;
  if (InLoadedCollection()) CodeController().CheckCode(this, "ExtCode", IsDeleted() && IsStatusStored(), value);
  FExtCode = value;
}

void TCustomNamedClassifierItem::SetStatus(TRecordStatus value) {
  if (value == FStatus) return;
  if (value == rsActive && InLoadedCollection()) {
    // The code checks see the item as active; the old status comes back whatever they answer.
    RestoreOnExit<TRecordStatus> restore(FStatus, rsActive);
    CheckCodeUnique(false);
  }
  if (value == rsActive) MakeNameUnique(false);
  CheckStationLinks(value);
  FStatus = value;  // last, so a refused change leaves the status as it was
}

void TCustomNamedClassifierItem::CheckCodeUnique(bool itemDeleted) {
  CodeController().CheckCode(this, "Code", itemDeleted, FCode);
  CodeController().CheckCode(this, "ExtCode", itemDeleted, FExtCode);
  if (!Collection || !GetParamBool(kParamCheckItemNameUnique, false) || !IsUsable()) return;
  // The collection's names-unique test: a collection whose class info does
  // not demand unique names accepts any name.
  if (!IsNameUniqueIn(Collection, this, FName.Value()))
    ProcessErrorDescr(eSameActiveName, {FName.Value(), Ident, GetCollectionName()});
}

void TCustomNamedClassifierItem::RefreshDerived() {
  if (!IsStatusStored()) return;
  if (InLoadedCollection() && FindItemProperty(ClassType(), "AltName") && GetParamBool(kParamAltNameNotEmpty, false) &&
      FAltName.Value().empty())
    ProcessErrorDescr(eAltNameEmpty, {FName.Value()});
  if (!Collection) return;
  TRefLinkInfos links;
  CollectLinksFromCollection(Collection->GetRefID(), links);
  std::vector<std::string> unusable;
  for (const TRefLinkInfo& link : links) {
    const TPropInfo* prop = FindItemProperty(ClassType(), link.PropName);
    if (!prop || !prop->HasGetter() || !prop->HasSetter() || !IsOrdKind(prop->Kind)) continue;
    const int64_t ident = GetOrdProp(this, prop);
    if (ident <= 0) continue;
    if (const TPropInfo* use = FindCheckProperty(ClassType(), prop->Name); use && GetOrdProp(this, use) == 0) continue;
    TReferentItem* linked = FindItemByRefNo(link.RefNo, int32_t(ident), false);
    auto* named = ObjectAs<TCustomNamedClassifierItem>(linked);
    if (!linked || (named && named->IsStatusStored() && named->GetStatus() != rsActive)) unusable.push_back(prop->Name);
  }
  if (unusable.empty()) return;
  std::sort(unusable.begin(), unusable.end());
  std::string list;
  for (const std::string& name : unusable) list += (list.empty() ? "'" : ", '") + name + "'";
  ProcessErrorDescr(eInactiveLinks, {list, Translate(GetClassCaption()), FName.Value()});
}

void TCustomNamedClassifierItem::CheckStationLinks(TRecordStatus& value) {
  if (!InLoadedCollection() || !Collection->IsServerSynchronised()) return;
  StationItemsValidatorHook(this, value);
  if (value == rsDeleted || value == rsInactive) {
    ValidateDeactivation();
    if (IsPresetProtected(this) & kLockNoDelete) ProcessErrorDescr(eDeletePreset, {FName.Value()});
  } else if (value == rsActive && !HasFlag(rfNew)) {
    RefreshDerived();
  }
}

void TCustomNamedClassifierItem::ValidateDeactivation() {
  ReportUsages(eDeactivateInUse, &IsActiveNamedUsage, nullptr);
  if (auto* priority = ObjectAs<TPriorityCollection>(Collection); priority && priority->IsDefaultItem(this))
    priority->HandOverDefault(this, false);
}

TCustomNamedClassifierItem* TCustomNamedClassifierItem::GetMainParent() {
  const int32_t parentRefNo = GetParentRefNo();
  if (Ident == 0 || Collection == nullptr || parentRefNo == 0) return nullptr;
  TReferentItem* parent = nullptr;
  if (Collection->GetRefID() == parentRefNo) {
    auto* classifier = ObjectAs<TClassifier>(Collection);
    const TPropInfo* prop = classifier ? classifier->GetParentPropInfo() : nullptr;
    if (prop == nullptr) return nullptr;
    parent = Collection->Find(int32_t(GetOrdProp(this, prop)));
  } else {
    for (int32_t i = 0; i < Collection->UsingClassifierCount(); ++i) {
      auto* classifier = ObjectAs<TClassifier>(Collection->GetUsingClassifierAt(i));
      if (classifier == nullptr || classifier->GetRefID() != parentRefNo) continue;
      if (IChildCollectionHelper* helper = GetHelperFor(classifier, Collection)) {
        int32_t parentIdent = 0;
        helper->GetParent(this, parentIdent, parent);
        break;
      }
    }
  }
  if (parent == this)
    ProcessErrorDescr(eCircularParent, {FName.Value(), Ident, GetCollectionName(), Collection->GetRefID()});
  return ObjectAs<TCustomNamedClassifierItem>(parent);
}

int32_t TCustomNamedClassifierItem::GetMainParentIdent() {
  TCustomNamedClassifierItem* parent = GetMainParent();
  return parent ? parent->GetIdent() : 0;
}

bool TCustomNamedClassifierItem::IsEffectivelyActive() {
  TCustomNamedClassifierItem* parent = GetMainParent();
  if (parent == nullptr || parent == this) return false;
  const bool usable = parent->IsUsable();
  auto* classifier = ObjectAs<TClassifier>(Collection);
  if (classifier == nullptr) return usable;
  // The root of the item's own classifier stands for "no parent".
  TReferentItem* root = classifier->GetRoot();
  if (Collection->GetRefID() == GetParentRefNo()) return usable || parent == root;
  return usable && parent != root;
}

bool TCustomNamedClassifierItem::IsLinkUnusable(TCustomNamedClassifierItem* linked) {
  if (!linked) return true;
  RestoreOnExit<bool> suppress(linked->suppressHierarchy_, true);
  return !linked->IsUsable();
}

bool TCustomNamedClassifierItem::IsStatusStored() const {
  return TReferentItem::FindItemProperty(ClassType(), "Status") != nullptr;
}

bool TCustomNamedClassifierItem::IsUsable() {
  if (FStatus != rsActive) return false;
  if (GetParentRefNo() == 0 || suppressHierarchy_) return true;
  return IsEffectivelyActive();
}

void TCustomNamedClassifierItem::Validate() {
  inherited::Validate();
  if (HasFlag(rfNew)) CheckCodeUnique(FStatus == rsDeleted);
  if (FStatus == rsActive)
    RefreshDerived();
  else
    ValidateDeactivation();
}

void TCustomNamedClassifierItem::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (SameText(prop->Name, "OvalisPreset")) {
    SetOrdProp(this, prop, pmNone);
    return;
  }
  if (!TPasteScope::IsPasting(Collection)) return inherited::AssignProperty(source, prop);
  if (SameText(prop->Name, "Status")) {
    FStatus = rsDraft;
  } else if (SameText(prop->Name, "Code") || SameText(prop->Name, "ExtCode")) {
    if (Collection->IsServerSynchronised() && IsRequiredProperty(this, prop->Name)) return;
    SetOrdProp(this, prop,
               CodeController().NextFreeCode(Collection->GetRefID(), prop->Name, 0, this, std::to_string(Ident)));
  } else {
    inherited::AssignProperty(source, prop);
  }
}

void TCustomNamedClassifierItem::FillRequiredProps(TStrings& list) {
  inherited::FillRequiredProps(list);
  if (FindItemProperty(ClassType(), "Code")) list.Add("Code=?");
  if (FindItemProperty(ClassType(), "ExtCode")) list.Add("ExtCode=?");
}

void TCustomNamedClassifierItem::ValidateProps(int32_t refNo, TStrings& list) {
  inherited::ValidateProps(refNo, list);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string name = list.Names(i);
    if (SameText(name, "Code") || SameText(name, "ExtCode"))
      list.SetValueFromIndex(i, std::to_string(CodeController().ReservedCode(refNo, name)));
  }
}

void TCustomNamedClassifierItem::SetEditState(bool editing) {
  const bool entering = editing && !HasFlag(rfEditing) && HasFlag(rfNew) && Collection != nullptr;
  inherited::SetEditState(editing);
  if (!entering) return;
  const int32_t refNo = Collection->GetRefID();
  // From the bottom of the universe, preferring the current code (the
  // ident for ExtCode): a taken preference falls into the first gap.
  if (FindItemProperty(ClassType(), "Code"))
    FCode = CodeController().NextFreeCode(refNo, "Code", 0, this, std::to_string(FCode));
  if (FindItemProperty(ClassType(), "ExtCode"))
    FExtCode = CodeController().NextFreeCode(refNo, "ExtCode", 0, this, std::to_string(Ident));
}

TCustomNamedClassifierItem* TCustomNamedClassifierItem::CopyWithChildren(const std::vector<TReferentItem*>& children) {
  return ObjectAs<TCustomNamedClassifierItem>(CopyItemWithChildren(this, children));
}

void TCustomNamedClassifierItem::AfterAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) {
  inherited::AfterAddChild(child, kind, isLeaf, origin);
  auto* named = ObjectAs<TCustomNamedClassifierItem>(child);
  if (named == nullptr || !named->HasFlag(rfNew) || !named->InLoadedCollection()) return;
  if (!FindItemProperty(named->ClassType(), "Code")) return;
  const int32_t refNo = named->GetCollection()->GetRefID();
  const bool hierarchical = HierarchicalCodeHook(named->ClassType()) && FindItemProperty(ClassType(), "Code") &&
                            Collection != nullptr && named->GetParentRefNo() == Collection->GetRefID();
  const int32_t code = hierarchical
                           ? CodeController().ChildCode(refNo, this, "", "Code", named)
                           : CodeController().NextFreeCode(refNo, "Code", 0, named, std::to_string(named->GetCode()));
  if (named->HasFlag(rfEditing)) {
    named->SetCode(code);
    return;
  }
  named->BeginEdit();
  ScopeFail cancel([named] { named->Cancel(); });
  named->SetCode(code);
  named->Post();
}

TPasteScope::TPasteScope(TReferentCollection* collection) : collection_(collection) { ++PasteCounters()[collection]; }

TPasteScope::~TPasteScope() {
  auto& counters = PasteCounters();
  if (auto it = counters.find(collection_); it != counters.end() && --it->second <= 0) counters.erase(it);
}

bool TPasteScope::IsPasting(const TReferentCollection* collection) {
  // The collection's own paste (PasteItem) counts as well.
  return collection != nullptr && (collection->IsPasting() || PasteCounters().count(collection) != 0);
}

VQ_BEGIN_CLASS(TCustomNamedClassifierItem)
VQ_PROP(ActiveHierarchy, &Self::GetActiveHierarchy, nullptr).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TNamedClassifierItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_END_CLASS

}  // namespace vq

#include "core/errors.h"
#include "domain/namedclassifier.h"

#include "domain/codes.h"
#include "domain/uniquename.h"
#include "refs/refcollection.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eDeletePreset{513, 1, 0, 0, 1, 0, "Can not delete preset item '%s'."};
tErrorDescr eDeactivateInUse{525, 1, 0, 0, 1, 0, "Can not deactivate %s '%s' while following item(s) reference it: %s."};

namespace {

constexpr uint8_t kLockNoDelete = 0x10;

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
  if (!HasFlag(rfLoading)) CodeController().CheckCode(this, "Code", IsDeleted() && IsStatusStored(), value);
  FCode = value;
}

void TCustomNamedClassifierItem::SetExtCode(int32_t value) {
  if (value == FExtCode) return;
  if (!HasFlag(rfLoading)) CodeController().CheckCode(this, "ExtCode", IsDeleted() && IsStatusStored(), value);
  FExtCode = value;
}

void TCustomNamedClassifierItem::SetStatus(TRecordStatus value) {
  if (value == FStatus) return;
  if (value == rsActive && Collection && !HasFlag(rfLoading)) {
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
}

void TCustomNamedClassifierItem::CheckStationLinks(TRecordStatus& value) {
  if (!InLoadedCollection() || !Collection->IsServerSynchronised()) return;
  StationItemsValidatorHook(this, value);
  if (value == rsDeleted || value == rsInactive) {
    ValidateDeactivation();
    if (PresetLockFlagsHook(this) & kLockNoDelete) ProcessErrorDescr(eDeletePreset, {FName.Value()});
  } else if (value == rsActive && !HasFlag(rfNew)) {
    RefreshDerived();
  }
}

void TCustomNamedClassifierItem::ValidateDeactivation() { ReportUsages(eDeactivateInUse, &IsActiveNamedUsage, nullptr); }

int32_t TCustomNamedClassifierItem::GetMainParentIdent() {
  TCustomNamedClassifierItem* parent = GetMainParent();
  return parent ? parent->GetIdent() : 0;
}

bool TCustomNamedClassifierItem::IsEffectivelyActive() {
  TCustomNamedClassifierItem* parent = GetMainParent();
  return parent && parent != this && parent->IsUsable();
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

#include "domain/staff/access.h"
#include "core/system/errors.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/ruleidents.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/prioritycollection.h"
#include "domain/staff/manuser.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"

namespace vq {

tErrorDescr ePrivilegeLacking{
    .Code = 610, .Raise = 1, .NoLastError = 1, .Format = "You should have the right '%s' to perform this operation."};
tErrorDescr eObjectRightLacking{.Code = 611,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "You should have the object right '%s' to edit %s '%s' and it`s childs"};
tErrorDescr eObjectRightMissing{
    .Code = 4167, .NoLastError = 1, .Format = "You should have the object right '%s' to edit %s '%s' and it`s childs"};
tErrorDescr ePresetNoChildren{
    .Code = 516, .Raise = 1, .NoLastError = 1, .Format = "Can not add new child items to the preset item '%s'."};

namespace {

// Edit kinds of the reference item's edit check.
enum : int32_t { ekDelete = 2, ekAddTreeChild = 3, ekAddLeafChild = 4, ekRemoveChild = 5, ekView = 8 };

TReferentItem* ItemNoWait(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c ? c->FindItemWait(ident, true) : nullptr;
}

}  // namespace

bool UserHasPrivilege(int32_t number) {
  if (number < 0 || number > 253) return false;
  return number == 0 || PrivilegeHook(number);
}

bool UserHasRight(int32_t number) {
  if (number < 0 || number > 2038) return false;
  return number == 0 || CurrentManUser().GetReports()->Contains(number);
}

bool UserHasCollectionPrivilege(TReferentCollection* collection, int32_t access) {
  if (!collection || !UserHasPrivilege(collection->GetViewRight())) return false;
  if (access == 1) return UserHasPrivilege(collection->GetUpdateRight());
  if (access == 2) return UserHasPrivilege(collection->GetDeleteRight());
  return true;
}

void CheckPrivilege(int32_t number) {
  if (number <= 0 || number >= 256 || UserHasPrivilege(number)) return;
  TReferentItem* privilege = ItemNoWait(kPrivilegesRefNo, number);
  ProcessErrorDescr(ePrivilegeLacking, {privilege ? privilege->GetItemName() : std::to_string(number)});
}

void CheckObjectRight(TReferentItem* item, int32_t number) {
  if (!item || number <= 0 || number > 2038) return;
  bool held = UserHasRight(number);
  TReferentItem* right = ItemNoWait(kObjectRightsRefNo, number);
  if (held && right && IsItemUsable(right)) return;
  std::string caption = Translate(item->GetClassCaption());
  if (right) ProcessErrorDescr(eObjectRightLacking, {right->GetItemName(), caption, item->GetItemName()});
  if (held) {
    ProcessErrorDescr(eObjectRightMissing, {std::to_string(number), caption, item->GetItemName()});
    return;
  }
  ProcessErrorDescr(eObjectRightLacking, {Format("%s (id: %d)", {"<Unknown>", number}), caption, item->GetItemName()});
}

void CheckCollectionAccess(int32_t editKind, TReferentItem* item) {
  TReferentCollection* c = item ? item->GetCollection() : nullptr;
  if (!c) return;
  int32_t privilege = editKind == ekDelete                                      ? c->GetDeleteRight()
                      : editKind >= ekAddTreeChild && editKind <= ekRemoveChild ? c->GetChildRight()
                      : editKind == ekView                                      ? c->GetViewRight()
                                                                                : c->GetUpdateRight();
  CheckPrivilege(privilege);
  // A delete or a change of children is the collection's alone; every other
  // edit also needs the update privilege of the item's own class info.
  if (editKind >= ekDelete && editKind <= ekRemoveChild) return;
  if (TClassInfoItem* info = FindClassInfo(item)) CheckPrivilege(info->FUpdateRight);
}

void CheckPresetAction(int32_t editKind, TReferentItem* item) {
  uint8_t flags = IsPresetProtected(item);
  if (editKind == ekDelete && (flags & lfNoDelete)) ProcessErrorDescr(eDeletePreset, {item->GetItemName()});
  if ((editKind == ekAddTreeChild && (flags & lfNoTreeChildren)) ||
      (editKind == ekAddLeafChild && (flags & lfNoLeafChildren)))
    ProcessErrorDescr(ePresetNoChildren, {item->GetItemName()});
}

TvqPresetMode UserPresetLevel() { return UserHasPrivilege(kPresetPrivilege) ? pmDealer : pmNone; }

uint8_t IsPresetProtected(TObject* object) {
  IPtr<IPresetItem> preset;
  if (!object || !Supports(object, preset)) return 0;
  return preset->GetPresetLockFlags(UserPresetLevel());
}

uint8_t GetItemLockFlags(TReferentItem* item, bool skipPriority) {
  uint8_t flags = IsPresetProtected(item);
  if (skipPriority || !item) return flags;
  auto* priority = ObjectAs<TPriorityCollection>(item->GetCollection());
  if (priority && priority->IsDefaultItem(item)) flags |= priority->DefaultIsSoftLock() ? 0x01 : 0x0D;
  return flags;
}

bool HasItemStatus(TObject* object) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(object);
  return named && named->IsStatusStored();
}

bool IsItemUsable(TReferentItem* item) {
  if (!item) return false;
  return !HasItemStatus(item) || item->IsUsable();
}

bool IsOwnStatusActive(TReferentItem* item) {
  if (!item) return false;
  return !HasItemStatus(item) || static_cast<TCustomNamedClassifierItem*>(item)->GetStatus() == rsActive;
}

bool IsItemDeleted(TObject* object) {
  return HasItemStatus(object) && static_cast<TCustomNamedClassifierItem*>(object)->GetStatus() == rsDeleted;
}

TRecordStatus GetItemStatus(TReferentItem* item) {
  return HasItemStatus(item) ? static_cast<TCustomNamedClassifierItem*>(item)->GetStatus() : rsActive;
}

bool IsItemAccessible(TReferentItem* item) {
  if (!IsItemUsable(item)) return false;
  auto* restricted = ObjectAs<TRestrictedReferentItem>(item);
  return !restricted || UserHasRight(restricted->EditRight);
}

int32_t GetItemCode(TReferentItem* item) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(item);
  return named && TReferentItem::FindItemProperty(named->ClassType(), "Code") ? named->GetCode() : 0;
}

int32_t GetParentRefNo(TReferentCollection* collection) {
  TClass cls = collection ? collection->GetItemClass() : nullptr;
  if (!cls || !cls->InheritsFrom(TCustomNamedClassifierItem::StaticClass()) || !cls->CanCreate()) return 0;
  // The number is a property of the class; one probe instance per class answers it.
  static std::mutex lock;
  static std::map<TClass, int32_t> known;
  std::lock_guard guard(lock);
  if (auto it = known.find(cls); it != known.end()) return it->second;
  std::unique_ptr<TObject> probe = cls->Create();
  int32_t refNo = static_cast<TCustomNamedClassifierItem*>(probe.get())->GetParentRefNo();
  known.emplace(cls, refNo);
  return refNo;
}

void InitAccessChecks() {
  PrivilegeHook.Set([](int32_t n) { return CurrentManUser().GetPrivileges()->Contains(n); });
  RightsCheckHook.Set([](TReferentCollection*, int32_t number) { CheckPrivilege(number); });
  RestrictionHook.Set([](TReferentItem* item, int32_t number) { CheckObjectRight(item, number); });
  EditCheckHook.Set([](int32_t kind, TReferentItem* item) {
    CheckCollectionAccess(kind, item);
    if (!item->HasFlag(TReferentItem::rfNew)) CheckPresetAction(kind, item);
  });
}

}  // namespace vq

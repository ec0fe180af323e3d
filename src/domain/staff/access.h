// Access checks of the logged-in user: privilege and right membership, the
// checks that raise the standard refusals, the status tests on items and
// the preset lock that protects delivered items. InitAccessChecks (run by
// InitDomainModel) installs the hooks, so the reference model reaches these
// checks without knowing the domain.
#pragma once

#include <cstdint>

#include "core/system/errors.h"
#include "domain/model/basetypes.h"
#include "rtl/hook.h"
#include "rtl/intf.h"
#include "rtl/requiredhook.h"

namespace vq {

class TObject;
class TReferentItem;
class TReferentCollection;

extern tErrorDescr ePrivilegeLacking;    // 610
extern tErrorDescr eObjectRightLacking;  // 611
extern tErrorDescr eObjectRightMissing;  // 4167
extern tErrorDescr ePresetNoChildren;    // 516

// The collection that holds privilege items and the one of object rights.
inline constexpr int32_t kPrivilegesRefNo = 93;
inline constexpr int32_t kObjectRightsRefNo = 130;
// Restaurants: the unit of every per-restaurant right.
inline constexpr int32_t kRestaurantsRefNo = 137;

// Lock flags of an item.
inline constexpr uint8_t lfLocked = 0x01;
inline constexpr uint8_t lfNoLeafChildren = 0x04;
inline constexpr uint8_t lfNoTreeChildren = 0x08;
inline constexpr uint8_t lfNoDelete = 0x10;
inline constexpr uint8_t lfPresetLocks = 0x7D;

// (number) -> the current user holds that privilege. Refuses until
// InitAccessChecks installs the test against the current user (the server
// installs its session user's), so a program that forgot it grants nothing.
inline Hook<bool(int32_t)> PrivilegeHook{[](int32_t) { return false; }};
inline const TRequiredHook kPrivilegeRequired{"PrivilegeHook", PrivilegeHook};

// An item delivered at a preset level: its lock flags for the caller's level.
class IPresetItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{48074210-B80B-4C7F-A2D7-109ECB5EFE50}");
  virtual uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) = 0;

 protected:
  ~IPresetItem() = default;
};

// The lock flags of an item at level itemLevel for a caller at callerLevel:
// lockSet when the caller is below the item's level, else 0.
inline uint8_t PresetLockFlags(TvqPresetMode itemLevel, TvqPresetMode callerLevel, uint8_t lockSet) {
  return callerLevel < itemLevel ? lockSet : 0;
}

// False outside 0..253, true for 0, else PrivilegeHook.
bool UserHasPrivilege(int32_t number);
// False outside 0..2038, true for 0, else whether the current user holds it.
bool UserHasRight(int32_t number);
// The collection's ViewRight, plus UpdateRight for access 1 and DeleteRight
// for access 2; false for null.
bool UserHasCollectionPrivilege(TReferentCollection* collection, int32_t access);
// 610 with the privilege's display name (or its number) for 0 < number < 256 not held.
void CheckPrivilege(int32_t number);
// The object right of a restricted item: 611 when not held or its right item
// is unusable; 4167 (logged) when held but the right item is missing.
void CheckObjectRight(TReferentItem* item, int32_t number);
// The collection's privilege for an edit kind, then the class's update privilege.
void CheckCollectionAccess(int32_t editKind, TReferentItem* item);
// The preset refusals of an edit kind: 513 delete, 516 children.
void CheckPresetAction(int32_t editKind, TReferentItem* item);

// The caller's preset level: pmDealer with privilege 1, else pmNone.
TvqPresetMode UserPresetLevel();
// The lock flags of an IPresetItem for the user's level; 0 otherwise.
uint8_t IsPresetProtected(TObject* object);
// IsPresetProtected, plus for the default item of its priority-collection
// group (unless skipPriority) 01 hex when the collection's default is a soft
// lock, else 0D hex.
uint8_t GetItemLockFlags(TReferentItem* item, bool skipPriority);

// Status tests, safe for null.
bool HasItemStatus(TObject* object);
bool IsItemUsable(TReferentItem* item);
bool IsOwnStatusActive(TReferentItem* item);
bool IsItemDeleted(TObject* object);
TRecordStatus GetItemStatus(TReferentItem* item);
// IsItemUsable, and for a restricted item the user holds its EditRight.
bool IsItemAccessible(TReferentItem* item);
int32_t GetItemCode(TReferentItem* item);
int32_t GetParentRefNo(TReferentCollection* collection);

// Installs the access hooks of the reference model and the domain.
void InitAccessChecks();

}  // namespace vq

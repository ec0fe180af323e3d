#include "refedit/views/itemstate.h"

#include "domain/staff/access.h"
#include "refs/items/referent.h"
#include "ui/editorhooks.h"

namespace vq {

int GetItemStateIndex(TReferentItem* item, bool withLockMark) {
  if (item == nullptr) return 0;
  const bool lockMark = withLockMark && (IsPresetProtected(item) & 0x11) != 0;
  if (!HasItemStatus(item)) return lockMark ? 4 : 0;
  switch (GetItemStatus(item)) {
    case rsDeleted:
      return 6;
    case rsDraft:
      return 1;
    case rsInactive:
      return 2;
    case rsActive:
      if (lockMark) return 4;
      return item->IsUsable() ? 0 : 3;
  }
  return 0;
}

bool IsPropEditable(const std::string& name, TObject* object) {
  if (!PropertyEditableHook(object, name)) return false;
  return (IsPresetProtected(object) & 0x01) == 0 || SpecialEditPropertyHook(object, name);
}

}  // namespace vq

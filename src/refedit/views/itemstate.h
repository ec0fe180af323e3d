// What the editor asks of an item for its views: the state image in the
// tree and list (deleted, draft, inactive, locked, not usable, or none), and
// whether one of its properties may be edited.
#pragma once

#include <string>

namespace vq {

class TObject;
class TReferentItem;

// The lock mark holds when withLockMark is asked and the item's lock flags
// have bit 0 or 4. With a Status: rsDeleted 6, rsDraft 1, rsInactive 2,
// rsActive 4 with the lock mark, else 0 when usable and 3 when not. Without
// a Status: 4 with the lock mark, else 0.
int GetItemStateIndex(TReferentItem* item, bool withLockMark);

// The program lets the property of the object be edited now
// (PropertyEditableHook), and the object's preset does not lock it against
// the user (preset lock bit 0) unless the property is one of its class's
// special-edit properties.
bool IsPropEditable(const std::string& name, TObject* object);

}  // namespace vq

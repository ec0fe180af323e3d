// The state image of an item in the editor's tree and list: deleted, draft,
// inactive, locked, not usable, or none.
#pragma once

namespace vq {

class TReferentItem;

// The lock mark holds when withLockMark is asked and the item's lock flags
// have bit 0 or 4. With a Status: rsDeleted 6, rsDraft 1, rsInactive 2,
// rsActive 4 with the lock mark, else 0 when usable and 3 when not. Without
// a Status: 4 with the lock mark, else 0.
int GetItemStateIndex(TReferentItem* item, bool withLockMark);

}  // namespace vq

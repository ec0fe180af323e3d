// Moving items in a priority order: the neighbour a Move Up/Down command
// swaps with (the next shown item of the same group), and placing an item
// at a target's place (recorded in the open transaction, otherwise run on
// the collection at once), and the rule that keeps a group's default item
// first. GUI thread only.
#pragma once

#include <functional>

namespace vq {

class TReferentCollection;
class TReferentItem;

// The next (or previous) item of the item's group in the collection's
// priority order that shown admits; null when none or when the collection
// keeps no priority order.
TReferentItem* PriorityNeighbour(TReferentCollection* collection, TReferentItem* item, bool next,
                                 const std::function<bool(TReferentItem*)>& shown);
// Moves item to target's place (target null: to the end of its group).
// Nothing unless the item's collection keeps a priority order; a target of
// another collection is ignored.
void PlaceInPriorityOrder(TReferentItem* item, TReferentItem* target);
// The item's place in the order, -1 when none.
int PriorityPosition(TReferentItem* item);
// Whether the collection keeps its default item (the first of each priority
// group) at the top: a priority collection with defaults whose default is
// locked in its place (not softly). Moves and drops then leave it first.
bool KeepsDefaultItemFirst(TReferentCollection* collection);
// Whether item is the default item of its group in its collection.
bool IsGroupDefaultItem(TReferentItem* item);

}  // namespace vq

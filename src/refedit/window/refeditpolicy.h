// What an editor form decides about deleting, recovering and dropping in
// its window: the rules a form customises, apart from the window's
// mechanics. A form that has rules of its own implements the interface and
// hands itself to the window (TfmRefEdit::SetPolicy); every rule defaults to
// the window's own answer, passed in as inherited where the window has one.
#pragma once

#include <vector>

namespace vq {

class TReferentCollection;
class TReferentItem;
struct TCommandState;
struct TvqTab;

class IRefEditPolicy {
 public:
  virtual ~IRefEditPolicy() = default;

  // --- deletion and recovery
  // Whether Delete only removes references ("&Remove").
  virtual bool DeleteRemovesReferences(bool inherited) { return inherited; }
  // The Delete command's state once the window worked it out.
  virtual void UpdateDeleteAction(TCommandState& state) {}
  // The form's own question before a deletion and its confirmation: false
  // abandons the deletion silently.
  virtual bool BeforeDeleteItems(const std::vector<TReferentItem*>& items) { return true; }
  // The Status a recovered item gets (a TRecordStatus).
  virtual int RestoreStatus(TReferentItem* item, int inherited) { return inherited; }

  // --- drops
  // Where dragged items land on target group: 1 as its children, 2 beside it, 0 no move.
  virtual int GetDropPlacement(TReferentItem* target, const std::vector<TReferentItem*>& dragged, int inherited) {
    return inherited;
  }
  // A drag of the program's drag list entered the window, before any drop is decided.
  virtual void DragEntered(const std::vector<TReferentItem*>& dragged) {}
  // Whether items of the collection may go under the classifier's root.
  virtual bool AllowDropOnRoot(TReferentCollection* collection, bool inherited) { return inherited; }
  // Whether a link tab of collection makes a new row for every drop rather
  // than reusing the row that already links to the item.
  virtual bool AlwaysCopyOnDrop(TReferentCollection* collection) { return false; }
  // Whether a new-item drop on the tab is refused when the first dragged
  // object is of the tab collection's own item class.
  virtual bool TabRefusesOwnClass(const TvqTab& tab) { return false; }
};

}  // namespace vq

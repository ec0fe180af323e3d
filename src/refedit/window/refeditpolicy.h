// What an editor form decides in its window: the captions and extra rows
// it lists, the idents of its new groups, the properties it keeps read-only,
// the views and clipboard it allows, and its rules for deleting, recovering
// and dropping; the rules a form customises, apart from the
// window's mechanics. A form that has rules of its own implements the interface and
// hands itself to the window (TfmRefEdit::SetPolicy); every rule defaults to
// the window's own answer, passed in as inherited where the window has one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refedit/window/refeditrows.h"
#include "rtl/forward.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
struct TCommandState;
struct TvqTab;

class IRefEditPolicy {
 public:
  virtual ~IRefEditPolicy() = default;

  // --- rows
  // The text of an item's row in the item views; inherited is the item's name.
  virtual std::string GetItemCaption(TReferentItem* item, const std::string& inherited) { return inherited; }
  // Whether an item of the current tab's collection lists on tab.
  virtual bool ItemOnTab(TReferentItem* item, const TvqTab& tab) { return true; }
  // Rows a form adds to the current tab's after the collection's own, as
  // (shown item, source item).
  virtual void FillTabItems(const TvqTab& tab, std::vector<TListRow>& rows) {}
  // A link row was made (or reused) for target on the current link tab; a
  // raise takes the row back and shows the error.
  virtual void LinkItemCreated(TReferentItem* row, TReferentItem* target) {}
  // After a change notification redrew the item (or found no row of it).
  virtual void ItemRedrawn(TReferentCollection* collection, TReferentItem* item) {}
  // Whether the tabs of the window show collection under parent (null:
  // asked for the tab set); inherited: whether there is a collection.
  virtual bool AcceptsTabCollection(TReferentCollection* parent, TReferentCollection* collection, bool inherited) {
    return inherited;
  }
  // The name of the add command's tool image; inherited is the window's.
  virtual std::string AddActionImageName(const TvqTab* tab, TClass cls, const std::string& inherited) {
    return inherited;
  }
  // The ident a new group of the window's tree takes; 0: the collection's next.
  virtual int32_t NewGroupIdent(TReferentCollection* collection, TClass cls, TReferentItem* parent) { return 0; }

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

  // --- inspection
  // The properties of the classes that show but may not be edited.
  virtual void FillReadOnlyProps(const std::vector<TClass>& classes, std::vector<std::string>& names) {}
  // More properties of the classes to hide, after the window's own (kind 0
  // the inspector, 1 the grid).
  virtual void AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) {}
  // Whether an item's generated properties linking into collection refNo
  // may show; the filter of the window's alias loading.
  virtual bool ShowRefProperty(TObject* object, int32_t refNo) { return true; }

  // --- views and the clipboard
  // Whether the form offers the overview command.
  virtual bool AllowOverview() { return true; }
  // Whether copy, cut and paste work in an area (1 tree, 2 item views).
  virtual bool AllowClipboard(int area) { return true; }
  // Whether the item view may show in that mode.
  virtual bool AllowedViewMode(TvqViewMode mode) { return true; }

  // --- drops
  // Where dragged items land on target group: 1 as its children, 2 beside it, 0 no move.
  virtual int GetDropPlacement(TReferentItem* target, const std::vector<TReferentItem*>& dragged, int inherited) {
    return inherited;
  }
  // Whether a drop of the dragged items on target (a node's group or a
  // row's item; null: none) is the form's own; onTree for the tree.
  virtual bool AcceptsExternalDrop(bool onTree, const std::vector<TReferentItem*>& dragged, TReferentItem* target) {
    return false;
  }
  // Carries the form's own drop out; answers how many items it made.
  virtual int DropExternalItems(const std::vector<TReferentItem*>& items, TReferentItem* target) { return 0; }
  // A link drop put dragged's ident into target's link property propName.
  virtual void LinkDropped(TReferentItem* target, TReferentItem* dragged, const std::string& propName) {}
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

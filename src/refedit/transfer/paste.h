// Copy, cut and paste of an editor window's groups (tree) and items (list,
// grid, buttons) through the program's copy-paste processor: which of the
// four commands show and are enabled, the rule that decides whether an item
// may be pasted under a group, and the paste itself (new items from a copy,
// a new parent for a cut). GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "refedit/commands/addcommands.h"

namespace vq {

class TReferentItem;
class TfmRefEdit;
class TvqCopyPasteProcessor;
struct TvqTab;

// The lock bits the paste rule reads (GetItemLockFlags).
enum : uint8_t {
  lkSameLevel = 0x04,  // no groups of its own level under it
  lkChildren = 0x08,   // no items one level down under it
  lkNoCut = 0x20,
  lkNoCopy = 0x40,
};

// The item has a parent with lock bit 8: its main parent when it has one,
// else its parent in each classifier over its collection; a parent of the
// item's own collection does not count.
bool IsHeldByLockedParent(TReferentItem* item);

// What the paste rule asks of one item and the target group.
struct TPasteItemFacts {
  uint8_t Mode = 1;  // 1 copy, 2 cut
  // The item (and its collection) exist; in the recycle bin it has a Status.
  bool Present = true;
  // With subitems the item must be a group (its collection a classifier).
  bool WithSubItems = false;
  bool ItemIsGroup = false;
  // The item suits the tab (shown there, its collection or a linked one), or
  // the tree (the target's collection or one of its child collections,
  // above the tree's deepest level).
  bool Suits = true;
  // The tree levels of the item's collection (or the tab's) and of the target's.
  int Level = 1;
  bool HasTarget = true;
  int TargetLevel = 0;
  uint8_t TargetLocks = 0;
  bool TargetInClassifier = true;
  bool TargetIsRoot = false;
  bool TargetUsable = true;
  // The target is the item or lies below it (a group into itself).
  bool TargetBelowItem = false;
  // The item's parent in the target's classifier.
  bool TargetIsParent = false;
  uint8_t ParentLocks = 0;
  uint8_t ItemLocks = 0;
  bool ItemUsable = true;
  // The items take their parents from a level of the target's classifier.
  bool ParentLevelInTarget = false;
  bool CollectionAllowAdd = true;
  bool AllowDropOnRoot = true;
  bool AllowMoveItem = true;
};
bool PasteItemAllowed(const TPasteItemFacts& f);

class TRefEditClipCommands {
 public:
  TRefEditClipCommands(TfmRefEdit& window, TvqCopyPasteProcessor& processor);

  // The states for the focused area; textEnabled is the state of the text
  // command standing in outside the tree and the item views.
  TCommandState CopyState(TvqArea area, bool textEnabled = false);
  TCommandState CutState(TvqArea area, bool textEnabled = false);
  // Paste and "Paste with &subitems".
  TCommandState PasteState(TvqArea area, bool withSubItems, bool textEnabled = false);

  // Copy (kind 1) or cut (kind 2) of the area's selection; false when the
  // command is not enabled.
  bool Copy(TvqArea area);
  bool Cut(TvqArea area);
  // Pastes the processor's items into the area; answers how many were
  // pasted, -1 when the command was not enabled or the user kept the
  // search of the find panel (asked first while it filters the rows).
  int Paste(TvqArea area, bool withSubItems);

  // Whether item may be pasted: the tab is the current tab for the item
  // views, null for the tree; mode 1 copy, 2 cut; target null for none.
  bool CanPasteItem(TReferentItem* item, TvqTab* tab, bool withSubItems, uint8_t mode, TReferentItem* target);
  // The group a paste goes to: the one selected group (the classifier's root
  // for an empty entry); null unless exactly one is selected.
  TReferentItem* TargetGroup();

 private:
  const std::vector<TReferentItem*>& Selection(TvqArea area);
  // The tab and target group of a paste into the area.
  bool PasteTarget(TvqArea area, TvqTab*& tab, TReferentItem*& target);

  TfmRefEdit& window_;
  TvqCopyPasteProcessor& processor_;
};

}  // namespace vq

// The add, delete, recycle-bin and recover commands of an editor window:
// which of them show and which are enabled for the focused area and the
// selection, the hand-over of a command started by "Ins" to the area that
// has the focus, and the parent a new item gets. The states are worked out
// again only after the selection, the focus or the clipboard changed (the
// view asks from a short timer), never on every idle moment. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refedit/window/refedittypes.h"
#include "rtl/forward.h"

namespace vq {

class TClassifier;

class TObject;
class TReferentCollection;
class TReferentItem;
class TfmRefEdit;

// A selected group as the group area's add rule sees it.
struct TAddGroupFacts {
  // The root of the editor's classifier.
  bool Root = false;
  // Its classifier holds the command's collection among its leaves (or it
  // is the group's own collection under a child mode).
  bool Holds = false;
  // The command's collection is the group's own.
  bool OwnCollection = false;
  uint8_t LockFlags = 0;
};

// What an add command's state depends on.
struct TAddActionFacts {
  bool InToolbar = false;
  TvqArea Focused = TvqArea::None;
  bool CurrentTabEnabled = true;
  // The levels of the command's collection and of the current tab's in the
  // classifier (0 the classifier itself, -1 outside it).
  int Level = 1;
  int CurrentLevel = 1;
  int TreeDepth = 2;
  bool FlatTree = false;
  bool HasTree = true;
  std::vector<TAddGroupFacts> Groups;  // the selected groups
  // The command belongs to the current tab and its class to the tab's.
  bool Suits = false;
  bool ChildMode = false;
  bool LinkTab = false;
  // The tab's items take their parent group from the classifier.
  bool ParentFromClassifier = false;
  bool Overview = false;
  bool AllowAddInOverview = false;
  bool CollectionAllowAdd = true;
  // AddedMode is none or the modified mode.
  bool AddedModeFits = true;
  bool Copying = false;
  bool CopyClassMatches = false;
  bool ReadOnly = false;
  bool RecycleBin = false;
  bool InspectorEditing = false;
};

// The area a command works in: the focused one, but a tool-bar command on
// an enabled current tab adds items on the tab's level and groups above it.
TvqArea AddActionArea(const TAddActionFacts& f);
void AddActionState(const TAddActionFacts& f, bool& visible, bool& enabled);
// The facts of a command in the window as it stands; sets the command's
// copy source ("New (as copy)") and the group that receives new items.
TAddActionFacts AddActionFactsOf(TfmRefEdit& window, TvqAddAction& action);

// A command's caption, hint and state.
struct TCommandState {
  std::string Caption;
  std::string Hint;
  bool Visible = false;
  bool Enabled = false;
  bool Checked = false;
};

// What Delete's state depends on: the selection of the focused area.
struct TDeleteActionFacts {
  TvqArea Focused = TvqArea::None;
  int Tag = 0;  // 1: shown in the recycle bin too
  bool RecycleBin = false;
  bool ReadOnly = false;
  bool InspectorEditing = false;
  // Deleting only removes references ("&Remove").
  bool RemovesReferences = false;
  // The collections allow deleting (every selected group's, or the tab's).
  bool Allowed = true;
  bool TabEnabled = true;
  // Every selected row item is of the tab's collection.
  bool AllInTab = true;
  bool AnyNew = false;
  int Count = 0;
  // A protected preset (lock flag 10 hex), a parent group closed to
  // children (08 hex), a Status the user may not edit.
  bool AnyProtected = false;
  bool AnyParentLocked = false;
  bool AnyStatusLocked = false;
};
TCommandState DeleteActionState(const TDeleteActionFacts& f);
// "&Recycle Bin": shown when a collection of the window has a Status.
TCommandState RecycleActionState(bool allowed, bool on);
// "&Recover": in the recycle bin for the tree or the item view, enabled
// when a selected object is deleted.
TCommandState RecoverActionState(bool recycleBin, TvqArea focused, bool anyDeleted);

// The states of a window's commands and the runs of those the view only
// forwards. The window keeps one (TfmRefEdit::Commands); more may follow
// the same window, each told when the states are stale.
class TRefEditCommands {
 public:
  explicit TRefEditCommands(TfmRefEdit& window);
  ~TRefEditCommands();
  TRefEditCommands(const TRefEditCommands&) = delete;
  TRefEditCommands& operator=(const TRefEditCommands&) = delete;

  // The window's add commands (TfmRefEdit::AddActions).
  const std::vector<std::unique_ptr<TvqAddAction>>& AddActions() const;

  // --- what the states follow; each marks them stale
  void SetFocusedArea(TvqArea area);
  TvqArea FocusedArea() const;
  void SetInspectorEditing(bool on);
  void ClipboardChanged() { Invalidate(); }
  void Invalidate() { stale_ = true; }
  // Works the states out again when stale; false when nothing was stale.
  bool Update();
  // How often the states were worked out.
  int Updates() const { return updates_; }

  const TCommandState& DeleteState() const { return delete_; }
  const TCommandState& RecycleState() const { return recycle_; }
  const TCommandState& RecoverState() const { return recover_; }
  // The browse-mode commands: usual, groups with subtrees, overview.
  const TCommandState& UsualModeState() const { return modes_[0]; }
  const TCommandState& GroupModeState() const { return modes_[1]; }
  const TCommandState& ScanModeState() const { return modes_[2]; }
  // Runs a browse-mode command (0 usual, 1 groups, 2 overview) after the
  // pending changes are sent; false when refused or not enabled.
  bool ExecuteModeCommand(int command);

  // "&Save" and "Un&do": something is pending in a window that may be
  // edited. Worked out on each call, as pending edits change with every typed value.
  bool SaveEnabled() const;
  // "Activate" and "Deactivate": anything selected in a window that may be edited.
  bool StatusChangeEnabled() const;
  // The selection of the focused area: the groups for the tree, else the rows' items.
  std::vector<TReferentItem*> FocusedSelection() const;
  // Delete and Recover of the focused selection; false when nothing was done.
  bool ExecuteDelete();
  bool ExecuteRecover();
  // Switches the recycle bin after the pending changes are sent; false when refused.
  bool ExecuteRecycleBin(bool on);
  // "Re&fresh": the pending changes sent, the tree and the rows drawn again; false when refused.
  bool ExecuteRefresh();

  // Runs an add command through the window (TfmRefEdit::ExecuteAddAction);
  // the states are stale after it. The created item, or null.
  TReferentItem* ExecuteAddAction(TvqAddAction& action);

 private:
  TDeleteActionFacts DeleteFacts();

  TfmRefEdit& window_;
  // Its place among the window's listeners to stale states.
  int listener_ = 0;
  bool stale_ = true;
  int updates_ = 0;
  TCommandState delete_;
  TCommandState recycle_;
  TCommandState recover_;
  TCommandState modes_[3];
};

// The level of a collection below the classifier: 0 for the classifier, 1
// for its leaves, and so on through nested classifiers; -1 outside it.
int CollectionLevel(TObject* classifier, TReferentCollection* collection);
// The classifier below classifier (itself included) whose leaf collections
// hold collection, searched depth first; null outside it or for the
// classifier's own collection.
TClassifier* CollectionHolder(TObject* classifier, TReferentCollection* collection);

}  // namespace vq

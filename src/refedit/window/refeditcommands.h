// The editor window's command set: its add commands (two for each class it
// can make, one for the menus and one for the tool bar), the area that has
// the focus, which the commands work in, and whether the inspector is
// editing a value meanwhile; the commands' states, the hand-over of a
// command started by "Ins" to the focused area, and running them; and the
// opener of the history window that "&History..." uses. The
// window owns one and gives it what it needs of the window
// (IRefEditCommandHost); forms that customise a command refine the policy's
// UpdateAddAction or ExecuteAddAction, which default to the set's. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class IRefEditCommandHost;
class TRefEditTransfer;
class TReferentItem;
class TUserDialogs;
class TvqAddAction;
struct TvqTab;
enum class TvqArea : uint8_t;

// Opens the history window of an object through the window's dialogs.
using TItemHistoryOpener = std::function<void(TUserDialogs& dialogs, TObject* object)>;

class TRefEditCommandSet {
 public:
  TRefEditCommandSet(IRefEditCommandHost& host, TRefEditTransfer& transfer);
  ~TRefEditCommandSet();
  TRefEditCommandSet(const TRefEditCommandSet&) = delete;
  TRefEditCommandSet& operator=(const TRefEditCommandSet&) = delete;

  // The add command's caption: "Add" on a link tab, else "New", or "New (as
  // copy)" when copying; then the class caption ("<unknown>" when empty).
  static std::string AddActionCaption(bool linkTab, bool asCopy, const std::string& classCaption);

  // --- what the states follow; a change marks them stale
  // Who keeps states of the commands (the window's own, a test's) hears
  // when they are stale; the id takes the listener off again.
  int AddStaleListener(std::function<void()> listener);
  void RemoveStaleListener(int id);
  void MarkStale();
  TvqArea FocusedArea() const { return focusedArea_; }
  void SetFocusedArea(TvqArea area);
  bool InspectorEditing() const { return inspectorEditing_; }
  void SetInspectorEditing(bool on);

  // --- history
  // The history window's opener: ShowItemHistory where the program keeps
  // item history (InstallItemHistory before the window is made), else none,
  // and "&History..." stays hidden. A test passes its own.
  const TItemHistoryOpener& HistoryOpener() const { return historyOpener_; }
  void SetHistoryOpener(TItemHistoryOpener open);

  // --- add commands
  // The add commands, made with the tabs: two (menus, then tool bar) for
  // each class of the class filter (the collection's class without one)
  // of the classifier's groups in a window with tree, then of every tab
  // without parent tab on a level above the tree's depth whose new items
  // either need no owner (TabOffersCreate) or can have one chosen.
  const std::vector<std::unique_ptr<TvqAddAction>>& AddActions() const { return addActions_; }
  // Makes the add commands again for the window's classifier and tabs.
  void BuildAddActions();
  // The window's own answers for the policy's rules of the same names: the
  // tool image, and the command's area, caption, copy source, parent group
  // and state for the focused area and the selection.
  std::string AddActionImageName(const TvqTab* tab, TClass cls) const;
  void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled);
  // Runs an add command when its state allows. Started by "Ins" in another
  // area than the focused one, the focused area's commands are tried first
  // in list order and the first that creates ends it. On a link tab the
  // user picks the items to link; on a tab that does not offer creation,
  // the owner (a cancel makes nothing). The first created item (a link
  // tab's shown item), or null.
  TReferentItem* ExecuteAddAction(TvqAddAction& action);

 private:
  // Runs the command when its (fresh) state allows: a group, or the
  // current tab's items; the inspector then takes the focus.
  TReferentItem* RunAddAction(TvqAddAction& action);
  // The tab's items name a parent collection with a chooser form to pick an owner from.
  bool TabOwnerChoosable(const TvqTab& tab) const;

  IRefEditCommandHost& host_;
  TRefEditTransfer& transfer_;
  std::vector<std::unique_ptr<TvqAddAction>> addActions_;
  TvqArea focusedArea_;
  bool inspectorEditing_ = false;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  TItemHistoryOpener historyOpener_;
  int nextListener_ = 0;
};

}  // namespace vq

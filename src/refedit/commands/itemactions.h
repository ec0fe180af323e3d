// The commands of an editor window that act on its selection without
// editing it: the item-actions submenu built from the registered item
// actions (sorted by class depth, one command per action and sub-action),
// the gate every command passes, History, the default-property command,
// the export commands' states, activation and deactivation, and the context
// help. Headless; the view makes its actions from these. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/commands/addcommands.h"
#include "refedit/window/refeditreg.h"
#include "rtl/hook.h"

namespace vq {

class TfmRefEdit;
class TReferentItem;
enum class TvqArea : uint8_t;

// The default property of an object's class; empty without one.
inline Hook<std::string(TObject* object)> DefaultPropertyHook{[](TObject*) { return std::string(); }};
// Shows the help of a context number in the help file named; the default
// opens "help/<context>.html" beside the program when it is there, else
// writes a log line.
void DefaultShowHelp(const std::string& helpFile, int32_t context);

// The gate before every command of the window: Undo and the two paste
// commands always run; any other runs only when the window can give up its
// pending changes (message 1428).
bool RefEditCommandGate(TfmRefEdit& window, std::string_view commandName);

// One command made for an item action (SubAction 0) or one of its
// sub-actions (SubAction i + 1).
struct TItemActionCommand {
  TRefEditActionCommon* Action = nullptr;
  // "a<class>at<index as 8 hex digits>" for an action, "a<class><i>" for
  // sub-action i; the first caption "c<class>" ("c<class><i>").
  std::string Name;
  // The submenu it is linked in: empty for the item-actions submenu, else
  // "bi" and the name of the action's command.
  std::string Parent;
  // Where it is placed: 1 tree menu, 2 list menu, 4 tool bar, 8 begins a
  // group, 0x10 a submenu.
  uint8_t Flags = 0;
  int32_t Tag = 0;
  TCommandState State;
};

class TRefEditItemActions {
 public:
  explicit TRefEditItemActions(TfmRefEdit& window);
  ~TRefEditItemActions();
  TRefEditItemActions(const TRefEditItemActions&) = delete;
  TRefEditItemActions& operator=(const TRefEditItemActions&) = delete;

  // Collects the registered actions for the window's form class, class
  // filter, classifier and leaf collections and link sources, sorts them by
  // the depth of the class they were found for (below TReferentItem; a class
  // outside it counts -1) and makes their commands. Once per window.
  void Build();
  const std::vector<TItemActionCommand>& Commands() const { return commands_; }
  TItemActionCommand* Find(std::string_view name);

  // The info record as an update or execute of the command fills it.
  TRefEditActionInfo& FillInfo(int32_t tag, TvqArea area);
  // An action applies when it supports the window's form, or the class of
  // every selected item; then its own update runs. The command's state follows.
  void Update(TItemActionCommand& command, TvqArea area);
  // Runs the command's action (the gate is the caller's).
  void Execute(TItemActionCommand& command, TvqArea area);
  // "Actions (%d items selected)" for the submenu.
  TCommandState SubmenuState(TvqArea area);

  // The depth of a class below TReferentItem (0 for it), -1 outside it.
  static int ClassDepth(TClass cls);

 private:
  TfmRefEdit& window_;
  TRefEditActionInfo info_;
  std::vector<TItemActionCommand> commands_;
  bool built_ = false;
};

// --- the window's other commands

// "&History...": visible when the window's command set has a history
// opener; enabled for exactly one selected object that was saved.
TCommandState HistoryState(TfmRefEdit& window, const std::vector<TReferentItem*>& selection);
// Opens the history of the first selected object with the window's opener
// once the window sent its pending changes; false when it did not.
bool RunHistory(TfmRefEdit& window, const std::vector<TReferentItem*>& selection);

// "Edit property %s..." for the default property of the one selected item.
// The caption is worked out again only when the item's class changes.
class TDefaultPropertyCommand {
 public:
  TCommandState Update(TfmRefEdit& window);
  // Focuses the property's row in the window's inspector; true when the
  // row is focused and may be edited.
  bool Execute(TfmRefEdit& window);
  const std::string& PropertyName() const { return property_; }

 private:
  TClass class_ = nullptr;
  std::string property_;
  TCommandState state_;
};

// "&Export", "Export to &Excel" and "Export to &XML": shown in the table
// view only, the two enabled when the grid holds an object.
TCommandState ExportState(const char* caption, bool gridShown, int gridObjects);

// Ctrl+B and Ctrl+N: the Status of the selection in the area becomes
// active (or inactive), each object posted by itself; objects that cannot
// have it changed are passed over, failed ones stay as they were and one
// message ("Items with errors were not changed.") reports them. Answers
// how many objects were changed.
int ChangeItemsStatus(TfmRefEdit& window, TvqArea area, bool activate);

// The help of the window: "vq7.chm", and the context number: the reference
// number of the first selected group's collection (the classifier's without
// groups) times 10 in the tree, the current tab's collection's elsewhere.
std::string RefEditHelpKeyword();
int32_t RefEditHelpContext(TfmRefEdit& window, TvqArea area);
// Serves help commands 1 and 13 only; false for others.
bool ShowRefEditHelp(TfmRefEdit& window, TvqArea area, int command = 1);

}  // namespace vq

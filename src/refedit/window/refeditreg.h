// The two process-wide registries of the reference editor: which editor form
// edits items of a class (filled by every editor unit at start-up, asked by
// link editors, the chooser and the main frame), and the item actions the
// editor offers in its item-actions submenu. Filled before the first window
// opens, read-only afterwards. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TfmRefEdit;
class TClassifier;
class TReferentItem;
class TUserDialogs;

// An editor form class: its name and its constructor, which takes the
// dialogs of whoever opens the window (a menu command, an editor, another
// window). Compared by address.
struct TRefEditFormClassInfo {
  std::string_view Name;
  TfmRefEdit* (*Create)(TUserDialogs& dialogs);
};
using TRefEditFormClass = const TRefEditFormClassInfo*;

// The class record of form T (needs a constructor from the dialogs and T::kFormName).
template <class T>
TRefEditFormClass RefEditFormClassOf() {
  static const TRefEditFormClassInfo info{T::kFormName,
                                          [](TUserDialogs& dialogs) -> TfmRefEdit* { return new T(dialogs); }};
  return &info;
}

// Mode bits of a registration: 1, 2 and 4 are the modes a form serves (7 all
// of them); 2 shows a given item, 4 chooses items for a link. 8 in a query
// means any mode and is never stored.
inline constexpr uint8_t kRefEditModeAll = 7;
inline constexpr uint8_t kRefEditModeShow = 2;
inline constexpr uint8_t kRefEditModeChoose = 4;
inline constexpr uint8_t kRefEditModeAny = 8;

// Appends a registration; a class may be registered more than once, the
// first registration is the one found.
void RegisterEditorForm(TClass itemClass, TRefEditFormClass formClass, uint8_t modeMask);
// The form of the first registration of exactly that item class when its
// mask serves mode (or mode has bit 8); otherwise, asked again with bit 8,
// that same form. Null for a class never registered (a subclass of a
// registered class is not found).
TRefEditFormClass FindRefEditFormClass(TClass itemClass, uint8_t mode);
// Forgets every registration (program end; tests).
void ClearEditorForms();

// The keyboard's shift state when a command runs: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
uint32_t KeyboardShiftState();

// What an item action is asked about and runs on, filled by the editor
// before every update or execute.
struct TRefEditActionInfo {
  TfmRefEdit* Owner = nullptr;
  // The dialogs of the window that fills the info: an action asks the user
  // through them (UserDialogs). Null: nobody answers.
  TUserDialogs* Dialogs = nullptr;
  uint32_t Shift = 0;
  TClassifier* Classifier = nullptr;
  std::vector<TReferentItem*> Items;
  std::vector<TReferentItem*> Groups;
  // 1 groups (tree area), 2 items (item view area).
  uint8_t Area = 0;
  bool Enabled = false;
  bool Visible = false;
  std::string Hint;
  std::string Caption;
  // Low word: the action's index in the global list; high word: the
  // 1-based number of a sub-action, 0 for the action itself.
  int32_t Tag = 0;

  // Dialogs, or unattended ones (every question no, every choice cancelled) without them.
  TUserDialogs& UserDialogs() const;
};

// An item action. Actions are created once, registered once and live until
// the program ends.
class TRefEditActionCommon {
 public:
  // Flags bits.
  enum : uint8_t { afGroups = 0x01, afItems = 0x02, afEither = 0x04, afSubMenu = 0x10, afProxy = 0x20 };

  TRefEditActionCommon() = default;
  virtual ~TRefEditActionCommon();
  TRefEditActionCommon(const TRefEditActionCommon&) = delete;
  TRefEditActionCommon& operator=(const TRefEditActionCommon&) = delete;

  virtual uint8_t Flags() const { return 0; }
  // Fills Caption, Hint, Enabled and Visible for the selection.
  virtual void UpdateInfo(TRefEditActionInfo& info) {}
  virtual void Execute(TRefEditActionInfo& info) {}
  // Creates the sub-actions (AddSubAction) when they are first counted.
  virtual void BuildSubActions() {}
  // Whether the sub-actions built are out of date: they are then built anew.
  virtual bool SubActionsStale() { return false; }
  // The item classes the action applies to; none by default.
  virtual std::vector<TClass> GetItemClasses() const { return {}; }
  // Whether the action is bound to an editor form class (by its name); none by default.
  virtual bool SupportsForm(std::string_view formClassName) const { return false; }
  // The action's class name, which names its commands.
  virtual std::string_view ActionClassName() const { return "TRefEditActionCommon"; }

  // Appends the action to the global list; an action already there fails
  // the assertion "RefEditAction already registered".
  void Register();
  // The position in the global list, -1 before Register.
  int32_t Index() const { return index_; }
  // Whether cls inherits from one of GetItemClasses; matched gets the first
  // such class (null otherwise).
  bool SupportsClass(TClass cls, TClass* matched = nullptr) const;
  // Sub-actions are not owned.
  void AddSubAction(TRefEditActionCommon* action);
  int32_t SubActionCount();
  TRefEditActionCommon* SubAction(int32_t index);
  // Flags 0x10 and 0x20 with exactly one sub-action: the action stands for it.
  bool IsSingleSubActionProxy();
  // Flags without 0x10 for a single-sub-action proxy.
  uint8_t EffectiveFlags();
  // The sub-action that the info's Tag high word names, null for 0.
  TRefEditActionCommon* FindSubAction(const TRefEditActionInfo& info);
  // The editor's entry points; actions override UpdateInfo and Execute.
  void RunUpdate(TRefEditActionInfo& info);
  void RunExecute(TRefEditActionInfo& info);
  template <class F>
  static void ForEachItem(const std::vector<TReferentItem*>& items, F&& proc) {
    for (TReferentItem* item : items) proc(item);
  }

 private:
  friend void ClearRefEditActions();
  int32_t index_ = -1;
  std::unique_ptr<std::vector<TRefEditActionCommon*>> subActions_;
};

// The global action list, in registration order; actions are not owned.
const std::vector<TRefEditActionCommon*>& GetRefEditActions();
// The action at index, null outside the list.
TRefEditActionCommon* RefEditActionAt(int32_t index);
// Empties the list (program end; tests).
void ClearRefEditActions();

}  // namespace vq

// What an editor form decides in its window, in parts by the part of the
// window each serves: its tabs, the rows it lists, what it makes and lets
// move, what it deletes and recovers, what the inspector shows, the views
// and clipboard it allows, and its drops; the rules a form customises,
// apart from the window's mechanics. A form that has rules of its own holds
// a rules object (TFormRules) that refines the parts it needs; every rule
// defaults to the window's own answer, passed in as inherited where the
// window works it out, else given by the default here, which a form that
// refines it calls. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "refedit/window/refeditrows.h"
#include "rtl/forward.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TfmRefEdit;
class TvqAddAction;
class TvqPropertyEditor;
struct TCommandState;
struct TvqTab;
enum TvqArrangeStyle : uint8_t;

// The tabs of the window: which it shows, for which groups, and what happens when they change.
class IRefEditTabPolicy {
 public:
  virtual ~IRefEditTabPolicy() = default;

  // Tabs a form adds after those of its collections (or in their place).
  virtual void AddTabs(std::vector<TvqTab>& tabs) {}
  // A tab of a collection was made, before the form's own tabs are added.
  virtual void SetupTab(TvqTab& tab) {}
  // A tab's state for the selected groups: with several groups each alone
  // must show (and enable) it as well.
  virtual void GetTabState(const TvqTab& tab, const std::vector<TReferentItem*>& groups, bool& visible, bool& enabled);
  // Whether the tab applies to any of the groups (none: the classifier).
  virtual bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups);
  // The tab's collection is a leaf of the group's classifier (the window's for null).
  virtual bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group);
  // The current tab changed (a switch, or UpdateTabs giving way); previous
  // is -1 when there was none.
  virtual void TabSwitched(int previous) {}
  // The form's own steps before the window shows.
  virtual void PrepareShow() {}

  // Whether the tabs of the window show collection under parent (null:
  // asked for the tab set); inherited: whether there is a collection.
  virtual bool AcceptsTabCollection(TReferentCollection* parent, TReferentCollection* collection, bool inherited) {
    return inherited;
  }

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// The rows the item views list: which items, in which order, with which caption and image.
class IRefEditRowPolicy {
 public:
  virtual ~IRefEditRowPolicy() = default;

  // Whether an item lists at all.
  virtual bool ItemVisible(TReferentItem* item) { return true; }
  // Whether a row shows: rowItem is the link's target on a tab that shows targets.
  virtual bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) { return true; }
  // Orders the rows of the current tab for the arrange style (priorityKey
  // is set for a priority collection); false leaves it to the window.
  virtual bool SortItems(std::vector<TListRow>& rows, TvqArrangeStyle style,
                         const std::function<int64_t(TReferentItem*)>& priorityKey) {
    return false;
  }
  // The key of the item's image in the common images; empty: the item's own.
  virtual std::string GetItemImageName(TReferentItem* item) { return {}; }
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

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// Making and moving items: what the window makes where, with which ident and owner, and its add commands.
class IRefEditMakePolicy {
 public:
  virtual ~IRefEditMakePolicy() = default;

  // Whether the window makes items of cls (null: the tab's) in collection.
  virtual bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) { return true; }
  // An item or group the window just made (a new one or a copy), before it shows.
  virtual void ItemCreated(TReferentItem* item) {}
  // Whether item may leave parent for newParent (flag 0 move, 1 copy).
  virtual bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) {
    return true;
  }
  // Whether add commands work on the tab in overview mode.
  virtual bool AllowAddInOverview(const TvqTab& tab) { return false; }
  // Whether a tab's new items need no owner chosen by the user: the tab's
  // items have no parent collection, or the window's classifier is it.
  virtual bool TabOffersCreate(const TvqTab& tab);
  // The owner of a new item on a tab that does not offer creation: the
  // user picks one item of the parent collection of the tab's items, with
  // the form of its class (mode 4) filtered by AcceptOwnerCandidate; null
  // when cancelled or when there is nothing to pick from.
  virtual TReferentItem* GetTabRootItem(const TvqTab& tab);
  // Whether an item may be picked as the owner of a new item.
  virtual bool AcceptOwnerCandidate(TReferentItem* item) { return true; }
  // The command's area, caption, copy source, parent group and state for
  // the focused area and the selection: the window's command set's.
  virtual void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled);
  // Runs the command through the window's command set; the first created
  // item, or null.
  virtual TReferentItem* ExecuteAddAction(TvqAddAction& action);

  // The item caption an add command names after its verb ("New <caption>");
  // inherited is the class's caption.
  virtual std::string AddActionClassCaption(const TvqTab* tab, TClass cls, const std::string& inherited) {
    return inherited;
  }
  // The name of the add command's tool image; inherited is the window's.
  virtual std::string AddActionImageName(const TvqTab* tab, TClass cls, const std::string& inherited) {
    return inherited;
  }
  // The ident a new group of the window's tree takes; 0: the collection's next.
  virtual int32_t NewGroupIdent(TReferentCollection* collection, TClass cls, TReferentItem* parent) { return 0; }

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// Deleting and recovering items.
class IRefEditDeletePolicy {
 public:
  virtual ~IRefEditDeletePolicy() = default;

  // Whether Delete only removes references ("&Remove").
  virtual bool DeleteRemovesReferences(bool inherited) { return inherited; }
  // The Delete command's state once the window worked it out.
  virtual void UpdateDeleteAction(TCommandState& state) {}
  // The form's own question before a deletion and its confirmation: false
  // abandons the deletion silently.
  virtual bool BeforeDeleteItems(const std::vector<TReferentItem*>& items) { return true; }
  // The Status a recovered item gets (a TRecordStatus).
  virtual int RestoreStatus(TReferentItem* item, int inherited) { return inherited; }

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// What the inspector and the grid show of the items, and what they let edit.
class IRefEditInspectPolicy {
 public:
  virtual ~IRefEditInspectPolicy() = default;

  // The objects the inspector shows: the window's inspected list. A form may
  // show objects that are no items (a module of a device tree).
  virtual std::vector<TObject*> GetInspectedObjects();
  // Whether a property shows where no object decides it.
  virtual bool ShowProperty(const std::string& name) { return true; }
  // Whether a property may be edited where no object decides it.
  virtual bool AllowEditProperty(const std::string& name) { return true; }
  // The patterns of properties the window hides, one a line (system parameter 292).
  virtual std::string HiddenPropPatternsText();
  // Whether a new item must be saved before the property's editor opens.
  virtual bool PropertyNeedsSavedItem(TvqPropertyEditor* editor, TReferentCollection* collection) { return false; }
  // The classes whose captions inspector and grid load besides those of
  // the shown items'; classes holds those already.
  virtual void FillClassesList(std::vector<TClass>& classes) {}
  // The editor options (eo... bits): the window's option mask's.
  virtual uint8_t GetEditorOptions();
  // The item help above the list, for forms that explain their items.
  virtual bool HasItemHelp() { return false; }
  virtual std::string GetItemHelp() { return {}; }
  // The properties of the classes that show but may not be edited.
  virtual void FillReadOnlyProps(const std::vector<TClass>& classes, std::vector<std::string>& names) {}
  // More properties of the classes to hide, after the window's own (kind 0
  // the inspector, 1 the grid).
  virtual void AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) {}
  // Whether an item's generated properties linking into collection refNo
  // may show; the filter of the window's alias loading.
  virtual bool ShowRefProperty(TObject* object, int32_t refNo) { return true; }

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// The views the window offers and what the clipboard may do in them.
class IRefEditViewPolicy {
 public:
  virtual ~IRefEditViewPolicy() = default;

  // Whether the form offers the overview command.
  virtual bool AllowOverview() { return true; }
  // Whether copy, cut and paste work in an area (1 tree, 2 item views).
  virtual bool AllowClipboard(int area) { return true; }
  // Whether the item view may show in that mode.
  virtual bool AllowedViewMode(TvqViewMode mode) { return true; }
  // The image of a sequence header: kind 1 the groups', 2 the items' in
  // their sequence editing mode.
  virtual int GetHeaderImageIndex(int kind) { return 0; }
  // The help topic of the focused area (itemsFocused: the item views);
  // inherited is the window's: its collection's number times 10.
  virtual int GetHelpContext(bool itemsFocused, int inherited) { return inherited; }
  // True when the form set Cut's enabled state for the list itself.
  virtual bool GetCutState(int area, const std::vector<TReferentItem*>& list, bool& enabled) { return false; }
  // The same for Copy.
  virtual bool GetCopyState(int area, const std::vector<TReferentItem*>& list, bool& enabled) { return false; }

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// Where drags land and which drops the form carries out itself.
class IRefEditDropPolicy {
 public:
  virtual ~IRefEditDropPolicy() = default;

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
  // Whether files dragged from outside the program may drop on the list.
  virtual bool AcceptsDroppedFiles() { return false; }
  // Files dropped on the list, local paths in the drop's order.
  virtual void DropFiles(const std::vector<std::string>& files) {}

 protected:
  // The window these rules are for; the defaults ask it for its own answers.
  TfmRefEdit& RuledWindow() const { return *window_; }

 private:
  friend class TfmRefEdit;
  TfmRefEdit* window_ = nullptr;
};

// Every part with the window's own answers: the rules of a form without
// rules of its own, and the base of a form's rules object.
class TRefEditRules : public IRefEditTabPolicy,
                      public IRefEditRowPolicy,
                      public IRefEditMakePolicy,
                      public IRefEditDeletePolicy,
                      public IRefEditInspectPolicy,
                      public IRefEditViewPolicy,
                      public IRefEditDropPolicy {
 public:
  TRefEditRules() = default;
  explicit TRefEditRules(TfmRefEdit&) {}
  TRefEditRules(const TRefEditRules&) = delete;
  TRefEditRules& operator=(const TRefEditRules&) = delete;
};

// The parts the window asks, each a form's or the window's own.
struct TRefEditPolicies {
  IRefEditTabPolicy* Tabs = nullptr;
  IRefEditRowPolicy* Rows = nullptr;
  IRefEditMakePolicy* Make = nullptr;
  IRefEditDeletePolicy* Delete = nullptr;
  IRefEditInspectPolicy* Inspect = nullptr;
  IRefEditViewPolicy* View = nullptr;
  IRefEditDropPolicy* Drop = nullptr;
};

// A form's rules object: Base's rules (a base form's, or TRefEditRules)
// refined for Form, which it installs in Form's window when made, over
// those of any base form. A form holds it as a member, so it lives exactly
// as long as the window.
template <class Form, class Base = TRefEditRules>
class TFormRules : public Base {
 public:
  explicit TFormRules(Form& form) : Base(form), form_(form) { form.SetRules(*this); }

 protected:
  Form& form_;
};

}  // namespace vq

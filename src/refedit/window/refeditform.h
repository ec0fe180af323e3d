// The reference editor window's headless controller: the collection or
// classifier it shows, one tab per collection (its tab set), the rows of the
// current tab and their selection (its row list), the inspection of the
// selected items, the pending edits (its edit session, locked on the server
// when the station locks on edit) that it sends as one transaction, and the
// change reports it queues and applies in batches; its deletion, paste and
// drops (its transfer) and its add commands with the focus they follow (its
// command set). Editor forms derive from it; their rules (tabs, rows,
// captions, making, moving, inspecting, adding, deleting, dropping) go
// through the parts of its rules (refeditpolicy.h); the few operations a form still overrides are its
// identity, its set-up and the steps a form replaces whole. A thin Qt view
// shows it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "inspector/base/objinspector.h"
#include "refedit/views/findpanel.h"
#include "refedit/views/itemviews.h"
#include "refedit/window/notifyqueue.h"
#include "refedit/window/panelwidths.h"
#include "refedit/window/refeditcommands.h"
#include "refedit/window/refeditpolicy.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditrows.h"
#include "refedit/window/refeditsession.h"
#include "refedit/window/refedittabs.h"
#include "refedit/window/refedittransfer.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TClassifier;
class TClassifierTreeSource;
class TInternalClassifier;
class TNamePatterns;
class TvqAddAction;
struct TCommandState;
enum class TvqArea : uint8_t;
class TfmRefEditComponent;
class TvqPropertiesStore;
class TvqObjectGrid;
class TvqAliases;
class TRefEditTemplateCommands;
class TRefEditCommands;
struct TResetFacts;
enum class TvqArea : uint8_t;
enum TvqGridEnterAction : std::uint8_t;

// A Yes/No question of the window (delete, recover) through the dialogs of
// the window or action it serves; true for Yes. The program's question form
// where those dialogs show windows, else their AskYesNo.
bool RefEditConfirm(TUserDialogs& dialogs, const std::string& text);

// The index of a tool image by its name in the program's common tool
// images; -1 without them (the shell binds its data module).
inline Hook<int(const std::string& name)> ToolImageIndexHook{[](const std::string&) { return -1; }};

// The window messages, as Qt custom event types of the same numbers.
enum : int {
  wmCanContinue = 1428,
  wmInspect = 1429,
  wmRedrawRows = 1430,
  wmChangesQueued = 1432,
  wmCutMarks = 1431,
  wmAllFormsNotify = 1433,
  wmSaved = 1435,
  // The interface language changed: the captions follow (as 1434 does).
  wmLanguageChanged = 9779,
  // The alternative data language was switched: the names follow.
  wmAltLanguageSwitched = 9780,
};

// Opens (or brings up) an editor form of that class (a usage form, the main
// editor of an item) and answers it; a window it makes asks the user through
// the opener's dialogs. The program opens it in its frame, the default in a
// window of its own.
TfmRefEdit* DefaultOpenRefEditForm(TRefEditFormClass formClass, TUserDialogs& dialogs);
inline Hook<TfmRefEdit*(TRefEditFormClass formClass, TUserDialogs& dialogs)> OpenRefEditFormHook{
    &DefaultOpenRefEditForm};

// The window's owner: the main frame, which counts the open windows of a form class.
class IRefEditOwner {
 public:
  virtual ~IRefEditOwner() = default;
  virtual int CountWindowsOfClass(const std::string& formClass) = 0;
};

class TfmRefEdit;

class TfmRefEdit {
 public:
  // The rules a form refines (refeditpolicy.h); a form with its own names them TRules too.
  using TRules = TRefEditRules;

  static constexpr const char* kFormName = "TfmRefEdit";
  // The smallest width of the tree panel, the list area and the right panel.
  static constexpr int kMinPanelWidth = 95;

  // The window asks the user through dialogs (its inspector's), which outlive it.
  explicit TfmRefEdit(TUserDialogs& dialogs);
  virtual ~TfmRefEdit();
  TfmRefEdit(const TfmRefEdit&) = delete;
  TfmRefEdit& operator=(const TfmRefEdit&) = delete;

  // The creation steps after the constructor: the lists, the store prefix,
  // InitForm. owner may be null; modal marks a chooser's store.
  void AfterConstruction(IRefEditOwner* owner = nullptr, bool modal = false);
  // The showing steps: caption, then the first tab and its rows.
  void FormShow();
  // Whether the window may close: only after a successful send.
  bool FormCloseQuery();

  virtual std::string FormClassName() const { return kFormName; }
  static void RegisterEditor(TClass itemClass, TRefEditFormClass formClass, uint8_t modeMask) {
    RegisterEditorForm(itemClass, formClass, modeMask);
  }

  // --- set-up, before the inherited InitForm
  // A collection or classifier; any other object fails the assertion
  // "TfmRefEdit.SetClassifier: illegal classifier specified".
  void SetClassifier(TObject* classifier);
  // The one collection of that reference number (waiting for its load).
  void SetCollectionNo(int32_t refNo);
  // The window without tree: one tab per collection, in the given order. An
  // element that is not a collection raises "<kind> is illegal variant type for instance".
  void SetCollections(const std::vector<TObject*>& collections);
  // A flat tree lists the groups without root and lines; a classifier
  // without root item gives one anyway.
  void SetFlatTree(bool on);
  bool IsFlatTree() const;
  // Whether the tree shows the classifier's root as its one top node. Until
  // set, InitForm shows it exactly when the tree is not flat; a change after
  // the window was created and shown redraws the tree.
  void SetShowRootNode(bool on);
  bool ShowRootNode() const { return showRoot_; }
  // The caption of the root's node in place of the root item's; empty: the item's.
  void SetRootNodeCaption(std::string caption);

  // --- the form's set-up: what it shows, and its caption
  virtual void InitForm();
  virtual void GetCaptionInfo(std::string& caption, int& imageIndex);
  void UpdateCaption();

  // --- the form's rules, in parts (refeditpolicy.h has their contracts);
  // callers ask a part directly (Policies().Rows->ItemVisible(item)).
  // A form with rules of its own hands its rules object over when it is
  // made (TFormRules does); each part it refines replaces the window's own,
  // the others keep theirs. The rules must outlive the window.
  template <class Rules>
  void SetRules(Rules& rules) {
    Install<IRefEditTabPolicy>(rules, policies_.Tabs);
    Install<IRefEditRowPolicy>(rules, policies_.Rows);
    Install<IRefEditMakePolicy>(rules, policies_.Make);
    Install<IRefEditDeletePolicy>(rules, policies_.Delete);
    Install<IRefEditInspectPolicy>(rules, policies_.Inspect);
    Install<IRefEditViewPolicy>(rules, policies_.View);
    Install<IRefEditDropPolicy>(rules, policies_.Drop);
  }
  const TRefEditPolicies& Policies() const { return policies_; }
  // The text of an item's row in the item views.
  std::string GetItemCaption(TReferentItem* item);
  // The properties of the classes to hide (kind 0 the inspector, 1 the
  // grid): the window's own, then the form's.
  void FillHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) {
    FillOwnHiddenProps(kind, classes, names);
    policies_.Inspect->AddHiddenProps(kind, classes, names);
  }
  // A change report of a shown collection, queued for the next batch. Forms
  // that show more than the window's rows extend it after the window's own.
  virtual void CollectionChanged(const TNotifyArgs& args);

  // --- usage form ("Open usage")
  // Declares the usage form of the items of classes (null entries left
  // out); caption is the plural noun of the hint, the first class's plural
  // caption when empty. Without a form or a class the declaration goes.
  void SetUsageForm(TRefEditFormClass formClass, const std::vector<TClass>& classes, const std::string& caption);
  // "Open usage conditions list of %s"; empty without a declaration.
  const std::string& UsageHint() const { return usageHint_; }
  // aUsage: visible, and then enabled, with a declaration that names classes.
  bool UsageVisible() const;
  // The selected item of exactly a declared class (not on the Properties
  // page); else the parent group of the first selected item that has one;
  // else (or on the Properties page) the first selected group of exactly a
  // declared class.
  void FindUsageTarget(TReferentItem*& item, TReferentItem*& group);
  // Opens the usage form and locates the target there: the item, or the
  // group when the item is missing or not located. Null when not visible.
  TfmRefEdit* ExecuteUsage();

  // --- caption, store
  const std::string& Caption() const { return caption_; }
  const std::string& IconName() const { return iconName_; }
  const std::string& StorePrefix() const { return storePrefix_; }
  // Chooser mode: 0 normal, 1 one item, 2 several; the class chosen.
  void SetModalSelect(uint8_t mode, TClass cls) {
    modalSelect_ = mode;
    chooserClass_ = cls;
  }
  uint8_t ModalSelect() const { return modalSelect_; }
  TClass ChooserClass() const { return chooserClass_; }
  // What a chooser admits besides the class (none: everything).
  std::function<bool(TReferentItem*)> ChooseFilter;
  // What OK of a chooser takes: the selected rows when they are of the
  // chooser class and admitted, else the selected groups when they are
  // (a chooser of the tree's groups, a role in the employees' window).
  std::vector<TReferentItem*> ChooserSelection() const;
  // aOK of a chooser.
  bool OkEnabled() const;
  void SetRecycleBin(bool on) { recycleBin_ = on; }
  bool RecycleBin() const { return recycleBin_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool ReadOnly() const { return readOnly_; }
  void SetEditAllowed(bool on) { editAllowed_ = on; }
  void SetOptionMask(uint8_t mask) { optionMask_ = mask; }
  uint8_t OptionMask() const { return optionMask_; }

  // --- tabs and rows
  // The tabs and the current one.
  TRefEditTabs& TabSet() { return tabSet_; }
  const TRefEditTabs& TabSet() const { return tabSet_; }
  // Tree and list drawn again, keeping the selected groups that remain.
  void RedrawEditor() {
    if (tree_)
      RedrawTree();
    else
      drawListItems();
  }
  // Switching: refused when the pending edits fail to send.
  bool SelectTab(int index);
  // The tabs' states for the selected groups, giving way to the first
  // available tab; forms that keep their own tab state extend it.
  virtual void UpdateTabs();
  // The row list fills the current tab's rows again; the selection keeps
  // only listed items and the view follows.
  void drawListItems();
  // The row list with its selection, its find panel and its browse, arrange and view modes.
  TRefEditRows& Rows() { return rows_; }
  const TRefEditRows& Rows() const { return rows_; }
  // Selects (or deselects) rows as the list does; a failed send keeps the
  // old selection (false) and redraws the rows.
  bool SelectRows(const std::vector<int>& rows, bool selected);
  // Shows the item: the group that holds it selected in the tree (found
  // through the collection level that holds the item), its tab current, its
  // row selected alone and scrolled into view; an item of the classifier's
  // first level (or outside it) is selected as a group. False when the item
  // was not selected.
  virtual bool LocateItem(TReferentItem* item);
  // The focused row, record or button of the shown view made visible (the
  // view's OnScrollSelectionIntoView).
  void ScrollSelectionIntoView() {
    if (OnScrollSelectionIntoView) OnScrollSelectionIntoView();
  }
  std::function<void()> OnScrollSelectionIntoView;

  // --- tree, orders and view mode
  // The collection or classifier the window shows.
  TObject* Classifier() const { return classifier_; }
  // The classifier tree of a window over a classifier; null without tree.
  TvqClassTree* Tree() { return tree_.get(); }
  // Selects the tree's groups and lists their items; refused (false, the old
  // groups kept) when the pending edits fail to send. Recorded in the group history.
  bool SelectGroups(const std::vector<TReferentItem*>& groups);
  const std::vector<TReferentItem*>& SelectedGroups() const;
  const TGroupHistory& History() const { return history_; }
  bool PreviousGroups();
  bool NextGroups();
  // Subitems of sub-groups too ("Include Subtrees").
  void SetIncludeSubtrees(bool on);
  // Overview mode: the rows are every item of the tab's collection,
  // whatever the selected groups.
  void SetOverviewMode(bool on);
  // Sets the mode after a successful send (false otherwise, the mode kept),
  // lists the rows again and selects the first selected item again.
  bool SetBrowseMode(TBrowseMode mode);
  bool NoTree() const { return noTree_ || !tree_; }
  // Opens (or closes) the find panel with the text and lists the rows again.
  void SetFindFilter(bool active, const std::string& text);
  // Shows the find panel, whose text filters the rows at once, or hides it:
  // the rows are listed again through SetBrowseMode, where overview stays
  // and "Include Subtrees" returns to the usual mode. The text survives.
  void SetFindVisible(bool visible);
  // The search text typed; the rows follow while the panel is shown.
  void SetFindText(const std::string& text);
  // The find command works where the current tab has a collection.
  bool FindEnabled();
  // Before an add or a paste from a focused view: with the find panel on,
  // the user must agree to reset it (which closes it and lists the rows
  // again); true to go on.
  bool ConfirmFindReset();
  // The table's own sort, grouping or filter came or went (its layout
  // changed): the arrange style reads asCustom meanwhile. True when the
  // window beeps: the rows of a priority collection, more than one, lost
  // their sequence order to the table's.
  bool SetGridOwnOrder(bool on);
  // False when nothing changed; beep when a priority collection's sequence
  // order is left. In the table view its own order gives way (the view's
  // OnResetGridOrder). The rows are sorted again.
  bool SetListArrangeStyle(TvqArrangeStyle style, bool& beep);
  std::function<void()> OnResetGridOrder;
  // The sequence header above the rows ("hItemsSeq"): shown while the
  // current tab lists a priority collection; its text and image follow the
  // arrange style. A click on it (SequenceHeaderClick) returns to asAuto.
  bool SequenceHeaderShown();
  TSequenceHeader ItemsSequenceHeader();
  bool SequenceHeaderClick(bool& beep) { return SetListArrangeStyle(asAuto, beep); }
  // The group-sequence header under the tree ("hGroupsSeq"): shown while the
  // tree is flat, two levels deep, over a priority classifier, whose groups
  // it then shows in their sequence. A click on it is a sequence header's
  // click (SequenceHeaderClick).
  bool GroupSequenceHeaderShown() const;
  int GroupSequenceHeaderImage() { return policies_.View->GetHeaderImageIndex(1); }
  // The view asked for (stored with the settings): the one shown unless the
  // form or the rows do not allow it, when the list stands in.
  TvqViewMode AskedViewMode() const { return askedView_; }
  // Whether the view may show: the form allows it and, for the buttons,
  // every row has a face.
  bool ViewModeAllowed(TvqViewMode mode);
  // Switches the item view; the buttons view is refused unless every row has a face.
  bool ApplyViewMode(TvqViewMode mode);
  // The table view: the grid gets the rows' items with their classes'
  // aliases, the properties every class hides hidden and the read-only
  // ones; without aliases it gets nothing (false).
  bool SetupGrid(TvqObjectGrid& grid);

  // --- inspection
  TvqInspectorModel& Inspector() { return *inspector_; }
  // The dialogs the window asks the user through: its inspector's.
  TUserDialogs& Dialogs() const { return inspector_->Dialogs(); }
  // Whether the property may be edited: never in a read-only window, only
  // "CheckMark" without edit rights, for an object as the program says,
  // without one as AllowEditProperty says.
  bool InspEditProperty(const std::string& name, TObject* object);
  // The "Properties" tab is current: the inspector shows the selected groups.
  bool PropertiesPage();
  // What the inspector shows: the selected groups on the Properties page, else the selected items.
  std::vector<TReferentItem*> GetInspectedList();
  void updateInspection();

  // --- pending changes
  // The edit session: pending modes, change count, edit locks, run states,
  // and the send, save, undo, commit and rollback of the pending edits.
  TRefEditSession& Session() { return session_; }
  const TRefEditSession& Session() const { return session_; }
  // Sends what is pending, then nothing is selected in the list; false when the send failed.
  bool StartNewSelection();
  // Message 1428: 1 when the pending state cannot be given up, else 0.
  int CanContinueAnswer();
  bool CanExecuteActions();

  // --- add, delete, recover
  // The name of the add command's tool image: the class's image name, or on
  // a link tab with exactly one source, that source's class through the
  // class filter. tab null: the groups of the classifier.
  std::string AddActionImageName(const TvqTab* tab, TClass cls) {
    return policies_.Make->AddActionImageName(tab, cls, commandSet_.AddActionImageName(tab, cls));
  }
  // After an add command: the inspector takes the focus (OnFocusInspector)
  // on the row the program names for the created object, else its "Name".
  void FocusInspectorOn(TReferentItem* created);
  // Asks the view to give the inspector the focus.
  std::function<void()> OnFocusInspector;
  // The Status a recovered item gets (a TRecordStatus; the window's: inactive).
  int RestoreStatus(TReferentItem* item);
  // The deletion, recovery, new items, paste and drops of the window.
  TRefEditTransfer& Transfer() { return transfer_; }
  const TRefEditTransfer& Transfer() const { return transfer_; }
  // The add commands and the focus they follow.
  TRefEditCommandSet& CommandSet() { return commandSet_; }
  // The states of the window's commands, which its view shows.
  TRefEditCommands& Commands() { return *commands_; }

  // --- framework types, add commands (refeditcommands.cpp) and transfers (refedittransfer.cpp)
  // The classifier SetCollections made over its collections; null otherwise.
  TInternalClassifier* InternalClassifier() const { return internal_; }
  // Creates an item (a copy of source when given) in collection, linked
  // under owner, counted in ChangeCount; a failure removes the half-made item.
  // This, CopyItem and LinkNewItem are steps of the window's transaction that
  // a form replaces whole (a reserve group is a pasted copy, a cube a
  // references-data cube), so they stay the form's operations.
  virtual TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
                                       TReferentItem* source, int32_t key) {
    return transfer_.CreateNewItem(collection, cls, owner, source, key);
  }
  virtual TReferentItem* CopyItem(TReferentCollection* collection, TReferentItem* source, TReferentItem* owner,
                                  bool withSubItems);
  virtual void LinkNewItem(TReferentItem* owner, TReferentItem* item);

  // --- clipboard and drops (paste.cpp, dropcontrol.cpp)
  // Whether items of the collection may go under the classifier's root.
  bool AllowDropOnRoot(TReferentCollection* collection);
  // A link drop: the dragged item's ident goes into the target's link
  // property, then the form hears of it.
  void AssignDroppedLink(TReferentItem* target, TReferentItem* dragged, const std::string& propName);
  // Pasted copies of groups: given tree nodes, selected, inspected.
  void ShowPastedGroups(const std::vector<TReferentItem*>& copies);

  // --- panel widths
  // Remembered after creation, showing and a splitter move.
  void RememberPanelWidths(int tree, int list, int right) { panels_ = {tree, list, right}; }
  const TPanelWidths& PanelWidths() const { return panels_; }
  // Fits the remembered widths into the window (clientWidth less both splitters).
  void FormResize(int clientWidth, int splitters) {
    panels_.Fit(clientWidth, splitters, treePanelWidth_, propPanelWidth_);
  }
  int TreePanelWidth() const { return treePanelWidth_; }
  int PropPanelWidth() const { return propPanelWidth_; }

  // --- stored settings (refeditstore.cpp)
  // The published properties kept in "user.ini" under StorePrefix; read
  // when the window shows, written when it goes.
  TfmRefEditComponent* StoreComponent() const { return storeComponent_; }
  void RestoreSettings();
  void SaveSettings();
  // The look of the item list (the view's TListViewStyle by number; 3, the
  // report, until the user picks one), kept with the stored settings.
  static constexpr int kReportListStyle = 3;
  int ListStyle() const { return listStyle_; }
  void SetListStyle(int style) { listStyle_ = style; }
  // The property help bar under the inspector.
  bool HelpVisible() const { return helpVisible_; }
  void SetHelpVisible(bool on) { helpVisible_ = on; }
  // The edit-template bar (off after creation).
  bool TmplVisible() const { return tmplVisible_; }
  void SetTmplVisible(bool on) { tmplVisible_ = on; }
  // The right panel folded away by its splitter.
  bool PropPanelClosed() const { return propPanelClosed_; }
  void SetPropPanelClosed(bool on) { propPanelClosed_ = on; }
  // What Enter does in the table view; SetupGrid hands it to the grid.
  TvqGridEnterAction GridNavigation() const { return gridNavigation_; }
  void SetGridNavigation(TvqGridEnterAction action) { gridNavigation_ = action; }
  // The inspector row that was focused when the window went; focused again
  // once the window shows (empty: the inspector's own choice).
  const std::string& ActiveOIProperty() const { return activeOIProperty_; }

  // --- edit templates (templatecommands.cpp)
  // The window's store of its settings and layouts ("user.ini").
  TvqPropertiesStore* Store() const { return store_; }
  // Gives the window its template commands over grid, its inspector and
  // its store, the template names read from the store's folder; userName
  // names the user's own settings. Replaces earlier ones.
  TRefEditTemplateCommands& UseTemplates(TvqObjectGrid& grid, const std::string& userName);
  // Null until UseTemplates.
  TRefEditTemplateCommands* TemplateCommands() const { return templateCommands_.get(); }
  void DropTemplates();  // before the grid they were given goes (refeditmenus.cpp)
  // The save questions of changed grid and inspector layouts; asked when the window closes.
  void AskSaveViewSettings();
  // 0 (the user's own settings) without template commands.
  int TemplateIndex() const;
  void SetTemplateIndex(int value);
  // What the reset commands' states depend on, for the focused area.
  TResetFacts ResetFacts(TvqArea focused);

  // --- messages and timers
  // Posts a window message to the view (handled at once without one).
  void PostWindowMessage(int message);
  void SetMessagePoster(std::function<void(int)> poster) { poster_ = std::move(poster); }
  // Messages 1434 and 9779: the captions of the window, its tabs, the
  // selected groups' nodes and the inspector are built again.
  void AliasesChanged();
  bool AliasesReloading() const { return aliasesReloading_; }
  // Message 9780: once the pending edits are sent, the tree, the rows and
  // the inspector are drawn again with the names of the language now in use.
  void AltLanguageSwitched();
  // The view delivers its messages here; answers what the message answers.
  int HandleWindowMessage(int message);
  void UpdatesTimerTick();
  void InspectTimerTick();
  const TNotifyCounter& UpdatesCounter() const { return updates_; }
  const TNotifyCounter& InspectCounter() const { return inspect_; }
  const TNotifyList& PendingNotifications() const { return notifications_; }
  // Whether the sign of changes still to apply shows.
  bool SyncInProgress() const { return updates_.Pending(); }
  // Bulk work: the update level; reaching 0 posts 1432.
  void BeginUpdate() { ++updateLevel_; }
  void EndUpdate();
  // Batches applied, rows redrawn (the view follows them).
  int RedrawCount() const { return redraws_; }
  // Called after the rows or the selection changed (the view repaints).
  std::function<void()> OnViewChanged;

 protected:
  bool creating_ = false;
  bool showing_ = false;
  // Sends one pending item, or takes it back while undoing; a failure
  // raises and ends the run.
  virtual void SendObject(TReferentItem* object);
  // Deletes one item of a delete run (its Status, or the item itself).
  virtual void DeleteItem(TReferentItem* item);
  // The inspector changed a value of the inspected objects; the base marks
  // the editor modified in that mode (mmNone cancels the edits).
  virtual void InspectorPropertyChanged(TvqModifiedMode mode) { OnPropertyChanged(mode); }
  // The tabs built again (after the form's own tabs changed) and the rows drawn.
  void RebuildTabs();
  // Nothing selected or listed, the inspector empty: before the rows' items go.
  void ClearSelection();

 private:
  template <class Part, class Rules>
  void Install(Rules& rules, Part*& slot) {
    if constexpr (std::is_base_of_v<Part, Rules>) {
      Part& part = rules;
      part.window_ = this;
      slot = &part;
    }
  }

  // A tab without a collection closes the find panel.
  void FitFindToTab();
  // On showing: the groups the last window of this form class showed,
  // else the first node.
  void RestoreGroupSelection();
  void RegisterChangeHandler(bool on);
  void ApplyBatch();
  void DropNewObjects();
  // A rolled-back new group leaves the tree and the inspector.
  void DropNewGroups();
  bool RemoveItemFromViews(TReferentCollection* collection, TReferentItem* item, uint16_t flags);
  // An item reported deleted is freed right after the report: what reads it
  // before the batch (the tree's selection, the inspector) lets go of it now.
  void ForgetDeletedItem(TReferentItem* item);
  bool RedrawItem(TReferentCollection* collection, TReferentItem* item);
  bool RedrawRow(TReferentCollection* collection, TReferentItem* item);
  void Changed();
  void FocusErrorProperty(int helpContext);
  void SetupInspector();
  // Merges the captions of FillClassesList's added classes; false (shown) on failure.
  bool LoadExtraClassAliases(const std::vector<TClass>& classes, TvqAliases& aliases);
  // ShowRefProperty of this window, for the alias loading.
  std::function<bool(TObject*, int32_t)> RefPropertyFilter();
  void OnPropertyChanging(TvqPropertyEditor* editor, TvqModifiedMode& mode, bool tentative);
  void OnPropertyChanged(TvqModifiedMode mode);
  bool InspFilterProperty(const TPropInfo* prop);
  void FillOwnHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names);
  // A link tab's source collection: its changes reach CollectionChanged too.
  friend struct TvqTab;
  void RegisterLinkSource(TReferentCollection* collection, bool on);

  // What the parts ask of the window; made first, as every part holds it.
  class THost;
  std::unique_ptr<THost> host_;
  TObject* classifier_ = nullptr;
  std::unique_ptr<TClassifierTreeSource> treeSource_;
  std::unique_ptr<TvqClassTree> tree_;
  TGroupHistory history_;
  TRefEditRows rows_;
  std::vector<TReferentCollection*> collections_;
  std::vector<TReferentCollection*> registered_;
  bool noTree_ = false;
  bool flatTree_ = false;
  bool showRoot_ = false;
  bool showRootSet_ = false;
  std::string rootCaption_;
  // Draws the tree again, keeping the selected groups that still have a node.
  void RedrawTree();
  // Whether the inspection moves from some classes to other ones; the
  // layouts then were of the classes that go (from or to nothing: no layout).
  bool InspectedClassesChange(const std::vector<TObject*>& next) const;
  // AskSaveViewSettings where no caller can refuse: a failure is shown.
  void AskSaveViewSettingsReporting();
  bool switchingTab_ = false;
  TvqViewMode askedView_ = vmList;
  TRefEditTabs tabSet_;
  std::unique_ptr<TvqInspectorModel> inspector_;
  bool inspectorSetUp_ = false;
  std::unique_ptr<TNamePatterns> hiddenPropPatterns_;

  std::string caption_;
  std::string iconName_;
  std::string storePrefix_;
  IRefEditOwner* owner_ = nullptr;
  int captionNumber_ = 0;
  bool modal_ = false;
  uint8_t modalSelect_ = 0;
  TClass chooserClass_ = nullptr;
  bool recycleBin_ = false;
  bool readOnly_ = false;
  bool editAllowed_ = true;
  uint8_t optionMask_ = 0;

  TRefEditSession session_;
  TRefEditRules ownRules_;
  TRefEditPolicies policies_;
  bool inspecting_ = false;
  bool redrawing_ = false;
  bool redrawPending_ = false;
  bool closing_ = false;
  bool destroying_ = false;
  int updateLevel_ = 0;
  int redraws_ = 0;

  void ReleaseInternalClassifier();
  void CreateStore();
  void FreeStore();
  TfmRefEditComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  bool helpVisible_ = true;
  int listStyle_ = kReportListStyle;
  bool tmplVisible_ = false;
  bool propPanelClosed_ = false;
  TvqGridEnterAction gridNavigation_{};
  std::string activeOIProperty_;
  bool activePropPending_ = false;
  bool aliasesReloading_ = false;
  TPanelWidths panels_;
  int treePanelWidth_ = TPanelWidths::kMin;
  int propPanelWidth_ = TPanelWidths::kMin;
  TInternalClassifier* internal_ = nullptr;
  std::unique_ptr<TRefEditTemplateCommands> templateCommands_;
  TRefEditFormClass usageForm_ = nullptr;
  std::vector<TClass> usageClasses_;
  std::string usageHint_;

  TNotifyList notifications_;
  TNotifyCounter updates_;
  TNotifyCounter inspect_;
  std::function<void(int)> poster_;

  // The window's later parts; made last, as they reach back into the window.
  TRefEditTransfer transfer_;
  TRefEditCommandSet commandSet_;
  std::unique_ptr<TRefEditCommands> commands_;
};

}  // namespace vq

// The thin Qt view of a reference editor window: the rows of the current
// tab in a list, the inspector beside them, the window messages delivered as
// Qt custom events of the same numbers, the classifier tree left of the rows
// in a window with tree, and the two notification timers at
// the intervals the controller's counters ask for. The window's commands
// follow the focus, the clipboard and the selection: each marks their states
// stale, and a short timer brings stale states to the actions. GUI thread only.
#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "refedit/views/rowlist.h"
#include "rtl/hook.h"

class QAction;
class QComboBox;
class QKeySequence;
class QMenu;
class QToolBar;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

namespace vq {

class TReferentItem;
class TfmRefEdit;
class TRefEditClipCommands;
class TRefEditCommands;
class TRefEditItemActions;
class TDefaultPropertyCommand;
enum class TvqArea : uint8_t;
class tvqObjectInspector;
class TvqClassTreeView;
class TvqObjectGrid;
class IButtonPanel;

// The picture of a tool image by its index (ToolImageIndexHook); a null
// image without one. The shell binds its data module.
inline Hook<QImage(int index)> ToolImageHook{[](int) { return QImage(); }};
// The picture of a name a form gives an item (GetItemImageName) among the
// program's named item images; a null image without one. The shell binds
// its data module.
inline Hook<QImage(const std::string& name)> NamedItemImageHook{[](const std::string&) { return QImage(); }};

class TfmRefEditView : public QWidget {
  Q_OBJECT
 public:
  // Shows controller, which must outlive the view; takes over its messages.
  explicit TfmRefEditView(TfmRefEdit& controller, QWidget* parent = nullptr);
  ~TfmRefEditView() override;

  TfmRefEdit& Controller() { return controller_; }
  // The item list ("lvList"), a virtual list over the controller's rows.
  TRefEditRowList* List() const { return list_; }
  // The table view ("ogGrid"), shown instead of the list while the window's
  // view mode is the table, and the grid it shows.
  QWidget* TableView() const { return gridView_; }
  TvqObjectGrid& Grid() { return *grid_; }
  // The buttons view's panel, shown while the view mode is the buttons.
  IButtonPanel* ButtonsView() const { return buttons_; }
  // True while a form shows a view of its own in the rows' place (the
  // devices editor's device tree): then neither the list nor the table shows.
  std::function<bool()> RowsCovered;
  // The item-class tabs above the rows ("tabItems"): the controller's
  // visible tabs, the current one selected.
  QTabBar* TabBar() const { return tabBar_; }
  // The controller's tab shown at a place of the bar; -1 for none.
  int TabOfBarIndex(int barIndex) const;
  // The tree of a window with tree ("tvTree"); null without.
  TvqClassTreeView* Tree() const { return tree_; }
  tvqObjectInspector* InspectorView() const { return inspector_; }
  // The find panel under the rows ("pnlLookUp"), shown while "aLookUp" is
  // on, with its edit ("teLookUp"), whose text filters the rows as it is
  // typed, its close button and the subtree and usual mode buttons.
  QWidget* FindBar() const { return findPanel_; }
  // The focused property's help under the inspector ("lblInspHelp"), and the
  // item help above the list ("lblItemHelp") of forms that have one.
  QLabel* InspHelp() const { return inspHelp_; }
  // The sequence header above the rows of a priority collection ("hItemsSeq"):
  // its text tells the order shown, a click returns to the sequence.
  QPushButton* SequenceHeader() const { return seqHeader_; }
  // The group-sequence header above the tree ("hGroupsSeq"), shown while the
  // tree's groups stand in their sequence; null without tree.
  QPushButton* GroupSequenceHeader() const { return groupSeqHeader_; }
  QLabel* ItemHelp() const { return itemHelp_; }
  QLineEdit* FindEdit() const { return findEdit_; }
  // Rebuilds the rows and the caption from the controller.
  void Reload();

  TRefEditCommands& Commands() { return *commands_; }
  TRefEditClipCommands& ClipCommands() { return *clip_; }
  // The action of a command: the add commands by their names, "aInsert"
  // (the "Ins" key), "aDelete", "aRecycleBin", "aRecover", the browse modes
  // "aUsualMode", "aGroupMode", "aScanMode", the find panel's "aLookUp"
  // (Ctrl+F) and "aLookUpDone", "aCopy", "aCut", "aPaste",
  // "aPasteSubItems", "aUsage" and the view modes "aList" and "aTable";
  // null when there is none.
  QAction* CommandAction(const QString& name) const;
  // Works the stale states out and shows them on the actions (the short
  // timer's tick); false when nothing was stale.
  bool UpdateCommands();
  // The tool bar above the window ("Toolbar") and the context menus of the
  // tree ("bpmTree"), the rows ("bpmList") and the inspector ("bpmInsp").
  // They hold the very actions the keys run ("aSave", "aUndo", "aRefresh",
  // "aHistory", "aEditDefProp", "aToXLS", "aToXML", the item actions and
  // those above), so an entry is enabled exactly when its key works.
  QToolBar* ToolBar() const { return toolBar_; }
  // Makes the area's menu current for the area, as a right click there
  // does before it opens; null for an area without menu (no tree).
  QMenu* PreparePopup(TvqArea area);
  // The item-actions submenus of the three menus, titled "Actions (%d
  // items selected)".
  const std::vector<QMenu*>& ItemActionsMenus() const { return itemActionsMenus_; }
  // The interval of the commands' timer in milliseconds.
  static constexpr int kCommandsInterval = 100;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Tick(QTimer* timer, bool updates);
  void StartTimers();
  void BuildCommandActions();
  // The commands of the tool bar and the menus (commandbarview.cpp).
  QAction* AddCommand(const char* name, const char* caption, const char* hint, const QKeySequence& keys,
                      std::function<void()> run);
  void BuildEditorCommands();
  void BuildCommandBar(QToolBar* bar);
  void BuildPopupMenus();
  QMenu* BuildItemActionsMenu(QWidget* parent, uint8_t place);
  void UpdateEditorCommands();
  void UpdateSaveCommands();
  // The area whose selection the commands take, and that selection.
  TvqArea SelectionArea();
  std::vector<TReferentItem*> AreaSelection();
  void BuildFindPanel(QWidget* parent);
  // The table view and its view-mode commands (tableview.cpp).
  void BuildTableView(QVBoxLayout* rows);
  void BuildViewModeCommands(QToolBar* bar);
  void UpdateViewModeCommands();
  void ReloadTable();
  // The buttons view: the panel the start-up's factory makes, fed with the rows.
  void BuildButtonsView(QVBoxLayout* rows);
  void ReloadButtons();
  // The picture of an item of the tree or the list: the image of the add
  // command that makes its class, in the style of its state (draft,
  // inactive, cut, deleted, ...); none without one. Kept per class and state.
  QIcon ItemIcon(TReferentItem* item, int state);
  // The panel, its edit's text and colour and the find commands as the controller has them.
  void ShowFindState();
  // The clipboard commands (clipboardview.cpp).
  void BuildClipboardActions();
  void UpdateClipboardActions();
  // The form's own controls above the rows (formcontrolsview.cpp): the
  // trade groups' kind combo ("cbKind") and the form's tool commands, as
  // actions of their names on buttons.
  void BuildFormControls(QVBoxLayout* rows);
  void ReloadFormControls();
  void UpdateFormCommands();
  // The form's tool commands that ask for them join the tree's and the list's popup menus.
  void PlaceFormCommands();
  // "aUsage" (usageview.cpp).
  void BuildUsageAction();
  void UpdateUsageAction();
  void FocusChanged(QWidget* old, QWidget* now);
  void TreeSelectionChanged(const std::vector<TReferentItem*>& groups);
  // The tree's nodes again when the controller's tree changed under them,
  // then its selected groups.
  void ReloadTree();
  // The bar's tabs again when the controller's visible tabs or their
  // captions changed, then its current tab.
  void ReloadTabBar();
  void TabBarClicked(int barIndex);
  // The help bar as the form's HelpVisible has it, and the texts of both labels.
  void ShowHelp();
  // The form's option bits that shape the view: 0x04 hides the right panel,
  // 0x08 fits the table's columns to its width.
  void ApplyFormOptions(QWidget& rightPanel);
  QPushButton* MakeSequenceHeader(const char* name);
  // The sequence headers as the controller has them.
  void ShowSequenceHeader();
  // The table's sort, grouping or filter changed: the window's arrange style follows.
  void GridLayoutChanged();
  // The list's selection changed by the user: the controller follows.
  void ListSelectionChanged();
  // The focused row, record or button of the shown view made visible.
  void ScrollSelectionIntoView();

  TfmRefEdit& controller_;
  TRefEditRowList* list_;
  std::unique_ptr<TvqObjectGrid> grid_;
  QWidget* gridView_ = nullptr;
  IButtonPanel* buttons_ = nullptr;
  bool buttonsSelecting_ = false;
  QMenu* viewModeMenu_ = nullptr;
  bool gridSelecting_ = false;
  QTabBar* tabBar_;
  QPushButton* seqHeader_ = nullptr;
  QPushButton* groupSeqHeader_ = nullptr;
  // The controller's tab at each place of the bar.
  std::vector<int> barTabs_;
  TvqClassTreeView* tree_ = nullptr;
  uint32_t treeGeneration_ = 0;
  tvqObjectInspector* inspector_;
  QLabel* inspHelp_;
  QLabel* itemHelp_;
  std::map<std::pair<const void*, int>, QIcon> icons_;
  QWidget* findPanel_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QTimer* updatesTimer_;
  QTimer* inspectTimer_;
  // The window's own.
  TRefEditCommands* commands_;
  std::unique_ptr<TRefEditClipCommands> clip_;
  QTimer* commandsTimer_;
  bool reloading_ = false;
  QComboBox* kindCombo_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* treeMenu_ = nullptr;
  QMenu* listMenu_ = nullptr;
  QMenu* inspectorMenu_ = nullptr;
  QMenu* exportMenu_ = nullptr;
  std::vector<QMenu*> itemActionsMenus_;
  std::unique_ptr<TRefEditItemActions> itemActions_;
  std::unique_ptr<TDefaultPropertyCommand> defaultProperty_;
  std::vector<std::pair<QAction*, std::string>> formCommands_;
};

}  // namespace vq

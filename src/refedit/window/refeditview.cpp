#include "refedit/window/refeditview.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/base/inspectorview.h"
#include "inspector/grid/objgrid.h"
#include "refedit/commands/addcommands.h"
#include "refedit/commands/itemactions.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refedit/transfer/paste.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/views/rowlist.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditmenus.h"
#include "refs/items/referent.h"
#include "ui/dialogs.h"
#include "ui/loadicons.h"

namespace vq {

TfmRefEditView::TfmRefEditView(TfmRefEdit& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      list_(new TRefEditRowList(
          controller, [this](TReferentItem* item, int state) { return ItemIcon(item, state); }, this)),
      tabBar_(new QTabBar(this)),
      inspector_(new tvqObjectInspector(controller.Inspector(), this)),
      inspHelp_(new QLabel(this)),
      itemHelp_(new QLabel(this)),
      updatesTimer_(new QTimer(this)),
      inspectTimer_(new QTimer(this)),
      commands_(&controller.Commands()),
      clip_(std::make_unique<TRefEditClipCommands>(controller, GetCopyPasteProcessor())),
      commandsTimer_(new QTimer(this)) {
  setObjectName("fmRefEdit");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QToolBar(this);
  outer->addWidget(bar);
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout, 1);
  if (TvqClassTree* tree = controller.Tree()) {
    tree_ = new TvqClassTreeView(*tree, this);
    tree_->setObjectName("tvTree");
    tree_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
    tree_->IconOf = [this](TReferentItem* group) { return ItemIcon(group, GetItemStateWithCut(group, true)); };
    tree_->IconKeyOf = [](TReferentItem* group) {
      return reinterpret_cast<uintptr_t>(group->ClassType()) ^ static_cast<uint64_t>(GetItemStateWithCut(group, true));
    };
    tree_->OnGroupsChanged = [this](const std::vector<TReferentItem*>& groups) { TreeSelectionChanged(groups); };
    auto* treePanel = new QVBoxLayout;
    treePanel->setContentsMargins(0, 0, 0, 0);
    treePanel->setSpacing(0);
    groupSeqHeader_ = MakeSequenceHeader("hGroupsSeq");
    treePanel->addWidget(groupSeqHeader_);
    treePanel->addWidget(tree_, 1);
    layout->addLayout(treePanel, 1);
  }
  list_->setObjectName("lvList");
  list_->setSelectionMode(controller_.Rows().MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
  list_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
  inspector_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
  tabBar_->setObjectName("tabItems");
  tabBar_->setExpanding(false);
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int barIndex) { TabBarClicked(barIndex); });
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  itemHelp_->setObjectName("lblItemHelp");
  itemHelp_->setWordWrap(true);
  rows->addWidget(itemHelp_);
  rows->addWidget(tabBar_);
  seqHeader_ = MakeSequenceHeader("hItemsSeq");
  rows->addWidget(seqHeader_);
  BuildFormControls(rows);
  rows->addWidget(list_, 1);
  BuildTableView(rows);
  BuildButtonsView(rows);
  layout->addLayout(rows, 1);
  // The help bar: the focused property's caption and help, word-wrapped in
  // the tool-tip colours, sized by its splitter against the inspector.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("splInsp");
  splitter->setChildrenCollapsible(false);
  inspHelp_->setObjectName("lblInspHelp");
  inspHelp_->setWordWrap(true);
  inspHelp_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  inspHelp_->setAutoFillBackground(true);
  inspHelp_->setBackgroundRole(QPalette::ToolTipBase);
  inspHelp_->setForegroundRole(QPalette::ToolTipText);
  splitter->addWidget(inspector_);
  splitter->addWidget(inspHelp_);
  splitter->setStretchFactor(0, 1);
  layout->addWidget(splitter, 1);
  ApplyFormOptions(*splitter);
  connect(inspector_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowHelp(); });
  controller_.SetMessagePoster(
      [this](int message) { QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(message))); });
  controller_.OnViewChanged = [this] { Reload(); };
  controller_.OnFocusInspector = [this] {
    // The caption cell: the row is current without an edit starting.
    if (TvqInspectorRow* row = controller_.Inspector().FocusedRow())
      inspector_->setCurrentIndex(inspector_->IndexOf(row, 0));
    inspector_->setFocus();
  };
  connect(updatesTimer_, &QTimer::timeout, this, [this] { Tick(updatesTimer_, true); });
  connect(inspectTimer_, &QTimer::timeout, this, [this] { Tick(inspectTimer_, false); });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ListSelectionChanged(); });
  controller_.OnScrollSelectionIntoView = [this] { ScrollSelectionIntoView(); };
  BuildCommandActions();
  auto* help = new QAction(QString::fromStdString(Translate("&Help Bar")), this);
  help->setObjectName("aShowHelp");
  help->setCheckable(true);
  connect(help, &QAction::triggered, this, [this](bool on) {
    controller_.SetHelpVisible(on);
    ShowHelp();
  });
  addAction(help);
  // Ctrl+F4 closes a chooser; an editor's frame closes its own windows.
  if (controller_.ModalSelect() != 0) {
    auto* close = new QAction(this);
    close->setObjectName("aCloseChooser");
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, [this] { window()->close(); });
    addAction(close);
  }
  BuildFindPanel(this);
  rows->addWidget(findPanel_);
  BuildClipboardActions();
  BuildUsageAction();
  defaultProperty_ = std::make_unique<TDefaultPropertyCommand>();
  BuildEditorCommands();
  BuildCommandBar(bar);
  BuildPopupMenus();
  PlaceFormCommands();
  InstallRefEditMenus(*this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] { commands_->ClipboardChanged(); });
  connect(commandsTimer_, &QTimer::timeout, this, [this] { UpdateCommands(); });
  commandsTimer_->start(kCommandsInterval);
  // Drags between windows (a child: findChild reaches it).
  new TRefEditDragBinder(*this);
  Reload();
  UpdateCommands();
}

void TfmRefEditView::ApplyFormOptions(QWidget& rightPanel) {
  const uint8_t options = controller_.Policies().Inspect->GetEditorOptions();
  // A form that shows no inspector leaves the whole width to its rows.
  if ((options & eoHidePages) != 0) rightPanel.hide();
  if ((options & eoFitGridColumns) != 0)
    if (auto* table = qobject_cast<QTableView*>(gridView_))
      table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

TfmRefEditView::~TfmRefEditView() {
  // The table's view reads its grid until it goes: before the grid does.
  delete std::exchange(gridView_, nullptr);
  commandsTimer_->stop();
  controller_.SetMessagePoster(nullptr);
  controller_.OnViewChanged = nullptr;
  controller_.OnFocusInspector = nullptr;
  controller_.OnScrollSelectionIntoView = nullptr;
  controller_.OnResetGridOrder = nullptr;
}

QPushButton* TfmRefEditView::MakeSequenceHeader(const char* name) {
  auto* header = new QPushButton(this);
  header->setObjectName(name);
  header->setFlat(true);
  header->setStyleSheet("text-align: left");
  // Shown and hidden without taking the focus from the rows.
  header->setFocusPolicy(Qt::NoFocus);
  header->hide();
  // Either header's click returns the rows to their sequence.
  connect(header, &QPushButton::clicked, this, [this] {
    bool beep = false;
    if (controller_.SequenceHeaderClick(beep)) commands_->Invalidate();
    if (beep) QApplication::beep();
    Reload();
  });
  return header;
}

void TfmRefEditView::ShowSequenceHeader() {
  const bool shown = controller_.SequenceHeaderShown() && !(RowsCovered && RowsCovered());
  if (shown) {
    const TSequenceHeader header = controller_.ItemsSequenceHeader();
    seqHeader_->setText(QString::fromStdString(header.Text));
    seqHeader_->setProperty("imageIndex", header.Image);
  }
  seqHeader_->setVisible(shown);
  if (groupSeqHeader_ == nullptr) return;
  const bool groupsShown = controller_.GroupSequenceHeaderShown();
  if (groupsShown) {
    groupSeqHeader_->setText(QString::fromStdString(Translate("Groups sequence editing mode")));
    groupSeqHeader_->setProperty("imageIndex", controller_.GroupSequenceHeaderImage());
  }
  groupSeqHeader_->setVisible(groupsShown);
}

void TfmRefEditView::GridLayoutChanged() {
  // While the view hands the grid its rows, the layout is the window's own.
  if (reloading_ || gridView_ == nullptr || controller_.Rows().ViewMode() != vmTable) return;
  bool sorted = false, grouped = false, filtered = false;
  grid_->GetSortGroupFilterState(sorted, grouped, filtered);
  if (controller_.SetGridOwnOrder(sorted || grouped || filtered)) QApplication::beep();
  ShowSequenceHeader();
  commands_->Invalidate();
}

void TfmRefEditView::ListSelectionChanged() {
  if (reloading_ || list_->Showing()) return;
  std::vector<int> selected;
  for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
    // A row whose item a change report removed is no longer chosen.
    if (const TListRow& row = controller_.Rows().Rows()[size_t(index.row())];
        !controller_.Rows().Removed(row.first) && !controller_.Rows().Removed(row.second))
      selected.push_back(index.row());
  std::sort(selected.begin(), selected.end());
  std::vector<int> deselected;
  for (TReferentItem* item : controller_.Rows().Selected())
    if (const int row = list_->Rows().RowOf(item);
        row >= 0 && !std::binary_search(selected.begin(), selected.end(), row))
      deselected.push_back(row);
  // A refused change keeps the old selection: the controller redraws the rows.
  if (deselected.empty() || controller_.SelectRows(deselected, false)) controller_.SelectRows(selected, true);
  // The controller marks the commands stale on a change; a refused one too.
  commands_->Invalidate();
}

void TfmRefEditView::ScrollSelectionIntoView() {
  const std::vector<TReferentItem*>& selected = controller_.Rows().Selected();
  if (selected.empty()) return;
  switch (controller_.Rows().ViewMode()) {
    case vmTable:
      if (auto* table = qobject_cast<QAbstractItemView*>(gridView_);
          table != nullptr && table->currentIndex().isValid())
        table->scrollTo(table->currentIndex());
      break;
    case vmButtons:
      if (buttons_ != nullptr) buttons_->FocusItem(selected.front());
      break;
    default:
      list_->ScrollSelectionIntoView();
      break;
  }
}

void TfmRefEditView::BuildCommandActions() {
  // The window made its add commands with its tabs.
  const std::vector<std::unique_ptr<TvqAddAction>>& adds = commands_->AddActions();
  for (size_t i = 0; i < adds.size(); ++i) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromStdString(adds[i]->Name));
    if (const QImage image = ToolImageHook(adds[i]->ImageIndex); !image.isNull())
      action->setIcon(QIcon(QPixmap::fromImage(image)));
    // Started from a menu or a bar button, never by the "Ins" hand-over.
    connect(action, &QAction::triggered, this, [this, i] {
      TvqAddAction& add = *commands_->AddActions()[i];
      add.ByShortcut = false;
      commands_->ExecuteAddAction(add);
    });
    addAction(action);
  }
  // "Ins" runs the first shown and enabled add command as its shortcut
  // would, so it hands over to the focused area's commands first.
  auto* insert = new QAction(this);
  insert->setObjectName("aInsert");
  insert->setShortcut(QKeySequence(Qt::Key_Insert));
  insert->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(insert, &QAction::triggered, this, [this] {
    commands_->Update();
    for (const std::unique_ptr<TvqAddAction>& add : commands_->AddActions()) {
      if (!add->Visible || !add->Enabled) continue;
      add->ByShortcut = true;
      commands_->ExecuteAddAction(*add);
      return;
    }
  });
  addAction(insert);
  auto* remove = new QAction(this);
  remove->setObjectName("aDelete");
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  connect(remove, &QAction::triggered, this, [this] { commands_->ExecuteDelete(); });
  addAction(remove);
  auto* recycle = new QAction(this);
  recycle->setObjectName("aRecycleBin");
  recycle->setCheckable(true);
  connect(recycle, &QAction::triggered, this, [this](bool on) { commands_->ExecuteRecycleBin(on); });
  addAction(recycle);
  if (tree_) {
    // The tree's own commands, on its context menu too.
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const bool expand : {false, true}) {
      auto* subtree = new QAction(QString::fromStdString(Translate(expand ? "E&xpand" : "&Collapse")), this);
      subtree->setObjectName(expand ? "aExpandTreeItem" : "aCollapseTreeItem");
      connect(subtree, &QAction::triggered, this, [this, expand] { tree_->SetSubtreeExpanded(expand); });
      addAction(subtree);
      tree_->addAction(subtree);
    }
  }
  auto* recover = new QAction(this);
  recover->setObjectName("aRecover");
  connect(recover, &QAction::triggered, this, [this] { commands_->ExecuteRecover(); });
  addAction(recover);
  // The browse-mode buttons: usual, groups with subtrees, overview.
  const char* modeNames[] = {"aUsualMode", "aGroupMode", "aScanMode"};
  const char* modeCaptions[] = {"Usual View Mode", "Include Subtrees", "&Overview Mode"};
  for (int i = 0; i < 3; ++i) {
    auto* mode = new QAction(this);
    mode->setObjectName(modeNames[i]);
    mode->setText(QString::fromStdString(Translate(modeCaptions[i])));
    mode->setCheckable(true);
    if (i == 2) {
      mode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
      mode->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(mode, &QAction::triggered, this, [this, i] {
      commands_->ExecuteModeCommand(i);
      Reload();
      UpdateCommands();
    });
    addAction(mode);
  }
}

void TfmRefEditView::BuildFindPanel(QWidget* parent) {
  findPanel_ = new QWidget(parent);
  findPanel_->setObjectName("pnlLookUp");
  auto* bar = new QHBoxLayout(findPanel_);
  bar->setContentsMargins(2, 2, 2, 2);
  auto* label = new QLabel(QString::fromStdString(Translate("Find:")), findPanel_);
  label->setObjectName("bsFind");
  findEdit_ = new QLineEdit(findPanel_);
  findEdit_->setObjectName("teLookUp");
  findEdit_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
  label->setBuddy(findEdit_);
  auto* lookUp = new QAction(this);
  lookUp->setObjectName("aLookUp");
  lookUp->setText(QString::fromStdString(Translate("&Find")));
  lookUp->setCheckable(true);
  lookUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  lookUp->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(lookUp, &QAction::triggered, this, [this](bool on) {
    controller_.SetFindVisible(on);  // the rows and this panel follow through OnViewChanged
    if (on && findEdit_->isVisible()) findEdit_->setFocus();
  });
  addAction(lookUp);
  auto* done = new QAction(this);
  done->setObjectName("aLookUpDone");
  done->setText(QString::fromStdString(Translate("&Close")));
  connect(done, &QAction::triggered, this, [lookUp] {
    if (lookUp->isChecked()) lookUp->trigger();
  });
  addAction(done);
  // Typed text filters at once; the edit keeps the focus and its caret, as
  // the rows are drawn elsewhere.
  connect(findEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int caret = findEdit_->cursorPosition();
    controller_.SetFindText(text.toStdString());
    if (!findEdit_->hasFocus()) {
      findEdit_->setFocus();
      findEdit_->setCursorPosition(caret);
    }
  });
  bar->addWidget(label);
  bar->addWidget(findEdit_, 1);
  for (const char* name : {"aLookUpDone", "aGroupMode", "aUsualMode"}) {
    auto* button = new QToolButton(findPanel_);
    button->setDefaultAction(CommandAction(name));
    button->setObjectName(QString("bb") + (name + 1));
    bar->addWidget(button);
  }
  findPanel_->hide();
}

void TfmRefEditView::ShowFindState() {
  if (findPanel_ == nullptr) return;
  const bool on = controller_.Rows().Find().Active();
  findPanel_->setVisible(on);
  if (QAction* lookUp = CommandAction("aLookUp")) {
    lookUp->setEnabled(controller_.FindEnabled());
    lookUp->setChecked(on);
  }
  // A reset by the controller (before an add or a paste) clears the text.
  const QString text = QString::fromStdString(controller_.Rows().Find().Text());
  if (findEdit_->text() != text) findEdit_->setText(text);
  QPalette palette = findEdit_->palette();
  const int colour = controller_.Rows().FindColour();
  palette.setColor(QPalette::Base, colour < 0 ? QApplication::palette(findEdit_).color(QPalette::Base)
                                              : QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  findEdit_->setPalette(palette);
}

QIcon TfmRefEditView::ItemIcon(TReferentItem* item, int state) {
  // A form's own image (trade-group and schedule marks) before the class's.
  if (const std::string name = controller_.Policies().Rows->GetItemImageName(item); !name.empty()) {
    if (QImage named = NamedItemImageHook(name); !named.isNull()) {
      ApplyImageStyle(named, state);
      return QIcon(QPixmap::fromImage(named));
    }
    if (const int index = ToolImageIndexHook(name); index >= 0)
      if (QImage image = ToolImageHook(index); !image.isNull()) {
        ApplyImageStyle(image, state);
        return QIcon(QPixmap::fromImage(image));
      }
  }
  const auto key = std::make_pair(item->ClassType(), state);
  if (const auto found = icons_.find(key); found != icons_.end()) return found->second;
  QIcon icon;
  for (const std::unique_ptr<TvqAddAction>& add : commands_->AddActions())
    if (add->ItemClass == item->ClassType() && add->ImageIndex >= 0)
      if (QImage image = ToolImageHook(add->ImageIndex); !image.isNull()) {
        ApplyImageStyle(image, state);
        icon = QIcon(QPixmap::fromImage(image));
        break;
      }
  icons_.emplace(key, icon);
  return icon;
}

QAction* TfmRefEditView::CommandAction(const QString& name) const {
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

void TfmRefEditView::FocusChanged(QWidget* old, QWidget* now) {
  if (now == nullptr || now->window() != window()) return;
  // The inspector's rows rebuilt under its open editor (a value committed)
  // hide the editor, and Qt hands the focus on to the editor window's next
  // control: it stays in the inspector, and the selection its commands act on
  // with it. A window the editor opened (a designer) keeps the focus it takes.
  if (old != nullptr && old != inspector_ && inspector_->isAncestorOf(old) && !old->isVisible() && isAncestorOf(now) &&
      now != inspector_ && !inspector_->isAncestorOf(now)) {
    inspector_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (tree_ != nullptr && (now == tree_ || tree_->isAncestorOf(now)))
    commands_->SetFocusedArea(TvqArea::Groups);
  else if (now == list_ || list_->isAncestorOf(now) ||
           (gridView_ != nullptr && (now == gridView_ || gridView_->isAncestorOf(now))))
    commands_->SetFocusedArea(TvqArea::Items);
  else if (now == inspector_ || inspector_->isAncestorOf(now))
    commands_->SetFocusedArea(TvqArea::Inspector);
}

bool TfmRefEditView::UpdateCommands() {
  UpdateSaveCommands();
  if (!commands_->Update()) return false;
  const auto show = [](QAction* action, const TCommandState& state) {
    // A state without caption keeps the action's own.
    if (!state.Caption.empty()) action->setText(QString::fromStdString(state.Caption));
    action->setToolTip(QString::fromStdString(state.Hint));
    action->setVisible(state.Visible);
    action->setEnabled(state.Enabled);
    if (action->isCheckable()) action->setChecked(state.Checked);
  };
  for (const std::unique_ptr<TvqAddAction>& add : commands_->AddActions())
    if (QAction* action = CommandAction(QString::fromStdString(add->Name)))
      show(action, TCommandState{add->Caption, add->Hint, add->Visible, add->Enabled, false});
  show(CommandAction("aDelete"), commands_->DeleteState());
  show(CommandAction("aRecycleBin"), commands_->RecycleState());
  show(CommandAction("aRecover"), commands_->RecoverState());
  show(CommandAction("aUsualMode"), commands_->UsualModeState());
  show(CommandAction("aGroupMode"), commands_->GroupModeState());
  show(CommandAction("aScanMode"), commands_->ScanModeState());
  if (tree_) {
    const bool subtree = tree_->SubtreeNode() != nullptr;
    for (const char* name : {"aCollapseTreeItem", "aExpandTreeItem"})
      if (QAction* action = CommandAction(name)) action->setEnabled(subtree);
  }
  UpdateClipboardActions();
  UpdateUsageAction();
  UpdateFormCommands();
  UpdateEditorCommands();
  UpdateViewModeCommands();
  return true;
}

void TfmRefEditView::TreeSelectionChanged(const std::vector<TReferentItem*>& groups) {
  if (reloading_) return;
  // A refused change (a failed send) keeps the old groups: shown again.
  if (!controller_.SelectGroups(groups)) tree_->ShowSelection(controller_.SelectedGroups());
  commands_->Invalidate();
  Reload();
}

void TfmRefEditView::ReloadTree() {
  if (tree_ == nullptr) return;
  if (treeGeneration_ != controller_.Tree()->Generation()) {
    tree_->Reload();
    treeGeneration_ = controller_.Tree()->Generation();
    // The nodes the user had opened come open again.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
      if ((*it)->childCount() > 0) (*it)->setExpanded(true);
  } else {
    // Same nodes: a group's state (its picture) may have changed all the same.
    tree_->RefreshNodes();
  }
  // Overview lists the whole collection: no groups to pick.
  tree_->setVisible(controller_.Rows().BrowseMode() != bmOverview);
  tree_->ShowSelection(controller_.SelectedGroups());
}

int TfmRefEditView::TabOfBarIndex(int barIndex) const {
  return barIndex >= 0 && barIndex < static_cast<int>(barTabs_.size()) ? barTabs_[size_t(barIndex)] : -1;
}

void TfmRefEditView::ReloadTabBar() {
  const std::vector<TvqTab>& tabs = controller_.TabSet().List();
  std::vector<int> shown;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].Visible) shown.push_back(static_cast<int>(i));
  bool same = shown == barTabs_;
  for (size_t i = 0; same && i < shown.size(); ++i)
    same = tabBar_->tabText(static_cast<int>(i)) == QString::fromStdString(tabs[size_t(shown[i])].Caption);
  // Rebuilt only on a change: the reload may run inside the bar's own signal.
  if (!same) {
    while (tabBar_->count() > 0) tabBar_->removeTab(tabBar_->count() - 1);
    for (int index : shown) tabBar_->addTab(QString::fromStdString(tabs[size_t(index)].Caption));
    barTabs_ = std::move(shown);
  }
  for (size_t i = 0; i < barTabs_.size(); ++i)
    tabBar_->setTabEnabled(static_cast<int>(i), tabs[size_t(barTabs_[i])].Enabled);
  const auto current = std::find(barTabs_.begin(), barTabs_.end(), controller_.TabSet().Index());
  tabBar_->setCurrentIndex(current == barTabs_.end() ? -1 : static_cast<int>(current - barTabs_.begin()));
  tabBar_->setVisible(controller_.TabSet().HeadersVisible());
}

void TfmRefEditView::TabBarClicked(int barIndex) {
  if (reloading_) return;
  const int index = TabOfBarIndex(barIndex);
  // A refused switch (a failed send) keeps the controller's tab: the reload
  // puts the bar back on it.
  if (index >= 0 && controller_.SelectTab(index)) commands_->Invalidate();
  Reload();
}

void TfmRefEditView::Reload() {
  reloading_ = true;
  ReloadTree();
  ReloadTabBar();
  ReloadFormControls();
  setWindowTitle(QString::fromStdString(controller_.Caption()));
  ShowFindState();
  list_->Reload(palette().color(QPalette::Disabled, QPalette::Text));
  ReloadTable();
  ShowSequenceHeader();
  reloading_ = false;
  ShowHelp();
}

void TfmRefEditView::ShowHelp() {
  const bool shown = controller_.HelpVisible();
  inspHelp_->setVisible(shown);
  if (shown) inspHelp_->setText(QString::fromStdString(controller_.Inspector().HelpText()));
  const bool itemHelp = controller_.Policies().Inspect->HasItemHelp();
  itemHelp_->setVisible(itemHelp);
  if (itemHelp) itemHelp_->setText(QString::fromStdString(controller_.Policies().Inspect->GetItemHelp()));
  if (QAction* help = CommandAction("aShowHelp")) help->setChecked(shown);
}

bool TfmRefEditView::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (type == kMsgAliasesChanged || type == wmLanguageChanged || type == wmAltLanguageSwitched) {
    controller_.HandleWindowMessage(type);
    return true;
  }
  if (type == wmChangesQueued || type == wmInspect || type == wmRedrawRows || type == wmCutMarks) {
    controller_.HandleWindowMessage(type);
    StartTimers();
    return true;
  }
  return QWidget::event(event);
}

void TfmRefEditView::closeEvent(QCloseEvent* event) {
  // Pending changes go (or the user gave them up) before the window closes.
  if (controller_.FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

void TfmRefEditView::StartTimers() {
  if (controller_.UpdatesCounter().Enabled() && !updatesTimer_->isActive())
    updatesTimer_->start(controller_.UpdatesCounter().Interval());
  if (controller_.InspectCounter().Enabled() && !inspectTimer_->isActive())
    inspectTimer_->start(controller_.InspectCounter().Interval());
}

void TfmRefEditView::Tick(QTimer* timer, bool updates) {
  if (updates)
    controller_.UpdatesTimerTick();
  else
    controller_.InspectTimerTick();
  const TNotifyCounter& counter = updates ? controller_.UpdatesCounter() : controller_.InspectCounter();
  if (!counter.Enabled()) {
    timer->stop();
    return;
  }
  if (timer->interval() != counter.Interval()) timer->setInterval(counter.Interval());
}

}  // namespace vq

// The editor window's visible commands: the tool bar and the context menus
// of the tree, the rows and the inspector. They hold the very actions the
// shortcuts run, so a menu entry is enabled exactly when its key works.
// Every command but Undo and Paste passes the window's gate first.
#include <QAction>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "core/text/localize.h"
#include "inspector/base/inspectorview.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/commands/itemactions.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/views/tableexport.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "ui/dialogs.h"

namespace vq {
namespace {

constexpr int kBarHistoryImage = 5;

// The place bits of an item-action command: tree menu, list menu, tool bar.
constexpr uint8_t kBarInTree = 0x01, kBarInList = 0x02, kBarInToolbar = 0x04, kBarBeginGroup = 0x08, kBarSubmenu = 0x10;

QString BarCaption(const char* text) { return QString::fromStdString(Translate(text)); }

}  // namespace

QAction* TfmRefEditView::AddCommand(const char* name, const char* caption, const char* hint, const QKeySequence& keys,
                                    std::function<void()> run) {
  auto* action = new QAction(BarCaption(caption), this);
  action->setObjectName(name);
  if (hint != nullptr) action->setToolTip(BarCaption(hint));
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
    // Several editors share the frame: a key reaches the focused one only.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  connect(action, &QAction::triggered, this, [this, name = std::string(name), run = std::move(run)] {
    if (!RefEditCommandGate(controller_, name)) return;
    run();
    commands_->Invalidate();
    UpdateCommands();
  });
  addAction(action);
  return action;
}

TvqArea TfmRefEditView::SelectionArea() {
  const TvqArea area = commands_->FocusedArea();
  if (area == TvqArea::Groups || area == TvqArea::Items) return area;
  // The inspector shows the groups on the Properties page, the rows elsewhere.
  return controller_.PropertiesPage() ? TvqArea::Groups : TvqArea::Items;
}

std::vector<TReferentItem*> TfmRefEditView::AreaSelection() {
  return SelectionArea() == TvqArea::Groups ? controller_.SelectedGroups() : controller_.Rows().Selected();
}

void TfmRefEditView::BuildEditorCommands() {
  AddCommand("aSave", "&Save", "Save and Upload changes", QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { controller_.Session().Save(); });
  AddCommand("aUndo", "Un&do", "Undo changes", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
    controller_.Session().Undo();
    Reload();
  });
  AddCommand("aRefresh", "Re&fresh", nullptr, QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
    if (commands_->ExecuteRefresh()) Reload();
  });
  QAction* history = AddCommand("aHistory", "&History...", nullptr, QKeySequence(),
                                [this] { RunHistory(controller_, AreaSelection()); });
  if (const QImage image = ToolImageHook(kBarHistoryImage); !image.isNull())
    history->setIcon(QIcon(QPixmap::fromImage(image)));
  AddCommand("aEditDefProp", "Edit Default Property", nullptr, QKeySequence(), [this] {
    if (defaultProperty_->Execute(controller_) && controller_.OnFocusInspector) controller_.OnFocusInspector();
  });
  // The list is the window's item view, so its rows are what is exported.
  const auto exportRows = [this](TTableExportKind kind) {
    TvqObjectGrid grid(controller_.Dialogs());
    if (controller_.SetupGrid(grid)) ExportTable(grid, kind);
  };
  AddCommand("aToXLS", "Export to &Excel", nullptr, QKeySequence(),
             [exportRows] { exportRows(TTableExportKind::Excel); });
  AddCommand("aToXML", "Export to &XML", nullptr, QKeySequence(), [exportRows] { exportRows(TTableExportKind::Xml); });
  // Reached by their keys only: no menu shows them.
  AddCommand("aActivate", "Activate", nullptr, QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
    ChangeItemsStatus(controller_, SelectionArea(), true);
    Reload();
  });
  AddCommand("aDeactivate", "Deactivate", nullptr, QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
    ChangeItemsStatus(controller_, SelectionArea(), false);
    Reload();
  });
  AddCommand("aContextHelp", "&Context Help", nullptr, QKeySequence(Qt::Key_F1),
             [this] { ShowRefEditHelp(controller_, commands_->FocusedArea()); });
  // Delete is shown as "&Delete" (or "&Remove") with Ctrl+Del besides its own key.
  if (QAction* remove = CommandAction("aDelete")) {
    remove->setText(BarCaption("&Delete"));
    remove->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
  }
  if (QAction* recycle = CommandAction("aRecycleBin")) recycle->setText(BarCaption("&Recycle Bin"));
  if (QAction* recover = CommandAction("aRecover")) recover->setText(BarCaption("&Recover"));
  if (QAction* copy = CommandAction("aCopy")) copy->setText(BarCaption("&Copy"));

  itemActions_ = std::make_unique<TRefEditItemActions>(controller_);
  itemActions_->Build();
  for (size_t i = 0; i < itemActions_->Commands().size(); ++i) {
    const TItemActionCommand& command = itemActions_->Commands()[i];
    auto* action = new QAction(QString::fromStdString(command.State.Caption), this);
    action->setObjectName(QString::fromStdString(command.Name));
    connect(action, &QAction::triggered, this, [this, i] {
      TItemActionCommand& c = const_cast<TItemActionCommand&>(itemActions_->Commands()[i]);
      if (!RefEditCommandGate(controller_, c.Name)) return;
      itemActions_->Execute(c, SelectionArea());
      commands_->Invalidate();
      Reload();
    });
    addAction(action);
  }
}

QMenu* TfmRefEditView::BuildItemActionsMenu(QWidget* parent, uint8_t place) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("bsiRefEditActions");
  menu->menuAction()->setObjectName("bsiRefEditActions");
  itemActionsMenus_.push_back(menu);
  if (QAction* defProp = CommandAction("aEditDefProp")) menu->addAction(defProp);
  if (place & kBarInList) {
    menu->addSeparator();
    menu->addAction(CommandAction("aHistory"));
  }
  // A submenu command holds its sub-commands ("bi" and its name).
  std::map<std::string, QMenu*> submenus;
  for (const TItemActionCommand& command : itemActions_->Commands()) {
    if ((command.Flags & place) == 0) continue;
    QMenu* into = menu;
    if (!command.Parent.empty()) {
      const auto found = submenus.find(command.Parent);
      if (found == submenus.end()) continue;
      into = found->second;
    }
    if (command.Flags & kBarBeginGroup) into->addSeparator();
    QAction* action = CommandAction(QString::fromStdString(command.Name));
    if (command.Flags & kBarSubmenu) {
      auto* sub = new QMenu(menu);
      sub->setObjectName(QString::fromStdString("bi" + command.Name));
      sub->menuAction()->setObjectName(sub->objectName());
      // The submenu's entry takes the command's caption and state.
      connect(action, &QAction::changed, sub, [sub, action] {
        sub->setTitle(action->text());
        sub->menuAction()->setVisible(action->isVisible());
        sub->menuAction()->setEnabled(action->isEnabled());
      });
      into->addMenu(sub);
      submenus.emplace("bi" + command.Name, sub);
    } else {
      into->addAction(action);
    }
  }
  return menu;
}

void TfmRefEditView::BuildCommandBar(QToolBar* bar) {
  toolBar_ = bar;
  bar->setObjectName("Toolbar");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  bar->addAction(CommandAction("aSave"));
  bar->addAction(CommandAction("aUndo"));
  bar->addAction(CommandAction("aDelete"));
  bar->addSeparator();
  for (const std::unique_ptr<TvqAddAction>& add : commands_->AddActions())
    if (add->InToolbar) bar->addAction(CommandAction(QString::fromStdString(add->Name)));
  bar->addSeparator();
  bar->addAction(CommandAction("aLookUp"));
  bar->addAction(CommandAction("aRecycleBin"));
  bar->addAction(CommandAction("aRefresh"));
  bar->addAction(CommandAction("aHistory"));
  // "&Export" opens its two commands.
  exportMenu_ = new QMenu(BarCaption("&Export"), this);
  exportMenu_->setObjectName("bsExport");
  exportMenu_->menuAction()->setObjectName("aExport");
  exportMenu_->addAction(CommandAction("aToXLS"));
  exportMenu_->addAction(CommandAction("aToXML"));
  bar->addAction(exportMenu_->menuAction());
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(exportMenu_->menuAction())))
    button->setPopupMode(QToolButton::InstantPopup);
  bar->addAction(CommandAction("aUsage"));
  BuildViewModeCommands(bar);
  bool first = true;
  for (const TItemActionCommand& command : itemActions_->Commands()) {
    if ((command.Flags & kBarInToolbar) == 0 || !command.Parent.empty() || (command.Flags & kBarSubmenu)) continue;
    if (first || (command.Flags & kBarBeginGroup)) bar->addSeparator();
    first = false;
    bar->addAction(CommandAction(QString::fromStdString(command.Name)));
  }
}

void TfmRefEditView::BuildPopupMenus() {
  const auto addCommands = [this](QMenu* menu) {
    for (const std::unique_ptr<TvqAddAction>& add : commands_->AddActions())
      if (!add->InToolbar) menu->addAction(CommandAction(QString::fromStdString(add->Name)));
  };
  const auto clipboard = [this](QMenu* menu) {
    menu->addSeparator();
    for (const char* name : {"aCut", "aCopy", "aPaste", "aPasteSubItems"}) menu->addAction(CommandAction(name));
  };
  const auto saving = [this](QMenu* menu) {
    menu->addSeparator();
    for (const char* name : {"aSave", "aUndo", "aRefresh"}) menu->addAction(CommandAction(name));
  };
  const auto actions = [this](QMenu* menu, uint8_t place) {
    menu->addSeparator();
    QMenu* sub = BuildItemActionsMenu(menu, place);
    menu->addMenu(sub);
  };

  treeMenu_ = new QMenu(this);
  treeMenu_->setObjectName("bpmTree");
  addCommands(treeMenu_);
  treeMenu_->addAction(CommandAction("aDelete"));
  clipboard(treeMenu_);
  saving(treeMenu_);
  treeMenu_->addSeparator();
  treeMenu_->addAction(CommandAction("aLookUp"));
  treeMenu_->addAction(CommandAction("aUsage"));
  actions(treeMenu_, kBarInTree);

  listMenu_ = new QMenu(this);
  listMenu_->setObjectName("bpmList");
  addCommands(listMenu_);
  listMenu_->addAction(CommandAction("aDelete"));
  listMenu_->addAction(CommandAction("aRecover"));
  clipboard(listMenu_);
  saving(listMenu_);
  listMenu_->addSeparator();
  listMenu_->addAction(CommandAction("aLookUp"));
  listMenu_->addMenu(exportMenu_);
  listMenu_->addAction(CommandAction("aUsage"));
  actions(listMenu_, kBarInList);

  inspectorMenu_ = new QMenu(this);
  inspectorMenu_->setObjectName("bpmInsp");
  saving(inspectorMenu_);
  inspectorMenu_->addSeparator();
  inspectorMenu_->addAction(CommandAction("aHistory"));
  inspectorMenu_->addAction(CommandAction("aUsage"));
  actions(inspectorMenu_, kBarInTree | kBarInList);

  const auto bind = [this](QWidget* widget, TvqArea area) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, area](const QPoint& at) {
      if (QMenu* menu = PreparePopup(area)) menu->popup(widget->mapToGlobal(at));
    });
  };
  if (tree_ != nullptr) bind(tree_, TvqArea::Groups);
  bind(list_, TvqArea::Items);
  bind(gridView_, TvqArea::Items);
  bind(inspector_, TvqArea::Inspector);
}

QMenu* TfmRefEditView::PreparePopup(TvqArea area) {
  QMenu* menu = area == TvqArea::Groups ? treeMenu_ : area == TvqArea::Items ? listMenu_ : inspectorMenu_;
  if (menu == nullptr) return nullptr;
  // The menu works on the area it was opened over, as its keys would there.
  commands_->SetFocusedArea(area);
  UpdateCommands();
  return menu;
}

void TfmRefEditView::UpdateEditorCommands() {
  const auto show = [this](const char* name, const TCommandState& state) {
    QAction* action = CommandAction(name);
    if (action == nullptr) return;
    if (!state.Caption.empty()) action->setText(QString::fromStdString(state.Caption));
    if (!state.Hint.empty()) action->setToolTip(QString::fromStdString(state.Hint));
    action->setVisible(state.Visible);
    action->setEnabled(state.Enabled);
  };
  const std::vector<TReferentItem*> selection = AreaSelection();
  show("aHistory", HistoryState(controller_, selection));
  show("aEditDefProp", defaultProperty_->Update(controller_));
  const int rows = static_cast<int>(controller_.Rows().Rows().size());
  show("aToXLS", ExportState("Export to &Excel", true, rows));
  show("aToXML", ExportState("Export to &XML", true, rows));
  if (exportMenu_ != nullptr) exportMenu_->menuAction()->setEnabled(rows > 0);
  CommandAction("aActivate")->setEnabled(commands_->StatusChangeEnabled());
  CommandAction("aDeactivate")->setEnabled(commands_->StatusChangeEnabled());
  const TvqArea area = SelectionArea();
  for (size_t i = 0; i < itemActions_->Commands().size(); ++i) {
    TItemActionCommand& command = const_cast<TItemActionCommand&>(itemActions_->Commands()[i]);
    itemActions_->Update(command, area);
    if (QAction* action = CommandAction(QString::fromStdString(command.Name))) {
      if (!command.State.Caption.empty()) action->setText(QString::fromStdString(command.State.Caption));
      action->setToolTip(QString::fromStdString(command.State.Hint));
      action->setVisible(command.State.Visible);
      action->setEnabled(command.State.Enabled);
    }
  }
  const TCommandState submenu = itemActions_->SubmenuState(area);
  for (QMenu* menu : itemActionsMenus_) {
    menu->setTitle(QString::fromStdString(submenu.Caption));
    menu->menuAction()->setEnabled(submenu.Enabled);
  }
}

void TfmRefEditView::UpdateSaveCommands() {
  // Pending edits change with every typed value: worked out on each tick.
  const bool pending = commands_->SaveEnabled();
  CommandAction("aSave")->setEnabled(pending);
  CommandAction("aUndo")->setEnabled(pending);
}

}  // namespace vq

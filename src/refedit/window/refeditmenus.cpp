#include "refedit/window/refeditmenus.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "core/text/localize.h"
#include "domain/staff/access.h"
#include "inspector/grid/objgrid.h"
#include "refedit/commands/addcommands.h"
#include "refedit/commands/itemactions.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/views/itemviews.h"
#include "refedit/views/templatebar.h"
#include "refedit/views/templatecommands.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/prioritycol.h"
#include "refs/items/referent.h"
#include "ui/waitcursor.h"

namespace vq {
namespace {

constexpr const char* kMenusName = "refEditMenus";

QString Caption(const char* text) { return QString::fromStdString(Translate(text)); }

QMenu* NewMenu(const char* name, const char* caption, QWidget* parent) {
  auto* menu = new QMenu(Caption(caption), parent);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

struct TArrangeCommand {
  const char* Name;
  const char* Caption;
  TvqArrangeStyle Style;
};
// asCustom has no command: the table's own order stands for it.
constexpr TArrangeCommand kArrangeCommands[] = {{"aAutoArrange", "A&uto Arrange", asAuto},
                                                {"aByName", "By &Name", asName},
                                                {"aByAltName", "By &Alternative Name", asAltName},
                                                {"aByCode", "By &Code", asCode},
                                                {"aByStatus", "By &Status", asStatus},
                                                {"aNoArrange", "N&o Arrange", asNone}};

struct TStyleCommand {
  const char* Name;
  const char* Caption;
  TListViewStyle Style;
};
static_assert(static_cast<int>(TListViewStyle::Report) == TfmRefEdit::kReportListStyle);
constexpr TStyleCommand kStyleCommands[] = {{"aListViewIcons", "Icons", TListViewStyle::Icons},
                                            {"aListViewSmallIcons", "Small Icons", TListViewStyle::SmallIcons},
                                            {"aListViewList", "List", TListViewStyle::List}};

struct TNavCommand {
  const char* Name;
  const char* Caption;
  TvqGridEnterAction Action;
};
constexpr TNavCommand kNavCommands[] = {
    {"aNavNone", "&None", eaStay}, {"aNavRight", "&Right", eaRight}, {"aNavDown", "&Down", eaDown}};

// The menus open from the bar's front, as a menu bar's would.
void AddInstantMenu(QToolBar* bar, QMenu* menu, QAction* before) {
  bar->insertAction(before, menu->menuAction());
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction())))
    button->setPopupMode(QToolButton::InstantPopup);
}

}  // namespace

TRefEditMenus::TRefEditMenus(TfmRefEditView& view)
    : QObject(&view), view_(view), window_(view.Controller()), timer_(new QTimer(this)) {
  setObjectName(kMenusName);
  BuildArrangeCommands();
  BuildViewCommands();
  // The style the window was left in last time.
  if (const int stored = window_.ListStyle(); stored >= 0 && stored < TfmRefEdit::kReportListStyle)
    SetListStyle(static_cast<TListViewStyle>(stored));
  BuildMoveCommands();
  BuildNavigationCommands();
  BuildMenus();
  connect(timer_, &QTimer::timeout, this, [this] { UpdateStates(); });
  timer_->start(TfmRefEditView::kCommandsInterval);
  UpdateStates();
}

QAction* TRefEditMenus::Add(const char* name, const char* caption, const char* hint, const QKeySequence& keys,
                            std::function<void()> run) {
  auto* action = new QAction(Caption(caption), &view_);
  action->setObjectName(name);
  if (hint != nullptr) action->setToolTip(Caption(hint));
  if (!keys.isEmpty()) {
    action->setShortcut(keys);
    // Several editors share the frame: a key reaches the focused one only.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  connect(action, &QAction::triggered, this, [this, name = std::string(name), run = std::move(run)] {
    if (!RefEditCommandGate(window_, name)) return;
    run();
    view_.Commands().Invalidate();
    UpdateStates();
  });
  view_.addAction(action);
  return action;
}

void TRefEditMenus::BuildArrangeCommands() {
  arrangeMenu_ = NewMenu("bsiArrange", "A&rrange Items", &view_);
  for (const TArrangeCommand& command : kArrangeCommands) {
    const TvqArrangeStyle style = command.Style;
    QAction* action = Add(command.Name, command.Caption, nullptr, QKeySequence(), [this, style] { Arrange(style); });
    action->setCheckable(true);
    action->setData(static_cast<int>(style));
    arrangeMenu_->addAction(action);
  }
}

void TRefEditMenus::BuildViewCommands() {
  for (const TStyleCommand& command : kStyleCommands) {
    const TListViewStyle style = command.Style;
    QAction* action = Add(command.Name, command.Caption, nullptr, QKeySequence(), [this, style] {
      if (!window_.ApplyViewMode(vmList)) return;
      SetListStyle(style);
      view_.Reload();
    });
    action->setCheckable(true);
  }
  navigationMenu_ = NewMenu("bsEnterNav", "Enter &Navigation", &view_);
  for (const TNavCommand& command : kNavCommands) {
    const int tag = command.Action;
    QAction* action =
        Add(command.Name, command.Caption, nullptr, QKeySequence(), [this, tag] { SetGridNavigation(tag); });
    action->setCheckable(true);
    navigationMenu_->addAction(action);
  }
  Add("aSelectAll", "Select &All", nullptr, QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    std::vector<int> rows(window_.Rows().Rows().size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    {
      const TWaitCursor wait;
      window_.SelectRows(rows, true);
    }
    view_.Reload();
  });
  // The find panel's bar, shown and hidden as "&Find" does.
  auto* findBar = new QAction(Caption("Find Options"), &view_);
  findBar->setObjectName("bcLookUp");
  findBar->setCheckable(true);
  connect(findBar, &QAction::triggered, this, [this] {
    if (QAction* find = view_.CommandAction("aLookUp")) find->trigger();
    UpdateStates();
  });
  view_.addAction(findBar);
}

void TRefEditMenus::BuildMoveCommands() {
  Add("aMoveUp", "Move Up", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { Move(true); });
  Add("aMoveDown", "Move Down", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { Move(false); });
}

void TRefEditMenus::BuildNavigationCommands() {
  Add("aLevelUp", "Level up", "Go one level up", QKeySequence(), [this] {
    TReferentItem* parent = nullptr;
    if (LevelUpTarget(parent) && window_.SelectGroups({parent})) view_.Reload();
  });
  Add("aPrevGroups", "Previous groups", "Previous set of selected groups", QKeySequence(), [this] {
    if (window_.PreviousGroups()) view_.Reload();
  });
  Add("aNextGroups", "Next groups", "Next set of selected groups", QKeySequence(), [this] {
    if (window_.NextGroups()) view_.Reload();
  });
}

void TRefEditMenus::BuildMenus() {
  panelsMenu_ = NewMenu("bsPanels", "&Panels", &view_);
  if (QAction* help = view_.CommandAction("aShowHelp")) panelsMenu_->addAction(help);
  panelsMenu_->addAction(view_.CommandAction("bcLookUp"));

  viewMenu_ = NewMenu("bsView", "&View", &view_);
  if (auto* modes = view_.findChild<QMenu*>("bsViewMode")) viewMenu_->addMenu(modes);
  viewMenu_->addSeparator();
  for (const TStyleCommand& command : kStyleCommands) viewMenu_->addAction(view_.CommandAction(command.Name));
  viewMenu_->addSeparator();
  viewMenu_->addMenu(arrangeMenu_);
  viewMenu_->addMenu(panelsMenu_);
  viewMenu_->addMenu(navigationMenu_);
  resetMenu_ = NewMenu("bsResetViewSettings", "Reset View Settings", &view_);
  viewMenu_->addMenu(resetMenu_);

  editMenu_ = NewMenu("bbEdit", "&Edit", &view_);
  editMenu_->addAction(view_.CommandAction("aSelectAll"));
  editMenu_->addSeparator();
  editMenu_->addAction(view_.CommandAction("aMoveUp"));
  editMenu_->addAction(view_.CommandAction("aMoveDown"));

  if (QToolBar* bar = view_.ToolBar()) {
    bar->addSeparator();
    for (const char* name : {"aLevelUp", "aPrevGroups", "aNextGroups"}) bar->addAction(view_.CommandAction(name));
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    AddInstantMenu(bar, editMenu_, first);
    AddInstantMenu(bar, viewMenu_, first);
    if (first != nullptr) bar->insertSeparator(first);
  }
  // The rows' and the tree's menus move and order what they were opened over.
  if (auto* rows = view_.findChild<QMenu*>("bpmList")) {
    rows->addSeparator();
    rows->addAction(view_.CommandAction("aMoveUp"));
    rows->addAction(view_.CommandAction("aMoveDown"));
    rows->addAction(view_.CommandAction("aSelectAll"));
    rows->addMenu(arrangeMenu_);
  }
  if (auto* tree = view_.findChild<QMenu*>("bpmTree")) {
    tree->addSeparator();
    tree->addAction(view_.CommandAction("aMoveUp"));
    tree->addAction(view_.CommandAction("aMoveDown"));
    tree->addAction(view_.CommandAction("aLevelUp"));
    tree->addMenu(arrangeMenu_);
  }
  for (QMenu* menu : view_.findChildren<QMenu*>()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateStates(); });
}

void TRefEditMenus::UseTemplates(const std::string& userName) {
  if (window_.Store() == nullptr || window_.TemplateCommands() != nullptr) return;
  QWidget* table = view_.TableView();
  if (table == nullptr) return;
  window_.UseTemplates(view_.Grid(), userName);
  // The templates lay out the view's grid, which goes with the view while
  // the window stays: they go first, after the last save question.
  connect(table, &QObject::destroyed, this, [this] {
    // The box follows the templates' entries until it goes: it goes first.
    if (templateBox_ != nullptr)
      delete std::exchange(templateBox_, nullptr);
    else
      delete templateWidget_.data();
    try {
      window_.AskSaveViewSettings();
    } catch (const std::exception&) {
    }
    window_.DropTemplates();
  });
  QWidget* box = CreateWindowTemplateBar(&view_, window_, [this] { return view_.Commands().FocusedArea(); });
  templateWidget_ = box;
  if (QToolBar* bar = view_.ToolBar()) {
    bar->addSeparator();
    // A bar shows and hides its widgets through their actions.
    templateBox_ = bar->addWidget(box);
    for (const char* name : {"aNewEditTemplate", "aSaveEditTemplate", "aDelEditTemplate"})
      bar->addAction(view_.CommandAction(name));
  }
  panelsMenu_->addAction(view_.CommandAction("aShowTmpl"));
  resetMenu_->addAction(view_.CommandAction("aResetGrid"));
  resetMenu_->addAction(view_.CommandAction("aResetInsp"));
  UpdateStates();
}

TRefEditMenus::TMoveTarget TRefEditMenus::MoveTarget(bool up) {
  TMoveTarget target;
  TMoveFacts facts;
  const TvqArea area = view_.Commands().FocusedArea();
  TvqClassTree* tree = window_.Tree();
  TvqTab* tab = window_.TabSet().Current();
  std::vector<TReferentItem*> objects;
  TReferentCollection* collection = nullptr;
  std::function<bool(TReferentItem*)> shown;
  if (area == TvqArea::Groups && tree != nullptr) {
    objects = window_.SelectedGroups();
    collection = dynamic_cast<TReferentCollection*>(window_.Classifier());
    facts.OrderShown = window_.GroupSequenceHeaderShown();
    shown = [this, tree](TReferentItem* item) {
      return tree->IsItemListed(item, nullptr, false) && window_.Policies().Rows->ItemVisible(item);
    };
  } else if (area == TvqArea::Items && tab != nullptr) {
    objects = window_.Rows().Selected();
    collection = TvqTab::GetCollection(tab);
    facts.OrderShown = window_.Rows().ArrangeStyle() == asAuto;
    shown = [this, tree, tab](TReferentItem* item) {
      const bool listed =
          tree != nullptr ? tree->IsItemListed(item, nullptr, true) : window_.RecycleBin() || !IsItemDeleted(item);
      if (!listed || !window_.Policies().Rows->ItemVisible(item) || !window_.Policies().Rows->ItemOnTab(item, *tab))
        return false;
      TReferentItem* rowItem = tab->MapItem(item);
      return rowItem != nullptr && window_.Policies().Rows->TabShowItem(rowItem, *tab);
    };
  } else {
    return target;
  }
  facts.AreaCounts = true;
  facts.PriorityCollection = dynamic_cast<TCustomPriorityCollection*>(collection) != nullptr;
  facts.RecycleBin = window_.RecycleBin();
  facts.Overview = window_.Rows().Overview();
  facts.SelectedCount = static_cast<int>(objects.size());
  if (objects.size() == 1 && objects.front() != nullptr) {
    TReferentItem* object = objects.front();
    // A row's own item of the tab's collection, where a link row shows its target.
    const int row = area == TvqArea::Items ? window_.Rows().RowOf(object) : -1;
    target.Item = row >= 0 ? window_.Rows().Rows()[size_t(row)].second : object;
    facts.InCollection = collection != nullptr && target.Item->GetCollection() == collection;
    if (facts.PriorityCollection && facts.InCollection) {
      target.Neighbour = PriorityNeighbour(collection, target.Item, !up, shown);
      facts.HasNeighbour = target.Neighbour != nullptr;
      facts.Position = PriorityPosition(target.Item);
      facts.CollectionCount = collection->GetCount();
      facts.DefaultFirst = KeepsDefaultItemFirst(collection);
      facts.PreviousIsDefault = up && IsGroupDefaultItem(target.Neighbour);
      facts.ObjectIsDefault = IsGroupDefaultItem(target.Item);
    }
  }
  const TMoveState state = MoveState(facts, up);
  target.Visible = state.Visible;
  target.Enabled = state.Enabled;
  return target;
}

void TRefEditMenus::Move(bool up) {
  if (!window_.Session().Send(false)) return;
  const TMoveTarget target = MoveTarget(up);
  if (!target.Enabled || target.Item == nullptr || target.Neighbour == nullptr) return;
  {
    const TWaitCursor wait;
    PlaceInPriorityOrder(target.Item, target.Neighbour);
  }
  // The moved object stays selected in its new place.
  window_.RedrawEditor();
  view_.Reload();
}

void TRefEditMenus::Arrange(TvqArrangeStyle style) {
  TvqClassTree* tree = window_.Tree();
  if (view_.Commands().FocusedArea() == TvqArea::Groups && tree != nullptr) {
    if (tree->ArrangeStyle() == style) return;
    tree->SetArrangeStyle(style);
    if (TvqClassTreeView* nodes = view_.Tree()) nodes->Reload();
    view_.Reload();
    return;
  }
  bool beep = false;
  if (!window_.SetListArrangeStyle(style, beep)) return;
  if (beep) QApplication::beep();
  view_.Reload();
}

void TRefEditMenus::SetListStyle(TListViewStyle style) {
  listStyle_ = style;
  window_.SetListStyle(static_cast<int>(style));
  TRefEditRowList* list = view_.List();
  const bool icons = style == TListViewStyle::Icons;
  list->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
  list->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
  // Icons and small icons run across the rows, the list down its columns.
  list->setFlow(style == TListViewStyle::List || style == TListViewStyle::Report ? QListView::TopToBottom
                                                                                 : QListView::LeftToRight);
  list->setWrapping(style != TListViewStyle::Report);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
}

void TRefEditMenus::SetGridNavigation(int action) {
  const auto enter = static_cast<TvqGridEnterAction>(action);
  window_.SetGridNavigation(enter);
  view_.Grid().EnterAction = enter;
}

bool TRefEditMenus::LevelUpTarget(TReferentItem*& parent) {
  TvqClassTree* tree = window_.Tree();
  if (tree == nullptr || window_.IsFlatTree()) return false;
  const std::vector<TReferentItem*>& groups = window_.SelectedGroups();
  if (groups.empty()) return false;
  const TvqClassTree::TNode* common = nullptr;
  for (TReferentItem* group : groups) {
    const TvqClassTree::TNode* node = group != nullptr ? tree->NodeOf(group) : nullptr;
    if (node == nullptr || node->Parent == nullptr) return false;
    if (common != nullptr && node->Parent != common) return false;
    common = node->Parent;
  }
  parent = common->Item;
  return true;
}

void TRefEditMenus::UpdateStates() {
  const auto show = [this](const char* name, bool visible, bool enabled) {
    if (QAction* action = view_.CommandAction(name)) {
      action->setVisible(visible);
      action->setEnabled(visible && enabled);
    }
  };
  const auto check = [this](const char* name, bool on) {
    if (QAction* action = view_.CommandAction(name)) action->setChecked(on);
  };
  const TvqArea area = view_.Commands().FocusedArea();
  const bool table = window_.Rows().ViewMode() == vmTable;
  const bool list = window_.Rows().ViewMode() == vmList;
  TvqTab* tab = window_.TabSet().Current();
  TvqClassTree* tree = window_.Tree();

  // The arrange commands follow the focused area: the tree's order or the rows'.
  const bool treeFocused = area == TvqArea::Groups && tree != nullptr;
  const bool sequence = treeFocused ? window_.GroupSequenceHeaderShown()
                                    : dynamic_cast<TCustomPriorityCollection*>(TvqTab::GetCollection(tab)) != nullptr;
  const TvqArrangeStyle current = treeFocused ? tree->ArrangeStyle() : window_.Rows().ArrangeStyle();
  for (const TArrangeCommand& command : kArrangeCommands) {
    QAction* action = view_.CommandAction(command.Name);
    action->setChecked(command.Style == current);
    action->setEnabled(!(treeFocused && window_.GroupSequenceHeaderShown()));
    if (command.Style == asAuto) action->setText(Caption(sequence ? "A&uto Arrange (by sequence)" : "A&uto Arrange"));
  }
  // The table orders its rows itself: no arrange submenu, no Select All there.
  arrangeMenu_->menuAction()->setVisible(!table);
  show("aSelectAll", !table, !window_.Rows().Rows().empty() && !window_.CommandSet().InspectorEditing());

  const bool tabEnabled = tab != nullptr && tab->Enabled;
  for (const TStyleCommand& command : kStyleCommands) {
    show(command.Name, true, tabEnabled && window_.Policies().View->AllowedViewMode(vmList));
    check(command.Name, list && listStyle_ == command.Style);
  }
  navigationMenu_->menuAction()->setVisible(table);
  navigationMenu_->menuAction()->setEnabled(table);
  for (const TNavCommand& command : kNavCommands) {
    show(command.Name, true, table);
    check(command.Name, window_.GridNavigation() == command.Action);
  }
  if (QAction* help = view_.CommandAction("aShowHelp")) help->setChecked(window_.HelpVisible());
  resetMenu_->menuAction()->setEnabled(window_.TemplateCommands() != nullptr);
  if (window_.TemplateCommands() != nullptr) UpdateTemplateActions(&view_, window_, area);
  if (templateBox_ != nullptr) templateBox_->setVisible(window_.TmplVisible());
  if (QAction* findBar = view_.CommandAction("bcLookUp")) {
    QAction* find = view_.CommandAction("aLookUp");
    findBar->setEnabled(find != nullptr && find->isEnabled());
    findBar->setChecked(window_.Rows().Find().Active());
  }

  for (const auto& [name, up] : {std::pair{"aMoveUp", true}, std::pair{"aMoveDown", false}}) {
    const TMoveTarget target = MoveTarget(up);
    show(name, target.Visible, target.Enabled);
  }
  TReferentItem* parent = nullptr;
  show("aLevelUp", tree != nullptr && !window_.IsFlatTree(), LevelUpTarget(parent));
  const bool history = !window_.NoTree();
  show("aPrevGroups", history, window_.History().CanPrevious());
  show("aNextGroups", history, window_.History().CanNext());
}

void TfmRefEdit::DropTemplates() { templateCommands_.reset(); }

TRefEditMenus* InstallRefEditMenus(TfmRefEditView& view) { return new TRefEditMenus(view); }

TRefEditMenus* RefEditMenusOf(const TfmRefEditView& view) {
  return dynamic_cast<TRefEditMenus*>(view.findChild<QObject*>(kMenusName, Qt::FindDirectChildrenOnly));
}

}  // namespace vq

// The editor window's table view: the rows of the current tab in the object
// grid, one column per property (a dish's code, its price per price type),
// beside the list view; "&List" and "&Table" under "View Mode" switch the
// two. The table only reads: values are edited in the inspector, whose
// edits the window records and sends, so the grid's current row is the
// window's selection.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/views/buttonsview.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/referent.h"

namespace vq {

void TfmRefEditView::BuildTableView(QVBoxLayout* rows) {
  grid_ = std::make_unique<TvqObjectGrid>(controller_.Dialogs());
  grid_->SetReadOnly(true);
  // Before the view, which calls it ahead of its own.
  grid_->OnLayoutChanged = [this] { GridLayoutChanged(); };
  controller_.OnResetGridOrder = [this] { grid_->ClearSortGroupFilter(); };
  gridView_ = CreateObjectGridView(*grid_, this);
  gridView_->setObjectName("ogGrid");
  gridView_->hide();
  rows->addWidget(gridView_, 1);
  grid_->OnCurrentObjectChanged = [this] {
    if (reloading_) return;
    auto* current = ObjectAs<TReferentItem>(grid_->CurrentObject());
    const int row = current != nullptr ? controller_.Rows().RowOf(current) : -1;
    if (row < 0) return;
    std::vector<int> others;
    for (int i = 0; i < static_cast<int>(controller_.Rows().Rows().size()); ++i)
      if (i != row) others.push_back(i);
    gridSelecting_ = true;
    if (controller_.SelectRows(others, false)) controller_.SelectRows({row}, true);
    gridSelecting_ = false;
    commands_->Invalidate();
  };
}

void TfmRefEditView::BuildButtonsView(QVBoxLayout* rows) {
  buttons_ = MakeButtonPanelHook(this);
  QWidget* panel = buttons_->Widget();
  panel->setObjectName("bpButtons");
  panel->hide();
  rows->addWidget(panel, 1);
  buttons_->OnGetChilds = [this] {
    std::vector<TReferentItem*> items;
    for (const TListRow& row : controller_.Rows().Rows()) items.push_back(row.first);
    return items;
  };
  buttons_->OnConnectObject = [](TReferentItem* item) {
    TButtonFace face;
    return ButtonFaceOf(item, face);
  };
  // A chosen button selects its row alone, as a row chosen in the grid does.
  buttons_->OnSelectItem = [this](TReferentItem* item) {
    if (reloading_ || buttonsSelecting_) return;
    const int row = item != nullptr ? controller_.Rows().RowOf(item) : -1;
    if (row < 0) return;
    std::vector<int> others;
    for (int i = 0; i < static_cast<int>(controller_.Rows().Rows().size()); ++i)
      if (i != row) others.push_back(i);
    buttonsSelecting_ = true;
    if (controller_.SelectRows(others, false)) controller_.SelectRows({row}, true);
    buttonsSelecting_ = false;
    commands_->Invalidate();
  };
  buttons_->OnButtonPressed = [panel](TReferentItem*) { panel->setFocus(); };
}

void TfmRefEditView::ReloadButtons() {
  if (buttonsSelecting_) return;
  const TButtonGrid layout =
      LayoutButtons(buttons_->Widget()->width(), static_cast<int>(controller_.Rows().Rows().size()));
  buttons_->BeginUpdate();
  buttons_->SetGrid(layout.Columns, layout.Rows);
  buttons_->EndUpdate();
  buttons_->Rebuild();
  const std::vector<TReferentItem*>& selected = controller_.Rows().Selected();
  if (!selected.empty()) buttons_->FocusItem(selected.front());
}

void TfmRefEditView::BuildViewModeCommands(QToolBar* bar) {
  struct TModeCommand {
    const char* Name;
    const char* Caption;
    const char* Hint;
    TvqViewMode Mode;
  };
  static const TModeCommand kModes[] = {{"aList", "&List", "View items in list", vmList},
                                        {"aTable", "&Table", "View items in table", vmTable},
                                        {"aButtons", "&Buttons", "View item's buttons", vmButtons}};
  viewModeMenu_ = new QMenu(QString::fromStdString(Translate("View Mode")), this);
  viewModeMenu_->setObjectName("bsViewMode");
  viewModeMenu_->menuAction()->setObjectName("bsViewMode");
  viewModeMenu_->menuAction()->setToolTip(QString::fromStdString(Translate("Items view modes")));
  for (const TModeCommand& command : kModes) {
    const TvqViewMode mode = command.Mode;
    QAction* action = AddCommand(command.Name, command.Caption, command.Hint, QKeySequence(), [this, mode] {
      controller_.ApplyViewMode(mode);
      Reload();
    });
    action->setCheckable(true);
    viewModeMenu_->addAction(action);
  }
  bar->addAction(viewModeMenu_->menuAction());
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(viewModeMenu_->menuAction())))
    button->setPopupMode(QToolButton::InstantPopup);
}

void TfmRefEditView::UpdateViewModeCommands() {
  const TvqTab* tab = controller_.TabSet().Current();
  const bool tabEnabled = tab != nullptr && tab->Enabled;
  for (const auto& [name, mode] :
       {std::pair{"aList", vmList}, std::pair{"aTable", vmTable}, std::pair{"aButtons", vmButtons}}) {
    QAction* action = CommandAction(name);
    if (action == nullptr) continue;
    action->setChecked(controller_.Rows().ViewMode() == mode);
    action->setEnabled(tabEnabled && controller_.Policies().View->AllowedViewMode(mode) &&
                       (mode != vmButtons || ButtonsViewAllowed(controller_.Rows().Rows())));
  }
}

void TfmRefEditView::ReloadTable() {
  if (gridView_ == nullptr) return;  // the window is going
  const bool table = controller_.Rows().ViewMode() == vmTable;
  const bool buttons = controller_.Rows().ViewMode() == vmButtons && buttons_ != nullptr;
  const bool covered = RowsCovered && RowsCovered();
  list_->setVisible(!table && !buttons && !covered);
  gridView_->setVisible(table && !covered);
  if (buttons_) buttons_->Widget()->setVisible(buttons && !covered);
  if (buttons) ReloadButtons();
  if (!table) {
    // An empty grid holds no item that may go away under it.
    if (grid_->GetObjects().GetCount() > 0) grid_->SetObjects({});
    return;
  }
  // A row chosen in the grid redraws the window: the grid keeps its rows.
  if (gridSelecting_) return;
  std::vector<TObject*> shown;
  const TRefEditRows& rows = controller_.Rows();
  for (const TListRow& row : rows.Rows())
    if (!rows.Removed(row.first) && !rows.Removed(row.second)) shown.push_back(row.first);
  const TvqComponentList& objects = grid_->GetObjects();
  bool same = objects.GetCount() == static_cast<int>(shown.size());
  for (int i = 0; same && i < objects.GetCount(); ++i) same = objects.GetItem(i) == shown[size_t(i)];
  if (same)
    grid_->RefreshRows();
  else
    controller_.SetupGrid(*grid_);
  const std::vector<TReferentItem*>& selected = controller_.Rows().Selected();
  if (!selected.empty()) grid_->SetCurrentObject(selected.front());
}

}  // namespace vq

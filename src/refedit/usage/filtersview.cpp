#include "refedit/usage/filtersview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPointer>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "core/text/localize.h"
#include "domain/settings/filters.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"
#include "refedit/usage/filtersform.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditview.h"
#include "refs/items/referent.h"
#include "ui/dialogs.h"

namespace vq {

TfmFiltersWindow::TfmFiltersWindow(TfmFilters& form, QWidget* parent)
    : QWidget(parent), form_(form), restaurantModel_(std::make_unique<TvqInspectorModel>(form.Dialogs())) {
  setObjectName("TfmFilters");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  pivot_ = new QComboBox(this);
  pivot_->setObjectName("PivotCombo");
  pivot_->setToolTip(TranslateToWide("Select a parent group of Usage Parameters"));
  layout->addWidget(pivot_);
  restaurantModel_->SetInspectedObject(&form_.RestaurantSelect());
  restaurant_ = new tvqObjectInspector(*restaurantModel_, this);
  restaurant_->setObjectName("RestaurantInspector");
  restaurant_->header()->hide();
  // Fitted to its rows (FitRestaurantInspector): nothing to scroll.
  restaurant_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(restaurant_);
  view_ = new TfmRefEditView(form_, this);
  layout->addWidget(view_, 1);
  // A double click on an object of the tree adds a plain condition for it.
  if (auto* tree = view_->findChild<QAbstractItemView*>("tvTree"))
    connect(tree, &QAbstractItemView::doubleClicked, this, [this] {
      if (form_.TreeDoubleClick()) view_->Reload();
    });
  connect(pivot_, &QComboBox::currentIndexChanged, this, &TfmFiltersWindow::ChoosePivot);
  // Ctrl+P reaches the pivot from the keyboard: focus, and its list opened or closed.
  auto* pivotAction = new QAction(this);
  pivotAction->setObjectName("aPivotAction");
  pivotAction->setToolTip(pivot_->toolTip());
  pivotAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  pivotAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(pivotAction, &QAction::triggered, this, &TfmFiltersWindow::TogglePivotList);
  addAction(pivotAction);
  Reload();
}

TfmFiltersWindow::~TfmFiltersWindow() {
  // The view shows the form and the inspector its model: both go first.
  delete view_;
  delete restaurant_;
}

void TfmFiltersWindow::Reload() {
  {
    const bool was = filling_;
    filling_ = true;
    pivot_->clear();
    int current = -1;
    for (const TfmFilters::TPivotNode& node : form_.PivotNodes()) {
      if (node.Item == form_.CurrentPivot()) current = pivot_->count();
      pivot_->addItem(QString(node.Depth * 4, ' ') + QString::fromStdString(node.Item->GetItemName()));
    }
    pivot_->setCurrentIndex(current);
    filling_ = was;
  }
  pivot_->setVisible(form_.PivotBarVisible());
  restaurant_->setVisible(form_.RestaurantSelectorVisible());
  // The selector's property takes the caption of the conditions' own.
  LoadAliasesOfClass(TFilter::StaticClass(), restaurantModel_->Aliases());
  restaurantModel_->RefreshRows(false);
  FitRestaurantInspector();
  setWindowTitle(QString::fromStdString(form_.Caption()));
  view_->Reload();
}

void TfmFiltersWindow::TogglePivotList() {
  if (!pivot_->isVisible()) return;
  pivot_->setFocus();
  if (pivot_->view()->isVisible())
    pivot_->hidePopup();
  else
    pivot_->showPopup();
}

void TfmFiltersWindow::FitRestaurantInspector() {
  // No taller than its rows, every one of them expanded.
  restaurant_->expandAll();
  int height = 0;
  QAbstractItemModel* model = restaurant_->model();
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      height += restaurant_->sizeHintForIndex(index).height();
      pending.push_back(index);
    }
  }
  restaurant_->setFixedHeight(height > 0 ? height + 2 * restaurant_->frameWidth() : 100);
}

void TfmFiltersWindow::ChoosePivot(int index) {
  if (filling_) return;
  const auto& nodes = form_.PivotNodes();
  if (index < 0 || index >= static_cast<int>(nodes.size()) || !form_.SelectPivot(nodes[size_t(index)].Item)) {
    Reload();
    return;
  }
  view_->Reload();
}

TfmRefEdit* DefaultOpenRefEditForm(TRefEditFormClass formClass, TUserDialogs& dialogs) {
  // One window per form class, reused while open.
  struct TOpen {
    QPointer<QWidget> Window;
    TfmRefEdit* Form = nullptr;
  };
  static std::map<TRefEditFormClass, TOpen> open;
  TOpen& entry = open[formClass];
  if (entry.Window.isNull()) {
    auto form = std::shared_ptr<TfmRefEdit>(formClass->Create(dialogs));
    form->AfterConstruction();
    form->FormShow();
    QWidget* window = nullptr;
    if (auto* filters = dynamic_cast<TfmFilters*>(form.get()))
      window = new TfmFiltersWindow(*filters);
    else
      window = new TfmRefEditView(*form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The form outlives its window's widgets.
    QObject::connect(window, &QObject::destroyed, [form] {});
    entry = {window, form.get()};
  }
  entry.Window->show();
  entry.Window->raise();
  return entry.Form;
}

}  // namespace vq

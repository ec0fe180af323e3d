#include "designers/devices/driverlistwindow.h"

#include <QAction>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The module list starts drags of the module under the mouse.
class TModuleListWidget : public QListWidget {
 public:
  TModuleListWidget(TDriverListModel& model, QWidget* parent) : QListWidget(parent), model_(model) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  void startDrag(Qt::DropActions) override {
    model_.StartDrag(currentRow());
    if (CurrentDragContainer() == nullptr) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kModuleMimeType, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    model_.EndDrag();
  }

 private:
  TDriverListModel& model_;
};

QPointer<TCashDriversForm>& TheWindow() {
  static QPointer<TCashDriversForm> window;
  return window;
}

}  // namespace

TCashDriversForm::TCashDriversForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("CashDriversForm");
  setWindowTitle(QString::fromStdString(Translate("Drivers")));
  tree_ = new QListWidget(this);
  tree_->setObjectName("Tree");
  grid_ = new TModuleListWidget(model_, this);
  grid_->setObjectName("Grid");
  auto* copy = new QAction(QString::fromStdString(Translate("Copy")), grid_);
  copy->setObjectName("Copy");
  grid_->addAction(copy);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* splitter = new QSplitter(this);
  splitter->setObjectName("splMain");
  splitter->addWidget(tree_);
  splitter->addWidget(grid_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  resize(480, 320);

  connect(tree_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_) return;
    model_.SelectClass(row);
    Refresh();
  });
  connect(grid_, &QListWidget::currentRowChanged, this, [this, copy](int row) {
    if (filling_) return;
    model_.SelectModule(row);
    copy->setEnabled(model_.CanCopy());
  });
  connect(copy, &QAction::triggered, this, [this] { model_.Copy(); });
}

void TCashDriversForm::Refresh() {
  filling_ = true;
  tree_->clear();
  for (int32_t aClass : model_.Classes()) tree_->addItem(QString::fromStdString(ModuleClassCaption(aClass)));
  tree_->setCurrentRow(model_.CurrentClassRow());
  grid_->clear();
  for (int32_t i = 0; i < model_.ShownCount(); ++i) grid_->addItem(QString::fromStdString(model_.Shown(i)->FDispName));
  grid_->setCurrentRow(model_.CurrentModuleRow());
  grid_->actions().front()->setEnabled(model_.CanCopy());
  filling_ = false;
}

void TCashDriversForm::showEvent(QShowEvent* event) {
  try {
    model_.TakeModules(true);
  } catch (const Exception& e) {
    WriteToLog(0, "Drivers: " + e.Message());
  }
  Refresh();
  QWidget::showEvent(event);
}

void TCashDriversForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
  QWidget::changeEvent(event);
}

TCashDriversForm* DriverListWindow(TWModFilter filter, const void* owner) {
  QPointer<TCashDriversForm>& window = TheWindow();
  if (window == nullptr) window = new TCashDriversForm;
  window->Model().SetFilter(std::move(filter), owner);
  return window;
}

TCashDriversForm* ExistingDriverListWindow() { return TheWindow(); }

}  // namespace vq

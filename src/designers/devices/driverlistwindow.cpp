#include "designers/devices/driverlistwindow.h"

#include <QAction>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "rtl/sysutils.h"
#include "ui/languageevent.h"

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

// A selected row's cell without the focus.
const QColor kSilver(192, 192, 192);

// A class row: a branch of the tree of classes (a grey stub at the row's
// middle, the line through the rows above and below it) and the caption in
// a cell just wider than its text.
class TClassRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const int rows = index.model()->rowCount(index.parent());
    p->save();
    p->fillRect(r, option.palette.base());
    const int x = r.left() + 4, middle = r.top() + r.height() / 2;
    p->setPen(Qt::gray);
    p->drawLine(x, middle, x + 8, middle);
    if (index.row() < rows - 1) p->drawLine(x, middle, x, r.bottom());
    if (index.row() > 0) p->drawLine(x, r.top(), x, middle);
    const QString text = index.data().toString();
    const QRect cell(x + 9, r.top(), option.fontMetrics.horizontalAdvance(text) + 6, r.height());
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = selected && (option.state & QStyle::State_HasFocus);
    if (focused)
      p->fillRect(cell, option.palette.highlight());
    else if (selected)
      p->fillRect(cell, kSilver);
    p->setPen(focused ? option.palette.highlightedText().color() : option.palette.text().color());
    p->drawText(cell.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    if (focused) {
      p->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
      p->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize text(option.fontMetrics.horizontalAdvance(index.data().toString()), option.fontMetrics.height());
    return {text.width() + 4 + 9 + 6, text.height() + 4};
  }
};

// A module row: its display name 2 pixels in and down, on silver when
// selected without the focus.
class TModuleRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = selected && (option.state & QStyle::State_HasFocus);
    p->save();
    p->fillRect(option.rect, focused ? option.palette.highlight() : selected ? QBrush(kSilver) : option.palette.base());
    p->setPen(focused ? option.palette.highlightedText().color() : option.palette.text().color());
    p->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.fontMetrics.horizontalAdvance(index.data().toString()) + 4, option.fontMetrics.height() + 4};
  }
};

QPointer<TCashDriversForm>& TheWindow() {
  static QPointer<TCashDriversForm> window;
  return window;
}

}  // namespace

TCashDriversForm::TCashDriversForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("CashDriversForm");
  tree_ = new QListWidget(this);
  tree_->setObjectName("Tree");
  tree_->setItemDelegate(new TClassRowDelegate(tree_));
  grid_ = new TModuleListWidget(model_, this);
  grid_->setObjectName("Grid");
  grid_->setItemDelegate(new TModuleRowDelegate(grid_));
  auto* copy = copy_ = new QAction(grid_);
  copy->setObjectName("Copy");
  grid_->addAction(copy);
  TranslateTexts();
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

void TCashDriversForm::TranslateTexts() {
  setWindowTitle(QString::fromStdString(Translate("Drivers")));
  copy_->setText(QString::fromStdString(Translate("Copy")));
}

bool TCashDriversForm::event(QEvent* event) {
  if (event->type() == kLanguageChangedEvent) {
    TranslateTexts();
    Refresh();
    return true;
  }
  // The broadcast does not say here which change it is; taking the list
  // again is cheap and keeps the current class. A hidden window takes it
  // when it shows.
  if (int(event->type()) == kMsgWorkModules) {
    if (isVisible()) {
      model_.TakeModules(false);
      Refresh();
    }
    return true;
  }
  return QWidget::event(event);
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

void ForgetDriverListFilterOf(const void* owner) {
  TCashDriversForm* window = TheWindow();
  if (window == nullptr || !window->Model().DropFilterOf(owner)) return;
  window->Model().Rebuild();
  window->Refresh();
}

}  // namespace vq

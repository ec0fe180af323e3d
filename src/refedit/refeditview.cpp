#include "refedit/refeditview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTimer>

#include "inspector/inspectorview.h"
#include "refedit/refeditform.h"
#include "refs/referent.h"
#include "ui/dialogs.h"

namespace vq {

TfmRefEditView::TfmRefEditView(TfmRefEdit& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      list_(new QListWidget(this)),
      inspector_(new tvqObjectInspector(controller.Inspector(), this)),
      updatesTimer_(new QTimer(this)),
      inspectTimer_(new QTimer(this)) {
  setObjectName("fmRefEdit");
  auto* layout = new QHBoxLayout(this);
  list_->setObjectName("lvList");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
  inspector_->setMinimumWidth(TfmRefEdit::kMinPanelWidth);
  layout->addWidget(list_, 1);
  layout->addWidget(inspector_, 1);
  controller_.SetMessagePoster(
      [this](int message) { QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(message))); });
  controller_.OnViewChanged = [this] { Reload(); };
  connect(updatesTimer_, &QTimer::timeout, this, [this] { Tick(updatesTimer_, true); });
  connect(inspectTimer_, &QTimer::timeout, this, [this] { Tick(inspectTimer_, false); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (reloading_) return;
    std::vector<int> selected, deselected;
    for (int i = 0; i < list_->count(); ++i) (list_->item(i)->isSelected() ? selected : deselected).push_back(i);
    // A refused change keeps the old selection: the controller redraws the rows.
    if (controller_.SelectRows(deselected, false)) controller_.SelectRows(selected, true);
  });
  Reload();
}

TfmRefEditView::~TfmRefEditView() {
  controller_.SetMessagePoster(nullptr);
  controller_.OnViewChanged = nullptr;
}

void TfmRefEditView::Reload() {
  reloading_ = true;
  setWindowTitle(QString::fromStdString(controller_.Caption()));
  list_->clear();
  for (const TListRow& row : controller_.ListItems()) {
    auto* entry = new QListWidgetItem(DataStrToWide(row.first->GetItemName()), list_);
    const auto& selected = controller_.SelectedItems();
    entry->setSelected(std::find(selected.begin(), selected.end(), row.second) != selected.end());
  }
  reloading_ = false;
}

bool TfmRefEditView::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (type == wmChangesQueued || type == wmInspect || type == wmRedrawRows) {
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

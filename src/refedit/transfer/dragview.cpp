#include "refedit/transfer/dragview.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dropcontrol.h"
#include "refedit/transfer/drops.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"

namespace vq {
namespace {

QByteArray OwnToken() {
  const uint32_t token = GetCopyPasteProcessor().Token();
  return QByteArray(reinterpret_cast<const char*>(&token), sizeof token);
}

}  // namespace

TRefEditDragBinder::TRefEditDragBinder(TfmRefEditView& view)
    : QObject(&view),
      view_(view),
      drops_(std::make_unique<TRefEditDrops>(view.Controller())),
      timers_(std::make_unique<TDragTimers>()),
      tick_(new QTimer(this)) {
  tick_->setInterval(100);
  connect(tick_, &QTimer::timeout, this, &TRefEditDragBinder::TimerTick);
  for (QAbstractItemView* items :
       {static_cast<QAbstractItemView*>(view.List()), static_cast<QAbstractItemView*>(view.Tree())}) {
    if (items == nullptr) continue;
    items->setAcceptDrops(true);
    items->viewport()->setAcceptDrops(true);
    items->viewport()->installEventFilter(this);
  }
  if (view.Tree() != nullptr) treeViewport_ = view.Tree()->viewport();
  tabBar_ = view.TabBar();
  tabBar_->setAcceptDrops(true);
  tabBar_->installEventFilter(this);
}

TRefEditDragBinder::~TRefEditDragBinder() = default;

bool TRefEditDragBinder::IsOwnDrag(const QMimeData* data) {
  return data != nullptr && data->hasFormat(kMimeType) && data->data(kMimeType) == OwnToken();
}

QMimeData* TRefEditDragBinder::StartDrag(bool fromTree) {
  TfmRefEdit& window = view_.Controller();
  const std::vector<TReferentItem*> items = fromTree ? window.SelectedGroups() : window.Rows().Selected();
  if (!drops_->StartDrag(items, fromTree)) return nullptr;
  auto* data = new QMimeData;
  data->setData(kMimeType, OwnToken());
  return data;
}

TReferentItem* TRefEditDragBinder::TargetAt(TDropSpot spot, QPoint pos) const {
  if (spot == TDropSpot::Tree) {
    TvqClassTreeView* tree = view_.Tree();
    return tree != nullptr ? tree->GroupOf(tree->itemAt(pos)) : nullptr;
  }
  const int row = view_.List()->indexAt(pos).row();
  const auto& rows = view_.Controller().Rows().Rows();
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[size_t(row)].first : nullptr;
}

bool TRefEditDragBinder::DragOver(TDropSpot spot, QObject* watched, QPoint pos) {
  TReferentItem* target = TargetAt(spot, pos);
  timers_->TargetGroup(target, spot == TDropSpot::Tree);
  if (spot == TDropSpot::Tree && target != nullptr) tick_->start();
  const uint8_t kind = drops_->Compute(spot, target).Kind;
  cursor_ = DropCursor(kind);
  if (auto* widget = qobject_cast<QWidget*>(watched)) widget->setCursor(EditorCursor(cursor_));
  return kind != dkNone;
}

bool TRefEditDragBinder::TabOver(QPoint pos) {
  TfmRefEdit& window = view_.Controller();
  std::vector<bool> visible, withCollection;
  for (const TvqTab& tab : window.TabSet().List()) {
    visible.push_back(tab.Visible);
    withCollection.push_back(TvqTab::GetCollection(&tab) != nullptr);
  }
  timers_->TabOver(view_.TabBar()->tabAt(pos), visible, withCollection, window.TabSet().Index(), true);
  if (timers_->Switching()) tick_->start();
  return false;
}

void TRefEditDragBinder::Leave() {
  timers_->Stop();
  tick_->stop();
  cursor_ = DropCursor(dkNone);
}

void TRefEditDragBinder::TimerTick() {
  if (const int tab = timers_->TabDue(); tab >= 0) {
    if (view_.Controller().SelectTab(tab)) view_.Reload();
  }
  if (const void* group = timers_->ExpandDue()) {
    if (TvqClassTreeView* tree = view_.Tree())
      if (QTreeWidgetItem* node = tree->NodeItemOf(static_cast<TReferentItem*>(const_cast<void*>(group))))
        node->setExpanded(true);
  }
  if (!timers_->Expanding() && !timers_->Switching()) tick_->stop();
}

bool TRefEditDragBinder::IsFileDrop(TDropSpot spot, bool onTabs, const QMimeData* data) const {
  return !onTabs && spot == TDropSpot::List && data != nullptr && data->hasUrls() && !IsOwnDrag(data) &&
         view_.Controller().Policies().Drop->AcceptsDroppedFiles();
}

bool TRefEditDragBinder::eventFilter(QObject* watched, QEvent* event) {
  const bool onTabs = watched == tabBar_;
  const bool onTree = treeViewport_ != nullptr && watched == treeViewport_;
  const TDropSpot spot = onTree ? TDropSpot::Tree : TDropSpot::List;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (!onTabs) pressed_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      return false;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (onTabs || !(mouse->buttons() & Qt::LeftButton) ||
          (mouse->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
        return false;
      QMimeData* data = StartDrag(onTree);
      if (data == nullptr) return false;
      auto* drag = new QDrag(watched);
      drag->setMimeData(data);
      // Ctrl turns the drop into a copy where a form's own drop tells them apart.
      drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
      drops_->EndDrag();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (IsFileDrop(spot, onTabs, drag->mimeData())) {
        drag->acceptProposedAction();
        return true;
      }
      if (!IsOwnDrag(drag->mimeData())) return false;
      const QPoint pos = drag->position().toPoint();
      if (event->type() == QEvent::DragEnter) view_.Controller().Policies().Drop->DragEntered(GetDragItems());
      const bool accepted = onTabs ? TabOver(pos) : DragOver(spot, watched, pos);
      // Only a widget that took the enter hears the moves over it.
      if (accepted || event->type() == QEvent::DragEnter)
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::DragLeave:
      Leave();
      return false;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (IsFileDrop(spot, onTabs, drop->mimeData())) {
        std::vector<std::string> files;
        for (const QUrl& url : drop->mimeData()->urls())
          if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
        drop->acceptProposedAction();
        view_.Controller().Policies().Drop->DropFiles(files);
        view_.Reload();
        return true;
      }
      if (!IsOwnDrag(drop->mimeData()) || onTabs) return false;
      Leave();
      if (drops_->Drop(spot, TargetAt(spot, drop->position().toPoint()), drop->dropAction() == Qt::CopyAction)) {
        drop->acceptProposedAction();
        view_.Reload();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vq

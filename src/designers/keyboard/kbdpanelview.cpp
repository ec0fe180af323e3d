#include "designers/keyboard/kbdpanelview.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include "designers/keyboard/kbdpaint.h"
#include "designers/keyboard/kbdpanel.h"

namespace vq {

namespace {

constexpr int kLineStep = 8;

int32_t KeyOf(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(kKbdKeyMimeType)) return -1;
  bool ok = false;
  const int32_t code = data->data(kKbdKeyMimeType).toInt(&ok);
  return ok ? code : -1;
}

}  // namespace

TvqKbdPanelView::TvqKbdPanelView(TvqKbdPanel& panel, QWidget* parent) : QAbstractScrollArea(parent), panel_(panel) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setFrameShape(QFrame::NoFrame);
  panel_.OnInvalidate = [this] {
    UpdateScrollBars();
    viewport()->update();
  };
  UpdateScrollBars();
}

TvqKbdPanelView::~TvqKbdPanelView() { panel_.OnInvalidate = nullptr; }

void TvqKbdPanelView::UpdateScrollBars() {
  if (syncing_) return;
  syncing_ = true;
  panel_.SetClientSize(viewport()->width(), viewport()->height(), verticalScrollBar()->sizeHint().width(),
                       horizontalScrollBar()->sizeHint().height());
  const TScreenSize content = panel_.ContentSize();
  horizontalScrollBar()->setRange(0, std::max(0, content.Width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(kLineStep);
  verticalScrollBar()->setRange(0, std::max(0, content.Height - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(kLineStep);
  horizontalScrollBar()->setValue(panel_.ScrollX());
  verticalScrollBar()->setValue(panel_.ScrollY());
  syncing_ = false;
}

TvqKbdItem* TvqKbdPanelView::ItemAtPoint(const QPoint& point) const {
  return panel_.ItemAt(point.x() - panel_.FrameWidth() + panel_.ScrollX(),
                       point.y() - panel_.FrameWidth() + panel_.ScrollY());
}

void TvqKbdPanelView::paintEvent(QPaintEvent* event) {
  if (panel_.Updating()) return;
  QPainter painter(viewport());
  const QRect r = event->rect();
  TQtKbdCanvas canvas(painter, TScreenRect::Bounds(r.x(), r.y(), r.width(), r.height()));
  panel_.PaintTo(canvas, 0, 0, 0);
}

void TvqKbdPanelView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TvqKbdPanelView::scrollContentsBy(int, int) {
  if (syncing_) return;
  panel_.ScrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
  viewport()->update();
}

void TvqKbdPanelView::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  pressed_ = event->position().toPoint();
  pressedLeft_ = event->button() == Qt::LeftButton;
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) panel_.SelectItem(ItemAtPoint(pressed_));
  QAbstractScrollArea::mousePressEvent(event);
}

void TvqKbdPanelView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedLeft_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) return;
  pressedLeft_ = false;
  TvqKbdItem* item = panel_.Selected();
  if (!panel_.CanStartDrag() || item == nullptr) return;
  auto* data = new QMimeData;
  data->setData(kKbdKeyMimeType, QByteArray::number(item->KeyObject()));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(QPixmap::fromImage(KbdDragImage(panel_, *item)));
  const TKbdRect shown = panel_.ClientRect(*item);
  drag->setHotSpot(pressed_ - QPoint(shown.Left, shown.Top));
  drag->exec(Qt::MoveAction);
}

void TvqKbdPanelView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      panel_.SelectItem(nullptr);
      return;
    case Qt::Key_Left:
      panel_.MoveSelection(TvqKbdPanel::TArrow::Left);
      return;
    case Qt::Key_Right:
      panel_.MoveSelection(TvqKbdPanel::TArrow::Right);
      return;
    case Qt::Key_Up:
      panel_.MoveSelection(TvqKbdPanel::TArrow::Up);
      return;
    case Qt::Key_Down:
      panel_.MoveSelection(TvqKbdPanel::TArrow::Down);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void TvqKbdPanelView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  panel_.SetFocused(true);
}

void TvqKbdPanelView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  panel_.SetFocused(false);
}

void TvqKbdPanelView::dragEnterEvent(QDragEnterEvent* event) {
  // Where a drag enters decides nothing yet: the moves over the keys do.
  const QMimeData* data = event->mimeData();
  if (KeyOf(data) >= 0 || (OnDataDragOver && OnDataDragOver(data, nullptr)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TvqKbdPanelView::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* data = event->mimeData();
  const int32_t source = KeyOf(data);
  TvqKbdItem* target = ItemAtPoint(event->position().toPoint());
  bool accepted = false;
  if (source >= 0)
    accepted = target != nullptr && target->KeyObject() != source && (!OnDragOver || OnDragOver(source, target));
  else
    accepted = target != nullptr && OnDataDragOver && OnDataDragOver(data, target);
  if (accepted)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TvqKbdPanelView::dragLeaveEvent(QDragLeaveEvent* event) {
  viewport()->unsetCursor();
  QAbstractScrollArea::dragLeaveEvent(event);
}

void TvqKbdPanelView::dropEvent(QDropEvent* event) {
  viewport()->unsetCursor();
  const QMimeData* data = event->mimeData();
  const int32_t source = KeyOf(data);
  TvqKbdItem* target = ItemAtPoint(event->position().toPoint());
  // Alt held at the drop assigns the alternative object.
  const bool alternative = event->modifiers() & Qt::AltModifier;
  if (target == nullptr) return;
  if (source >= 0) {
    if (target->KeyObject() == source) return;
    event->acceptProposedAction();
    if (OnDragDrop) OnDragDrop(source, target, alternative);
    return;
  }
  if (!OnDataDragOver || !OnDataDrop || !OnDataDragOver(data, target)) return;
  event->acceptProposedAction();
  OnDataDrop(data, target, alternative);
}

}  // namespace vq

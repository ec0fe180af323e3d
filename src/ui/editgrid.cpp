#include "ui/editgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace vq {

TEditGrid::TEditGrid(QWidget* parent) : QTableWidget(parent), plainEdit_(new QLineEdit(this)) {
  plainEdit_->setFrame(false);
  plainEdit_->hide();
  setShowGrid(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  UpdateDefaultRowHeight();
}

void TEditGrid::UpdateDefaultRowHeight() {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).boundingRect("Xg").height() + 4);
}

void TEditGrid::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateDefaultRowHeight();
}

bool TEditGrid::QueryEdit(bool byKey, QChar pressed) {
  if (!OnEditQueryStart) return false;
  const int column = currentColumn(), row = currentRow();
  bool permit = false;
  QWidget* editor = nullptr;
  OnEditQueryStart(this, byKey, pressed, permit, editor);
  return permit && StartEdit(column, row, editor, pressed);
}

QRect TEditGrid::GetCellRectAbs(int column, int row) const {
  const int line = showGrid() ? 1 : 0;
  int top = 0, left = 0;
  for (int r = 0; r < row; ++r) top += rowHeight(r) + line;
  for (int c = 0; c < column; ++c) left += columnWidth(c) + line;
  return QRect(left, top, columnWidth(column), rowHeight(row));
}

int TEditGrid::SetColumnWidths(const std::vector<int>& widths) {
  setColumnCount(int(widths.size()));
  const int x = fontMetrics().horizontalAdvance('X');
  const int line = showGrid() ? 1 : 0;
  int total = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  for (size_t i = 0; i < widths.size(); ++i) {
    setColumnWidth(int(i), x * widths[i]);
    total += x * widths[i] + line;
  }
  if (frameShape() != QFrame::NoFrame) total += 4;
  return total;
}

bool TEditGrid::StartEdit(int column, int row, QWidget* editor, QChar pressed) {
  editColumn_ = column;
  editRow_ = row;
  if (OnEditStart) OnEditStart(this, editor);
  // An editor that takes no focus could never be left again.
  if (!editor || !(editor->focusPolicy() & Qt::TabFocus) || !editor->isEnabled()) return false;
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  setCurrentCell(row, column);
  scrollTo(model()->index(row, column));
  const QRect cell = visualRect(model()->index(row, column));
  // The view's cell rectangle leaves out the grid line below it.
  if (cell.intersected(viewport()->rect()).height() < rowHeight(row) - (showGrid() ? 1 : 0)) return false;
  editor->installEventFilter(this);
  escaped_ = false;
  replayKey_ = 0;
  editing_ = true;
  editor_ = editor;
  editor->setParent(viewport());
  PlaceEditor();
  editor->show();
  editor->raise();
  editor->setFocus();
  if (!pressed.isNull())
    QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(pressed)));
  return true;
}

void TEditGrid::PlaceEditor() {
  if (editor_) editor_->setGeometry(visualRect(model()->index(editRow_, editColumn_)));
}

void TEditGrid::scrollContentsBy(int dx, int dy) {
  QTableWidget::scrollContentsBy(dx, dy);
  if (editing_) PlaceEditor();
}

bool TEditGrid::AppendRowEdit(int column, bool rowExists, QWidget* editor) {
  appending_ = true;
  rowAdded_ = false;
  if (!rowExists) {
    const int height = rowCount() > 0 ? rowHeight(rowCount() - 1) : verticalHeader()->defaultSectionSize();
    insertRow(rowCount());
    setRowHeight(rowCount() - 1, height);
    rowAdded_ = true;
  }
  if (StartEdit(column, rowCount() - 1, editor, QChar())) return true;
  if (rowAdded_) removeRow(rowCount() - 1);
  rowAdded_ = false;
  appending_ = false;
  return false;
}

void TEditGrid::EndEdit() {
  setFocus();
  FinishEdit();
}

void TEditGrid::FinishEdit() {
  if (!editing_) return;
  editing_ = false;
  QWidget* editor = std::exchange(editor_, nullptr);
  editor->removeEventFilter(this);
  editor->hide();
  if (rowAdded_) removeRow(rowCount() - 1);
  rowAdded_ = false;
  if (replayKey_) QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, replayKey_, Qt::NoModifier));
  if (OnEditFinish) OnEditFinish(this, escaped_, editor);
  appending_ = false;
}

bool TEditGrid::eventFilter(QObject* object, QEvent* event) {
  if (editing_ && object == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (key->key() == Qt::Key_Up && EndEditOnUp) {
        if (!appending_) replayKey_ = Qt::Key_Up;
        EndEdit();
        return true;
      }
      if (key->key() == Qt::Key_Down && EndEditOnDown) {
        replayKey_ = Qt::Key_Down;
        EndEdit();
        return true;
      }
      if ((enter && EndEditOnReturn) || (enter && key->modifiers() == Qt::ControlModifier)) {
        EndEdit();
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        escaped_ = true;
        EndEdit();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      FinishEdit();
    }
  }
  return QTableWidget::eventFilter(object, event);
}

void TEditGrid::keyPressEvent(QKeyEvent* event) {
  if (!editing_) {
    if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      QueryEdit(true, QChar());
      return;
    }
    if (event->key() == Qt::Key_Menu) {
      const QRect cell = visualRect(currentIndex());
      emit customContextMenuRequested(
          QPoint(cell.right() - 4, cell.bottom() - verticalHeader()->defaultSectionSize() / 2));
      return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      QueryEdit(true, text[0]);
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

void TEditGrid::mousePressEvent(QMouseEvent* event) {
  // While editing, no other cell can be selected.
  if (editing_) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    if (at.isValid()) setCurrentIndex(at);
    QTableWidget::mousePressEvent(event);
    return;
  }
  const bool wasCurrent = at.isValid() && at == currentIndex() && hasFocus();
  QTableWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && wasCurrent) QueryEdit(false, QChar());
}

}  // namespace vq

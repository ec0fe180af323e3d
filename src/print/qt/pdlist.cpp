#include "print/qt/pdlist.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vq {

namespace {

QColor Rgb(uint32_t rgb) {
  return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

// A content line as the memo shows it: cut to the width, or aligned in it.
QString ShownLine(const std::string& line, int width, TAlignment alignment) {
  std::string text = line.substr(0, static_cast<size_t>(std::max(width, 0)));
  const int free = width - static_cast<int>(text.size());
  if (free > 0 && alignment == taRightJustify) text.insert(0, static_cast<size_t>(free), ' ');
  if (free > 0 && alignment == taCenter) text.insert(0, static_cast<size_t>(free / 2), ' ');
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TPDList::TPDList(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  UpdateMetrics();
}

void TPDList::SetContainer(TPDContainer* container) {
  model_.SetContainer(container);
  setVisible(container != nullptr);
  UpdateMetrics();
  update();
}

void TPDList::SetScale(int scale) {
  scale_ = scale;
  UpdateMetrics();
  update();
}

void TPDList::UpdateMetrics() {
  QFont f = font();
  f.setFamily(QStringLiteral("DejaVu Sans Mono"));
  f.setPointSize(std::max(1, PDFontPoints(scale_)));
  setFont(f);
  const QFontMetrics m(f);
  model_.SetMetrics(m.horizontalAdvance(QStringLiteral("Wg")) / 2, m.height() + 1);
  if (TPDContainer* c = model_.Container())
    resize(c->GetWidth() * model_.CellWidth() + 1, c->GetHeight() * model_.RowHeight());
}

QImage TPDList::Render() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Draw(painter);
  return image;
}

void TPDList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter);
}

void TPDList::Draw(QPainter& painter) {
  painter.fillRect(rect(), Rgb(PDPaletteColor(0)));
  painter.setFont(font());
  TPDContainer* page = model_.Container();
  if (!page) return;
  const int cw = model_.CellWidth(), rh = model_.RowHeight();
  const QFontMetrics metrics(font());
  for (int i = 0; i < page->GetObjectCount(); ++i) {
    auto* band = dynamic_cast<TPDBand*>(page->GetObject(i));
    if (!band) continue;
    const uint32_t colour = band->Color ? band->Color : 0xE0E0E0;
    const QRect area(band->GetAbsLeft() * cw, band->GetAbsTop() * rh, band->GetWidth() * cw, band->GetHeight() * rh);
    painter.fillRect(area, Rgb(colour));
    painter.setPen(band->Body()->Colored ? QColor(Qt::red) : Rgb(PDContrast(colour)));
    painter.drawText(area.left() + 1, area.top() + 1 + metrics.ascent(), QString::fromStdString(band->GetCaption()));
    if (model_.SelectedObject() != band) painter.setPen(QPen(Rgb(PDDarken(colour)), 2));
    if (model_.SelectedObject() != band) painter.drawRect(area.adjusted(1, 1, -1, -1));
    for (int k = 0; k < band->GetObjectCount(); ++k) {
      auto* memo = dynamic_cast<TPDMemo*>(band->GetObject(k));
      if (!memo) continue;
      const QRect cell(memo->GetAbsLeft() * cw + 1, memo->GetAbsTop() * rh + 1, memo->GetWidth() * cw - 1,
                       memo->GetHeight() * rh - 1);
      painter.setPen(model_.SelectedObject() == memo ? QColor(Qt::black) : Rgb(PDDarken(colour)));
      painter.setBrush(Rgb(PDLighten(colour)));
      painter.drawRect(cell);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(Qt::black);
      TStringList* content = memo->Content();
      for (int line = 0; line < std::min(content->Count(), memo->GetHeight()); ++line)
        painter.drawText(cell.left(), cell.top() + line * rh + metrics.ascent(),
                         ShownLine(content->Get(line), memo->GetWidth(), memo->Alignment));
    }
  }
  painter.setPen(Rgb(PDPaletteColor(1)));
  for (int row = 0; row <= page->GetHeight(); ++row)
    for (int col = 0; col <= page->GetWidth(); ++col) painter.drawPoint(col * cw, row * rh);
  const TPDListModel::TMode mode = model_.Mode();
  if (mode == TPDListModel::mmRubberBand || mode == TPDListModel::mmCreating) {
    const auto a = model_.StartCell(), b = model_.EndCell();
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(QRect(QPoint(std::min(a.X, b.X) * cw, std::min(a.Y, b.Y) * rh),
                           QPoint(std::max(a.X, b.X) * cw, std::max(a.Y, b.Y) * rh)));
  }
}

void TPDList::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) model_.LeftDown(p.x(), p.y());
  if (event->button() == Qt::RightButton) model_.RightDown(p.x(), p.y());
  update();
}

void TPDList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  model_.MouseMove(p.x(), p.y());
  if (!event->buttons()) {
    setCursor(CursorOf(model_.Cursor()));
    setToolTip(QString::fromStdString(model_.Hint()));
  }
  update();
}

QCursor TPDList::CursorOf(TPDCursor cursor) const {
  switch (cursor) {
    case TPDCursor::SizeNWSE:
      return Qt::SizeFDiagCursor;
    case TPDCursor::SizeNS:
      return Qt::SizeVerCursor;
    case TPDCursor::SizeNESW:
      return Qt::SizeBDiagCursor;
    case TPDCursor::SizeWE:
      return Qt::SizeHorCursor;
    case TPDCursor::HandPoint:
      return Qt::PointingHandCursor;
    case TPDCursor::VSplit:
      return Qt::SplitVCursor;
    case TPDCursor::User:
      return userCursor_;
    case TPDCursor::Default:
      break;
  }
  return Qt::ArrowCursor;
}

void TPDList::SetUserCursor(const QCursor* cursor) {
  model_.UserCursor = cursor ? 1 : 0;
  if (cursor) userCursor_ = *cursor;
}

void TPDList::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) model_.LeftUp(p.x(), p.y());
  update();
}

void TPDList::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  model_.DoubleClick(p.x(), p.y());
  update();
}

void TPDList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    model_.Escape();
  else if (event->key() == Qt::Key_Delete)
    model_.Delete();
  else
    QWidget::keyPressEvent(event);
  update();
}

}  // namespace vq

#include "print/qt/pdlist.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/text/charsets.h"

namespace vq {

namespace {

QColor Rgb(uint32_t rgb) {
  return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

QRect Box(const TPDRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// The page view's drawing on a painter, in the widget's font.
class TPainterCanvas final : public TPDCanvas {
 public:
  TPainterCanvas(QPainter& painter, const QPalette& palette) : p_(painter), palette_(palette) {}
  void FillRect(const TPDRect& r, uint32_t rgb) override { p_.fillRect(Box(r), Rgb(rgb)); }
  void FrameRect(const TPDRect& r, uint32_t rgb, int32_t penWidth) override {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(Rgb(rgb), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const int inset = penWidth / 2;
    p_.drawRect(Box(r).adjusted(inset, inset, -inset, -inset));
  }
  void Rectangle(const TPDRect& r, uint32_t outline, uint32_t fill) override {
    p_.setPen(QPen(Rgb(outline), 1));
    p_.setBrush(Rgb(fill));
    p_.drawRect(Box(r));
    p_.setBrush(Qt::NoBrush);
  }
  void Text(int32_t x, int32_t y, const std::string& text, uint32_t rgb) override {
    p_.setPen(Rgb(rgb));
    p_.drawText(x, y + p_.fontMetrics().ascent(), QString::fromStdString(text));
  }
  void Dot(int32_t x, int32_t y, uint32_t rgb) override {
    p_.setPen(Rgb(rgb));
    p_.drawPoint(x, y);
  }
  void FocusRect(const TPDRect& r) override {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p_.drawRect(Box(r));
  }
  void ButtonFace(const TPDRect& r) override {
    const QRect box = Box(r);
    p_.fillRect(box, palette_.color(QPalette::Button));
    p_.setPen(palette_.color(QPalette::Light));
    p_.drawLine(box.topLeft(), box.topRight());
    p_.drawLine(box.topLeft(), box.bottomLeft());
    p_.setPen(palette_.color(QPalette::Dark));
    p_.drawLine(box.bottomLeft(), box.bottomRight());
    p_.drawLine(box.topRight(), box.bottomRight());
  }
  void MemoLines(const TPDRect& r, const std::vector<std::string>& lines, uint32_t rgb, uint32_t, int32_t charset,
                 int32_t rowHeight) override {
    // A bitmap of the memo's size, transparent where the band colour would be.
    const QRect box = Box(r);
    QImage bitmap(box.size(), QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    QPainter text(&bitmap);
    text.setFont(p_.font());
    text.setPen(Rgb(rgb));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::u16string wide = DataCharsetStrToWide(charset, lines[i]);
      text.drawText(0, static_cast<int>(i) * rowHeight - 1 + text.fontMetrics().ascent(),
                    QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
    }
    text.end();
    p_.drawImage(box, bitmap);
  }

 private:
  QPainter& p_;
  const QPalette& palette_;
};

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

void TPDList::SetFontFamily(const QString& family) {
  family_ = family;
  UpdateMetrics();
  update();
}

void TPDList::UpdateMetrics() {
  QFont f = font();
  f.setFamily(family_);
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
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

void TPDList::SetDesignTime(bool designTime) {
  model_.SetDesignTime(designTime);
  update();
}

void TPDList::paintEvent(QPaintEvent*) {
  // The bitmap is rebuilt only when the model marked it stale.
  if (model_.Stale() || bitmap_.size() != size()) {
    bitmap_ = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&bitmap_);
    Draw(painter);
  }
  QPainter(this).drawImage(0, 0, bitmap_);
}

void TPDList::Draw(QPainter& painter) {
  painter.setFont(font());
  TPainterCanvas canvas(painter, palette());
  model_.Paint(canvas, width(), height());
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
  // Arrows move the selection a cell; with Shift they size it.
  const bool size = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
      model_.Escape();
      break;
    case Qt::Key_Delete:
      model_.Delete();
      break;
    case Qt::Key_Left:
      model_.ArrowKey(-1, 0, size);
      break;
    case Qt::Key_Right:
      model_.ArrowKey(1, 0, size);
      break;
    case Qt::Key_Up:
      model_.ArrowKey(0, -1, size);
      break;
    case Qt::Key_Down:
      model_.ArrowKey(0, 1, size);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
  update();
}

}  // namespace vq

#include "designers/bitmaps/bitmapeditmodel.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/text/localize.h"
#include "designers/bitmaps/bmpcodec.h"
#include "kernel/programcontext.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

const TBitmapToolInfo kTools[] = {
    {"", 0, false, false, false},
    {"PENCIL - draws steady curves", 1, false, false, false},
    {"ERASER - erases by discreet rectangle points", 1, false, false, true},
    {"FLOODFILL - floodfill within solid border ", 1, false, false, false},
    {"SPRAY - draws random mask", 1, false, true, false},
    {"BRUSH - draws descreet circle points", 1, false, false, true},
    {"TEXT - types text with selected text", 1.5, false, false, false},
    {"DROPPER - takes color of a pixel", 1, false, false, false},
    {"LINE - draws stright lines - use Shift to direct 45 degrees", 2, false, false, true},
    {"BEZEIR - draws curved line (4 points) - use Shift to direct 45 degrees", 4, false, false, true},
    {"RECTANGLE - draws rectangle - use Shift to draw square", 2, true, false, true},
    {"ROUND RECTANGLE - draws rectangle with rounded corners - use shift to draw square with rounded corners", 2, true,
     false, true},
    {"ELLIPSE - draws ellipse - use Shift to draw circle", 2, true, false, true},
    {"ARC - draws arc (4 points) - use shift to draw circle base", 4, true, false, true},
    {"PIE - draws pie (4 points) - use Shift to draw circle base", 4, true, false, true},
    {"CHORD - draws chord (4 points) - use shift to draw circle base", 4, true, false, true},
    {"SELECT - selects part of picture - use Shift to select square region", 2, false, false, false},
};

// Codes painted on the scratch image: which pixels the pen and the brush touched.
constexpr QRgb kPenCode = 0xFF000001, kBrushCode = 0xFF000002;

Qt::BrushStyle QtBrushStyle(TFillStyle fill) {
  switch (fill) {
    case TFillStyle::Clear:
      return Qt::NoBrush;
    case TFillStyle::Horizontal:
      return Qt::HorPattern;
    case TFillStyle::Vertical:
      return Qt::VerPattern;
    case TFillStyle::CrossHV:
      return Qt::CrossPattern;
    case TFillStyle::Solid:
      return Qt::SolidPattern;
    case TFillStyle::DiagBT:
      return Qt::BDiagPattern;
    case TFillStyle::DiagTB:
      return Qt::FDiagPattern;
    case TFillStyle::CrossDiag:
      return Qt::DiagCrossPattern;
  }
  return Qt::NoBrush;
}

// The angle in degrees of the radial from the rectangle's centre through p, y up.
double RadialAngle(const QRectF& r, QPoint p) {
  return std::atan2(r.center().y() - p.y(), p.x() - r.center().x()) * 180.0 / M_PI;
}

// Our own scanline fill of the area connected to (x, y) having its index.
void FloodFill(TIndexedRaster& r, int32_t x, int32_t y, uint8_t index) {
  const uint8_t old = r.Index(x, y);
  if (old == index) return;
  std::vector<QPoint> stack{{x, y}};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    if (r.Index(p.x(), p.y()) != old) continue;
    int32_t left = p.x(), right = p.x();
    while (left > 0 && r.Index(left - 1, p.y()) == old) --left;
    while (right + 1 < r.Width() && r.Index(right + 1, p.y()) == old) ++right;
    for (int32_t i = left; i <= right; ++i) r.SetIndex(i, p.y(), index);
    for (int32_t ny : {p.y() - 1, p.y() + 1}) {
      if (ny < 0 || ny >= r.Height()) continue;
      bool inRun = false;
      for (int32_t i = left; i <= right; ++i) {
        const bool match = r.Index(i, ny) == old;
        if (match && !inRun) stack.push_back({i, ny});
        inRun = match;
      }
    }
  }
}

// Nearest-neighbour copy of source stretched over dest (clipped), colours mapped.
void StretchDraw(TIndexedRaster& target, const TIndexedRaster& source, const QRect& dest) {
  if (source.Empty() || dest.width() <= 0 || dest.height() <= 0) return;
  std::vector<uint8_t> map(256, 0);
  for (size_t i = 0; i < source.Palette().size(); ++i) map[i] = target.NearestIndex(source.Palette()[i]);
  const QRect clip = dest.intersected(QRect(0, 0, target.Width(), target.Height()));
  for (int32_t y = clip.top(); y <= clip.bottom(); ++y) {
    const int32_t sy = int32_t(int64_t(y - dest.top()) * source.Height() / dest.height());
    for (int32_t x = clip.left(); x <= clip.right(); ++x) {
      const int32_t sx = int32_t(int64_t(x - dest.left()) * source.Width() / dest.width());
      target.SetIndex(x, y, map[source.Index(sx, sy)]);
    }
  }
}

}  // namespace

const TBitmapToolInfo& BitmapToolInfo(TBitmapTool tool) { return kTools[size_t(tool)]; }

TSaveAnswer AskSaveChanges(const std::string& question) {
  switch (MessageDlgW(LangStrToWide(question), mtConfirmation, MsgButtons({mbYes, mbNo, mbCancel}))) {
    case mrYes:
      return TSaveAnswer::Yes;
    case mrNo:
      return TSaveAnswer::No;
    default:
      return TSaveAnswer::Cancel;
  }
}

TBitmapEditModel::TBitmapEditModel(TUserDialogs& dialogs, TRandomSource& random)
    : dialogs_(dialogs), random_(random), picture_(32, 32, 8) {
  Refresh(true);
}

const TIndexedRaster& TBitmapEditModel::Shown() const { return entered_ > 0 || selection_ ? working_ : picture_; }

void TBitmapEditModel::SetPicture(const TIndexedRaster& picture) {
  picture_ = picture;
  Refresh(false);
}

void TBitmapEditModel::Refresh(bool newPicture, const std::string& fileName) {
  if (newPicture) {
    history_.clear();
    undoPosition_ = 0;
    fileName_ = Translate("Noname.bmp");
    picture_.Fill(picture_.NearestIndex(0xFFFFFF));
  }
  modified_ = !newPicture;
  if (working_.BitsPerPixel() < picture_.BitsPerPixel()) pen_ = 0x000000, brush_ = 0xFFFFFF;
  working_ = picture_;
  for (TIndexedRaster& snapshot : history_) snapshot = picture_;
  if (!fileName.empty()) fileName_ = fileName;
  CommitSelection();
}

std::string TBitmapEditModel::Caption() const {
  const QSize size = dragEdge_ != 0 ? dragSize_ : QSize(picture_.Width(), picture_.Height());
  return "V-Adavo <" + fileName_ + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ">";
}

bool TBitmapEditModel::AskToSave() {
  if (!modified_) return true;
  switch (dialogs_.RunModal(&AskSaveChanges, Translate("The image was modified. Save changes?"))) {
    case TSaveAnswer::Cancel:
      return false;
    case TSaveAnswer::No:
      return true;
    case TSaveAnswer::Yes:
      return Save();
  }
  return false;
}

bool TBitmapEditModel::New(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!AskToSave()) return false;
  TIndexedRaster picture(width, height, bitsPerPixel);
  picture_ = std::move(picture);
  Refresh(true);
  return true;
}

bool TBitmapEditModel::Open(const std::string& fileName) {
  if (!AskToSave()) return false;
  Load(fileName);
  return true;
}

void TBitmapEditModel::Load(const std::string& fileName) {
  TIndexedRaster loaded = LoadBitmapFile(fileName);
  EndOperation();
  picture_ = std::move(loaded);
  Refresh(false, fileName);
  modified_ = false;
}

bool TBitmapEditModel::Save() {
  EndOperation();
  if (fileName_.empty() || fileName_ == Translate("Noname.bmp")) return SaveAs();
  SaveBitmapFile(picture_, fileName_);
  modified_ = false;
  return true;
}

bool TBitmapEditModel::SaveAs() {
  EndOperation();
  const std::string name = dialogs_.ChooseFile({.Save = true,
                                                .Caption = "Save picture",
                                                .Filter = "Bitmap files (*.bmp) |*.bmp",
                                                .DefaultExt = "bmp",
                                                .Start = {}});
  if (name.empty() || name == Translate("Noname.bmp")) return false;
  fileName_ = name;
  SaveBitmapFile(picture_, fileName_);
  modified_ = false;
  return true;
}

void TBitmapEditModel::TakeSnapshot() {
  while (history_.size() > size_t(kMaxUndoSnapshots - 1)) history_.pop_back();
  const size_t undone = history_.size() - std::min(history_.size(), size_t(undoPosition_));
  history_.erase(history_.begin(), history_.begin() + ptrdiff_t(undone));
  undoPosition_ = int32_t(history_.size());
  TIndexedRaster snapshot = picture_;
  if (selection_) snapshot.Draw(floating_, SelectionRect().left(), SelectionRect().top());
  history_.push_front(std::move(snapshot));
  ++undoPosition_;
}

void TBitmapEditModel::Undo() {
  EndOperation();
  if (undoPosition_ == 0) return;
  if (undoPosition_ == int32_t(history_.size())) redoTop_ = picture_;
  picture_ = history_[history_.size() - size_t(undoPosition_)];
  --undoPosition_;
}

void TBitmapEditModel::Redo() {
  EndOperation();
  if (!CanRedo()) return;
  ++undoPosition_;
  picture_ =
      undoPosition_ < int32_t(history_.size()) ? history_[history_.size() - size_t(undoPosition_) - 1] : redoTop_;
}

void TBitmapEditModel::SetScale(int32_t scale) { scale_ = std::max(scale, 1); }

QSize TBitmapEditModel::DragSize(QSize wanted) const {
  return {std::clamp(wanted.width(), 1, std::max(kDragSizeLimit, picture_.Width())),
          std::clamp(wanted.height(), 1, std::max(kDragSizeLimit, picture_.Height()))};
}

bool TBitmapEditModel::ResizeTo(QSize size) {
  if (size.width() < picture_.Width() || size.height() < picture_.Height()) {
    if (!dialogs_.AskYesNo(Translate("Decreasing picture size results in part of the picture loss.") + "\r\n" +
                           Translate("Do you want to continue?")))
      return false;
  }
  picture_.Resize(size.width(), size.height(), picture_.NearestIndex(0xFFFFFF));
  Refresh(false);
  return true;
}

int32_t TBitmapEditModel::EdgeAt(QPoint content, QSize view) {
  const bool right = std::abs(content.x() - view.width()) < 5;
  const bool bottom = std::abs(content.y() - view.height()) < 5;
  return right && bottom ? 3 : right ? 1 : bottom ? 2 : 0;
}

bool TBitmapEditModel::StartEdgeDrag(QPoint content, QSize view) {
  const int32_t edge = EdgeAt(content, view);
  if (edge == 0) return false;
  dragEdge_ = edge;
  dragOffset_ = content - QPoint(view.width(), view.height());
  dragSize_ = view;
  return true;
}

QSize TBitmapEditModel::EdgeDragTo(QPoint content) {
  if (dragEdge_ == 0) return dragSize_;
  const QPoint wanted = content - dragOffset_;
  const QSize limited = DragSize({wanted.x(), wanted.y()});
  if (dragEdge_ != 2) dragSize_.setWidth(limited.width());
  if (dragEdge_ != 1) dragSize_.setHeight(limited.height());
  return dragSize_;
}

bool TBitmapEditModel::EndEdgeDrag() {
  if (dragEdge_ == 0) return false;
  const QSize size = dragSize_;
  dragEdge_ = 0;
  if (size == QSize(picture_.Width(), picture_.Height())) return false;
  return ResizeTo(size);
}

int32_t TBitmapEditModel::PointCount() const { return int32_t(BitmapToolInfo(tool_).Points); }

void TBitmapEditModel::ChooseTool(TBitmapTool tool) {
  EndOperation();
  tool_ = tool;
  if (tool == TBitmapTool::Text) points_[0] = {0, 0};
  textStarted_ = tool == TBitmapTool::Text;
}

void TBitmapEditModel::EndOperation() {
  CommitSelection();
  entered_ = 0;
  held_ = false;
  moving_ = false;
}

void TBitmapEditModel::CommitSelection() {
  if (selection_) StretchDraw(picture_, floating_, SelectionRect());
  selection_ = false;
  floating_ = TIndexedRaster(0, 0, picture_.BitsPerPixel());
  working_ = picture_;
}

void TBitmapEditModel::Lift() {
  const QRect r = SelectionRect();
  floating_ = picture_.Copy(r.left(), r.top(), r.width(), r.height());
  const uint8_t brush = picture_.NearestIndex(brush_);
  const QRect clip = r.intersected(QRect(0, 0, picture_.Width(), picture_.Height()));
  for (int32_t y = clip.top(); y <= clip.bottom(); ++y)
    for (int32_t x = clip.left(); x <= clip.right(); ++x) picture_.SetIndex(x, y, brush);
  working_ = picture_;
}

int32_t TBitmapEditModel::SelectionCorner(QPoint viewPoint, int32_t scale) const {
  if (!selection_) return 0;
  const QRect r = SelectionRect();
  const int32_t left = r.left() * scale, top = r.top() * scale;
  const int32_t right = (r.left() + r.width()) * scale, bottom = (r.top() + r.height()) * scale;
  const struct {
    int32_t corner, x, y;
  } corners[] = {{1, left, top}, {3, right, bottom}, {2, right, top}, {4, left, bottom}};
  for (const auto& c : corners)
    if (std::abs(viewPoint.x() - c.x) <= 5 && std::abs(viewPoint.y() - c.y) <= 5) return c.corner;
  return 0;
}

void TBitmapEditModel::Press(QPoint point, bool left, int32_t corner) {
  current_ = point;
  const bool inside = selection_ && SelectionRect().contains(point);
  if (selection_ && !inside) CommitSelection();
  modified_ = true;
  if (held_) return;
  held_ = true, leftHeld_ = left;
  if (inside && corner != 0 && tool_ == TBitmapTool::Select) {
    selectionRect_ = SelectionRect();
    resizing_ = corner;
  } else if (inside) {
    moving_ = true;
  }
  if (entered_ == 0) {
    entered_ = 1;
    working_ = picture_;
    points_.fill(point);
    if (moving_ || (tool_ != TBitmapTool::Text && tool_ != TBitmapTool::Select)) TakeSnapshot();
  } else if (entered_ == 2 || entered_ == 3) {
    points_[size_t(entered_)] = point;
  }
  if (tool_ == TBitmapTool::Text && !moving_) {
    // A new, empty text at the press point.
    textLines_.clear();
    textStarted_ = true;
    points_[0] = point;
    LayoutText();
    return;
  }
  Draw(false);
}

void TBitmapEditModel::Move(QPoint point, bool shift) {
  current_ = point;
  if (!held_) return;
  if (tool_ == TBitmapTool::Text) {
    // Only a floating text moves; the text draws nothing freehand.
    if (moving_) points_[1] = point, Draw(false);
    return;
  }
  if (PointCount() != 1) {
    const QPoint p1 = points_[0];
    if (entered_ == 1 && shift) {
      const int32_t dx = point.x() - p1.x(), dy = point.y() - p1.y();
      const auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
      points_[1] = std::abs(dy) < std::abs(dx) ? QPoint(p1.x() + sign(dx) * std::abs(dy), point.y())
                                               : QPoint(point.x(), p1.y() + sign(dy) * std::abs(dx));
    } else if (entered_ >= 1 && entered_ <= 3) {
      points_[size_t(entered_)] = point;
    }
    if (tool_ == TBitmapTool::Curve && entered_ == 1) points_[3] = points_[1];
    Draw(false);
  } else {
    Draw(false);
    entered_ = 0;
    points_[0] = point;
  }
}

void TBitmapEditModel::Release(bool left) {
  if (!held_ || left != leftHeld_) return;
  held_ = false;
  ++entered_;
  if (entered_ >= PointCount()) entered_ = 0;
  if (selection_ && !moving_ && resizing_ == 0 && tool_ == TBitmapTool::Select) Lift();
  Draw(false);
  if (moving_ && tool_ == TBitmapTool::Text) points_[0] = SelectionRect().topLeft();
  moving_ = false;
  resizing_ = 0;
}

void TBitmapEditModel::Draw(bool commit) {
  const bool freehand = PointCount() == 1 && tool_ != TBitmapTool::Text;
  const bool onPicture = commit || freehand || (entered_ == 0 && !selection_);
  if (!onPicture) working_ = picture_;
  TIndexedRaster& target = onPicture ? picture_ : working_;
  if (tool_ == TBitmapTool::Text) {
    DrawText(target);
    return;
  }
  if (tool_ != TBitmapTool::Select) {
    DrawShape(target);
    return;
  }
  if (resizing_ != 0) {
    // The dragged corner follows P2; the piece is stretched over the new rectangle.
    const QPoint p2 = points_[1];
    switch (resizing_) {
      case 1:
        selectionRect_.setLeft(p2.x()), selectionRect_.setTop(p2.y());
        break;
      case 2:
        selectionRect_.setRight(p2.x()), selectionRect_.setTop(p2.y());
        break;
      case 3:
        selectionRect_.setRight(p2.x()), selectionRect_.setBottom(p2.y());
        break;
      default:
        selectionRect_.setLeft(p2.x()), selectionRect_.setBottom(p2.y());
        break;
    }
  } else if (moving_) {
    selectionRect_.translate(points_[1] - points_[0]);
    points_[0] = points_[1];
  } else if (points_[0].x() == points_[1].x() || points_[0].y() == points_[1].y()) {
    selection_ = false;
    floating_ = TIndexedRaster(0, 0, picture_.BitsPerPixel());
  } else {
    const QPoint a = points_[0], b = points_[1];
    selectionRect_ =
        QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
    selection_ = true;
  }
  StretchDraw(target, floating_, SelectionRect());
}

void TBitmapEditModel::DrawShape(TIndexedRaster& target) {
  const TRgb pen = leftHeld_ ? pen_ : brush_, brush = leftHeld_ ? brush_ : pen_;
  const QPoint p1 = points_[0], p2 = points_[1], c = current_;
  const int32_t w = BitmapToolInfo(tool_).WidthBar ? width_ : 1, h = w / 2;
  switch (tool_) {
    case TBitmapTool::Flood:
      if (target.Contains(p1.x(), p1.y())) FloodFill(target, p1.x(), p1.y(), target.NearestIndex(pen));
      return;
    case TBitmapTool::Dropper:
      if (target.Contains(p1.x(), p1.y())) (leftHeld_ ? pen_ : brush_) = target.Colour(p1.x(), p1.y());
      return;
    case TBitmapTool::Spray: {
      if (c == p1) return;
      const int32_t m = spraySize_;
      const uint8_t index = target.NearestIndex(pen);
      for (int32_t i = 0; i < m * m / 15; ++i) {
        const int32_t y = p1.y() - m / 2 + random_.Below(m);
        const int32_t x = p1.x() - m / 2 + random_.Below(m);
        if (target.Contains(x, y)) target.SetIndex(x, y, index);
      }
      return;
    }
    case TBitmapTool::Select:
    case TBitmapTool::Text:
    case TBitmapTool::None:
      return;
    default:
      break;
  }
  const uint8_t mask = target.IndexMask();
  const uint8_t penIndex = target.NearestIndex(pen), brushIndex = target.NearestIndex(brush);
  // The not and xor modes work on indices, as an indexed device does. The
  // eraser fills and the brush stamps in copy mode whatever the pen mode, so
  // a click with them always leaves its mark.
  const TPenMode mode = tool_ == TBitmapTool::Eraser || tool_ == TBitmapTool::Brush ? TPenMode::Copy : penMode_;
  const auto plot = [&](int32_t tx, int32_t ty, uint8_t drawn) {
    switch (mode) {
      case TPenMode::Copy:
        target.SetIndex(tx, ty, drawn);
        break;
      case TPenMode::Not:
        target.SetIndex(tx, ty, uint8_t(~drawn & mask));
        break;
      case TPenMode::Xor:
        target.SetIndex(tx, ty, uint8_t(~(drawn ^ target.Index(tx, ty)) & mask));
        break;
    }
  };
  // The pencil and the line end on a pixel of the chosen colour, whatever the mode.
  const auto setLastPixel = [&] {
    const QPoint last = tool_ == TBitmapTool::Pencil ? c : p2;
    if ((tool_ == TBitmapTool::Pencil || tool_ == TBitmapTool::Line) && target.Contains(last.x(), last.y()))
      target.SetIndex(last.x(), last.y(), target.NearestIndex(leftHeld_ ? pen_ : brush_));
  };
  const bool thinLine = w == 1 && (tool_ == TBitmapTool::Pencil || tool_ == TBitmapTool::Line);
  if (thinLine) {
    // One-pixel segments, the pencil's hot path, go straight onto the indices.
    const QPoint to = tool_ == TBitmapTool::Pencil ? c : p2;
    int32_t x = p1.x(), y = p1.y();
    const int32_t dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int32_t sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    for (int32_t err = dx + dy;;) {
      if (target.Contains(x, y)) plot(x, y, penIndex);
      if (x == to.x() && y == to.y()) break;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  // Other shapes are painted as pen and brush codes on a scratch image of the
  // touched rectangle, then mapped to indices, so no colour is approximated.
  QRect touched;
  switch (tool_) {
    case TBitmapTool::Pencil:
      touched = QRect(p1, c).normalized();
      break;
    case TBitmapTool::Eraser:
    case TBitmapTool::Brush:
      touched = QRect(p1, p1);
      break;
    case TBitmapTool::Curve:
      touched = QRect(p1, p2).normalized().united(QRect(points_[2], points_[3]).normalized());
      break;
    default:
      touched = QRect(p1, p2).normalized();
      break;
  }
  touched = touched.adjusted(-w - 2, -w - 2, w + 2, w + 2);
  touched = touched.intersected(QRect(0, 0, target.Width(), target.Height()));
  if (thinLine || touched.isEmpty()) {
    setLastPixel();
    return;
  }
  QImage scratch(touched.size(), QImage::Format_RGB32);
  scratch.fill(0);
  {
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-touched.topLeft());
    QPen qpen{QColor::fromRgb(kPenCode)};
    qpen.setWidth(w == 1 ? 0 : w);
    painter.setPen(qpen);
    painter.setBrush(QBrush(QColor::fromRgb(kBrushCode), QtBrushStyle(fill_)));
    // The shape's box with its right and bottom edge excluded.
    const QRect box(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::abs(p1.x() - p2.x()),
                    std::abs(p1.y() - p2.y()));
    switch (tool_) {
      case TBitmapTool::Pencil:
        painter.drawLine(p1, c);
        break;
      case TBitmapTool::Eraser:
        painter.fillRect(QRect(QPoint(p1.x() - h, p1.y() - h), QPoint(p1.x() + h + 1, p1.y() + h + 1)),
                         QColor::fromRgb(kBrushCode));
        break;
      case TBitmapTool::Brush:
        painter.setBrush(QColor::fromRgb(kPenCode));
        painter.drawEllipse(QRect(QPoint(p1.x() - h - 1, p1.y() - h - 1), QPoint(p1.x() + h, p1.y() + h)));
        break;
      case TBitmapTool::Line:
        painter.drawLine(p1, p2);
        break;
      case TBitmapTool::Curve: {
        QPainterPath path(p1);
        path.cubicTo(points_[3], points_[2], p2);
        painter.strokePath(path, qpen);
        break;
      }
      case TBitmapTool::Rectangle:
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
      case TBitmapTool::RoundRect:
        painter.drawRoundedRect(box.adjusted(0, 0, -1, -1), box.width() / 4, box.height() / 4, Qt::AbsoluteSize);
        break;
      case TBitmapTool::Ellipse:
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        break;
      case TBitmapTool::Arc:
      case TBitmapTool::Pie:
      case TBitmapTool::Chord: {
        const double from = RadialAngle(box, points_[2]);
        double span = RadialAngle(box, points_[3]) - from;
        if (span <= 0) span += 360;
        const QRect r = box.adjusted(0, 0, -1, -1);
        if (tool_ == TBitmapTool::Arc) painter.drawArc(r, int(from * 16), int(span * 16));
        if (tool_ == TBitmapTool::Pie) painter.drawPie(r, int(from * 16), int(span * 16));
        if (tool_ == TBitmapTool::Chord) painter.drawChord(r, int(from * 16), int(span * 16));
        break;
      }
      default:
        break;
    }
  }
  for (int32_t y = 0; y < touched.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int32_t x = 0; x < touched.width(); ++x) {
      if (line[x] != kPenCode && line[x] != kBrushCode) continue;
      plot(touched.left() + x, touched.top() + y, line[x] == kPenCode ? penIndex : brushIndex);
    }
  }
  setLastPixel();
}

namespace {

QFont TextQFont(const TTextFont& font) {
  QFont q(QString::fromStdString(font.Family));
  q.setPixelSize(std::max(1, -font.Height));
  q.setBold(font.Bold);
  q.setItalic(font.Italic);
  // Whole pixels only: every pixel is the text's colour or the picture's.
  q.setStyleStrategy(QFont::NoAntialias);
  return q;
}

}  // namespace

void TBitmapEditModel::SetText(std::vector<std::string> lines, const TTextFont& font, TTextAlign align) {
  if (textStarted_) {
    TakeSnapshot();
    textStarted_ = false;
  }
  modified_ = true;
  textLines_ = std::move(lines);
  textFont_ = font;
  textAlign_ = align;
  if (tool_ == TBitmapTool::Text) LayoutText();
}

void TBitmapEditModel::LayoutText() {
  const QFontMetrics metrics(TextQFont(textFont_));
  int32_t width = 0;
  for (const std::string& line : textLines_)
    width = std::max<int32_t>(width, metrics.horizontalAdvance(QString::fromStdString(line)));
  if (width == 0) width = 3;
  const int32_t lineHeight = 1 - textFont_.Height;
  const int32_t height = textLines_.empty() ? lineHeight : int32_t(textLines_.size()) * lineHeight;
  selectionRect_ = QRect(points_[0], QSize(width, height));
  selection_ = true;
  Draw(false);
}

void TBitmapEditModel::DrawText(TIndexedRaster& target) {
  if (!selection_) return;
  if (moving_) {
    selectionRect_.translate(points_[1] - points_[0]);
    points_[0] = points_[1];
  }
  const QRect r = SelectionRect();
  // The piece takes the pixels under it (the picture itself is not cleared);
  // it keeps the rectangle's size where that reaches past the picture.
  if (r.isEmpty()) return;
  floating_ = TIndexedRaster(r.width(), r.height(), picture_.BitsPerPixel());
  floating_.SetPalette(picture_.Palette());
  floating_.Draw(picture_, -r.left(), -r.top());
  const QFont font = TextQFont(textFont_);
  const QFontMetrics metrics(font);
  QImage scratch(floating_.Width(), floating_.Height(), QImage::Format_RGB32);
  scratch.fill(0);
  {
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(kPenCode));
    const int32_t top = (-textFont_.Height - 1 - metrics.height()) / 2;
    for (size_t i = 0; i < textLines_.size(); ++i) {
      const QString line = QString::fromStdString(textLines_[i]);
      const int32_t lineWidth = metrics.horizontalAdvance(line);
      const int32_t x = textAlign_ == TTextAlign::Left    ? 0
                        : textAlign_ == TTextAlign::Right ? r.width() - lineWidth
                                                          : (r.width() - lineWidth) / 2;
      const int32_t y = top + std::abs(textFont_.Height) * int32_t(i);
      painter.drawText(x, y + metrics.ascent(), line);
    }
  }
  const uint8_t index = floating_.NearestIndex(textFont_.Colour);
  for (int32_t y = 0; y < floating_.Height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int32_t x = 0; x < floating_.Width(); ++x)
      if (line[x] == kPenCode) floating_.SetIndex(x, y, index);
  }
  target.Draw(floating_, r.left(), r.top());
}

void TBitmapEditModel::SelectAll() {
  ChooseTool(TBitmapTool::Select);
  selectionRect_ = QRect(0, 0, picture_.Width(), picture_.Height());
  selection_ = true;
  Lift();
  working_ = picture_;
  StretchDraw(working_, floating_, SelectionRect());
}

void TBitmapEditModel::Paste(const TIndexedRaster& piece) {
  ChooseTool(TBitmapTool::Select);
  floating_ = piece;
  selectionRect_ = QRect(0, 0, piece.Width(), piece.Height());
  selection_ = true;
  working_ = picture_;
  StretchDraw(working_, floating_, SelectionRect());
}

void TBitmapEditModel::Cut() {
  if (!selection_) return;
  TakeSnapshot();
  floating_ = TIndexedRaster(0, 0, picture_.BitsPerPixel());
  selection_ = false;
  working_ = picture_;
}

std::string TBitmapEditModel::PointStatus(bool overView) const {
  if (!held_ && !overView) return "[---, ---]";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "[%d; %d]", current_.x(), current_.y());
  std::string text = buffer;
  const TIndexedRaster& shown = Shown();
  if (!shown.Contains(current_.x(), current_.y())) return text;
  const TRgb c = shown.Colour(current_.x(), current_.y());
  if (c == kTransparentColour) return text + " : (" + Translate("Trasparent") + ")";
  return text + " : (" + std::to_string(c >> 16) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
         std::to_string(c & 0xFF) + ")";
}

std::string TBitmapEditModel::PointsStatus() const {
  const auto n = int32_t(BitmapToolInfo(tool_).Points);
  if (n == 0) return {};
  std::string text = "(";
  for (int32_t i = 1; i <= n; ++i) {
    text += entered_ >= i ? "[" + std::to_string(points_[size_t(i - 1)].x()) + "; " +
                                std::to_string(points_[size_t(i - 1)].y()) + "]"
                          : "[---; ---]";
    if (i < n) text += ", ";
  }
  return text + ")";
}

std::vector<TRgb> TBitmapEditModel::PaletteStrip() const {
  std::vector<TRgb> strip(picture_.Palette().begin(),
                          picture_.Palette().begin() + ptrdiff_t(std::min<size_t>(245, picture_.Palette().size())));
  struct TKey {
    bool Chromatic;
    int Hue, Lightness, Saturation;
  };
  const auto key = [](TRgb c) {
    int h = 0, s = 0, l = 0;
    QColor(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)).getHsl(&h, &s, &l);
    // The 0 to 240 range of the palette's colour model.
    const bool chromatic = s != 0 && h > 0;
    return TKey{chromatic, std::max(h, 0) * 240 / 360, l * 240 / 255, s * 240 / 255};
  };
  // The hue tolerance makes the order not transitive; an insertion sort is safe with it.
  const auto before = [&](TRgb a, TRgb b) {
    const TKey ka = key(a), kb = key(b);
    if (ka.Chromatic != kb.Chromatic) return !ka.Chromatic;
    if (!ka.Chromatic) return ka.Lightness < kb.Lightness;
    if (std::abs(ka.Hue - kb.Hue) > 1) return ka.Hue < kb.Hue;
    return ka.Lightness * ka.Lightness + ka.Saturation * ka.Saturation <
           kb.Lightness * kb.Lightness + kb.Saturation * kb.Saturation;
  };
  for (size_t i = 1; i < strip.size(); ++i)
    for (size_t j = i; j > 0 && before(strip[j], strip[j - 1]); --j) std::swap(strip[j], strip[j - 1]);
  return strip;
}

}  // namespace vq

#include "designers/keyboard/kbdpaint.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "cashscreen/qtcanvas.h"
#include "designers/keyboard/kbdpanel.h"
#include "ui/textfit.h"

namespace vq {

namespace {

constexpr int kCharFont = 13;
// The glyph a blank key character is shown as, so that it stays visible.
constexpr char kBlankGlyph = 0x14;
constexpr TColor kWindowFrameColor = 0x646464;

QColor ToQColor(TColor rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

// From layout units to target pixels: on screen at the factor (integer
// division), printed at the horizontal resolution; then moved to the origin.
struct TKbdMapping {
  bool Print = false;
  int32_t Factor = 1;
  int32_t PpiX = 254;
  int32_t PpiY = 254;
  int32_t OriginX = 0;
  int32_t OriginY = 0;

  int32_t Unit(int32_t v) const { return Print ? KbdToPrinter(v, PpiX) : v / Factor; }
  TKbdRect Map(const TKbdRect& r) const {
    return TKbdRect{Unit(r.Left), Unit(r.Top), Unit(r.Right), Unit(r.Bottom)}.Offset(OriginX, OriginY);
  }
  double FontScale() const { return Print ? double(std::min(PpiX, PpiY)) / 254.0 : 1.0 / Factor; }
  int32_t FontHeight(int32_t h) const { return int32_t(std::lround(h * FontScale())); }
};

TKbdRect Inflated(const TKbdRect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

void PaintKey(TvqKbdPanel& panel, TKbdCanvas& canvas, const TvqKbdItem& item, const TKbdMapping& map,
              bool asDragImage) {
  const TKbdRect key = map.Map(item.Rect());
  const bool selected = !asDragImage && panel.Selected() == &item;
  const TvqKbdColors& colors = panel.Colors();
  TScreenCanvas& screen = canvas.Screen();
  screen.FillRect(key, item.Color());
  screen.FrameRect(key, selected ? colors.SelBorder : item.BorderColor());
  if (selected) {
    screen.FrameRect(Inflated(key, -1), colors.SelBorder);
    if (panel.Focused()) canvas.FocusRect(Inflated(key, -3));
  }
  const TKbdKeyParts& parts = item.Parts();
  if (item.Mode() == kbdimImage && item.HasImage()) {
    const TKbdRect box = map.Map(parts.Image);
    const QImage& image = item.Image();
    const double scale = std::min(double(box.Height()) / image.height(), double(box.Width()) / image.width());
    const int32_t w = int32_t(std::lround(image.width() * scale));
    const int32_t h = int32_t(std::lround(image.height() * scale));
    const int32_t left = box.Left + (box.Width() - w) / 2, top = box.Top + (box.Height() - h) / 2;
    if (w > 0 && h > 0) canvas.StretchImage(TKbdRect::Bounds(left, top, w, h), image, true);
  } else if (!parts.CaptionLines.empty()) {
    canvas.TextLines(parts.CaptionLines, map.Map(parts.Caption), kAlignHCenter | kAlignVCenter,
                     map.FontHeight(parts.CaptionHeight), kKeyCaptionFont, item.TextColor(), clNone);
  }
  const int32_t charHeight = map.FontHeight(parts.CharHeight);
  const TKbdRect chars = map.Map(parts.Chars);
  auto glyph = [](char c) { return std::string(1, c == ' ' ? kBlankGlyph : c); };
  if (item.MainChar() != 0)
    canvas.TextLines({glyph(item.MainChar())}, chars, 0, charHeight, kCharFont, colors.MainCharColor,
                     colors.MainCharBack);
  if (item.AltChar() != 0)
    canvas.TextLines({glyph(item.AltChar())}, chars, kAlignRight, charHeight, kCharFont, colors.AltCharColor,
                     colors.AltCharBack);
}

}  // namespace

TQtKbdCanvas::TQtKbdCanvas(QPainter& painter, const TScreenRect& clip, int32_t ppiX, int32_t ppiY)
    : painter_(painter), screen_(std::make_unique<TQtScreenCanvas>(painter)), clip_(clip) {
  const QPaintDevice* device = painter.device();
  ppiX_ = ppiX > 0 ? ppiX : (device ? device->logicalDpiX() : 96);
  ppiY_ = ppiY > 0 ? ppiY : (device ? device->logicalDpiY() : 96);
}

TQtKbdCanvas::~TQtKbdCanvas() = default;

void TQtKbdCanvas::FocusRect(const TScreenRect& r) {
  if (r.IsEmpty()) return;
  painter_.save();
  painter_.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  painter_.restore();
}

void TQtKbdCanvas::TextLines(const std::vector<std::string>& lines, const TScreenRect& rect, int flags,
                             int32_t lineHeight, int fontIndex, TColor text, TColor back) {
  if (lineHeight <= 0 || rect.IsEmpty()) return;
  painter_.save();
  painter_.setClipRect(ToQRect(rect), Qt::IntersectClip);
  if (back != clNone) {
    const QFontMetrics metrics(CreateFontBySize(kFitFonts[fontIndex].Face, 1, lineHeight));
    int32_t top = rect.Top;
    if (flags & kAlignVCenter) top += std::max(0, (rect.Height() - int32_t(lines.size()) * lineHeight) / 2);
    for (const std::string& line : lines) {
      const int w = metrics.horizontalAdvance(QString::fromStdString(line));
      int32_t left = rect.Left;
      if (flags & kAlignRight) left = rect.Right - w;
      if (flags & kAlignHCenter) left = rect.Left + (rect.Width() - w) / 2;
      painter_.fillRect(QRect(left, top, w, lineHeight), ToQColor(back));
      top += lineHeight;
    }
  }
  painter_.setPen(ToQColor(text));
  DrawTextLines(painter_, lines, ToQRect(rect), flags, lineHeight, 1, fontIndex);
  painter_.restore();
}

void TQtKbdCanvas::StretchImage(const TScreenRect& r, const QImage& image, bool transparent) {
  if (image.isNull() || r.IsEmpty()) return;
  QImage drawn = image.convertToFormat(QImage::Format_ARGB32);
  if (transparent) {
    const QRgb key = drawn.pixel(0, 0);
    for (int y = 0; y < drawn.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(drawn.scanLine(y));
      for (int x = 0; x < drawn.width(); ++x)
        if (row[x] == key) row[x] = qRgba(0, 0, 0, 0);
    }
  }
  painter_.drawImage(ToQRect(r), drawn);
}

TScreenSize TvqKbdPanel::PrintContentSize(int32_t ppi) const {
  if (items_.empty()) return {3, 3};
  TKbdMapping map{.Print = true, .PpiX = ppi, .PpiY = ppi};
  TKbdRect all = map.Map(items_.front()->Rect());
  for (const auto& item : items_) {
    const TKbdRect r = map.Map(item->Rect());
    all = {std::min(all.Left, r.Left), std::min(all.Top, r.Top), std::max(all.Right, r.Right),
           std::max(all.Bottom, r.Bottom)};
  }
  return {all.Right + all.Left + 3, all.Bottom + all.Top + 3};
}

void TvqKbdPanel::PaintTo(TKbdCanvas& canvas, int32_t x, int32_t y, int mode) {
  const bool print = mode == kPaintPrint;
  if (!print && Updating()) return;
  TKbdMapping map{.Print = print, .Factor = factor_};
  TScreenCanvas& screen = canvas.Screen();
  if (print) {
    map.PpiX = std::max(1, canvas.PixelsPerInchX());
    map.PpiY = std::max(1, canvas.PixelsPerInchY());
    map.OriginX = x;
    map.OriginY = y;
    for (const auto& item : items_) PaintKey(*this, canvas, *item, map, false);
    const TScreenSize size = PrintContentSize(map.PpiX);
    screen.FrameRect(TKbdRect::Bounds(x, y, size.Width, size.Height), 0);
    return;
  }
  map.OriginX = frameWidth_ - scrollX_ + x;
  map.OriginY = frameWidth_ - scrollY_ + y;
  const TScreenRect clip = canvas.ClipBox();
  TScreenRegion background{clip};
  for (const auto& item : items_) {
    const TKbdRect r = map.Map(item->Rect());
    if (r.Intersect(clip).IsEmpty()) continue;
    PaintKey(*this, canvas, *item, map, false);
    SubtractRect(background, r);
  }
  // Only the area around the keys is filled, so keys do not flicker.
  for (const TScreenRect& r : background) screen.FillRect(r, color_);
  if (frameWidth_ > 0 && clientWidth_ > 0 && clientHeight_ > 0)
    screen.FrameRect(TKbdRect::Bounds(x, y, clientWidth_, clientHeight_), kWindowFrameColor);
}

QImage PaintKbdImage(TvqKbdPanel& panel, int32_t ppi) {
  const TScreenSize size = panel.PrintContentSize(ppi);
  QImage image(std::max(1, size.Width), std::max(1, size.Height), QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  TQtKbdCanvas canvas(painter, TScreenRect::Bounds(0, 0, image.width(), image.height()), ppi, ppi);
  panel.PaintTo(canvas, 0, 0, TvqKbdPanel::kPaintPrint);
  return image;
}

QImage KbdDragImage(TvqKbdPanel& panel, const TvqKbdItem& item) {
  const TKbdRect display = panel.DisplayRect(item);
  QImage image(std::max(1, display.Width() + 1), std::max(1, display.Height() + 1), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  TQtKbdCanvas canvas(painter, TScreenRect::Bounds(0, 0, image.width(), image.height()));
  TKbdMapping map{.Factor = panel.Factor(), .OriginX = -display.Left, .OriginY = -display.Top};
  PaintKey(panel, canvas, item, map, true);
  return image;
}

}  // namespace vq

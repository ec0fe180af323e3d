#include "cashscreen/qtcanvas.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cashscreen/bcomps.h"
#include "cashscreen/bitmaps.h"
#include "cashscreen/gfonts.h"

namespace vq {

namespace {

QColor ToQColor(TColor rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

}  // namespace

namespace {

// Realised fonts and their metrics, by type and boldness: making a QFont and
// its metrics is far dearer than a lookup. Faces change only at start-up and
// on a parameter change, so the face is part of the key.
struct TRealised {
  TRealised(std::string face, const QFont& font)
      : Face(std::move(face)), Font(font), Metrics(font), ExactMetrics(font) {}
  // A text's advance and the box its ink covers, relative to its origin on the baseline.
  struct TExtent {
    int Width;
    QRectF Ink;
  };
  std::string Face;
  QFont Font;
  QFontMetrics Metrics;
  QFontMetricsF ExactMetrics;
  // The texts measured so far: screens measure and draw the same captions at every repaint.
  std::unordered_map<std::string, TExtent> Extents;
  const TExtent& Extent(const std::string& text) {
    if (auto it = Extents.find(text); it != Extents.end()) return it->second;
    if (Extents.size() >= 4096) Extents.clear();
    const QString q = QString::fromStdString(text);
    return Extents.emplace(text, TExtent{Metrics.horizontalAdvance(q), ExactMetrics.boundingRect(q)}).first->second;
  }
  int Width(const std::string& text) { return Extent(text).Width; }
};

TRealised& Realised(const TGFont& font) {
  static std::vector<std::unique_ptr<TRealised>> cache(28);
  const TFontType type = RealisedFontType(font.FontType());
  std::unique_ptr<TRealised>& slot = cache[static_cast<size_t>(type) * 2 + (font.RealisedBold() ? 1 : 0)];
  const std::string& face = FontFaceName(type);
  if (!slot || slot->Face != face) {
    QFont f(QString::fromStdString(face));
    f.setStyleHint(type >= ftFixed13 ? QFont::TypeWriter : QFont::SansSerif);
    f.setPixelSize(RealisedPixelHeight(type));
    f.setBold(font.RealisedBold());
    slot = std::make_unique<TRealised>(face, f);
  }
  return *slot;
}

}  // namespace

QRect ToQRect(const TScreenRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

QFont RealiseFont(const TGFont& font) {
  const TFontType type = RealisedFontType(font.FontType());
  QFont f(QString::fromStdString(FontFaceName(type)));
  f.setStyleHint(type >= ftFixed13 ? QFont::TypeWriter : QFont::SansSerif);
  f.setPixelSize(RealisedPixelHeight(type));
  f.setBold(font.RealisedBold());
  return f;
}

void TQtScreenCanvas::FillRect(const TScreenRect& r, TColor rgb) { painter_.fillRect(ToQRect(r), ToQColor(rgb)); }

void TQtScreenCanvas::FrameRect(const TScreenRect& r, TColor rgb) {
  const QColor c = ToQColor(rgb);
  painter_.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  painter_.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  painter_.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  painter_.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TQtScreenCanvas::TextOut(std::int32_t x, std::int32_t y, const TScreenRect& clip, const std::string& text,
                              const TGFont& font, TColor rgb) {
  TRealised& f = Realised(font);
  // A text whose ink lies inside its clip needs none:
  // on a raster device every new clip costs work over the device's full
  // height at the next glyph drawn.
  const int baseline = y + f.Metrics.ascent();
  const QRectF ink = f.Extent(text).Ink.translated(x, baseline);
  const bool inside = std::floor(ink.left()) >= clip.Left && std::ceil(ink.right()) <= clip.Right &&
                      std::floor(ink.top()) >= clip.Top && std::ceil(ink.bottom()) <= clip.Bottom;
  // Otherwise the clip is set and dropped around the text: cheaper than saving the painter's whole state.
  if (!inside) painter_.setClipRect(ToQRect(clip));
  painter_.setFont(f.Font);
  painter_.setPen(ToQColor(rgb));
  painter_.drawText(x, baseline, QString::fromStdString(text));
  if (!inside) painter_.setClipping(false);
}

TScreenSize TQtScreenCanvas::TextExtent(const TGFont& font, const std::string& text) {
  TRealised& r = Realised(font);
  return {r.Width(text), r.Metrics.height()};
}

TScreenSize TQtMeasureCanvas::TextExtent(const TGFont& font, const std::string& text) {
  TRealised& r = Realised(font);
  return {r.Width(text), r.Metrics.height()};
}

void TQtScreenCanvas::FillStripes(const TScreenRect& r, const std::vector<TColor>& colours, bool vertical) {
  if (colours.empty() || r.IsEmpty()) return;
  const int n = static_cast<int>(colours.size());
  QImage stripes(vertical ? 1 : n, vertical ? n : 1, QImage::Format_RGB32);
  for (int i = 0; i < n; ++i) {
    const TColor c = colours[static_cast<size_t>(i)];
    stripes.setPixel(vertical ? 0 : i, vertical ? i : 0, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  // Nearest-pixel scaling keeps every stripe's colour exact.
  painter_.save();
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.drawImage(QRect(r.Left, r.Top, vertical ? r.Width() : n, vertical ? n : r.Height()), stripes);
  painter_.restore();
}

void TQtScreenCanvas::DrawPicture(std::int32_t x, std::int32_t y, const TScreenRect& clip, tNewReusableBitmap& picture,
                                  bool transparent) {
  QImage image = PictureImage(&picture);
  if (image.isNull()) return;
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (transparent) {
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int py = 0; py < image.height(); ++py)
      for (int px = 0; px < image.width(); ++px)
        if (image.pixel(px, py) == key) image.setPixel(px, py, qRgba(0, 0, 0, 0));
  }
  painter_.save();
  painter_.setClipRect(ToQRect(clip));
  painter_.drawImage(x, y, image);
  painter_.restore();
}

void TQtScreenCanvas::Checker(const TScreenRect& r, TColor rgb) {
  painter_.save();
  // The pattern is anchored at the device origin, so neighbouring pieces line up.
  painter_.setBrushOrigin(0, 0);
  painter_.fillRect(ToQRect(r), QBrush(ToQColor(rgb), Qt::Dense4Pattern));
  painter_.restore();
}

QImage PaintScreenImage(TVisualComponent* root) {
  QImage image(std::max(1, root->Width()), std::max(1, root->Height()), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TQtScreenCanvas canvas(painter);
  PaintScreenTree(root, canvas, {TScreenRect::Bounds(0, 0, root->Width(), root->Height())});
  return image;
}

}  // namespace vq

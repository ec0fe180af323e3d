#include "cashscreen/qtcanvas.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>
#include <QTransform>
#include <algorithm>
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

// The texts kept shaped per font: a few screens' captions, a panel's pages
// over a few thousand items included. Measuring keeps twice as many: word
// wrapping measures a caption's candidate lines besides the lines it draws.
constexpr std::size_t kKeptShaped = 8192, kKeptExtents = 2 * kKeptShaped;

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
    if (Extents.size() >= kKeptExtents) Extents.clear();
    const QString q = QString::fromStdString(text);
    return Extents.emplace(text, TExtent{Metrics.horizontalAdvance(q), ExactMetrics.boundingRect(q)}).first->second;
  }
  int Width(const std::string& text) { return Extent(text).Width; }
  // The texts drawn so far, shaped once: captions are drawn again at every
  // repaint, and shaping is most of a caption's cost. Kept apart from the
  // extents, which measuring alone fills.
  std::unordered_map<std::string, QStaticText> Shaped;
  const QStaticText& Shape(const std::string& text) {
    if (auto it = Shaped.find(text); it != Shaped.end()) return it->second;
    if (Shaped.size() >= kKeptShaped) Shaped.clear();
    QStaticText shaped(QString::fromStdString(text));
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.prepare(QTransform(), Font);
    return Shaped.emplace(text, std::move(shaped)).first->second;
  }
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
  painter_.drawStaticText(QPointF(x, y), f.Shape(text));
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
  // The stripes at their full size, drawn unscaled: a row (or column) per
  // colour, each colour exact, and a plain copy onto the device where a
  // one-pixel strip stretched over the area is a scaling blit.
  const int width = vertical ? r.Width() : n, height = vertical ? n : r.Height();
  if (stripes_.width() != width || stripes_.height() != height) stripes_ = QImage(width, height, QImage::Format_RGB32);
  const auto rgb = [&](int i) {
    const TColor c = colours[static_cast<size_t>(i)];
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  };
  if (vertical) {
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(stripes_.scanLine(y));
      std::fill(line, line + width, rgb(y));
    }
  } else {
    auto* first = reinterpret_cast<QRgb*>(stripes_.scanLine(0));
    for (int x = 0; x < width; ++x) first[x] = rgb(x);
    for (int y = 1; y < height; ++y) std::copy(first, first + width, reinterpret_cast<QRgb*>(stripes_.scanLine(y)));
  }
  painter_.drawImage(QPoint(r.Left, r.Top), stripes_);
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

#include "cashscreen/qtcanvas.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>

#include "cashscreen/bcomps.h"
#include "cashscreen/bitmaps.h"
#include "cashscreen/gfonts.h"

namespace vq {

namespace {

QColor ToQColor(TColor rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
QRect ToQRect(const TScreenRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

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
  painter_.save();
  painter_.setClipRect(ToQRect(clip));
  const QFont f = RealiseFont(font);
  painter_.setFont(f);
  painter_.setPen(ToQColor(rgb));
  painter_.drawText(x, y + QFontMetrics(f).ascent(), QString::fromStdString(text));
  painter_.restore();
}

TScreenSize TQtScreenCanvas::TextExtent(const TGFont& font, const std::string& text) {
  const QFontMetrics m(RealiseFont(font));
  return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
}

TScreenSize TQtMeasureCanvas::TextExtent(const TGFont& font, const std::string& text) {
  const QFontMetrics m(RealiseFont(font));
  return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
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

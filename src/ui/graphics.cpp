#include "ui/graphics.h"

#include <QFile>

#include "rtl/sysutils.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>

namespace vq {

namespace {

// round(numerator / 255) for numerator >= 0; a ratio over 255 is never
// exactly one half, so adding 127 rounds correctly.
int Round255(int numerator) { return (numerator + 127) / 255; }

int LightenChannel(int c, int level) { return Round255(c * (255 - level) + 255 * level); }

// QImage stores 0xAARRGGBB; the class library's colours keep red low.
TColor FromQRgb(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }
QRgb ToQRgb(TColor c, int alpha) { return qRgba(GetRValue(c), GetGValue(c), GetBValue(c), alpha); }

}  // namespace

TColor LightenColor(TColor color, int level) {
  if (color == clWhite) return color;
  return RGB(LightenChannel(GetRValue(color), level), LightenChannel(GetGValue(color), level),
             LightenChannel(GetBValue(color), level));
}

TColor GrayLightenColor(TColor color, int level) {
  if (color == clWhite) return color;
  TColor l = LightenColor(color, level);
  int grey = (77 * GetRValue(l) + 150 * GetGValue(l) + 29 * GetBValue(l)) / 256;
  return RGB(grey, grey, grey);
}

void DimBitmap(QImage& bitmap, int kind, int level) {
  if (kind != 0 && kind != 1 && kind != 2) return;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      QRgb p = bitmap.pixel(x, y);
      TColor c = FromQRgb(p);
      if (c == clFuchsia) continue;
      TColor d = kind == 1 ? GrayLightenColor(c, level) : LightenColor(c, level);
      bitmap.setPixel(x, y, ToQRgb(d, qAlpha(p)));
    }
  }
}

void RGBToHLS(TColor color, std::uint16_t& hue, std::uint16_t& saturation, std::uint16_t& lightness) {
  constexpr int kHLSMax = 240, kRGBMax = 255;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  int l = ((cMax + cMin) * kHLSMax + kRGBMax) / (2 * kRGBMax);
  int h = 0, s = 0;
  if (cMax != cMin) {
    const int sum = cMax + cMin, diff = cMax - cMin;
    if (l <= kHLSMax / 2)
      s = (diff * kHLSMax + sum / 2) / sum;
    else
      s = (diff * kHLSMax + (2 * kRGBMax - sum) / 2) / (2 * kRGBMax - sum);
    const int rDelta = ((cMax - r) * (kHLSMax / 6) + diff / 2) / diff;
    const int gDelta = ((cMax - g) * (kHLSMax / 6) + diff / 2) / diff;
    const int bDelta = ((cMax - b) * (kHLSMax / 6) + diff / 2) / diff;
    if (r == cMax)
      h = bDelta - gDelta;
    else if (g == cMax)
      h = kHLSMax / 3 + rDelta - bDelta;
    else
      h = 2 * kHLSMax / 3 + gDelta - rDelta;
    if (h < 0) h += kHLSMax;
    if (h > kHLSMax) h -= kHLSMax;
  }
  hue = static_cast<std::uint16_t>(h);
  saturation = static_cast<std::uint16_t>(s);
  lightness = static_cast<std::uint16_t>(l);
}

void AlphaBlendRect(QImage& destination, int dx, int dy, TColor key, int level, int width, int height,
                    const QImage& source, int sx, int sy) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int tx = dx + x, ty = dy + y, fx = sx + x, fy = sy + y;
      if (!destination.valid(tx, ty) || !source.valid(fx, fy)) continue;
      const QRgb s = source.pixel(fx, fy);
      if (key != clNone && FromQRgb(s) == key) continue;
      const QRgb d = destination.pixel(tx, ty);
      auto blend = [level](int dc, int sc) { return Round255(255 * dc + level * (sc - dc)); };
      destination.setPixel(
          tx, ty, qRgba(blend(qRed(d), qRed(s)), blend(qGreen(d), qGreen(s)), blend(qBlue(d), qBlue(s)), qAlpha(d)));
    }
  }
}

int GetScreenColorDepth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 24;
}

bool IsComCtl6() { return true; }

int IconColorDepthFor(int screenDepth, bool alphaIcons) { return screenDepth > 24 && !alphaIcons ? 24 : screenDepth; }

int GetIconColorDepth() { return IconColorDepthFor(GetScreenColorDepth(), IsComCtl6()); }

bool LoadBitmapFromResource(const std::string& name, QImage* bitmap, const std::string& type) {
  if (!bitmap || name.empty() || name.find('/') != std::string::npos) return false;
  const QString folder = SameText(type, "BITMAP") ? QStringLiteral("bitmaps") : QString::fromStdString(type).toLower();
  for (const char* extension : {".bmp", ".png", ""}) {
    const QString path = ":/" + folder + "/" + QString::fromStdString(name) + extension;
    if (QFile::exists(path)) {
      QImage image(path);
      if (image.isNull()) return false;
      *bitmap = image;
      return true;
    }
  }
  return false;
}

}  // namespace vq

#include "ui/iconutils.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

#include "rtl/hook.h"

// Resources of a static library are registered by name from the global
// namespace.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace vq {

namespace {

// A test seam (SetIconFailureHook): no program installs one, so failures stay silent.
Hook<void(const std::string&)> FailureHook{[](const std::string&) {}};

void Failed(const char* step) { FailureHook(step); }

std::unique_ptr<IIconSource>& SourceSlot() {
  static std::unique_ptr<IIconSource> source;
  return source;
}

class TResourceIconSource : public IIconSource {
 public:
  std::vector<std::string> ListNames() const override {
    std::vector<std::string> names;
    for (const QString& file : QDir(":/icons").entryList({"*.ico"}, QDir::Files, QDir::Name))
      names.push_back(file.chopped(4).toStdString());
    return names;
  }
  QByteArray Data(const std::string& name) const override {
    QFile file(":/icons/" + QString::fromStdString(name) + ".ico");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

uint32_t ReadLE(const QByteArray& data, qsizetype at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[at + i]);
  return v;
}

constexpr qsizetype kDirHeader = 6, kDirEntry = 16;

// The bit count of one stored image: the bitmap header's field at byte 14;
// a PNG-compressed image counts as 32 bits.
int ImageBitCount(const QByteArray& image) {
  if (image.startsWith("\x89PNG")) return 32;
  if (image.size() < 16) return -1;
  return static_cast<int>(ReadLE(image, 14, 2));
}

// A single-image icon file around the directory entry at entry and its data.
QByteArray SingleImageIco(const QByteArray& ico, qsizetype entry, const QByteArray& image) {
  QByteArray out;
  out.append("\0\0\1\0\1\0", 6);
  QByteArray e = ico.mid(entry, kDirEntry);
  const uint32_t offset = kDirHeader + kDirEntry;
  for (int i = 0; i < 4; ++i) e[12 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
  out.append(e);
  out.append(image);
  return out;
}

// The pixel where the icon is opaque.
bool Opaque(QRgb p) { return qAlpha(p) > 0; }

}  // namespace

std::unique_ptr<IIconSource> NewResourceIconSource() {
  InitIconResources();
  return std::make_unique<TResourceIconSource>();
}

const IIconSource& IconSource() {
  if (!SourceSlot()) SourceSlot() = NewResourceIconSource();
  return *SourceSlot();
}

void SetIconSource(std::unique_ptr<IIconSource> source) { SourceSlot() = std::move(source); }

void SetIconFailureHook(std::function<void(const std::string&)> hook) { FailureHook.Set(std::move(hook)); }

namespace {

// The directory entry chosen by FindBestIcon, or -1.
qsizetype FindBestEntry(const QByteArray& ico, int width, int maxDepth, int height, QByteArray* image) {
  if (ico.size() < kDirHeader || ReadLE(ico, 0, 2) != 0 || ReadLE(ico, 2, 2) != 1) {
    Failed("FindBestIcon.FindResource");
    return -1;
  }
  const int count = static_cast<int>(ReadLE(ico, 4, 2));
  qsizetype best = -1;
  int bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = kDirHeader + i * kDirEntry;
    if (entry + kDirEntry > ico.size()) {
      Failed("FindBestIcon.FindResource");
      break;
    }
    // A size byte of 0 stands for 256 pixels.
    const int w = static_cast<uint8_t>(ico[entry]) ? static_cast<uint8_t>(ico[entry]) : 256;
    const int h = static_cast<uint8_t>(ico[entry + 1]) ? static_cast<uint8_t>(ico[entry + 1]) : 256;
    if (w != width || h != height) continue;
    const uint32_t size = ReadLE(ico, entry + 8, 4), offset = ReadLE(ico, entry + 12, 4);
    if (offset > static_cast<uint64_t>(ico.size()) || size > static_cast<uint64_t>(ico.size()) - offset) {
      Failed("FindBestIcon.LoadResource");
      break;
    }
    const QByteArray data = ico.mid(offset, size);
    const int bits = ImageBitCount(data);
    if (bits > bestBits && bits <= maxDepth) {
      best = entry;
      bestBits = bits;
      if (image) *image = data;
      if (bits == maxDepth) break;
    }
  }
  return best;
}

}  // namespace

int FindBestIcon(const QByteArray& ico, int width, int maxDepth, int height, QByteArray* image) {
  QByteArray chosen;
  if (FindBestEntry(ico, width, maxDepth, height, &chosen) < 0) {
    if (image) image->clear();
    return 0;
  }
  if (image) *image = chosen;
  return static_cast<int>(chosen.size());
}

QImage LoadBestResIcon(const std::string& name, int width, int maxDepth, int height) {
  const QByteArray ico = IconSource().Data(name);
  if (ico.isEmpty()) {
    Failed("FindResPointer.FindResource");
    return {};
  }
  QByteArray image;
  const qsizetype entry = FindBestEntry(ico, width, maxDepth, height, &image);
  if (entry < 0) return {};
  QImage icon = QImage::fromData(SingleImageIco(ico, entry, image), "ICO");
  if (icon.isNull() || icon.width() != width || icon.height() != height) {
    Failed("LoadBestResIcon.CreateIconFromResourceEx");
    return {};
  }
  return icon.convertToFormat(QImage::Format_ARGB32);
}

QImage CreateGrayscaleBitmap(int width, int height) {
  QImage grey(width, height, QImage::Format_Indexed8);
  if (grey.isNull()) {
    Failed("CreateGrayscaleBitmap.CreateDIBSection");
    return grey;
  }
  QList<QRgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);
  grey.setColorTable(palette);
  return grey;
}

namespace {
TCopyBitmaps& CopyBitmapsSlot() {
  static TCopyBitmaps bitmaps;
  return bitmaps;
}
int& CopyBitmapsCount() {
  static int count = 0;
  return count;
}
}  // namespace

TCopyBitmaps& InitCopyBitmaps(int width, int height) {
  TCopyBitmaps& b = CopyBitmapsSlot();
  if (b.Color.isNull() || b.Color.width() != width || b.Color.height() != height) {
    b.Color = QImage(width, height, QImage::Format_ARGB32);
    b.Grey = CreateGrayscaleBitmap(width, height);
    if (b.Color.isNull()) Failed("InitCopyBitmaps.CreateCompatibleBitmap");
    ++CopyBitmapsCount();
  }
  return b;
}

void FreeCopyBitmaps() { CopyBitmapsSlot() = TCopyBitmaps{}; }
int CopyBitmapsMade() { return CopyBitmapsCount(); }

bool TintIcon(QImage& icon, int level, int tintMode) {
  if (tintMode == 1) return true;
  if (tintMode != 2 && tintMode != 3) return false;
  if (icon.isNull()) {
    Failed("TintIcon.GetIconInfo");
    return false;
  }
  // The colour copy bitmap of the icon's size is the work area.
  QImage& out = InitCopyBitmaps(icon.width(), icon.height()).Color;
  out = icon.convertToFormat(QImage::Format_ARGB32);
  const int alpha = 255 - level;
  // Over white: round(255 + alpha (c - 255) / 255), exact in integers.
  auto overWhite = [alpha](int c) { return (255 * 255 + alpha * (c - 255) + 127) / 255; };
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      int r = overWhite(qRed(p)), g = overWhite(qGreen(p)), b = overWhite(qBlue(p));
      if (tintMode == 2) r = g = b = (r + g + b + 1) / 3;
      line[x] = qRgba(r, g, b, qAlpha(p));
    }
  }
  icon = out.copy();
  return true;
}

bool ImposeIcon(QImage& icon, const QImage& overlay) {
  if (icon.isNull() || overlay.isNull()) {
    Failed("ImposeIcon.GetIconInfo");
    return false;
  }
  QImage out = icon.convertToFormat(QImage::Format_ARGB32);
  const QImage over = overlay.convertToFormat(QImage::Format_ARGB32);
  const int w = std::min(out.width(), over.width()), h = std::min(out.height(), over.height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb o = over.pixel(x, y);
      if (!Opaque(o)) continue;
      out.setPixel(x, y, qRgba(qRed(o), qGreen(o), qBlue(o), std::max(qAlpha(o), qAlpha(out.pixel(x, y)))));
    }
  }
  icon = out;
  return true;
}

bool OverlayIconOnBmp(QImage& bitmap, const QImage& icon, bool cornerKey) {
  if (icon.isNull() || bitmap.isNull()) {
    Failed("OverlayIconOnBmp.GetIconInfo");
    return false;
  }
  const QRgb key = icon.pixel(0, 0);
  const int w = std::min(bitmap.width(), icon.width()), h = std::min(bitmap.height(), icon.height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb p = icon.pixel(x, y);
      if (!Opaque(p) || (cornerKey && p == key)) continue;
      bitmap.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), qAlpha(bitmap.pixel(x, y))));
    }
  }
  return true;
}

}  // namespace vq

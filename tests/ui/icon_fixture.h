// Icon files built in memory for the icon tests: 32-bit images as the icon
// format stores them, and directory entries whose images only carry a bit
// count, with a marker byte to tell them apart.
#pragma once

#include <QByteArray>
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/iconutils.h"

namespace vq::uitest {

struct IcoImage {
  int width, height, bits;
  QByteArray data;
};

inline void PutLE(QByteArray& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 32-bit image as an icon stores it: bitmap header with double height,
// BGRA rows bottom-up, then the AND mask (all zero: the alpha decides).
inline IcoImage Ico32(const QImage& source) {
  QImage img = source.convertToFormat(QImage::Format_ARGB32);
  QByteArray d;
  PutLE(d, 40, 4);
  PutLE(d, img.width(), 4);
  PutLE(d, img.height() * 2, 4);
  PutLE(d, 1, 2);
  PutLE(d, 32, 2);
  PutLE(d, 0, 4);
  PutLE(d, 0, 4);
  PutLE(d, 0, 4);
  PutLE(d, 0, 4);
  PutLE(d, 0, 4);
  PutLE(d, 0, 4);
  for (int y = img.height() - 1; y >= 0; --y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      d.append(static_cast<char>(qBlue(p)));
      d.append(static_cast<char>(qGreen(p)));
      d.append(static_cast<char>(qRed(p)));
      d.append(static_cast<char>(qAlpha(p)));
    }
  const int maskRow = ((img.width() + 31) / 32) * 4;
  d.append(QByteArray(maskRow * img.height(), '\0'));
  return {img.width(), img.height(), 32, d};
}

// An image that only carries its header's bit count and a marker byte.
inline IcoImage Marked(int size, int bits, char marker) {
  QByteArray d;
  PutLE(d, 40, 4);
  PutLE(d, size, 4);
  PutLE(d, size * 2, 4);
  PutLE(d, 1, 2);
  PutLE(d, bits, 2);
  d.append(QByteArray(24, marker));
  return {size, size, bits, d};
}

inline QByteArray IcoFile(const std::vector<IcoImage>& images) {
  QByteArray out;
  PutLE(out, 0, 2);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<uint32_t>(images.size()), 2);
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const auto& i : images) {
    out.append(static_cast<char>(i.width & 0xFF));
    out.append(static_cast<char>(i.height & 0xFF));
    out.append('\0');
    out.append('\0');
    PutLE(out, 1, 2);
    PutLE(out, i.bits, 2);
    PutLE(out, static_cast<uint32_t>(i.data.size()), 4);
    PutLE(out, offset, 4);
    offset += static_cast<uint32_t>(i.data.size());
  }
  for (const auto& i : images) out.append(i.data);
  return out;
}

inline QImage Filled(int size, QRgb colour) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(colour);
  return img;
}

class MemoryIconSource : public IIconSource {
 public:
  std::map<std::string, QByteArray> files;
  std::vector<std::string> ListNames() const override {
    std::vector<std::string> names;
    for (auto& [n, f] : files) names.push_back(n);
    return names;
  }
  QByteArray Data(const std::string& name) const override {
    auto it = files.find(name);
    return it == files.end() ? QByteArray() : it->second;
  }
};

// Installs an in-memory icon source for a test and puts the default back.
struct ScopedIconSource {
  MemoryIconSource* source;
  ScopedIconSource() {
    auto s = std::make_unique<MemoryIconSource>();
    source = s.get();
    SetIconSource(std::move(s));
  }
  ~ScopedIconSource() { SetIconSource(nullptr); }
};

}  // namespace vq::uitest

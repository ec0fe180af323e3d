#include "designers/bitmaps/indexedraster.h"

#include <algorithm>

#include "core/data/bmppng.h"

namespace vq {

namespace {

int32_t Distance(TRgb a, TRgb b) {
  const int32_t dr = int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF);
  const int32_t dg = int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF);
  const int32_t db = int32_t(a & 0xFF) - int32_t(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

void CheckDepth(int32_t bits) {
  if (bits != 1 && bits != 4 && bits != 8) throw EInvalidGraphic("Bitmap image is not valid");
}

}  // namespace

std::vector<TRgb> TIndexedRaster::StandardPalette(int32_t bitsPerPixel) {
  CheckDepth(bitsPerPixel);
  if (bitsPerPixel == 1) return {0x000000, 0xFFFFFF};
  std::vector<TRgb> palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (bitsPerPixel == 4) return palette;
  for (TRgb r = 0; r < 6; ++r)
    for (TRgb g = 0; g < 6; ++g)
      for (TRgb b = 0; b < 6; ++b) palette.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
  for (TRgb i = 1; i <= 24; ++i) {
    const TRgb v = i * 10;
    palette.push_back(v << 16 | v << 8 | v);
  }
  return palette;
}

TIndexedRaster::TIndexedRaster() : palette_(StandardPalette(8)) {}

TIndexedRaster::TIndexedRaster(int32_t width, int32_t height, int32_t bitsPerPixel)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bits_(bitsPerPixel),
      pixels_(size_t(width_) * size_t(height_), 0),
      palette_(StandardPalette(bitsPerPixel)) {}

void TIndexedRaster::SetPalette(std::vector<TRgb> palette) {
  if (palette.size() > (size_t(1) << bits_)) palette.resize(size_t(1) << bits_);
  palette_ = std::move(palette);
}

TRgb TIndexedRaster::Colour(int32_t x, int32_t y) const {
  const uint8_t index = Index(x, y);
  return index < palette_.size() ? palette_[index] : 0;
}

uint8_t TIndexedRaster::NearestIndex(TRgb colour) const {
  colour &= 0xFFFFFF;
  uint8_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (size_t i = 0; i < palette_.size(); ++i) {
    const int32_t d = Distance(palette_[i], colour);
    if (d < bestDistance) best = uint8_t(i), bestDistance = d;
    if (d == 0) break;
  }
  return best;
}

void TIndexedRaster::Fill(uint8_t index) { std::fill(pixels_.begin(), pixels_.end(), index); }

void TIndexedRaster::Resize(int32_t width, int32_t height, uint8_t fillIndex) {
  width = std::max(width, 0), height = std::max(height, 0);
  std::vector<uint8_t> pixels(size_t(width) * size_t(height), fillIndex);
  const int32_t w = std::min(width, width_), h = std::min(height, height_);
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(pixels_.begin() + ptrdiff_t(y) * width_, w, pixels.begin() + ptrdiff_t(y) * width);
  pixels_ = std::move(pixels);
  width_ = width, height_ = height;
}

void TIndexedRaster::SetBitsPerPixel(int32_t bitsPerPixel) {
  CheckDepth(bitsPerPixel);
  if (bitsPerPixel == bits_) return;
  TIndexedRaster target(0, 0, bitsPerPixel);
  std::vector<uint8_t> map(256, 0);
  for (size_t i = 0; i < palette_.size(); ++i) map[i] = target.NearestIndex(palette_[i]);
  for (uint8_t& p : pixels_) p = map[p];
  bits_ = bitsPerPixel;
  palette_ = std::move(target.palette_);
}

void TIndexedRaster::Draw(const TIndexedRaster& source, int32_t x, int32_t y) {
  std::vector<uint8_t> map(256, 0);
  for (size_t i = 0; i < source.palette_.size(); ++i) map[i] = NearestIndex(source.palette_[i]);
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + source.width_, width_), y1 = std::min(y + source.height_, height_);
  for (int32_t ty = y0; ty < y1; ++ty)
    for (int32_t tx = x0; tx < x1; ++tx) SetIndex(tx, ty, map[source.Index(tx - x, ty - y)]);
}

TIndexedRaster TIndexedRaster::Copy(int32_t x, int32_t y, int32_t width, int32_t height) const {
  const int32_t x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  const int32_t x1 = std::clamp(x + width, x0, width_), y1 = std::clamp(y + height, y0, height_);
  TIndexedRaster part(x1 - x0, y1 - y0, bits_);
  part.palette_ = palette_;
  for (int32_t ty = y0; ty < y1; ++ty)
    std::copy_n(pixels_.begin() + ptrdiff_t(ty) * width_ + x0, x1 - x0,
                part.pixels_.begin() + ptrdiff_t(ty - y0) * part.width_);
  return part;
}

}  // namespace vq

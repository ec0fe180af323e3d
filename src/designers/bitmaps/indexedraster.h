// The bitmap editor's picture: an indexed raster of 1, 4 or 8 bits per pixel
// with its palette. Headless; the editor model draws on it and the BMP codec
// reads and writes it. Not safe for concurrent use.
#pragma once

#include <cstdint>
#include <vector>

namespace vq {

// A palette colour as 0xRRGGBB.
using TRgb = uint32_t;

class TIndexedRaster {
 public:
  // A 0 x 0 raster of 8 bits per pixel.
  TIndexedRaster();
  // width x height at bitsPerPixel (1, 4 or 8) with the depth's standard
  // palette, every pixel index 0. Raises EInvalidGraphic for another depth.
  TIndexedRaster(int32_t width, int32_t height, int32_t bitsPerPixel);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return bits_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // At most 2^BitsPerPixel entries.
  const std::vector<TRgb>& Palette() const { return palette_; }
  // Indices beyond the new palette are kept; they read as black.
  void SetPalette(std::vector<TRgb> palette);

  // The index of (x, y); the point must lie in the raster.
  uint8_t Index(int32_t x, int32_t y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  void SetIndex(int32_t x, int32_t y, uint8_t index) { pixels_[size_t(y) * size_t(width_) + size_t(x)] = index; }
  TRgb Colour(int32_t x, int32_t y) const;
  // The highest index the depth holds (1, 15 or 255).
  uint8_t IndexMask() const { return uint8_t((1u << bits_) - 1); }

  // The palette index equal to colour, else the nearest one.
  uint8_t NearestIndex(TRgb colour) const;

  void Fill(uint8_t index);
  // New size; the top-left part is kept and new area takes fillIndex.
  void Resize(int32_t width, int32_t height, uint8_t fillIndex);
  // New depth with that depth's standard palette; each pixel takes the
  // nearest colour. The same depth changes nothing.
  void SetBitsPerPixel(int32_t bitsPerPixel);
  // Copies source's pixels with their top-left at (x, y), clipped; source
  // colours are mapped to this palette.
  void Draw(const TIndexedRaster& source, int32_t x, int32_t y);
  // The part of the raster in the rectangle (clipped), same depth and palette.
  TIndexedRaster Copy(int32_t x, int32_t y, int32_t width, int32_t height) const;

  bool operator==(const TIndexedRaster& other) const = default;

  // The standard palette of a depth: black and white; the sixteen basic
  // colours; those sixteen, a 6 x 6 x 6 cube and 24 greys.
  static std::vector<TRgb> StandardPalette(int32_t bitsPerPixel);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 8;
  std::vector<uint8_t> pixels_;  // one index per pixel, rows top first, whatever the depth
  std::vector<TRgb> palette_;
};

}  // namespace vq

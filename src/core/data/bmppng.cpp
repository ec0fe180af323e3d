#include "core/data/bmppng.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vq {

namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 28;  // refuse absurd sizes before allocating

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

uint32_t U32(const std::string& d, size_t at) { return BmpU32(d, at); }
uint16_t U16(const std::string& d, size_t at) { return BmpU16(d, at); }

// Value of a colour channel under a bit mask, scaled to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

struct Image {
  uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> rgba;  // 4 bytes per pixel, rows top first
};

Image DecodeImage(const std::string& d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') Invalid();
  const uint32_t offset = U32(d, 10);
  const uint32_t headerSize = U32(d, 14);
  if (headerSize < 40 || 14 + uint64_t(headerSize) > d.size()) Invalid();
  const auto width = static_cast<int32_t>(U32(d, 18));
  const auto rawHeight = static_cast<int32_t>(U32(d, 22));
  const uint16_t bits = U16(d, 28);
  const uint32_t compression = U32(d, 30);
  uint32_t colours = U32(d, 46);
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Invalid();
  const bool topDown = rawHeight < 0;
  const uint32_t height = static_cast<uint32_t>(topDown ? -int64_t(rawHeight) : rawHeight);
  if (int64_t(width) * height > kMaxPixels) Invalid();
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3 && (bits == 16 || bits == 32)) {
    for (int i = 0; i < 3; ++i) masks[i] = U32(d, 54 + 4 * size_t(i));
    if (headerSize >= 56) masks[3] = U32(d, 66);
  } else if (compression != 0) {
    Invalid();
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    if (bits != 1 && bits != 4 && bits != 8) Invalid();
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    const size_t at = 14 + headerSize;
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(U32(d, at + 4 * size_t(i)));
  } else if (bits != 16 && bits != 24 && bits != 32) {
    Invalid();
  }
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  if (offset > d.size() || stride * height > d.size() - offset) Invalid();
  Image img;
  img.width = static_cast<uint32_t>(width);
  img.height = height;
  img.alpha = masks[3] != 0;
  img.rgba.resize(size_t(width) * height * 4);
  const auto* base = reinterpret_cast<const uint8_t*>(d.data()) + offset;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = base + stride * (topDown ? y : height - 1 - y);
    uint8_t* out = img.rgba.data() + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x, out += 4) {
      uint32_t bgr = 0;
      if (bits <= 8) {
        const uint32_t bitPos = uint32_t(x) * bits;
        const uint32_t index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        if (index >= palette.size()) Invalid();
        bgr = palette[index];
      } else if (bits == 24) {
        bgr = uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
      } else {
        uint32_t px = 0;
        std::memcpy(&px, row + size_t(x) * (bits / 8), bits / 8);
        out[0] = Channel(px, masks[0]);
        out[1] = Channel(px, masks[1]);
        out[2] = Channel(px, masks[2]);
        out[3] = masks[3] ? Channel(px, masks[3]) : 255;
        continue;
      }
      out[0] = uint8_t(bgr >> 16);
      out[1] = uint8_t(bgr >> 8);
      out[2] = uint8_t(bgr);
      out[3] = 255;
    }
  }
  return img;
}

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void Flush(png_structp) {}

// Only plain data lives in this frame, so libpng's long jump leaves nothing behind.
bool EncodeImage(const Image& img, png_bytep* rows, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, Append, Flush);
  png_set_IHDR(png, info, img.width, img.height, 8, img.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (!img.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void BitmapStringToPng(const std::string& data, std::string& result) {
  Image img = DecodeImage(data);
  std::vector<png_bytep> rows(img.height);
  for (uint32_t y = 0; y < img.height; ++y) rows[y] = img.rgba.data() + size_t(y) * img.width * 4;
  std::string out;
  if (!EncodeImage(img, rows.data(), &out)) Invalid();
  result = std::move(out);
}

uint32_t BmpU32(const std::string& d, size_t at) {
  if (at + 4 > d.size()) Invalid();
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}

uint16_t BmpU16(const std::string& d, size_t at) {
  if (at + 2 > d.size()) Invalid();
  return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

}  // namespace vq

#include "core/data/bmppng.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vq {
namespace {

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}
void Put16(std::string& s, uint16_t v) {
  s += char(v);
  s += char(v >> 8);
}

// A bitmap file image: rows bottom first unless topDown, padded to 4 bytes.
std::string Bitmap(int width, int height, int bits, const std::vector<uint32_t>& palette,
                   const std::vector<std::string>& rowsTopFirst, bool topDown = false) {
  std::string pixels;
  for (int i = 0; i < height; ++i) {
    std::string row = rowsTopFirst[size_t(topDown ? i : height - 1 - i)];
    row.resize((row.size() + 3) / 4 * 4, '\0');
    pixels += row;
  }
  const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
  std::string s = "BM";
  Put32(s, offset + uint32_t(pixels.size()));
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40);
  Put32(s, uint32_t(width));
  Put32(s, uint32_t(topDown ? -height : height));
  Put16(s, 1);
  Put16(s, uint16_t(bits));
  Put32(s, 0);
  Put32(s, uint32_t(pixels.size()));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, uint32_t(palette.size()));
  Put32(s, 0);
  for (uint32_t c : palette) Put32(s, c);
  return s + pixels;
}

// The PNG's pixels as RGBA, rows top first.
std::vector<uint8_t> PngPixels(const std::string& png, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(BitmapToPng, SamePixelsForEachDepth) {
  // Two rows: red, green, blue / white, black, grey.
  const std::vector<uint8_t> expected = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                         255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255};
  const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  struct Case {
    const char* what;
    std::string bmp;
  } cases[] = {
      {"24 bits",
       Bitmap(3, 2, 24, {},
              {std::string("\0\0\xFF\0\xFF\0\xFF\0\0", 9), std::string("\xFF\xFF\xFF\0\0\0\x80\x80\x80", 9)})},
      {"24 bits top down",
       Bitmap(3, 2, 24, {},
              {std::string("\0\0\xFF\0\xFF\0\xFF\0\0", 9), std::string("\xFF\xFF\xFF\0\0\0\x80\x80\x80", 9)}, true)},
      {"8 bits", Bitmap(3, 2, 8, palette, {std::string("\0\1\2", 3), std::string("\3\4\5", 3)})},
      {"4 bits", Bitmap(3, 2, 4, palette, {std::string("\x01\x20", 2), std::string("\x34\x50", 2)})},
      {"32 bits", Bitmap(3, 2, 32, {},
                         {std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12),
                          std::string("\xFF\xFF\xFF\0\0\0\0\0\x80\x80\x80\0", 12)})},
  };
  for (const auto& c : cases) {
    std::string png;
    BitmapStringToPng(c.bmp, png);
    ASSERT_EQ(png.substr(1, 3), "PNG") << c.what;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(PngPixels(png, w, h), expected) << c.what;
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
  }
}

TEST(BitmapToPng, UnreadableBitmapsAreRefused) {
  const std::string good = Bitmap(3, 2, 24, {}, {std::string(9, 'a'), std::string(9, 'b')});
  std::string huge = good;
  huge[18] = '\xFF', huge[19] = '\xFF', huge[20] = '\xFF', huge[21] = '\x0F';  // width beyond the data
  std::string badDepth = good;
  badDepth[28] = 7;
  const std::string inputs[] = {"",   "BM",    "not a bitmap at all, just text", good.substr(0, good.size() - 3),
                                huge, badDepth};
  for (const auto& in : inputs) {
    std::string png = "unchanged";
    EXPECT_THROW(BitmapStringToPng(in, png), EInvalidGraphic);
    EXPECT_EQ(png, "unchanged");
  }
}

}  // namespace
}  // namespace vq

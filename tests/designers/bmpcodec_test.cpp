#include "designers/bitmaps/bmpcodec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>

#include "core/data/bmppng.h"

namespace vq {
namespace {

TIndexedRaster Pattern(int32_t width, int32_t height, int32_t bits) {
  TIndexedRaster picture(width, height, bits);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) picture.SetIndex(x, y, uint8_t((x * 7 + y * 3) & picture.IndexMask()));
  return picture;
}

void Set32(std::string& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

// A bottom-up 24-bit file image whose pixels come from colour(x, y).
std::string DeepFile(int32_t width, int32_t height, uint16_t bits, const std::function<TRgb(int, int)>& colour) {
  const uint32_t bytes = bits / 8, stride = ((uint32_t(width) * bits + 31) / 32) * 4;
  std::string d(54 + size_t(stride) * size_t(height), '\0');
  d[0] = 'B', d[1] = 'M';
  Set32(d, 2, uint32_t(d.size()));
  Set32(d, 10, 54);
  Set32(d, 14, 40);
  Set32(d, 18, uint32_t(width));
  Set32(d, 22, uint32_t(height));
  d[26] = 1;
  d[28] = char(bits);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const TRgb c = colour(x, y);
      const size_t at = 54 + size_t(height - 1 - y) * stride + size_t(x) * bytes;
      d[at] = char(c & 0xFF), d[at + 1] = char((c >> 8) & 0xFF), d[at + 2] = char((c >> 16) & 0xFF);
    }
  return d;
}

TEST(BitmapFile, IndexedPicturesComeBackEqualAndReadTheSameInQt) {
  for (int32_t bits : {1, 4, 8}) {
    for (int32_t width : {1, 7, 9, 33}) {
      const TIndexedRaster picture = Pattern(width, 5, bits);
      const std::string file = WriteBitmap(picture);
      EXPECT_EQ(ReadBitmap(file), picture) << bits << " bits, width " << width;
      // An independent reader sees the same colours.
      const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP");
      ASSERT_EQ(image.width(), width) << bits;
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, picture.Colour(x, y)) << bits << " bits at " << x << "," << y;
    }
  }
}

TEST(BitmapFile, DeepPicturesBecomeEightBits) {
  // Few colours keep them exactly.
  const auto few = [](int x, int y) { return TRgb((x + y) % 3 == 0 ? 0x123456 : (x % 2 ? 0xFF00FF : 0x00A000)); };
  const TIndexedRaster small = ReadBitmap(DeepFile(10, 4, 24, few));
  EXPECT_EQ(small.BitsPerPixel(), 8);
  EXPECT_EQ(small.Palette().size(), 3u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(small.Colour(x, y), few(x, y));
  // 32 bits read the same way.
  EXPECT_EQ(ReadBitmap(DeepFile(10, 4, 32, few)), small);
  // More than 256 colours take the nearest standard ones.
  const auto many = [](int x, int y) { return TRgb(x << 16 | y << 8 | 0x40); };
  const TIndexedRaster rich = ReadBitmap(DeepFile(40, 40, 24, many));
  EXPECT_EQ(rich.BitsPerPixel(), 8);
  EXPECT_EQ(rich.Palette(), TIndexedRaster::StandardPalette(8));
  EXPECT_EQ(rich.Colour(0, 0), rich.Palette()[rich.NearestIndex(0x000040)]);
}

TEST(BitmapFile, TopDownRowsAreRead) {
  std::string file = WriteBitmap(Pattern(3, 2, 8));
  const TIndexedRaster bottomUp = ReadBitmap(file);
  Set32(file, 22, uint32_t(-2));
  const TIndexedRaster topDown = ReadBitmap(file);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(topDown.Index(x, 0), bottomUp.Index(x, 1));
    EXPECT_EQ(topDown.Index(x, 1), bottomUp.Index(x, 0));
  }
}

TEST(BitmapFile, LyingHeadersAreRefused) {
  const std::string good = WriteBitmap(Pattern(4, 4, 8));  // palette 256 entries, pixels at 1078
  const struct {
    const char* what;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"not a bitmap", [](std::string& d) { d[0] = 'P'; }},
      {"width beyond the limit", [](std::string& d) { Set32(d, 18, 16385); }},
      {"height beyond the limit", [](std::string& d) { Set32(d, 22, 16385); }},
      {"top-down height beyond the limit", [](std::string& d) { Set32(d, 22, uint32_t(-16385)); }},
      {"no width", [](std::string& d) { Set32(d, 18, 0); }},
      {"wide and tall within the limits but no bytes",
       [](std::string& d) { Set32(d, 18, 16384), Set32(d, 22, 16384); }},
      {"pixels cut short", [](std::string& d) { d.resize(d.size() - 1); }},
      {"pixel offset past the end", [](std::string& d) { Set32(d, 10, uint32_t(d.size())); }},
      {"run-length compression", [](std::string& d) { Set32(d, 30, 1); }},
      {"unknown compression", [](std::string& d) { Set32(d, 30, 77); }},
      {"16 bits", [](std::string& d) { d[28] = 16; }},
      {"2 bits", [](std::string& d) { d[28] = 2; }},
      {"more colours than the depth", [](std::string& d) { Set32(d, 46, 257); }},
      {"palette cut short", [](std::string& d) { d.resize(60); }},
      {"index beyond the palette", [](std::string& d) { Set32(d, 46, 2); }},
      {"header too small", [](std::string& d) { Set32(d, 14, 12); }},
  };
  for (const auto& c : cases) {
    std::string file = good;
    c.spoil(file);
    try {
      ReadBitmap(file);
      ADD_FAILURE() << c.what << " was read";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid") << c.what;
    }
  }
}

}  // namespace
}  // namespace vq

#include "print/qrcode.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/streams.h"

namespace vq {
namespace {

enum class Level { L, M, Q, H };

// The error-correction level the symbol's format bits carry (the copy
// around the top-left finder, bit 14 at (8, 0), masked with 0x5412).
Level FormatLevel(const TQRcode& code) {
  const int high = (code.IsDark(8, 0) ? 1 : 0) ^ 1;
  const int low = code.IsDark(8, 1) ? 1 : 0;
  switch (high << 1 | low) {
    case 1:
      return Level::L;
    case 0:
      return Level::M;
    case 3:
      return Level::Q;
    default:
      return Level::H;
  }
}

// A 7 × 7 finder pattern with its top-left corner at (row, column): dark
// ring, light ring, dark 3 × 3 core.
bool FinderAt(const TQRcode& code, int row, int column) {
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) {
      const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
      const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
      if (code.IsDark(row + r, column + c) != (ring || core)) return false;
    }
  return true;
}

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // top row first
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool Dark(int x, int y) const { return At(x, y) == 0; }
};

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

std::vector<uint8_t> Bytes(TMemoryStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return {p, p + stream.Size()};
}

Bitmap ReadBitmap(const std::vector<uint8_t>& bytes) {
  Bitmap b;
  EXPECT_GE(bytes.size(), 54U);
  if (bytes.size() < 54) return b;
  b.width = static_cast<int>(U32(&bytes[18]));
  b.height = static_cast<int>(U32(&bytes[22]));
  EXPECT_EQ(bytes.size(), 54U + static_cast<size_t>(b.width * b.height) * 4U);
  b.pixels.resize(static_cast<size_t>(b.width * b.height));
  for (int row = 0; row < b.height; ++row)  // stored bottom-up
    for (int x = 0; x < b.width; ++x)
      b.pixels[static_cast<size_t>((b.height - 1 - row) * b.width + x)] =
          U32(&bytes[54 + static_cast<size_t>((row * b.width + x) * 4)]);
  return b;
}

// The texts an independent decoder reads from the picture.
std::vector<std::string> Decode(const Bitmap& b) {
  std::vector<uint8_t> grey(b.pixels.size());
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = b.pixels[i] == 0 ? 0 : 255;
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
  zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar::zbar_scan_image(scanner, image);
  std::vector<std::string> texts;
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
    texts.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return texts;
}

TEST(QRcode, LevelsAndFinderPatterns) {
  struct Case {
    uint8_t level;
    Level expected;
  };
  for (const Case& c : {Case{0, Level::L}, Case{1, Level::L}, Case{2, Level::M}, Case{3, Level::Q}, Case{4, Level::L},
                        Case{200, Level::L}}) {
    for (const std::string& text : {std::string(), std::string("Table 12, 3 guests"), std::string(200, 'x')}) {
      SCOPED_TRACE(testing::Message() << "level " << int{c.level} << ", " << text.size() << " bytes");
      const TQRcode code{text, c.level};
      ASSERT_GE(code.Size(), 21);
      EXPECT_EQ((code.Size() - 21) % 4, 0);
      EXPECT_EQ(FormatLevel(code), c.expected);
      const int last = code.Size() - 7;
      EXPECT_TRUE(FinderAt(code, 0, 0));
      EXPECT_TRUE(FinderAt(code, 0, last));
      EXPECT_TRUE(FinderAt(code, last, 0));
      EXPECT_FALSE(FinderAt(code, last, last));
    }
  }
  EXPECT_EQ(TQRcode("", 0).Size(), 21);
  EXPECT_FALSE(TQRcode("", 0).IsDark(21, 0));
}

// The bytes of the text come back from a decoder that knows nothing of the
// encoder, at every level and across versions (one module, several pixels).
TEST(QRcode, RenderedSymbolsDecodeToTheirText) {
  const std::string texts[] = {"Receipt 0042", "Borscht x2 = 11.50\r\nTotal 23.00", std::string(300, '7'),
                               "Caf\xc3\xa9 \xd0\x91\xd0\xbe\xd1\x80\xd1\x89"};
  for (uint8_t level : {1, 2, 3})
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << "level " << int{level} << ": " << text);
      const TQRcode code{text, level};
      ASSERT_GT(code.Size(), 0);
      const int scale = 3, quiet = 4 * scale, side = code.Size() * scale;
      TMemoryStream stream;
      ASSERT_EQ(QRCodeToBitmapStream(text, side + 2 * quiet, side, quiet, quiet, level, stream), 0);
      EXPECT_EQ(Decode(ReadBitmap(Bytes(stream))), std::vector<std::string>{text});
    }
}

TEST(QRcode, LongestTextPerLevel) {
  struct Case {
    uint8_t level;
    size_t longest;
  };
  for (const Case& c : {Case{0, 2953}, Case{2, 2331}, Case{3, 1663}}) {
    SCOPED_TRACE(int{c.level});
    EXPECT_EQ(TQRcode(std::string(c.longest, 'a'), c.level).Size(), 177);
    const std::string tooLong(c.longest + 1, 'a');
    EXPECT_EQ(TQRcode(tooLong, c.level).Size(), 0);
    TMemoryStream stream;
    EXPECT_EQ(QRCodeToBitmapStream(tooLong, 200, 200, 0, 0, c.level, stream), -3);
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(QRcode, RefusedPicturesWriteNothing) {
  struct Case {
    int imageSize, qrSize;
    int result;
  };
  // "" gives 21 modules: 20 pixels are less than one a module.
  for (const Case& c : {Case{-1, 50, -1}, Case{50, -1, -1}, Case{20, 20, -4}, Case{100, 20, -4}, Case{0, 0, -4}}) {
    SCOPED_TRACE(testing::Message() << c.imageSize << " / " << c.qrSize);
    TMemoryStream stream;
    EXPECT_EQ(QRCodeToBitmapStream("", c.imageSize, c.qrSize, 0, 0, 0, stream), c.result);
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(QRcode, OnePixelPerModule) {
  const TQRcode code{"", 0};
  TMemoryStream stream;
  ASSERT_EQ(QRCodeToBitmapStream("", 21, 21, 0, 0, 0, stream), 0);
  const Bitmap b = ReadBitmap(Bytes(stream));
  ASSERT_EQ(b.width, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) ASSERT_EQ(b.Dark(x, y), code.IsDark(y, x)) << x << ", " << y;
}

TEST(QRcode, PictureHeaderAndRowOrder) {
  TMemoryStream stream;
  const char pad[3] = {'a', 'b', 'c'};
  stream.WriteBuffer(pad, 3);  // the picture goes at the current position
  QRCodeToStream("https://example.org/r/0042", 100, 2, stream);
  std::vector<uint8_t> bytes = Bytes(stream);
  ASSERT_EQ(bytes.size(), 3U + 54U + 100U * 100U * 4U);
  bytes.erase(bytes.begin(), bytes.begin() + 3);
  const uint8_t header[54] = {'B', 'M', 0x76, 0x9C, 0,   0, 0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,    0,
                              100, 0,   0,    0,    100, 0, 0,    0,    1, 0, 32, 0, 0, 0, 0,  0, 0x40, 0x9C,
                              0,   0,   0xA0, 0x0F, 0,   0, 0xA0, 0x0F, 0, 0, 0,  0, 0, 0, 0,  0, 0,    0};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 54), 0);
  // The first stored row is the symbol's bottom row, the last its top row;
  // module c covers pixel columns [c m] .. [(c + 1) m] - 1, m = 100 / Size.
  const TQRcode code{"https://example.org/r/0042", 2};
  const double m = 100.0 / code.Size();
  for (int x = 0; x < 100; ++x) {
    int c = 0;
    while (std::lround((c + 1) * m) <= x) ++c;
    EXPECT_EQ(U32(&bytes[54 + static_cast<size_t>(x) * 4]) == 0, code.IsDark(code.Size() - 1, c)) << x;
    EXPECT_EQ(U32(&bytes[54 + static_cast<size_t>(99 * 100 + x) * 4]) == 0, code.IsDark(0, c)) << x;
  }
}

// ImageSize 120, QRSize 100, Left 10, Top 10: ten white rows and columns on
// every side, the symbol's corner finders just inside them.
TEST(QRcode, Margins) {
  const std::string text = "Seat 4";
  TMemoryStream stream;
  ASSERT_EQ(QRCodeToBitmapStream(text, 120, 100, 10, 10, 0, stream), 0);
  const Bitmap b = ReadBitmap(Bytes(stream));
  ASSERT_EQ(b.height, 120);
  auto whiteRow = [&](int y) {
    for (int x = 0; x < 120; ++x)
      if (b.Dark(x, y)) return false;
    return true;
  };
  for (int y = 0; y < 120; ++y) {
    const bool margin = y < 10 || y >= 110;
    EXPECT_EQ(whiteRow(y), margin) << y;
    for (int x : {0, 9, 110, 119}) EXPECT_FALSE(b.Dark(x, y)) << x << ", " << y;
  }
  for (auto [x, y] : {std::pair{10, 10}, {109, 10}, {10, 109}}) EXPECT_TRUE(b.Dark(x, y)) << x << ", " << y;
  EXPECT_FALSE(b.Dark(109, 109));
  EXPECT_EQ(Decode(b), std::vector<std::string>{text});
}

// Margins larger than the picture never make more rows than it announces.
TEST(QRcode, OversizedMarginsKeepThePictureSquare) {
  for (auto [left, top] : {std::pair{0, -300}, {0, 300}, {-50, 10}, {300, 0}}) {
    SCOPED_TRACE(testing::Message() << left << ", " << top);
    TMemoryStream stream;
    ASSERT_EQ(QRCodeToBitmapStream("x", 60, 42, left, top, 0, stream), 0);
    EXPECT_EQ(stream.Size(), 54 + 60 * 60 * 4);
  }
}

TEST(QRcode, ForEachRowWalksAndStops) {
  const TQRcode code{"Order 17", 1};
  struct Walk {
    const TQRcode* code;
    std::vector<int> highs;
    std::vector<std::vector<bool>> rows;
    int stopAfter;
  };
  auto collect = [](const bool* modules, int high, void* data) {
    auto& w = *static_cast<Walk*>(data);
    w.highs.push_back(high);
    w.rows.emplace_back(modules, modules + high + 1);
    return static_cast<int>(w.rows.size()) == w.stopAfter ? -7 : 5;
  };
  for (bool bottomUp : {false, true}) {
    Walk all{&code, {}, {}, -1};
    EXPECT_EQ(code.ForEachRow(collect, bottomUp, &all), 5);
    ASSERT_EQ(all.rows.size(), static_cast<size_t>(code.Size()));
    for (int i = 0; i < code.Size(); ++i) {
      const int row = bottomUp ? code.Size() - 1 - i : i;
      EXPECT_EQ(all.highs[static_cast<size_t>(i)], code.Size() - 1);
      for (int c = 0; c < code.Size(); ++c)
        EXPECT_EQ(all.rows[static_cast<size_t>(i)][static_cast<size_t>(c)], code.IsDark(row, c));
    }
    Walk some{&code, {}, {}, 3};
    EXPECT_EQ(code.ForEachRow(collect, bottomUp, &some), -7);
    EXPECT_EQ(some.rows.size(), 3U);
  }
  Walk none{nullptr, {}, {}, -1};
  EXPECT_EQ(TQRcode(std::string(4000, 'a'), 0).ForEachRow(collect, true, &none), 0);
  EXPECT_TRUE(none.rows.empty());

  bool modules[30];
  std::memset(modules, 1, sizeof modules);
  code.GetRowModules(0, modules, 30);
  EXPECT_TRUE(modules[0]);
  for (int c = code.Size(); c < 30; ++c) EXPECT_FALSE(modules[c]);
}

}  // namespace
}  // namespace vq

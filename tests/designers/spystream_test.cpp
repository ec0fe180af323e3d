#include "designers/remoteview/spystream.h"

#include <QBuffer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "spybytes.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

std::string Palette(int index, int r, int g, int b) { return SpyFrame(scPalette, Bytes({index, r, g, b})); }
std::string FillFrame(int l, int t, int r, int b, int c1, int c2, int kind) {
  return SpyFrame(scFill, Point(l, t) + Point(r, b) + Bytes({c1, c2, kind}));
}
// An 8-bit or UTF-8 text with the clip of the whole test screen.
std::string TextFrame(uint8_t flags, int colour, int x, int y, const std::string& text) {
  return SpyFrame(scText, Bytes({flags, colour}) + Point(0, 0) + Point(2048, 2048) + Point(x, y) + text);
}
std::string CachedText(int index) {
  return SpyFrame(scCachedText,
                  Bytes({0, 1}) + Point(0, 0) + Point(2048, 2048) + Point(2, 2) + Bytes({index & 0xFF, index >> 8}));
}
std::string FileFrame(int kind, const std::string& name, bool last, const std::string& data) {
  return SpyFrame(scFile, Bytes({kind, static_cast<int>(name.size())}) + name + Bytes({last ? 1 : 0}) + data);
}
std::string Invalidate() { return SpyFrame(scInvalidate, std::string(13, '\0')); }

class SpyStream : public uitest::GuiFixture {
 protected:
  SpyStream() : reader_(folder_.Path() + "/SpyRecvd") {
    reader_.SetCanvas(&view_, 64, 48);
    reader_.OnScreenUpdate = [this] { ++updates_; };
  }
  void Push(const std::string& bytes) { reader_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  QRgb At(int x, int y) const { return reader_.OffScreen().pixel(x, y) & 0xFFFFFF; }

  test::TTempFolder folder_{"spystream"};
  QImage view_;
  TSpyReader reader_;
  int updates_ = 0;
  bool transparent_ = false;
};

TEST(SpyPoint, ReadsTwelveBitFieldsWith0x800AsPlus2048) {
  struct Case {
    std::string bytes;
    TSpyPoint point;
  };
  const Case cases[] = {
      {Bytes({0x00, 0x08, 0x80}), {2048, 2048}},
      {Bytes({0xFF, 0xFF, 0xFF}), {-1, -1}},
      {Bytes({0x05, 0x30, 0x00}), {3, 5}},
      {Bytes({0xFF, 0x17, 0x80}), {-2047, 2047}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSpyPoint(reinterpret_cast<const uint8_t*>(c.bytes.data())), c.point) << c.point.X << "," << c.point.Y;
    EXPECT_EQ(Point(c.point.X, c.point.Y), c.bytes);
  }
  // Encoding clamps to -2048..2048.
  EXPECT_EQ(Point(5000, -1), Point(2048, -1));
}

TEST_F(SpyStream, FramesSplitOverPushesRunOnceAndLongCodesTakeTwoLengthBytes) {
  const std::string frame = Invalidate();
  Push(frame.substr(0, 1));  // not even the length yet
  Push(frame.substr(1, 5));
  EXPECT_EQ(updates_, 0);
  EXPECT_EQ(reader_.Pending(), 6u);
  Push(frame.substr(6));
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(reader_.Pending(), 0u);

  // 126 has one length byte, 127 two: a misread would swallow the palette.
  std::string skipped = Bytes({126, 2, 0x11, 0x22}) + Bytes({127, 3, 0, 1, 2, 3});
  Push(skipped + Palette(7, 1, 2, 3) + Invalidate() + Invalidate());
  EXPECT_EQ(reader_.PaletteEntry(7), 0x010203u);
  EXPECT_EQ(updates_, 3);
}

TEST_F(SpyStream, FillKindsAndFrameBandsOnPixels) {
  Push(Palette(1, 200, 0, 0) + Palette(2, 0, 0, 100) + Palette(3, 0, 250, 0));
  Push(FillFrame(0, 0, 10, 10, 1, 2, 0));   // solid: colour 2 unused
  Push(FillFrame(10, 0, 20, 11, 1, 2, 1));  // vertical
  Push(FillFrame(20, 0, 31, 10, 1, 2, 7));  // any other kind: horizontal
  EXPECT_EQ(At(0, 0), 0xC80000u);
  EXPECT_EQ(At(9, 9), 0xC80000u);
  EXPECT_EQ(At(9, 10), 0x00000000u);  // right and bottom edges excluded
  EXPECT_EQ(At(15, 0), 0xC80000u);
  EXPECT_EQ(At(15, 10), 0x13005Au);  // 10/11 of the way down
  EXPECT_EQ(At(15, 10), At(12, 10));
  EXPECT_EQ(At(20, 5), 0xC80000u);
  EXPECT_EQ(At(30, 5), 0x13005Au);
  EXPECT_EQ(At(30, 0), At(30, 9));

  // Width 0 means 1; eight bytes paint all four bands in colour A.
  Push(SpyFrame(scFrame, Point(40, 10) + Point(50, 20) + Bytes({1, 0, 3})));
  EXPECT_EQ(At(40, 10), 0xC80000u);
  EXPECT_EQ(At(40, 15), 0xC80000u);
  EXPECT_EQ(At(45, 19), 0x00FA00u);
  EXPECT_EQ(At(49, 15), 0x00FA00u);
  EXPECT_EQ(At(41, 11), 0u);
  Push(SpyFrame(scFrame, Point(40, 30) + Point(50, 40) + Bytes({3, 2})));
  EXPECT_EQ(At(41, 38), 0x00FA00u);
  EXPECT_EQ(At(48, 31), 0x00FA00u);
  EXPECT_EQ(At(42, 32), 0u);
}

TEST_F(SpyStream, ImagesWholeAtEqualCornersClippedByARegionAndColourKeyed) {
  // 8 x 8: left half red, right half blue, bottom-left pixel red = the key.
  QImage stored(8, 8, QImage::Format_ARGB32);
  stored.fill(QColor(255, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) stored.setPixel(x, y, qRgb(0, 0, 255));
  int asked = 0;
  reader_.OnRequestImage = [&](uint8_t kind, int32_t ident) {
    ++asked;
    return kind == 2 && ident == -5 ? TSpyImage{stored, ident == -5 && transparent_} : TSpyImage{};
  };
  const std::string ident = Bytes({0xFB, 0xFF, 0xFF, 0xFF});
  Push(SpyFrame(scImage, Point(0, 0) + Bytes({2}) + ident + Point(10, 10) + Point(10, 10)));
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  EXPECT_EQ(At(17, 17), 0x0000FFu);
  EXPECT_EQ(At(18, 18), 0u);
  // Image at origin (30, 0); only x 34..35 (its blue part) is inside the region.
  Push(SpyFrame(scImage, Point(30, 0) + Bytes({2}) + ident + Point(34, 2) + Point(36, 4)));
  EXPECT_EQ(At(34, 2), 0x0000FFu);
  EXPECT_EQ(At(35, 3), 0x0000FFu);
  EXPECT_EQ(At(33, 2), 0u);
  EXPECT_EQ(At(34, 4), 0u);
  // Transparent: the red key is skipped, the background shows through.
  transparent_ = true;
  Push(Palette(9, 0, 90, 0) + FillFrame(40, 20, 60, 40, 9, 9, 0));
  Push(SpyFrame(scImage, Point(0, 0) + Bytes({2}) + ident + Point(40, 20) + Point(40, 20)));
  EXPECT_EQ(At(41, 21), 0x005A00u);
  EXPECT_EQ(At(45, 21), 0x0000FFu);
  // An unknown image draws nothing.
  Push(SpyFrame(scImage, Point(0, 0) + Bytes({3}) + ident + Point(0, 30) + Point(0, 30)));
  EXPECT_EQ(At(0, 30), 0u);
  EXPECT_EQ(asked, 4);
}

// Renders frames on a fresh wide screen in a font small enough for 254
// characters inside the clip, for comparing what texts draw.
QImage Render(const std::string& frames) {
  test::TTempFolder folder("spytext");
  TSpyReader reader(folder.Path());
  QImage view;
  reader.SetCanvas(&view, 4096, 24);
  const std::string setup = Palette(1, 255, 255, 255) + SpyFrame(scFont, Bytes({0x20, 0, 7}) + "Sans");
  const std::string all = setup + frames;
  reader.Write(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  return reader.OffScreen();
}

TEST_F(SpyStream, TextsFromTheCacheAndUtf8CutTo254) {
  const QImage missing = Render(TextFrame(0, 1, 2, 2, "#!#"));
  const QImage blank = Render("");
  ASSERT_NE(missing, blank);
  const std::string three = TextFrame(1, 1, 2, 30, "a") + TextFrame(1, 1, 2, 30, "b") + TextFrame(1, 1, 2, 30, "c");
  EXPECT_EQ(Render(three + CachedText(3)), missing);
  EXPECT_EQ(Render(three + CachedText(1)), Render(TextFrame(0, 1, 2, 2, "b")));
  EXPECT_EQ(Render(three + SpyFrame(scClearTexts, "") + CachedText(0)), missing);

  std::string text300;
  for (int i = 0; i < 300; ++i) text300 += i % 2 ? "\xD0\x96" : "W";  // W and Cyrillic Zhe alternately
  const auto cut = [&](int chars) { return QString::fromUtf8(text300).left(chars).toStdString(); };
  const QImage drawn = Render(TextFrame(8, 1, 0, 2, text300));
  EXPECT_EQ(drawn, Render(TextFrame(8, 1, 0, 2, cut(254))));
  EXPECT_NE(drawn, Render(TextFrame(8, 1, 0, 2, cut(253))));

  // An 8-bit text goes through the slot's code page: 0xC6 is Zhe in 1251.
  const std::string cyrillic = SpyFrame(scFont, Bytes({0x30, 0, 204, 7}) + "Sans") + TextFrame(0, 1, 0, 2, "\xC6");
  EXPECT_EQ(Render(cyrillic), Render(TextFrame(8, 1, 0, 2, "\xD0\x96")));

  // An empty remembered text draws nothing and still takes an index.
  Push(TextFrame(1, 1, 2, 2, ""));
  ASSERT_EQ(reader_.Texts().size(), 1u);
  EXPECT_EQ(reader_.Texts()[0], "");
  QImage black(64, 48, QImage::Format_ARGB32);
  black.fill(0xFF000000u);
  EXPECT_EQ(reader_.OffScreen(), black);
}

TEST_F(SpyStream, LinesAndBitmapsSurviveARegionRepaint) {
  Push(Palette(4, 0, 0, 255) + SpyFrame(scLine, Point(0, 5) + Point(20, 5) + Bytes({4, 1})));
  QImage bmp(3, 2, QImage::Format_RGB32);
  bmp.fill(QColor(10, 20, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  bmp.save(&buffer, "BMP");
  Push(SpyFrame(scBitmap, Point(30, 30) + Point(0, 0) + bytes.toStdString()));
  // A region repaint over both, then one beside them: both stay in the view.
  Push(SpyFrame(scInvalidate, std::string(6, '\0') + Bytes({4}) + Point(0, 0) + Point(40, 40)));
  Push(SpyFrame(scInvalidate, std::string(6, '\0') + Bytes({4}) + Point(50, 0) + Point(60, 10)));
  EXPECT_EQ(view_.pixel(10, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(view_.pixel(32, 31) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(view_.pixel(33, 31) & 0xFFFFFF, 0u);
  EXPECT_EQ(updates_, 2);
}

TEST_F(SpyStream, ShadeBlendsTheCheckerboardAt115) {
  Push(Palette(5, 100, 100, 100) + FillFrame(0, 0, 10, 10, 5, 5, 0));
  Push(SpyFrame(scShade, Point(1, 0) + Point(9, 8)));
  // White where x + y is even, black where odd, at 115/255 over grey 100.
  EXPECT_EQ(At(2, 0), 0xAAAAAAu);  // (255*115 + 100*140) / 255 = 169.9
  EXPECT_EQ(At(1, 0), 0x373737u);  // 100*140/255 = 54.9
  EXPECT_EQ(At(0, 0), 0x646464u);  // outside
  EXPECT_EQ(At(9, 1), 0x646464u);
}

TEST_F(SpyStream, FilePiecesEndInTheirKindFolderReplacingTheNamesake) {
  const fs::path root = reader_.ReceivedFolder();
  for (const char* folder : {"Tmp", "ANY", "Bmp", "TTF", "FON"}) EXPECT_TRUE(fs::is_directory(root / folder));
  std::ofstream(root / "TTF" / "a.ttf") << "old contents, longer than the new";
  Push(FileFrame(2, "a.ttf", false, "one") + FileFrame(2, "a.ttf", false, "-two"));
  EXPECT_TRUE(fs::exists(root / "Tmp" / "a.ttf"));
  Push(FileFrame(2, "a.ttf", true, "-three"));
  std::ifstream in(root / "TTF" / "a.ttf");
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "one-two-three");
  EXPECT_FALSE(fs::exists(root / "Tmp" / "a.ttf"));
}

// A failing frame is cut off and the frames after it in the same push still
// run; the push reports the failure so its datagram is not acknowledged.
TEST_F(SpyStream, RefusedFramesAreDroppedAndTheNextFrameStillDraws) {
  struct Case {
    const char* what;
    std::string frame;
    const char* error;
  };
  const Case cases[] = {
      {"parent folder", FileFrame(0, "..", true, "x"), "ESpyException"},
      {"path in name", FileFrame(0, "a/b", true, "x"), "ESpyException"},
      {"backslash", FileFrame(0, "a\\b", true, "x"), "ESpyException"},
      {"drive", FileFrame(0, "c:x", true, "x"), "ESpyException"},
      {"control", FileFrame(0, "a\nb", true, "x"), "ESpyException"},
      {"kind 4", FileFrame(4, "f.bin", true, "x"), "ERangeError"},
      {"short palette", SpyFrame(scPalette, Bytes({1, 2, 3})), "EReadError"},
      {"short line", SpyFrame(scLine, Point(0, 0) + Point(1, 1) + Bytes({1})), "EReadError"},
      {"short text", SpyFrame(scText, Bytes({2, 1}) + Point(0, 0) + Point(9, 9)), "EReadError"},
      {"font slot 16", SpyFrame(scFont, Bytes({0, 16}) + "Sans"), "ERangeError"},
      {"short name", SpyFrame(scFile, Bytes({0, 9}) + "ab"), "EReadError"},
      {"bitmap header lies",
       SpyFrame(scBitmap, Point(0, 0) + Point(0, 0) + "BM" + Bytes({0xFF, 0xFF, 0, 0}) + std::string(30, '\0')),
       "ESpyException"},
  };
  Push(Palette(6, 0, 0, 77));
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string next = FillFrame(row, 40, row + 1, 41, 6, 6, 0);
    try {
      Push(c.frame + next);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.error) << e.what();
    }
    EXPECT_EQ(At(row, 40), 0x00004Du);
    EXPECT_EQ(reader_.Pending(), 0u);
    ++row;
  }
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder_.Path())))
    EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(SpyStream, BoundsAreCheckedBeforeAllocating) {
  QImage view;
  EXPECT_THROW(reader_.SetCanvas(&view, 4097, 10), ESpyException);
  EXPECT_THROW(reader_.SetCanvas(&view, 10, 4097), ESpyException);
  EXPECT_NO_THROW(reader_.SetCanvas(&view, 4096, 1));

  // A bitmap declaring 5000 x 1.
  std::string bmp = "BM" + Bytes({62, 0, 0, 0}) + std::string(8, '\0') + Bytes({40, 0, 0, 0}) +
                    Bytes({0x88, 0x13, 0, 0}) + Bytes({1, 0, 0, 0}) + std::string(36, '\0');
  EXPECT_THROW(Push(SpyFrame(scBitmap, Point(0, 0) + Point(0, 0) + bmp)), ESpyException);

  // The cache holds what a 16-bit index reaches, no more.
  std::string texts;
  for (int i = 0; i < kMaxSpyTexts; ++i) texts += TextFrame(1, 1, 0, 0, "");
  Push(texts);
  EXPECT_EQ(reader_.Texts().size(), static_cast<size_t>(kMaxSpyTexts));
  EXPECT_THROW(Push(TextFrame(1, 1, 0, 0, "")), ESpyException);

  // A received file stops at 16 MiB and its piece is thrown away.
  const std::string piece(60000, 'x');
  std::string pieces;
  for (int64_t sent = 0; sent + 60000 <= kMaxSpyFileBytes; sent += 60000) pieces += FileFrame(0, "big", false, piece);
  Push(pieces);
  EXPECT_THROW(Push(FileFrame(0, "big", true, piece)), ESpyException);
  EXPECT_FALSE(fs::exists(fs::path(reader_.ReceivedFolder()) / "Tmp" / "big"));
  EXPECT_FALSE(fs::exists(fs::path(reader_.ReceivedFolder()) / "ANY" / "big"));
}

}  // namespace
}  // namespace vq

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
  QImage black(64, 48, QImage::Format_ARGB32_Premultiplied);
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

// A kind without a folder is stored like the others and fails on its last
// piece alone, so the pieces before it are taken and acknowledged.
TEST_F(SpyStream, AFileOfAnUnknownKindFailsOnItsLastPieceOnly) {
  const fs::path root = reader_.ReceivedFolder();
  EXPECT_NO_THROW(Push(FileFrame(4, "f.bin", false, "one")));
  EXPECT_NO_THROW(Push(FileFrame(4, "f.bin", false, "-two")));
  try {
    Push(FileFrame(4, "f.bin", true, "-three"));
    ADD_FAILURE() << "the last piece was taken";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "ERangeError");
  }
  std::ifstream in(root / "Tmp" / "f.bin");
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "one-two-three");
  for (const char* kind : {"ANY", "Bmp", "TTF", "FON"}) EXPECT_TRUE(fs::is_empty(root / kind)) << kind;
}

// A station may fill the received-files folder with 64 names and 64 MiB at
// most, however it spreads them.
TEST_F(SpyStream, ReceivedFilesAreBoundedInCountAndSize) {
  const fs::path root = reader_.ReceivedFolder();
  for (int i = 0; i < kMaxSpyFiles; ++i) Push(FileFrame(0, "n" + std::to_string(i), true, "x"));
  EXPECT_EQ(reader_.ReceivedFiles(), kMaxSpyFiles);
  EXPECT_THROW(Push(FileFrame(0, "one-more", false, "x")), ESpyException);
  EXPECT_FALSE(fs::exists(root / "Tmp" / "one-more"));
  // A name already taken goes on.
  EXPECT_NO_THROW(Push(FileFrame(0, "n0", true, "again")));

  // Fresh names each under 16 MiB, until they add up to 64 MiB; each whole
  // file is removed at once, so the bound is on what was received.
  TSpyReader reader(folder_.Path() + "/Sizes");
  const std::string piece(60000, 'x');
  int64_t refusedAt = -1;
  for (int name = 0; name < 5 && refusedAt < 0; ++name) {
    const std::string file = "big" + std::to_string(name);
    for (int n = 0; n < 279; ++n) {
      const std::string frame = FileFrame(0, file, n == 278, piece);
      try {
        reader.Write(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
      } catch (const ESpyException&) {
        refusedAt = reader.ReceivedBytes();
        EXPECT_FALSE(fs::exists(fs::path(reader.ReceivedFolder()) / "Tmp" / file));
        break;
      }
    }
    fs::remove(fs::path(reader.ReceivedFolder()) / "ANY" / file);
  }
  EXPECT_GT(refusedAt, kMaxSpyReceivedBytes - 60000);
  EXPECT_LE(refusedAt, kMaxSpyReceivedBytes);
}

// The work of a block on a 1024 x 768 screen: what fits the bound is done
// in order, the rest of its drawing is skipped, the stream's state is kept.
class SpyStreamBound : public uitest::GuiFixture {
 protected:
  static constexpr int64_t kScreen = 1024 * 768;
  SpyStreamBound() : reader_(folder_.Path() + "/SpyRecvd", clock_) {
    reader_.SetCanvas(&view_, 1024, 768);
    reader_.OnScreenUpdate = [this] { ++updates_; };
    reader_.OnWorkSkipped = [this] { ++notes_; };
  }
  void Push(const std::string& bytes) { reader_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
  // A datagram's payload of the frame over and over, 65,487 bytes at most.
  static std::string Datagram(const std::string& frame) {
    std::string s;
    while (s.size() + frame.size() <= 65487) s += frame;
    return s;
  }
  static int64_t Frames(const std::string& datagram, const std::string& frame) {
    return static_cast<int64_t>(datagram.size() / frame.size());
  }

  test::TTempFolder folder_{"spybound"};
  ManualClock clock_;
  QImage view_;
  TSpyReader reader_;
  int updates_ = 0;
  int notes_ = 0;
};

// A 64-byte BMP declaring 4096 x 4096 at 8 bits, run-length coded: two
// palette entries and the end-of-bitmap mark.
std::string HugeRleBmp() {
  std::string b = "BM";
  const auto le = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  le(64, 4), le(0, 4), le(62, 4);
  le(40, 4), le(4096, 4), le(4096, 4), le(1, 2), le(8, 2), le(1, 4), le(2, 4), le(2835, 4), le(2835, 4), le(2, 4),
      le(2, 4);
  return b + Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) + Bytes({0, 1});
}

TEST_F(SpyStreamBound, AHostileDatagramIsCutAtTheBoundOfItsBlock) {
  const TSpyWorkBound bound = reader_.WorkBound();
  ASSERT_EQ(bound.PixelsPerBlock, 4 * 1024 * 1024);
  ASSERT_EQ(bound.DecodedPerBlock, 4 * 1024 * 1024);
  const std::string bitmap = SpyFrame(scBitmap, Point(0, 0) + Point(0, 0) + HugeRleBmp());
  ASSERT_EQ(bitmap.size(), 73u);
  const struct {
    const char* what;
    std::string frame;
    int64_t count;  // frames in the block; 0: a whole datagram's
    int64_t ran;    // frames drawn; -1: some, as their weighed work allows
  } cases[] = {
      {"shades over the screen", SpyFrame(scShade, Point(0, 0) + Point(2048, 2048) + Bytes({0, 0, 0})), 0,
       bound.PixelsPerBlock / kScreen},
      {"fills over the screen", FillFrame(0, 0, 2048, 2048, 1, 2, 1), 0, bound.PixelsPerBlock / kScreen},
      // 4,096 x 4,096 each, where a screen's worth of pictures fits a block.
      {"huge run-length bitmaps", bitmap, 100, 0},
      {"wide lines", SpyFrame(scLine, Point(-2047, -2047) + Point(2048, 2048) + Bytes({1, 255})), 0, -1},
      // Glyphs 128 high, filled as paths; 3,000 characters of which the
      // screen can show the first 1,124.
      {"large texts",
       SpyFrame(scText, Bytes({2, 1}) + Point(0, 0) + Point(2048, 2048) + Bytes({0x80}) + Point(-100, 0) +
                            std::string(3000, 'W')),
       0, -1},
      // Last: the repaint they leave held back would go out with a later case.
      {"invalidates of the screen", Invalidate(), 0, bound.PixelsPerBlock / kScreen},
  };
  int64_t skipped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string block;
    for (int64_t i = 0; i < c.count; ++i) block += c.frame;
    if (c.count == 0) block = Datagram(c.frame);
    const int64_t frames = Frames(block, c.frame);
    clock_.Advance(1000);  // each case a second of its own
    Push(block);
    const TSpyWork& work = reader_.BlockWork();
    skipped += work.Skipped;
    EXPECT_LE(work.Pixels, bound.PixelsPerBlock);
    EXPECT_LE(work.Decoded, bound.DecodedPerBlock);
    if (c.ran >= 0) {
      EXPECT_EQ(work.Skipped, frames - c.ran);
      if (c.ran > 0) {
        EXPECT_EQ(work.Pixels, c.ran * kScreen);
      }
    } else {
      EXPECT_GT(work.Skipped, 0);
      EXPECT_LT(work.Skipped, frames);
      // Full up to the work of one more frame.
      EXPECT_GT(work.Pixels * (frames - work.Skipped + 1), bound.PixelsPerBlock * (frames - work.Skipped));
    }
  }
  EXPECT_EQ(reader_.SkippedFrames(), skipped);
  EXPECT_EQ(notes_, 6);
}

TEST_F(SpyStreamBound, SkippedDrawingKeepsTheStreamsStateAndTheHeldRepaintFollows) {
  // Over the block's bound: the remembered text and the palette still count,
  // the whole screen's repaint is held back.
  const std::string shades = Datagram(SpyFrame(scShade, Point(0, 0) + Point(2048, 2048) + Bytes({0, 0, 0})));
  int64_t second = 0;
  Push(Palette(1, 0, 0, 200) + FillFrame(0, 0, 100, 100, 1, 1, 0) + Invalidate());
  second += reader_.BlockWork().Pixels;
  ASSERT_EQ(updates_, 1);
  Push(shades + TextFrame(1, 1, 0, 0, "kept") + Palette(2, 0, 200, 0) + FillFrame(0, 0, 10, 10, 2, 2, 0) +
       Invalidate());
  second += reader_.BlockWork().Pixels;
  EXPECT_EQ(reader_.Texts(), std::vector<std::string>{"kept"});
  EXPECT_EQ(reader_.PaletteEntry(2), 0x00C800u);
  EXPECT_EQ(reader_.OffScreen().pixel(5, 5) & 0xFFFFFF, 0x00C800u) << "small work still fits the block";
  EXPECT_EQ(view_.pixel(5, 5) & 0xFFFFFF, 0x0000C8u);
  EXPECT_EQ(updates_, 1) << "the repaint is held back";

  // Blocks like it spend the second's bound: then nothing draws until the next second.
  int blocks = 0;
  for (; blocks < 10 && reader_.BlockWork().Pixels > 0; ++blocks) {
    Push(shades);
    second += reader_.BlockWork().Pixels;
  }
  EXPECT_LT(blocks, 10);
  EXPECT_LE(second, reader_.WorkBound().PixelsPerSecond);
  Push(FillFrame(0, 0, 1024, 768, 2, 2, 0));
  EXPECT_EQ(reader_.BlockWork().Skipped, 1);
  EXPECT_EQ(updates_, 1);
  clock_.Advance(1000);
  Push(FillFrame(0, 0, 1024, 768, 2, 2, 0));
  EXPECT_EQ(reader_.BlockWork().Skipped, 0);
  EXPECT_EQ(updates_, 2) << "the held repaint goes out with the next block";
  EXPECT_EQ(view_, reader_.OffScreen());
  EXPECT_GT(notes_, 0);
}

TEST_F(SpyStreamBound, ARecordedScreenDrawsWhole) {
  std::string screen = Palette(1, 10, 20, 30) + Palette(2, 200, 100, 50) + FillFrame(0, 0, 1024, 768, 1, 2, 1);
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 8; ++col) {
      const int x = col * 128, y = row * 64;
      screen += FillFrame(x + 2, y + 2, x + 126, y + 62, 2, 2, 0);
      screen += SpyFrame(scFrame, Point(x + 2, y + 2) + Point(x + 126, y + 62) + Bytes({1, 2, 1}));
      screen += TextFrame(0, 1, x + 8, y + 20, "Item " + std::to_string(col));
    }
  screen += SpyFrame(scShade, Point(200, 150) + Point(824, 618)) + Invalidate();
  Push(screen);
  EXPECT_EQ(reader_.BlockWork().Skipped, 0);
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(notes_, 0);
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

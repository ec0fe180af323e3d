#include <gtest/gtest.h>

#include <QImage>

#include "icon_fixture.h"
#include "ui/graphics.h"
#include "ui/iconutils.h"
#include "ui/loadicons.h"
#include "ui/vqapplication.h"

namespace vq::uitest {
namespace {

TEST(GraphicsTest, LightenAndGreyFollowTheIntegerFormulas) {
  struct {
    TColor in;
    int level;
    TColor light, grey;
  } cases[] = {
      {RGB(100, 200, 50), 120, RGB(173, 226, 146), RGB(200, 200, 200)},
      {RGB(0, 0, 0), 90, RGB(90, 90, 90), RGB(90, 90, 90)},
      {RGB(10, 20, 30), 0, RGB(10, 20, 30), RGB(18, 18, 18)},
      {clWhite, 200, clWhite, clWhite},
      {RGB(255, 0, 0), 255, RGB(255, 255, 255), RGB(255, 255, 255)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(LightenColor(c.in, c.level), c.light) << std::hex << c.in << " level " << std::dec << c.level;
    EXPECT_EQ(GrayLightenColor(c.in, c.level), c.grey) << std::hex << c.in << " level " << std::dec << c.level;
  }
}

TEST(GraphicsTest, DimBitmapKeepsFuchsiaAndIgnoresUnknownKinds) {
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgb(100, 200, 50));
  img.setPixel(1, 0, qRgb(255, 0, 255));
  QImage same = img;
  DimBitmap(same, 3, 120);
  EXPECT_EQ(same, img);
  QImage grey = img;
  DimBitmap(grey, 1, 120);
  EXPECT_EQ(grey.pixel(0, 0), qRgb(200, 200, 200));
  EXPECT_EQ(grey.pixel(1, 0), qRgb(255, 0, 255));
  QImage light = img;
  DimBitmap(light, 2, 120);
  EXPECT_EQ(light.pixel(0, 0), qRgb(173, 226, 146));
}

TEST(GraphicsTest, HueLightnessSaturationOnThe240Scale) {
  struct {
    TColor in;
    int h, s, l;
  } cases[] = {
      {RGB(255, 0, 0), 0, 240, 120},      {RGB(0, 255, 0), 80, 240, 120}, {RGB(0, 0, 255), 160, 240, 120},
      {RGB(128, 128, 128), 0, 0, 120},    {clWhite, 0, 0, 240},           {RGB(255, 0, 128), 220, 240, 120},
      {RGB(200, 150, 100), 20, 114, 141},
  };
  for (auto& c : cases) {
    uint16_t h, s, l;
    RGBToHLS(c.in, h, s, l);
    EXPECT_EQ(h, c.h) << std::hex << c.in;
    EXPECT_EQ(s, c.s) << std::hex << c.in;
    EXPECT_EQ(l, c.l) << std::hex << c.in;
  }
}

TEST(GraphicsTest, AlphaBlendSkipsTheKeyColourAndStaysInside) {
  QImage dest(3, 1, QImage::Format_ARGB32);
  dest.fill(qRgb(10, 20, 30));
  QImage src(2, 1, QImage::Format_ARGB32);
  src.setPixel(0, 0, qRgb(200, 100, 0));
  src.setPixel(1, 0, qRgb(255, 0, 255));
  AlphaBlendRect(dest, 1, 0, clFuchsia, 128, 5, 5, src, 0, 0);
  EXPECT_EQ(dest.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(dest.pixel(1, 0), qRgb(105, 60, 15));
  EXPECT_EQ(dest.pixel(2, 0), qRgb(10, 20, 30)) << "the key pixel is not blended";
  AlphaBlendRect(dest, 2, 0, clNone, 255, 1, 1, src, 1, 0);
  EXPECT_EQ(dest.pixel(2, 0), qRgb(255, 0, 255)) << "without a key every pixel blends";
}

TEST(GraphicsTest, IconDepthIsCutTo24OnlyWithoutAlphaIcons) {
  EXPECT_EQ(IconColorDepthFor(32, false), 24);
  EXPECT_EQ(IconColorDepthFor(32, true), 32);
  EXPECT_EQ(IconColorDepthFor(24, false), 24);
  EXPECT_EQ(IconColorDepthFor(16, false), 16);
}

TEST(IconTest, BestImageIsTheDeepestWithinTheDepthAndTheScanStopsAtAnExactMatch) {
  const QByteArray ico =
      IcoFile({Marked(16, 8, 'a'), Marked(16, 24, 'b'), Marked(16, 32, 'c'), Marked(16, 32, 'd'), Marked(32, 32, 'e')});
  QByteArray image;
  ASSERT_GT(FindBestIcon(ico, 16, 24, 16, &image), 0);
  EXPECT_EQ(image.back(), 'b');
  ASSERT_GT(FindBestIcon(ico, 16, 32, 16, &image), 0);
  EXPECT_EQ(image.back(), 'c') << "the first exact match ends the scan";
  EXPECT_EQ(FindBestIcon(ico, 16, 4, 16, &image), 0) << "nothing within 4 bits";
  const int size = FindBestIcon(ico, 32, 32, 32, &image);
  EXPECT_EQ(size, static_cast<int>(image.size()));
  EXPECT_EQ(image.back(), 'e');
  EXPECT_EQ(FindBestIcon(ico, 24, 32, 24, &image), 0);
  EXPECT_TRUE(image.isEmpty());

  std::vector<std::string> failures;
  SetIconFailureHook([&](const std::string& step) { failures.push_back(step); });
  QByteArray broken = ico;
  broken.truncate(60);  // the entries point past the end
  EXPECT_EQ(FindBestIcon(broken, 16, 32, 16, &image), 0);
  SetIconFailureHook(nullptr);
  EXPECT_EQ(failures, std::vector<std::string>{"FindBestIcon.LoadResource"});
}

class IconImageTest : public ::testing::Test {
 protected:
  IconImageTest() { EnsureApplication(); }
  ScopedIconSource icons;
};

TEST_F(IconImageTest, LoadsTheChosenSizeFromAFileWithSeveralSizes) {
  icons.source->files["US_SAMPLE"] =
      IcoFile({Ico32(Filled(32, qRgba(0, 0, 255, 255))), Ico32(Filled(16, qRgba(255, 0, 0, 255)))});
  QImage small = LoadBestResIcon("US_SAMPLE", 16, 32, 16);
  ASSERT_EQ(small.size(), QSize(16, 16));
  EXPECT_EQ(small.pixel(3, 3), qRgba(255, 0, 0, 255));
  QImage large = LoadBestResIcon("US_SAMPLE", 32, 32, 32);
  ASSERT_EQ(large.size(), QSize(32, 32));
  EXPECT_EQ(large.pixel(3, 3), qRgba(0, 0, 255, 255));
  EXPECT_TRUE(LoadBestResIcon("US_SAMPLE", 48, 32, 48).isNull());
  EXPECT_TRUE(LoadBestResIcon("MISSING", 16, 32, 16).isNull());
}

TEST(IconTintTest, GreyAndFadedPixelsAreExactAndTheMaskStays) {
  QImage icon(2, 1, QImage::Format_ARGB32);
  icon.setPixel(0, 0, qRgba(255, 0, 0, 255));
  icon.setPixel(1, 0, qRgba(0, 128, 255, 0));
  QImage untouched = icon;
  EXPECT_TRUE(TintIcon(untouched, 90, 1));
  EXPECT_EQ(untouched, icon);

  QImage faded = icon;
  ASSERT_TRUE(TintIcon(faded, 90, 3));
  EXPECT_EQ(faded.pixel(0, 0), qRgba(255, 90, 90, 255));
  EXPECT_EQ(faded.pixel(1, 0), qRgba(90, 173, 255, 0));

  QImage grey = icon;
  ASSERT_TRUE(TintIcon(grey, 90, 2));
  EXPECT_EQ(grey.pixel(0, 0), qRgba(145, 145, 145, 255));
  EXPECT_EQ(grey.pixel(1, 0), qRgba(173, 173, 173, 0));
  EXPECT_FALSE(TintIcon(grey, 90, 7));
}

TEST(IconTintTest, OverlayReplacesOpaquePixelsAndMakesThemOpaque) {
  QImage base(2, 1, QImage::Format_ARGB32);
  base.setPixel(0, 0, qRgba(1, 2, 3, 0));
  base.setPixel(1, 0, qRgba(4, 5, 6, 255));
  QImage over(2, 1, QImage::Format_ARGB32);
  over.setPixel(0, 0, qRgba(9, 9, 9, 255));
  over.setPixel(1, 0, qRgba(7, 7, 7, 0));
  ASSERT_TRUE(ImposeIcon(base, over));
  EXPECT_EQ(base.pixel(0, 0), qRgba(9, 9, 9, 255));
  EXPECT_EQ(base.pixel(1, 0), qRgba(4, 5, 6, 255));
}

TEST_F(IconImageTest, StyledImagesComeSevenPerIconInNameOrder) {
  const QRgb red = qRgba(255, 0, 0, 255);
  for (const char* name : {"US_B", "US_A", "TAB_X"})
    icons.source->files[name] = IcoFile({Ico32(Filled(16, red)), Ico32(Filled(32, red))});
  QImage mark(16, 16, QImage::Format_ARGB32);
  mark.fill(qRgba(0, 0, 0, 0));
  mark.setPixel(15, 15, qRgba(0, 255, 0, 255));
  for (const char* name : {"SSI_DRAFT", "SSI_SUB_INACTIVE", "SSI_PRESET", "SSI_CUT", "SSI_DELETED"})
    icons.source->files[name] = IcoFile({Ico32(mark)});

  TvqImageList list;
  TNameIndexList names;
  std::vector<int> progress;
  ASSERT_TRUE(AddStyledImages(&list, "US_", 127, &names, [&](int position) { progress.push_back(position); }));
  ASSERT_EQ(list.Images.size(), 14u);
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names[0], (std::pair<std::string, int>{"US_A0", 0}));
  EXPECT_EQ(names[6], (std::pair<std::string, int>{"US_A6", 6}));
  EXPECT_EQ(names[7], (std::pair<std::string, int>{"US_B0", 7}));
  EXPECT_EQ(progress.size(), 8u) << "one call per name of the source";

  EXPECT_EQ(list.Images[0].pixel(0, 0), red) << "normal";
  EXPECT_EQ(list.Images[2].pixel(0, 0), qRgba(145, 145, 145, 255)) << "inactive: grey 90";
  EXPECT_EQ(list.Images[1].pixel(15, 15), qRgba(0, 255, 0, 255)) << "draft carries its overlay";
  EXPECT_EQ(list.Images[2].pixel(15, 15), qRgba(145, 145, 145, 255)) << "inactive has none";
  EXPECT_EQ(list.Images[5].pixel(0, 0), qRgba(255, 120, 120, 255)) << "cut: faded 120";

  TvqImageList inactiveOnly;
  ASSERT_TRUE(AddStyledImages(&inactiveOnly, "TAB_", 4));
  EXPECT_EQ(inactiveOnly.Images.size(), 1u);

  for (auto [w, h] : {std::pair{24, 24}, std::pair{16, 32}}) {
    TvqImageList wrong;
    wrong.Width = w;
    wrong.Height = h;
    EXPECT_FALSE(AddStyledImages(&wrong, "", 127));
    EXPECT_TRUE(wrong.Images.empty());
  }
  EXPECT_FALSE(AddStyledImages(nullptr, "", 1));
}

TEST(IconResourceTest, TheOverlayIconsOfTheStylesAreBuiltIn) {
  EnsureApplication();
  auto source = NewResourceIconSource();
  for (int style = 0; style < kImageStyleCount; ++style) {
    const char* overlay = kImageStyles[style].Overlay;
    if (!overlay) continue;
    for (int size : {16, 32})
      EXPECT_EQ(LoadBestResIcon(overlay, size, 32, size).size(), QSize(size, size)) << overlay << " " << size;
  }
}

TEST(ImageStyleTest, BitmapStylesKeepTheKeyPixel) {
  QImage bmp(2, 1, QImage::Format_ARGB32);
  bmp.setPixel(0, 0, qRgb(255, 0, 255));
  bmp.setPixel(1, 0, qRgb(255, 0, 0));
  QImage grey = bmp;
  ApplyImageStyle(grey, 2);
  EXPECT_EQ(grey.pixel(0, 0), qRgb(255, 0, 255));
  EXPECT_EQ(grey.pixel(1, 0), qRgb(138, 138, 138));
  QImage faded = bmp;
  ApplyImageStyle(faded, 5);
  EXPECT_EQ(faded.pixel(1, 0), qRgb(255, 120, 120));
}

}  // namespace
}  // namespace vq::uitest

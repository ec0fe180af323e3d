#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <vector>

#include "cashscreen/bitmaps.h"
#include "cashscreen/gfonts.h"
#include "core/data/bmppng.h"
#include "core/data/resources.h"

namespace vq {
namespace {

struct ScaleCase {
  TFontType Type;
  int Div, Mul;
  TFontType Expected;
};

TEST(FontTypes, ScaleFontTypeMovesUpWithinTheFamilyOnly) {
  const ScaleCase cases[] = {
      {ftProp13, 100, 200, ftProp24},  // 26 px: 24 fits, 29 does not
      {ftProp13, 200, 100, ftProp13},  // scaling never lowers the type
      {ftProp37, 100, 300, ftProp37},  // the largest stays
      {ftPropAuto, 100, 300, ftPropAuto},
      {ftFixed13, 100, 150, ftFixed20},  // 24 px: 22 fits; the family ends at ftFixed20
      {ftProp8, 10, 13, ftProp10},       // 10.4 px
  };
  for (const ScaleCase& c : cases)
    EXPECT_EQ(ScaleFontType(c.Type, c.Div, c.Mul), c.Expected) << c.Type << " " << c.Div << "/" << c.Mul;
}

TEST(FontTypes, FamiliesAndSubstitutes) {
  EXPECT_EQ(SmallestFontType(ftFixedAuto), ftFixed13);
  EXPECT_EQ(LargestFontType(ftPropAuto), ftProp37);
  EXPECT_EQ(RealisedPixelHeight(ftPropAuto), 16);
  EXPECT_EQ(RealisedPixelHeight(ftFixedAuto), 16);
  EXPECT_TRUE(IsAutoFontType(ftFixedAuto));
  EXPECT_FALSE(IsAutoFontType(ftFixed20));
}

TEST(FontTypes, FacesFollowTheirMasks) {
  SetFontFaces(kPropFontMask, "Prop Face");
  SetFontFaces(kFixedFontMask, "Fixed Face");
  SetFontFaces(kSmallFontMask, "Small Face");
  EXPECT_EQ(FontFaceName(ftProp13), "Prop Face");
  EXPECT_EQ(FontFaceName(ftPropAuto), "Prop Face");
  EXPECT_EQ(FontFaceName(ftFixed16), "Fixed Face");
  EXPECT_EQ(FontFaceName(ftProp11), "Small Face");
  ResetFontFaces();
  EXPECT_EQ(FontFaceName(ftFixed13), "Courier New");
  EXPECT_EQ(FontFaceName(ftFixed16), "Courier NEW");
  EXPECT_EQ(FontFaceName(ftFixed20), "Courier NEW");
  EXPECT_EQ(FontFaceName(ftFixedAuto), "Courier NEW") << "realised as ftFixed16";
}

TEST(FontTypes, ParameterFacesByIndexAndEmptyMeansBuiltIn) {
  const struct {
    int Index;
    TFontType Changed, Unchanged;
  } cases[] = {{0, ftProp37, ftFixed13}, {1, ftFixedAuto, ftProp10}, {2, ftProp10, ftProp13}};
  for (const auto& c : cases) {
    const std::string before = FontFaceName(c.Unchanged);
    SetParameterFontFace(c.Index, "Param Face");
    EXPECT_EQ(FontFaceName(c.Changed), "Param Face") << c.Index;
    EXPECT_EQ(FontFaceName(c.Unchanged), before) << c.Index;
    SetParameterFontFace(c.Index, "");
    EXPECT_NE(FontFaceName(c.Changed), "Param Face") << c.Index;
    if (c.Index == 1) EXPECT_EQ(FontFaceName(ftFixed20), "Courier NEW") << "each type its own built-in face";
  }
  ResetFontFaces();
}

struct CountingOwner : IFontOwner {
  void FontChanged() override { ++Changes; }
  int Changes = 0;
};

TEST(GFont, BoldOnlyOnTheMiddleProportionalTypes) {
  CountingOwner owner;
  TGFont font(&owner);
  EXPECT_EQ(owner.Changes, 0) << "creation tells nobody";
  font.SetBold(true);
  EXPECT_FALSE(font.Bold()) << "ftProp8 cannot be bold";
  font.SetFontType(ftProp13);
  font.SetBold(true);
  font.SetFontType(ftProp16);
  EXPECT_TRUE(font.Bold());
  font.SetFontType(ftProp24);
  EXPECT_FALSE(font.Bold());
}

TEST(GFont, CharSetZeroIsOneAndOneIsTheProgramsSet) {
  TGFont font;
  font.SetCharSet(0);
  EXPECT_EQ(font.CharSet(), 1);
  SetProgramCharSet(238);
  EXPECT_EQ(font.EffectiveCharSet(), 238);
  font.SetCharSet(254);
  EXPECT_EQ(font.EffectiveCharSet(), kFallbackCharSet);
  SetProgramCharSet(204);
}

TEST(GFont, AssignFontCopiesWithoutTellingTheOwner) {
  CountingOwner owner;
  TGFont target(&owner), source;
  source.SetFontType(ftProp20);
  source.SetBold(true);
  source.SetColor(screen::TColor(0x123456));
  target.AssignFont(source);
  EXPECT_EQ(owner.Changes, 0);
  EXPECT_EQ(target.FontType(), ftProp20);
  EXPECT_TRUE(target.Bold());
  EXPECT_EQ(target.ColorValue(), 0x123456);
  target.SetColor(screen::TColor(1));
  EXPECT_EQ(owner.Changes, 1);
}

// A picture kept as raw data in the program's resources, whatever its format.
TEST(SharedBitmaps, ABitmapLoadsFromARawDataResourceByName) {
  static std::vector<uint8_t> png, junk{'n', 'o', 't'};
  if (png.empty()) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x40, 0x60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    png.assign(bytes.begin(), bytes.end());
  }
  RegisterResource(RT_RCDATA, "VQ_TEST_PICTURE", png);
  RegisterResource(RT_RCDATA, "VQ_TEST_JUNK", junk);
  TBMP bitmap;
  bitmap.LoadFromResourceName(HInstance, "vq_test_picture");
  ASSERT_FALSE(bitmap.Empty());
  EXPECT_EQ(bitmap.Image().size(), QSize(3, 2));
  EXPECT_EQ(QColor(bitmap.Image().pixel(1, 1)), QColor(0x20, 0x40, 0x60));
  EXPECT_THROW(bitmap.LoadFromResourceName(HInstance, "VQ_TEST_MISSING"), EResNotFound);
  EXPECT_THROW(LoadGraphicFromResource(bitmap, HInstance, "VQ_TEST_JUNK"), EInvalidGraphic);
  EXPECT_EQ(bitmap.Image().size(), QSize(3, 2)) << "a failed load keeps the picture";
}

}  // namespace
}  // namespace vq

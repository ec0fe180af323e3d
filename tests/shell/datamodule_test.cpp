#include <QImage>

#include "rtl/classes.h"
#include "shell/frame/datamodule.h"
#include "ui/messageform.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

class DataModuleTest : public uitest::GuiFixture {};

TEST_F(DataModuleTest, ImagesAreFoundByNameClassAncestorsAndDefaults) {
  TdmCommon dm;
  dm.ItemNames.Add("US_TCOMPONENT2", 7);
  dm.ItemNames.Add("US_COMMON_DEFAULT2", 1);
  dm.ItemNames.Add("US_TAXES2", 4);
  EXPECT_EQ(dm.GetImageIndex("taxes", 2), 4);
  EXPECT_EQ(dm.GetImageIndex("Nothing", 2, TvqPropertiesStore::StaticClass()), 7)
      << "the nearest ancestor with an image";
  EXPECT_EQ(dm.GetImageIndex("Nothing", 2), 1);
  EXPECT_EQ(dm.GetImageIndex("Nothing", 3), -1);

  dm.ToolNames.Add("TBR_SAVE0", 3);
  dm.ToolNames.Add("US_COMMON_DEFAULT0", 0);
  EXPECT_EQ(dm.GetToolImageIndex("SAVE"), 3) << "a tool found only as TBR_";
  EXPECT_EQ(dm.GetToolImageIndex("unknown"), 0);
  dm.TabNames.Add("TAB_MAIN0", 2);
  EXPECT_EQ(dm.GetTabImageIndex("tab_main"), 2);
  EXPECT_EQ(dm.GetTabImageIndex("none"), -1);

  QImage small(8, 8, QImage::Format_ARGB32), large(32, 32, QImage::Format_ARGB32);
  small.fill(Qt::red);
  large.fill(Qt::blue);
  const int added = dm.SetImage("MY_PICTURE", small, large, 0);
  EXPECT_EQ(dm.FindImage("my_picture"), added);
  EXPECT_EQ(dm.Images16.Images[static_cast<std::size_t>(added)].size(), QSize(16, 16));
  EXPECT_EQ(dm.SetImage("MY_PICTURE", large, small, 0), added) << "a registered name is replaced";
  EXPECT_EQ(dm.Images16.Images.size(), static_cast<std::size_t>(added) + 1);
  EXPECT_THROW(dm.SetImage("X", QImage(), large, 0), EAssertionFailed);
}

TEST_F(DataModuleTest, StylesScaleAndCopyOncePerCharacterSet) {
  EXPECT_EQ(MulDiv(-11, 120, 96), -14);
  EXPECT_EQ(MulDiv(-11, 96, 96), -11);
  EXPECT_EQ(MulDiv(5, 3, 2), 8) << "halves away from zero";
  TdmCommon dm(120);
  EXPECT_EQ(dm.GetStyle(0, 1).FontHeight, -14);
  const std::size_t before = dm.Styles.size();
  TvqStyle& cyrillic = dm.GetStyle(0, 204);
  EXPECT_EQ(cyrillic.Tag, 100);
  EXPECT_EQ(cyrillic.Color, 16119285);
  EXPECT_EQ(&dm.GetStyle(0, 204), &cyrillic) << "one copy, returned both times";
  EXPECT_EQ(dm.Styles.size(), before + 1);
  EXPECT_EQ(dm.GetStyle(5, 1).Name, "stHeader");
  EXPECT_THROW(dm.GetStyle(3, 1), EAssertionFailed);
}

}  // namespace
}  // namespace vq

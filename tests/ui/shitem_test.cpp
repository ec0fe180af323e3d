#include <gtest/gtest.h>

#include "ui/shitem.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

TEST(ResBitmapTest, PicturesByNegativeNumberAndSevenIsEight) {
  EnsureApplication();
  IPtr<tNewReusableBitmap> seven, eight, one, big;
  GetResBitmap(false, -7, seven);
  GetResBitmap(false, -8, eight);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven.Get(), eight.Get());
  GetResBitmap(false, -1, one);
  ASSERT_TRUE(one);
  EXPECT_NE(one.Get(), seven.Get());
  EXPECT_EQ(one->GetWidth(), 16);
  const QImage& enter = static_cast<TResBitmap*>(one.Get())->Image();
  EXPECT_EQ(qAlpha(enter.pixel(0, 15)), 0) << "the key colour is transparent";
  GetResBitmap(false, -15, big);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->GetHeight(), 24);

  for (auto [flag, number] : {std::pair{false, 0}, std::pair{false, 3}, std::pair{false, -19}, std::pair{true, -1}}) {
    IPtr<tNewReusableBitmap> none = one;
    GetResBitmap(flag, number, none);
    EXPECT_FALSE(none) << flag << " " << number;
  }
}

class TPriceButton : public TShowItem {
 public:
  std::string DoGetCaption() const override { return "Espresso"; }
};

TEST(ShowItemTest, TheInterfaceComesFromShowItemsOnly) {
  // Made before the interface pointer, so they outlive the reference it keeps.
  TShowItem base;
  TPriceButton button;
  IPtr<IShowItem> intf;
  EXPECT_FALSE(GetShowItemIntf(nullptr, intf));
  TIntegerID plain(5);
  EXPECT_FALSE(GetShowItemIntf(&plain, intf));
  EXPECT_FALSE(intf);

  base.Create(12);
  ASSERT_TRUE(GetShowItemIntf(&base, intf));
  std::string caption = "x";
  intf->GetCaption(caption);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(intf->GetBackColor(), kShowItemNoColor);
  EXPECT_EQ(intf->GetTextColor(), kShowItemNoColor);
  EXPECT_EQ(intf->GetFlags(), 0);
  EXPECT_EQ(intf->GetIdent(), 12);
  IPtr<tNewReusableBitmap> picture;
  intf->GetPicture(picture);
  EXPECT_FALSE(picture);

  ASSERT_TRUE(GetShowItemIntf(&button, intf));
  intf->GetCaption(caption);
  EXPECT_EQ(caption, "Espresso");
}

}  // namespace
}  // namespace vq

// Card coupons: what is left to add, the guard on their kind, their names
// and their way through the net stream.
#include "check/coupons.h"

#include <gtest/gtest.h>

#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(McrCoupon, WhatIsLeftToAddDecidesWhetherItIsEnabled) {
  struct Case {
    int32_t maxCount, addedCount, groupLimit;
    bool visible;
    int32_t limit;
    bool enabled;
  };
  const Case cases[] = {
      {5, 5, 3, true, 0, false},   // the maximum is used up
      {5, 1, 3, true, 3, true},    // the group limit is the smaller
      {5, 3, 3, true, 2, true},    // what the maximum leaves is the smaller
      {5, 1, 3, false, 3, false},  // hidden coupons are never enabled
      {2, 4, 3, true, -2, false},  // more added than allowed
  };
  for (const Case& c : cases) {
    TMcrCoupon coupon;
    coupon.MaxCount = c.maxCount;
    coupon.AddedCount = c.addedCount;
    coupon.GroupLimit = c.groupLimit;
    coupon.Visible = c.visible;
    EXPECT_EQ(coupon.GetCurrentAddLimit(), c.limit) << c.maxCount << "/" << c.addedCount << "/" << c.groupLimit;
    EXPECT_EQ(coupon.GetEnabled(), c.enabled) << c.maxCount << "/" << c.addedCount << "/" << c.groupLimit;
  }
}

TEST(McrCoupon, ItsKindIsFixedOnceItNamesAnItem) {
  TMcrCoupon coupon;
  coupon.SetRefColNum(10);  // no item yet: free to change
  coupon.SetRefColNum(65);
  coupon.Sifr = 7;
  coupon.SetRefColNum(65);  // the same kind again is no change
  EXPECT_EQ(coupon.GetRefColNum(), 65);
  try {
    coupon.SetRefColNum(10);
    ADD_FAILURE() << "the kind changed";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Can not change type of coupon item"), std::string::npos) << e.what();
  }
  EXPECT_EQ(coupon.GetRefColNum(), 65);

  TMcrCoupon fresh;
  fresh.Sifr = 7;
  fresh.SetRefColNum(10);  // from no kind at all
  EXPECT_EQ(fresh.GetRefColNum(), 10);
}

TEST(McrCoupon, ItsOwnNameGoesFirst) {
  TMcrCoupon coupon;
  coupon.CouponName = "Free dessert";
  EXPECT_EQ(coupon.GetItemName(false), "Free dessert");
  EXPECT_EQ(coupon.GetItemName(true), "Free dessert");
}

TEST(McrCoupon, CouponsOfEveryKindCrossTheNetStream) {
  tDialogCoupon dialog;
  dialog.SetRefColNum(10);
  dialog.Sifr = 100;
  dialog.CouponName = "Birthday";
  dialog.CouponType = ctDialog;
  dialog.MaxDiscount = TMoney(12345);
  dialog.PersonID = int64_t(1) << 40;
  dialog.Value = 2.5;
  dialog.MaxCount = 4;
  dialog.GroupLimit = 2;
  dialog.Visible = true;
  dialog.Prompt = "Date of birth";
  dialog.Mask = "99.99";

  tDialogCoupon read;
  ASSERT_TRUE(NetStringToObject(read, ObjectToNetString(&dialog)));
  EXPECT_EQ(read.GetRefColNum(), 10);
  EXPECT_EQ(read.Sifr, 100);
  EXPECT_EQ(read.CouponName, "Birthday");
  EXPECT_EQ(read.CouponType, ctDialog);
  EXPECT_EQ(read.MaxDiscount.Value(), 12345);
  EXPECT_EQ(read.PersonID, int64_t(1) << 40);
  EXPECT_EQ(read.Value, 2.5);
  EXPECT_EQ(read.Prompt, "Date of birth");
  EXPECT_EQ(read.Mask, "99.99");
  EXPECT_TRUE(read.GetEnabled());
  EXPECT_EQ(ObjectToNetString(&read), ObjectToNetString(&dialog));

  TModifyOrderCoupon modify;
  modify.DeleteInterfacePayments = true;
  TModifyOrderCoupon modifyRead;
  ASSERT_TRUE(NetStringToObject(modifyRead, ObjectToNetString(&modify)));
  EXPECT_TRUE(modifyRead.DeleteInterfacePayments);
  EXPECT_FALSE(modifyRead.ClearMCRPayments);

  TOpenWebCoupon web;
  web.URL = "http://127.0.0.1/coupon";
  TOpenWebCoupon webRead;
  ASSERT_TRUE(NetStringToObject(webRead, ObjectToNetString(&web)));
  EXPECT_EQ(webRead.URL, web.URL);
}

}  // namespace
}  // namespace vq::test

// The manager's side of the station interface: system parameters and
// property reads through the buffer rule, reference items by position, the
// neutral answers, and the cash user.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "domain/found_fixture.h"
#include "domain/settings/parameters.h"
#include "rtl/datetime.h"
#include "script/hostinterface.h"

namespace vq {

class THostTestItem : public TPersistent {
  VQ_OBJECT(THostTestItem, TPersistent)
 public:
  int64_t FBig = 0;
  int32_t FSmall = 0;
  TDateTime FWhen{0.0};
  std::string FText;
};

VQ_BEGIN_CLASS(THostTestItem)
VQ_PROP(Big, &THostTestItem::FBig, &THostTestItem::FBig);
VQ_PROP(Small, &THostTestItem::FSmall, &THostTestItem::FSmall);
VQ_PROP(When, &THostTestItem::FWhen, &THostTestItem::FWhen);
VQ_PROP(Text, &THostTestItem::FText, &THostTestItem::FText);
VQ_END_CLASS

}  // namespace vq

namespace vq::test {
namespace {

using script::VQ7IFPSInterface;

class ScriptHostInterface : public FoundFixture {
 protected:
  ScriptHostInterface() {
    params_ = Register(new TParameters, kParametersRefNo, "PARAMETERS");
    Item<TParameter>(params_, 108, [](TParameter* p) {
      p->FName = dynstr040("MaxGuests");
      p->FShortValue = 12;
      p->FStringValue = dynstr255("twelve");
    });
  }
  iVQ7InterfaceCallBack& CallBack() { return VQ7IFPSInterface().CallBack(); }
  TParameters* params_;
};

TEST_F(ScriptHostInterface, TextsFollowTheBufferRule) {
  THostTestItem item;
  item.FText = "abcdefg";
  char buffer[16];
  int32_t length = 0;
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(CallBack().GetStrProperty(nullptr, &item, "Text", buffer, 4, length));
  EXPECT_EQ(length, 7);
  EXPECT_EQ(std::string(buffer, 5), "abcdx");  // four characters, no zero
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(CallBack().GetStrProperty(nullptr, &item, "Text", buffer, 10, length));
  EXPECT_EQ(length, 7);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_TRUE(CallBack().GetStrProperty(nullptr, &item, "*ClassName", buffer, 16, length));
  EXPECT_STREQ(buffer, "THostTestItem");
  EXPECT_FALSE(CallBack().GetStrProperty(nullptr, &item, "Missing", buffer, 16, length));
  EXPECT_EQ(length, 0);
  // System parameters by name, in any letter case.
  int32_t value = 0;
  EXPECT_TRUE(CallBack().GetIntParameter(nullptr, 0, "maxguests", value));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(CallBack().GetStrParameter(nullptr, 0, "MAXGUESTS", buffer, 16, length));
  EXPECT_STREQ(buffer, "twelve");
  EXPECT_FALSE(CallBack().GetIntParameter(nullptr, 0, "NoSuchParameter", value));
  EXPECT_FALSE(CallBack().GetStrParameter(nullptr, 0, "NoSuchParameter", buffer, 16, length));
}

TEST_F(ScriptHostInterface, NumberPropertiesFitOrFail) {
  THostTestItem item;
  item.FSmall = -7;
  item.FWhen = TDateTime(1.5);
  struct Case {
    int64_t big;
    bool ordOk;
    int32_t ord;
  };
  for (const Case& c : {Case{int64_t(1) << 31, false, 0}, Case{-5, true, -5}}) {
    item.FBig = c.big;
    int32_t ord = 99;
    EXPECT_EQ(VQ7IFPSInterface().GetOrdProperty(&item, "Big", ord), c.ordOk) << c.big;
    EXPECT_EQ(ord, c.ord) << c.big;
    int64_t wide = 0;
    EXPECT_TRUE(VQ7IFPSInterface().GetInt64Property(&item, "Big", wide));
    EXPECT_EQ(wide, c.big);
  }
  int64_t wide = 0;
  EXPECT_TRUE(VQ7IFPSInterface().GetInt64Property(&item, "When", wide));
  EXPECT_EQ(wide, 129600000);
  EXPECT_TRUE(VQ7IFPSInterface().GetInt64Property(&item, "Small", wide));
  EXPECT_EQ(wide, -7);
  EXPECT_FALSE(VQ7IFPSInterface().GetInt64Property(&item, "Text", wide));
  EXPECT_EQ(wide, 0);
  int32_t ord = 0;
  EXPECT_TRUE(VQ7IFPSInterface().GetOrdProperty(&item, "*ClassType", ord));
  EXPECT_EQ(ord, int32_t(THostTestItem::StaticClass()->ClassId()));
}

TEST_F(ScriptHostInterface, ReferenceItemsAndNeutralAnswers) {
  iVQ7InterfaceCallBack& cb = CallBack();
  EXPECT_EQ(cb.GetRefItemCount(nullptr, kParametersRefNo), 1);
  EXPECT_EQ(cb.GetRefItem(nullptr, kParametersRefNo, 0), params_->Item(0));
  EXPECT_EQ(cb.GetRefItem(nullptr, kParametersRefNo, -1), nullptr);
  EXPECT_EQ(cb.GetRefItem(nullptr, kParametersRefNo, 1), nullptr);
  // A collection the program does not have, and numbers outside the table.
  EXPECT_EQ(cb.GetRefItemCount(nullptr, 77), 0);
  EXPECT_EQ(cb.GetRefItemCount(nullptr, 0), 0);
  EXPECT_EQ(cb.GetRefItemCount(nullptr, 4000), 0);
  EXPECT_FALSE(cb.Reserved3(nullptr, 1));
  EXPECT_FALSE(cb.Reserved4(nullptr, 1, 2));
  EXPECT_FALSE(cb.Reserved18(nullptr, 1, 2, 3));
  EXPECT_EQ(cb.Reserved9(nullptr, 1) + cb.Reserved12(nullptr, 1) + cb.Reserved13(nullptr, 1) + cb.Reserved16(nullptr),
            0);
  EXPECT_EQ(VQ7IFPSInterface().GetCheckItemCount(0), 0);
  EXPECT_EQ(VQ7IFPSInterface().GetCheckItemByNumber(1, 0), 0);
  std::string text = "abc";
  cb.SetStringLength(text, 5);
  EXPECT_EQ(cb.StringLength(text), 5);
  cb.SetStringLength(text, 1);
  EXPECT_EQ(text, "a");
  void* out = &text;
  EXPECT_FALSE(cb.GetObjectInterface(nullptr, params_->Item(0), iVQ7InterfaceCallBack::IID, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(ScriptHostInterface, TheCashUserLendsNoObjects) {
  script::TCashUser* user = VQ7IFPSInterface().GetCashUser();
  ASSERT_NE(user, nullptr);
  user->FState = true;
  EXPECT_FALSE(user->CanUseObject(nullptr));
  EXPECT_FALSE(user->FState);
}

}  // namespace
}  // namespace vq::test

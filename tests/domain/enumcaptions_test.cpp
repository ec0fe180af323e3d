// Enumeration captions: hidden and reserved values, lookups both ways and
// the registration checks.
#include <gtest/gtest.h>

#include "core/longset.h"
#include "domain/basetypes.h"
#include "domain/domainenums.h"
#include "domain/enumcaptions.h"
#include "domain/reftables.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

VQ_ENUM(TTestColour, tcRed, tcGreen, tcSecret, tcUnused);
VQ_SET(TTestColours, TTestColour);
VQ_ENUM(TTestPlain, tpOne, tpTwo);

class EnumCaptionsTest : public ::testing::Test {
 protected:
  EnumCaptionsTest() {
    RegisterEnumCaptions(VQ_TYPEINFO(TTestColour), {"Red", "Green", "####Secret", kReservedCaption});
  }
  ~EnumCaptionsTest() override { ClearEnumCaptions(); }
  const TTypeInfo* colour_ = VQ_TYPEINFO(TTestColour);
};

TEST_F(EnumCaptionsTest, CaptionsWithHiddenAndReservedValues) {
  EXPECT_EQ(GetEnumCaption(colour_, tcGreen, false), "Green");
  EXPECT_EQ(GetEnumCaption(colour_, tcSecret, false), "Secret");
  EXPECT_EQ(GetEnumCaption(colour_, tcUnused, false), kReservedCaption);
  EXPECT_FALSE(IsEnumValueHidden(colour_, tcRed));
  EXPECT_TRUE(IsEnumValueHidden(colour_, tcSecret));
  EXPECT_TRUE(IsEnumValueHidden(colour_, tcUnused));
  std::string raw;
  EXPECT_TRUE(GetRegisteredCaption(colour_, tcSecret, raw));
  EXPECT_EQ(raw, "####Secret");
  // An unregistered type answers identifiers; a value out of range raises.
  EXPECT_FALSE(GetRegisteredCaption(VQ_TYPEINFO(TTestPlain), tpTwo, raw));
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTestPlain), tpTwo, false), "tpTwo");
  EXPECT_THROW(GetEnumCaption(VQ_TYPEINFO(TTestPlain), 5, false), eEnumException);
  EXPECT_EQ(GetSetCaptions(VQ_TYPEINFO(TTestColours), 0b0011), "[Red,Green]");
  EXPECT_EQ(GetSetCaptions(VQ_TYPEINFO(TTestColours), 0), "[]");
}

TEST_F(EnumCaptionsTest, ValueByCaption) {
  struct Case {
    std::string text;
    int64_t expected;
  };
  const Case cases[] = {{"green", tcGreen}, {"SECRET", tcSecret}, {kReservedCaption, tcRed},
                        {"tcUnused", tcUnused}, {"Blue", -1}};
  for (const Case& c : cases) EXPECT_EQ(EnumValueByCaption(colour_, c.text), c.expected) << c.text;
  EXPECT_EQ(EnumValueByCaption(VQ_TYPEINFO(TTestPlain), "tpTwo"), tpTwo);
}

TEST_F(EnumCaptionsTest, FindTypeByName) {
  EXPECT_EQ(FindEnumTypeInfo("ttestcolour"), colour_);
  EXPECT_EQ(FindEnumTypeInfo("TNoSuchType"), TypeInfoOf<uint8_t>());
}

TEST_F(EnumCaptionsTest, RegistrationChecksAndDerivedDefaults) {
  EXPECT_THROW(RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One"}), EAssertionFailed);
  EXPECT_THROW(RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One", "Two"}, {"{48074210-B80B-4C7F-A2D7-109ECB5EFE50}"}),
               EAssertionFailed);
  // Without captions and GUIDs: the value names and GUIDs derived from the type name.
  RegisterSetCaptions(VQ_TYPEINFO(TTestColours), "");  // the element type is registered already; replaced
  RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {});
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTestPlain), tpOne, false), "tpOne");
  TGUID one = GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpOne);
  EXPECT_EQ(one, DerivedEnumGUID("TTestPlain", 0));
  EXPECT_FALSE(one == GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpTwo));
  EXPECT_FALSE(one == TGUID{});
  RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One", "Two"},
                       {"{48074210-B80B-4C7F-A2D7-109ECB5EFE50}", "{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}"});
  EXPECT_EQ(GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpTwo), TGUID::Parse("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}"));
}

TEST(DomainEnumerationsTest, BaseItemEnumerations) {
  RegisterDomainEnumerations();
  RegisterDomainEnumerations();  // the start-up routine may run again
  const TTypeInfo* status = VQ_TYPEINFO(TRecordStatus);
  EXPECT_TRUE(IsEnumValueHidden(status, rsDraft));
  EXPECT_FALSE(IsEnumValueHidden(status, rsActive));
  EXPECT_EQ(GetEnumCaption(status, rsDraft, false), "First Draft");
  EXPECT_EQ(EnumValueByCaption(status, "active"), rsActive);
  EXPECT_EQ(GetEnumValueGUID(status, rsActive), TGUID::Parse("{9F51EA88-B088-4539-B816-AA31A2D1AE6A}"));
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTradeObj), toModiScheme, false), "Combo Scheme");
  EXPECT_EQ(GetEnumCaption(TypeInfoOf<bool>(), 1, false), "Yes");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TButtonStyle), bsBothLeft, false), "bsBothLeft");
  EXPECT_EQ(FindEnumTypeInfo("TRECORDSTATUS"), status);
}

}  // namespace
}  // namespace vq::test

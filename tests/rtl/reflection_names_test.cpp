#include <gtest/gtest.h>
#include "rtl/unicode.h"

#include "reflection_fixture.h"

namespace vq::test {
namespace {

VQ_ENUM(TRecordStatus, rsActive, rsDeleted, rsDraft);
VQ_SET(TRecordStatuses, TRecordStatus);

TEST(ReflectionNames, EnumerationValuesAndNamesRoundTrip) {
  const TTypeInfo* t = TypeInfoOf<TRecordStatus>();
  EXPECT_EQ(t, VQ_TYPEINFO(TRecordStatus));
  EXPECT_EQ(t->Kind, tkEnumeration);
  EXPECT_EQ(t->Name, "TRecordStatus");
  EXPECT_EQ(t->MinValue, 0);
  EXPECT_EQ(t->MaxValue, 2);
  EXPECT_EQ(t->OrdType, otUByte);
  static_assert(sizeof(TRecordStatus) == 1);
  const struct {
    TRecordStatus value;
    const char* name;
  } table[] = {{rsActive, "rsActive"}, {rsDeleted, "rsDeleted"}, {rsDraft, "rsDraft"}};
  for (const auto& row : table) {
    EXPECT_EQ(GetEnumName(t, row.value), row.name);
    EXPECT_EQ(GetEnumValue(t, row.name), row.value);
    EXPECT_EQ(EnumValueByName(t, row.name), row.value);
  }
  EXPECT_EQ(GetEnumValue(t, "RSDELETED"), rsDeleted);
  EXPECT_EQ(GetEnumName(t, 3), "");
  EXPECT_EQ(GetEnumValue(t, "rsGone"), -1);
  EXPECT_THROW(EnumValueByName(t, "rsGone"), EPropertyConvertError);
}

TEST(ReflectionNames, BooleanIsAnEnumerationOfFalseAndTrue) {
  const TTypeInfo* t = TypeInfoOf<bool>();
  EXPECT_EQ(t->Kind, tkEnumeration);
  EXPECT_EQ(t->Name, "Boolean");
  EXPECT_EQ(GetEnumName(t, 0), "False");
  EXPECT_EQ(GetEnumName(t, 1), "True");
  EXPECT_EQ(GetEnumValue(t, "true"), 1);
}

TEST(ReflectionNames, SetNamesRoundTrip) {
  const TTypeInfo* t = VQ_TYPEINFO(TRecordStatuses);
  EXPECT_EQ(t->Kind, tkSet);
  EXPECT_EQ(t->Name, "TRecordStatuses");
  EXPECT_EQ(GetSetElementType(t), TypeInfoOf<TRecordStatus>());
  const struct {
    std::uint32_t bits;
    const char* text;
  } table[] = {{0, ""}, {0b001, "rsActive"}, {0b101, "rsActive,rsDraft"}, {0b111, "rsActive,rsDeleted,rsDraft"}};
  for (const auto& row : table) {
    EXPECT_EQ(SetToString(t, row.bits), row.text);
    EXPECT_EQ(SetToString(t, row.bits, true), std::string("[") + row.text + "]");
    EXPECT_EQ(StringToSet(t, row.text), row.bits);
    EXPECT_EQ(StringToSet(t, std::string("[") + row.text + "]"), row.bits);
  }
  EXPECT_EQ(StringToSet(t, "[ rsDraft , RSACTIVE ]"), 0b101u);
  EXPECT_THROW(StringToSet(t, "[rsActive, rsGone]"), EPropertyConvertError);

  TRecordStatuses s{rsDeleted};
  s.Include(rsDraft);
  EXPECT_EQ(SetToString(t, s.Bits()), "rsDeleted,rsDraft");
}

TEST(ReflectionNames, UnknownNameThroughAPropertyRaises) {
  TFoo foo;
  const TPropInfo* color = foo.ClassType()->FindProperty("Color");
  EXPECT_THROW(SetEnumProp(&foo, color, "tcPurple"), EPropertyConvertError);
  EXPECT_EQ(foo.FColor, tcGreen);
  const TPropInfo* colors = foo.ClassType()->FindProperty("Colors");
  EXPECT_THROW(SetSetProp(&foo, colors, "[tcRed,tcPurple]"), EPropertyConvertError);
  EXPECT_EQ(foo.FColors.Bits(), 1u);
}

TEST(ReflectionNames, WideStringConversions) {
  EXPECT_EQ(WideToUtf8(Utf8ToWide("a\xD0\x96\xF0\x9F\x98\x80")), "a\xD0\x96\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80").size(), 2u);
  EXPECT_EQ(Utf8ToWide("\xFF"), u"\uFFFD");
}

}  // namespace
}  // namespace vq::test

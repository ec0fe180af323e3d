#include "rtl/variant.h"

#include <gtest/gtest.h>

#include <functional>

#include "rtl/datetime.h"

namespace vq::test {
namespace {

TEST(Variant, ConversionsTable) {
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // banker's rounding
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(Currency{25000}).AsInt64(), 2);
  EXPECT_EQ(Variant(Currency{-35000}).AsInt64(), -4);
  EXPECT_EQ(Variant("42").AsInt64(), 42);
  EXPECT_DOUBLE_EQ(Variant("2.25").AsDouble(), 2.25);
  EXPECT_EQ(Variant(int64_t{1} << 40).AsString(), "1099511627776");
  EXPECT_EQ(Variant(Currency{12345000}).AsString(), "1234.5");
  EXPECT_EQ(Variant(false).AsString(), "False");
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_EQ(Variant(1.25).AsCurrency().Value, 12500);
  EXPECT_EQ(Variant::FromDate(0.5).AsString(), DateTimeToStr(TDateTime(0.5)));
  EXPECT_EQ(VarAsType(Variant("7"), varInteger).VarType(), varInteger);
  EXPECT_EQ(VarToStr(Null()), "");
}

TEST(Variant, FailedConversionsNameBothTypes) {
  struct Case {
    std::function<void()> convert;
    const char* message;
  } cases[] = {
      {[] { Variant::Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)"},
      {[] { Variant("abc").AsInt64(); }, "Could not convert variant of type (String) into type (Int64)"},
      {[] { Variant("abc").AsDouble(); }, "Could not convert variant of type (String) into type (Double)"},
      {[] { Variant::Null().AsString(); }, "Could not convert variant of type (Null) into type (String)"},
      {[] { Variant("x").AsBoolean(); }, "Could not convert variant of type (String) into type (Boolean)"},
      {[] { Variant("x").AsDate(); }, "Could not convert variant of type (String) into type (Date)"},
  };
  for (const Case& c : cases) {
    try {
      c.convert();
      ADD_FAILURE() << c.message;
    } catch (const EVariantTypeCastError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantOverflowError);
}

TEST(Variant, Comparisons) {
  EXPECT_TRUE(Variant(1) == Variant(int64_t{1}));
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant(2) < Variant(2.5));
  EXPECT_TRUE(Variant("10") == Variant(10));
  EXPECT_TRUE(Variant("abc") < Variant("abd"));
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant() == Variant(""));
  EXPECT_TRUE(Null() == Null());
  EXPECT_FALSE(Null() == Variant(0));
  EXPECT_EQ(VarCompareValue(Null(), Variant(0)), vrNotEqual);
  EXPECT_TRUE(Null() < Variant(-5));
  EXPECT_THROW((void)(Variant("x") < Variant(1)), EVariantTypeCastError);
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
}

}  // namespace
}  // namespace vq::test

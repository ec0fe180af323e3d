#include "rtl/sysutils.h"

#include <gtest/gtest.h>

namespace vq::test {
namespace {

VQ_DECLARE_EXCEPTION(ETestError, Exception);

TEST(Exception, CarriesMessageAndClassNameThroughBaseReference) {
  try {
    throw ETestError("bad thing");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "bad thing");
    EXPECT_STREQ(e.what(), "bad thing");
    EXPECT_STREQ(e.ClassName(), "ETestError");
  }
}

}  // namespace
}  // namespace vq::test

#include <cstdint>
#include <limits>

#include "rtl/checkedint.h"

namespace vq::test {
namespace {

TEST(Exception, DescendantsReportTheirOwnNamesAndCatchAsTheirBases) {
  try {
    throw EFOpenError("x");
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.ClassName(), "EFOpenError");
  }
  try {
    throw EStringListError("y");
  } catch (const EListError& e) {
    EXPECT_STREQ(e.ClassName(), "EStringListError");
  }
  EXPECT_THROW(Abort(), EAbort);
}

TEST(Exception, AssertionCarriesFileAndLine) {
  try {
    AssertFailed("SortColl: bad index", "STANDART/SortColl", 412);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "SortColl: bad index (STANDART/SortColl, line 412)");
    EXPECT_EQ(e.FileName(), "STANDART/SortColl");
    EXPECT_EQ(e.LineNumber(), 412);
    EXPECT_STREQ(e.ClassName(), "EAssertionFailed");
  }
}

TEST(CheckedInt, Int64OverflowRaisesAndLimitsPass) {
  constexpr int64_t max = std::numeric_limits<int64_t>::max();
  constexpr int64_t min = std::numeric_limits<int64_t>::min();
  EXPECT_THROW(CheckedAdd(max, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(min, 1), EIntOverflow);
  EXPECT_THROW(CheckedMul(max / 2 + 1, 2), EIntOverflow);
  EXPECT_THROW(CheckedMul(min, -1), EIntOverflow);
  EXPECT_THROW(CheckedNeg(min), EIntOverflow);
  EXPECT_EQ(CheckedAdd(max - 1, 1), max);
  EXPECT_EQ(CheckedSub(min + 1, 1), min);
  EXPECT_EQ(CheckedNeg(-max), max);
  EXPECT_EQ(CheckedMul(int64_t{-3037000499}, 3037000499), int64_t{-9223372030926249001});
  try {
    CheckedAdd(max, 1);
  } catch (const EIntError& e) {
    EXPECT_STREQ(e.ClassName(), "EIntOverflow");
    EXPECT_EQ(e.Message(), "Integer overflow");
  }
}

TEST(CheckedInt, Int32OverflowRaisesAndRangeCheckNarrows) {
  EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(INT32_MIN, 1), EIntOverflow);
  EXPECT_THROW(CheckedMul(65536, 32768), EIntOverflow);
  EXPECT_THROW(CheckedNeg(INT32_MIN), EIntOverflow);
  EXPECT_EQ(CheckedMul(65535, 32768), 2147450880);
  EXPECT_EQ(RangeCheckInt32(-2147483648LL), INT32_MIN);
  EXPECT_THROW(RangeCheckInt32(int64_t{1} << 31), ERangeError);
}

TEST(Conversions, IntegerTextTable) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},           {"-17", true, -17},
      {"+5", true, 5},          {" 12", true, 12},
      {"12 ", false, 0},        {"", false, 0},
      {"-", false, 0},          {"$FF", true, 255},
      {"0x10", true, 16},       {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
      {"1e3", false, 0},        {"$FFFFFFFF", true, -1},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", -1), -1);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

TEST(Conversions, FloatTextUsesSettingsSeparator) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(2.5, fs), "2,5");
  EXPECT_DOUBLE_EQ(StrToFloat("2,5", fs), 2.5);
  EXPECT_THROW(StrToFloat("2.5", fs), EConvertError);
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {0.1, "0.1"},
               {-2.5, "-2.5"},
               {1e20, "1E20"},
               {1.5e-7, "1.5E-7"},
               {0.0001, "0.0001"},
               {123456789012345.0, "123456789012345"},
               {1234567890123456.0, "1.23456789012346E15"},
               {1.0 / 3, "0.333333333333333"}};
  TFormatSettings dot;
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value, dot), c.text);
}

// Fixed text rounds to the significant digits as well as to the decimals,
// and turns general when the integer part outgrows the precision.
TEST(Conversions, FixedFloatTextKeepsItsPrecision) {
  struct Case {
    double value;
    int precision, digits;
    const char* text;
  } cases[] = {{12.5, 8, 2, "12.50"},
               {0, 8, 2, "0.00"},
               {-0.001, 8, 2, "0.00"},
               {-3.456, 8, 2, "-3.46"},
               {123456.789, 8, 2, "123456.79"},
               {1234567.891, 8, 2, "1234567.90"},
               {-1234567.891, 8, 2, "-1234567.90"},
               {12345678.9, 8, 2, "12345679.00"},
               {99999999.7, 8, 2, "1E8"},
               {123456789012.0, 8, 2, "1.2345679E11"},
               {0.000123456789, 4, 8, "0.00012350"},
               {7.25, 8, 0, "7"}};
  TFormatSettings dot;
  for (const Case& c : cases) EXPECT_EQ(FloatToStrFixed(c.value, c.precision, c.digits, dot), c.text) << c.value;
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStrFixed(2.5, 8, 2, comma), "2,50");
}

TEST(Conversions, CaseAndQuotes) {
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("Config", "CONFIG"));
  EXPECT_FALSE(SameText("Config", "CONFIGX"));
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  size_t pos = 0;
  EXPECT_EQ(AnsiExtractQuotedStr("\"a\"\"b\",c", pos, '"'), "a\"b");
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
}

}  // namespace
}  // namespace vq::test

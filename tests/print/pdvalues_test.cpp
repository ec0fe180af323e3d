#include "print/pdvalues.h"

#include <gtest/gtest.h>

#include <bit>

#include "rtl/datetime.h"
#include "rtl/streams.h"

namespace vq {
namespace {

// Keeps the process-wide settings as the test found them.
class PDValues : public ::testing::Test {
 protected:
  void SetUp() override { SaveFormatSettings(saved_); }
  void TearDown() override { RestoreFormatSettings(saved_); }
  TFormatSettings saved_;
};

VarType FracVar(double x) { return VarFromFloat(x); }

TEST_F(PDValues, ParseVarGuessesTheType) {
  struct Case {
    const char* text;
    TPDVarType type;
    int64_t value;
    const char* str;
  } cases[] = {
      {"12", TPDVarType::vtInteger, 12, ""},
      {"12.5", TPDVarType::vtFrac, 12500000, ""},
      {"-3", TPDVarType::vtInteger, -3, ""},
      {"1-2", TPDVarType::vtString, 0, "1-2"},
      {"1.2.3", TPDVarType::vtString, 0, "1.2.3"},
      {"VNULL", TPDVarType::vtNone, 0, ""},
      {"True", TPDVarType::vtBoolean, 1, ""},
      {"false", TPDVarType::vtBoolean, 0, ""},
      {"", TPDVarType::vtNone, 0, ""},
      {"-0.25", TPDVarType::vtFrac, -250000, ""},
      {"abc", TPDVarType::vtString, 0, "abc"},
      {"+7", TPDVarType::vtInteger, 7, ""},
  };
  for (const Case& c : cases) {
    VarType v = ParseVar(c.text);
    EXPECT_EQ(v.Type, c.type) << c.text;
    EXPECT_EQ(v.Value, c.value) << c.text;
    EXPECT_EQ(v.Text, c.str) << c.text;
  }
  for (const char* signsOnly : {"-", "+-", "--"}) EXPECT_THROW(ParseVar(signsOnly), EConvertError) << signsOnly;
}

TEST_F(PDValues, ParseVarUsesTheLocaleSeparator) {
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = ' ';
  EXPECT_EQ(ParseVar("3,25").Value, 3250000);
  EXPECT_EQ(ParseVar("3.25").Value, 3250000);  // "." still read while it is no thousand separator
  EXPECT_EQ(ParseVar("3,2,5").Type, TPDVarType::vtString);
}

TEST_F(PDValues, StrToFracTruncatesAndKeepsTheSign) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"1.5", 1500000}, {"-1.5", -1500000}, {"-0.25", -250000}, {"2.1234567", 2123456}, {"42", 42000000},
      {"x", 0},         {"1.x", 1000000},   {".5", 500000},     {" 3.25 ", 3250000},    {"-0.000001", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToFrac(c.text), c.value) << c.text;
  EXPECT_THROW(StrToFrac("9223372036855"), EIntOverflow);
  EXPECT_THROW(StrToFrac("9223372036854.9"), EIntOverflow);
}

TEST_F(PDValues, StrToFracReadsTheCommaLocale) {
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  EXPECT_EQ(StrToFrac("1,5"), 1500000);
  EXPECT_EQ(StrToFrac("1.5"), 0);  // "." is the thousand separator there: not a number
}

TEST_F(PDValues, IsNumberTextRefusesOtherSpellingsOfZero) {
  EXPECT_TRUE(IsNumberText("0"));
  EXPECT_TRUE(IsNumberText("0.0"));
  EXPECT_TRUE(IsNumberText("12.5"));
  EXPECT_FALSE(IsNumberText("0.00"));
  EXPECT_FALSE(IsNumberText("abc"));
}

TEST_F(PDValues, ConversionsFollowTheTypeTable) {
  const VarType dt = VarFromMs(MsPerDay * 3 / 2);  // a day and a half
  EXPECT_EQ(VarToInt64(FracVar(-2.7)), -2);
  EXPECT_EQ(VarToInt64(dt), 1);
  EXPECT_EQ(VarToInt64(VarFromStr("")), 0);
  EXPECT_THROW(VarToInt64(VarFromStr("x")), EConvertError);
  EXPECT_EQ(VarToFrac(VarFromInt(3)), 3000000);
  EXPECT_EQ(VarToFrac(dt), 1500000);
  EXPECT_EQ(VarToFrac(VarFromStr("junk")), 0);
  EXPECT_EQ(VarToFrac(VarFromInt(INT64_MAX)), 0);  // overflow answers 0
  EXPECT_EQ(VarToMs(FracVar(0.5)), MsPerDay / 2);
  EXPECT_EQ(VarToMs(VarFromInt(5)), 0);
  EXPECT_DOUBLE_EQ(VarToFloat(FracVar(2.25)), 2.25);
  EXPECT_TRUE(VarToBool(VarFromStr("yes")));
  EXPECT_FALSE(VarToBool(VarFromStr("0")));
  EXPECT_FALSE(VarToBool(VarFromStr("FaLsE")));
  EXPECT_FALSE(VarToBool(NullVar()));
  EXPECT_EQ(VarToFrac(VarFromMs(216)), 2);  // 2.5 millionths of a day: halves to even
  EXPECT_EQ(VarToFrac(VarFromMs(648)), 8);
  EXPECT_THROW(VarFromFloat(1e20), EIntOverflow);
}

TEST_F(PDValues, VarToTextByType) {
  VarType bad;
  bad.Type = static_cast<TPDVarType>(42);
  VarType dbl{std::bit_cast<int64_t>(0.1), {}, TPDVarType::vtFloat};
  struct Case {
    VarType v;
    const char* text;
  } cases[] = {
      {NullVar(), ""},
      {VarFromInt(-17), "-17"},
      {VarFromBool(true), "True"},
      {FracVar(12.5), "12.50"},
      {FracVar(3.333333), "3.3333"},
      {FracVar(-0.126), "-0.126"},
      {dbl, "0.1"},
      {bad, "Error!"},
      {VarFromStr("x"), "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarToText(c.v), c.text) << c.text;
}

TEST_F(PDValues, FormatVarWithNamedFormatsAndMasks) {
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = ',';
  FormatSettings().ShortDateFormat = "dd.mm.yyyy";
  FormatSettings().LongTimeFormat = "hh:nn:ss";
  const VarType midnight = VarFromDateTime(EncodeDate(2024, 3, 5));
  const VarType noon = VarFromDateTime(EncodeDateTime(2024, 3, 5, 12, 30, 0, 0));
  struct Case {
    VarType v;
    const char* format;
    const char* text;
  } cases[] = {
      {FracVar(-12.5), "Unsigned", "12.50"},
      {FracVar(-12.5), "0.00", "-12.50"},
      {FracVar(1234567.891), "#,##0.00", "1,234,567.89"},
      {FracVar(0.005), "0.00", "0.01"},  // half away from zero
      {FracVar(-0.005), "0.00", "-0.01"},
      {FracVar(-0.004), "0.00", "0.00"},  // rounds to zero: no sign
      {FracVar(2.5), "0", "3"},
      {FracVar(7), "#.##", "7"},
      {FracVar(0.5), "#.##", ".5"},
      {FracVar(42), "'Sum: '0.00", "Sum: 42.00"},
      {FracVar(0), "0.00;(0.00);'nil'", "nil"},
      {FracVar(-3), "0.00;(0.00)", "(3.00)"},
      {FracVar(123), "0000", "0123"},
      {VarFromInt(1234), "0,000.00", "1,234.00"},
      {VarFromInt(1234), "#,##0.00", "#,##0.00"},  // "#" sends an integer to Format
      {VarFromInt(7), "%.3d", "007"},
      {VarFromInt(7), "", "7"},
      {VarFromStr("ab"), "[%s]", "[ab]"},
      {midnight, "", "05.03.2024"},
      {noon, "", "05.03.2024 12:30:00"},
      {noon, "yyyy-mm-dd", "2024-03-05"},
      {noon, "Date", "05.03.2024"},
      {VarFromMs(0), "Date", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatVar(c.v, c.format), c.text) << c.format << " -> " << c.text;
}

TEST_F(PDValues, PDFormatFloatUsesFifteenDigitsAndCapsTheMask) {
  EXPECT_EQ(PDFormatFloat("0.00", 2.675), "2.68");
  EXPECT_EQ(PDFormatFloat("#,##0.0", -1234.56), "-1,234.6");
  EXPECT_EQ(PDFormatFloat("0.000", 1e-4), "0.000");
  EXPECT_EQ(PDFormatFloat(std::string(225, '0'), 1.0), "Error!");
  EXPECT_EQ(PDFormatFloat(std::string(224, '0'), 1.0), std::string(223, '0') + "1");
}

TEST_F(PDValues, ArithmeticOperators) {
  struct Case {
    VarType l, r;
    uint8_t op;
    TPDVarType type;
    int64_t value;
    const char* text;
  } cases[] = {
      {VarFromInt(2), VarFromInt(3), opAdd, TPDVarType::vtInteger, 5, ""},
      {VarFromStr("a"), VarFromInt(1), opAdd, TPDVarType::vtString, 0, "a1"},
      {VarFromInt(2), FracVar(0.5), opAdd, TPDVarType::vtFrac, 2500000, ""},
      {VarFromBool(false), VarFromBool(true), opAdd, TPDVarType::vtBoolean, 1, ""},
      {VarFromStr("a"), VarFromStr("b"), opSub, TPDVarType::vtNone, 0, ""},
      {FracVar(1.5), FracVar(2.5), opMul, TPDVarType::vtFrac, 3750000, ""},
      {FracVar(-1.5), FracVar(2.5), opMul, TPDVarType::vtFrac, -3750000, ""},
      {VarFromInt(10), VarFromInt(3), opDiv, TPDVarType::vtNone, 0, ""},
      {FracVar(10), FracVar(3), opDiv, TPDVarType::vtFrac, 3333333, ""},
      {FracVar(10), FracVar(0.00005), opDiv, TPDVarType::vtNone, 0, ""},
      {FracVar(10), FracVar(0.0001), opDiv, TPDVarType::vtFrac, 100000000000, ""},
      {FracVar(10), FracVar(0), opDiv, TPDVarType::vtNone, 0, ""},
      {FracVar(2.5), NullVar(), opRound, TPDVarType::vtFrac, 3000000, ""},
      {FracVar(2.75), NullVar(), opFrac, TPDVarType::vtFrac, 750000, ""},
      {FracVar(-2.75), NullVar(), opFrac, TPDVarType::vtFrac, -750000, ""},
      {VarFromInt(7), NullVar(), opFrac, TPDVarType::vtNone, 0, ""},
      {VarFromInt(7), FracVar(1), opRound, TPDVarType::vtFrac, 7000000, ""},
      {FracVar(-2.7), NullVar(), opInt, TPDVarType::vtInteger, -2, ""},
      {VarFromInt(5), NullVar(), opAbs, TPDVarType::vtInteger, -5, ""},  // negates: stored layouts rely on it
      {VarFromInt(-5), NullVar(), opAbs, TPDVarType::vtInteger, 5, ""},
      {VarFromInt(0), NullVar(), opNot, TPDVarType::vtInteger, -1, ""},
      {VarFromBool(true), NullVar(), opNot, TPDVarType::vtBoolean, 0, ""},
      {VarFromStr("x"), NullVar(), opNot, TPDVarType::vtNone, 0, ""},
      {VarFromInt(1), VarFromInt(1), 0, TPDVarType::vtNone, 0, ""},
      {VarFromInt(1), VarFromInt(1), 16, TPDVarType::vtNone, 0, ""},
  };
  for (const Case& c : cases) {
    VarType v = OperateVar(c.l, c.r, c.op);
    SCOPED_TRACE(std::string(OperatorText(c.op)) + " " + VarToText(c.l) + " " + VarToText(c.r));
    EXPECT_EQ(v.Type, c.type);
    EXPECT_EQ(v.Value, c.value);
    EXPECT_EQ(v.Text, c.text);
  }
  // "2+3*4" evaluated left to right by the expression layer is (2+3)*4.
  EXPECT_EQ(OperateVar(OperateVar(VarFromInt(2), VarFromInt(3), opAdd), VarFromInt(4), opMul).Value, 20);
}

TEST_F(PDValues, DateTimeArithmetic) {
  VarType a = VarFromDateTime(EncodeDate(2024, 1, 1));
  VarType b = VarFromDateTime(TDateTime(1.5));
  EXPECT_EQ(OperateVar(a, b, opAdd).Value, a.Value + MsPerDay * 3 / 2);
  EXPECT_EQ(OperateVar(a, b, opSub).Value, a.Value - MsPerDay * 3 / 2);
  EXPECT_EQ(OperateVar(a, VarFromInt(1), opDiv).Type, TPDVarType::vtNone);
}

TEST_F(PDValues, OverflowRaisesForSumsDifferencesProductsAndQuotients) {
  const VarType big = VarFromInt(INT64_MAX), small = VarFromInt(INT64_MIN);
  const VarType bigFrac = VarFromFrac(INT64_MAX);
  EXPECT_THROW(OperateVar(big, VarFromInt(1), opAdd), EIntOverflow);
  EXPECT_THROW(OperateVar(small, VarFromInt(1), opSub), EIntOverflow);
  EXPECT_THROW(OperateVar(small, NullVar(), opAbs), EIntOverflow);
  EXPECT_THROW(OperateVar(big, VarFromInt(2), opMul), EIntOverflow);
  EXPECT_THROW(OperateVar(bigFrac, FracVar(2), opMul), EIntOverflow);
  EXPECT_THROW(OperateVar(bigFrac, FracVar(0.5), opDiv), EIntOverflow);
  EXPECT_THROW(OperateVar(VarFromFrac(INT64_MIN), FracVar(1), opSub), EIntOverflow);
  // A product whose two-step intermediate would overflow but whose result fits.
  EXPECT_EQ(OperateVar(FracVar(9000000), FracVar(0.5), opMul).Value, 4500000000000);
}

TEST_F(PDValues, ComparisonsAndEquality) {
  struct Case {
    VarType l, r;
    uint8_t op;
    TPDVarType type;
    int64_t value;
  } cases[] = {
      {VarFromStr("abc"), VarFromStr("ABD"), opLess, TPDVarType::vtBoolean, 1},
      {VarFromStr("b"), VarFromStr("A"), opGreater, TPDVarType::vtBoolean, 1},
      {VarFromInt(3), FracVar(2.5), opGreater, TPDVarType::vtBoolean, 1},
      {VarFromBool(true), VarFromBool(false), opGreater, TPDVarType::vtNone, 0},
      {VarFromBool(true), VarFromBool(false), opGreaterEq, TPDVarType::vtBoolean, 1},
      {VarFromBool(false), VarFromBool(true), opLessEq, TPDVarType::vtBoolean, 1},
      {VarFromInt(2), VarFromInt(3), opGreaterEq, TPDVarType::vtBoolean, 0},
      {VarFromInt(3), VarFromInt(3), opLessEq, TPDVarType::vtBoolean, 1},
      {VarFromStr("5"), VarFromInt(5), opEqual, TPDVarType::vtBoolean, 1},
      {VarFromStr("abc"), VarFromStr("ABC"), opEqual, TPDVarType::vtBoolean, 1},
      {VarFromStr("abc"), VarFromBool(true), opEqual, TPDVarType::vtBoolean, 0},
      {VarFromStr("abc"), VarFromBool(true), opNotEqual, TPDVarType::vtBoolean, 1},
      {VarFromInt(2), FracVar(2), opEqual, TPDVarType::vtBoolean, 1},
      {VarFromStr("x"), VarFromStr("y"), opEqual, TPDVarType::vtBoolean, 0},
      {VarFromMs(MsPerDay), FracVar(1), opEqual, TPDVarType::vtBoolean, 1},
  };
  for (const Case& c : cases) {
    VarType v = OperateVar(c.l, c.r, c.op);
    SCOPED_TRACE(VarToText(c.l) + " " + std::string(OperatorText(c.op)) + " " + VarToText(c.r));
    EXPECT_EQ(v.Type, c.type);
    EXPECT_EQ(v.Value, c.value);
  }
}

TEST_F(PDValues, StrToVarOfTypeTable) {
  EXPECT_EQ(StrToVarOfType("7", TPDVarType::vtInteger).Value, 7);
  EXPECT_EQ(StrToVarOfType("0", TPDVarType::vtInteger).Type, TPDVarType::vtInteger);
  EXPECT_EQ(StrToVarOfType("1.5", TPDVarType::vtInteger).Type, TPDVarType::vtFrac);
  EXPECT_EQ(StrToVarOfType("abc", TPDVarType::vtInteger).Type, TPDVarType::vtString);
  EXPECT_EQ(StrToVarOfType("2.5", TPDVarType::vtFloat).Value, 2500000);
  EXPECT_EQ(StrToVarOfType("", TPDVarType::vtBoolean).Value, 1);
  EXPECT_EQ(StrToVarOfType("0", TPDVarType::vtBoolean).Value, 0);
  EXPECT_EQ(StrToVarOfType("20240229", TPDVarType::vtDateTime).Value, VarFromDateTime(EncodeDate(2024, 2, 29)).Value);
  EXPECT_THROW(StrToVarOfType("20230229", TPDVarType::vtDateTime), EConvertError);
  EXPECT_EQ(StrToVarOfType("x", static_cast<TPDVarType>(9)).Text, "Error!");
  EXPECT_EQ(StrToVarOfType("x", TPDVarType::vtNone).Type, TPDVarType::vtNone);
}

TEST_F(PDValues, StreamFormRoundTripsIntegersOfEveryWidth) {
  const std::string longText(300, 'q');
  struct Case {
    VarType in;
    TPDVarType type;
    int64_t value;
    std::string text;
    size_t bytes;
  } cases[] = {
      // Wider than 32 bits: 8 bytes under their own type, read back whole.
      {VarFromInt(5000000000), TPDVarType::vtInteger, 5000000000, "", 9},
      {VarFromInt(int64_t(INT32_MAX) + 1), TPDVarType::vtInteger, int64_t(INT32_MAX) + 1, "", 9},
      {VarFromInt(int64_t(INT32_MIN) - 1), TPDVarType::vtInteger, int64_t(INT32_MIN) - 1, "", 9},
      {VarFromInt(INT64_MIN), TPDVarType::vtInteger, INT64_MIN, "", 9},
      // Within 32 bits: the 4-byte form stored texts use.
      {VarFromInt(-2), TPDVarType::vtInteger, -2, "", 5},
      {VarFromInt(INT32_MAX), TPDVarType::vtInteger, INT32_MAX, "", 5},
      {VarFromInt(INT32_MIN), TPDVarType::vtInteger, INT32_MIN, "", 5},
      {VarFromStr(longText), TPDVarType::vtString, 0, longText, 305},
      {VarFromStr(std::string(255, 'a')), TPDVarType::vtString, 0, std::string(255, 'a'), 257},
      {FracVar(-1.25), TPDVarType::vtFrac, -1250000, "", 9},
      {VarFromMs(123456789012), TPDVarType::vtDateTime, 123456789012, "", 9},
      {VarFromBool(true), TPDVarType::vtBoolean, 1, "", 2},
      {NullVar(), TPDVarType::vtNone, 0, "", 1},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    WriteVar(s, c.in);
    EXPECT_EQ(static_cast<size_t>(s.Size()), c.bytes);
    s.SetPosition(0);
    VarType out = ReadVar(s);
    EXPECT_EQ(out.Type, c.type);
    EXPECT_EQ(out.Value, c.value);
    EXPECT_EQ(out.Text, c.text);
  }
}

TEST_F(PDValues, ReadVarReadsTheStoredFourByteIntegerForm) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t value;
  } cases[] = {
      {{2, 0x00, 0xF2, 0x05, 0x2A}, 0x2A05F200},
      {{2, 0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {{8, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0, 0, 0}, 0x12A05F200},
  };
  for (const Case& c : cases) {
    TBytesStream s(c.bytes);
    VarType out = ReadVar(s);
    EXPECT_EQ(out.Type, TPDVarType::vtInteger);
    EXPECT_EQ(out.Value, c.value);
    EXPECT_EQ(s.Position(), s.Size());
  }
}

TEST_F(PDValues, ReadVarRefusesBadStreams) {
  const std::vector<std::vector<uint8_t>> bad = {
      {9},                               // unknown type
      {2, 1, 2},                         // short integer
      {8, 1, 2, 3, 4, 5},                // short wide integer
      {7, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},  // long string longer than the stream
      {1, 5, 'a'},                       // short string longer than the stream
      {},
  };
  for (const auto& bytes : bad) {
    TBytesStream s(bytes);
    EXPECT_THROW(ReadVar(s), EReadError);
  }
}

TEST_F(PDValues, NamesOfTypesAndOperators) {
  EXPECT_EQ(VarTypeName(TPDVarType::vtInteger), "int64");
  EXPECT_EQ(VarTypeName(TPDVarType::vtFrac), "double");
  EXPECT_EQ(VarTypeName(TPDVarType::vtLongString), "**LongString");
  EXPECT_EQ(OperatorText(opGreater), ">");
  EXPECT_EQ(OperatorText(opNotEqual), "<>");
  EXPECT_EQ(OperatorText(opNot), "not");
  EXPECT_EQ(OperatorText(200), "");
}

}  // namespace
}  // namespace vq

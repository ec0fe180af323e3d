#include "core/values/fixedfmt.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

// Sets the process separators for one test and restores them.
class Separators {
 public:
  Separators(char decimal, char thousand) : saved_(FormatSettings()) {
    FormatSettings().DecimalSeparator = decimal;
    FormatSettings().ThousandSeparator = thousand;
  }
  ~Separators() { FormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

TEST(FixedToStr, DecimalsFollowTheMoneyRule) {
  Separators dot('.', ',');
  struct Case {
    int64_t value;
    int d;
    TMoneyRoundRule rule;
    const char* text;
  };
  const Case cases[] = {
      {-5, 2, rr1Cent, "-0.05"},    {1250, 2, rr1Cent, "12.50"},  {1200, 2, rr1Cent, "12.00"},
      {1250, 2, rr10Cents, "12.5"}, {1200, 2, rr10Cents, "12.0"}, {1250, 2, rr1Ruble, "12.5"},
      {1200, 2, rr1Ruble, "12"},    {1500, 3, rr1Ruble, "1.500"}, {1000, 3, rr1Ruble, "1"},
      {1000, 3, rr1Cent, "1.000"},  {7, 0, rr1Cent, "7"},         {0, 2, rr5Cents, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedToStr(c.value, c.d, false, c.rule), c.text) << c.value;
  EXPECT_EQ(FixedToStr(123456789, 2, true, rr1Cent), "1,234,567.89");
  EXPECT_THROW(FixedToStr(INT64_MIN, 2, false, rr1Cent), EIntOverflow);
}

TEST(FixedToStr, LocalSeparators) {
  Separators comma(',', ' ');
  EXPECT_EQ(FixedToStr(123456789, 2, true, rr1Cent), "1 234 567,89");
  EXPECT_EQ(MoneyToStr(-100, false, rr1Cent), "-1,00");
  EXPECT_EQ(IntToStrSep(100, true), "100");
  EXPECT_EQ(IntToStrSep(1000, true), "1 000");
}

TEST(StrToFixedPoint, SeparatorsAndRounding) {
  {
    Separators dot('.', ',');
    struct Case {
      const char* text;
      int d;
      int64_t value;
    };
    const Case cases[] = {
        {"1,005", 2, 101},   {"-0.5", 2, -50},  {"12", 2, 1200}, {"", 2, 0},     {"1.5", 3, 1500},
        {"-1.005", 2, -101}, {"1.004", 2, 100}, {"3.", 2, 300},  {".25", 2, 25}, {" 1.5", 2, 150},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToFixedPoint(c.text, c.d), c.value) << c.text;
    EXPECT_EQ(StrToFixedPointAbs("-2.5", 1), 25);
  }
  {
    Separators comma(',', ' ');
    EXPECT_EQ(StrToFixedPoint("1 234,5", 2), 123450);
    EXPECT_EQ(StrToFixedPoint("1.5", 2), 150);  // a typed dot still splits
  }
  {
    Separators apostrophe('.', '\'');
    EXPECT_EQ(StrToFixedPoint("1'234.56", 2), 123456);
  }
}

TEST(StrToFixedPoint, BadTextRaisesConversionErrors) {
  Separators dot('.', ',');
  try {
    StrToFixedPoint("abc.5", 2);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc.5' is not a valid floating point value");
  }
  try {
    StrToFixedPoint("1.-5", 2);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'-5' is not a valid integer value");
  }
  EXPECT_THROW(StrToFixedPoint("1.1234567890123456789", 2), EConvertError);
  EXPECT_THROW(StrToFixedPoint("99999999999999999", 4), EIntOverflow);
}

TEST(FixedFmt, SmallHelpers) {
  EXPECT_EQ(DecimalScale(-1), 0);
  EXPECT_EQ(DecimalScale(3), 1000);
  EXPECT_THROW(DecimalScale(19), EIntOverflow);
  EXPECT_EQ(SignificantDecimals(3, 1500), 1);
  EXPECT_EQ(SignificantDecimals(3, 1000), 0);
  EXPECT_EQ(RoundToDecimalStep(2, 150), 200);
  EXPECT_EQ(RoundToDecimalStep(2, -150), -200);
  EXPECT_DOUBLE_EQ(FixedToDouble(2, 1234), 12.34);
}

TEST(QuantityToStr, LevelsAndAlignment) {
  Separators dot('.', ',');
  struct Case {
    int level;
    bool dotForInt;
    int64_t q;
    const char* text;
  };
  const Case cases[] = {
      {0, false, 1500, "1.5  "},   {0, true, 2000, "2.   "},  {0, false, 2000, "2    "}, {4, false, 1300, "1.500"},
      {0, false, -1500, "-1.5  "}, {0, false, 1234, "1.234"}, {2, false, 1250, "1.25 "}, {4, false, 1800, "2.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuantityToStr(c.level, c.dotForInt, c.q), c.text) << c.q;
}

TEST(MoneyArithmetic, PriceTimesQuantityAndPercent) {
  EXPECT_EQ(MulPriceByQuantity(1234, 1500, rrMath), 1851);
  EXPECT_EQ(MulPriceByQuantity(INT64_MAX, 1500, rrMath), 0);
  EXPECT_EQ(PercentOfSum(1005, 333, rrAllDown), 33);
  EXPECT_EQ(PercentOfSum(1005, 333, rrAllUp), 34);
  EXPECT_EQ(PercentRatio(0, 0), 0);
  EXPECT_EQ(PercentRatio(50, 200), 2500);
  EXPECT_THROW(PercentRatio(INT64_C(1) << 40, 1), Exception);
  EXPECT_EQ(MulQuantity(1500, 2000), 3000);
  EXPECT_EQ(DivQuantity(1000, 3000), 333);
}

TEST(MoneyArithmetic, MulDivFixedFallsBackWhenTooLarge) {
  EXPECT_EQ(MulDivMoney(1000, 1, 3, rrMath), 333);
  EXPECT_EQ(MulDivMoney(0, 1, 0, rrMath), 0);
  EXPECT_EQ(MulDivMoney(777, 5, 5, rrMath), 777);
  // The exact way overflows at 6 decimals; the natural quotient 2/3 is then
  // cut to the digits that fit beside the amount (0.667).
  EXPECT_EQ(MulDivFixed(2, 4, rrMath, 1234567890123456, 20000, 30000), 823456782712345);
  EXPECT_THROW(MulDivMoney(100, 1, 0, rrMath), eNumericException);
}

TEST(MoneyArithmetic, RatesAndSteps) {
  EXPECT_EQ(ConvertSumByRates(10000, 750000, 10000, rrMath), 750000);
  EXPECT_EQ(ConvertSumByRates(10000, -20000, 10000, rrMath), 5000);
  EXPECT_EQ(ConvertSumByRates(10000, 10000, -20000, rrMath), 20000);
  EXPECT_EQ(ConvertSumByRates(10000, -20000, -40000, rrMath), 20000);
  EXPECT_EQ(ConvertSumByRates(10000, 20000, -20000, rrMath), 40000);
  EXPECT_EQ(ConvertSumByRates(-10000, 750000, 10000, rrMath), -750000);
  EXPECT_EQ(ConvertSumByRates(100, 10000, 30000, rrAllUp), 34);
  EXPECT_EQ(ConvertSumByRates(-100, 10000, 30000, rrAllUp), -33);  // mirrored: toward plus infinity
  EXPECT_EQ(ConvertSumByRatesReverse(10000, 10000, 750000, rrMath), 750000);
  EXPECT_EQ(MoneyByRate(10000, 750000, rrMath), 750000);

  EXPECT_EQ(RoundMoneyToStep(1249, rr1Ruble, rrMath), 1200);
  EXPECT_EQ(RoundMoneyToStep(1249, rr1Ruble, rrAllUp), 1300);
  EXPECT_EQ(RoundMoneyToStep(-1249, rr1Ruble, rrAllUp), -1300);
  EXPECT_EQ(RoundMoneyToStepSigned(-1249, rr1Ruble, rrAllUp), -1200);
  EXPECT_EQ(RoundMoneyToStepSigned(1249, rr1Ruble, rrAllUp), 1300);
  EXPECT_EQ(RoundMoneyToStep(1275, rr50Cents, rrBank), 1300);
  EXPECT_EQ(ConvertSumByRatesToStep(1000, 10000, 30000, rrAllUp, rr10Cents), 340);
  EXPECT_EQ(MirroredRoundRule(rrHalfDown), rrMath);
}

TEST(TimeHelpers, MinutesStepsAndHours) {
  const TDateTime day = EncodeDate(2024, 5, 17);
  auto at = [&](int h, int m, int s, int ms) { return day + EncodeTime(h, m, s, ms).Value(); };
  EXPECT_EQ(DateTimeToMSecs(RoundToMinute(at(10, 0, 30, 0))), DateTimeToMSecs(at(10, 0, 0, 0)));
  EXPECT_EQ(DateTimeToMSecs(RoundToMinute(at(10, 0, 31, 0))), DateTimeToMSecs(at(10, 1, 0, 0)));
  EXPECT_EQ(DateTimeToMSecs(RoundToMinute(at(10, 0, 40, 0))), DateTimeToMSecs(at(10, 1, 0, 0)));
  EXPECT_EQ(DateTimeToMSecs(TruncToMinute(at(10, 0, 59, 999) + 0.5 / MSecsPerDay)), DateTimeToMSecs(at(10, 1, 0, 0)));
  EXPECT_EQ(DateTimeToMSecs(TruncToMinute(at(10, 0, 30, 0))), DateTimeToMSecs(at(10, 0, 0, 0)));
  EXPECT_EQ(HoursBetween(at(10, 40, 0, 0), at(9, 0, 0, 0)), 166);
  EXPECT_EQ(HoursBetween(at(9, 0, 0, 0), at(10, 40, 0, 0)), 0);
  EXPECT_EQ(SecondsOfDay(at(1, 2, 3, 400)), 3723);
  EXPECT_EQ(StartOfQuarter(at(1, 0, 0, 0)), EncodeDate(2024, 4, 1));
  EXPECT_EQ(DateTimeToMSecs(TruncToMSecStep(at(10, 7, 0, 0), 15 * 60000)), DateTimeToMSecs(at(10, 0, 0, 0)));
  EXPECT_EQ(DateTimeToMSecs(MSecsInStep(at(10, 7, 0, 0), 15 * 60000)), 7 * 60000);
  EXPECT_THROW(TruncToMSecStep(day, 0), EDivByZero);
  EXPECT_EQ(DateTimeToMSecs(TDateTime(0.5 / MSecsPerDay)), 0);  // half to even
  EXPECT_EQ(DateTimeToMSecs(TDateTime(1.5 / MSecsPerDay)), 2);
}

}  // namespace
}  // namespace vq::test

#include "check/checkmoney.h"

#include <gtest/gtest.h>

#include "domain/money/currencies.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(CheckMoney, LineAndFinalSums) {
  struct Case {
    int64_t price;     // 2 decimals
    int64_t quantity;  // 3 decimals
    TCheckRounding rounding;
    int64_t line;
    int64_t final;
  };
  const Case cases[] = {
      {199, 333, {rrMath, rr1Cent}, 66, 66},          // 1.99 x 0.333
      {199, 333, {rrMath, rr10Cents}, 66, 70},        // and at the 10-cent step
      {199, 333, {rrAllUp, rr10Cents}, 67, 70},       // up from 0.66267
      {199, 333, {rrAllDown, rr10Cents}, 66, 60},     //
      {-199, 333, {rrMath, rr10Cents}, -66, -70},     // mirrored: the magnitude rounds
      {-199, 333, {rrAllUp, rr10Cents}, -67, -70},    //
      {-199, 333, {rrAllDown, rr10Cents}, -66, -60},  //
      {250, 1500, {rrBank, rr1Ruble}, 375, 400},      // 3.75 to the ruble
      {125, 1000, {rrBank, rr50Cents}, 125, 100},     // a half to the even step
      {INT64_MAX, 2000, {rrMath, rr1Cent}, 0, 0},     // no price
  };
  for (const auto& c : cases) {
    const int64_t line = CheckLineSum(c.rounding, c.price, c.quantity);
    EXPECT_EQ(line, c.line) << c.price << " x " << c.quantity;
    EXPECT_EQ(CheckFinalSum(c.rounding, line), c.final) << c.price << " x " << c.quantity;
  }
}

TEST(CheckMoney, ConversionIntoTheBasicCurrency) {
  struct Case {
    int64_t original;  // 2 decimals
    int64_t dbKurs;    // 4 decimals
    int64_t basicRate;
    TCheckRounding basic;
    int64_t expected;
  };
  const Case cases[] = {
      {1000, 10000, 10000, {rrMath, rr1Cent}, 1000},       // 10.00 at 1.0000
      {1000, 25000, 10000, {rrMath, rr1Cent}, 2500},       // 10.00 at 2.5000
      {1234, 10001, 10000, {rrAllUp, rr1Cent}, 1234},      // 12.341234: down to the cent
      {1234, 10001, 10000, {rrAllUp, rr10Cents}, 1240},    // then up to the step
      {-1234, 10001, 10000, {rrAllUp, rr1Cent}, -1235},    // negatives: mirrored twice
      {-1234, 10001, 10000, {rrAllUp, rr10Cents}, -1230},  //
      {1000, 10000, 25000, {rrMath, rr1Cent}, 400},        // into a dearer basic currency
      {1000, -40000, 10000, {rrMath, rr1Cent}, 250},       // a negative rate is the inverse
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertToBasicSum(c.basic, c.original, c.dbKurs, c.basicRate), c.expected)
        << c.original << " at " << c.dbKurs;
}

TEST(CheckMoney, OverflowRaises) {
  const TCheckRounding cent;
  EXPECT_ANY_THROW(CheckLineSum(cent, INT64_MAX / 4, 1000000000));
  EXPECT_ANY_THROW(CheckFinalSum({rrAllUp, rr1000Rubles}, INT64_MAX - 5));
  EXPECT_ANY_THROW(ConvertToBasicSum(cent, INT64_MAX / 10, 1000000, 10000));
}

TEST(CheckMoney, RoundingComesFromTheCurrency) {
  const TCheckRounding none = RoundingOf(nullptr);
  EXPECT_EQ(none.Method, rrMath);
  EXPECT_EQ(none.Step, rr1Cent);
  TCurrency currency;
  currency.FRoundMethod = rrAllUp;
  currency.FRoundRule = rr10Cents;
  const TCheckRounding own = RoundingOf(&currency);
  EXPECT_EQ(own.Method, rrAllUp);
  EXPECT_EQ(own.Step, rr10Cents);
  EXPECT_EQ(CheckFinalSum(own, CheckLineSum(own, 199, 333)), 70);
}

}  // namespace
}  // namespace vq::test

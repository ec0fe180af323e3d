#include "core/values/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TNumeric Num(int64_t value, uint8_t decimals, TRoundRule rule = rrMath) {
  TNumeric n;
  n.Value = value;
  n.Decimals = decimals;
  n.RoundRule = rule;
  return n;
}

struct DivRoundCase {
  TRoundRule rule;
  int64_t dividend;
  int64_t divisor;
  int64_t expected;
};

TEST(DivRound, EveryRuleOnHalvesAndRemainders) {
  const DivRoundCase cases[] = {
      {rrMath, 25, 10, 3},
      {rrHalfDown, 25, 10, 2},
      {rrBank, 25, 10, 2},
      {rrAllUp, 25, 10, 3},
      {rrAllDown, 25, 10, 2},
      {rrBank, 35, 10, 4},
      {rrMath, -25, 10, -3},
      {rrHalfDown, -25, 10, -2},
      {rrBank, -25, 10, -2},
      {rrAllUp, -25, 10, -3},
      {rrAllDown, -25, 10, -2},
      {rrBank, -35, 10, -4},
      {rrAllUp, 21, 10, 3},
      {rrAllUp, -21, 10, -3},
      {rrMath, 21, 10, 2},
      {rrMath, 26, 10, 3},
      {rrHalfDown, 26, 10, 3},
      {rrAllDown, 29, 10, 2},
      {rrMath, 25, -10, -3},
      {rrMath, -25, -10, 3},
      {rrMath, 20, 10, 2},
      {TRoundRule(9), 25, 10, 2},
      {TRoundRule(9), 26, 10, 3},
      {rrMath, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(), 1},
      {rrMath, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DivRound(c.rule, c.divisor, c.dividend), c.expected)
        << "rule " << int(c.rule) << ": " << c.dividend << " / " << c.divisor;
  }
}

TEST(DivRound, HalfRandomFollowsTheFixedSequence) {
  SetRoundRandomState(0);
  const bool draws[] = {false, false, true, false, false, true, false, false, false, false};
  for (bool away : draws) EXPECT_EQ(DivRound(rrHalfRandom, 10, 25), away ? 3 : 2);
  // Only exact halves draw: the sequence continues where it was.
  SetRoundRandomState(0);
  EXPECT_EQ(DivRound(rrHalfRandom, 10, 26), 3);
  EXPECT_EQ(DivRound(rrHalfRandom, 10, 24), 2);
  EXPECT_FALSE(NextRoundRandomDraw());
  EXPECT_FALSE(NextRoundRandomDraw());
  EXPECT_TRUE(NextRoundRandomDraw());
}

TEST(DivRound, FailuresRaise) {
  EXPECT_THROW(DivRound(rrMath, 0, 5), EDivByZero);
  EXPECT_THROW(DivRound(rrMath, -1, std::numeric_limits<int64_t>::min()), EIntOverflow);
}

TEST(Numeric, BitLengthSignAndPowers) {
  EXPECT_EQ(Int64BitLength(0), 0);
  EXPECT_EQ(Int64BitLength(1), 1);
  EXPECT_EQ(Int64BitLength(10), 4);
  EXPECT_EQ(Int64BitLength(-10), 4);
  EXPECT_EQ(Int64BitLength(std::numeric_limits<int64_t>::min()), 64);
  EXPECT_EQ(Int64Sign(0), 1);
  EXPECT_EQ(Int64Sign(-7), -1);
  EXPECT_EQ(PowerOf10(0), 1);
  EXPECT_EQ(PowerOf10(18), 1000000000000000000LL);
  EXPECT_THROW(PowerOf10(19), EIntOverflow);
  // Conservative: 2^31 * 2^31 fits in 63 bits but 32 + 32 bits are refused.
  EXPECT_TRUE(MulWouldOverflow(int64_t(1) << 31, int64_t(1) << 31));
  EXPECT_FALSE(MulWouldOverflow(int64_t(1) << 30, int64_t(1) << 31));
}

TEST(MulNum, PriceTimesQuantity) {
  TNumeric price = Num(1234, 2);
  MulNum(price, Num(1500, 3));
  EXPECT_EQ(price.Value, 1851);
  EXPECT_EQ(price.Decimals, 2);

  TNumeric down = Num(1234, 2, rrAllDown);
  MulNum(down, Num(1500, 3));
  EXPECT_EQ(down.Value, 1851);  // 18.5100 loses only zeros
  TNumeric half = Num(1235, 2, rrAllDown);
  MulNum(half, Num(1500, 3));
  EXPECT_EQ(half.Value, 1852);  // 18.525 truncated
}

TEST(MulNum, ReducedPathIsExactWhenDigitsAreZeros) {
  TNumeric a = Num(1000000000000000LL, 2);
  MulNum(a, Num(12345, 4));
  EXPECT_EQ(a.Value, 1234500000000000LL);  // 12345 * 10^11
  EXPECT_EQ(a.Decimals, 2);
}

TEST(MulNum, ReducedPathRoundsDroppedDigitsOfTheOtherByMath) {
  // 2^55 times 1.2345: the other is cut to 1.23 (two digits dropped, 1234.5
  // would have gone to 1235 on the way), then only the final rescale uses
  // the record's own rule.
  const int64_t big = int64_t(1) << 55;
  TNumeric a = Num(big, 0, rrAllDown);
  MulNum(a, Num(12345, 4));
  EXPECT_EQ(a.Value, DivRound(rrAllDown, 100, 123 * big));
}

TEST(MulNum, WholePartOverflowRaisesAndLeavesTheRecord) {
  TNumeric a = Num(int64_t(1) << 62, 2);
  try {
    MulNum(a, Num(1000, 3));
    FAIL() << "expected overflow";
  } catch (const eNumericException& e) {
    EXPECT_EQ(e.Message(), "MulNum: Int64 overflow");
  }
  EXPECT_EQ(a.Value, int64_t(1) << 62);
}

TEST(DivNum, RoundsByTheRecordRule) {
  TNumeric a = Num(1000, 2);
  DivNum(a, Num(3000, 3));
  EXPECT_EQ(a.Value, 333);
  TNumeric b = Num(200, 2);
  DivNum(b, Num(3, 0));
  EXPECT_EQ(b.Value, 67);
  TNumeric c = Num(200, 2, rrAllDown);
  DivNum(c, Num(3, 0));
  EXPECT_EQ(c.Value, 66);
  TNumeric zero = Num(0, 2);
  DivNum(zero, Num(3, 0));
  EXPECT_EQ(zero.Value, 0);
  TNumeric negative = Num(-200, 2);
  DivNum(negative, Num(3, 0));
  EXPECT_EQ(negative.Value, -67);
}

TEST(DivNum, DivisionByZeroRaises) {
  TNumeric a = Num(100, 2);
  try {
    DivNum(a, Num(0, 2));
    FAIL() << "expected division by zero";
  } catch (const eNumericException& e) {
    EXPECT_EQ(e.Message(), "Division by zero");
  }
  EXPECT_EQ(a.Value, 100);
  EXPECT_THROW(DivNumNatural(a, Num(0, 0)), eNumericException);
}

TEST(DivNumNatural, TakesTheDecimalsTheQuotientNeeds) {
  TNumeric a = Num(1000, 3);
  DivNumNatural(a, Num(3000, 3));
  EXPECT_EQ(a.Value, 333333333333333333LL);
  EXPECT_EQ(a.Decimals, 18);

  TNumeric b = Num(1, 0);
  DivNumNatural(b, Num(4, 0));
  EXPECT_EQ(b.Value, 250000000000000000LL);
  EXPECT_EQ(b.Decimals, 18);

  // A divisor's trailing zeros become decimals of the quotient.
  TNumeric c = Num(int64_t(1) << 61, 0);
  DivNumNatural(c, Num(1000, 0));
  EXPECT_EQ(c.Decimals, 3);
  EXPECT_EQ(c.Value, int64_t(1) << 61);

  // No room to scale and a divisor with decimals: the quotient is whole and
  // too large, which must raise rather than wrap.
  TNumeric d = Num(int64_t(1) << 60, 0);
  EXPECT_THROW(DivNumNatural(d, Num(3, 2)), eNumericException);
  EXPECT_EQ(d.Value, int64_t(1) << 60);
  TNumeric e = Num(int64_t(1) << 60, 0);
  DivNumNatural(e, Num(100, 2));
  EXPECT_EQ(e.Decimals, 0);
  EXPECT_EQ(e.Value, int64_t(1) << 60);
}

TEST(Numeric, RescaleSetDecimalsAddAssign) {
  TNumeric money = Num(1234, 2, rrBank);
  EXPECT_EQ(RescaleValue(money, 2, 77), 77);
  EXPECT_EQ(RescaleValue(money, 3, 1235), 124);
  EXPECT_EQ(RescaleValue(money, 3, 1225), 122);
  EXPECT_EQ(RescaleValue(money, 0, 5), 500);
  EXPECT_THROW(RescaleValue(money, 0, int64_t(1) << 60), eNumericException);
  EXPECT_THROW(RescaleValue(money, -300, 1), ERangeError);

  TNumeric q = Num(1500, 3);
  SetNumDecimals(q, 1);
  EXPECT_EQ(q.Value, 15);
  EXPECT_EQ(q.Decimals, 1);

  TNumeric sum = Num(100, 2);
  AddNum(sum, Num(1255, 3));  // 1.255 rounds by rrMath to 1.26
  EXPECT_EQ(sum.Value, 226);
  AssignNum(sum, Num(7, 0));
  EXPECT_EQ(sum.Value, 700);
  EXPECT_EQ(sum.Decimals, 2);

  TNumeric top = Num(std::numeric_limits<int64_t>::max(), 0);
  EXPECT_THROW(AddNum(top, Num(1, 0)), EIntOverflow);
  EXPECT_EQ(top.Value, std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace vq::test

// Fixed-point scalars: a 64-bit integer counting 10^-Decimals units, with the
// six rounding rules and overflow-checked multiplication, division and
// rescaling that money, quantity and rate arithmetic is built on.
#pragma once

#include <cstdint>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

// How a division that leaves a remainder is rounded: rrMath (nearer, a half
// away from zero), rrHalfDown (a half toward zero), rrHalfRandom (a half as
// the generator draws), rrAllUp (away from zero whenever anything remains),
// rrAllDown (toward zero), rrBank (a half to the even neighbour). Values
// beyond rrBank behave as rrHalfDown.
VQ_ENUM(TRoundRule, rrMath, rrHalfDown, rrHalfRandom, rrAllUp, rrAllDown, rrBank);

// The money step a currency is rounded to, in hundredths: 1, 5, 10, 50, 100,
// 500, 1000, 5000, 10000, 50000, 100000.
VQ_ENUM(TMoneyRoundRule, rr1Cent, rr5Cents, rr10Cents, rr50Cents, rr1Ruble, rr5Rubles, rr10Rubles, rr50Rubles,
        rr100Rubles, rr500Rubles, rr1000Rubles);

// The working record: Value counts units of 10^-Decimals; RoundRule decides
// every loss of digits of this record.
struct TNumeric {
  int64_t Value = 0;
  uint8_t Decimals = 0;
  TRoundRule RoundRule = rrMath;
};

// Raised with "MulNum: Int64 overflow" or "Division by zero".
VQ_DECLARE_EXCEPTION(eNumericException, Exception);

// Number of significant bits of |v|: 0 for 0, 1 for 1, 4 for 10, 64 for the
// smallest 64-bit value.
int Int64BitLength(int64_t v);

// Conservative: true when the bit lengths of a and b add up to more than 63,
// so a product that would fit may still be refused.
bool MulWouldOverflow(int64_t a, int64_t b);

// Raises eNumericException "MulNum: Int64 overflow" when MulWouldOverflow.
void CheckMulOverflow(int64_t a, int64_t b);

// -1 for negative values, 1 otherwise (0 included).
int64_t Int64Sign(int64_t v);

// 10^n; raises EIntOverflow for n above 18.
int64_t PowerOf10(uint8_t n);

// Sets Value 0 with the given decimals and rule.
void InitNum(TNumeric& num, uint8_t decimals, TRoundRule rule);

// dividend / divisor rounded by rule. Raises EDivByZero for a zero divisor and
// EIntOverflow for the one quotient that does not fit.
int64_t DivRound(TRoundRule rule, int64_t divisor, int64_t dividend);

// value (at fromDecimals) expressed at num.Decimals: multiplied (overflow
// checked, eNumericException) or divided with DivRound and num.RoundRule.
// A difference of decimals of 256 or more raises ERangeError.
int64_t RescaleValue(const TNumeric& num, int fromDecimals, int64_t value);

// Rescales Value in place to newDecimals (a zero value is not touched).
void SetNumDecimals(TNumeric& num, uint8_t newDecimals);

// num := num + other, at num's decimals.
void AddNum(TNumeric& num, const TNumeric& other);

// num := other, at num's decimals and rule.
void AssignNum(TNumeric& num, const TNumeric& other);

// num := num * other at num's decimals; when the full product could overflow
// the digits of other are reduced first (rounded by rrMath).
void MulNum(TNumeric& num, const TNumeric& other);

// num := num / other at num's decimals, rounded twice by num's rule.
// Raises eNumericException "Division by zero".
void DivNum(TNumeric& num, const TNumeric& other);

// num := num / other with as many decimals as the quotient needs, at most 18;
// num.Decimals changes.
void DivNumNatural(TNumeric& num, const TNumeric& other);

// Restarts the rrHalfRandom generator from the given state (0 at start-up),
// so that a run can repeat its sequence of draws.
void SetRoundRandomState(uint32_t state);

// The next draw of the rrHalfRandom generator: true rounds away from zero.
bool NextRoundRandomDraw();

}  // namespace vq

// Fixed-point values as text and back, money arithmetic with the program's
// rounding rules (price times quantity, percentages, currency rates, money
// steps), quantity columns, and the small time arithmetic of tariffs and
// clock records. Separators come from the process format settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/values/numeric.h"
#include "rtl/datetime.h"

namespace vq {

// The step of a money rule in hundredths.
int64_t MoneyRuleStep(TMoneyRoundRule rule);
// The rule whose effect on a magnitude equals rule's signed effect on a
// negative value.
TRoundRule MirroredRoundRule(TRoundRule rule);

// 10^n for n >= 0 (EIntOverflow beyond 18), 0 for negative n.
int64_t DecimalScale(int n);
// Decimal digits of a value that is never negative, with the thousand
// separator between groups of three when thousandSep.
std::string IntToStrSep(int64_t value, bool thousandSep);
// value at d decimals as text: trailing zeros dropped down to the minimum the
// money rule asks for, no fraction at all for a whole value and a rule of
// rr1Ruble or above.
std::string FixedToStr(int64_t value, int d, bool thousandSep, TMoneyRoundRule moneyRule);
std::string MoneyToStr(int64_t value, bool thousandSep, TMoneyRoundRule moneyRule);
// Parses text to a value at d decimals; extra fraction digits round half up.
// A bad integer part raises EConvertError "'<text>' is not a valid floating
// point value"; a bad fraction "'<fraction>' is not a valid integer value".
int64_t StrToFixedPoint(std::string_view text, int d);
int64_t StrToFixedPointAbs(std::string_view text, int d);
double FixedToDouble(int d, int64_t value);
// d less the trailing zero digits of value, at least 0.
int SignificantDecimals(int d, int64_t value);
// value rounded to a multiple of 10^digits, an exact half away from zero.
int64_t RoundToDecimalStep(int digits, int64_t value);
// Quantity (3 decimals) rounded for display level 0..3 decimals, 4 halves.
int64_t RoundQuantityToLevel(int level, int64_t value);
// Quantity text for fixed-width columns: the decimal part is padded to four
// characters so separators line up.
std::string QuantityToStr(int level, bool dotForInt, int64_t quantity);

// Price (2 decimals) times quantity (3) at 2 decimals; the largest 64-bit
// price means no price and gives 0.
int64_t MulPriceByQuantity(int64_t price, int64_t quantity, TRoundRule rule);
// sum * percent / 100 at 2 decimals; the product rounds by rrMath, the
// division by rule.
int64_t PercentOfSum(int64_t sum, int64_t percent, TRoundRule rule);
// 100 * part / total at 2 decimals; ERangeError beyond 32 bits.
int32_t PercentRatio(int64_t part, int64_t total);
int64_t MulQuantity(int64_t a, int64_t b);
int64_t DivQuantity(int64_t a, int64_t b);
// amount * mul / div: exact at decA + decB decimals when it fits, otherwise
// through the natural quotient mul / div. A zero div raises eNumericException.
int64_t MulDivFixed(int decA, int decB, TRoundRule rule, int64_t amount, int64_t mul, int64_t div);
int64_t MulDivMoneyByQuantities(int64_t amount, int64_t mul, int64_t div, TRoundRule rule);
int64_t MulDivMoney(int64_t amount, int64_t mul, int64_t div, TRoundRule rule);
int64_t MulDivQuantity(int64_t amount, int64_t mul, int64_t div);
// An amount at rateFrom expressed at rateTo (rates at 4 decimals, a
// negative rate -r standing for 1/r).
int64_t ConvertSumByRates(int64_t amount, int64_t rateFrom, int64_t rateTo, TRoundRule rule);
int64_t ConvertSumByRatesReverse(int64_t amount, int64_t rateA, int64_t rateB, TRoundRule rule);
int64_t MoneyByRate(int64_t amount, int64_t rate, TRoundRule rule);
int64_t ConvertSumByRatesToStep(int64_t amount, int64_t rateFrom, int64_t rateTo, TRoundRule rule,
                                TMoneyRoundRule moneyRule);
// value rounded to a multiple of the money step, rule acting on the magnitude.
int64_t RoundMoneyToStep(int64_t value, TMoneyRoundRule moneyRule, TRoundRule rule);
// As RoundMoneyToStep, but rrAllUp rounds toward plus infinity and rrAllDown
// toward minus infinity.
int64_t RoundMoneyToStepSigned(int64_t value, TMoneyRoundRule moneyRule, TRoundRule rule);

// t in milliseconds, an exact half to the even neighbour.
int64_t DateTimeToMSecs(TDateTime t);
TDateTime MSecsToDays(int64_t msecs);
// Up to 30 seconds past a minute go down, 31 or more go up.
TDateTime RoundToMinute(TDateTime t);
// Whole minutes, a value less than a millisecond below a boundary counting
// as that boundary.
TDateTime TruncToMinute(TDateTime t);
TDateTime TruncToMSecStep(TDateTime t, int64_t stepMSecs);
TDateTime MSecsInStep(TDateTime t, int64_t stepMSecs);
int32_t SecondsOfDay(TDateTime t);
TDateTime StartOfQuarter(TDateTime t);
// a - b in hundredths of an hour, truncated; 0 when b >= a.
int64_t HoursBetween(TDateTime a, TDateTime b);

}  // namespace vq

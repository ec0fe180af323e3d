#include "core/values/fixedfmt.h"

#include <cmath>

#include "core/text/strlstut.h"
#include "rtl/checkedint.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr int64_t kMSecsPerDay = 86400000;

TNumeric Num(int64_t value, int decimals, TRoundRule rule = rrMath) {
  if (decimals < 0 || decimals > 255) throw ERangeError("Range check error");
  TNumeric n;
  n.Value = value;
  n.Decimals = uint8_t(decimals);
  n.RoundRule = rule;
  return n;
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int64_t MoneyRuleStep(TMoneyRoundRule rule) {
  static constexpr int64_t kSteps[] = {1, 5, 10, 50, 100, 500, 1000, 5000, 10000, 50000, 100000};
  return rule <= rr1000Rubles ? kSteps[rule] : 1;
}

TRoundRule MirroredRoundRule(TRoundRule rule) {
  switch (rule) {
    case rrHalfDown:
      return rrMath;
    case rrAllUp:
      return rrAllDown;
    case rrAllDown:
      return rrAllUp;
    default:
      return rule;
  }
}

int64_t DecimalScale(int n) { return n < 0 ? 0 : (n > 255 ? PowerOf10(255) : PowerOf10(uint8_t(n))); }

std::string IntToStrSep(int64_t value, bool thousandSep) {
  const std::string digits = std::to_string(value);
  if (!thousandSep) return digits;
  const char sep = FormatSettings().ThousandSeparator;
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[i]);
    const size_t fromRight = n - 1 - i;
    if (fromRight > 0 && fromRight % 3 == 0) out.push_back(sep);
  }
  return out;
}

std::string FixedToStr(int64_t value, int d, bool thousandSep, TMoneyRoundRule moneyRule) {
  const int64_t p = DecimalScale(d);
  const int64_t a = value < 0 ? CheckedNeg(value) : value;
  std::string text = IntToStrSep(a / p, thousandSep);
  // Without decimals there is no fraction to show: no lone separator.
  const bool whole = d <= 0 || (moneyRule >= rr1Ruble && a % p == 0);
  if (!whole) {
    std::string f = PadLeft(IntToStrSep(a % p, false), "0", d);
    while (!f.empty() && f.back() == '0') f.pop_back();
    int minimum = d;
    if (d == 2) minimum = (moneyRule == rr1Cent || moneyRule == rr5Cents) ? 2 : 1;
    text += FormatSettings().DecimalSeparator;
    text += PadRight(f, "0", minimum);
  }
  if (value < 0) text.insert(0, "-");
  return text;
}

std::string MoneyToStr(int64_t value, bool thousandSep, TMoneyRoundRule moneyRule) {
  return FixedToStr(value, 2, thousandSep, moneyRule);
}

int64_t StrToFixedPoint(std::string_view text, int d) {
  if (text.empty()) return 0;
  const int64_t p = DecimalScale(d);
  const TFormatSettings& fs = FormatSettings();
  std::string s;
  if (fs.ThousandSeparator != fs.DecimalSeparator) {
    const bool dropThousands = fs.ThousandSeparator != ',' && fs.ThousandSeparator != '.';
    for (char c : text)
      if (c != ' ' && !(dropThousands && c == fs.ThousandSeparator)) s.push_back(c);
  } else {
    s = std::string(text);
  }
  size_t split = s.find(fs.DecimalSeparator);
  if (split == std::string::npos) split = s.find(',');
  if (split == std::string::npos) split = s.find('.');

  const std::string_view intPart = std::string_view(s).substr(0, split);
  int64_t whole = 0;
  if (!intPart.empty() && !TryStrToInt64(intPart, whole))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  if (split == std::string::npos) return CheckedMul(whole, p);

  const std::string_view f = std::string_view(s).substr(split + 1);
  int64_t fraction = 0;
  if (!f.empty()) {
    if (!AllDigits(f) || f.size() > 18) throw EConvertError("'" + std::string(f) + "' is not a valid integer value");
    const int64_t digits = StrToInt64(f);
    const int e = int(f.size()) - d;
    if (e < 0) {
      fraction = CheckedMul(digits, DecimalScale(-e));
    } else {
      const int64_t scale = DecimalScale(e);
      fraction = (digits + scale / 2) / scale;
    }
  }
  if (!s.empty() && s[0] == '-') fraction = -fraction;
  return CheckedAdd(CheckedMul(whole, p), fraction);
}

int64_t StrToFixedPointAbs(std::string_view text, int d) {
  const int64_t v = StrToFixedPoint(text, d);
  return v < 0 ? CheckedNeg(v) : v;
}

double FixedToDouble(int d, int64_t value) { return double(value) / double(DecimalScale(d)); }

int SignificantDecimals(int d, int64_t value) {
  if (value == 0) return 0;
  while (d > 0 && value % 10 == 0) {
    value /= 10;
    --d;
  }
  return d < 0 ? 0 : d;
}

int64_t RoundToDecimalStep(int digits, int64_t value) {
  if (digits <= 0) return value;
  const int64_t step = DecimalScale(digits);
  return CheckedMul(DivRound(rrMath, step, value), step);
}

int64_t RoundQuantityToLevel(int level, int64_t v) {
  switch (level) {
    case 0:
      return (v + 500) / 1000 * 1000;
    case 1:
      return (v + 50) / 100 * 100;
    case 2:
      return (v + 5) / 10 * 10;
    case 4: {
      const int64_t q = v / 1000, r = v % 1000;
      if (r < 250) return q * 1000;
      if (r < 750) return q * 1000 + 500;
      return (q + 1) * 1000;
    }
    default:
      return v;
  }
}

std::string QuantityToStr(int level, bool dotForInt, int64_t quantity) {
  const int64_t magnitude = quantity < 0 ? CheckedNeg(quantity) : quantity;
  while (level < 3 && RoundQuantityToLevel(level, magnitude) != magnitude) ++level;
  const int64_t r = RoundQuantityToLevel(level, magnitude);
  std::string text = std::to_string(r / 1000);
  std::string decimals;
  if (level == 0) {
    decimals = dotForInt ? std::string(1, FormatSettings().DecimalSeparator) : std::string(" ");
  } else {
    decimals = std::string(1, FormatSettings().DecimalSeparator) + PadLeft(std::to_string(r % 1000), "0", 3);
    if (level >= 1 && level <= 3) decimals.resize(size_t(level + 1));
  }
  text += PadRight(decimals, " ", 4);
  if (quantity < 0) text.insert(0, "-");
  return text;
}

int64_t MulPriceByQuantity(int64_t price, int64_t quantity, TRoundRule rule) {
  if (price == INT64_MAX) return 0;
  TNumeric n = Num(price, 2, rule);
  MulNum(n, Num(quantity, 3));
  return n.Value;
}

int64_t PercentOfSum(int64_t sum, int64_t percent, TRoundRule rule) {
  TNumeric n = Num(sum, 2, rrMath);
  MulNum(n, Num(percent, 2));
  n.RoundRule = rule;
  DivNum(n, Num(10000, 2));
  return n.Value;
}

int32_t PercentRatio(int64_t part, int64_t total) {
  if (part == 0) return 0;
  TNumeric n = Num(10000, 2, rrMath);
  MulNum(n, Num(part, 2));
  DivNum(n, Num(total, 2));
  return RangeCheckInt32(n.Value);
}

int64_t MulQuantity(int64_t a, int64_t b) {
  TNumeric n = Num(a, 3, rrMath);
  MulNum(n, Num(b, 3));
  return n.Value;
}

int64_t DivQuantity(int64_t a, int64_t b) {
  TNumeric n = Num(a, 3, rrMath);
  DivNum(n, Num(b, 3));
  return n.Value;
}

int64_t MulDivFixed(int decA, int decB, TRoundRule rule, int64_t amount, int64_t mul, int64_t div) {
  if (amount == 0 || mul == 0) return 0;
  if (mul == div) return amount;
  TNumeric a = Num(amount, decA, rule);
  try {
    TNumeric r = Num(0, decA + decB, rrMath);
    AssignNum(r, a);
    MulNum(r, Num(mul, decB));
    DivNum(r, Num(div, decB));
    TNumeric result = a;
    AssignNum(result, r);
    return result.Value;
  } catch (const Exception&) {
    // Too large for the exact way: multiply by the natural quotient instead.
  }
  TNumeric r = Num(mul, decB, rrMath);
  DivNumNatural(r, Num(div, decB));
  MulNum(a, r);
  return a.Value;
}

int64_t MulDivMoneyByQuantities(int64_t amount, int64_t mul, int64_t div, TRoundRule rule) {
  return MulDivFixed(2, 3, rule, amount, mul, div);
}

int64_t MulDivMoney(int64_t amount, int64_t mul, int64_t div, TRoundRule rule) {
  return MulDivFixed(2, 2, rule, amount, mul, div);
}

int64_t MulDivQuantity(int64_t amount, int64_t mul, int64_t div) { return MulDivFixed(3, 3, rrMath, amount, mul, div); }

int64_t ConvertSumByRates(int64_t amount, int64_t r1, int64_t r2, TRoundRule rule) {
  constexpr int64_t kOne = 10000;
  constexpr int64_t kOne8 = 100000000;
  if (amount < 0) return CheckedNeg(ConvertSumByRates(CheckedNeg(amount), r1, r2, MirroredRoundRule(rule)));
  if (r1 >= 0 && r2 >= 0) return MulDivFixed(2, 4, rule, amount, r1, r2);
  if (r1 < 0 && r2 < 0) return MulDivFixed(2, 4, rule, amount, CheckedNeg(r2), CheckedNeg(r1));
  if (r1 >= 0) {
    if (r1 == kOne) return MulDivFixed(2, 4, rule, amount, CheckedNeg(r2), kOne);
    return MulDivFixed(2, 8, rule, amount, CheckedMul(r1, CheckedNeg(r2)), kOne8);
  }
  if (r2 == kOne) return MulDivFixed(2, 4, rule, amount, kOne, CheckedNeg(r1));
  return MulDivFixed(2, 8, rule, amount, kOne8, CheckedMul(CheckedNeg(r1), r2));
}

int64_t ConvertSumByRatesReverse(int64_t amount, int64_t rateA, int64_t rateB, TRoundRule rule) {
  return ConvertSumByRates(amount, rateB, rateA, rule);
}

int64_t MoneyByRate(int64_t amount, int64_t rate, TRoundRule rule) {
  return ConvertSumByRates(amount, rate, 10000, rule);
}

int64_t ConvertSumByRatesToStep(int64_t amount, int64_t rateFrom, int64_t rateTo, TRoundRule rule,
                                TMoneyRoundRule moneyRule) {
  return RoundMoneyToStepSigned(ConvertSumByRates(amount, rateFrom, rateTo, MirroredRoundRule(rule)), moneyRule, rule);
}

int64_t RoundMoneyToStep(int64_t value, TMoneyRoundRule moneyRule, TRoundRule rule) {
  const int64_t step = MoneyRuleStep(moneyRule);
  return CheckedMul(DivRound(rule, step, value), step);
}

int64_t RoundMoneyToStepSigned(int64_t value, TMoneyRoundRule moneyRule, TRoundRule rule) {
  return RoundMoneyToStep(value, moneyRule, value > 0 ? rule : MirroredRoundRule(rule));
}

int64_t DateTimeToMSecs(TDateTime t) {
  const double ms = std::nearbyint(t.Value() * double(kMSecsPerDay));  // ties to even
  if (!(ms >= -9.2e18 && ms <= 9.2e18)) throw EIntOverflow("Integer overflow");
  return int64_t(ms);
}

TDateTime MSecsToDays(int64_t msecs) { return TDateTime(double(msecs) / double(kMSecsPerDay)); }

// Whole minutes are counted in milliseconds so that boundaries are exact.
TDateTime RoundToMinute(TDateTime t) { return MSecsToDays((DateTimeToMSecs(t) + 29000) / 60000 * 60000); }

TDateTime TruncToMinute(TDateTime t) { return MSecsToDays((DateTimeToMSecs(t) + 1) / 60000 * 60000); }

TDateTime TruncToMSecStep(TDateTime t, int64_t stepMSecs) {
  if (stepMSecs == 0) throw EDivByZero("Division by zero");
  return MSecsToDays(DateTimeToMSecs(t) / stepMSecs * stepMSecs);
}

TDateTime MSecsInStep(TDateTime t, int64_t stepMSecs) {
  if (stepMSecs == 0) throw EDivByZero("Division by zero");
  return MSecsToDays(DateTimeToMSecs(t) % stepMSecs);
}

int32_t SecondsOfDay(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return h * 3600 + m * 60 + s;
}

TDateTime StartOfQuarter(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return EncodeDate(y, (m - 1) / 3 * 3 + 1, 1);
}

int64_t HoursBetween(TDateTime a, TDateTime b) {
  if (b >= a) return 0;
  return (DateTimeToMSecs(a) - DateTimeToMSecs(b)) * 100 / 3600000;
}

}  // namespace vq

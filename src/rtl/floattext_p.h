// Locale-independent float-to-text building blocks shared by FloatToStr and
// Format (private to the runtime).
#pragma once

#include <string>

namespace vq::floattext {

// A finite double rounded to `significant` digits: value = 0.DIGITS * 10^Exponent.
struct Decimal {
  bool Negative = false;
  std::string Digits;  // no trailing zeros; empty for zero
  int Exponent = 0;
};
Decimal ToDecimal(double value, int significant);

// "INF", "-INF", "NAN" for a value that is not finite; empty otherwise.
std::string NonFinite(double value);

// Fixed notation with `decimals` digits after `decimal`, optional thousands
// grouping with `thousand` (0: none). Sign is "-" for negative non-zero output.
std::string Fixed(double value, int decimals, char decimal, char thousand);

// Fixed digits without sign, for currency layouts.
std::string FixedUnsigned(double value, int decimals, char decimal, char thousand);

// General notation: fixed unless the exponent exceeds `precision` or is below
// -3; trailing zeros removed; exponent with at least `expDigits` digits and
// "+" only when `expPlus`.
std::string General(double value, int precision, int expDigits, char decimal);

// Scientific "d.dddE+ddd" with `precision` significant digits, exponent of at
// least `expDigits` digits.
std::string Scientific(double value, int precision, int expDigits, char decimal);

}  // namespace vq::floattext

#include "rtl/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "rtl/checkedint.h"
#include "rtl/floattext_p.h"

namespace vq {

EAssertionFailed::EAssertionFailed(std::string_view message, std::string file, int line)
    : Exception(std::string(message.empty() ? "Assertion failure" : message) + " (" + file + ", line " +
                std::to_string(line) + ")"),
      file_(std::move(file)),
      line_(line) {}

void AssertFailed(std::string_view message, std::string_view file, int line) {
  throw EAssertionFailed(message, std::string(file), line);
}

void Abort() { throw EAbort("Operation aborted"); }

void RaiseLastOSError(int code) {
  if (code == 0) throw EOSError("A call to an OS function failed");
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code), code);
}

void RaiseLastOSError() { RaiseLastOSError(errno); }

namespace checked_detail {
void RaiseIntOverflow() { throw EIntOverflow("Integer overflow"); }
void RaiseRangeError() { throw ERangeError("Range check error"); }
}  // namespace checked_detail

Currency Currency::FromDouble(double value) {
  const double scaled = std::nearbyint(value * 10000.0);
  if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) throw EOverflow("Floating point overflow");
  return Currency{static_cast<int64_t>(scaled)};
}

[[gnu::hot]] TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(int64_t value, int digits) {
  char buf[17];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(value), 16);
  std::string s(buf, r.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (digits > 16) digits = 16;
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Parses a decimal or hexadecimal integer within [lo, hi]; hexadecimal
// accepts the full unsigned width of the target (two's complement).
bool ParseInt(std::string_view text, int64_t lo, int64_t hi, uint64_t hexMax, int64_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  auto r = std::from_chars(first, last, magnitude, base);
  if (r.ec != std::errc() || r.ptr != last) return false;
  if (base == 16) {
    if (magnitude > hexMax) return false;
    int64_t v =
        hexMax == UINT32_MAX ? static_cast<int32_t>(static_cast<uint32_t>(magnitude)) : static_cast<int64_t>(magnitude);
    out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
    return out >= lo && out <= hi;
  }
  if (negative) {
    if (magnitude > static_cast<uint64_t>(hi) + 1 || magnitude > static_cast<uint64_t>(-(lo + 1)) + 1) return false;
    out = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(magnitude);
  }
  return true;
}

[[noreturn]] void RaiseNotInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t v;
  if (!ParseInt(text, INT32_MIN, INT32_MAX, UINT32_MAX, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  return ParseInt(text, INT64_MIN, INT64_MAX, UINT64_MAX, value);
}

int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!TryStrToInt(text, v)) RaiseNotInteger(text);
  return v;
}

int64_t StrToInt64(std::string_view text) {
  int64_t v;
  if (!TryStrToInt64(text, v)) RaiseNotInteger(text);
  return v;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t v;
  return TryStrToInt(text, v) ? v : fallback;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
  int64_t v;
  return TryStrToInt64(text, v) ? v : fallback;
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
  return floattext::General(value, 15, 0, settings.DecimalSeparator);
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStrFixed(double value, int precision, int digits, const TFormatSettings& settings) {
  const char decimal = settings.DecimalSeparator;
  const std::string nonFinite = floattext::NonFinite(value);
  if (!nonFinite.empty()) return nonFinite;
  precision = std::clamp(precision, 1, 17);
  digits = std::clamp(digits, 0, 18);
  const floattext::Decimal rounded = floattext::ToDecimal(value, precision);
  if (rounded.Exponent > precision) return floattext::General(value, precision, 0, decimal);
  // The decimals bind before the significant digits do: one rounding of the value.
  if (rounded.Digits.empty() || rounded.Exponent + digits < precision)
    return floattext::Fixed(value, digits, decimal, 0);
  // The significant digits bind: they stand around the point, zeros fill the decimals.
  std::string whole = "0", fraction = rounded.Digits;
  if (rounded.Exponent > 0) {
    if (static_cast<int>(fraction.size()) < rounded.Exponent) fraction.resize(rounded.Exponent, '0');
    whole = fraction.substr(0, rounded.Exponent);
    fraction.erase(0, rounded.Exponent);
  } else {
    fraction.insert(0, -rounded.Exponent, '0');
  }
  fraction.resize(digits, '0');
  std::string text = rounded.Negative ? "-" + whole : whole;
  if (digits > 0) text += decimal + fraction;
  return text;
}

std::string FloatToStrFixed(double value, int precision, int digits) {
  return FloatToStrFixed(value, precision, digits, FormatSettings());
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
  std::string_view t = text;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  std::string s;
  s.reserve(t.size());
  bool seenSeparator = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == settings.DecimalSeparator && !seenSeparator) {
      s += '.';
      seenSeparator = true;
    } else if ((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '-' || c == '+') {
      s += c;
    } else {
      return false;
    }
  }
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty() || s[0] == '+') return false;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  value = v;
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings()); }

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(text, v, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings()); }

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int CompareStr(std::string_view a, std::string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string AnsiQuotedStr(std::string_view text, char quote) {
  std::string s(1, quote);
  for (char c : text) {
    s += c;
    if (c == quote) s += c;
  }
  s += quote;
  return s;
}

std::string QuotedStr(std::string_view text) { return AnsiQuotedStr(text, '\''); }

std::string AnsiExtractQuotedStr(std::string_view text, size_t& pos, char quote) {
  std::string s;
  if (pos >= text.size() || text[pos] != quote) return s;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == quote) {
      if (pos + 1 < text.size() && text[pos + 1] == quote) {
        s += quote;
        pos += 2;
        continue;
      }
      ++pos;
      return s;
    }
    s += text[pos++];
  }
  return s;
}

namespace floattext {

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return {};
}

namespace {

// Extra digits read to recognise an exact half: the text rounding of the
// class library goes away from zero there, while to_chars rounds to even.
constexpr int kTieDigits = 20;

bool IsTie(std::string_view rest) {
  return !rest.empty() && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos;
}

// Adds one unit in the last digit of a digit string (a '.' is skipped);
// answers whether a new leading digit was needed.
bool Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
  return true;
}

}  // namespace

Decimal ToDecimal(double value, int significant) {
  Decimal d;
  d.Negative = std::signbit(value);
  if (value == 0) return d;
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  char buf[96];
  auto digitsOf = [&](int precision, std::string& digits) {
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision);
    std::string_view s(buf, r.ptr - buf);
    const size_t e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e))
      if (c != '.') digits += c;
    int exp10 = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    return exp10 + 1;
  };
  std::string digits;
  d.Exponent = digitsOf(significant - 1 + kTieDigits, digits);
  if (IsTie(std::string_view(digits).substr(significant))) {
    digits.resize(significant);
    if (Increment(digits)) {
      digits.pop_back();
      ++d.Exponent;
    }
  } else {
    d.Exponent = digitsOf(significant - 1, digits);
  }
  d.Digits = digits;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

namespace {
std::string Group(std::string intPart, char thousand) {
  if (thousand == 0) return intPart;
  std::string out;
  const size_t n = intPart.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += thousand;
    out += intPart[i];
  }
  return out;
}
}  // namespace

std::string FixedUnsigned(double value, int decimals, char decimal, char thousand) {
  std::string inf = NonFinite(value);
  if (!inf.empty()) return inf[0] == '-' ? inf.substr(1) : inf;
  // Buffer holds the largest double (309 digits) plus the decimals and tie digits.
  char buf[400];
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + kTieDigits);
  std::string s(buf, r.ptr);
  const size_t point = s.find('.');
  if (IsTie(std::string_view(s).substr(point + 1 + decimals))) {
    s.resize(decimals ? point + 1 + decimals : point);
    Increment(s);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
    s.assign(buf, r.ptr);
  }
  const size_t dot = s.find('.');
  std::string out = Group(s.substr(0, dot), thousand);
  if (dot != std::string::npos) {
    out += decimal;
    out += s.substr(dot + 1);
  }
  return out;
}

std::string Fixed(double value, int decimals, char decimal, char thousand) {
  std::string inf = NonFinite(value);
  if (!inf.empty()) return inf;
  std::string body = FixedUnsigned(value, decimals, decimal, thousand);
  const bool nonZero = body.find_first_of("123456789") != std::string::npos;
  return (value < 0 && nonZero) ? "-" + body : body;
}

namespace {
std::string Exponent(int exp, int expDigits, bool plus) {
  std::string s = "E";
  if (exp < 0) {
    s += '-';
  } else if (plus) {
    s += '+';
  }
  std::string digits = std::to_string(std::abs(exp));
  if (static_cast<int>(digits.size()) < expDigits) digits.insert(0, expDigits - digits.size(), '0');
  return s + digits;
}
}  // namespace

std::string General(double value, int precision, int expDigits, char decimal) {
  std::string inf = NonFinite(value);
  if (!inf.empty()) return inf;
  Decimal d = ToDecimal(value, precision);
  if (d.Digits.empty()) return "0";
  std::string out = d.Negative ? "-" : "";
  if (d.Exponent > precision || d.Exponent < -3) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += decimal;
      out += d.Digits.substr(1);
    }
    return out + Exponent(d.Exponent - 1, expDigits, false);
  }
  if (d.Exponent <= 0) {
    out += '0';
    out += decimal;
    out.append(-d.Exponent, '0');
    return out + d.Digits;
  }
  std::string digits = d.Digits;
  if (static_cast<int>(digits.size()) < d.Exponent) digits.append(d.Exponent - digits.size(), '0');
  out += digits.substr(0, d.Exponent);
  if (static_cast<int>(digits.size()) > d.Exponent) {
    out += decimal;
    out += digits.substr(d.Exponent);
  }
  return out;
}

std::string Scientific(double value, int precision, int expDigits, char decimal) {
  std::string inf = NonFinite(value);
  if (!inf.empty()) return inf;
  Decimal d = ToDecimal(value, precision);
  std::string digits = d.Digits;
  int exp = d.Digits.empty() ? 0 : d.Exponent - 1;
  if (static_cast<int>(digits.size()) < precision) digits.append(precision - digits.size(), '0');
  std::string out = (d.Negative && !d.Digits.empty()) ? "-" : "";
  out += digits[0];
  if (precision > 1) {
    out += decimal;
    out += digits.substr(1);
  }
  return out + Exponent(exp, expDigits, true);
}

}  // namespace floattext

bool IsPlainPathComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace vq

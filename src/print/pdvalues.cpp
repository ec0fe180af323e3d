#include "print/pdvalues.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "rtl/checkedint.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/streams.h"

namespace vq {

const char* const ErrorValueText = "Error!";

namespace {

bool IsNumeric(TPDVarType t) {
  return t == TPDVarType::vtInteger || t == TPDVarType::vtFloat || t == TPDVarType::vtFrac;
}
bool IsStringType(TPDVarType t) { return t == TPDVarType::vtString || t == TPDVarType::vtLongString; }

// Nearest integer, halves to even; raises EIntOverflow when it does not fit.
int64_t RoundToInt64(long double x) {
  long double r = std::nearbyintl(x);
  if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) throw EIntOverflow("Integer overflow");
  return static_cast<int64_t>(r);
}

int64_t Narrow128(__int128 v) {
  if (v < std::numeric_limits<int64_t>::min() || v > std::numeric_limits<int64_t>::max())
    throw EIntOverflow("Integer overflow");
  return static_cast<int64_t>(v);
}

// A number as sign and exact decimal digits, for the mask formatter.
struct DecimalDigits {
  bool Negative = false;
  std::string Int;   // without leading zeros; empty for 0
  std::string Frac;  // as many decimals as known
};

DecimalDigits DigitsOfFrac(int64_t value) {
  DecimalDigits d;
  d.Negative = value < 0;
  uint64_t mag = d.Negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t ip = mag / FracOne;
  if (ip) d.Int = std::to_string(ip);
  std::string f = std::to_string(mag % FracOne);
  d.Frac = std::string(6 - f.size(), '0') + f;
  return d;
}

DecimalDigits DigitsOfDouble(double x) {
  DecimalDigits d;
  d.Negative = std::signbit(x) && x != 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));  // 15 significant digits
  std::string s(buf);
  size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = std::stoi(s.substr(e + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  // digits = d0 d1 ... d14, value = d0.d1...d14 x 10^exp
  int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    d.Frac = std::string(-point, '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    d.Int = digits + std::string(point - digits.size(), '0');
  } else {
    d.Int = digits.substr(0, point);
    d.Frac = digits.substr(point);
  }
  size_t nz = d.Int.find_first_not_of('0');
  d.Int = nz == std::string::npos ? std::string() : d.Int.substr(nz);
  return d;
}

// Rounds half away from zero to `decimals` decimals.
void RoundDigits(DecimalDigits& d, size_t decimals) {
  if (d.Frac.size() <= decimals) {
    d.Frac.append(decimals - d.Frac.size(), '0');
    return;
  }
  bool up = d.Frac[decimals] >= '5';
  d.Frac.resize(decimals);
  if (!up) return;
  std::string all = (d.Int.empty() ? std::string("0") : d.Int) + d.Frac;
  int i = static_cast<int>(all.size()) - 1;
  while (i >= 0 && all[i] == '9') all[i--] = '0';
  if (i < 0)
    all.insert(all.begin(), '1');
  else
    ++all[i];
  d.Int = all.substr(0, all.size() - decimals);
  d.Frac = all.substr(all.size() - decimals);
  size_t nz = d.Int.find_first_not_of('0');
  d.Int = nz == std::string::npos ? std::string() : d.Int.substr(nz);
}

bool IsZero(const DecimalDigits& d) { return d.Int.empty() && d.Frac.find_first_not_of('0') == std::string::npos; }

// Splits a mask into its ";" sections, quotes respected.
std::vector<std::string_view> MaskSections(std::string_view mask) {
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(mask.substr(start));
  return out;
}

struct MaskToken {
  enum Kind { Digit0, DigitHash, Point, Comma, Literal } kind;
  std::string text;  // for literals
};

std::vector<MaskToken> TokenizeSection(std::string_view s) {
  std::vector<MaskToken> out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) end = s.size();
      out.push_back({MaskToken::Literal, std::string(s.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == '0') {
      out.push_back({MaskToken::Digit0, {}});
    } else if (c == '#') {
      out.push_back({MaskToken::DigitHash, {}});
    } else if (c == '.') {
      out.push_back({MaskToken::Point, {}});
    } else if (c == ',') {
      out.push_back({MaskToken::Comma, {}});
    } else {
      out.push_back({MaskToken::Literal, std::string(1, c)});
    }
  }
  return out;
}

std::string ApplySection(std::string_view section, DecimalDigits d, bool sign, const TFormatSettings& fs) {
  std::vector<MaskToken> toks = TokenizeSection(section);
  size_t pointAt = toks.size();
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].kind == MaskToken::Point) {
      pointAt = i;
      break;
    }
  size_t intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
  bool thousands = false, seenZero = false;
  for (size_t i = 0; i < toks.size(); ++i) {
    bool digit = toks[i].kind == MaskToken::Digit0 || toks[i].kind == MaskToken::DigitHash;
    if (i < pointAt) {
      if (toks[i].kind == MaskToken::Comma) thousands = true;
      if (!digit) continue;
      ++intPlaces;
      if (toks[i].kind == MaskToken::Digit0) seenZero = true;
      if (seenZero) ++minInt;
    } else if (digit) {
      ++maxDec;
      if (toks[i].kind == MaskToken::Digit0) minDec = maxDec;
    }
  }
  RoundDigits(d, maxDec);
  while (d.Frac.size() > minDec && d.Frac.back() == '0') d.Frac.pop_back();
  std::string intDigits = d.Int;
  if (intDigits.size() < minInt) intDigits.insert(0, minInt - intDigits.size(), '0');
  std::string out;
  if (sign && !IsZero(d)) out += '-';
  // Integer digits sit right-aligned on the placeholders; surplus digits go
  // with the first one.
  size_t placed = 0;
  const size_t len = intDigits.size();
  auto emitDigit = [&](size_t idx) {
    out += intDigits[idx];
    if (thousands && idx + 1 < len && (len - 1 - idx) % 3 == 0) out += fs.ThousandSeparator;
  };
  size_t fracPlaced = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    const MaskToken& t = toks[i];
    bool digit = t.kind == MaskToken::Digit0 || t.kind == MaskToken::DigitHash;
    if (i < pointAt) {
      if (digit) {
        // placeholder k of intPlaces takes digit k - (intPlaces - len)
        long first = static_cast<long>(placed) - (static_cast<long>(intPlaces) - static_cast<long>(len));
        if (placed == 0)
          for (long j = 0; j < first; ++j) emitDigit(static_cast<size_t>(j));
        if (first >= 0) emitDigit(static_cast<size_t>(first));
        ++placed;
      } else if (t.kind == MaskToken::Literal) {
        out += t.text;
      }
    } else if (i == pointAt) {
      if (intPlaces == 0)
        for (size_t j = 0; j < len; ++j) emitDigit(j);
      if (!d.Frac.empty()) out += fs.DecimalSeparator;
    } else if (digit) {
      if (fracPlaced < d.Frac.size()) out += d.Frac[fracPlaced];
      ++fracPlaced;
    } else if (t.kind == MaskToken::Literal) {
      out += t.text;
    }
  }
  if (pointAt == toks.size() && intPlaces == 0) {
    for (size_t j = 0; j < len; ++j) emitDigit(j);
  }
  return out;
}

std::string FormatDigits(std::string_view mask, const DecimalDigits& d) {
  const TFormatSettings& fs = FormatSettings();
  std::vector<std::string_view> sections = MaskSections(mask);
  // The section is chosen on the value rounded by the first section's decimals.
  DecimalDigits probe = d;
  {
    size_t maxDec = 0;
    bool afterPoint = false;
    for (const MaskToken& t : TokenizeSection(sections[0])) {
      if (t.kind == MaskToken::Point && !afterPoint)
        afterPoint = true;
      else if (afterPoint && (t.kind == MaskToken::Digit0 || t.kind == MaskToken::DigitHash))
        ++maxDec;
    }
    RoundDigits(probe, maxDec);
  }
  if (IsZero(probe) && sections.size() >= 3 && !sections[2].empty()) return ApplySection(sections[2], d, false, fs);
  if (d.Negative && sections.size() >= 2 && !sections[1].empty()) return ApplySection(sections[1], d, false, fs);
  return ApplySection(sections[0], d, d.Negative, fs);
}

int CompareTexts(const VarType& l, const VarType& r) { return CompareText(VarToText(l), VarToText(r)); }

}  // namespace

std::string_view VarTypeName(TPDVarType type) {
  static constexpr std::string_view names[] = {"",        "string", "int64",     "double",
                                               "boolean", "double", "TDateTime", "**LongString"};
  auto i = static_cast<size_t>(type);
  return i < std::size(names) ? names[i] : std::string_view();
}

std::string_view OperatorText(uint8_t op) {
  static constexpr std::string_view texts[] = {"",   "+",  "-",  "*",   "/",    ">",     "<",   "=",
                                               "<>", ">=", "<=", "int", "frac", "round", "abs", "not"};
  return op < std::size(texts) ? texts[op] : std::string_view();
}

VarType NullVar() { return {}; }
VarType IntZeroVar() { return VarFromInt(0); }
VarType VarFromInt(int64_t value) { return {value, {}, TPDVarType::vtInteger}; }
VarType VarFromStr(std::string text) { return {0, std::move(text), TPDVarType::vtString}; }
VarType VarFromBool(bool value) { return {value ? 1 : 0, {}, TPDVarType::vtBoolean}; }
VarType VarFromFrac(int64_t value) { return {value, {}, TPDVarType::vtFrac}; }
VarType VarFromFloat(double value) {
  return {RoundToInt64(static_cast<long double>(value) * FracOne), {}, TPDVarType::vtFrac};
}
VarType VarFromMs(int64_t ms) { return {ms, {}, TPDVarType::vtDateTime}; }
VarType VarFromDateTime(TDateTime value) {
  return {RoundToInt64(static_cast<long double>(value.Value()) * MsPerDay), {}, TPDVarType::vtDateTime};
}

int64_t VarToInt64(const VarType& v) {
  switch (v.Type) {
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      return v.Text.empty() ? 0 : StrToInt64(v.Text);
    case TPDVarType::vtInteger:
      return v.Value;
    case TPDVarType::vtFloat:
      return RoundToInt64(std::bit_cast<double>(v.Value));
    case TPDVarType::vtBoolean:
      return v.Value != 0;
    case TPDVarType::vtFrac:
      return v.Value / FracOne;
    case TPDVarType::vtDateTime:
      return v.Value / MsPerDay;
    default:
      return 0;
  }
}

double VarToFloat(const VarType& v) {
  try {
    switch (v.Type) {
      case TPDVarType::vtString:
      case TPDVarType::vtLongString:
        return v.Text.empty() ? 0 : StrToFloatZero(v.Text);
      case TPDVarType::vtInteger:
        return static_cast<double>(v.Value);
      case TPDVarType::vtFloat:
        return std::bit_cast<double>(v.Value);
      case TPDVarType::vtBoolean:
        return v.Value != 0;
      case TPDVarType::vtFrac:
        return static_cast<double>(v.Value) / FracOne;
      case TPDVarType::vtDateTime:
        return static_cast<double>(v.Value) / MsPerDay;
      default:
        return 0;
    }
  } catch (const Exception&) {
    return 0;
  }
}

bool VarToBool(const VarType& v) {
  switch (v.Type) {
    case TPDVarType::vtNone:
      return false;
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      if (SameText(v.Text, "TRUE")) return true;
      if (SameText(v.Text, "FALSE")) return false;
      return !v.Text.empty() && v.Text != "0";
    default:
      return v.Value != 0;
  }
}

int64_t VarToFrac(const VarType& v) {
  try {
    switch (v.Type) {
      case TPDVarType::vtString:
      case TPDVarType::vtLongString:
        return v.Text.empty() ? 0 : StrToFrac(v.Text);
      case TPDVarType::vtInteger:
        return CheckedMul<int64_t>(v.Value, FracOne);
      case TPDVarType::vtFloat:
        return RoundToInt64(static_cast<long double>(std::bit_cast<double>(v.Value)) * FracOne);
      case TPDVarType::vtBoolean:
        return v.Value ? FracOne : 0;
      case TPDVarType::vtFrac:
        return v.Value;
      case TPDVarType::vtDateTime:
        return RoundToInt64(static_cast<long double>(v.Value) * FracOne / MsPerDay);
      default:
        return 0;
    }
  } catch (const Exception&) {
    return 0;
  }
}

int64_t VarToMs(const VarType& v) {
  switch (v.Type) {
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      return RoundToInt64(static_cast<long double>(StrToDateTime(v.Text).Value()) * MsPerDay);
    case TPDVarType::vtFrac:
      return RoundToInt64(static_cast<long double>(v.Value) * MsPerDay / FracOne);
    case TPDVarType::vtDateTime:
      return v.Value;
    default:
      return 0;
  }
}

TDateTime VarToDateTime(const VarType& v) {
  return TDateTime(static_cast<double>(VarToMs(v)) / static_cast<double>(MsPerDay));
}

std::string VarToText(const VarType& v) {
  switch (v.Type) {
    case TPDVarType::vtNone:
      return {};
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      return v.Text;
    case TPDVarType::vtInteger:
    case TPDVarType::vtLargeInteger:
      return std::to_string(v.Value);
    case TPDVarType::vtFloat:
      return PDFloatToStr(std::bit_cast<double>(v.Value));
    case TPDVarType::vtBoolean:
      return v.Value ? "True" : "False";
    case TPDVarType::vtFrac:
      return FormatFracDecimals(4, v.Value);
    case TPDVarType::vtDateTime:
      return DateTimeToStr(TDateTime(static_cast<double>(v.Value) / static_cast<double>(MsPerDay)));
  }
  return ErrorValueText;
}

VarType ParseVar(std::string_view text) {
  if (text.empty()) return NullVar();
  const char dec = FormatSettings().DecimalSeparator;
  bool digit = false, sep = false, number = true;
  for (char c : text) {
    if (c == '+' || c == '-') {
      if (digit) number = false;
    } else if (c == '.' || c == dec) {
      if (sep) number = false;
      sep = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      number = false;
    }
    if (!number) break;
  }
  if (!number) {
    if (SameText(text, "vnull")) return NullVar();
    if (SameText(text, "false")) return VarFromBool(false);
    if (SameText(text, "true")) return VarFromBool(true);
    return VarFromStr(std::string(text));
  }
  if (sep) return VarFromFrac(StrToFrac(text));
  return VarFromInt(StrToInt64(text));
}

VarType StrToVarOfType(std::string_view text, TPDVarType type) {
  switch (type) {
    case TPDVarType::vtNone:
      return NullVar();
    case TPDVarType::vtString:
      return VarFromStr(std::string(text));
    case TPDVarType::vtInteger: {
      int64_t i;
      if (TryStrToInt64(text, i) && i != 0) return VarFromInt(i);
      return ParseVar(text);
    }
    case TPDVarType::vtFloat:
      return VarFromFloat(StrToFloatZero(text));
    case TPDVarType::vtBoolean:
      if (SameText(text, "TRUE")) return VarFromBool(true);
      if (SameText(text, "FALSE")) return VarFromBool(false);
      return VarFromBool(text != "0");
    case TPDVarType::vtFrac:
      return VarFromFrac(StrToFrac(text));
    case TPDVarType::vtDateTime:
      if (text.size() == 8) {
        int y, m, d;
        if (!TryStrToInt(text.substr(0, 4), y) || !TryStrToInt(text.substr(4, 2), m) ||
            !TryStrToInt(text.substr(6, 2), d))
          throw EConvertError("'" + std::string(text) + "' is not a valid date");
        return VarFromDateTime(EncodeDate(y, m, d));
      }
      return VarFromDateTime(StrToDateTime(text));
    default:
      return VarFromStr(ErrorValueText);
  }
}

std::string ResolveFormatName(std::string_view name) {
  const TFormatSettings& fs = FormatSettings();
  if (SameText(name, "Date") || SameText(name, "ShortDate")) return fs.ShortDateFormat;
  if (SameText(name, "Time") || SameText(name, "ShortTime")) return fs.ShortTimeFormat;
  if (SameText(name, "LongDate")) return fs.LongDateFormat;
  if (SameText(name, "LongTime")) return fs.LongTimeFormat;
  if (SameText(name, "DateTime")) return {};
  if (SameText(name, "Unsigned")) return "0.00;0.00";
  return std::string(name);
}

std::string FormatVar(const VarType& v, std::string_view formatName) {
  const std::string f = ResolveFormatName(formatName);
  switch (v.Type) {
    case TPDVarType::vtInteger:
      if (f.empty()) return VarToText(v);
      if (f.find_first_not_of(" %,.0123456789;") == std::string::npos)
        return FormatFrac(f, CheckedMul<int64_t>(v.Value, FracOne));
      return Format(f, {static_cast<long long>(v.Value)});
    case TPDVarType::vtFloat:
      return f.empty() ? VarToText(v) : PDFormatFloat(f, std::bit_cast<double>(v.Value));
    case TPDVarType::vtFrac:
      return f.empty() ? VarToText(v) : FormatFrac(f, v.Value);
    case TPDVarType::vtDateTime: {
      if (v.Value == 0) return {};
      TDateTime dt(static_cast<double>(v.Value) / static_cast<double>(MsPerDay));
      if (!f.empty()) return FormatDateTime(f, dt);
      if (v.Value % MsPerDay <= 0) return DateToStr(dt);
      return DateToStr(dt) + " " + FormatDateTime("tt", dt);
    }
    default:
      if (f.empty()) return VarToText(v);
      return Format(f, {VarToText(v)});
  }
}

VarType OperateVar(const VarType& left, const VarType& right, uint8_t op) {
  TPDVarType common;
  if (IsStringType(left.Type) || IsStringType(right.Type))
    common = TPDVarType::vtString;
  else if (left.Type == TPDVarType::vtFloat || left.Type == TPDVarType::vtFrac || right.Type == TPDVarType::vtFloat ||
           right.Type == TPDVarType::vtFrac)
    common = TPDVarType::vtFrac;
  else if (left.Type == TPDVarType::vtDateTime || right.Type == TPDVarType::vtDateTime)
    common = TPDVarType::vtDateTime;
  else if (left.Type == TPDVarType::vtInteger || right.Type == TPDVarType::vtInteger)
    common = TPDVarType::vtInteger;
  else
    common = TPDVarType::vtBoolean;

  auto ms = [](TDateTime t) { return VarFromDateTime(t); };
  switch (op) {
    case opAdd:
      switch (common) {
        case TPDVarType::vtString:
          return VarFromStr(VarToText(left) + VarToText(right));
        case TPDVarType::vtInteger:
          return VarFromInt(CheckedAdd<int64_t>(VarToInt64(left), VarToInt64(right)));
        case TPDVarType::vtFrac:
          return VarFromFrac(CheckedAdd<int64_t>(VarToFrac(left), VarToFrac(right)));
        case TPDVarType::vtDateTime:
          return ms(TDateTime(VarToDateTime(left).Value() + VarToDateTime(right).Value()));
        default:
          return VarFromBool(VarToBool(left) || VarToBool(right));
      }
    case opSub:
      switch (common) {
        case TPDVarType::vtInteger:
          return VarFromInt(CheckedSub<int64_t>(VarToInt64(left), VarToInt64(right)));
        case TPDVarType::vtFrac:
          return VarFromFrac(CheckedSub<int64_t>(VarToFrac(left), VarToFrac(right)));
        case TPDVarType::vtDateTime:
          return ms(TDateTime(VarToDateTime(left).Value() - VarToDateTime(right).Value()));
        default:
          return NullVar();
      }
    case opMul:
      switch (common) {
        case TPDVarType::vtInteger:
          return VarFromInt(CheckedMul<int64_t>(VarToInt64(left), VarToInt64(right)));
        case TPDVarType::vtFrac:
          // Exact, truncated toward zero: the same as the two-step product
          // without its intermediate overflow.
          return VarFromFrac(Narrow128(static_cast<__int128>(VarToFrac(left)) * VarToFrac(right) / FracOne));
        case TPDVarType::vtDateTime:
          return ms(TDateTime(VarToDateTime(left).Value() * VarToDateTime(right).Value()));
        case TPDVarType::vtBoolean:
          return VarFromBool(VarToBool(left) && VarToBool(right));
        default:
          return NullVar();
      }
    case opDiv: {
      if (common != TPDVarType::vtFrac) return NullVar();
      int64_t b = VarToFrac(right);
      if (b > -100 && b < 100) return NullVar();
      return VarFromFrac(Narrow128(static_cast<__int128>(VarToFrac(left)) * FracOne / b));
    }
    case opGreater:
    case opLess: {
      int c;
      switch (common) {
        case TPDVarType::vtString:
          c = CompareTexts(left, right);
          break;
        case TPDVarType::vtInteger: {
          int64_t a = VarToInt64(left), b = VarToInt64(right);
          c = a < b ? -1 : a > b;
          break;
        }
        case TPDVarType::vtFrac: {
          int64_t a = VarToFrac(left), b = VarToFrac(right);
          c = a < b ? -1 : a > b;
          break;
        }
        case TPDVarType::vtDateTime: {
          int64_t a = VarToMs(left), b = VarToMs(right);
          c = a < b ? -1 : a > b;
          break;
        }
        default:
          return NullVar();
      }
      return VarFromBool(op == opGreater ? c > 0 : c < 0);
    }
    case opEqual:
      return VarFromBool(VarEquals(left, right));
    case opNotEqual:
      return VarFromBool(!VarEquals(left, right));
    case opGreaterEq:
      return VarFromBool(!VarToBool(OperateVar(left, right, opLess)));
    case opLessEq:
      return VarFromBool(!VarToBool(OperateVar(left, right, opGreater)));
    case opInt:
      return VarFromInt(VarToInt64(left));
    case opFrac:
      return common == TPDVarType::vtFrac ? VarFromFrac(VarToFrac(left) % FracOne) : NullVar();
    case opRound:
      if (common != TPDVarType::vtFrac) return NullVar();
      return VarFromFrac(CheckedAdd<int64_t>(VarToFrac(left), FracOne / 2) / FracOne * FracOne);
    case opAbs:
      // Negates, as stored layouts expect.
      return OperateVar(IntZeroVar(), left, opSub);
    case opNot:
      switch (common) {
        case TPDVarType::vtInteger:
          return VarFromInt(~VarToInt64(left));
        case TPDVarType::vtBoolean:
          return VarFromBool(!VarToBool(left));
        case TPDVarType::vtFrac:
          return VarFromFrac(~VarToFrac(left));
        default:
          return NullVar();
      }
    default:
      return NullVar();
  }
}

bool VarEquals(const VarType& left, const VarType& right) {
  if (left.Type == TPDVarType::vtDateTime || right.Type == TPDVarType::vtDateTime)
    return VarToMs(left) == VarToMs(right);
  if (!IsNumeric(left.Type) || !IsNumeric(right.Type)) {
    const std::string a = VarToText(left), b = VarToText(right);
    int64_t ia, ib;
    if (TryStrToInt64(a, ia) && TryStrToInt64(b, ib) && ia == ib) return true;
    if (IsStringType(left.Type) && IsStringType(right.Type)) return SameText(a, b);
    return a == b;
  }
  return VarToFrac(left) == VarToFrac(right);
}

void WriteVar(TStream& stream, const VarType& v) {
  TPDVarType t = v.Type;
  if (IsStringType(t)) t = v.Text.size() >= 256 ? TPDVarType::vtLongString : TPDVarType::vtString;
  if (t == TPDVarType::vtInteger && static_cast<int32_t>(v.Value) != v.Value) t = TPDVarType::vtLargeInteger;
  uint8_t tb = static_cast<uint8_t>(t);
  stream.WriteBuffer(&tb, 1);
  switch (t) {
    case TPDVarType::vtString: {
      uint8_t n = static_cast<uint8_t>(v.Text.size());
      stream.WriteBuffer(&n, 1);
      stream.WriteBuffer(v.Text.data(), n);
      break;
    }
    case TPDVarType::vtLongString: {
      uint32_t n = static_cast<uint32_t>(v.Text.size());
      uint8_t le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
      stream.WriteBuffer(le, 4);
      stream.WriteBuffer(v.Text.data(), n);
      break;
    }
    case TPDVarType::vtInteger: {
      uint32_t n = static_cast<uint32_t>(v.Value);
      uint8_t le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
      stream.WriteBuffer(le, 4);
      break;
    }
    case TPDVarType::vtLargeInteger:
    case TPDVarType::vtFloat:
    case TPDVarType::vtFrac:
    case TPDVarType::vtDateTime: {
      uint64_t n = static_cast<uint64_t>(v.Value);
      uint8_t le[8];
      for (int i = 0; i < 8; ++i) le[i] = uint8_t(n >> (8 * i));
      stream.WriteBuffer(le, 8);
      break;
    }
    case TPDVarType::vtBoolean: {
      uint8_t b = static_cast<uint8_t>(v.Value);
      stream.WriteBuffer(&b, 1);
      break;
    }
    default:
      break;
  }
}

VarType ReadVar(TStream& stream) {
  uint8_t tb;
  stream.ReadBuffer(&tb, 1);
  VarType v;
  auto readLe = [&](int n) {
    uint8_t b[8];
    stream.ReadBuffer(b, n);
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) r |= uint64_t(b[i]) << (8 * i);
    return r;
  };
  auto readText = [&](uint64_t n) {
    if (static_cast<int64_t>(n) > stream.Size() - stream.Position()) throw EReadError("Stream read error");
    std::string s(n, '\0');
    if (n) stream.ReadBuffer(s.data(), static_cast<int64_t>(n));
    return s;
  };
  switch (static_cast<TPDVarType>(tb)) {
    case TPDVarType::vtNone:
      return v;
    case TPDVarType::vtString:
      return VarFromStr(readText(readLe(1)));
    case TPDVarType::vtLongString:
      return VarFromStr(readText(readLe(4)));
    case TPDVarType::vtInteger:
      return VarFromInt(static_cast<int32_t>(readLe(4)));
    case TPDVarType::vtLargeInteger:
      return VarFromInt(static_cast<int64_t>(readLe(8)));
    case TPDVarType::vtFloat:
    case TPDVarType::vtFrac:
    case TPDVarType::vtDateTime:
      v.Type = static_cast<TPDVarType>(tb);
      v.Value = static_cast<int64_t>(readLe(8));
      return v;
    case TPDVarType::vtBoolean:
      return {static_cast<int64_t>(readLe(1)), {}, TPDVarType::vtBoolean};
  }
  throw EReadError("Invalid value type " + std::to_string(tb));
}

std::string PDFloatToStr(double x) { return FloatToStr(x); }

std::string FormatFracDecimals(int decimals, int64_t value) {
  std::string mask = "0.";
  mask += std::string_view("00####").substr(0, static_cast<size_t>(std::clamp(decimals, 0, 6)));
  return FormatFrac(mask, value);
}

std::string FormatFrac(std::string_view mask, int64_t value) {
  if (mask.empty()) return FormatFracDecimals(6, value);
  return FormatDigits(mask, DigitsOfFrac(value));
}

std::string PDFormatFloat(std::string_view mask, double x) {
  if (mask.size() > 224) return ErrorValueText;
  if (!std::isfinite(x)) return FloatToStr(x);
  if (mask.empty()) return PDFloatToStr(x);
  return FormatDigits(mask, DigitsOfDouble(x));
}

double StrToFloatZero(std::string_view text) {
  double d;
  return TryStrToFloat(text, d) ? d : 0;
}

int64_t StrToFrac(std::string_view text) {
  const TFormatSettings& fs = FormatSettings();
  size_t p = text.find(fs.DecimalSeparator);
  if (p == std::string_view::npos && fs.ThousandSeparator != '.') p = text.find('.');
  int64_t i;
  if (p == std::string_view::npos) return TryStrToInt64(text, i) ? CheckedMul<int64_t>(i, FracOne) : 0;
  std::string_view intPart = text.substr(0, p);
  int64_t result = TryStrToInt64(intPart, i) ? CheckedMul<int64_t>(i, FracOne) : 0;
  std::string frac = Trim(text.substr(p + 1, 6));
  frac.append(6 - std::min<size_t>(6, frac.size()), '0');
  int64_t f;
  if (TryStrToInt64(frac, f)) {
    std::string lead = TrimLeft(intPart);
    bool negative = !lead.empty() && lead[0] == '-';
    result = negative ? CheckedSub<int64_t>(result, f) : CheckedAdd<int64_t>(result, f);
  }
  return result;
}

bool IsNumberText(std::string_view text) {
  if (text == "0") return true;
  const std::string zero = std::string("0") + FormatSettings().DecimalSeparator + "0";
  if (text == zero) return true;
  try {
    return StrToFrac(text) != 0;
  } catch (const EIntOverflow&) {
    return false;
  }
}

void SaveFormatSettings(TFormatSettings& snapshot) { snapshot = FormatSettings(); }
void RestoreFormatSettings(const TFormatSettings& snapshot) { FormatSettings() = snapshot; }

}  // namespace vq

#include "rtl/variant.h"

#include <cmath>

#include "rtl/datetime.h"

namespace vq {

namespace {

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                              VarTypeAsText(to) + ")");
}

[[noreturn]] void RaiseOverflow() { throw EVariantOverflowError("Arithmetic overflow error"); }

int64_t RoundToInt64(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) RaiseOverflow();
  return static_cast<int64_t>(r);
}

// Currency to text: up to four decimals, trailing zeros dropped.
std::string CurrencyText(int64_t scaled, char decimal) {
  const bool negative = scaled < 0;
  const uint64_t m = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string s = std::to_string(m / 10000);
  std::string frac = std::to_string(m % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) s += decimal + frac;
  return negative ? "-" + s : s;
}

}  // namespace

Variant::Variant(unsigned long value) : type_(varInt64) {
  if (value > static_cast<unsigned long>(INT64_MAX)) RaiseOverflow();
  int_ = static_cast<int64_t>(value);
}

Variant::Variant(unsigned long long value) : type_(varInt64) {
  if (value > static_cast<unsigned long long>(INT64_MAX)) RaiseOverflow();
  int_ = static_cast<int64_t>(value);
}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::FromDate(double value) {
  Variant v;
  v.type_ = varDate;
  v.dbl_ = value;
  return v;
}

Variant Variant::OfType(const Variant& value, TVarType type) { return VarAsType(value, type); }

Variant Null() { return Variant::Null(); }
Variant Unassigned() { return Variant(); }

bool Variant::IsIntegral() const {
  switch (type_) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
    case varBoolean:
      return true;
    default:
      return false;
  }
}

bool Variant::IsNumeric() const {
  return IsIntegral() || type_ == varSingle || type_ == varDouble || type_ == varCurrency || type_ == varDate;
}

bool Variant::IsText() const { return type_ == varString || type_ == varUString || type_ == varOleStr; }

int64_t Variant::AsInt64() const {
  if (type_ == varEmpty) return 0;
  if (type_ == varBoolean) return int_ ? -1 : 0;
  if (IsIntegral()) return int_;
  if (type_ == varSingle || type_ == varDouble || type_ == varDate) return RoundToInt64(dbl_);
  if (type_ == varCurrency) {
    // Banker's rounding of the scaled value, exact in integers.
    int64_t q = int_ / 10000, r = int_ % 10000;
    if (r > 5000 || (r == 5000 && (q & 1))) ++q;
    if (r < -5000 || (r == -5000 && (q & 1))) --q;
    return q;
  }
  if (IsText()) {
    int64_t v;
    if (TryStrToInt64(str_, v)) return v;
    double d;
    if (TryStrToFloat(str_, d)) return RoundToInt64(d);
  }
  RaiseCast(type_, varInt64);
}

int32_t Variant::AsInteger() const {
  try {
    const int64_t v = AsInt64();
    if (v < INT32_MIN || v > INT32_MAX) RaiseOverflow();
    return static_cast<int32_t>(v);
  } catch (const EVariantTypeCastError&) {
    RaiseCast(type_, varInteger);
  }
}

double Variant::AsDouble() const {
  if (type_ == varEmpty) return 0;
  if (type_ == varBoolean) return int_ ? -1 : 0;
  if (IsIntegral()) return static_cast<double>(int_);
  if (type_ == varSingle || type_ == varDouble || type_ == varDate) return dbl_;
  if (type_ == varCurrency) return Currency{int_}.ToDouble();
  double d;
  if (IsText() && TryStrToFloat(str_, d)) return d;
  RaiseCast(type_, varDouble);
}

bool Variant::AsBoolean() const {
  if (type_ == varEmpty) return false;
  if (IsIntegral() || type_ == varCurrency) return int_ != 0;
  if (type_ == varSingle || type_ == varDouble || type_ == varDate) return dbl_ != 0;
  if (IsText()) {
    if (SameText(str_, "True")) return true;
    if (SameText(str_, "False")) return false;
    double d;
    if (TryStrToFloat(str_, d)) return d != 0;
  }
  RaiseCast(type_, varBoolean);
}

std::string Variant::AsString() const {
  switch (type_) {
    case varEmpty:
      return {};
    case varNull:
      RaiseCast(type_, varString);
    case varBoolean:
      return int_ ? "True" : "False";
    case varSingle:
    case varDouble:
      return FloatToStr(dbl_);
    case varDate:
      return DateTimeToStr(TDateTime(dbl_));
    case varCurrency:
      return CurrencyText(int_, FormatSettings().DecimalSeparator);
    case varString:
    case varUString:
    case varOleStr:
      return str_;
    default:
      if (IsIntegral()) return IntToStr(int_);
      RaiseCast(type_, varString);
  }
}

Currency Variant::AsCurrency() const {
  if (type_ == varCurrency) return Currency{int_};
  if (type_ == varBoolean) return Currency{int_ ? -10000 : 0};
  if (IsIntegral()) {
    int64_t scaled;
    if (__builtin_mul_overflow(int_, int64_t{10000}, &scaled)) RaiseOverflow();
    return Currency{scaled};
  }
  try {
    return Currency::FromDouble(AsDouble());
  } catch (const EVariantTypeCastError&) {
    RaiseCast(type_, varCurrency);
  } catch (const EOverflow&) {
    RaiseOverflow();
  }
}

double Variant::AsDate() const {
  if (type_ == varDate) return dbl_;
  if (IsText()) {
    TDateTime d;
    if (TryStrToDateTime(str_, d, FormatSettings())) return d.Value();
    RaiseCast(type_, varDate);
  }
  try {
    return AsDouble();
  } catch (const EVariantTypeCastError&) {
    RaiseCast(type_, varDate);
  }
}

Variant VarAsType(const Variant& value, TVarType type) {
  Variant r;
  r.type_ = type;
  auto ranged = [&](int64_t lo, int64_t hi) {
    r.int_ = value.AsInt64();
    if (r.int_ < lo || r.int_ > hi) RaiseOverflow();
  };
  switch (type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Variant::Null();
    case varSmallint:
      ranged(INT16_MIN, INT16_MAX);
      break;
    case varInteger:
      ranged(INT32_MIN, INT32_MAX);
      break;
    case varShortInt:
      ranged(INT8_MIN, INT8_MAX);
      break;
    case varByte:
      ranged(0, UINT8_MAX);
      break;
    case varWord:
      ranged(0, UINT16_MAX);
      break;
    case varLongWord:
      ranged(0, UINT32_MAX);
      break;
    case varInt64:
    case varUInt64:
      ranged(INT64_MIN, INT64_MAX);
      break;
    case varSingle:
    case varDouble:
      r.dbl_ = value.AsDouble();
      break;
    case varDate:
      r.dbl_ = value.AsDate();
      break;
    case varCurrency:
      r.int_ = value.AsCurrency().Value;
      break;
    case varBoolean:
      r.int_ = value.AsBoolean() ? 1 : 0;
      break;
    case varString:
    case varUString:
    case varOleStr:
      r.str_ = value.AsString();
      break;
    default:
      RaiseCast(value.type_, type);
  }
  return r;
}

std::string VarTypeAsText(TVarType type) {
  switch (type) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varBoolean:
      return "Boolean";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varUInt64:
      return "UInt64";
    case varString:
      return "String";
    case varUString:
      return "UnicodeString";
    default:
      return "Unknown";
  }
}

std::string VarToStr(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  auto rel = [](auto x, auto y) { return x < y ? vrLessThan : (y < x ? vrGreaterThan : vrEqual); };
  const bool aText = VarType(a) == varString || VarType(a) == varUString || VarType(a) == varOleStr;
  const bool bText = VarType(b) == varString || VarType(b) == varUString || VarType(b) == varOleStr;
  if (a.IsEmpty() && b.IsEmpty()) return vrEqual;
  if ((aText || a.IsEmpty()) && (bText || b.IsEmpty())) {
    const int c = CompareStr(a.AsString(), b.AsString());
    return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
  }
  auto integral = [](const Variant& v) {
    switch (VarType(v)) {
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
      case varUInt64:
      case varBoolean:
      case varEmpty:
        return true;
      default:
        return false;
    }
  };
  if (integral(a) && integral(b)) return rel(a.AsInt64(), b.AsInt64());
  if (VarType(a) == varCurrency && VarType(b) == varCurrency) return rel(a.AsCurrency().Value, b.AsCurrency().Value);
  return rel(a.AsDouble(), b.AsDouble());
}

bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }

std::partial_ordering operator<=>(const Variant& a, const Variant& b) {
  if (a.IsNull() != b.IsNull()) return a.IsNull() ? std::partial_ordering::less : std::partial_ordering::greater;
  switch (VarCompareValue(a, b)) {
    case vrEqual:
      return std::partial_ordering::equivalent;
    case vrLessThan:
      return std::partial_ordering::less;
    case vrGreaterThan:
      return std::partial_ordering::greater;
    default:
      return std::partial_ordering::unordered;
  }
}

}  // namespace vq

// Variant: a self-describing value (empty, null, integers, floats, currency,
// date, boolean, strings) with the class library's conversions and
// comparisons. Strings are UTF-8 inside, whatever their variant type.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

namespace vq {

using TVarType = uint16_t;

enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varBoolean = 0x000B,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varString = 0x0100,
  varUString = 0x0102,
};

// The result of comparing two variants; vrNotEqual when no order exists
// (null against a value).
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
 public:
  // Empty (unassigned).
  Variant() = default;
  Variant(int value) : type_(varInteger), int_(value) {}
  Variant(long value) : type_(varInt64), int_(value) {}
  Variant(long long value) : type_(varInt64), int_(value) {}
  Variant(unsigned int value) : type_(varLongWord), int_(value) {}
  // varInt64; raises EVariantOverflowError above the Int64 range.
  Variant(unsigned long value);
  Variant(unsigned long long value);
  Variant(double value) : type_(varDouble), dbl_(value) {}
  Variant(bool value) : type_(varBoolean), int_(value ? 1 : 0) {}
  Variant(Currency value) : type_(varCurrency), int_(value.Value) {}
  Variant(const char* value) : type_(varString), str_(value ? value : "") {}
  Variant(std::string_view value) : type_(varString), str_(value) {}
  Variant(const std::string& value) : type_(varString), str_(value) {}
  Variant(std::string&& value) : type_(varString), str_(std::move(value)) {}

  // The null value (varNull).
  static Variant Null();
  // A date value (varDate), days since 1899-12-30.
  static Variant FromDate(double value);
  // `value` converted to `type` (see VarAsType).
  static Variant OfType(const Variant& value, TVarType type);

  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }

  // Conversions. Empty converts to 0, "" or false; null and texts that are
  // not numbers raise EVariantTypeCastError "Could not convert variant of
  // type (%s) into type (%s)"; a number outside the target raises
  // EVariantOverflowError. True converts to -1 as an integer.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  std::string AsString() const;
  Currency AsCurrency() const;
  double AsDate() const;

  explicit operator int32_t() const { return AsInteger(); }
  explicit operator int64_t() const { return AsInt64(); }
  explicit operator double() const { return AsDouble(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator std::string() const { return AsString(); }

  friend bool operator==(const Variant& a, const Variant& b);
  // Orders as VarCompareValue; null sorts before every other value.
  friend std::partial_ordering operator<=>(const Variant& a, const Variant& b);

 private:
  friend Variant VarAsType(const Variant&, TVarType);
  bool IsIntegral() const;
  bool IsNumeric() const;
  bool IsText() const;

  TVarType type_ = varEmpty;
  int64_t int_ = 0;  // integer kinds, boolean, currency (scaled)
  double dbl_ = 0;   // single, double, date
  std::string str_;  // string kinds (UTF-8)
};

// The class library's name of a variant type ("Integer", "String", ...).
std::string VarTypeAsText(TVarType type);
inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
// Null or empty.
inline bool VarIsClear(const Variant& v) { return v.IsNull() || v.IsEmpty(); }
Variant Null();
Variant Unassigned();
// `value` converted to `type`, with the conversion rules above; raises
// EVariantTypeCastError for an unknown target type.
Variant VarAsType(const Variant& value, TVarType type);
// Compares two values: numbers numerically, texts byte-wise, a text against a
// number by converting the text (EVariantTypeCastError when it is no number);
// empty compares as 0 or ""; null equals only null.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// The variant as text; "" for null and empty.
std::string VarToStr(const Variant& v);

}  // namespace vq

// Turns one value of a report filter or query parameter into the text put
// into generated SQL, by the field type of the compared column and the
// driver's per-type format strings (SQLValueMap). Each driver owns one.
#pragma once

#include <array>
#include <string>

#include "rtl/varrec.h"

namespace vq {

enum class TFieldType : int;

inline constexpr int kFieldTypeCount = 38;
// A text per field type, indexed by the type's number.
using TFieldType2SomeStr = std::array<std::string, kFieldTypeCount>;

// The class library's field type names ("ftUnknown" ... "ftFMTBcd") in their order.
inline constexpr std::array<const char*, kFieldTypeCount> kFieldTypeNames = {
    "ftUnknown",     "ftString",    "ftSmallint",  "ftInteger",    "ftWord",     "ftBoolean",    "ftFloat",
    "ftCurrency",    "ftBCD",       "ftDate",      "ftTime",       "ftDateTime", "ftBytes",      "ftVarBytes",
    "ftAutoInc",     "ftBlob",      "ftMemo",      "ftGraphic",    "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor",    "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",        "ftArray",
    "ftReference",   "ftDataSet",   "ftOraBlob",   "ftOraClob",    "ftVariant",  "ftInterface",  "ftIDispatch",
    "ftGuid",        "ftTimeStamp", "ftFMTBcd"};
inline const std::array<const char*, kFieldTypeCount>& FieldTypeNames() { return kFieldTypeNames; }
// Reads "name=value" lines keyed by field type names; types not named get an
// empty text.
TFieldType2SomeStr ReadFieldTypeMap(const std::string& text);

class TSQLValueFormatter {
 public:
  // Replaces every format string from a field-type map text.
  void SetValueMap(const std::string& text);
  // ftFloat through the float format, ftDate/ftTime/ftDateTime through the
  // date-time format, anything else by the value's kind (strings unchanged,
  // integers as digits, floats by the general conversion; nothing is quoted).
  // Raises Exception for wide strings and kinds it does not know.
  void FormatValue(TFieldType type, const TVarRec& value, std::string& text) const;

 private:
  std::string FormatFloatValue(const TVarRec& value) const;
  std::string FormatDateTimeValue(const TVarRec& value) const;
  TFieldType2SomeStr formats_;
};

// Number formatting with up to three ";"-separated sections (positive,
// negative, zero) of "0", "#", "," and "." placeholders; an empty section
// falls back to the first. Exposed for the drivers' own number texts.
std::string FormatFloatSections(const std::string& format, double value, char thousands, char decimal);

}  // namespace vq

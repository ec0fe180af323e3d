#include "olap/sql/sqlvalueformatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "localdb/base/dataset.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

TFieldType2SomeStr ReadFieldTypeMap(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  TFieldType2SomeStr out;
  for (int i = 0; i < kFieldTypeCount; ++i) out[i] = lines.Values(FieldTypeNames()[i]);
  return out;
}

namespace {

struct Section {
  std::string prefix, suffix;
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool thousands = false;
};

Section ParseSection(const std::string& s) {
  Section out;
  size_t first = s.find_first_of("0#.,"), last = s.find_last_of("0#.,");
  if (first == std::string::npos) {
    out.prefix = s;
    return out;
  }
  out.prefix = s.substr(0, first);
  out.suffix = s.substr(last + 1);
  bool afterPoint = false;
  for (size_t i = first; i <= last; ++i) {
    char c = s[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      out.thousands = true;
    } else if (c == '0') {
      afterPoint ? (++out.minFrac, ++out.maxFrac) : ++out.minInt;
    } else if (c == '#' && afterPoint) {
      ++out.maxFrac;
    }
  }
  return out;
}

std::string Render(const Section& sec, double magnitude, char thousands, char decimal) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", sec.maxFrac, magnitude);
  std::string digits(buf);
  size_t point = digits.find('.');
  std::string intPart = digits.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : digits.substr(point + 1);
  while (static_cast<int>(frac.size()) > sec.minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
  if (intPart == "0" && sec.minInt == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < sec.minInt) intPart.insert(intPart.begin(), '0');
  if (sec.thousands && thousands)
    for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(intPart.begin() + i, thousands);
  std::string out = sec.prefix + intPart;
  if (!frac.empty()) out += decimal + frac;
  return out + sec.suffix;
}

}  // namespace

std::string FormatFloatSections(const std::string& format, double value, char thousands, char decimal) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    size_t semi = format.find(';', from);
    parts.push_back(format.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  parts.resize(3);
  if (parts[0].empty()) {
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = decimal;
    return FloatToStr(value, fs);
  }
  Section pos = ParseSection(parts[0]);
  double rounded = std::fabs(value);
  {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", pos.maxFrac, rounded);
    rounded = std::strtod(buf, nullptr);
  }
  if (rounded == 0 && !parts[2].empty()) return Render(ParseSection(parts[2]), 0, thousands, decimal);
  if (value < 0 && rounded != 0) {
    if (!parts[1].empty()) return Render(ParseSection(parts[1]), -value, thousands, decimal);
    return "-" + Render(pos, -value, thousands, decimal);
  }
  return Render(pos, std::fabs(value), thousands, decimal);
}

void TSQLValueFormatter::SetValueMap(const std::string& text) { formats_ = ReadFieldTypeMap(text); }

void TSQLValueFormatter::FormatValue(TFieldType type, const TVarRec& value, std::string& text) const {
  switch (type) {
    case TFieldType::ftFloat:
      text = FormatFloatValue(value);
      return;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      text = FormatDateTimeValue(value);
      return;
    default:
      break;
  }
  switch (value.VType) {
    case vtString:
    case vtAnsiString:
    case vtPChar:
      text = value.VString();
      return;
    case vtChar:
      text = std::string(1, value.VChar());
      return;
    case vtWideString:
    case vtPWideChar:
    case vtWideChar:
      throw Exception("FieldValue2SQLQueryFieldValue: gtWideString");
    case vtInteger:
      text = std::to_string(value.VInteger());
      return;
    case vtInt64:
      text = std::to_string(value.VInt64());
      return;
    case vtExtended:
      text = FloatToStr(static_cast<double>(value.VExtended()));
      return;
    case vtObject:
    case vtClass:
    case vtInterface:
    case vtPointer:
      return;  // no text for references: the output stays as it was
    default:
      throw Exception("FieldValue2SQLQueryFieldValue: gtUnknown");
  }
}

namespace {

// A separator part: empty keeps the system's, "#nn" is the character nn,
// anything else gives its first character.
char SeparatorOf(const std::string& part, char system) {
  if (part.empty()) return system;
  if (part.size() > 1 && part[0] == '#') {
    char* end = nullptr;
    long code = std::strtol(part.c_str() + 1, &end, 10);
    if (end && *end == '\0' && code > 0 && code < 256) return static_cast<char>(code);
  }
  return part[0];
}

}  // namespace

std::string TSQLValueFormatter::FormatFloatValue(const TVarRec& value) const {
  double v = static_cast<double>(value.VExtended());  // raises for any other kind
  std::vector<std::string> parts;
  const std::string& f = formats_[static_cast<int>(TFieldType::ftFloat)];
  size_t from = 0;
  for (;;) {
    size_t semi = f.find(';', from);
    parts.push_back(f.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  parts.resize(std::max<size_t>(parts.size(), 5));
  std::string sections = parts[0] + ";" + parts[1] + ";" + parts[2];
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatSections(sections, v, SeparatorOf(parts[3], fs.ThousandSeparator),
                             SeparatorOf(parts[4], fs.DecimalSeparator));
}

std::string TSQLValueFormatter::FormatDateTimeValue(const TVarRec& value) const {
  double days = 0;
  if (value.VType == vtInteger)
    days = value.VInteger();
  else if (value.VType == vtInt64)
    days = static_cast<double>(value.VInt64());
  else if (value.VType == vtExtended)
    days = static_cast<double>(value.VExtended());
  else
    throw Exception("TSQLValueFormatter.FormatDateTimeValue: invalid RAWData type");
  int y, mo, d, h, mi, s, ms;
  DecodeDate(TDateTime(days), y, mo, d);
  DecodeTime(TDateTime(days), h, mi, s, ms);
  return Format(formats_[static_cast<int>(TFieldType::ftDateTime)], {y, mo, d, h, mi, s, ms});
}

}  // namespace vq

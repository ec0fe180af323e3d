#include "olap/sql/bcpfile.h"

#include <array>
#include <charconv>

#include "localdb/base/dataset.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

void AppendUtf16(std::string& out, std::string_view utf8, bool ascii) {
  if (ascii) {
    size_t at = out.size();
    out.resize(at + utf8.size() * 2);
    char* p = out.data() + at;
    for (char c : utf8) {
      *p++ = c;
      *p++ = '\0';
    }
    return;
  }
  for (char16_t c : Utf8ToWide(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

// "yyyy-mm-dd hh:nn:ss.zzz" as UTF-16LE.
void AppendDate(std::string& out, const TField& field) {
  TDateTime value = field.IsNull() ? TDateTime(0.0) : field.AsDateTime();
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char text[23];
  auto put = [&](int at, int number, int digits) {
    for (int i = digits - 1; i >= 0; --i, number /= 10) text[at + i] = static_cast<char>('0' + number % 10);
  };
  put(0, y, 4);
  text[4] = '-';
  put(5, mo, 2);
  text[7] = '-';
  put(8, d, 2);
  text[10] = ' ';
  put(11, h, 2);
  text[13] = ':';
  put(14, mi, 2);
  text[16] = ':';
  put(17, s, 2);
  text[19] = '.';
  put(20, ms, 3);
  AppendUtf16(out, std::string_view(text, sizeof text), true);
}

// The general float text for numbers with at most four decimals and a
// modest integer part, which are most report values, without the general
// conversion: the same text, since such a value has no digits beyond them.
bool ShortFloatText(double value, std::string& text) {
  if (!(value > -1e11 && value < 1e11) || value == 0) return false;
  double scaled = value * 10000;
  if (scaled != static_cast<double>(static_cast<long long>(scaled))) return false;
  long long units = static_cast<long long>(scaled);
  bool negative = units < 0;
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(units) : units;
  text = std::to_string(magnitude / 10000);
  if (unsigned long long fraction = magnitude % 10000) {
    char digits[5] = {static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
                      static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10), 0};
    int length = 4;
    while (digits[length - 1] == '0') --length;
    text += FormatSettings().DecimalSeparator;
    text.append(digits, length);
  }
  if (negative) text.insert(text.begin(), '-');
  return true;
}

}  // namespace

bool BuildBcpDataFile(TDataSet& dataSet, std::string& out) {
  const size_t start = out.size();
  const TFormatSettings& locale = FormatSettings();
  std::string text;
  for (; !dataSet.Eof(); dataSet.Next()) {
    for (int i = 1; i < dataSet.FieldCount(); ++i) {
      if (i > 1) out.append("\t\0", 2);
      TField& field = dataSet.Fields(i);
      switch (field.DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
          AppendDate(out, field);
          continue;
        case TFieldType::ftBoolean:
          out.append(field.AsBoolean() ? "1\0" : "0\0", 2);
          continue;
        case TFieldType::ftBlob:
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
          continue;
        default:
          break;
      }
      if (const Variant& value = field.Value(); value.VarType() == varInteger || value.VarType() == varInt64) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value.AsInt64()).ptr;
        AppendUtf16(out, std::string_view(digits, static_cast<size_t>(end - digits)), true);
        continue;
      }
      if (field.DataType() != TFieldType::ftFloat || field.IsNull() || !ShortFloatText(field.AsFloat(), text))
        text = field.AsString();
      // The usual text (ASCII, no TAB, line break, comma or NUL) goes out while it is read.
      static const std::array<unsigned char, 256> kinds = [] {
        std::array<unsigned char, 256> k{};
        k['\t'] = k['\r'] = k['\n'] = 1;
        k[','] = 2;
        k[0] = 4;
        for (int c = 0x80; c < 0x100; ++c) k[c] = 8;
        return k;
      }();
      const size_t at = out.size();
      out.resize(at + text.size() * 2);
      char* p = out.data() + at;
      unsigned char seen = 0;
      for (char c : text) {
        *p++ = c;
        *p++ = '\0';
        seen |= kinds[static_cast<unsigned char>(c)];
      }
      if (seen == 0) continue;
      out.resize(at);
      if (seen & 1) {
        out.resize(start);
        return false;
      }
      if (field.DataType() != TFieldType::ftWideString) {
        if (text.find_first_not_of('\0') == std::string::npos) text.clear();
        double number = 0;
        if ((seen & 2) && TryStrToFloat(text, number, locale) && number != -1)
          for (auto& c : text)
            if (c == ',') c = '.';
      }
      AppendUtf16(out, text, !(seen & 8));
    }
    out.append("\r\0\n\0", 4);
  }
  return true;
}

}  // namespace vq

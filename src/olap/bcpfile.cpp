#include "olap/bcpfile.h"

#include <cstdio>

#include "localdb/dataset.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

void AppendUtf16(std::string& out, std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char c : utf8) {
      out += c;
      out += '\0';
    }
    return;
  }
  for (char16_t c : Utf8ToWide(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

std::string DateText(const TField& field) {
  TDateTime value = field.IsNull() ? TDateTime(0.0) : field.AsDateTime();
  int y, mo, d, h, mi, s, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  return buf;
}

}  // namespace

bool BuildBcpDataFile(TDataSet& dataSet, std::string& out) {
  std::string rows;
  const TFormatSettings& locale = FormatSettings();
  std::string text;
  for (; !dataSet.Eof(); dataSet.Next()) {
    for (int i = 1; i < dataSet.FieldCount(); ++i) {
      TField& field = dataSet.Fields(i);
      switch (field.DataType()) {
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
          text = DateText(field);
          break;
        case TFieldType::ftBoolean:
          text = field.AsBoolean() ? "1" : "0";
          break;
        case TFieldType::ftBlob:
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
          text.clear();
          break;
        case TFieldType::ftWideString:
          text = field.AsString();
          break;
        default: {
          text = field.AsString();
          if (text.find_first_not_of('\0') == std::string::npos) text.clear();
          double number = 0;
          if (!text.empty() && text.find(',') != std::string::npos && TryStrToFloat(text, number, locale) &&
              number != -1)
            for (auto& c : text)
              if (c == ',') c = '.';
          break;
        }
      }
      if (text.find_first_of("\t\r\n") != std::string::npos) return false;
      if (i > 1) rows.append("\t\0", 2);
      AppendUtf16(rows, text);
    }
    rows.append("\r\0\n\0", 4);
  }
  out += rows;
  return true;
}

}  // namespace vq

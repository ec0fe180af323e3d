// Values as generated SQL shows them, by field type and SQLValueMap.
#include <gtest/gtest.h>

#include "localdb/base/dataset.h"
#include "olap/sql/sqlvalueformatter.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

std::string Formatted(const TSQLValueFormatter& f, TFieldType type, const TVarRec& value) {
  std::string text = "untouched";
  f.FormatValue(type, value, text);
  return text;
}

TEST(SQLValueFormatter, WithoutAMapValuesKeepTheirPlainText) {
  TSQLValueFormatter f;
  EXPECT_EQ(Formatted(f, TFieldType::ftString, TVarRec("a'b")), "a'b");  // nothing is quoted here
  EXPECT_EQ(Formatted(f, TFieldType::ftInteger, TVarRec(42)), "42");
  EXPECT_EQ(Formatted(f, TFieldType::ftLargeint, TVarRec(-7LL)), "-7");
  EXPECT_EQ(Formatted(f, TFieldType::ftDateTime, TVarRec(45000.5)), "");
  EXPECT_EQ(Formatted(f, TFieldType::ftString, TVarRec(nullptr)), "untouched");
  EXPECT_THROW(Formatted(f, TFieldType::ftString, TVarRec(std::u16string(u"w"))), Exception);
  EXPECT_THROW(Formatted(f, TFieldType::ftString, TVarRec(true)), Exception);
}

TEST(SQLValueFormatter, FloatSectionsAndSeparators) {
  struct Case {
    const char* map;
    double value;
    const char* text;
  } cases[] = {
      {"ftFloat=0.00;;;;#44", 1.5, "1,50"},
      {"ftFloat=0.00;;;;", 1.5, "1.50"},  // empty decimal part: the system's separator
      {"ftFloat=#,##0.00;;;'", 1234567.891, "1'234'567.89"},
      {"ftFloat=0.##", -2.5, "-2.5"},  // only the positive section: negatives use it too
      {"ftFloat=0.##", 0, "0"},
      {"ftFloat=0.0;(0.0);zero;;", -3.26, "(3.3)"},
      {"ftFloat=0.0;(0.0);zero;;", 0.01, "zero"},
      {"ftFloat=0.000;;;;#46", 2, "2.000"},
  };
  for (auto& c : cases) {
    TSQLValueFormatter f;
    f.SetValueMap(c.map);
    EXPECT_EQ(Formatted(f, TFieldType::ftFloat, TVarRec(c.value)), c.text) << c.map << " " << c.value;
  }
  TSQLValueFormatter f;
  EXPECT_THROW(Formatted(f, TFieldType::ftFloat, TVarRec(3)), Exception);  // floats only
}

TEST(SQLValueFormatter, DatesUseTheDateTimeEntryWithSevenArguments) {
  TSQLValueFormatter f;
  f.SetValueMap("ftDateTime='%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d'\nftDate=ignored");
  double when = EncodeDateTime(2024, 3, 1, 14, 5, 9, 120).Value();
  EXPECT_EQ(Formatted(f, TFieldType::ftDateTime, TVarRec(when)), "'2024-03-01 14:05:09.120'");
  EXPECT_EQ(Formatted(f, TFieldType::ftDate, TVarRec(when)), "'2024-03-01 14:05:09.120'");
  EXPECT_EQ(Formatted(f, TFieldType::ftTime, TVarRec(static_cast<int>(when))), "'2024-03-01 00:00:00.000'");
  f.SetValueMap("ftDateTime=%d");  // a format may use only the year
  EXPECT_EQ(Formatted(f, TFieldType::ftDate, TVarRec(when)), "2024");
  EXPECT_THROW(Formatted(f, TFieldType::ftDate, TVarRec("2024")), Exception);
}

}  // namespace
}  // namespace vq::test

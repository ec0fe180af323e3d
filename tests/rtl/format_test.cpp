#include "rtl/format.h"

#include <gtest/gtest.h>

#include "rtl/variant.h"

namespace vq::test {
namespace {

TFormatSettings Settings(char thousand, char decimal) {
  TFormatSettings fs;
  fs.ThousandSeparator = thousand;
  fs.DecimalSeparator = decimal;
  return fs;
}

TEST(Format, SpecifierTable) {
  const TFormatSettings fs = Settings(',', '.');
  struct Case {
    const char* fmt;
    TArrayOfConst args;
    const char* expected;
  } cases[] = {
      {"%5.2f", {3.14159}, " 3.14"},
      {"%-8s|", {"ab"}, "ab      |"},
      {"%8s|", {"ab"}, "      ab|"},
      {"%.8x", {255}, "000000FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
      {"%0:s %0:s", {"echo"}, "echo echo"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d", {6, 42}, "    42"},
      {"%-*d|", {4, 7}, "7   |"},
      {"%.*f", {3, 2.0}, "2.000"},
      {"%d", {-12}, "-12"},
      {"%.4d", {-12}, "-0012"},
      {"%d", {int64_t{9223372036854775807}}, "9223372036854775807"},
      {"%u", {-1}, "4294967295"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {999.5}, "1,000"},
      // Exact halves round away from zero; 1.005 lies below its half in binary.
      {"%.0f", {2.5}, "3"},
      {"%.2f", {0.125}, "0.13"},
      {"%.1f", {-0.25}, "-0.3"},
      {"%.2f", {1.005}, "1.00"},
      {"%.0f", {-0.4}, "0"},
      {"%.3e", {1.125}, "1.13E+000"},
      {"%m", {1234.5}, "$1,234.50"},
      {"%m", {Currency{-123450000}}, "($12,345.00)"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.0012345}, "-1.23E-003"},
      {"%g", {2.5}, "2.5"},
      {"%g", {1e20}, "1E20"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%s", {'c'}, "c"},
      {"%s", {std::u16string(u"\u20AC")}, "\u20AC"},
      {"%s", {Variant(42)}, "42"},
      {"[%s]", {Variant::Null()}, "[]"},
      {"100%%", {}, "100%"},
      {"%S|%D", {"up", 3}, "up|3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.fmt, c.args, fs), c.expected) << c.fmt;
}

TEST(Format, NumberAndMoneyUseTheSettingsSeparators) {
  EXPECT_EQ(Format("%n", {1234567.891}, Settings(' ', ',')), "1 234 567,89");
  EXPECT_EQ(Format("%n", {-1234.5}, Settings(',', '.')), "-1,234.50");
  EXPECT_EQ(Format("%f", {1234.5}, Settings(' ', ',')), "1234,50");
  TFormatSettings fs = Settings(' ', ',');
  fs.CurrencyString = "EUR";
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  EXPECT_EQ(Format("%m", {1234.5}, fs), "1 234,50 EUR");
  EXPECT_EQ(Format("%m", {-5.0}, fs), "-5,00 EUR");
  EXPECT_EQ(Format("%.0m", {-0.4}, fs), "0 EUR");
}

TEST(Format, MismatchesRaiseConvertErrorWithTheLibraryMessage) {
  struct Case {
    const char* fmt;
    TArrayOfConst args;
    const char* message;
  } cases[] = {
      {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
      {"%s", {5}, "Format '%s' invalid or incompatible with argument"},
      {"%f", {5}, "Format '%f' invalid or incompatible with argument"},
      {"%x", {2.5}, "Format '%x' invalid or incompatible with argument"},
      {"%p", {"p"}, "Format '%p' invalid or incompatible with argument"},
      {"%*d", {"w", 1}, "Format '%*d' invalid or incompatible with argument"},
      {"%s %s", {"one"}, "No argument for format '%s %s'"},
      {"%s", {}, "No argument for format '%s'"},
      {"%3:s", {"a"}, "No argument for format '%3:s'"},
      {"%", {}, "Format '%' invalid or incompatible with argument"},
      {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
      {"%k", {1}, "Format '%k' invalid or incompatible with argument"},
      {"%99999999d", {1}, "Format '%99999999d' invalid or incompatible with argument"},
  };
  for (const Case& c : cases) {
    try {
      Format(c.fmt, c.args);
      ADD_FAILURE() << c.fmt << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace vq::test

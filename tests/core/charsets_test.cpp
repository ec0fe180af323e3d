#include "core/text/charsets.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/nationalcp.h"
#include "rtl/unicode.h"

namespace vq::test {
namespace {

// Restores the process-wide data-language settings a test changes.
class DataLanguages : public ::testing::Test {
 protected:
  void TearDown() override { SetDataLanguageSettings(saved_); }
  TDataLanguageSettings saved_ = DataLanguageSettings();
};

TEST(NationalTables, BytesToUnitsAndFirstByteBack) {
  struct Case {
    const char* what;
    std::u16string (*toWide)(std::string_view);
    std::string (*fromWide)(std::u16string_view);
    uint8_t byte;
    char16_t unit;
    uint8_t back;  // the byte the unit is written as
  } cases[] = {
      {"Georgian C0", GeorgianToWide, WideToGeorgian, 0xC0, 0x10A0, 0xA8},
      {"Georgian C1", GeorgianToWide, WideToGeorgian, 0xC1, 0x10A2, 0xC1},
      {"Georgian FE", GeorgianToWide, WideToGeorgian, 0xFE, 0x10EF, 0xFE},
      {"Georgian FF", GeorgianToWide, WideToGeorgian, 0xFF, 0x10FF, 0xFF},
      {"Armenian B2", ArmenianToWide, WideToArmenian, 0xB2, 0x0531, 0xB2},
      {"Armenian B3", ArmenianToWide, WideToArmenian, 0xB3, 0x0561, 0xB3},
      {"Armenian FD", ArmenianToWide, WideToArmenian, 0xFD, 0x0586, 0xFD},
      {"Mongolian AA", MongolianToWide, WideToMongolian, 0xAA, 0x04E8, 0xAA},
      {"Mongolian C0 as code page 1251", MongolianToWide, WideToMongolian, 0xC0, 0x0410, 0xC0},
      {"Mongolian 98", MongolianToWide, WideToMongolian, 0x98, 0x0098, 0x98},
      {"Khmer 5B", KhmerToWide, WideToKhmer, 0x5B, 0x17B2, 0x5B},
      {"Khmer F7", KhmerToWide, WideToKhmer, 0xF7, 0x17CE, 0xF7},
      {"Khmer unlisted byte", KhmerToWide, WideToKhmer, 0x41, 0x0041, 0x41},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.toWide(std::string(1, char(c.byte))), std::u16string(1, c.unit)) << c.what;
    EXPECT_EQ(c.fromWide(std::u16string(1, c.unit)), std::string(1, char(c.back))) << c.what;
  }
  // A unit no byte maps to is a question mark.
  EXPECT_EQ(WideToGeorgian(u"\u10A1"), "?");
  EXPECT_EQ(WideToKhmer(u"\u0410"), "?");
}

TEST(CharsetSelector, ConvertsByCharsetAndMode) {
  EXPECT_EQ(CharsetStrToWide(204, 0, "\xC0\xE1"), u"\u0410\u0431");
  EXPECT_EQ(WideToCharsetStr(204, 0, u"\u0410\u0431"), "\xC0\xE1");
  EXPECT_EQ(WideToCharsetStr(204, 0, u"\u10A0"), "?");  // not in code page 1251
  EXPECT_EQ(CharsetStrToWide(204, kModeGeorgian, "\xC0"), u"\u10A0");
  EXPECT_EQ(WideToCharsetStr(0, kModeGeorgian, u"\u10A0"), "\xA8");
  EXPECT_EQ(WideToCharsetStr(0, 7, u"abc"), "");
  // Khmer and UTF-8 go by the charset whatever the mode.
  EXPECT_EQ(CharsetStrToWide(kCharsetKhmer, kModeArmenian, "\x5B"), u"\u17B2");
  EXPECT_EQ(WideToCharsetStr(kCharsetUtf8, 0, u"\u0416"), "\xD0\x96");
  // Bytes that are not UTF-8 still give a text.
  EXPECT_FALSE(CharsetStrToWide(kCharsetUtf8, 0,
                                "a\xFF"
                                "b")
                   .empty());
  EXPECT_EQ(CharsetToCodePage(85), 65001);
  EXPECT_EQ(CharsetToCodePage(90), 1879048538);
  EXPECT_EQ(CharsetToCodePage(204), 1251);
  EXPECT_EQ(LanguageToConverterMode(0x0437), kModeGeorgian);
  EXPECT_EQ(LanguageToConverterMode(0x042B), kModeArmenian);
  EXPECT_EQ(LanguageToConverterMode(0x0450), kModeMongolian);
  EXPECT_EQ(LanguageToConverterMode(0x0419), kModeCodePage);
}

TEST(CharsetSelector, VietnameseInCodePage1258AndTheSingleByteForm) {
  const std::u16string aCircumflexAcute = u"\u1EA5";  // ấ
  EXPECT_EQ(WideToCharsetStr(163, 0, aCircumflexAcute), "\xE2\xEC");
  EXPECT_EQ(WideToCharsetStr(163, kModeVietSingle, aCircumflexAcute), "\xC3");
  EXPECT_EQ(WideToCharsetStr(163, kModeVietSingle, u"["), "(");
  EXPECT_EQ(CharsetStrToWide(163, kModeVietSingle, "("), u"[");
  EXPECT_EQ(VietSingleToCp1258("\xC3"), "\xE2\xEC");
  EXPECT_EQ(VietCp1258ToSingle("\xE2\xEC"), "\xC3");
  // Lower and upper u with a grave, each written as base letter and tone mark.
  EXPECT_EQ(WideToVietCp1258(u"\u00F9"), "\x75\xCC");
  EXPECT_EQ(WideToVietCp1258(u"\u00D9"), "\x55\xCC");
  EXPECT_EQ(VietCp1258ToWideStr("\x75\xCC\x55\xCC"), u"\u00F9\u00D9");
  // A word round-trips through both forms.
  const std::u16string word = u"Vi\u1EC7t Nam \u0111\u1EB9p";  // Việt Nam đẹp
  EXPECT_EQ(VietCp1258ToWideStr(WideToVietCp1258(word)), word);
  EXPECT_EQ(VietCp1258ToWideStr(VietSingleToCp1258(WideToCharsetStr(163, kModeVietSingle, word))), word);
  // Counting without a destination, and other code pages refused.
  EXPECT_EQ(VietCp1258FromWide(1258, 0, word.data(), int(word.size()), nullptr, 0, nullptr, nullptr), 14);
  char buf[4];
  EXPECT_EQ(VietCp1258FromWide(1251, 0, word.data(), int(word.size()), buf, 4, nullptr, nullptr), 0);
}

TEST_F(DataLanguages, SelectorFollowsTheSettings) {
  SetDataLanguageSettings({204, 0, 0x0419, 0x0409});
  EXPECT_EQ(SelectDataCharset(1, false), 204);
  EXPECT_EQ(SelectDataCharset(1, true), 0);
  EXPECT_EQ(DataLanguageId(1, false), 0x0419u);
  EXPECT_EQ(DataLanguageId(1, true), 0x0409u);
  EXPECT_EQ(DataLangStrToUtf8("\xC0", 0), "\xD0\x90");
  // The byte-order mark makes the text UTF-8 whatever the charset.
  EXPECT_EQ(DataLangStrToWide("\xEF\xBB\xBF\xD0\x96", 0), u"\u0416");
  EXPECT_EQ(Utf8ToDataLangStr("\xD0\x96", 0), "\xC6");
  EXPECT_EQ(LanguageOfCharset(0), 0);  // the alternative one is English

  SetDataLanguageSettings({85, 0, 0x0437, 0});
  EXPECT_EQ(Utf8ToDataLangStr("\xE1\x82\xA0", 0), "\xE1\x82\xA0");  // kept as UTF-8
  SetDataLanguageSettings({0, 0, 0x0437, 0});
  EXPECT_EQ(Utf8ToDataLangStr("\xE1\x82\xA0", 0), "\xA8");  // Georgian table
}

}  // namespace
}  // namespace vq::test

#include "core/text/utf8.h"

#include <gtest/gtest.h>

namespace vq::test {
namespace {

TEST(Utf8Writers, EuroSignIsThreeBytesInBoth) {
  EXPECT_EQ(WideToStoredUtf8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(WideToStandardUtf8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(StrictUtf8ToWide("\xE2\x82\xAC"), u"\u20AC");
}

TEST(Utf8Writers, CharacterAboveBmpDiffersBetweenWriters) {
  const std::u16string clef = u"\U0001D11E";  // D834 DD1E
  ASSERT_EQ(clef.size(), 2u);
  // Stored data: one 3-byte sequence per surrogate.
  const std::string stored = "\xED\xA0\xB4\xED\xB4\x9E";
  EXPECT_EQ(WideToStoredUtf8(clef), stored);
  // XML and HTTP: the standard 4-byte form.
  const std::string standard = "\xF0\x9D\x84\x9E";
  EXPECT_EQ(WideToStandardUtf8(clef), standard);
  // The reader takes both and both are valid; the stored form converts to the standard one.
  EXPECT_EQ(StrictUtf8ToWide(stored), clef);
  EXPECT_EQ(StrictUtf8ToWide(standard), clef);
  EXPECT_TRUE(IsValidUtf8(stored));
  EXPECT_TRUE(IsValidUtf8(standard));
  EXPECT_EQ(Utf8ToStandardUtf8(stored), standard);
  // A lone surrogate has no standard form.
  EXPECT_EQ(WideToStandardUtf8(std::u16string(1, char16_t(0xD834))), "\xEF\xBF\xBD");
}

TEST(Utf8Reader, InvalidSequences) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain ascii", "Hello, world", true},
      {"empty", "", true},
      {"lone C3 at the end", "abc\xC3", false},
      {"8-bit Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2", false},
      {"bad continuation", "\xE2\x28\xA1", false},
      {"cut-off 3-byte", "\xE2\x82", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong 3-byte", "\xE0\x80\xAF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"stray continuation", "\x80", false},
      {"Cyrillic in UTF-8", "\xD0\x9F\xD1\x80\xD0\xB8", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_TRUE(StrictUtf8ToWide(c.text).empty()) << c.name;
    }
  }
}

TEST(Utf8Bom, Detection) {
  EXPECT_FALSE(HasUtf8BOM("\xEF\xBB"));
  EXPECT_TRUE(HasUtf8BOM("\xEF\xBB\xBF"));
  std::u16string w = u"x";
  EXPECT_FALSE(DecodeUtf8WithBOM("abc", w));
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(DecodeUtf8WithBOM("\xEF\xBB\xBF\xE2\x82\xAC", w));
  EXPECT_EQ(w, u"\u20AC");
  // A mark followed by invalid bytes is still a mark, with an empty text.
  EXPECT_TRUE(DecodeUtf8WithBOM("\xEF\xBB\xBF\xC3", w));
  EXPECT_TRUE(w.empty());
}

TEST(Utf8Buffer, StopsAtTheBufferEnd) {
  char buf[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideToUtf8Buf(buf, 3, u"abc", 3), 3);
  EXPECT_EQ(std::string(buf), "ab");
  // Count only.
  EXPECT_EQ(WideToUtf8Buf(nullptr, 0, u"a\u00E9\u20AC", 3), 1 + 1 + 2 + 3);
  // A unit that would pass the end is not split.
  char small[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideToUtf8Buf(small, 3, u"a\u20AC", 2), 2);
  EXPECT_EQ(std::string(small), "a");
}

TEST(Utf8Charsets, ConvertThroughCodePages) {
  // Cyrillic "Привет" in 1251 and back.
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  EXPECT_EQ(Utf8ToAnsiCharset(utf8, 204), cp1251);
  EXPECT_EQ(AnsiCharsetToUtf8(cp1251, 204), utf8);
  // Chinese "中文" into GB2312 needs two bytes a character.
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
  const std::string gbk = Utf8ToAnsiCharset(chinese, 134);
  EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(AnsiCharsetToUtf8(gbk, 134), chinese);
  // Characters the code page lacks become '?', a pair counting as one.
  EXPECT_EQ(Utf8ToAnsiCharset("a\xE4\xB8\xAD"
                              "b\xF0\x9D\x84\x9E"
                              "c",
                              204),
            "a?b?c");
  EXPECT_EQ(Utf8ToAnsiCharset("", 204), "");
  EXPECT_EQ(WinCharsetToCodePage(1), 0);
  EXPECT_EQ(WinCharsetToCodePage(204), 1251);
}

TEST(Utf8Charsets, Failures) {
  try {
    Utf8ToAnsiCharset("ab\xC3", 204);
    FAIL() << "invalid UTF-8 accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Wrong charset: utf8 is needed (ab\xC3)");
  }
  EXPECT_THROW(WinCharsetToCodePage(99), ECharsetError);
}

}  // namespace
}  // namespace vq::test

#include "core/text/textproc.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/nationalcp.h"
#include "rtl/unicode.h"

namespace vq::test {
namespace {

// Types keys one after the other at the caret, as an editor does, and answers
// the text as UTF-8.
std::string Type(tVietnamTextProcessor& p, const std::string& keys, std::string& s, int32_t& pos) {
  for (char k : keys) {
    p.InsertChar(k, s, pos);
    ++pos;
  }
  return WideToUtf8(VietCp1258ToWideStr(s));
}

std::string Type(const std::string& keys) {
  tVietnamTextProcessor p;
  std::string s;
  int32_t pos = 1;
  return Type(p, keys, s, pos);
}

TEST(VietnamTextProcessor, TelexComposition) {
  struct Case {
    const char* keys;
    const char* text;
  } cases[] = {
      {"viet", "viet"},
      {"vieet", "vi\xC3\xAAt"},       // viêt
      {"vieets", "vi\xE1\xBA\xBFt"},  // viết
      {"hoas", "ho\xC3\xA1"},         // hoá
      {"mais", "m\xC3\xA1i"},         // mái
      {"quas", "qu\xC3\xA1"},         // quá
      {"giaf", "gi\xC3\xA0"},         // già
      {"tw", "t\xC6\xB0"},            // tư
      {"tww", "tw"},
      {"tiz", "tiz"},
      {"bs", "bs"},
      {"thanhx", "th\xC3\xA3nh"},    // thãnh
      {"DDAA", "\xC4\x90\xC3\x82"},  // ĐÂ
      {"Aw", "\xC4\x82"},            // Ă
      {"tuyf", "tu\xE1\xBB\xB3"},    // tuỳ
      {"asz", "\xC3\xA1z"},          // z after a toned single vowel is typed
  };
  for (const auto& c : cases) EXPECT_EQ(Type(c.keys), c.text) << c.keys;
}

TEST(VietnamTextProcessor, MovingTheCaretInsertsPlainly) {
  tVietnamTextProcessor p;
  std::string s;
  int32_t pos = 1;
  Type(p, "ma", s, pos);
  // The caret goes back one letter: the key is not one letter after the last one.
  pos = 2;
  p.InsertChar('s', s, pos);
  EXPECT_EQ(s, "msa");
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(p.H2, 0);
  // Reset starts a new syllable at the caret.
  std::string t;
  int32_t at = 1;
  Type(p, "a", t, at);
  p.Reset(t, at);
  p.InsertChar('a', t, at);
  ++at;
  EXPECT_EQ(t, "aa");
}

TEST(VietnamTextProcessor, PositionsCountLetters) {
  tVietnamTextProcessor p;
  const std::string text = WideToVietCp1258(
      u"\u1EA5"
      u"a");  // ấa
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(p.CharIndexToByteIndex(text, 2), 3);
  EXPECT_EQ(p.CharIndexToByteIndex(text, 1), 1);
  EXPECT_EQ(p.CharCount(text), 2);
  std::string s = text;
  int32_t pos = 1;
  p.DeleteChar(s, pos);
  EXPECT_EQ(s, "a");
  EXPECT_EQ(pos, 1);

  tTextProcessor plain;
  std::string q = "abc";
  int32_t at = 2;
  plain.InsertChar('x', q, at);
  EXPECT_EQ(q, "axbc");
  plain.DeleteChar(q, at);
  EXPECT_EQ(q, "abc");
  EXPECT_EQ(plain.CharIndexToByteIndex(q, 9), 4);
  EXPECT_EQ(plain.CharCount(q), 3);
}

}  // namespace
}  // namespace vq::test

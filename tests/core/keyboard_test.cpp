#include "core/text/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/textproc.h"

namespace vq::test {
namespace {

TEST(KeyboardLayouts, EveryRowHasAKeyPerPosition) {
  tVQ7KeyboardState state;
  for (int32_t code : {0, 2, 14, 21, 25, 34, 35, 38, 39, 42, 47, 80, 9, 7}) {
    for (bool upper : {true, false}) {
      state.UpperCase = upper;
      tKeybLayout layout;
      std::string caption = "unchanged";
      state.FillLayout(code, &layout, caption);
      EXPECT_EQ(layout.KeyCount(), code == 80 ? 47 : 46) << code;
      EXPECT_EQ(layout.Code, code);
      if (code == 0) {
        EXPECT_EQ(caption, "unchanged");
      }
    }
  }
  struct Case {
    int32_t code;
    const char* caption;
    int position;
    bool upper;
    const char* key;  // 8-bit, in the row's code page
  } cases[] = {
      {25, "RUS", 13, true, "\xC9"},                                  // Й in code page 1251
      {35, "RUS", 13, false, "\xE9"},                                 // й
      {34, "UKR", 24, true, "\xAF"},                                  // Ї
      {2, "BUL", 24, true, "\""},     {14, "HUN", 10, true, "\xD6"},  // Ö in code page 1250
      {39, "LIT", 1, true, "\xC0"},                                   // Ą in code page 1257
      {38, "Alt", 15, true, "\xC7"},                                  // Ē
      {21, "Alt", 15, true, "\xCA"},                                  // Ę
      {47, "MKD", 13, true, "\x8A"},                                  // Љ
      {80, "MNG", 28, true, "\xAA"},                                  // Ө in the Mongolian table
      {42, "VIT", 13, false, "q"},    {9, "ENG", 45, true, "/"},     {9, "ENG", 45, false, "?"},
  };
  for (const auto& c : cases) {
    state.UpperCase = c.upper;
    tKeybLayout layout;
    std::string caption;
    state.FillLayout(c.code, &layout, caption);
    EXPECT_EQ(caption, c.caption) << c.code;
    EXPECT_EQ(layout.KeyText(c.position), c.key) << c.code << " at " << c.position;
  }
}

TEST(KeyboardState, KeysBecomeCharactersOfTheLayoutInUse) {
  tVQ7KeyboardState state;                  // Russian in use, upper case
  EXPECT_EQ(state.KeyToChar('Q'), '\xC9');  // Й
  EXPECT_EQ(state.KeyToChar(186), '\xC6');  // Ж
  EXPECT_EQ(state.KeyToChar('5'), '5');
  EXPECT_EQ(state.KeyToChar(' '), ' ');
  EXPECT_EQ(state.KeyToChar(108), '|');  // numeric-pad separator
  EXPECT_EQ(state.KeyToChar(13), 0);
  state.UpperCase = false;
  EXPECT_EQ(state.KeyToChar('Q'), '\xE9');  // й
  EXPECT_EQ(state.KeyToChar(186), '\xE6');  // ж
  // Lithuanian: digit keys stay digits, the on-screen keys show the letters.
  state.SetSecondLanguage(39);
  state.UpperCase = true;
  EXPECT_EQ(state.KeyToChar('1'), '1');
  EXPECT_EQ(state.Layout.KeyText(1), "\xC0");
  state.SetFirstActive(true);
  EXPECT_EQ(state.KeyToChar('Q'), 'Q');
  state.Enabled = false;
  EXPECT_EQ(state.KeyToChar('Q'), 0);
}

TEST(KeyboardState, VietnameseProcessorAndCaptions) {
  tVQ7KeyboardState state;
  EXPECT_EQ(state.TextProcessor(), nullptr);
  state.SetSecondLanguage(42);
  EXPECT_NE(state.TextProcessor(), nullptr);
  bool allowed = false;
  state.SwitchPending = true;
  EXPECT_FALSE(state.IsLayoutKey("Q", allowed));
  EXPECT_TRUE(allowed);
  EXPECT_FALSE(state.SwitchPending);
  state.IsLayoutKey("\xC9", allowed);
  EXPECT_FALSE(allowed);
  int kind = 0;
  std::string first, second;
  state.GetLayoutCaptions(&state.Layout, first, kind, second);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(first, "ENG");
  EXPECT_EQ(second, "VIT");
  state.SetFirstActive(true);
  EXPECT_EQ(state.TextProcessor(), nullptr);

  tVQ7KeyboardState latvian;
  latvian.SetSecondLanguage(38);
  kind = 0;
  latvian.GetLayoutCaptions(&latvian.Layout, first, kind, second);
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(latvian.FirstActive);
  EXPECT_EQ(first, "Alt");
  EXPECT_EQ(second, "Alt");
  EXPECT_EQ(latvian.Layout.Code, 9);
}

}  // namespace
}  // namespace vq::test

#include <gtest/gtest.h>

#include <QDir>

#include "cashscreen/bstatictext.h"
#include "cashscreen/qtcanvas.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Ten lines of height 20 in a panel 100 high (five shown).
std::unique_ptr<TGStaticText> TenLines() {
  auto text = std::make_unique<TGStaticText>();
  text->SetBounds(0, 0, 200, 100);
  for (int i = 0; i < 10; ++i) text->Lines()->Add("line " + std::to_string(i));
  return text;
}

TEST(StaticText, KeysScrollByLinesAndPages) {
  const struct {
    std::vector<int> Keys;
    std::int32_t Top;
  } cases[] = {{{35}, 5}, {{35, 33}, 0}, {{34}, 5}, {{40, 40}, 2}, {{40, 38, 38}, 0}, {{35, 36}, 0}, {{34, 34}, 5}};
  for (const auto& c : cases) {
    auto text = TenLines();
    for (int key : c.Keys) text->KeyDown(key, 1);
    EXPECT_EQ(text->TopLine(), c.Top) << c.Keys.size() << " keys from " << c.Keys.front();
  }
}

TEST(StaticText, EndShowsTheLastFiveLines) {
  auto text = TenLines();
  text->KeyDown(35, 1);
  TRecordingCanvas canvas;
  PaintScreenTree(text.get(), canvas, {TScreenRect::Bounds(0, 0, 200, 100)});
  std::vector<std::string> shown;
  for (const TCanvasCall& call : canvas.Calls)
    if (call.What == TCanvasCall::TextOut) shown.push_back(call.Caption);
  EXPECT_EQ(shown, (std::vector<std::string>{"line 5", "line 6", "line 7", "line 8", "line 9"}));
}

TEST(StaticText, DraggingTheTextAndTappingTheBar) {
  const struct {
    const char* Name;
    std::int32_t FromX, FromY, ToY;
    std::int32_t Top;
  } cases[] = {{"45 px upwards scrolls two lines", 50, 80, 35, 2},
               {"a drag downwards at the top stays", 50, 10, 90, 0},
               {"a tap on the lower end of the bar jumps near the end", 195, 95, 95, 5},
               {"a tap on the upper end of the bar", 195, 2, 2, 0}};
  for (const auto& c : cases) {
    auto text = TenLines();
    text->DoMouseDown(c.FromX, c.FromY);
    if (c.ToY != c.FromY) text->DoMouseMove(c.FromX, c.ToY);
    text->DoMouseUp(c.FromX, c.ToY);
    EXPECT_EQ(text->TopLine(), c.Top) << c.Name;
  }
}

TEST(StaticText, TextThatFitsNeitherScrollsNorShowsABar) {
  auto text = std::make_unique<TGStaticText>();
  text->SetBounds(0, 0, 200, 100);
  text->Lines()->Add("one");
  text->Lines()->Add("two");
  text->KeyDown(35, 1);
  text->DoMouseDown(50, 90);
  text->DoMouseMove(50, 0);
  EXPECT_EQ(text->TopLine(), 0);
  EXPECT_FALSE(text->ScrollBarShown());
}

TEST(StaticText, AssigningPastTheEndAddsEmptyLines) {
  TGStaticText text;
  text.Lines()->Put(5, "six");
  ASSERT_EQ(text.Lines()->Count(), 6);
  EXPECT_EQ(text.Lines()->Strings(0), "");
  EXPECT_EQ(text.Lines()->Strings(5), "six");
}

TEST(StaticText, WordWrapKeepsBreakCharactersAtTheEndOfTheirPiece) {
  // ftProp8 glyphs are 4 pixels wide on the fixed-glyph canvas.
  const struct {
    const char* Name;
    std::int32_t Width;
    std::string Line;
    std::vector<std::string> Pieces;
  } cases[] = {{"whole words", 40, "one two three", {"one two ", "three"}},
               {"a word longer than the panel is cut", 16, "abcdefg", {"abcd", "efg"}},
               {"break characters stay behind", 24, "a,b.c(d)", {"a,b.c(", "d)"}},
               {"narrower than one character: one per line", 2, "abc", {"a", "b", "c"}},
               {"an empty line stays", 40, "", {""}}};
  for (const auto& c : cases) {
    TGStaticText text;
    text.SetBounds(0, 0, c.Width, 1000);
    text.SetWordWrap(true);
    text.Lines()->Add(c.Line);
    std::vector<std::string> pieces;
    for (int i = 0; i < text.Lines()->Count(); ++i) pieces.push_back(text.Lines()->Strings(i));
    EXPECT_EQ(pieces, c.Pieces) << c.Name;
  }
}

TEST(StaticText, Screenshot) {
  EnsureApplication();
  QDir().mkpath("screenshots");
  TGStaticText text;
  text.SetBounds(0, 0, 220, 100);
  text.SetPanelStyle(psNormal);
  text.SetBorderWidth(1);
  text.Font()->SetFontType(ftProp13);
  text.SetWordWrap(true);
  text.Lines()->Add("Order 12 for table 4: two soups, one salad (no onions), bread.");
  for (int i = 1; i <= 6; ++i) text.Lines()->Add("Line " + std::to_string(i));
  text.KeyDown(40, 1);
  EXPECT_TRUE(PaintScreenImage(&text).save("screenshots/static_text.png"));
}

}  // namespace
}  // namespace vq

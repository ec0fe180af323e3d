#include "print/pdsubst.h"

#include <gtest/gtest.h>

#include <map>

#include "print/esc_fixture.h"
#include "print/pdprnt.h"
#include "rtl/xmltext.h"

namespace vq {
namespace {

class MemoText : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadPrinterCodesFromText("W2 = #15;\nCut = #25;\nDrawerNum = #112;\nColor2 = #17;\n", "test table");
  }
  void TearDown() override { ClearPrinterCodes(); }

  // Values by expression; unknown ones show as "?expression".
  TMemoValueOf Values(std::map<std::string, std::string> values) {
    return [values = std::move(values), this](std::string_view e) {
      asked.emplace_back(e);
      auto it = values.find(std::string(e));
      return it == values.end() ? "?" + std::string(e) : it->second;
    };
  }
  std::vector<std::string> asked;
};

std::vector<std::string> MemoTexts(const std::vector<TMemoText>& lines) {
  std::vector<std::string> out;
  for (const TMemoText& l : lines) out.push_back(l.Text());
  return out;
}

TEST_F(MemoText, BracketExpressions) {
  struct Case {
    const char* line;
    const char* text;
    std::vector<std::string> asked;
  } cases[] = {
      {"Total: [Sum] EUR", "Total: 12.50 EUR", {"Sum"}},
      {"x[a[b]c]y", "x?a[b]cy", {"a[b]c"}},
      {"[a']'b]", "?a']'b", {"a']'b"}},
      {"[a\"]\"b]", "?a\"]\"b", {"a\"]\"b"}},
      {"[\"it's\"]", "?\"it's\"", {"\"it's\""}},
      {"abc [open text.", "abc ?open text", {"open text"}},      // unclosed: the rest of the line goes
      {"price[", "price[", {}},                                  // "[" as the last character opens nothing
      {"[Loop] and [Sum]", "[Sum] and 12.50", {"Loop", "Sum"}},  // inserted text is not expanded again
      {"no values", "no values", {}},
      {"[]", "?", {""}},
  };
  for (const Case& c : cases) {
    asked.clear();
    TMemoText t = ExpandLine(c.line, Values({{"Sum", "12.50"}, {"Loop", "[Sum]"}}));
    EXPECT_EQ(t.Text(), c.text) << c.line;
    EXPECT_EQ(asked, c.asked) << c.line;
  }
}

TEST_F(MemoText, LineBreaksInValuesStartNewLines) {
  const auto lines = ExpandContent({"[Sum] [Ret]end", "", "[Empty]", "a[Two]b"},
                                   Values({{"Sum", "5"}, {"Ret", "\r\n"}, {"Empty", ""}, {"Two", "1\n2"}}));
  EXPECT_EQ(MemoTexts(lines), (std::vector<std::string>{"5 ", "end", "", "", "a1", "2b"}));
}

TEST_F(MemoText, OnlyTemplateTextCarriesPrinterTags) {
  struct Case {
    const char* line;
    std::string result;
  } cases[] = {
      {"<W2>Total", Esc(15) + "Total"},
      {"< w2 >x", Esc(15) + "x"},
      {"Dish: [Name]", "Dish: <Cut>"},  // a value prints as text
      {"<[Code]>", "<Cut>"},            // a tag made with a value stays text
      {"[Raw]x",
       "ab"
       "x"},                 // control bytes of values are dropped
      {"<Dish>", "<Dish>"},  // unknown names stay as written
      {"<DrawerNum 1>", Esc(112) + "1" + Esc(';')},
      {"a>b<W2>", "a>b<W2>"},                  // a ">" before the first "<": no tags after it
      {"<W2>a>b<Cut>", Esc(15) + "a>b<Cut>"},  // the rule holds after every tag
      {"[Name]<Cut>", "<Cut>" + Esc(25)},
  };
  for (const Case& c : cases) {
    TMemoText t = ExpandLine(c.line, Values({{"Name", "<Cut>"}, {"Code", "Cut"}, {"Raw", "a\x1b\x19\tb"}}));
    EXPECT_EQ(ReplacePrinterTags(t), c.result) << c.line;
  }
  // Values keep their line breaks; template tags still work across lines.
  TMemoText joined = JoinMemoLines(ExpandContent({"<W2>[V]", "<Cut>"}, Values({{"V", "x\ry"}})));
  EXPECT_EQ(ReplacePrinterTags(joined), Esc(15) + "x\r\ny\r\n" + Esc(25) + "\r\n");
}

TEST_F(MemoText, WithoutATableTagsStayText) {
  ClearPrinterCodes();
  EXPECT_EQ(ReplacePrinterTags(TMemoText("<W2>Total")), "<W2>Total");
}

TEST_F(MemoText, RowLayout) {
  struct Case {
    std::string text;
    int width;
    TAlignment alignment;
    std::string row;
  } cases[] = {
      {"abc", 10, taRightJustify, "       abc"},
      {"abc", 10, taCenter, "   abc"},
      {"abc", 10, taLeftJustify, "abc"},
      {"", 10, taRightJustify, "          "},  // an empty line gets spaces, so it prints
      {Esc(15) + "abc", 5, taRightJustify, "  " + Esc(15) + "abc"},
      {"toolong", 3, taRightJustify, "toolong"},
  };
  for (const Case& c : cases) EXPECT_EQ(AlignRow(c.text, c.width, c.alignment), c.row) << c.text;
  EXPECT_EQ(VisibleLength("a" + Esc(17) + "b" + Esc(112) + "12" + Esc(';') + "c"), 3);
}

TEST_F(MemoText, WrappedPiecesCarryThePrinterState) {
  const std::string line = Esc(17) + "one two" + Esc(15) + " three";
  EXPECT_EQ(WrapRow(line, 4), (std::vector<std::string>{Esc(17) + "one" + Esc(15), Esc(17) + "two" + Esc(15),
                                                        Esc(17) + Esc(15) + "thre", Esc(17) + Esc(15) + "e"}));
  EXPECT_EQ(WrapRow("", 4), (std::vector<std::string>{""}));
  EXPECT_EQ(WrapRow("abc", 0), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MemoText, XmlEscaping) {
  // Tagged rows are written in attribute form: their tabs and line breaks survive a reader.
  EXPECT_EQ(Escaped("a&b<c>\"d\"\te\nf\rg\x01h\x1b", TEscapeMode::XmlAttribute),
            "a&amp;b&lt;c&gt;&quot;d&quot;&#9;e&#10;f&#13;gh");
  EXPECT_EQ(Escaped("Café", TEscapeMode::XmlAttribute), "Café");
}

}  // namespace
}  // namespace vq

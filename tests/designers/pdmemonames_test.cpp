#include "designers/printlayout/pdmemonames.h"

#include "designers/printlayout/pddimattrs.h"
#include "pdlayout_fixture.h"
#include "print/pdprnt.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(ScriptBlock, OuterBeginEndIsShownWithoutAndStoredWith) {
  struct Case {
    const char* Text;
    const char* Shown;
    const char* Stored;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"begin x end", "x", "begin x end"},
           {"  begin\r\n  Total := 1;\r\nend  ", "Total := 1;", "begin Total := 1; end"},
           {"var\r\n  a: integer;\r\nbegin a := 1 end", "var\r\n  a: integer;\r\nbegin a := 1 end",
            "var\r\n  a: integer;\r\nbegin a := 1 end"},
           {"var a: integer; begin end", "var a: integer; begin end", "var a: integer; begin end"},
           {"begin x := 1; end;", "begin x := 1; end;", "begin x := 1; end;"},
           {"x := 1", "x := 1", "begin x := 1 end"},
           {"beginx end", "beginx end", "beginx end"},
           {"variable := 1", "variable := 1", "begin variable := 1 end"},
           {"  \r\n ", "", ""},
           {"begin end", "", ""},
       }) {
    EXPECT_EQ(NormalizeScriptBlock(c.Text, false), c.Shown) << c.Text;
    EXPECT_EQ(NormalizeScriptBlock(c.Text, true), c.Stored) << c.Text;
  }
}

class MemoNamesTest : public PDLayoutFixture {
 protected:
  MemoNamesTest() {
    report_.IVars()->Add("Total", TPDVarType::vtInteger);
    LoadPrinterCodesFromText("Cut = #25;\n", "test table");
    RefPropertyExistsHook.Set(
        [](int32_t col, const std::string& path) { return col == 8 && SameText(path, "Category"); });
  }
  ~MemoNamesTest() override {
    ClearPrinterCodes();
    RefPropertyExistsHook.Reset();
  }
};

TEST_F(MemoNamesTest, NamesAreClassifiedInOrderWithTheirColoursAndClasses) {
  TLayoutNameClassifier names(&report_, band_);
  using K = TLayoutNameClassifier::TKind;
  struct Case {
    std::string Name;
    K Kind;
    uint32_t Colour;
    const char* Class;
  };
  std::vector<Case> cases{
      {"Total", K::PageVariable, kClrRed, "IVars"},
      {"Quantity", K::Field, kClrGreen, "DataSetsAndVariables"},
      {"Pays.Sum", K::Field, kClrGreen, "DataSetsAndVariables"},
      {"Pays", K::DataSet, kClrGreen, "DataSetsAndVariables"},
      {"RecCount", K::Predefined, kClrFuchsia, "PredefVars"},  // the engine predefines it
      {"SUM(Price)", K::Aggregate, kClrTeal, "Aggregates"},
      {"Quantity*Price", K::Expression, kClrTeal, ""},
      {"<Cut>", K::EscapeCommand, kClrMaroon, "EscapeCMDs"},
      {"Pays.RecNo", K::RecStat, kClrFuchsia, "PredefVars"},
      {"Dish.Category", K::Attribute, kClrBlue, "Attributes"},
      {"Dishes.Dish.Category", K::Attribute, kClrBlue, "Attributes"},
      {"Nothing", K::Unknown, 0, ""},
      {"<Nope>", K::Unknown, 0, ""},
  };
  if (GlobalVariables().Count() > 0)
    cases.push_back({GlobalVariables().Variable(0)->Name(), K::Predefined, kClrFuchsia, "PredefVars"});
  for (const Case& c : cases) {
    EXPECT_EQ(names.Classify(c.Name), c.Kind) << c.Name;
    uint32_t colour = 0;
    EXPECT_EQ(names.ContentColour(c.Name, colour), c.Kind != K::Unknown) << c.Name;
    EXPECT_EQ(colour, c.Colour) << c.Name;
    EXPECT_EQ(names.ClassName(c.Name), c.Class) << c.Name;
  }

  const auto spans = ContentColourSpans(QString::fromUtf8("Sum: [Quantity] [Nothing] [Dish.Category] ["), names);
  std::string shown;
  for (const TColourSpan& span : spans) shown += std::to_string(span.Start) + "+" + std::to_string(span.Length) + " ";
  ASSERT_EQ(spans.size(), 2u) << shown;
  EXPECT_EQ(spans[0].Start, 5);
  EXPECT_EQ(spans[0].Length, 10);
  EXPECT_EQ(spans[1].Colour, kClrBlue);

  TSynVQDynaSyn dyna(&names);
  dyna.SetLine("dish.category");
  EXPECT_EQ(dyna.TokenClass("Dish.Category"), "Attributes") << "the whole line, any case";
  EXPECT_EQ(dyna.TokenClass("Dish"), "") << "a part of the line is no keyword";
  uint32_t colour = 0;
  EXPECT_FALSE(TSynVQDynaSyn::AttributeColour("IVars", colour)) << "page variables keep the general colours";
  EXPECT_TRUE(TSynVQDynaSyn::AttributeColour("EscapeCMDs", colour));
  EXPECT_EQ(colour, kClrTeal);

  const TScriptKeywordLists lists = BuildScriptKeywordLists(&report_, band_);
  EXPECT_TRUE(lists.IVars.contains("TOTAL"));
  EXPECT_TRUE(lists.DataSetsAndVariables.contains("DISHES.DISH NAME"));
  EXPECT_TRUE(lists.DataSetsRecStat.contains("PAYS.RECCOUNT"));
  EXPECT_TRUE(lists.EscapeCommands.contains("<CUT>"));
}

}  // namespace
}  // namespace vq::test

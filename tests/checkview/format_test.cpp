// Format panels: colour schemes, the line table built at each load, the
// shared formats, the designer's hit test and the stored text of a format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cashscreen/bbuttons.h"
#include "viewfixture.h"

extern const char CHECKVIEW_FORMATS_DIR[];

namespace vq::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class StoredFormat : public ViewFixture {};

TEST_F(StoredFormat, ANewPanelHasTheDefaultSchemesAndWritesAllTwentyColours) {
  TDfmFormat panel;
  EXPECT_EQ(panel.ColorScheme()->Color.Value(), static_cast<std::int32_t>(0xFF000070u));
  EXPECT_EQ(panel.ColorScheme()->SelFontColor.Value(), static_cast<std::int32_t>(0xFF000073u));
  EXPECT_EQ(panel.ClosedScheme()->Color.Value(), static_cast<std::int32_t>(0xFF000074u));
  EXPECT_EQ(panel.DeletedScheme()->SelFontColor.Value(), static_cast<std::int32_t>(0xFF00007Bu));
  EXPECT_EQ(panel.FixedScheme()->Color.Value(), static_cast<std::int32_t>(0xFF00007Cu));
  EXPECT_EQ(panel.PrintedScheme()->SelFontColor.Value(), static_cast<std::int32_t>(0xFF000083u));
  const std::string text = panel.SaveToString();
  for (const char* scheme : {"ColorScheme", "PrintedScheme", "FixedScheme", "ClosedScheme", "DeletedScheme"})
    for (const char* colour : {".Color = ", ".FontColor = ", ".SelColor = ", ".SelFontColor = "})
      EXPECT_EQ(Count(text, std::string(scheme) + colour), 1) << scheme << colour;
  EXPECT_EQ(Count(text, "  Width = "), 0);
  TColorScheme scheme;
  EXPECT_THROW(scheme.Assign(&panel), Exception);
}

TEST_F(StoredFormat, OmissionRulesOfTheElements) {
  TDfmFormat panel;
  TLineFormat* line = Line(&panel, 3);
  line->SetWoScheme(true);
  TFieldFormat* field = Field(line, "Name");
  auto* row = new TImageListFormat(&panel);
  row->SetParent(line);
  auto* entry = static_cast<TImageListItem*>(row->Items()->Add());
  entry->FieldName = "Seat";
  entry->ImageIndex = 4;
  auto* second = static_cast<TImageListItem*>(row->Items()->Add());
  second->FieldName = "Seat";
  second->Margin = 3;
  const std::string text = panel.SaveToString();
  EXPECT_EQ(Count(text, "Numerate"), 0);
  EXPECT_EQ(Count(text, "WoScheme = True"), 1);
  EXPECT_EQ(Count(text, "Margin = 3"), 1);
  EXPECT_EQ(Count(text, "Margin = 0"), 0);
  EXPECT_EQ(Count(text, "Text ="), 0);  // the field shows a value but stores no text
  EXPECT_EQ(Count(text, "HideZeros"), 0);
  EXPECT_EQ(Count(text, "LineName = 'ltDish'"), 1);
  (void)field;
  line->SetNumerate(false);
  EXPECT_EQ(Count(panel.SaveToString(), "Numerate = False"), 1);
}

TEST_F(StoredFormat, TheLineTableKeepsTheLaterOfTwoLinesAndSkipsEmptyOnes) {
  TDfmFormat source;
  Field(Line(&source, 3), "Name");
  TLineFormat* later = Line(&source, 3);
  Field(later, "PRListSum");
  later->SetName("SecondDish");
  Line(&source, 9);  // no element, no cycle
  TLineFormat* modifiers = Line(&source, 6);
  Cycle(modifiers, 0, 100);
  const std::string text = source.SaveToString();

  TDfmFormat panel;
  panel.LoadFromString(text);
  ASSERT_NE(panel.GetLine(3), nullptr);
  EXPECT_EQ(panel.GetLine(3)->Name(), "SecondDish");
  EXPECT_EQ(panel.GetLine(9), nullptr);
  ASSERT_NE(panel.GetLine(6), nullptr);
  EXPECT_NE(panel.GetLine(6)->Cycle(), nullptr);
  EXPECT_EQ(panel.FirstLine()->Line(), 3);
  EXPECT_EQ(panel.GetFirstLineWidth(), 200);
  panel.LoadFromString("");
  EXPECT_EQ(panel.GetLine(3), nullptr);
  EXPECT_EQ(panel.FirstLine(), nullptr);
}

TEST_F(StoredFormat, ElementsComeBackInTheOrderOfTheirLeft) {
  TDfmFormat source;
  TLineFormat* line = Line(&source, 3, 300);
  Field(line, "PRListSum", 200);
  Field(line, "Name", 10);
  Field(line, "Price", 100);
  TDfmFormat panel;
  panel.LoadFromString(source.SaveToString());
  std::vector<std::string> fields;
  for (TxFormat* f : panel.GetLine(3)->Children()) fields.push_back(static_cast<TFieldFormat*>(f)->FieldName());
  EXPECT_EQ(fields, (std::vector<std::string>{"Name", "Price", "PRListSum"}));
}

TEST_F(StoredFormat, PostLineNeedsTheReceiptKeyAndAShownLineTen) {
  TDfmFormat panel;
  TLineFormat* post = Line(&panel, 10);
  Field(post, "Name");
  panel.Loaded();
  for (auto [key, visible, enabled, expected] : {std::tuple{7, true, true, true},
                                                 {40, true, true, true},
                                                 {22, true, true, false},
                                                 {7, false, true, false},
                                                 {7, true, false, false}}) {
    panel.FormatKey = key;
    post->SetVisible(visible);
    post->SetEnabled(enabled);
    EXPECT_EQ(panel.HasPostLine(), expected) << key << visible << enabled;
  }
}

TEST_F(StoredFormat, SharedFormatsGiveOnePanelPerKey) {
  TDfmFormat* seven = SharedFormats().GetByKey(7);
  EXPECT_EQ(SharedFormats().GetByKey(7), seven);
  EXPECT_EQ(SharedFormats().FindByKey(54), nullptr);
  TDfmFormat* rests = SharedFormats().GetByKey(54);
  EXPECT_NE(rests, seven);
  EXPECT_EQ(rests->FormatKey, 54);
  EXPECT_EQ(rests->FirstLine(), nullptr);
}

TEST_F(StoredFormat, OnlyFormatClassesAreReadAndOtherTextsFail) {
  const std::string text =
      "object F: TDfmFormat\n"
      "  object ltDish: TLineFormat\n"
      "    Line = 3\n"
      "    object Intruder: TGButton\n"
      "    end\n"
      "    object TFieldFormat\n"
      "      FieldName = 'Name'\n"
      "    end\n"
      "  end\n"
      "end\n";
  TDfmFormat panel;
  panel.LoadFromString(text);
  ASSERT_NE(panel.GetLine(3), nullptr);
  EXPECT_EQ(panel.GetLine(3)->Children().size(), 1u);
  EXPECT_EQ(panel.FindComponent("Intruder"), nullptr);
  EXPECT_THROW(panel.LoadFromString("this is no format"), Exception);
}

TEST_F(StoredFormat, LineNameFromTheStreamSetsTheLineNumber) {
  const std::string text =
      "object F: TDfmFormat\n"
      "  object Anything: TLineFormat\n"
      "    Line = 4\n"
      "    LineName = 'ltVoid'\n"
      "    object TFieldFormat\n"
      "    end\n"
      "  end\n"
      "end\n";
  TDfmFormat panel;
  panel.LoadFromString(text);
  EXPECT_NE(panel.GetLine(9), nullptr);
  EXPECT_EQ(panel.GetLine(4), nullptr);
}

TEST_F(StoredFormat, TheReceiptFormatLoadsAndSavesByteForByte) {
  const std::string text = ReadFile(std::string(CHECKVIEW_FORMATS_DIR) + "/receipt.txt");
  ASSERT_FALSE(text.empty());
  TDfmFormat panel;
  panel.LoadFromString(text);
  EXPECT_EQ(panel.SaveToString(), text);
  for (int line : {1, 2, 3, 6, 7, 9, 14, 18, 21}) EXPECT_NE(panel.GetLine(line), nullptr) << line;
  ASSERT_NE(panel.GetLine(6)->Cycle(), nullptr);
  EXPECT_EQ(panel.GetLine(6)->Cycle()->Children().size(), 2u);
  EXPECT_EQ(panel.PrintedScheme()->Color.Value(), 0xC0FFC0);
}

TEST_F(StoredFormat, TheHitTestFindsTheElementUnderAPoint) {
  TCheckView view;
  view.SetBounds(0, 0, 300, 200);
  view.SetFormat(ReceiptFormatText());
  TDish* dish = AddDish(100, 1000);
  dish->Recalc(true);
  Modi(dish, 500, 1);
  auto* list = new TCheckItemList;
  list->AddItem(dish);
  view.SetItems(list);
  PaintAll(view);
  TDfmFormat* panel = view.FormatPanel();
  auto* name = ObjectAs<TFieldFormat>(panel->FindFormatAt(dish, 10, 5, &view));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->FieldName(), "Name");
  auto* sum = ObjectAs<TFieldFormat>(panel->FindFormatAt(dish, 210, 5, &view));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->FieldName(), "PRListSum");
  EXPECT_EQ(panel->FindFormatAt(dish, 150, 5, &view), panel->GetLine(3));
  // The modifier row below: the cycle's element, else the cycle.
  TxFormat* inRow = panel->FindFormatAt(dish, 25, 25, &view);
  EXPECT_TRUE(ObjectAs<TFieldFormat>(inRow)) << (inRow ? inRow->ClassName() : "null");
  EXPECT_EQ(panel->FindFormatAt(dish, 100, 25, &view), panel->GetLine(6)->Cycle());
}

}  // namespace
}  // namespace vq::test

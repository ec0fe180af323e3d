#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/sysutils.h"
#include "shell/datamodule.h"
#include "shell/styleseditor.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class StylesEditorTest : public uitest::GuiFixture {};

TEST_F(StylesEditorTest, TheTableListsTheGroupsStylesAndTheCubeFonts) {
  const std::vector<TStyleRecord>& table = InitStyleTable();
  ASSERT_EQ(table.size(), 38u) << "27 fixed records, the cube group and its ten fonts";
  EXPECT_EQ(table[0].Caption, "VQ7 Login Form");
  EXPECT_EQ(table[27].Caption, "Cube DLL");
  EXPECT_EQ(table[27].Level, 0);
  EXPECT_EQ(table[37].Path, "dmCommon.Styles.stCubeDLLTotalFont");
  for (std::size_t i = 28; i < table.size(); ++i) {
    TvqStyle* style = FindStyleByPath(table[i].Path);
    ASSERT_NE(style, nullptr) << table[i].Path;
    EXPECT_EQ(style->FontName, "Arial");
  }
  // Groups, the login form's styles (no login form here) and image lists name no style.
  for (const char* path : {"", "fmEnter.esMain.Style", "dmCommon.TabImages", "dmCommon.nothing.deeper"})
    EXPECT_EQ(FindStyleByPath(path), nullptr) << path;
  EXPECT_EQ(FindStyleByPath("dmCommon.stContent"), &CommonData().GetStyle(0, CommonData().Styles.front().Charset));
}

TEST_F(StylesEditorTest, EditsChangeTheLiveStyleAndOneWindowServes) {
  TfmStylesEditor& editor = ShowStylesEditor();
  EXPECT_EQ(&ShowStylesEditor(), &editor);
  editor.Select(0);
  EXPECT_EQ(editor.Selected(), nullptr);
  EXPECT_EQ(editor.Inspector()->rowCount(), 0) << "a group shows nothing";
  editor.Select(9);  // Object Inspector / Content
  TvqStyle* content = editor.Selected();
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(editor.Inspector()->rowCount(), 8);
  const std::string before = content->FontName;
  editor.Inspector()->item(2, 1)->setText("Courier New");
  EXPECT_EQ(content->FontName, "Courier New");
  editor.Inspector()->item(0, 1)->setText("not a colour");
  EXPECT_EQ(editor.Inspector()->item(0, 1)->text().toStdString(), std::to_string(content->Color))
      << "a refused value shows the style's own again";
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmStylesEditor"));
  content->FontName = before;
  QPointer<TfmStylesEditor> closed(&editor);
  editor.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull()) << "closing frees the window";
}

// Every font property but the character set: the size follows the height at
// 96 pixels per inch, and a value the row does not know is refused.
TEST(StyleFontProperties, SizePitchStyleAndColourEditTheStyle) {
  TvqStyle style;
  style.FontHeight = -16;
  struct Case {
    const char* property;
    const char* typed;
    const char* shown;  // null: refused, the value stays
  } cases[] = {
      {"Font.Size", "9", "9"},
      {"Font.Style", "[fsBold, fsItalic]", "[fsBold,fsItalic]"},
      {"Font.Style", "fsUnderline", "[fsUnderline]"},
      {"Font.Style", "[]", "[]"},
      {"Font.Style", "fsHeavy", nullptr},
      {"Font.Pitch", "fpFixed", "fpFixed"},
      {"Font.Pitch", "fixed", nullptr},
      {"Font.Color", "255", "255"},
  };
  EXPECT_EQ(StyleValue(style, "Font.Size"), "12");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.typed);
    const std::string before = StyleValue(style, c.property);
    if (c.shown == nullptr) {
      EXPECT_THROW(SetStyleValue(style, c.property, c.typed), EConvertError);
      EXPECT_EQ(StyleValue(style, c.property), before);
    } else {
      SetStyleValue(style, c.property, c.typed);
      EXPECT_EQ(StyleValue(style, c.property), c.shown);
    }
  }
  EXPECT_EQ(style.FontHeight, -12) << "9 points at 96 pixels per inch";
  EXPECT_TRUE(style.HasFont);
  const std::vector<std::string> rows = StyleProperties();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Font.Charset"), 0);
}

}  // namespace
}  // namespace vq::test

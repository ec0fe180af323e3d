#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/programcontext.h"
#include "rtl/sysutils.h"
#include "shell/frame/datamodule.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/styleseditor.h"
#include "shell_fixture.h"
#include "ui/messageform.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// The manager's windows, as its start-up installs them.
class StylesEditorTest : public uitest::GuiFixture {
 protected:
  TQtDialogs windows_;
  TProgramContext program_{&windows_};
};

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
  TfmMain frame;
  frame.show();
  TfmStylesEditor& editor = ShowStylesEditor(frame);
  EXPECT_EQ(&ShowStylesEditor(frame), &editor);
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame.MdiArea()->subWindowList().front()->widget(), &editor) << "a window of the frame";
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
  {
    shelltest::FormAnswerer ok([](TvqMessageForm& box) { box.Button(0)->click(); });
    editor.Inspector()->item(0, 1)->setText("not a colour");
    ASSERT_EQ(ok.texts.size(), 1u) << "a refused value is reported";
    EXPECT_NE(ok.texts[0].toStdString().find("not a colour"), std::string::npos) << ok.texts[0].toStdString();
  }
  EXPECT_EQ(editor.Inspector()->item(0, 1)->text().toStdString(), std::to_string(content->Color))
      << "a refused value shows the style's own again";
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmStylesEditor"));
  content->FontName = before;
  QPointer<TfmStylesEditor> closed(&editor);
  editor.Accept();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull()) << "closing frees the window";
  EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
}

// OK keeps what was typed; Cancel and Escape give every edited style its
// value from the opening back. Each closes the frame's window.
TEST_F(StylesEditorTest, OkKeepsTheEditsCancelAndEscapeTakeThemBack) {
  enum Close { kOk, kCancel, kEscape };
  struct Case {
    Close how;
    bool kept;
  } cases[] = {{kOk, true}, {kCancel, false}, {kEscape, false}};
  TfmMain frame;
  frame.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    TfmStylesEditor& editor = ShowStylesEditor(frame);
    editor.Select(9);  // Object Inspector / Content
    TvqStyle* content = editor.Selected();
    ASSERT_NE(content, nullptr);
    editor.Select(10);
    TvqStyle* other = editor.Selected();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, content);
    const TvqStyle contentBefore = *content, otherBefore = *other;
    editor.Select(9);
    editor.Inspector()->item(2, 1)->setText("Courier New");
    editor.Select(10);
    editor.Inspector()->item(0, 1)->setText("255");
    ASSERT_EQ(content->FontName, "Courier New");
    ASSERT_EQ(other->Color, 255);
    QPointer<TfmStylesEditor> window(&editor);
    if (c.how == kOk) QTest::mouseClick(editor.OkButton(), Qt::LeftButton);
    if (c.how == kCancel) QTest::mouseClick(editor.CancelButton(), Qt::LeftButton);
    if (c.how == kEscape) QTest::keyClick(editor.Tree(), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window closed";
    EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(content->FontName, c.kept ? "Courier New" : contentBefore.FontName);
    EXPECT_EQ(other->Color, c.kept ? 255 : otherBefore.Color);
    *content = contentBefore;
    *other = otherBefore;
  }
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

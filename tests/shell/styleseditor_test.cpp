#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <QTreeWidget>

#include "shell/datamodule.h"
#include "shell/styleseditor.h"
#include "shell_fixture.h"
#include "ui/messageform.h"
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
  ASSERT_EQ(editor.Inspector()->rowCount(), 4);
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
  editor.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull()) << "closing frees the window";
}

}  // namespace
}  // namespace vq::test

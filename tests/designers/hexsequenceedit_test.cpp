#include "designers/devices/hexsequenceedit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

#include "inspector/xsd/devdriverconf.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

class HexSequenceEditor : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context_;
};

TEST_F(HexSequenceEditor, FieldsFollowTheTextAndAnEditedNumberField) {
  TfmHexSequenceEdit form(context_.Dialogs);
  form.SetHexText("$1B;$40");
  EXPECT_EQ(form.HexEdit()->displayText().toStdString().substr(0, 6), "1B 40 ");
  EXPECT_EQ(form.DecEdit()->displayText().toStdString().substr(0, 8), "27  64  ");
  EXPECT_EQ(form.StrEdit()->text().toStdString(), "\x1B@");
  EXPECT_EQ(form.CounterEdit()->text().toStdString().substr(0, 6), "01 02 ");
  EXPECT_FALSE(form.CounterEdit()->isEnabled());

  // Typing over the third hexadecimal group adds a byte everywhere.
  form.HexEdit()->setFocus();
  form.HexEdit()->setCursorPosition(6);
  QTest::keyClicks(form.HexEdit(), "0a");
  EXPECT_EQ(form.GetHexText(), "1B400A");
  EXPECT_EQ(form.DecEdit()->displayText().toStdString().substr(0, 12), "27  64  10  ");
  // Letters are refused by the decimal field.
  form.DecEdit()->setCursorPosition(12);
  QTest::keyClicks(form.DecEdit(), "x7");
  EXPECT_EQ(form.GetHexText(), "1B400A07");
}

TEST_F(HexSequenceEditor, SelectingAGroupSelectsTheSameByteEverywhere) {
  TfmHexSequenceEdit form(context_.Dialogs);
  form.SetHexText("41 42 43");
  form.HexEdit()->setSelection(3, 2);
  EXPECT_EQ(form.StrEdit()->selectionStart(), 1);
  EXPECT_EQ(form.StrEdit()->selectedText().toStdString(), "B");
  EXPECT_EQ(form.DecEdit()->selectionStart(), 4);
  EXPECT_EQ(form.DecEdit()->selectedText().size(), 3);
  EXPECT_EQ(form.CounterEdit()->selectedText().toStdString(), "02");
  form.StrEdit()->setSelection(0, 2);
  EXPECT_EQ(form.HexEdit()->selectedText().toStdString(), "41 42");
}

TEST_F(HexSequenceEditor, TheCharacterFieldTypesAndDeletesBytes) {
  TfmHexSequenceEdit form(context_.Dialogs);
  form.SetHexText("41 42");
  form.StrEdit()->setFocus();
  form.StrEdit()->setCursorPosition(1);
  QTest::keyClicks(form.StrEdit(), "z");
  EXPECT_EQ(form.GetHexText(), "417A42");
  EXPECT_EQ(form.StrEdit()->cursorPosition(), 2);
  QTest::keyClick(form.StrEdit(), Qt::Key_Backspace);
  EXPECT_EQ(form.GetHexText(), "4142");
  EXPECT_EQ(form.StrEdit()->cursorPosition(), 1);
  QTest::keyClick(form.StrEdit(), Qt::Key_Delete);
  EXPECT_EQ(form.GetHexText(), "41");
  EXPECT_EQ(form.HexEdit()->displayText().toStdString().substr(0, 6), "41    ");
}

TEST_F(HexSequenceEditor, FileAndCodePageButtons) {
  test::TTempFolder temp("vqhexedit");
  std::ofstream(temp.File("seq.bin"), std::ios::binary) << std::string(200, 'A');
  TfmHexSequenceEdit form(context_.Dialogs);
  form.SetHexText("1B");
  context_.Dialogs.AnswerFile(temp.File("seq.bin"));
  form.LoadFile();
  EXPECT_EQ(form.Model().Value(), std::string(size_t(kMaxHexSequenceBytes), 'A'));
  EXPECT_EQ(form.StrEdit()->text().size(), kMaxHexSequenceBytes);
  // A file that cannot be opened is reported and changes nothing.
  context_.Dialogs.AnswerFile(temp.File("missing.bin"));
  form.LoadFile();
  EXPECT_EQ(form.Model().Value().size(), size_t(kMaxHexSequenceBytes));
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);

  EXPECT_EQ(form.CodePageButton()->text().toStdString(), "DOS");
  form.CodePageButton()->click();
  EXPECT_TRUE(form.Model().OemMode());
  EXPECT_EQ(form.CodePageButton()->text().toStdString(), "WIN");
}

TEST_F(HexSequenceEditor, TheInspectorsHookOpensTheForm) {
  InstallHexSequenceEditor();
  std::string text = "1B,40";
  bool shown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TfmHexSequenceEdit*>(w); form && form->isVisible()) {
        shown = true;
        form->SetHexText(form->GetHexText() + "0D");
        form->resize(720, form->sizeHint().height());
        EXPECT_TRUE(uitest::SaveScreenshot(*form, "TfmHexSequenceEdit"));
        form->accept();
      }
  });
  EXPECT_TRUE(HexSequenceEditHook(text, context_.Dialogs));
  EXPECT_TRUE(shown);
  EXPECT_EQ(text, "1B400D");
  HexSequenceEditHook.Reset();
}

}  // namespace
}  // namespace vq

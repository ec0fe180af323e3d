// The dialogs the property editors open: each real dialog hands back what
// the user did, and the program's windows show them for the editors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

#include "fixtures.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class EditorDialogs : public uitest::GuiFixture {
 protected:
  // Runs act on the next modal dialog once it shows; records its object name.
  void WhenShown(std::function<void(QDialog& dialog)> act) {
    shown_.clear();
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      shown_ = dialog->objectName().toStdString();
      act(*dialog);
    });
    poll->start();
  }
  static QPlainTextEdit& Memo(QDialog& dialog) {
    auto* memo = dialog.findChild<QPlainTextEdit*>("Memo");
    EXPECT_NE(memo, nullptr);
    return *memo;
  }
  std::string shown_;
};

TEST_F(EditorDialogs, TheProgramsWindowsOpenTheEditorsRealDialogs) {
  // The strings editor opens the string list dialog through the program's
  // windows and writes its lines back.
  TQtDialogs windows;
  TProgramContext program(&windows);
  TSample sample;
  sample.GetLines()->SetText("one\ntwo\n");
  auto editor = Bind<TvqStringsProperty>({&sample}, "Lines");
  WhenShown([](QDialog& d) {
    Memo(d).setPlainText("three\nfour");
    d.accept();
  });
  editor->Edit(false);
  EXPECT_EQ(shown_, "TvqStringListDialog");
  EXPECT_EQ(sample.GetLines()->Count(), 2);
  EXPECT_EQ(sample.GetLines()->Strings(0), "three");

  // The picture editor opens the picture dialog; Cancel changes nothing.
  WhenShown([](QDialog& d) { d.reject(); });
  TvqPictureDialogData data;
  data.Caption = "Dish.Picture";
  EXPECT_FALSE(ProgramDialogs().RunModal(&ExecPictureDialog, data, ProgramDialogs()));
  EXPECT_EQ(shown_, "TvqPictureDialog");
  WhenShown([](QDialog& d) { d.accept(); });
  EXPECT_TRUE(ProgramDialogs().RunModal(&ExecPictureDialog, data, ProgramDialogs()));
}

TEST_F(EditorDialogs, TextFormsHandBackWhatWasTypedOnOkOnly) {
  const struct {
    const char* name;
    bool utf8;
    bool accept;
    bool readOnly;
    int maxLength;
    const char* typed;
    bool answer;
    const char* result;
  } cases[] = {
      {"ok", false, true, false, 0, "new text", true, "new text"},
      {"limit", false, true, false, 5, "new text", true, "new t"},
      {"cancel", false, false, false, 0, "new text", false, "old"},
      {"read-only", false, true, true, 0, "new text", false, "old"},
      {"utf8 ok", true, true, false, 0, "Grüße, 東京", true, "Grüße, 東京"},
      {"utf8 limit", true, true, false, 3, "Grüße", true, "Grü"},
      {"utf8 cancel", true, false, false, 0, "Grüße", false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "old";
    WhenShown([&](QDialog& d) {
      if (c.utf8) {
        EXPECT_EQ(Memo(d).font().pointSize(), 14);
        EXPECT_NE(d.findChild<QComboBox*>("cbFontName"), nullptr);
      }
      EXPECT_EQ(Memo(d).toPlainText(), "old");
      EXPECT_EQ(Memo(d).isReadOnly(), c.readOnly);
      Memo(d).setPlainText(QString::fromUtf8(c.typed));
      c.accept ? d.accept() : d.reject();
    });
    const bool answer = c.utf8 ? ExecUTF8StringForm("Caption", text, c.maxLength, "Sans", c.readOnly)
                               : ExecStringForm("Caption", text, c.maxLength, c.readOnly);
    EXPECT_EQ(shown_, c.utf8 ? "TPropFormUTF8StringMemo" : "TvqStringForm");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(text, c.result);
  }
  // Cancel in the string list dialog keeps the lines.
  std::string lines = "a\nb";
  WhenShown([](QDialog& d) {
    Memo(d).setPlainText("c");
    d.reject();
  });
  EXPECT_FALSE(ExecStringListDialog("Dish.Lines", lines));
  EXPECT_EQ(lines, "a\nb");
}

TEST_F(EditorDialogs, TheColourDialogSpeaksWindowColoursAndKeepsCustomOnes) {
  // Window colours hold red in the low byte: 0x0000FF is red, 0xFF0000 blue.
  std::vector<std::string> custom(16, "FFFFFF");
  custom[0] = "0000FF";
  custom[1] = "not a colour";
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    std::int32_t colour = 0x0000FF;
    WhenShown([&](QDialog& d) {
      auto& dialog = static_cast<QColorDialog&>(d);
      EXPECT_EQ(dialog.currentColor(), QColor(255, 0, 0));
      EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
      EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white));
      QColorDialog::setCustomColor(2, QColor(0x12, 0x34, 0x56));
      dialog.setCurrentColor(QColor(0, 0x80, 0xFF));
      accept ? d.accept() : d.reject();
    });
    EXPECT_EQ(ExecColorDialog(colour, custom), accept);
    EXPECT_EQ(shown_, "TvqColorDialog");
    EXPECT_EQ(colour, accept ? 0xFF8000 : 0x0000FF);
    // Written back whatever the answer, in the window colours' order.
    EXPECT_EQ(custom[0], "0000FF");
    EXPECT_EQ(custom[1], "FFFFFF");
    EXPECT_EQ(custom[2], "563412");
  }
}

}  // namespace
}  // namespace vq::test

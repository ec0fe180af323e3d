// The program's dialogs as windows: file filters in Qt's form, a choice
// among buttons and a message under its own caption.
#include "ui/qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ui_fixture.h"

namespace vq::uitest {
namespace {

TEST(QtFileFilter, CaptionsGetTheirPatternsOnce) {
  struct Case {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"Text files|*.txt|All files|*.*", "Text files (*.txt);;All files (*.*)"},
      {"Pictures|*.png;*.bmp;*.jpg", "Pictures (*.png *.bmp *.jpg)"},
      {"Tessary 7 backup files (*.VQ7BAK)|*.VQ7BAK", "Tessary 7 backup files (*.VQ7BAK)"},
      {"Old (*.bak)|*.VQ7BAK", "Old (*.bak) (*.VQ7BAK)"},
      {"Cube struct files|*.cub|All files|*", "Cube struct files (*.cub);;All files (*)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;
}

// Acts on the message box once it runs its own loop; records what it showed.
struct TBoxSeen {
  QString title, text, defaultButton;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};
void WhenBoxShows(TBoxSeen& seen, std::function<void(QMessageBox&)> act) {
  QTimer::singleShot(0, [&seen, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
    act(*box);
  });
}

TEST(QtDialogsChoice, EachButtonEscapeClosingAndEnterAnswerTheirIndex) {
  EnsureApplication();
  TQtDialogs windows;
  TChoice choice;
  choice.Caption = "Layout";
  choice.Question = "Save changes?";
  choice.Buttons = {"&Yes", "&No", "Cancel"};
  choice.Default = 0;
  choice.Cancel = 2;
  const auto click = [](const char* caption) {
    return [caption](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons())
        if (button->text() == caption) button->click();
    };
  };
  struct Case {
    const char* what;
    std::function<void(QMessageBox&)> act;
    int answer;
  } cases[] = {
      {"Yes", click("&Yes"), 0},
      {"No", click("&No"), 1},
      {"Cancel", click("Cancel"), 2},
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 2},
      {"the title bar", [](QMessageBox& box) { box.close(); }, 2},
      {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 0},
  };
  for (const Case& c : cases) {
    TBoxSeen seen;
    WhenBoxShows(seen, c.act);
    EXPECT_EQ(windows.AskChoice(choice), c.answer) << c.what;
    EXPECT_EQ(seen.title, "Layout") << c.what;
    EXPECT_EQ(seen.text, "Save changes?") << c.what;
    EXPECT_EQ(seen.icon, QMessageBox::Question) << c.what;
    EXPECT_EQ(seen.buttons.size(), 3) << c.what;
    for (const char* caption : {"&Yes", "&No", "Cancel"}) EXPECT_TRUE(seen.buttons.contains(caption)) << caption;
    EXPECT_EQ(seen.defaultButton, "&Yes") << c.what;
  }
}

TEST(QtDialogsMessage, ACaptionedMessageShowsItsCaptionTextAndKind) {
  EnsureApplication();
  TQtDialogs windows;
  struct Case {
    TMessageKind kind;
    QMessageBox::Icon icon;
  } cases[] = {{TMessageKind::Information, QMessageBox::Information},
               {TMessageKind::Warning, QMessageBox::Warning},
               {TMessageKind::Error, QMessageBox::Critical}};
  for (const Case& c : cases) {
    TBoxSeen seen;
    WhenBoxShows(seen, [](QMessageBox& box) { box.buttons().front()->click(); });
    windows.ShowMessage(c.kind, "Backup", "Backup file location: /srv/a.VQ7BAK");
    EXPECT_EQ(seen.title, "Backup");
    EXPECT_EQ(seen.text, "Backup file location: /srv/a.VQ7BAK");
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons.size(), 1);
  }
}

}  // namespace
}  // namespace vq::uitest

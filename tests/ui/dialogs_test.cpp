#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/system/errors.h"
#include "kernel/programcontext.h"
#include "rtl/varrec.h"
#include "support/scriptedcontext.h"
#include "ui/dialogs.h"
#include "ui/messageform.h"
#include "ui/qtdialogs.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

// Answers every message form shown while it lives: records what the form
// showed, then acts on it once the form runs its own loop.
class FormAnswerer : public QObject {
 public:
  explicit FormAnswerer(std::function<void(TvqMessageForm&)> act) : act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~FormAnswerer() override { qApp->removeEventFilter(this); }

  int shown = 0;
  QString caption, text;
  int nestingWhileShown = -1;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* form = qobject_cast<TvqMessageForm*>(object)) {
        ++shown;
        caption = form->WideCaption();
        text = form->MessageText();
        nestingWhileShown = ModalDialogNesting();
        QPointer<TvqMessageForm> guard(form);
        QTimer::singleShot(0, form, [this, guard] {
          if (guard) act_(*guard);
        });
      }
    }
    return false;
  }

 private:
  std::function<void(TvqMessageForm&)> act_;
};

// The program shows its forms as the manager does.
class DialogsTest : public GuiFixture {
 protected:
  TQtDialogs windows_;
  TProgramContext program_{&windows_};
};

TEST_F(DialogsTest, QueryFromAKernelTaskReturnsTheButtonClickedOnTheGuiThread) {
  FormAnswerer answer([](TvqMessageForm& form) {
    SaveScreenshot(form, "query_dialog");
    form.Button(1)->click();
  });
  int result = -2;
  RunInKernelTask(
      [&] {
        result = QueryDlgEx("Save the changes?", mtConfirmation, {"&Yes", "&No", "Cancel"}, 0, 2);
      },
      0, "asking task");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(answer.caption, "Confirm");
  EXPECT_EQ(answer.text, "Save the changes?");
  EXPECT_EQ(answer.nestingWhileShown, 1);
  EXPECT_EQ(ModalDialogNesting(), 0);
}

TEST_F(DialogsTest, QueryFromAPlainThreadWaitsForTheGuiThread) {
  FormAnswerer answer([](TvqMessageForm& form) { form.Button(2)->click(); });
  std::atomic<int> result{-2};
  std::thread asker([&] {
    result = QueryDlgExW(QString::fromUtf8("Überschreiben?"), mtWarning, {"A", "B", "C"}, -1, -1);
    RunSynchroProc({}, false, nullptr, [&](TTaskParams&) { Quit(); });
  });
  RunLoopUntil([&] { return result != -2; });
  asker.join();
  EXPECT_EQ(result.load(), 2);
  EXPECT_EQ(answer.text, QString::fromUtf8("Überschreiben?"));
  EXPECT_EQ(answer.caption, "Warning");
}

TEST_F(DialogsTest, EscapeNeedsACancelButtonAndClosingAnswersMinusOne) {
  bool visibleAfterEscape = false;
  FormAnswerer answer([&](TvqMessageForm& form) {
    QTest::keyClick(&form, Qt::Key_Escape);
    visibleAfterEscape = form.isVisible();
    form.close();
  });
  EXPECT_EQ(QueryDlgEx("Only one", mtInformation, {"OK"}, -1, -1), -1);
  EXPECT_TRUE(visibleAfterEscape);

  FormAnswerer withCancel([](TvqMessageForm& form) { QTest::keyClick(&form, Qt::Key_Escape); });
  EXPECT_EQ(QueryDlgEx("Two", mtCustom, {"Go", "Stop"}, 0, 1), 1);
}

TEST_F(DialogsTest, CtrlCCopiesTheDialogAsText) {
  std::string copied;
  FormAnswerer answer([&](TvqMessageForm& form) {
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text().toStdString();
    form.Button(0)->click();
  });
  QueryDlgEx("Delete the item?", mtConfirmation, {"&Yes", "&No"}, 0, 1);
  const std::string dashes = "---------------------------\r\n";
  EXPECT_EQ(copied, dashes + "Confirm\r\n" + dashes + "Delete the item?\r\n" + dashes + "Yes   No   \r\n" + dashes);
}

TEST_F(DialogsTest, ErrorBoxCaptionCarriesTheErrorNumber) {
  SetErrorCaption("Tessary 7 Error");
  int answered = 0;
  FormAnswerer answer([&](TvqMessageForm& form) {
    if (answered++ == 0) SaveScreenshot(form, "error_box");
    form.Button(0)->click();
  });
  // A reported error is numbered by its code.
  auto error = std::make_exception_ptr(ProcessErrorException(5101, "\x01Version too old"));
  EXPECT_EQ(ShowErrorMessage(nullptr, error, "", false), 0);
  EXPECT_EQ(answer.caption, "Tessary 7 Error 5101");
  EXPECT_EQ(answer.text, "Version too old");
  EXPECT_EQ(answer.nestingWhileShown, 1);

  // Any other exception has no number.
  error = std::make_exception_ptr(EConvertError("Version too old"));
  EXPECT_EQ(ShowErrorMessage(nullptr, error, "See the log.", true), mrYes);
  EXPECT_EQ(answer.caption, "Tessary 7 Error");
  EXPECT_EQ(answer.text, "Version too old\r\n\r\nSee the log.");

  EXPECT_EQ(ErrorNumberOf(EConvertError("x")), -1);

  // An exception numbered by its help context (a batch's failure report).
  Exception report("Following errors occured while saving:");
  report.HelpContext = 4115;
  EXPECT_EQ(ShowErrorMessage(nullptr, std::make_exception_ptr(report), "", false), 0);
  EXPECT_EQ(answer.caption, "Tessary 7 Error 4115");
  report.HelpContext = 0;
  EXPECT_EQ(ErrorNumberOf(report), -1);
}

TEST_F(DialogsTest, AbortIsSilentAndTextsFrameTheMessage) {
  FormAnswerer answer([](TvqMessageForm& form) { form.Button(0)->click(); });
  auto abort = std::make_exception_ptr(EAbort("Operation aborted"));
  EXPECT_EQ(ShowErrorMessage(nullptr, abort, "", true), 0);
  EXPECT_TRUE(ShowErrorWithTexts(nullptr, abort, "a", "b"));
  EXPECT_EQ(answer.shown, 0);

  EXPECT_TRUE(ShowErrorWithTexts(nullptr, std::make_exception_ptr(EConvertError("bad")), "Head", "Foot"));
  EXPECT_EQ(answer.text, "Head\r\n\r\nbad\r\n\r\nFoot");

  tErrorDescr descr{.Code = 507, .Raise = 1, .NoLastError = 1, .Format = "Passwords entered are not the same (%d)."};
  ShowErrorFmt(descr, std::vector<TVarRec>{TVarRec(2)});
  EXPECT_EQ(answer.caption, "Error 507");
  EXPECT_EQ(answer.text, "Passwords entered are not the same (2).");
}

// A receiver whose handling of each user event raises the next failure given.
class TRaisingReceiver : public QObject {
 public:
  std::deque<std::function<void()>> Failures;
  int Handled = 0;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++Handled;
    const std::function<void()> raise = std::move(Failures.front());
    Failures.pop_front();
    raise();
    return true;
  }
};

// What an event's handling raises ends at the application object: the error
// box shows it (EAbort shows nothing), the sender of the event goes on, and
// the loop keeps delivering the events that follow.
TEST_F(DialogsTest, AnExceptionOutOfAnEventIsShownAndTheLoopGoesOn) {
  FormAnswerer answer([](TvqMessageForm& form) { form.Button(0)->click(); });
  TRaisingReceiver receiver;
  receiver.Failures = {[] { throw EConvertError("'x' is not a valid number"); },
                       [] { throw std::runtime_error("foreign failure"); }, [] { throw EAbort("Operation aborted"); }};
  QEvent sent(QEvent::User);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&receiver, &sent));
  EXPECT_EQ(answer.shown, 1);
  EXPECT_EQ(answer.text, "'x' is not a valid number");

  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  RunLoopUntil([&] { return receiver.Handled == 3; });
  EXPECT_EQ(answer.shown, 2) << "the foreign failure shown, the abort silent";
  EXPECT_EQ(answer.text, "foreign failure");
}

class DialogsWithoutWindowsTest : public GuiFixture {};

// Nobody attends: the program's boxes never open a window; questions take
// their cancel button and messages go nowhere.
TEST_F(DialogsWithoutWindowsTest, UnattendedBoxesAnswerTheirCancelButtonWithoutAWindow) {
  TUnattendedProgram program;
  FormAnswerer never([](TvqMessageForm& form) { form.Button(0)->click(); });
  EXPECT_EQ(QueryDlgEx("Save?", mtConfirmation, {"&Save", "&Undo", "&Cancel"}, 0, 2), 2);
  EXPECT_EQ(QueryDlgExW("Save?", mtConfirmation, {"&Yes", "&No"}, 0, -1), -1);
  int fromThread = -2;
  std::thread asker([&] { fromThread = QueryDlgEx("Quit?", mtConfirmation, {"&Yes", "&No"}, 0, 1); });
  asker.join();
  EXPECT_EQ(fromThread, 1) << "no GUI thread needed";
  EXPECT_EQ(MessageDlgW("Replace?", mtConfirmation, MsgButtons({mbYes, mbNo, mbCancel})), mrCancel);
  EXPECT_EQ(MessageDlgW("Replace?", mtConfirmation, MsgButtons({mbYes, mbNo})), mrNo);
  EXPECT_EQ(ShowErrorBox(-1, "Failed", MsgButtons({mbOK})), mrOk);
  EXPECT_EQ(ShowErrorMessage(nullptr, std::make_exception_ptr(EConvertError("bad")), "", true), mrNo);
  EXPECT_EQ(never.shown, 0);
  EXPECT_EQ(ModalDialogNesting(), 0);
}

// A test's script answers the questions and records the messages, with the
// texts, buttons and captions the form would show.
TEST_F(DialogsWithoutWindowsTest, ScriptedDialogsAnswerQuestionsAndRecordMessages) {
  test::TScriptedContext context;
  FormAnswerer never([](TvqMessageForm& form) { form.Button(0)->click(); });
  context.Dialogs.AnswerChoice(1);
  context.Dialogs.AnswerChoice(7);  // no such button: as if closed
  context.Dialogs.AnswerChoice(0);
  EXPECT_EQ(QueryDlgEx("Abort loading?", mtConfirmation, {"&Yes", "&No"}, 1, 1), 1);
  EXPECT_EQ(QueryDlgEx("Abort loading?", mtConfirmation, {"&Yes", "&No"}, 1, -1), -1);
  EXPECT_EQ(MessageDlgW("Replace?", mtWarning, MsgButtons({mbYes, mbNo, mbCancel})), mrYes);
  const auto choices = context.Dialogs.Choices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].Question, "Abort loading?");
  EXPECT_EQ(choices[0].Caption, DlgTypeCaption(mtConfirmation).toStdString());
  EXPECT_EQ(choices[0].Buttons, (std::vector<std::string>{"&Yes", "&No"}));
  EXPECT_EQ(choices[0].Default, 1);
  EXPECT_EQ(choices[0].Cancel, 1);
  EXPECT_EQ(choices[2].Buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
  EXPECT_EQ(choices[2].Cancel, 2);

  tErrorDescr descr{.Code = 507, .Raise = 1, .NoLastError = 1, .Format = "Passwords differ (%d)."};
  ShowErrorFmt(descr, std::vector<TVarRec>{TVarRec(2)});
  EXPECT_TRUE(ShowErrorWithTexts(nullptr, std::make_exception_ptr(EAbort("x")), "a", "b"));
  EXPECT_EQ(QueryDlgEx("Layout damaged", mtWarning, {"&OK"}, 0, 0), 0) << "one button: a message";
  const auto messages = context.Dialogs.Messages();
  ASSERT_EQ(messages.size(), 2u) << "an abort stays silent";
  EXPECT_EQ(messages[0].Kind, TMessageKind::Error);
  EXPECT_EQ(messages[0].Caption, "Error 507");
  EXPECT_EQ(messages[0].Text, "Passwords differ (2).");
  EXPECT_EQ(messages[1].Kind, TMessageKind::Warning);
  EXPECT_EQ(messages[1].Text, "Layout damaged");
  EXPECT_EQ(context.Dialogs.Choices().size(), 3u);
  EXPECT_EQ(never.shown, 0);
}

// A test that clicks the forms asks for them; the rest stays scripted.
TEST_F(DialogsWithoutWindowsTest, ScriptedDialogsCanShowTheForms) {
  test::TScriptedContext context;
  context.Dialogs.ShowForms = true;
  FormAnswerer answer([](TvqMessageForm& form) { form.Button(1)->click(); });
  EXPECT_EQ(QueryDlgEx("Quit?", mtConfirmation, {"&Yes", "&No"}, 0, 1), 1);
  EXPECT_EQ(answer.shown, 1);
  EXPECT_TRUE(context.Dialogs.Choices().empty());
}

TEST(QueryDlgLayoutTest, DialogUnitsRoundAndAWideCaptionWidensEveryButton) {
  struct {
    int a, b, c, expected;
  } cases[] = {{50, 7, 4, 88}, {14, 15, 8, 26}, {8, 5, 4, 10}, {10, 3, 4, 8}, {-10, 3, 4, -8}};
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;

  TQueryDlgMeasures m;
  m.CharWidth = 8;
  m.CharHeight = 16;
  m.CaptionWidths = {20, 30};
  m.TextWidth = 300;
  m.TextHeight = 16;
  m.HasIcon = true;
  TQueryDlgLayout l = LayoutQueryDlg(m);
  EXPECT_EQ(l.ButtonWidth, 100);
  EXPECT_EQ(l.ButtonHeight, 28);
  EXPECT_EQ(l.HorzMargin, 16);
  EXPECT_EQ(l.TextLeft, 16 + 32 + 20);
  EXPECT_EQ(l.ClientWidth, 300 + 32 + 20 + 2 * 16);
  EXPECT_EQ(l.ClientHeight, 32 + 20 + 28 + 2 * 16) << "the text area is at least as high as the icon";

  m.CaptionWidths = {20, 150, 30};
  l = LayoutQueryDlg(m);
  EXPECT_EQ(l.ButtonWidth, 158);
  ASSERT_EQ(l.ButtonLefts.size(), 3u);
  EXPECT_EQ(l.ButtonLefts[1] - l.ButtonLefts[0], 158 + 8);
  const int group = 3 * 158 + 2 * 8;
  EXPECT_EQ(l.ClientWidth, std::max(352, group) + 32);
  EXPECT_EQ(l.ButtonLefts[0], (l.ClientWidth - group) / 2);
}

}  // namespace
}  // namespace vq::uitest

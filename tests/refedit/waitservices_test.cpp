// Processing a list with error collection, the names of a list for a
// question, and when the process window shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/system/errors.h"
#include "kernel/taskkernel.h"
#include "refedit/wait/processwindow.h"
#include "refedit/wait/waitservices.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TNamed : public TReferentItem {
 public:
  TNamed(int32_t ident, std::string name) : TReferentItem(ident), name_(std::move(name)) {}
  std::string GetItemName() override { return name_; }

 private:
  std::string name_;
};

class ItemLists : public ::testing::Test {
 protected:
  void Make(int count) {
    for (int i = 1; i <= count; ++i) owned_.push_back(std::make_unique<TNamed>(i, "item " + std::to_string(i)));
    for (auto& o : owned_) list_.push_back(o.get());
  }
  // Runs the worker; the raised report's text and help context, or "" for none.
  std::string Run(const std::function<void(TReferentItem*)>& callback, bool keepFailed, int* helpContext = nullptr) {
    TProcessListTreadRec rec{&list_, callback, "sending", keepFailed};
    steps_ = 0;
    try {
      ProcessListWorker(rec, [this] { ++steps_; });
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      if (helpContext) *helpContext = e.HelpContext;
      return e.Message();
    }
    return "";
  }
  std::vector<std::unique_ptr<TNamed>> owned_;
  std::vector<TReferentItem*> list_;
  int steps_ = 0;
};

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

TEST_F(ItemLists, FailuresAreCollectedIntoOneReport) {
  struct Case {
    const char* what;
    int items;
    std::function<void(TReferentItem*)> callback;
    int lines;  // header included; 0: no report
    int helpContext;
  } cases[] = {
      {"no failure, no report", 10, [](TReferentItem*) {}, 0, 0},
      {"9 equal failures report once", 10,
       [](TReferentItem* i) {
         if (i->GetIdent() != 5) throw ProcessErrorException(428, "locked");
       },
       2, 428},
      {"9 distinct failures report 7 and ...", 10,
       [](TReferentItem* i) {
         if (i->GetIdent() != 5) throw Exception("failure " + std::to_string(i->GetIdent()));
       },
       9, 0},
      {"different codes give -1", 3,
       [](TReferentItem* i) { throw ProcessErrorException(400 + i->GetIdent(), "failure"); }, 4, -1},
  };
  for (const Case& c : cases) {
    owned_.clear();
    list_.clear();
    Make(c.items);
    int help = 0;
    const std::string report = Run(c.callback, false, &help);
    EXPECT_EQ(steps_, c.items) << c.what;
    if (c.lines == 0) {
      EXPECT_EQ(report, "") << c.what;
      continue;
    }
    EXPECT_EQ(report.rfind("Following errors occured while sending:\n", 0), 0u) << c.what << ": " << report;
    EXPECT_EQ(Lines(report), c.lines) << c.what << ": " << report;
    EXPECT_EQ(help, c.helpContext) << c.what;
  }
}

TEST_F(ItemLists, DistinctMessagesEndWithDots) {
  Make(10);
  const std::string report = Run([](TReferentItem* i) { throw Exception("m" + std::to_string(i->GetIdent())); }, false);
  // Last item first: m10 .. m4, then "...".
  EXPECT_EQ(report, "Following errors occured while sending:\nm10\nm9\nm8\nm7\nm6\nm5\nm4\n...");
}

TEST_F(ItemLists, KeepFailedLeavesTheFailedItemsInFailureOrder) {
  Make(5);
  Run(
      [](TReferentItem* i) {
        if (i->GetIdent() == 2 || i->GetIdent() == 4) throw Exception("refused");
      },
      true);
  ASSERT_EQ(list_.size(), 2u);
  EXPECT_EQ(list_[0]->GetIdent(), 4);
  EXPECT_EQ(list_[1]->GetIdent(), 2);
  // Without keep failed the list stays whole.
  Make(0);
  const size_t before = list_.size();
  Run([](TReferentItem*) { throw Exception("refused"); }, false);
  EXPECT_EQ(list_.size(), before);
}

TEST_F(ItemLists, AbortEndsTheRunSilently) {
  Make(4);
  int calls = 0;
  EXPECT_THROW(Run(
                   [&](TReferentItem* i) {
                     ++calls;
                     if (i->GetIdent() == 3) throw EAbort("Operation aborted");
                     throw Exception("refused");
                   },
                   true),
               EAbort);
  EXPECT_EQ(calls, 2);
  // The list is left as it was.
  EXPECT_EQ(list_.size(), 4u);
}

TEST_F(ItemLists, ItemsTextOfSevenAndEight) {
  Make(7);
  EXPECT_EQ(ItemsText(list_), "item 1\nitem 2\nitem 3\nitem 4\nitem 5\nitem 6\nitem 7");
  owned_.push_back(std::make_unique<TNamed>(8, "item 8"));
  list_.push_back(owned_.back().get());
  EXPECT_EQ(ItemsText(list_), "item 1\nitem 2\nitem 3\nitem 4\nitem 5\nitem 6\n...");
  EXPECT_EQ(ItemsText({nullptr, list_[0], nullptr}), "item 1");
  EXPECT_EQ(ItemsText({}), "");
}

TEST(ProcessWindowState, ShowsOnlyWhenTheWorkIsSlow) {
  struct Case {
    const char* what;
    int maximum;
    int stepsBeforeDelay;
    int openDialogs;
    TProcessWindowState::TShowing showing;
  } cases[] = {
      {"10 steps, 6 done: none", 10, 6, 0, TProcessWindowState::psNone},
      {"10 steps, 5 done: shown", 10, 5, 0, TProcessWindowState::psShow},
      {"unknown steps: shown", 0, 0, 0, TProcessWindowState::psShow},
      {"a message box is open: wait", 10, 0, 1, TProcessWindowState::psWait},
  };
  for (const Case& c : cases) {
    TProcessWindowState state;
    state.Start("Saving changes ...", 5, "", c.maximum);
    for (int i = 0; i < c.stepsBeforeDelay; ++i) state.Step();
    EXPECT_EQ(state.DelayElapsed(c.openDialogs), c.showing) << c.what;
    EXPECT_EQ(state.Armed(), c.showing == TProcessWindowState::psWait) << c.what;
  }
  // The work ended before the delay: the timer finds nothing to show.
  TProcessWindowState state;
  state.Start("Saving changes ...", 5, "", 10);
  state.Stop();
  EXPECT_EQ(state.DelayElapsed(0), TProcessWindowState::psNone);
  // The bar only with more than one step.
  state.Start("x", 0, "", 1);
  EXPECT_FALSE(state.BarVisible());
  state.Start("x", 0, "", 2);
  EXPECT_TRUE(state.BarVisible());
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

class WaitWindows : public uitest::GuiFixture {
 protected:
  void Make3() {
    for (int i = 1; i <= 3; ++i) owned_.push_back(std::make_unique<TNamed>(i, "item"));
    for (auto& o : owned_) list_.push_back(o.get());
  }
  std::vector<std::unique_ptr<TNamed>> owned_;
  std::vector<TReferentItem*> list_;
};

TEST_F(WaitWindows, WorkRunsInAKernelTaskAndItsErrorComesBack) {
  int task = 0;
  TWaitWindowOptions options;
  options.Count = 3;
  RunWithWaitWindow([&] { task = GetTaskHandle(); }, "Saving changes ...", options);
  EXPECT_NE(task, 0);
  EXPECT_NE(task, GetTaskHandle());
  // Ended before the delay: no window was shown, none is left armed.
  EXPECT_EQ(ProcessWindowWidget(), nullptr);
  EXPECT_FALSE(ProcessWindowState().Armed());
  try {
    RunWithWaitWindow([] { throw ProcessErrorException(439, "refused"); }, "Saving changes ...", options);
    FAIL() << "the task's error was lost";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 439);
  }
  EXPECT_FALSE(ProcessWindowState().Armed());
}

// The shown window holds the program's other windows disabled until it
// goes; stopped inside a nested loop, it is hidden at once but deleted
// only once the event loop takes over again.
TEST_F(WaitWindows, TheShownWindowHoldsTheOthersAndIsDeletedByTheLoop) {
  QWidget other;
  other.show();
  QApplication::processEvents();
  StartProcessWindow("Saving changes ...", 5, 0, "", 10);
  QPointer<QWidget> shown = ProcessWindowWidget();
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_TRUE(shown->isEnabled());
  EXPECT_FALSE(other.isEnabled());
  bool keptInTheLoop = false;
  QEventLoop nested;
  QTimer::singleShot(0, &nested, [&] {
    StopProcessWindow();
    keptInTheLoop = !shown.isNull() && !shown->isVisible();
    nested.quit();
  });
  nested.exec();
  EXPECT_TRUE(keptInTheLoop);
  EXPECT_TRUE(other.isEnabled());
  EXPECT_EQ(ProcessWindowWidget(), nullptr);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
}

// Work started from a window of the main frame (a designer opened from an
// editor's row loading its plan) leaves that window the active one once the
// process window goes, not the window opened before it.
TEST_F(WaitWindows, TheWindowOfTheWorkIsTheActiveOneAfterTheProcessWindow) {
  QMainWindow frame;
  auto* area = new QMdiArea(&frame);
  frame.setCentralWidget(area);
  frame.show();
  frame.activateWindow();
  QApplication::processEvents();
  auto open = [&] {
    auto* field = new QLineEdit();
    QMdiSubWindow* sub = area->addSubWindow(field);
    sub->show();
    field->setFocus();
    QApplication::processEvents();
    return sub;
  };
  QMdiSubWindow* editor = open();
  QMdiSubWindow* designer = open();
  ASSERT_NE(editor, designer);
  ASSERT_EQ(area->activeSubWindow(), designer);
  StartProcessWindow("Loading hall plan...", 5, 0, "", 10);
  ASSERT_NE(ProcessWindowWidget(), nullptr);
  QApplication::processEvents();
  StopProcessWindow();
  QApplication::processEvents();
  EXPECT_EQ(area->activeSubWindow(), designer);
  EXPECT_EQ(QApplication::focusWidget(), designer->widget());
}

TEST_F(WaitWindows, ModalWorkRunsHereAndStepsTheWindow) {
  Make3();
  int calls = 0;
  ProcessItemsList(&list_, "sending", true, true, aviCopyFile, "Saving changes ...", [&](TReferentItem*) {
    EXPECT_EQ(GetTaskHandle(), 0);
    ++calls;
  });
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace vq::test

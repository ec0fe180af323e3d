#include <QApplication>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/text/localize.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

using GuiBridgeTest = GuiFixture;

bool OnGuiThread() { return QThread::currentThread() == qApp->thread() && GetTaskHandle() == 0; }

TEST_F(GuiBridgeTest, ProceduresFromFourTasksAllRunOnTheGuiThreadInOrderPerTask) {
  constexpr int kTasks = 4, kEach = 250;
  std::vector<std::vector<int>> seen(kTasks);
  int ran = 0, offThread = 0;
  for (int t = 0; t < kTasks; ++t) {
    NewTask(
        [&, t] {
          for (int i = 0; i < kEach; ++i) {
            RunSynchroProc({t, i}, false, nullptr, [&](TTaskParams& p) {
              if (!OnGuiThread()) ++offThread;
              seen[p[0]].push_back(static_cast<int>(p[1]));
              ++ran;
              Quit();
            });
            // Let the other posters interleave with this one.
            if (i % 50 == 0) TaskYield();
          }
        },
        0, nullptr, "poster " + std::to_string(t));
  }
  RunLoopUntil([&] { return ran == kTasks * kEach; });
  EXPECT_EQ(ran, kTasks * kEach);
  EXPECT_EQ(offThread, 0);
  for (int t = 0; t < kTasks; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kEach)) << "task " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "task " << t;
  }
}

TEST_F(GuiBridgeTest, AWaitingProcedureReturnsItsResultAndExceptionToTheTask) {
  std::atomic<int> result{0};
  std::string error;
  bool finished = false;
  NewTask(
      [&] {
        TTaskParams p{20};
        RunSynchroProc({}, true, nullptr, [&](TTaskParams&) {
          EXPECT_TRUE(OnGuiThread());
          result = 22;
        });
        try {
          RunSynchroProc({}, true, nullptr, [](TTaskParams&) { throw EConvertError("bad value"); });
        } catch (const EConvertError& e) {
          error = e.Message();
        }
        RunSynchroProc({}, false, nullptr, [&](TTaskParams&) {
          finished = true;
          Quit();
        });
      },
      0, nullptr, "asker");
  RunLoopUntil([&] { return finished; });
  EXPECT_EQ(result.load(), 22);
  EXPECT_EQ(error, "bad value");
}

TEST_F(GuiBridgeTest, SignalsForTask0WakeTheIdleLoopAndReachTheHandler) {
  std::vector<TTaskSignal> got;
  SetGuiSignalHandler([&](const TTaskSignal& s) {
    EXPECT_TRUE(OnGuiThread());
    got.push_back(s);
    Quit();
  });
  // An OS thread that is no task, then a task: both wake the blocked loop.
  std::thread outsider([] { SendSignal(0, 501, 7, 8); });
  RunLoopUntil([&] { return got.size() == 1; });
  outsider.join();
  NewTask([] { SendSignal(0, 502, 1, 2); }, 0, nullptr, "sender");
  RunLoopUntil([&] { return got.size() == 2; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Kind, 501);
  EXPECT_EQ(got[0].Param1, 7);
  EXPECT_EQ(got[1].Kind, 502);
  EXPECT_EQ(got[1].Param2, 2);
  EXPECT_GE(GuiBridgeStats().Wakeups, 2);
  EXPECT_GE(GuiBridgeStats().Releases, 1);
}

TEST_F(GuiBridgeTest, TasksRunWhileTheLoopIdlesAndNeverBesideGuiCode) {
  // Each task step and each GUI timer tick marks itself busy; with one baton
  // the marks never overlap, and both sides make progress.
  std::atomic<int> busy{0}, overlaps{0};
  int ticks = 0;
  std::atomic<int> steps{0};
  constexpr int kSteps = 200;
  NewTask(
      [&] {
        for (int i = 0; i < kSteps; ++i) {
          if (busy.fetch_add(1) != 0) ++overlaps;
          busy.fetch_sub(1);
          ++steps;
          TaskYield();
        }
        RunSynchroProc({}, false, nullptr, [&](TTaskParams&) { Quit(); });
      },
      0, nullptr, "worker");
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (busy.fetch_add(1) != 0) ++overlaps;
    ++ticks;
    busy.fetch_sub(1);
  });
  timer.start(0);
  RunLoopUntil([&] { return steps == kSteps; });
  timer.stop();
  EXPECT_EQ(steps.load(), kSteps);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(GuiBridgeTest, TaskRunnerKeepsTheGuiServingTheTaskAndRaisesItsException) {
  // The task waits on the GUI thread (a synchronised procedure) while the GUI
  // thread waits for the task: the runner's loop serves the procedure.
  int guiAnswer = 0;
  RunInKernelTask([&] { RunSynchroProc({}, true, nullptr, [&](TTaskParams&) { guiAnswer = OnGuiThread() ? 1 : -1; }); },
                  0, "runner");
  EXPECT_EQ(guiAnswer, 1);
  EXPECT_EQ(GetTaskHandle(), 0);
  EXPECT_TRUE(IsInTrustedThread()) << "the GUI thread holds the baton again";

  try {
    RunInKernelTask([] { throw EConvertError("in the task"); }, 0, "failing runner");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "in the task");
  }
  EXPECT_TRUE(IsInTrustedThread());
}

// Qt delivers an event on a task's own thread when an object made there
// moves to the GUI thread, as an image plug-in loader first made by a task
// does: the delivery runs there at once, not waiting for the GUI thread's
// baton that the task itself holds.
TEST_F(GuiBridgeTest, AnEventDeliveredOnATasksThreadRunsThere) {
  bool moved = false;
  RunInKernelTask(
      [&] {
        auto* object = new QObject;
        object->moveToThread(qApp->thread());
        moved = object->thread() == qApp->thread();
        object->deleteLater();
      },
      0, "mover");
  EXPECT_TRUE(moved);
  EXPECT_TRUE(IsInTrustedThread());
}

TEST_F(GuiBridgeTest, TaskRunnerReturnsOnlyWhenItsProcedureEndedEvenIfTheApplicationQuits) {
  // The quit reaches the GUI thread while the procedure still has work to do.
  auto done = std::make_shared<std::atomic<bool>>(false);
  RunInKernelTask(
      [done] {
        RunSynchroProc({}, true, nullptr, [](TTaskParams&) { QCoreApplication::exit(0); });
        for (int i = 0; i < 50; ++i) TaskYield();
        *done = true;
      },
      0, "quitting runner");
  EXPECT_TRUE(done->load());
  EXPECT_TRUE(IsInTrustedThread());
  // Only the application's own loop clears a quit: run it once, so later loops run again.
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  RunLoopUntil([&] { return ran; });
  EXPECT_TRUE(ran);
}

TEST_F(GuiBridgeTest, RemovedBridgeLeavesTheBatonWithTheGuiThreadAndRefusesTheRunner) {
  RemoveGuiBridge();
  EXPECT_FALSE(GuiBridgeInstalled());
  EXPECT_TRUE(IsInTrustedThread());
  EXPECT_THROW(RunInKernelTask([] {}, 0, "x"), ETaskKernelError);
  InstallGuiBridge();
  EXPECT_TRUE(GuiBridgeInstalled());
}

// With the bridge, the interface texts that two error messages carry are
// shown in the user's language: argument 1 of error 3813 and argument 4 of
// error 5303, no other.
TEST_F(GuiBridgeTest, TwoErrorsShowTheirInterfaceArgumentInTheUsersLanguage) {
  auto dictionary = std::make_unique<TDictionary>();
  dictionary->LangName = "German";
  dictionary->Ext = ".DEU";
  dictionary->AddTranslate("Yes", "Ja", false);
  DictList().Add(std::move(dictionary));
  const int previous = DictList().SetActiveDictIndex(DictList().GetDictCount() - 1, false);
  struct TRestore {
    int index;
    ~TRestore() { DictList().SetActiveDictIndex(index, false); }
  } restore{previous};
  const TArrayOfConst two{TVarRec("Yes"), TVarRec("Yes")};
  const TArrayOfConst five{TVarRec("Yes"), TVarRec("Yes"), TVarRec("Yes"), TVarRec("Yes"), TVarRec("Yes")};
  struct Case {
    int32_t code;
    const TArrayOfConst& args;
    const char *format, *shown;
  } cases[] = {
      {3813, two, "%s %s", "Yes Ja"},
      {5303, five, "%s %s %s %s %s", "Yes Yes Yes Yes Ja"},
      {3812, two, "%s %s", "Yes Yes"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatErrorText(c.code, c.format, c.args), c.shown) << c.code;
  RemoveGuiBridge();
  EXPECT_EQ(FormatErrorText(3813, "%s %s", two), "Yes Yes");
  InstallGuiBridge();
  EXPECT_EQ(FormatErrorText(3813, "%s %s", two), "Yes Ja");
}

}  // namespace
}  // namespace vq::uitest

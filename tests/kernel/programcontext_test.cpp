#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "rtl/clock.h"

namespace vq {
namespace {

// Modal windows as the program shows them; the tests count the showings.
int gShown = 0;
bool ShowEditor(std::string& text) {
  ++gShown;
  text += " shown";
  return true;
}
int ShowCount(int times) { return gShown += times; }
void ShowNothing() { ++gShown; }

// Each kind of dialog answers from the script when one is given, and as an
// unattended program (no, cancelled) when nothing is; everything asked and
// shown is kept in order.
TEST(ScriptedDialogs, AnswerFromTheScriptElseAsNobodyWouldAndKeepWhatWasAsked) {
  TScriptedDialogs dialogs;
  std::string text = "proposal";
  EXPECT_FALSE(dialogs.AskYesNo("Delete?"));
  EXPECT_FALSE(dialogs.AskText("Name", "New name:", text));
  EXPECT_EQ(text, "proposal") << "a cancelled question leaves the proposal";
  TFileChoice exported;
  exported.Save = true;
  exported.Caption = "Export";
  EXPECT_EQ(dialogs.ChooseFile(exported), "");

  dialogs.AnswerYesNo(true);
  dialogs.AnswerYesNo(false);
  dialogs.AnswerText("Wide");
  dialogs.AnswerText("ignored", true);
  dialogs.AnswerFile("/tmp/a.xml");
  EXPECT_TRUE(dialogs.AskYesNo("First?"));
  EXPECT_FALSE(dialogs.AskYesNo("Second?"));
  EXPECT_FALSE(dialogs.AskYesNo("Third?")) << "the queue is spent";
  EXPECT_TRUE(dialogs.AskText("Name", "", text));
  EXPECT_EQ(text, "Wide");
  EXPECT_FALSE(dialogs.AskText("Name", "Again:", text));
  EXPECT_EQ(text, "Wide");
  TFileChoice xml;
  xml.Filter = "XML|*.xml";
  EXPECT_EQ(dialogs.ChooseFile(xml), "/tmp/a.xml");

  // A function answers in place of the queue.
  dialogs.AnswerYesNo(false);
  dialogs.OnQuestion = [](const std::string& question) { return question == "Yes?"; };
  EXPECT_TRUE(dialogs.AskYesNo("Yes?"));
  EXPECT_FALSE(dialogs.AskYesNo("No?"));
  dialogs.OnFile = [](const TFileChoice& choice) { return choice.Save ? "/out" : "/in"; };
  EXPECT_EQ(dialogs.ChooseFile(exported), "/out");

  std::vector<std::string> seen;
  dialogs.OnMessage = [&](TMessageKind, const std::string& message) { seen.push_back(message); };
  dialogs.ShowMessage(TMessageKind::Error, "Refused");
  dialogs.ShowMessage(TMessageKind::Information, "Done");

  EXPECT_EQ(dialogs.Questions(), (std::vector<std::string>{"Delete?", "First?", "Second?", "Third?", "Yes?", "No?"}));
  EXPECT_EQ(dialogs.Prompts(), (std::vector<std::string>{"New name:", "Name", "Again:"}))
      << "the caption stands for a missing prompt";
  ASSERT_EQ(dialogs.FileChoices().size(), 3u);
  EXPECT_EQ(dialogs.FileChoices()[0].Caption, "Export");
  EXPECT_EQ(dialogs.FileChoices()[1].Filter, "XML|*.xml");
  EXPECT_EQ(dialogs.MessageTexts(), (std::vector<std::string>{"Refused", "Done"}));
  EXPECT_EQ(seen, dialogs.MessageTexts());
  EXPECT_EQ(dialogs.Messages()[0].Kind, TMessageKind::Error);
}

// A choice answers the button the script names, else its Cancel button (no
// button at all when it has none), as nobody attending would; the choices and
// the captions of messages are kept.
TEST(ScriptedDialogs, AChoiceAnswersItsScriptElseItsCancelButton) {
  TChoice threeWay, noCancel;
  threeWay.Question = "Save?";
  threeWay.Buttons = {"&Yes", "&No", "Cancel"};
  threeWay.Cancel = 2;
  noCancel.Caption = "Mode";
  noCancel.Buttons = {"A", "B"};
  TUnattendedDialogs nobody;
  EXPECT_EQ(nobody.AskChoice(threeWay), 2);
  EXPECT_EQ(nobody.AskChoice(noCancel), -1);

  TScriptedDialogs dialogs;
  EXPECT_EQ(dialogs.AskChoice(threeWay), 2);
  EXPECT_EQ(dialogs.AskChoice(noCancel), -1);
  dialogs.AnswerChoice(1);
  dialogs.AnswerChoice(0);
  EXPECT_EQ(dialogs.AskChoice(threeWay), 1);
  EXPECT_EQ(dialogs.AskChoice(noCancel), 0);
  EXPECT_EQ(dialogs.AskChoice(threeWay), 2) << "the queue is spent";
  dialogs.AnswerChoice(0);
  dialogs.OnChoice = [](const TChoice& choice) { return int(choice.Buttons.size()) - 1; };
  EXPECT_EQ(dialogs.AskChoice(noCancel), 1) << "the function answers in place of the queue";
  const std::vector<TChoice> asked = dialogs.Choices();
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[0].Question, "Save?");
  EXPECT_EQ(asked[5].Caption, "Mode");
  EXPECT_EQ(asked[5].Buttons, (std::vector<std::string>{"A", "B"}));

  dialogs.ShowMessage(TMessageKind::Information, "Backup", "Done");
  dialogs.ShowMessage(TMessageKind::Error, "Refused");
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].Caption, "Backup");
  EXPECT_EQ(dialogs.Messages()[0].Text, "Done");
  EXPECT_EQ(dialogs.Messages()[1].Caption, "");
}

// A modal window runs the function scripted for it; without one it is
// cancelled (its result type's empty value, its arguments untouched) unless
// the test asks for the program's own window.
TEST(ScriptedDialogs, AModalWindowRunsItsScriptIsCancelledWithoutOneOrShowsAsTheProgramDoes) {
  TScriptedDialogs dialogs;
  gShown = 0;
  std::string text = "layout";
  EXPECT_FALSE(dialogs.RunModal(&ShowEditor, text));
  EXPECT_EQ(dialogs.RunModal(&ShowCount, 3), 0);
  dialogs.RunModal(&ShowNothing);
  EXPECT_EQ(text, "layout");
  EXPECT_EQ(gShown, 0) << "no window of the program opened";

  dialogs.OnModal(&ShowEditor, [](std::string& t) {
    t = "scripted";
    return true;
  });
  EXPECT_TRUE(dialogs.RunModal(&ShowEditor, text));
  EXPECT_EQ(text, "scripted");
  EXPECT_EQ(dialogs.RunModal(&ShowCount, 3), 0) << "a script answers only its own window";

  dialogs.ShowWindow(&ShowCount);
  dialogs.ShowWindow(&ShowNothing);
  EXPECT_EQ(dialogs.RunModal(&ShowCount, 3), 3);
  dialogs.RunModal(&ShowNothing);
  EXPECT_EQ(gShown, 4);
}

// Unattended dialogs answer no and cancel every window without showing it.
TEST(ProgramContext, AProgramWithoutAContextRunsUnattended) {
  gShown = 0;
  TUnattendedDialogs dialogs;
  std::string text = "kept";
  EXPECT_FALSE(dialogs.AskYesNo("Sure?"));
  EXPECT_FALSE(dialogs.AskText("", "", text));
  EXPECT_EQ(dialogs.ChooseFile(TFileChoice()), "");
  EXPECT_FALSE(dialogs.RunModal(&ShowEditor, text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(gShown, 0);
  EXPECT_FALSE(ProgramDialogs().AskYesNo("Sure?")) << "the fallback context is unattended too";
}

// A context is current while it lives, its clock with it; its end brings
// back the one before, nested as deep as they go.
TEST(ProgramContext, ContextsNestAndEachEndBringsBackTheOneBefore) {
  TProgramContext& before = ProgramContext();
  Clock& clockBefore = CurrentClock();
  TScriptedDialogs outerDialogs, innerDialogs;
  ManualClock clock;
  {
    TProgramContext outer(&outerDialogs, nullptr, nullptr, &clock);
    EXPECT_EQ(&ProgramContext(), &outer);
    EXPECT_EQ(&ProgramDialogs(), &outerDialogs);
    EXPECT_EQ(&CurrentClock(), &clock) << "the context's clock is the process's clock";
    EXPECT_EQ(&outer.Time(), &clock);
    {
      TProgramContext inner(&innerDialogs);
      EXPECT_EQ(&ProgramDialogs(), &innerDialogs);
      EXPECT_EQ(&CurrentClock(), &clock) << "a context without a clock keeps the current one";
      EXPECT_EQ(&inner.Time(), &clock);
    }
    EXPECT_EQ(&ProgramContext(), &outer);
    ProgramSettings().SetValue("ShownWarnings", "k1");
    EXPECT_EQ(outer.Settings().Value("ShownWarnings"), "k1");
  }
  EXPECT_EQ(&ProgramContext(), &before);
  EXPECT_EQ(&CurrentClock(), &clockBefore);
}

// Programs start through the current context's launcher; a program that
// gave none (servers, tools, the unattended fallback) starts nothing.
TEST(ProgramContext, ProgramsStartThroughTheContextsLauncherAndWithoutOneNoneStarts) {
  struct TRecording final : TProgramLauncher {
    bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
      Started.push_back(program + " " + (args.empty() ? std::string() : args.front()));
      return true;
    }
    std::vector<std::string> Started;
  } launcher;
  {
    TProgramContext context(nullptr, nullptr, nullptr, nullptr, &launcher);
    EXPECT_TRUE(ProgramLauncher().StartDetached("/opt/viewer", {"cubeInfo=/tmp/c.xml"}));
    {
      TUnattendedProgram tool;
      EXPECT_FALSE(ProgramLauncher().StartDetached("/opt/viewer", {"x"}));
    }
    EXPECT_TRUE(ProgramLauncher().StartDetached("/opt/viewer", {}));
  }
  EXPECT_EQ(launcher.Started, (std::vector<std::string>{"/opt/viewer cubeInfo=/tmp/c.xml", "/opt/viewer "}));
  TProgramContext unattended(nullptr);
  EXPECT_FALSE(ProgramLauncher().StartDetached("/bin/true", {}));
}

// The date of a manual clock moves with the clock; without a date the
// clock gives the system's.
TEST(ProgramContext, TheDateComesFromTheContextsClock) {
  ManualClock clock;
  TScriptedDialogs dialogs;
  TProgramContext context(&dialogs, nullptr, nullptr, &clock);
  const TDateTime system = Now();
  EXPECT_LE(std::abs(ProgramNow() - system), 1.0 / 24) << "no date given: the system's";
  clock.SetDate(TDateTime(45000.25));
  EXPECT_DOUBLE_EQ(ProgramNow().Value(), 45000.25);
  clock.Advance(6 * 3600 * 1000);
  EXPECT_DOUBLE_EQ(ProgramNow().Value(), 45000.5);
}

// The system's random numbers stay below their bound, reach every value
// of a small range, and answer 0 for a bound that holds none.
TEST(ProgramContext, SystemRandomNumbersStayBelowTheirBound) {
  TSystemRandom random;
  for (int32_t bound : {0, -5}) EXPECT_EQ(random.Below(bound), 0) << bound;
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t n = random.Below(7);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 7);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(random.Below(1), 0);
}

}  // namespace
}  // namespace vq

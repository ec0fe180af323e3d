// The event-handler editor's model over a scripted compiler: the program it
// compiles, the skeleton of a new handler, the caret on an existing one, the
// messages and the marked error line, closing and saving at once.
#include "designers/forms/eventhandlers.h"

#include <gtest/gtest.h>

#include "designers/forms/formevents.h"
#include "designers/forms/formscriptcompiler.h"
#include "script/scriptsmanager.h"

namespace vq {
namespace {

struct FakeCompiler : IFormScriptCompiler {
  TScriptCompileResult Answer;
  std::string Name;
  std::vector<std::string> Program;
  int Calls = 0;
  TScriptCompileResult Compile(const std::string& scriptName, const std::vector<std::string>& program) override {
    ++Calls;
    Name = scriptName;
    Program = program;
    return Answer;
  }
};

TEST(EventHandlersEditor, NewHandlerGetsItsSkeletonOnceAndTheCaretInside) {
  FakeCompiler compiler;
  compiler.Answer.Ok = true;
  TEventHandlersModel model(compiler);
  model.Lines = {"var Count: integer;"};
  model.SetHandler("btnPayOnClickScript", EventTypeIndex("TOnMouse"));
  model.Show();
  EXPECT_EQ(compiler.Name, "FormEventsTest");
  EXPECT_EQ(compiler.Program, (std::vector<std::string>{"var Count: integer;", "begin", "end."}));
  EXPECT_EQ(model.Lines,
            (std::vector<std::string>{"var Count: integer;", "",
                                      "procedure btnPayOnClickScript(Sender: TObject; XCoord, YCoord: integer);",
                                      "begin", "  ", "end;"}));
  EXPECT_EQ(model.CaretLine(), 4);
  EXPECT_EQ(model.CaretColumn(), 2);

  // Declared now: nothing is appended, the caret goes to the heading.
  compiler.Answer.Procedures = {"BTNPAYONCLICKSCRIPT"};
  model.Show();
  EXPECT_EQ(model.Lines.size(), 6u);
  EXPECT_EQ(model.CaretLine(), 2);
}

TEST(EventHandlersEditor, ABrokenScriptIsLeftAsItIsWithItsMessagesAndErrorLine) {
  FakeCompiler compiler;
  compiler.Answer.Ok = false;
  // "procedure A;" is 12 characters: position 16 lies in the second line.
  compiler.Answer.Errors = {{"Unknown identifier 'x'", 16}};
  compiler.Answer.Warnings = {{"Variable 'y' never used", 3}};
  compiler.Answer.Hints = {{"Value assigned is never used", 20}};
  TEventHandlersModel model(compiler);
  model.Lines = {"procedure A;", "begin x end;"};
  model.SetHandler("B", 1);
  model.Show();
  EXPECT_EQ(model.Lines.size(), 2u) << "no skeleton on a script that does not compile";
  EXPECT_EQ(model.Messages(), (std::vector<std::string>{"Unknown identifier 'x'", "Variable 'y' never used",
                                                        "Value assigned is never used"}));
  EXPECT_EQ(model.ErrorLine(), 1);
  EXPECT_EQ(model.CaretColumn(), 3);
  EXPECT_FALSE(model.CanClose());
  model.ClearErrorLine();
  EXPECT_EQ(model.ErrorLine(), -1);
  // An empty script closes without compiling.
  const int calls = compiler.Calls;
  model.Lines.clear();
  EXPECT_TRUE(model.CanClose());
  EXPECT_EQ(compiler.Calls, calls);
}

TEST(EventHandlersEditor, SavingAtOnceCompilesForTheMessagesAndSavesAnyway) {
  FakeCompiler compiler;
  compiler.Answer.Errors = {{"Syntax error", 0}};
  TEventHandlersModel model(compiler);
  EXPECT_FALSE(model.SaveVisible());
  int saved = 0;
  model.OnSave = [&] { ++saved; };
  EXPECT_TRUE(model.SaveEnabled());
  EXPECT_EQ(model.SaveCaption(), "&Save");
  model.Lines = {"procedure A;"};
  model.Save();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(model.Messages(), std::vector<std::string>{"Syntax error"});
  model.LockOnEdit = true;
  EXPECT_TRUE(model.SaveVisible());
  EXPECT_FALSE(model.SaveEnabled());
  EXPECT_EQ(model.SaveCaption(), "LockOnEdit = 1");
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Every heading's skeleton compiles through the program's scripts manager,
// and a broken script names its line there and in the editor.
TEST(FormScriptCompiler, EverySkeletonCompilesAndErrorsHaveTheirLine) {
  TEngineFormScriptCompiler compiler;
  for (int type = 1; type <= 30; ++type) {
    TEventHandlersModel model(compiler);
    model.SetHandler("Handler" + std::to_string(type), type);
    model.Show();
    ASSERT_EQ(model.Lines.size(), 4u) << type;
    EXPECT_TRUE(model.Compile()) << type << ": " << model.Lines[0] << "\n"
                                 << (model.Messages().empty() ? "" : model.Messages().front());
  }
  TEventHandlersModel broken(compiler);
  broken.Lines = {"procedure A(Sender: TObject);", "begin", "  Undeclared := 1;", "end;"};
  EXPECT_FALSE(broken.Compile());
  ASSERT_FALSE(broken.Messages().empty());
  EXPECT_EQ(broken.ErrorLine(), 2);
  script::TvqScriptMessageList& errors = script::ScriptsManager().GetErrors(kFormEventsTestScript);
  ASSERT_GT(errors.Count(), 0);
  EXPECT_EQ(errors.Items(0)->Text, broken.Messages().front());
}

}  // namespace
}  // namespace vq

// Form-event handlers compiled through the scripts manager: message lists,
// procedure names, executors by name and the busy rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/namespaces.h"
#include "script/scriptsmanager.h"

namespace vq::test {
namespace {

using script::TvqScriptExecutor;
using script::TvqScriptsManager;

const std::vector<std::string> kHandlers = {"procedure Form1Show(Sender: TObject);",
                                            "begin",
                                            "end;",
                                            "procedure btnPayClick(Sender: TObject);",
                                            "begin",
                                            "end;",
                                            "begin",
                                            "end."};

TEST(ScriptsManager, EmptyTextIsTrueWithEmptyLists) {
  TvqScriptsManager manager;
  ASSERT_EQ(manager.CompileScript("Empty", {}), 0);
  EXPECT_EQ(manager.GetErrors("Empty").Count(), 0);
  EXPECT_EQ(manager.GetWarnings("Empty").Count(), 0);
  EXPECT_EQ(manager.GetHints("Empty").Count(), 0);
  EXPECT_EQ(manager.GetProcedureNames("Empty").Count(), 0);
  // Nothing was compiled, so the compiled flag kept its earlier value.
  EXPECT_FALSE(manager.GetExecutor("Empty").Compiled());
}

TEST(ScriptsManager, AnUnusedVariableGivesOneHint) {
  TvqScriptsManager manager;
  EXPECT_EQ(manager.CompileScript("H", {"procedure P;", "var Unused: integer;", "begin", "end;", "begin", "end."}), 0);
  EXPECT_EQ(manager.GetErrors("H").Count(), 0);
  ASSERT_EQ(manager.GetHints("H").Count(), 1);
  const auto* hint = manager.GetHints("H").Items(0);
  EXPECT_EQ(hint->Text.rfind("[Hint] ", 0), 0u) << hint->Text;
  EXPECT_NE(hint->Text.find("Unused"), std::string::npos) << hint->Text;
  EXPECT_GT(hint->Position, 0);
}

TEST(ScriptsManager, ErrorsCarryTheirPositionAndClearTheCompiledFlag) {
  TvqScriptsManager manager;
  ASSERT_EQ(manager.CompileScript("E", kHandlers), 0);
  EXPECT_TRUE(manager.GetExecutor("E").Compiled());
  // "Foo" starts at character 23 (1-based) of the program text (CR LF line ends).
  EXPECT_EQ(manager.CompileScript("E", {"procedure P; begin", "  Foo;", "end;", "begin", "end."}), -1);
  EXPECT_FALSE(manager.GetExecutor("E").Compiled());
  ASSERT_EQ(manager.GetErrors("E").Count(), 1);
  const auto* error = manager.GetErrors("E").Items(0);
  EXPECT_EQ(error->Text.rfind("[Error] : ", 0), 0u) << error->Text;
  EXPECT_NE(error->Text.find("Foo"), std::string::npos) << error->Text;
  EXPECT_EQ(error->Position, 23);
  EXPECT_EQ(manager.GetProcedureNames("E").Count(), 0);
  EXPECT_THROW(manager.GetErrors("E").Items(1), EListError);
}

TEST(ScriptsManager, ANewNameMakesItsExecutorAndOneNameReusesIt) {
  TvqScriptsManager manager;
  EXPECT_EQ(manager.GetErrors("FormEventsTest").Count(), 0);
  ASSERT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.Names(0), "FormEventsTest");

  EXPECT_EQ(manager.CompileScript("formeventstest", {"begin", "  Bar;", "end."}), -1);
  EXPECT_EQ(manager.GetErrors("FormEventsTest").Count(), 1);
  // The second compilation replaces the messages of the first.
  EXPECT_EQ(manager.CompileScript("FormEventsTest", kHandlers), 0);
  EXPECT_EQ(manager.GetErrors("FORMEVENTSTEST").Count(), 0);
  EXPECT_EQ(manager.Count(), 1);
}

TEST(ScriptsManager, HandlersAreFoundInAnyLetterCaseWithTheirNumbers) {
  TvqScriptsManager manager;
  ASSERT_EQ(manager.CompileScript("N", kHandlers), 0);
  auto& names = manager.GetProcedureNames("N");
  ASSERT_EQ(names.Count(), 2);
  // Sorted without regard to case, the main block left out.
  EXPECT_EQ(names.Names(0), "btnPayClick");
  EXPECT_EQ(names.Names(1), "Form1Show");
  for (const char* asked : {"BTNPAYCLICK", "btnpayclick", "form1show"}) EXPECT_GE(names.IndexOf(asked), 0) << asked;
  EXPECT_EQ(names.IndexOf("Form1Hide"), -1);
  // The numbers are the engine's own procedure numbers.
  auto& engine = manager.GetExecutor("N").Engine();
  EXPECT_EQ(names.Numbers(names.IndexOf("form1show")), engine.FindProcedure("Form1Show"));
  EXPECT_NE(names.Numbers(0), names.Numbers(1));
}

TEST(ScriptsManager, AFailureWithoutAMessageLeavesTheFixedError) {
  TvqScriptExecutor executor;
  // A compile that fails without a message of its own: the import pass raises.
  executor.Engine().OnCompileImport = [](script::TScriptEngine&) { throw std::runtime_error(""); };
  EXPECT_FALSE(executor.CompileScriptLines(kHandlers));
  ASSERT_EQ(executor.Errors().Count(), 1);
  EXPECT_EQ(executor.Errors().Items(0)->Text, script::kUnknownCompileError);
  EXPECT_EQ(executor.Errors().Items(0)->Position, 0);
  EXPECT_FALSE(executor.Compiled());
}

TEST(ScriptsManager, TheStandardFunctionsDeclaredTwiceKeepTheirMeaning) {
  // The same natives as the common executor's: fixed-point truncation, dates, hex.
  const std::vector<std::string> lines = {
      "var F: double; S: string;",
      "procedure P;",
      "begin",
      "  F := StrToFloatDef('-0.0000019', 0) + StrToFloatDef('x', 2.5);",
      "  S := IntToHex(255, 4) + FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29));",
      "end;",
      "begin",
      "end."};
  TvqScriptExecutor handlers;
  ASSERT_TRUE(handlers.CompileScriptLines(lines));
  std::vector<script::TValue> none;
  ASSERT_TRUE(handlers.Engine().RunProcedure(handlers.Engine().FindProcedure("P"), none))
      << handlers.Engine().LastErrorText();

  script::TCommonScriptExecutor common;
  common.OnGetScriptText = [&](std::vector<std::string>& text, bool& useDefault) {
    text.assign(lines.begin(), lines.end() - 2);
    useDefault = false;
  };
  ASSERT_TRUE(common.RunProcedure("P"));
  EXPECT_EQ(handlers.Engine().Global("F")->I, common.Engine().Global("F")->I);
  EXPECT_EQ(handlers.Engine().Global("S")->Text(), "00FF2024-02-29");
  EXPECT_EQ(common.Engine().Global("S")->Text(), "00FF2024-02-29");
}

TEST(ScriptsManager, AssignToCompilesTheDestinationWithTheSameText) {
  TvqScriptExecutor source, dest;
  ASSERT_TRUE(source.CompileScriptLines(kHandlers));
  source.AssignTo(&dest);
  EXPECT_TRUE(dest.Compiled());
  EXPECT_EQ(dest.ProgramText(), kHandlers);
  EXPECT_EQ(dest.ProcedureNames().Count(), 2);
}

// A namespace that, once armed, asks the manager about a name from inside a
// compilation of that name.
class TReentrantNamespace : public script::TCommonScriptsNamespace {
 public:
  std::function<void()> OnCompile;
  void RegisterCompileTimeFunctions(script::TScriptEngine&) override {
    if (auto f = std::exchange(OnCompile, nullptr)) f();
  }
};

TEST(ScriptsManager, ABusyExecutorRefusesAndTheManagerAddsASecond) {
  TvqScriptsManager manager;
  TReentrantNamespace probe;
  script::GlobalScriptNamespaces().RegisterScriptNamespace(&probe);
  bool canCompileInside = true;
  TvqScriptExecutor* inner = nullptr;
  probe.OnCompile = [&] {
    canCompileInside = manager.CanCompile("Busy");
    EXPECT_EQ(manager.CompileScript("Busy", kHandlers), -1);
    EXPECT_FALSE(manager.GetExecutor("Busy").Busy());
    inner = &manager.GetExecutor("Busy");
  };
  EXPECT_EQ(manager.CompileScript("Busy", kHandlers), 0);
  script::GlobalScriptNamespaces().UnregisterScriptNamespace(&probe);

  EXPECT_FALSE(canCompileInside);
  ASSERT_EQ(manager.Count(), 2);
  ASSERT_EQ(inner, &manager.Executors(1));
  // The second one compiled the busy namesake's text first.
  EXPECT_EQ(inner->ProgramText(), kHandlers);
  EXPECT_TRUE(inner->Compiled());
  EXPECT_TRUE(manager.CanCompile("Busy"));
  // Both are free again: the first of the name answers.
  EXPECT_EQ(&manager.GetExecutor("busy"), &manager.Executors(0));

  manager.Executors(0).SetBusy(true);
  EXPECT_FALSE(manager.Executors(0).CompileScriptLines(kHandlers));
  EXPECT_EQ(manager.Executors(0).ProgramText(), kHandlers) << "a refused compilation changes nothing";
  manager.Executors(0).SetBusy(false);
}

// Declares one constant.
class TConstantNamespace : public script::TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(script::TScriptEngine& engine) override {
    AddIntegerConstant(engine, "PROBE_CONST", 7);
  }
};

TEST(ScriptsManager, KeptDeclarationsFollowTheRegistry) {
  TvqScriptsManager manager;
  const std::vector<std::string> uses = {"var X: integer;", "procedure P; begin X := PROBE_CONST; end;", "begin",
                                         "end."};
  EXPECT_EQ(manager.CompileScript("Kept", uses), -1);
  TConstantNamespace probe;
  script::GlobalScriptNamespaces().RegisterScriptNamespace(&probe);
  EXPECT_EQ(manager.CompileScript("Kept", uses), 0) << "a namespace registered since is declared";
  EXPECT_EQ(manager.CompileScript("Kept", uses), 0) << "and stays declared";
  script::GlobalScriptNamespaces().UnregisterScriptNamespace(&probe);
  EXPECT_EQ(manager.CompileScript("Kept", uses), -1) << "a namespace gone takes its declarations along";
}

TEST(ScriptsManager, TheProgramHasOneManager) {
  EXPECT_EQ(&script::ScriptsManager(), &script::ScriptsManager());
  const int at = script::ScriptsManager().CompileScript("ProgramManagerProbe", kHandlers);
  ASSERT_GE(at, 0);
  EXPECT_EQ(&script::ScriptsManager().Executors(at), &script::ScriptsManager().GetExecutor("ProgramManagerProbe"));
}

}  // namespace
}  // namespace vq::test

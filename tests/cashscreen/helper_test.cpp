#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "cashscreen/cashscreenhelper.h"
#include "script/engine/engine.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

using script::TScriptEngine;

// A card-reader style program: the helper as the global CASHSCREEN and the
// libraries the card-reader scripts use, all bound before the run.
bool CompileAndRun(TScriptEngine& e, const std::string& body) {
  e.OnCompileImport = [](TScriptEngine& engine) {
    RegisterCashScreenScriptLibraries(engine);
    engine.AddGlobal("CASHSCREEN", "TCashScreenHelper");
  };
  if (!e.Compile("var Found: boolean; Result: integer; F: double; S: string;\nbegin\n" + body + "\nend.")) {
    for (const auto& m : e.Messages()) ADD_FAILURE() << m.MessageToString() << " at " << m.Row << ":" << m.Col;
    return false;
  }
  EXPECT_TRUE(BindCashScreenHelper(e));
  const bool ok = e.RunMain();
  EXPECT_TRUE(ok) << e.LastErrorText();
  return ok;
}

TEST(CashScreenHelper, WithoutAnActiveWindowModalResultIsZeroAndWritesAreIgnored) {
  TScriptEngine e;
  ASSERT_TRUE(CompileAndRun(e,
                            "CASHSCREEN.ModalResult := 7;\n"
                            "Result := CASHSCREEN.ModalResult;\n"
                            "Found := CASHSCREEN.FindComponentByName('Total') <> nil;"));
  EXPECT_EQ(e.Global("Result")->I, 0);
  EXPECT_EQ(e.Global("Found")->I, 0) << "the manager station has no screen components";
  EXPECT_EQ(CashScreenHelper().ModalResult(), 0);
  EXPECT_EQ(CashScreenHelper().ActiveForm(), nullptr);
}

TEST(CashScreenHelper, ScriptsSetTheActiveDialogsResult) {
  EnsureApplication();
  QDialog dialog;
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  if (QApplication::activeWindow() != &dialog) GTEST_SKIP() << "the platform gives no active window";
  TScriptEngine e;
  ASSERT_TRUE(CompileAndRun(e, "CASHSCREEN.ModalResult := 3;\nResult := CASHSCREEN.ModalResult;"));
  EXPECT_EQ(dialog.result(), 3);
  EXPECT_EQ(e.Global("Result")->I, 3);
  EXPECT_EQ(CashScreenHelper().ActiveForm(), &dialog);
}

TEST(CashScreenHelper, CardReaderScriptsCompileAgainstEveryLibrary) {
  TScriptEngine e;
  ASSERT_TRUE(CompileAndRun(e,
                            "F := StrToFloatDef('2.5', 0);\n"            // the conversion
                            "S := DateToStr(EncodeDate(2026, 1, 2));\n"  // date and time
                            "Result := IntParam('NoSuchParameter');\n"   // the VQ7 library
                            "S := S + IntToHex(255, 2);\n"               // the number functions
                            "S := S + HttpLastErrorMessage();"));        // HTTP
  EXPECT_NE(e.Global("S")->Text().find("FF"), std::string::npos);
  EXPECT_FALSE(BindCashScreenHelper(e, "NOSUCHGLOBAL"));
}

}  // namespace
}  // namespace vq

// The MCR algorithm script editor over fixture algorithms: the declaration
// kept on line 1 of a function algorithm, the default body, the check behind
// the script headers of the algorithm's device types, and OK refused while
// the script does not pass.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include "domain/found_fixture.h"
#include "domain/stations/cardreaders.h"
#include "script_qt/mcrscripteditor.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

const char* const kMcr7 = "function MCR7(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;";

class McrScriptEditorTest : public FoundFixture {
 protected:
  McrScriptEditorTest() {
    EnsureApplication();
    algorithms_ = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
    Register(NewCardReaderCollection(kInpDevTypesRefNo), kInpDevTypesRefNo, "INPDEVTYPES");
  }
  TMcrAlgorithm* Algorithm(int32_t ident, TMcrObjectType type, const char* script) {
    return Item<TMcrAlgorithm>(algorithms_, ident, [&](TMcrAlgorithm* a) {
      a->FStatus = rsActive;
      a->FObjType = type;
      a->FAlgType = mcrScript70;
      a->GetMcrDevTypes()->SetBit(1, true);
      a->GetMcrScrpt()->SetText(script);
    });
  }
  TReferentCollection* algorithms_;
};

TEST_F(McrScriptEditorTest, AFunctionAlgorithmKeepsItsDeclarationOnLineOne) {
  TMcrScriptEditorModel model(Algorithm(7, mtCurrency, ""));
  model.SetAlgorithmScript("");
  model.Show();
  EXPECT_EQ(model.Lines(), (std::vector<std::string>{kMcr7, "begin", "  Result := False;", "end;"}));
  EXPECT_EQ(model.GetAlgorithmScript(), "begin\r\n  Result := False;\r\nend;");
  const struct {
    const char* What;
    std::vector<std::string> Edited;
    bool Changed;
    std::vector<std::string> After;
  } cases[] = {
      {"body edited", {kMcr7, "begin", "end;"}, false, {kMcr7, "begin", "end;"}},
      {"declaration edited", {"function X;", "begin", "end;"}, true, {kMcr7, "begin", "end;"}},
      {"everything deleted", {}, true, {kMcr7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(model.SetLines(c.Edited), c.Changed);
    EXPECT_EQ(model.Lines(), c.After);
  }
  // Enter on the declaration moves down, adding the line it needs.
  EXPECT_EQ(model.EnterOnHeader(), 1);
  EXPECT_EQ(model.Lines(), (std::vector<std::string>{kMcr7, ""}));

  // A script header has no declaration and no default body.
  TMcrScriptEditorModel header(Algorithm(8, mtScriptHeader, ""));
  header.SetAlgorithmScript("");
  header.Show();
  EXPECT_TRUE(header.Lines().empty());
  EXPECT_EQ(header.McrFunctionName(), "MCR8");
}

TEST_F(McrScriptEditorTest, TheCheckCompilesBehindTheScriptHeadersAndRunsOnce) {
  Algorithm(1, mtScriptHeader, "const Mark = 'M';");
  TMcrScriptEditorModel model(Algorithm(7, mtCurrency, ""));
  model.SetAlgorithmScript("begin\r\n  Parameter := Mark;\r\n  Result := Parameter = 'M';\r\nend;");
  EXPECT_TRUE(model.CheckMcrScript());
  EXPECT_TRUE(model.Accept());

  // A header alone compiles as a program with an empty main block.
  TMcrScriptEditorModel header(Algorithm(8, mtScriptHeader, ""));
  header.SetAlgorithmScript("var Counter: integer;\r\n");
  EXPECT_TRUE(header.CheckMcrScript());

  // The check runs the function once with empty test data: a run-time error refuses OK too.
  model.SetAlgorithmScript("begin\r\n  Result := 1 div Length(Parameter) = 0;\r\nend;");
  EXPECT_FALSE(model.Accept());
  ASSERT_FALSE(model.Messages().empty());
}

TEST_F(McrScriptEditorTest, OkWithASyntaxErrorKeepsTheFormOpenWithTheMessages) {
  TMcrAlgorithm* algorithm = Algorithm(7, mtCurrency, "");
  TfmMcrScript form(algorithm);
  form.SetAlgorithmScript("");
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle().toStdString(), "Mcr Algorithm Script Editor");
  EXPECT_EQ(form.Editor()->text(0).trimmed().toStdString(), kMcr7);
  form.Editor()->setText(QString::fromLatin1(kMcr7) + "\nbegin\n  Result := Nope;\nend;");
  QApplication::processEvents();
  form.findChild<QPushButton*>("btnOK")->click();
  EXPECT_TRUE(form.isVisible());
  ASSERT_GT(form.Messages()->count(), 0);
  EXPECT_TRUE(form.Messages()->item(0)->text().contains("Nope")) << form.Messages()->item(0)->text().toStdString();
  {
    QDir().mkpath("screenshots");
    EXPECT_TRUE(form.grab().save("screenshots/mcr-script-editor.png"));
  }
  form.Editor()->setText(QString::fromLatin1(kMcr7) + "\nbegin\n  Result := True;\nend;");
  QApplication::processEvents();
  form.findChild<QPushButton*>("btnOK")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Model().GetAlgorithmScript(), "begin\r\n  Result := True;\r\nend;");
}

}  // namespace
}  // namespace vq::test

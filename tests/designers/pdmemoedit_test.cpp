#include "designers/printlayout/pdmemoedit.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "designers/printlayout/pddimattrs.h"
#include "designers/printlayout/pdfilter.h"
#include "kernel/programcontext.h"
#include "designers/printlayout/pdscriptlexer.h"
#include "pdlayout_fixture.h"
#include "print/pdprnt.h"
#include "print/script/pdinterp.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class MemoEditTest : public PDLayoutFixture {
 protected:
  MemoEditTest() {
    memo_ = new TPDMemo(band_);
    memo_->SetName("memTotal");
    memo_->Content()->SetText("Sum [Quantity] of [Nothing]");
  }
  ~MemoEditTest() override { LayoutScriptCheckHook.Reset(); }
  void SetScript(TStringList* lines, const std::string& text) {
    lines->Clear();
    lines->SetText(text);
  }
  TPDMemo* memo_;
};

TEST_F(MemoEditTest, ScriptsShowWithoutTheirBlockAndAreStoredWrapped) {
  SetScript(memo_->Script(), "begin Total := 1 end");
  int checks = 0;
  LayoutScriptCheckHook.Set([&](TPDObject*, const std::string&) {
    ++checks;
    return TScriptCheckResult{};
  });
  context_.Dialogs.OnModal(&ShowMemoEdit, [](TMemoEditModel& model) {
    EXPECT_FALSE(model.ScriptMode());
    EXPECT_EQ(model.Script, "Total := 1");
    EXPECT_EQ(model.Content.toStdString(), "Sum [Quantity] of [Nothing]");
    EXPECT_TRUE(model.Check().Ok);
    model.Alignment = taCenter;
    return true;
  });
  EXPECT_TRUE(TfmPDMemo::EditContent(context_.Dialogs, *memo_));
  EXPECT_EQ(TrimRight(memo_->Script()->Text()), "begin Total := 1 end");
  EXPECT_EQ(memo_->Alignment, taCenter);
  EXPECT_EQ(checks, 1);

  SetScript(memo_->Script(), "var\r\n  a: integer;\r\nbegin a := 1 end");
  TMemoEditModel withVar(*memo_, context_.Dialogs);
  EXPECT_EQ(withVar.Script, "var\r\n  a: integer;\r\nbegin a := 1 end");
  withVar.Script = "  \r\n";
  EXPECT_TRUE(withVar.Check().Ok);
  EXPECT_EQ(checks, 1) << "a blank script is not checked";
  withVar.Store();
  EXPECT_EQ(memo_->Script()->Count(), 0) << "and stored empty";
}

TEST_F(MemoEditTest, AFailedCheckPutsTheCaretAtTheErrorLessTheAddedBegin) {
  LayoutScriptCheckHook.Set([](TPDObject*, const std::string& script) {
    EXPECT_EQ(script.substr(0, 6), "begin ");
    return TScriptCheckResult{false, "Undeclared identifier", 20};
  });
  TMemoEditModel model(*memo_, context_.Dialogs);
  model.Script = "Total := Nothing + 1;";
  const TScriptCheckResult result = model.Check();
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Position, 14);

  TfmPDMemo form;
  form.Bind(&model);
  form.show();
  form.accept();
  EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
  EXPECT_EQ(form.ScriptEditor()->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), 14);
  EXPECT_EQ(context_.Dialogs.MessageTexts(), std::vector<std::string>{"Undeclared identifier"});
  form.reject();
}

TEST_F(MemoEditTest, ARightButtonReleaseInEitherEditorAsksForAName) {
  TfmPDMemo form;
  TMemoEditModel model(*memo_, context_.Dialogs);
  form.Bind(&model);
  form.show();
  int asked = 0;
  context_.Dialogs.OnModal(&ShowDimAttrs, [&](TDimAttrsModel& m) {
    ++asked;
    m.Chosen = m.Root("Dishes")->Child("Price");
    return true;
  });
  form.ContentEditor()->moveCursor(QTextCursor::Start);
  QTest::mouseRelease(form.ContentEditor()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(asked, 0) << "the left button only places the caret";
  form.ContentEditor()->moveCursor(QTextCursor::Start);
  QTest::mouseRelease(form.ContentEditor()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form.ContentEditor()->toPlainText().startsWith("[Price]")) << "in bracket form";

  // In the script editor the name comes in script form, and the shared edit popup still opens.
  form.ScriptEditor()->setText(QString());
  QTest::mouseRelease(form.ScriptEditor()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(form.ScriptEditor()->text().toStdString(), "Dishes.Price");
  EXPECT_EQ(model.Script, "Dishes.Price");
  EXPECT_TRUE(form.ContentEditor()->toPlainText().startsWith("[Price]")) << "the content is left alone";
  QMenu* popup = form.findChild<QMenu*>(QStringLiteral("SynEditPopup"));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  popup->hide();
  form.reject();
}

TEST_F(MemoEditTest, ScriptModeDisablesTheContentOfOtherObjects) {
  SetScript(band_->BeforeStart(), "begin Total := 0 end");
  TMemoEditModel onBand(*band_, "BeforeStart", context_.Dialogs);
  ASSERT_TRUE(onBand.Valid());
  EXPECT_EQ(onBand.Script, "Total := 0");
  EXPECT_FALSE(onBand.ContentEnabled());
  EXPECT_FALSE(onBand.AltLangEnabled());
  EXPECT_EQ(onBand.Caption(), "Script editor - [" + band_->Name() + "]");
  TfmPDMemo& form = ToolFormInstance<TfmPDMemo>();
  form.Bind(&onBand);
  EXPECT_FALSE(form.ContentEditor()->isEnabled());
  EXPECT_FALSE(form.AltLangBox()->isEnabled());
  TMemoEditModel onMemo(*memo_, context_.Dialogs);
  form.Bind(&onMemo);
  EXPECT_TRUE(form.AltLangBox()->isEnabled()) << "content mode after script mode";
  EXPECT_TRUE(form.ContentEditor()->isEnabled());

  EXPECT_FALSE(TfmPDMemo::EditScript(context_.Dialogs, *band_, "NoSuchList"));
  context_.Dialogs.OnModal(&ShowMemoEdit, [](TMemoEditModel& model) {
    model.Script = "Total := 2;";
    return true;
  });
  EXPECT_TRUE(TfmPDMemo::EditScript(context_.Dialogs, *band_, "BeforeStart"));
  EXPECT_EQ(TrimRight(band_->BeforeStart()->Text()), "begin Total := 2; end");
}

TEST_F(MemoEditTest, PickedNamesMarkTheAlternativeLanguageAndContentIsColoured) {
  TMemoEditModel model(*memo_, context_.Dialogs);
  model.TakeAttribute("[Quantity]");
  EXPECT_FALSE(memo_->AltLang);
  model.TakeAttribute("[Dish.Alt]");
  EXPECT_TRUE(memo_->AltLang) << "a name of the alternative language";
  EXPECT_TRUE(model.AltLang);

  // The bytes stay; they are read in the other language's code page.
  report_.Printer()->MainCharset = 204;  // Cyrillic
  report_.Printer()->AltCharset = 161;   // Greek
  TMemoEditModel switching(*memo_, context_.Dialogs);
  switching.AltLang = false;
  switching.Content = QString::fromUtf8("\xd0\x96");  // Zhe, 0xC6 in the Cyrillic page
  switching.SetAltLang(true);
  EXPECT_EQ(switching.Content, QString::fromUtf8("\xce\x96")) << "0xC6 is Zeta in the Greek page";
  switching.SetAltLang(false);
  EXPECT_EQ(switching.Content, QString::fromUtf8("\xd0\x96"));
  memo_->AltLang = false;

  TfmPDMemo form;
  TMemoEditModel fresh(*memo_, context_.Dialogs);
  form.Bind(&fresh);
  const QString text = form.ContentEditor()->toPlainText();
  QTextCursor cursor(form.ContentEditor()->document());
  cursor.setPosition(int(text.indexOf("Quantity")) + 1);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0x80, 0)) << "a field is green";
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(int(text.indexOf("Nothing")) + 1);
  EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold) << "an unknown name stays plain";

  context_.Dialogs.OnModal(&ShowDimAttrs, [](TDimAttrsModel& m) {
    m.Chosen = m.Root("Dishes")->Child("Price");
    return true;
  });
  form.ContentEditor()->setFocus();
  form.ContentEditor()->moveCursor(QTextCursor::Start);
  form.InsertVariable();
  EXPECT_TRUE(form.ContentEditor()->toPlainText().startsWith("[Price]"));
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDMemo"));

  TLayoutScriptLexer lexer;
  lexer.Refresh(&report_, band_, &fresh.Names());
  const std::string script = "if [Quantity] > 0 then Dishes.Price := 1; // done";
  const std::vector<int> styles = lexer.StyleOf(script);
  EXPECT_EQ(styles[0], TLayoutScriptLexer::sKeyword);
  EXPECT_EQ(styles[script.find("Quantity")], TLayoutScriptLexer::sDynaDataSets);
  EXPECT_EQ(styles[script.find("Dishes.Price")], TLayoutScriptLexer::sDataSetsAndVariables);
  EXPECT_EQ(styles[script.find("done")], TLayoutScriptLexer::sComment);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// Without a canned result the dialogs' check compiles with the report's own
// layout script interpreter: a script the engine refuses fails with its
// message and position, and a report without an interpreter takes any text.
TEST(LayoutScriptCheck, TheDialogsCompileWithTheReportsOwnInterpreter) {
  RegisterLayoutClasses();
  {
    TPDReport plain;
    auto* memo = new TPDMemo(plain.AddPage());
    EXPECT_TRUE(LayoutScriptCheckHook(memo, "begin Nothing := 1 end").Ok);
  }
  InstallLayoutScripts();
  ScopeExit reset([] { ResetLayoutScripts(); });
  TPDReport report;
  ASSERT_NE(report.Interpreter(), nullptr);
  auto* memo = new TPDMemo(report.AddPage());
  memo->SetName("memTotal");
  EXPECT_TRUE(LayoutScriptCheckHook(memo, "begin end").Ok);
  const TScriptCheckResult refused = LayoutScriptCheckHook(memo, "begin Nothing := 1 end");
  EXPECT_FALSE(refused.Ok);
  EXPECT_FALSE(refused.Message.empty());
  EXPECT_GT(refused.Position, 0);

  // A stored script, even an emptied one, has the program built again.
  auto* interpreter = dynamic_cast<TPDInterpretator*>(report.Interpreter());
  ASSERT_NE(interpreter, nullptr);
  interpreter->NeedsCompile = false;
  TUnattendedDialogs nobody;
  TMemoEditModel model(*memo, nobody);
  model.Script = "";
  model.Store();
  EXPECT_TRUE(interpreter->NeedsCompile);
}

// In the designer bands name their datasets by caption. While a band's
// scripts or filter are edited its calculated fields are declared with its
// dataset, so a script using them passes the check; before and after, the
// interpreter goes back to the data source's own datasets.
TEST(LayoutScriptCheck, ABandsCalculatedFieldsAreSeenWhileItsScriptsAreEdited) {
  RegisterLayoutClasses();
  RegisterPDDataClasses();
  InstallLayoutScripts();
  ScopeExit reset([] { ResetLayoutScripts(); });
  TScriptedContext context;
  TPDDataSource source;
  auto* orders = new TPDDataSet;
  orders->SetName("ORDERS");
  orders->Caption = "Guest orders";
  orders->FieldDefs()->AddField(TPDVarType::vtFloat, "Sum");
  source.AddDataSet(orders);
  TPDReport report;
  report.SetDataSource(&source);
  auto* band = new TPDBand(report.AddPage());
  band->SetName("bndOrders");
  band->SetBandType(btMasterData);
  band->SetDataSetName("Guest orders");
  TPDFieldDef* doubled = band->CalcFields()->AddField(TPDVarType::vtFloat, "Doubled");
  doubled->Expression = "Sum";
  band->DropDataSet();  // as the calculated-fields editor does
  auto* memo = new TPDMemo(band);
  memo->SetName("memSum");
  auto* interpreter = dynamic_cast<TPDInterpretator*>(report.Interpreter());
  ASSERT_NE(interpreter, nullptr);

  const std::string script = "begin ORDERS.Doubled := ORDERS.Sum * 2 end";
  EXPECT_FALSE(LayoutScriptCheckHook(memo, script).Ok) << "outside an editor the field is unknown";
  {
    TMemoEditModel content(*memo, context.Dialogs);
    content.Script = "ORDERS.Doubled := ORDERS.Sum * 2";
    const TScriptCheckResult result = content.Check();
    EXPECT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(interpreter->CalcFieldsDataSet, band->GetDataSet());
  }
  EXPECT_EQ(interpreter->CalcFieldsDataSet, nullptr);
  EXPECT_TRUE(interpreter->NeedsCompile) << "the program is built again without the band's fields";
  EXPECT_FALSE(LayoutScriptCheckHook(memo, script).Ok);
  EXPECT_LT(orders->FieldIndex("Doubled"), 0) << "the data source's dataset is left alone";
  {
    TMemoEditModel onBand(*band, "BeforeStart", context.Dialogs);
    onBand.Script = "ORDERS.Doubled := 0";
    EXPECT_TRUE(onBand.Check().Ok);
    TFilterModel filter(*band, context.Dialogs);
    filter.EditorText = "  Filter := (ORDERS.Doubled > 1)";
    EXPECT_TRUE(filter.Check().Ok) << filter.Check().Message;
  }
  EXPECT_EQ(interpreter->CalcFieldsDataSet, nullptr);
}

}  // namespace
}  // namespace vq::test

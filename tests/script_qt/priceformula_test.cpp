// The price formula editor over fixture price types and constants: the lists
// each kind of formula is offered, captions for keys and back, simple and
// extended mode, the check, OK and the inspector's formula row; and the
// script test form it runs formulas in.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include "domain/found_fixture.h"
#include "domain/menu/prices.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/stationenums.h"
#include "inspector/domainrows/dialogeditors.h"
#include "rtl/typinfo.h"
#include "script/pricelang.h"
#include "script_qt/commonscripteditor.h"
#include "script_qt/priceformulaeditor.h"
#include "script_qt/priceformulamodel.h"
#include "script_qt/scripttest.h"
#include "support/scriptedcontext.h"
#include "testlanguage.h"
#include "ui/languageevent.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

const char* const kStoredSimple = "{(*#ShortNotation#*)}begin\r\n  PRICE := P1 * 1.1;\r\nend.";

class PriceFormulaTest : public FoundFixture {
 protected:
  PriceFormulaTest() {
    EnsureApplication();
    IsRefServer = true;
    types_ = Register(new TPriceTypes, kPriceTypesRefNo, "PRICETYPES");
    formulas_ = Register(new TPriceFormulas, kPriceFormulasRefNo, "PRICEFORMULAS");
    constants_ = Register(new TPriceConstants, kPriceConstantsRefNo, "PRICECONSTANTS");
    for (int32_t i : {1, 2, 3, 4})
      Item<TPriceTypeUsual>(types_, i, [i](TPriceTypeUsual* t) {
        t->FName = dynstr040("T" + std::to_string(i));
        t->FCode = 10 + i;
        t->FStatus = i == 4 ? rsDeleted : rsActive;
      });
    Item<TPriceConstant>(constants_, 5, [](TPriceConstant* c) {
      c->FName = dynstr040("Service fee");
      c->FStatus = rsActive;
      c->FCode = 7;
      c->FValue = TMoney(1250);
    });
  }
  TPriceFormula* Formula(int32_t ident, int32_t type, const std::string& text) {
    return Item<TPriceFormulaDoCalc>(formulas_, ident, [&](TPriceFormulaDoCalc* f) {
      f->FPriceType = type;
      f->FScope = fsClassifier;
      f->FDefault = true;
      f->GetFormula()->SetText(text);
    });
  }
  static std::vector<std::string> Captions(const std::vector<TFormulaListItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.Caption + "=" + i.Key);
    return out;
  }

  TPriceTypes* types_;
  TPriceFormulas* formulas_;
  TPriceConstants* constants_;
};

TEST_F(PriceFormulaTest, EachKindIsOfferedItsLists) {
  const struct {
    int kind;
    std::vector<std::string> prices, consts;
  } cases[] = {
      {frNone, {}, {}},
      {frPrice, {"Price11=P1", "Price13=P3", "LoLimit11=L1", "LoLimit13=L3"}, {"Const7=C5"}},
      {frConsumation,
       {"Price11=P1", "Price12=P2", "Price13=P3", "Consum11=U1", "Consum13=U3", "LoLimit11=L1", "LoLimit13=L3"},
       {"Const7=C5"}},
      {frBonus,
       {"Price11=P1", "Price12=P2", "Price13=P3", "Bonus11=B1", "Bonus13=B3", "LoLimit11=L1", "LoLimit13=L3"},
       {"Const7=C5"}},
      {frCost, {"Price11=P1", "Price13=P3", "LoLimit11=L1", "LoLimit13=L3"}, {"Const7=C5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TPriceFormulaModel model(2, 20, c.kind);
    model.RefreshLists();
    EXPECT_EQ(Captions(model.Prices()), c.prices);
    EXPECT_EQ(Captions(model.Consts()), c.consts);
    EXPECT_EQ(model.Functions().size(), 5u) << "functions whatever the kind";
  }
  TPriceFormulaModel model(2, 20, frPrice);
  model.RefreshLists();
  EXPECT_EQ(model.Consts().front().Detail,
            "Service fee 12.50 (" + GetEnumCaption(TypeInfoOf<TFormulaRef>(), frConstant) + ")");
  EXPECT_EQ(model.KeyWords().front(), "Price");
  // Show Available leaves out a type whose formula already reads the edited one.
  Formula(30, 3, "PRICE := P2 * 2;");
  model.ShowAvailable = true;
  model.RefreshLists();
  EXPECT_EQ(Captions(model.Prices()), (std::vector<std::string>{"Price11=P1", "LoLimit11=L1"}));
}

TEST_F(PriceFormulaTest, StoredFormulasShowWithCaptionsAndGoBackWithKeys) {
  TScriptedContext context;
  const struct {
    const char* stored;
    bool extended;
    const char* shown;
  } cases[] = {
      {"", false, "  Price := ;"},
      {"  \r\n", false, "  Price := ;"},
      {kStoredSimple, false, "  PRICE := Price11 * 1.1;"},
      {"begin PRICE := P1 + c5 + P13; end.", true, "begin PRICE := Price11 + Const7 + P13; end."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TPriceFormulaModel model(2, 20, frPrice);
    model.SetFormula(c.stored);
    EXPECT_EQ(model.Extended(), c.extended);
    EXPECT_EQ(model.Text(), c.shown);
  }
  EXPECT_TRUE(context.Dialogs.Messages().empty());

  TPriceFormulaModel model(2, 20, frPrice);
  model.SetFormula(kStoredSimple);
  EXPECT_EQ(model.GetFormula(), kStoredSimple);
  model.SetText("  Price := Max(Price11, 2) + Const7;");
  EXPECT_EQ(model.GetFormula(), "{(*#ShortNotation#*)}begin\r\n  Price := Max(P1, 2) + C5;\r\nend.");
  model.SetText("   ");
  EXPECT_EQ(model.GetFormula(), "");

  // A formula that does not compile is said so and shown as stored, the
  // error where the editor shows it.
  model.SetFormula("begin PRICE := P1 *; end.");
  ASSERT_EQ(context.Dialogs.Messages().size(), 1u);
  EXPECT_EQ(context.Dialogs.Messages()[0].Text, "Could not compile: [1:20] Expression expected");
  EXPECT_EQ(model.Text(), "begin PRICE := P1 *; end.");
  model.SetFormula("{(*#ShortNotation#*)}begin\r\n  PRICE := 1;\r\n  PRICE := P1 *;\r\nend.");
  ASSERT_EQ(context.Dialogs.Messages().size(), 2u);
  EXPECT_EQ(context.Dialogs.Messages()[1].Text, "Could not compile: [2:16] Expression expected");
  EXPECT_EQ(model.Text(), "  PRICE := 1;\r\n  PRICE := P1 *;");
}

TEST_F(PriceFormulaTest, TheCheckNamesUnknownVariablesAndOkRefusesErrors) {
  TPriceFormulaModel model(2, 20, frPrice);
  model.SetFormula("");
  const struct {
    const char* text;
    bool ok;
    const char* errors;
  } cases[] = {
      {"  Price := Price11 * 1.1;", true, "OK"},
      {"  Price := Price99;", false, "Unknown Variable \"Price99\""},
      {"  Price := Price12;", false, "Unknown Variable \"Price12\""},  // the edited type itself
      // An error's line and column are the editor's, not those of the
      // begin/end the simple mode wraps the text in.
      {"  Price := ;", false, "[1:12] Expression expected"},
      {"  Price := 1;\r\n  Price := Price11 *;", false, "[2:21] Expression expected"},
      {"  Price := 1 +", false, "[1:15] Expression expected"},
      {"  Price := const7;", false, "Unknown Variable \"const7\""},  // captions as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    model.SetText(c.text);
    EXPECT_EQ(model.CheckFormula(), c.ok);
    EXPECT_EQ(model.Errors(), c.errors);
    if (c.ok) {
      EXPECT_NO_THROW(model.Accept());
      continue;
    }
    try {
      model.Accept();
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Correct errors before saving the Price Formula.");
    }
  }
  model.SetText("");
  EXPECT_NO_THROW(model.Accept()) << "an empty formula needs no check";
  // A formula that closes a cycle of price types is the price model's error.
  Formula(20, 2, "PRICE := 1;");
  Formula(31, 1, "PRICE := P2;");
  model.SetText("  Price := Price11;");
  EXPECT_FALSE(model.CheckFormula());
  EXPECT_NE(model.Errors().find("Recursive"), std::string::npos) << model.Errors();
}

TEST_F(PriceFormulaTest, SimpleAndExtendedMode) {
  EXPECT_EQ(TPriceFormulaModel::WrapBeginEnd("begin\r\nPrice := 1;\r\nend."), "begin\r\nPrice := 1;\r\nend.");
  EXPECT_EQ(TPriceFormulaModel::WrapBeginEnd("BEGIN Price := 1; END."), "BEGIN Price := 1; END.");
  EXPECT_EQ(TPriceFormulaModel::WrapBeginEnd("beginning := 1;"), "begin\r\nbeginning := 1;\r\nend.");
  EXPECT_EQ(TPriceFormulaModel::WrapBeginEnd("begin"), "begin\r\nbegin\r\nend.");

  TPriceFormulaModel model(2, 20, frPrice);
  model.SetFormula("");
  EXPECT_EQ(model.ExtendedCaption(), "Extended Mode");
  EXPECT_TRUE(model.ExtendedEnabled());
  ASSERT_TRUE(model.ToggleExtended());
  EXPECT_TRUE(model.Extended());
  EXPECT_EQ(model.Text(), "begin\r\n  Price := ;\r\nend.");
  EXPECT_EQ(model.ExtendedCaption(), "Simple Mode");
  ASSERT_TRUE(model.ToggleExtended());
  EXPECT_EQ(model.Text(), "  Price := ;");
  // back to simple only from "begin" ... "end."
  for (const char* text : {"var X: Integer;\r\nbegin\r\nend.", "begin\r\nend;", "begin end."}) {
    SCOPED_TRACE(text);
    model.SetFormula(std::string("begin PRICE := 1; end."));
    model.SetText(text);
    EXPECT_FALSE(model.ExtendedEnabled());
    EXPECT_FALSE(model.ToggleExtended());
    EXPECT_EQ(model.Text(), text);
  }
}

TEST_F(PriceFormulaTest, CaptionsReplaceWholeIdentifiersOnly) {
  EXPECT_EQ(ReplaceIdentifier("P1 + P12 + p1 + XP1 + P1_", "P1", "Price11"), "Price11 + P12 + Price11 + XP1 + P1_");
}

TEST_F(PriceFormulaTest, TheFormShowsTabsAndStoresOnOk) {
  TScriptedContext context;
  TfmPriceFormula form(2, 20, frPrice);
  form.SetFormula(kStoredSimple);
  form.show();
  EXPECT_EQ(form.Editor()->text().toStdString(), "  PRICE := Price11 * 1.1;");
  EXPECT_EQ(form.PricesList()->topLevelItemCount(), 4);
  EXPECT_EQ(form.ConstsList()->topLevelItem(0)->text(2), "C5");
  EXPECT_EQ(form.FuncsList()->topLevelItemCount(), 5);
  EXPECT_EQ(form.ExtendedAction()->text(), "Extended Mode");
  QDir().mkpath("screenshots");
  const char* const tabs[] = {"prices", "constants", "functions"};
  for (int i = 0; i < 3; ++i) {
    form.Tabs()->setCurrentIndex(i);
    EXPECT_TRUE(form.grab().save(QString("screenshots/price-formula-%1.png").arg(tabs[i])));
  }
  // a function goes in with the caret between its parentheses
  form.Editor()->setCursorPosition(0, 11);
  form.InsertAtCaret("Max()", 1);
  int line = 0, index = 0;
  form.Editor()->getCursorPosition(&line, &index);
  EXPECT_EQ(form.Editor()->text().toStdString(), "  PRICE := Max()Price11 * 1.1;");
  EXPECT_EQ(index, 15);
  form.Editor()->setText("  PRICE := Price13 + Const7;");
  EXPECT_TRUE(form.CheckFormula());
  EXPECT_EQ(form.Errors()->item(0)->text(), "OK");
  form.findChild<QPushButton*>("btnOK")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Stored(), "{(*#ShortNotation#*)}begin\r\n  PRICE := P3 + C5;\r\nend.");

  TfmPriceFormula broken(2, 20, frPrice);
  broken.SetFormula("");
  broken.show();
  broken.Editor()->setText("  PRICE := Price99;");
  broken.findChild<QPushButton*>("btnOK")->click();
  EXPECT_TRUE(broken.isVisible()) << "stays open";
  ASSERT_FALSE(context.Dialogs.Messages().empty());
  EXPECT_EQ(context.Dialogs.Messages().back().Text, "Correct errors before saving the Price Formula.");
}

TEST_F(PriceFormulaTest, AnOpenEditorFollowsTheProgramsLanguage) {
  TScriptedContext context;
  TTestLanguage german({{"Price Formula Editor", "Preisformel-Editor"},
                        {"Extended Mode", "Erweiterter Modus"},
                        {"Show Active", "Nur aktive zeigen"},
                        {"Functions", "Funktionen"},
                        {"Key", "Schl\xC3\xBCssel"},
                        {"Cancel", "Abbrechen"}});
  TfmPriceFormula form(2, 20, frPrice);
  form.SetFormula(kStoredSimple);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Price Formula Editor");

  ChangeInterfaceLanguage(TTestLanguage::kIndex);
  EXPECT_EQ(form.windowTitle(), "Preisformel-Editor");
  EXPECT_EQ(form.ExtendedAction()->text(), "Erweiterter Modus");
  EXPECT_EQ(form.findChild<QAction*>("miActive")->text(), "Nur aktive zeigen");
  EXPECT_EQ(form.Tabs()->tabText(2), "Funktionen");
  EXPECT_EQ(form.Tabs()->tabText(0), "Prices") << "a text the language lacks stays";
  EXPECT_EQ(form.PricesList()->headerItem()->text(2), QString::fromUtf8("Schl\xC3\xBCssel"));
  EXPECT_EQ(form.findChild<QPushButton*>("btnCancel")->text(), "Abbrechen");
  EXPECT_EQ(form.Editor()->text().toStdString(), "  PRICE := Price11 * 1.1;") << "the formula is kept";
  EXPECT_EQ(form.PricesList()->topLevelItemCount(), 4);

  ChangeInterfaceLanguage(0);
  EXPECT_EQ(form.windowTitle(), "Price Formula Editor");
  EXPECT_EQ(form.ExtendedAction()->text(), "Extended Mode");
}

TEST(InterfaceLanguage, EveryOpenWindowHearsOfAChangeOnlyWhenTheLanguageChanges) {
  EnsureApplication();
  // Counts the language events that reach it.
  struct Listener : QWidget {
    using QWidget::QWidget;
    bool event(QEvent* e) override {
      if (e->type() == kLanguageChangedEvent) ++heard;
      return QWidget::event(e);
    }
    int heard = 0;
  };
  TTestLanguage german({{"Cancel", "Abbrechen"}, {"OK", "Gut"}});
  Listener window;
  auto* inner = new Listener(&window);  // a control inside a window hears it too
  Listener hidden;
  window.show();
  ChangeInterfaceLanguage(TTestLanguage::kIndex);
  EXPECT_EQ(window.heard, 1);
  EXPECT_EQ(inner->heard, 1);
  EXPECT_EQ(hidden.heard, 1);
  EXPECT_EQ(DictList().GetActiveDictIndex(), TTestLanguage::kIndex);
  EXPECT_EQ(Translate("Cancel"), "Abbrechen");
  for (int unchanged : {TTestLanguage::kIndex, 2, -1}) ChangeInterfaceLanguage(unchanged);
  EXPECT_EQ(window.heard, 1) << "the active language again, or none: no event";
  ChangeInterfaceLanguage(0);
  EXPECT_EQ(window.heard, 2);
}

// A shrinking form takes room from the error list and the right panel, then
// from the editor, never below the minimums; a dragged splitter stops there too.
TEST_F(PriceFormulaTest, SplittersKeepTheirMinimumsAndTheEditorGivesWayLast) {
  TfmPriceFormula form(2, 20, frPrice);
  form.SetFormula("");
  form.resize(900, 600);
  form.show();
  QApplication::processEvents();
  auto* main = form.findChild<QSplitter*>("splMain");
  auto* right = form.findChild<QSplitter*>("splRight");
  ASSERT_TRUE(main && right);
  const QList<int> tall = main->sizes(), wide = right->sizes();

  form.resize(900, 560);
  QApplication::processEvents();
  EXPECT_EQ(main->sizes()[0], tall[0]) << "the editor keeps its height";
  EXPECT_LT(main->sizes()[1], tall[1]);
  form.resize(860, 560);
  QApplication::processEvents();
  EXPECT_EQ(right->sizes()[0], wide[0]) << "the editor keeps its width";
  EXPECT_LT(right->sizes()[1], wide[1]);

  form.resize(form.minimumSizeHint());
  QApplication::processEvents();
  EXPECT_GE(main->sizes()[1], form.Errors()->minimumHeight());
  EXPECT_GE(main->sizes()[0], form.Editor()->minimumHeight());
  EXPECT_GE(right->sizes()[1], form.Tabs()->parentWidget()->minimumWidth());

  form.resize(900, 600);
  QApplication::processEvents();
  // A drag of the handle to the top and to the bottom.
  QSplitterHandle* handle = main->handle(1);
  for (int to : {-10000, 10000}) {
    const QPointF at(5, 1), target(5, to);
    QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, target, handle->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, target, handle->mapToGlobal(target), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    for (QMouseEvent* e : {&press, &move, &release}) QApplication::sendEvent(handle, e);
    EXPECT_GE(main->sizes()[0], form.Editor()->minimumHeight()) << to;
    EXPECT_GE(main->sizes()[1], form.Errors()->minimumHeight()) << to;
  }
}

TEST_F(PriceFormulaTest, TheInspectorsFormulaRowOpensTheEditor) {
  InstallScriptEditors();
  TScriptFormRequest request;
  request.FormClass = "TfmPriceFormula";
  request.Formula = {2, 20, frPrice};
  request.Text = kStoredSimple;
  std::string shown;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TfmPriceFormula*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    shown = form->Editor()->text().toStdString();
    form->Editor()->setText("  PRICE := Price11 * 2;");
    form->accept();
  });
  EXPECT_EQ(RunScriptForm(request), sfrOk);
  EXPECT_EQ(shown, "  PRICE := Price11 * 1.1;");
  EXPECT_EQ(request.Text, "{(*#ShortNotation#*)}begin\r\n  PRICE := P1 * 2;\r\nend.");
}

// --- the script test form

class ScriptTestFormTest : public ::testing::Test {
 protected:
  ScriptTestFormTest() {
    EnsureApplication();
    script_.SetLines("begin\r\n  Price := 5;\r\n  Price := P1 + C5;\r\nend.");
    script_.CompileOrRaise();
    // seeded: 3, then 7
    context_.Random.Answer = [this](int32_t bound) {
      EXPECT_EQ(bound, 20);
      return draws_[drawn_++ % 2];
    };
  }
  TScriptedContext context_;
  TPriceScript script_;
  int32_t draws_[2] = {3, 7};
  int drawn_ = 0;
};

TEST_F(ScriptTestFormTest, InputsStartRandomAndTheFirstRunUsesThem) {
  TScriptTestModel model(script_);
  model.ShowVariables(true);
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(model.Rows(), (Rows{{"P1", "30"}, {"C5", "70"}}));
  model.InstallHandler();
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = 100");
  EXPECT_EQ(model.Rows(), (Rows{{"P1", "30"}, {"C5", "70"}}));
  // a cleared input: no run, a null price
  model.SetRow("C5", "");
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = ");
  EXPECT_EQ(model.Rows(), (Rows{{"P1", "30"}, {"C5", ""}}));
  model.SetRow("C5", "1.5");
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = 31.5");
  // not a number: the conversion error
  model.SetRow("P1", "abc");
  EXPECT_THROW(model.RunTest(), EConvertError);
}

// A variable the script declares is an input like the others: it has a row,
// starts the run from it, and an empty row stops the run.
TEST_F(ScriptTestFormTest, DeclaredVariablesAreInputsToo) {
  TPriceScript script;
  script.SetLines("var K: Real;\r\nbegin\r\n  Price := P1 * K;\r\nend.");
  script.CompileOrRaise();
  TScriptTestModel model(script);
  model.ShowVariables(true);
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(model.Rows(), (Rows{{"K", "30"}, {"P1", "70"}}));
  model.InstallHandler();
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = 2100");
  model.SetRow("K", "2");
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = 140");
  model.SetRow("K", "");
  model.RunTest();
  EXPECT_EQ(model.Result(), "Price = ");
}

TEST_F(ScriptTestFormTest, TheFormReportsErrorsAndTheHandlerComesBack) {
  int asked = 0;
  script_.OnGetVarValue = [&](TPriceScript&, const std::string&) {
    ++asked;
    return TFormulaValue::Num(1);
  };
  {
    TScriptTestModel model(script_);
    model.ShowVariables(true);
    model.InstallHandler();
    model.RunTest();
    TfmScriptTest form(model);
    form.show();
    EXPECT_EQ(form.Vars()->rowCount(), 2);
    EXPECT_EQ(form.ResultMemo()->toPlainText(), "Price = 2");
    QDir().mkpath("screenshots");
    EXPECT_TRUE(form.grab().save("screenshots/script-test.png"));
    form.Vars()->item(0, 1)->setText("abc");
    form.Execute();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(context_.Dialogs.Messages().size(), 1u);
    EXPECT_NE(context_.Dialogs.Messages()[0].Text.find("abc"), std::string::npos);
  }
  asked = 0;
  script_.ReadVariable("P1");
  EXPECT_EQ(asked, 1) << "the script's own handler is back";

  // TestScript runs once on opening and puts it back too.
  QTimer::singleShot(0, [] {
    if (auto* form = QApplication::activeModalWidget()) form->close();
  });
  TestScript(script_);
  asked = 0;
  script_.ReadVariable("C5");
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace vq::test

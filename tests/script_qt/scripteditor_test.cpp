// The common script editor over fixture script items: the header kept on
// line 1, Enter on it, the check's messages, OK and Cancel, and the
// inspector's script row opening it.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "domain/found_fixture.h"
#include "domain/periphery/scripts.h"
#include "domain/stations/cardreaders.h"
#include "inspector/domainrows/dialogeditors.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "script_qt/codeeditor.h"
#include "script_qt/commonscripteditor.h"
#include "script_qt/mcrscripteditor.h"
#include "script_qt/scripteditormodel.h"
#include "support/tempfolder.h"
#include "testlanguage.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

const char* const kHeader = "procedure ProcessOperation70(Parameter: integer);";

class ScriptEditorTest : public FoundFixture {
 protected:
  ScriptEditorTest() {
    EnsureApplication();
    scripts_ = Register(NewScriptCollection(kScriptsRefNo), kScriptsRefNo, "SCRIPTS");
    types_ = Register(NewScriptCollection(kScriptTypesRefNo), kScriptTypesRefNo, "SCRIPTTYPES");
    for (int32_t kind : {6, 7})
      Item<TVQ7PasScriptType>(types_, kind,
                              [&](TVQ7PasScriptType* t) { t->SetName(dynstr040("Kind" + std::to_string(kind))); });
  }

  TVQ7PasScript* Script(int32_t ident, int32_t kind, const std::string& text) {
    return Item<TVQ7PasScript>(scripts_, ident, [&](TVQ7PasScript* s) {
      s->SetName(dynstr040("S" + std::to_string(ident)));
      s->FParent = TLinkToPasScriptType(kind);
      TStringList lines;
      lines.SetText(text);
      s->SetSomeScript(&lines);
      s->SetStatus(rsActive);
    });
  }
  static std::string Body(TVQ7PasScript* s) { return s->GetSomeScript()->Text(); }
  static std::vector<std::string> Lines(QsciScintilla* editor) {
    std::vector<std::string> lines;
    for (int i = 0; i < editor->lines(); ++i) lines.push_back(editor->text(i).remove('\n').remove('\r').toStdString());
    return lines;
  }

  TReferentCollection *scripts_, *types_;
};

TEST_F(ScriptEditorTest, LoadsCaptionHeaderAndBody) {
  TCommonScriptEditorModel model(Script(70, 6, "begin\nend;"));
  EXPECT_EQ(model.Caption(), "Script S70 (Kind6)");
  EXPECT_EQ(model.Lines(), (std::vector<std::string>{kHeader, "begin", "end;"}));
  // a kind without an executor cannot be edited
  EXPECT_THROW(TCommonScriptEditorModel(Script(71, 7, "")), Exception);
}

TEST_F(ScriptEditorTest, HeaderStaysOnLineOne) {
  const std::vector<std::string> loaded{kHeader, "begin", "end;"};
  const struct {
    const char* what;
    std::vector<std::string> edited;
    bool changed;
    std::vector<std::string> after;
  } cases[] = {
      {"body edited", {kHeader, "begin", "  x;", "end;"}, false, {kHeader, "begin", "  x;", "end;"}},
      {"header line deleted", {"begin", "end;"}, true, loaded},
      {"header edited in place", {"procedure Foo;", "begin", "end;"}, true, loaded},
      {"header cut to the body's first line", {"beginend;"}, true, {kHeader}},
      {"everything deleted", {}, true, {kHeader}},
  };
  auto* item = Script(70, 6, "begin\nend;");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCommonScriptEditorModel model(item);
    EXPECT_EQ(model.SetLines(c.edited), c.changed);
    EXPECT_EQ(model.Lines(), c.after);
  }
}

// Each script editor keeps its window's placement for the next one, in
// "user.ini" under its class name.
TEST_F(ScriptEditorTest, EachEditorKeepsItsPlacementForTheNextOne) {
  TTempFolder folder{"scriptstore"};
  const std::string saved = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit back([&saved] {
    FlushSharedIniImage();
    SetStoreBaseFolder(saved);
  });
  auto* algorithms = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
  Register(NewCardReaderCollection(kInpDevTypesRefNo), kInpDevTypesRefNo, "INPDEVTYPES");
  TMcrAlgorithm* algorithm = Item<TMcrAlgorithm>(algorithms, 7, [](TMcrAlgorithm* a) {
    a->FStatus = rsActive;
    a->FObjType = mtCurrency;
    a->FAlgType = mcrScript70;
  });
  TVQ7PasScript* script = Script(70, 6, "begin\nend;");
  const struct {
    const char* section;
    std::function<std::unique_ptr<QDialog>()> make;
    QRect placed;
  } cases[] = {
      {"[TfmCommonScriptEditor.fmCommonScriptEditor: ", [&] { return std::make_unique<TfmCommonScriptEditor>(script); },
       QRect(130, 90, 720, 510)},
      {"[TfmMcrScript.fmMcrScript: ", [&] { return std::make_unique<TfmMcrScript>(algorithm); },
       QRect(60, 150, 580, 430)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    {
      std::unique_ptr<QDialog> form = c.make();
      form->show();
      QApplication::processEvents();
      EXPECT_NE(form->geometry(), c.placed) << "the first window starts where the form puts it";
      form->setGeometry(c.placed);
      QApplication::processEvents();
    }
    FlushSharedIniImage();
    std::ifstream in(std::filesystem::path(folder.Path()) / "user.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(c.section), std::string::npos) << text.str();
    std::unique_ptr<QDialog> again = c.make();
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->geometry(), c.placed);
  }
}

TEST_F(ScriptEditorTest, DeletedHeaderComesBackInTheEditor) {
  TfmCommonScriptEditor form(Script(70, 6, "begin\nend;"));
  QsciScintilla* editor = form.Editor();
  editor->setSelection(0, 0, 1, 0);
  editor->removeSelectedText();
  QCoreApplication::processEvents();
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{kHeader, "begin", "end;"}));
}

TEST_F(ScriptEditorTest, EnterOnTheHeaderMovesDown) {
  TfmCommonScriptEditor form(Script(70, 6, ""));
  QsciScintilla* editor = form.Editor();
  ASSERT_EQ(Lines(editor), std::vector<std::string>{kHeader});
  editor->setCursorPosition(0, 9);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{kHeader, ""}));
  int line = -1, index = -1;
  editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  // With a body below, Enter on the header only moves there.
  editor->insertAt("begin", 1, 0);
  editor->setCursorPosition(0, 3);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{kHeader, "begin"}));
  editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
}

TEST_F(ScriptEditorTest, OkStoresTheBodyOnlyWhenItCompiles) {
  auto* item = Script(70, 6, "begin\nend;");
  TfmCommonScriptEditor form(item);
  form.Editor()->setText(QString::fromLatin1(kHeader) + "\nbegin\n  Foo := 1;\nend;");
  form.show();
  EXPECT_FALSE(form.CompileScript());
  ASSERT_GE(form.Messages()->count(), 1);
  for (int i = 0; i < form.Messages()->count(); ++i)
    EXPECT_TRUE(form.Messages()->item(i)->text().startsWith("[ERROR] "))
        << form.Messages()->item(i)->text().toStdString();
  EXPECT_TRUE(form.Messages()->item(0)->text().contains("Foo"));
  // OK with the error keeps the form open and the item as it was.
  form.findChild<QPushButton*>("btnOK")->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(Body(item), "begin\r\nend;\r\n");
  {
    QDir().mkpath("screenshots");
    EXPECT_TRUE(form.grab().save("screenshots/script-editor-messages.png"));
    QMenu* popup = SynEditPopupOf(&form);
    ASSERT_NE(popup, nullptr);
    popup->popup(form.mapToGlobal(QPoint(40, 40)));
    EXPECT_TRUE(popup->grab().save("screenshots/script-editor-popup.png"));
    popup->hide();
  }

  form.Editor()->setText(QString::fromLatin1(kHeader) + "\nvar n: integer;\nbegin\n  n := 1;\nend;");
  EXPECT_TRUE(form.CompileScript());
  EXPECT_EQ(form.Messages()->count(), 0);
  form.findChild<QPushButton*>("btnOK")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Body(item), "var n: integer;\r\nbegin\r\n  n := 1;\r\nend;\r\n");
}

TEST_F(ScriptEditorTest, CancelChangesNothing) {
  auto* item = Script(70, 6, "begin\nend;");
  TfmCommonScriptEditor form(item);
  form.show();
  form.Editor()->setText(QString::fromLatin1(kHeader) + "\nvar n: integer;\nbegin\nend;");
  form.findChild<QPushButton*>("btnCancel")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Body(item), "begin\r\nend;\r\n");
}

TEST_F(ScriptEditorTest, AnOpenEditorFollowsTheProgramsLanguage) {
  TTestLanguage german({{"Script %s (%s)", "Skript %s (%s)"}, {"&Compile", "&Kompilieren"}, {"Cancel", "Abbrechen"}});
  auto* item = Script(70, 6, "begin\nend;");
  TfmCommonScriptEditor form(item);
  form.show();
  form.Editor()->setText(QString::fromLatin1(kHeader) + "\nbegin\n  Parameter := 3;\nend;");
  auto button = [&](const char* name) { return form.findChild<QPushButton*>(name)->text().toStdString(); };
  EXPECT_EQ(form.windowTitle(), "Script S70 (Kind6)");

  ChangeInterfaceLanguage(TTestLanguage::kIndex);
  EXPECT_EQ(form.windowTitle(), "Skript S70 (Kind6)");
  EXPECT_EQ(button("btnCompile"), "&Kompilieren");
  EXPECT_EQ(button("btnCancel"), "Abbrechen");
  EXPECT_EQ(button("btnOK"), "OK") << "a text the language lacks stays";
  EXPECT_EQ(Lines(form.Editor()).back(), "end;") << "the text being edited is kept";

  ChangeInterfaceLanguage(0);
  EXPECT_EQ(form.windowTitle(), "Script S70 (Kind6)");
  EXPECT_EQ(button("btnCompile"), "&Compile");
}

TEST_F(ScriptEditorTest, TheInspectorsScriptRowOpensTheEditor) {
  auto* item = Script(70, 6, "begin\nend;");
  EXPECT_THROW(DefaultEditCommonScript(item), Exception);  // before start-up installs it
  InstallScriptEditors();
  QString caption;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TfmCommonScriptEditor*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    caption = form->windowTitle();
    form->Editor()->setText(QString::fromLatin1(kHeader) + "\nbegin\n  Parameter := 2;\nend;");
    form->accept();
  });
  EXPECT_TRUE(DefaultEditCommonScript(item));
  EXPECT_EQ(caption, "Script S70 (Kind6)");
  EXPECT_EQ(Body(item), "begin\r\n  Parameter := 2;\r\nend;\r\n");
}

}  // namespace
}  // namespace vq::test

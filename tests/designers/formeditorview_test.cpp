// The form designer's window: a component inserted from the palette under
// the name the user gives, the text view that keeps a broken text with its
// red line, OK handing back the new text, the read-only window, and the
// notes designer's look and its default action.
#include "designers/forms/formeditorview.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cstring>
#include <map>
#include <set>

#include "cashscreen/bbuttons.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/timer.h"
#include "checkview/checkfmt.h"
#include "checkview/checkview.h"
#include "checkview/sampledata.h"
#include "core/text/localize.h"
#include "designers/forms/eventhandlersview.h"
#include "designers/forms/formeditoropen.h"
#include "designers/forms/formerrorline.h"
#include "designers/forms/forminspector.h"
#include "designers/forms/formpalette.h"
#include "designers/forms/formscriptcompiler.h"
#include "designers/forms/formtextlexer.h"
#include "designers/receiptformat/receiptformatopen.h"
#include "designers/receiptformat/receiptformatview.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/schemecolors.h"
#include "inspector/base/objinspector.h"
#include "inspector/domainrows/itemlistforms.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "shell/hooks/mapeditors.h"
#include "shell/hooks/mapeditors_p.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

const char kForm[] =
    "object DesignForm: TvqStoredForm\r\n"
    "  Width = 400\r\n"
    "  Height = 300\r\n"
    "  object btnPay: TGButton\r\n"
    "    Left = 10\r\n"
    "    Top = 10\r\n"
    "    Width = 100\r\n"
    "    Height = 50\r\n"
    "    Text = 'Pay'\r\n"
    "  end\r\n"
    "end\r\n";

class FormEditorWindowBase : public ::testing::Test {
 protected:
  // The windows keep their inspector in a "user.ini" of this test's own.
  FormEditorWindowBase() : savedStoreFolder_(StoreBaseFolder()) {
    EnsureApplication();
    SetStoreBaseFolder(storeFolder_.Path());
  }
  ~FormEditorWindowBase() override {
    FlushSharedIniImage();
    SetStoreBaseFolder(savedStoreFolder_);
  }
  test::TScriptedContext context;

 private:
  std::string savedStoreFolder_;
  test::TTempFolder storeFolder_{"vq_formeditor"};
};
class FormEditorWindow : public FormEditorWindowBase {};

QAction* PaletteAction(TfmFormEditor& editor, const char* cls) {
  for (QAction* a : editor.Palette()->actions())
    if (a->objectName() == cls) return a;
  return nullptr;
}

TEST_F(FormEditorWindow, InsertsFromThePaletteAndHandsBackTheText) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  QAction* arm = PaletteAction(editor, "TGButton");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->text(), "Button") << "a cell reads the class's caption";
  EXPECT_EQ(PaletteAction(editor, "TGPanel")->text(), "Panel");
  arm->trigger();
  EXPECT_EQ(editor.Model().Surface().PendingClass(), "TGButton");
  std::string proposed;
  context.Dialogs.OnText = [&](const std::string& caption, const std::string&, std::string& text) {
    EXPECT_EQ(caption, "Enter new component name");
    proposed = text;
    text = "btnNew";
    return true;
  };
  QTest::mouseClick(editor.DesignArea(), Qt::LeftButton, {}, QPoint(301, 221));
  EXPECT_EQ(proposed, "userGButton1");
  auto* added = ObjectAs<TGButton>(editor.Model().DesignForm()->FindComponent("btnNew"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Left(), 300);
  EXPECT_EQ(added->Top(), 220);
  EXPECT_FALSE(arm->isChecked());
  EXPECT_EQ(editor.ComponentList()->currentText(), "btnNew");
  // Painting only the changed part leaves the same picture as painting it all.
  EXPECT_EQ(editor.DesignArea()->Picture(), PaintScreenImage(editor.Model().DesignForm()));
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmFormEditor"));

  // Text view: a broken text stays, marked red, until typing clears the mark.
  editor.Action("aChangeViewMode")->trigger();
  ASSERT_TRUE(editor.Model().TextView());
  EXPECT_TRUE(editor.TextEdit()->text().contains("btnNew"));
  const QString good = editor.TextEdit()->text();
  editor.TextEdit()->setText("object DesignForm: TvqStoredForm\n  Width = 400\n  Height = = 1\nend\n");
  editor.Action("aChangeViewMode")->trigger();
  EXPECT_TRUE(editor.Model().TextView());
  EXPECT_EQ(editor.MarkedErrorLine(), 2);
  // The marked line's text is white over the lexer's colours, and only there.
  const int errorText = editor.TextEdit()->positionFromLineIndex(2, 2);
  EXPECT_TRUE(ErrorTextAt(editor.TextEdit(), errorText));
  EXPECT_FALSE(ErrorTextAt(editor.TextEdit(), editor.TextEdit()->positionFromLineIndex(1, 2)));
  EXPECT_FALSE(context.Dialogs.Messages().empty());
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmFormEditor-text"));
  QTest::keyClick(editor.TextEdit(), Qt::Key_X);
  EXPECT_EQ(editor.MarkedErrorLine(), -1);
  EXPECT_FALSE(ErrorTextAt(editor.TextEdit(), errorText));
  editor.TextEdit()->setText(good);
  editor.Action("aChangeViewMode")->trigger();
  EXPECT_FALSE(editor.Model().TextView());

  editor.TryAccept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_NE(editor.Model().FormText().find("object btnNew: TGButton"), std::string::npos);
  EXPECT_FALSE(editor.AlignPalette()->isVisible());
  EXPECT_EQ(editor.AlignPalette()->size(), QSize(160, 85));
}

// The text view's two loads on their own: the memo takes the form as text
// (dropping what was typed), and the memo's text becomes the form, a broken
// one raising with its line marked and the cursor on it.
TEST_F(FormEditorWindow, LoadsTheMemoFromTheFormAndTheFormFromTheMemo) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  editor.TextEdit()->setText("typed over");
  editor.LoadTextFromDFM();
  EXPECT_TRUE(editor.TextEdit()->text().contains("object btnPay: TGButton"));
  EXPECT_FALSE(editor.TextEdit()->text().contains("typed over"));

  struct Case {
    const char* text;
    bool loads;
    int errorLine;
  };
  const Case cases[] = {
      {"object DesignForm: TvqStoredForm\r\n  Width = 500\r\n  Height = 300\r\n"
       "  object btnTip: TGButton\r\n    Text = 'Tip'\r\n  end\r\nend\r\n",
       true, -1},
      {"object DesignForm: TvqStoredForm\n  Width = 400\n  Height = = 1\nend\n", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor.TextEdit()->setText(c.text);
    if (c.loads) {
      editor.LoadDFMFromText();
      EXPECT_NE(editor.Model().DesignForm()->FindComponent("btnTip"), nullptr);
      EXPECT_EQ(editor.Model().DesignForm()->FindComponent("btnPay"), nullptr);
      EXPECT_EQ(editor.Model().DesignForm()->Width(), 500);
      // The instance's text stays what was opened until OK.
      EXPECT_EQ(editor.Model().FormText(), kForm);
    } else {
      EXPECT_THROW(editor.LoadDFMFromText(), Exception);
      EXPECT_EQ(editor.MarkedErrorLine(), c.errorLine);
      int line = -1, index = -1;
      editor.TextEdit()->getCursorPosition(&line, &index);
      EXPECT_EQ(line, c.errorLine);
    }
  }
}

TEST_F(FormEditorWindow, UnchangedOrReadOnlyGivesNothingBack) {
  {
    TfmFormEditor editor(nullptr, 0);
    // The event storage is part of a designed form: a form that has it is unchanged on OK.
    editor.Open(kForm, false);
    editor.TryAccept();
    const std::string withStorage = editor.Model().FormText();
    TfmFormEditor again(nullptr, 0);
    again.Open(withStorage, false);
    again.TryAccept();
    EXPECT_EQ(again.result(), QDialog::Rejected);
  }
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, true);
  editor.show();
  EXPECT_FALSE(PaletteAction(editor, "TGButton")->isEnabled());
  EXPECT_FALSE(editor.Action("aSave")->isEnabled());
  QTest::mousePress(editor.DesignArea(), Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(editor.DesignArea(), QPoint(80, 80));
  QTest::mouseRelease(editor.DesignArea(), Qt::LeftButton, {}, QPoint(80, 80));
  EXPECT_EQ(editor.Model().DesignForm()->FindComponent("btnPay")->ComponentState().Contains(csDesigning), true);
  EXPECT_EQ(ObjectAs<TVisualComponent>(editor.Model().DesignForm()->FindComponent("btnPay"))->Left(), 10);
  EXPECT_EQ(editor.Model().Surface().Selection().size(), 1u);
  // The right button shows the pop-up, its editing commands disabled.
  QTest::mouseClick(editor.DesignArea(), Qt::RightButton, {}, QPoint(20, 20));
  ASSERT_TRUE(editor.ToolsPopup()->isVisible());
  EXPECT_FALSE(editor.Action("aDelete")->isEnabled());
  EXPECT_TRUE(editor.ToolsPopup()->actions().contains(editor.Action("aChangeViewMode")));
  editor.ToolsPopup()->close();
  editor.TryAccept();
  EXPECT_EQ(editor.result(), QDialog::Rejected);
}

TEST_F(FormEditorWindow, NotesDesignerPlacesStickyNotesAndTakesTypedCaptions) {
  TfmFormEditor editor(nullptr, kNotesDesignOptions);
  editor.Open("object DesignForm: TvqStoredForm\r\n  Width = 640\r\n  Height = 480\r\nend\r\n", false);
  editor.show();
  EXPECT_EQ(editor.objectName(), "TfmNotesEditor");
  EXPECT_FALSE(editor.Palette()->isVisible());
  QAction* note = editor.Action("aDefault");
  ASSERT_TRUE(note->isVisible());
  note->trigger();
  ASSERT_EQ(editor.Model().Surface().Selection().size(), 1u);
  auto* button = ObjectAs<TGButton>(editor.Model().Surface().Selection().front());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Width(), 180);
  EXPECT_EQ(button->Height(), 160);
  const std::string before = button->Text();
  InstallFormEditInPlaceDesigner();
  QTest::keyClicks(editor.DesignArea(), "Hi");
  EXPECT_EQ(button->Text(), before + "Hi");
  QTest::keyClick(editor.DesignArea(), Qt::Key_Backspace);
  EXPECT_EQ(button->Text(), before + "H");
  SetInPlaceDesigner(nullptr);
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmNotesEditor"));
}

// A timer is placed from the palette as an icon, inspected with its events,
// listed, and deleted with its icon.
TEST_F(FormEditorWindow, TimerFromThePaletteIsInspectedAndDeletedThroughItsIcon) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  QAction* arm = PaletteAction(editor, "TTimer");
  ASSERT_NE(arm, nullptr);
  arm->trigger();
  context.Dialogs.OnText = [&](const std::string&, const std::string&, std::string& text) {
    EXPECT_EQ(text, "userTimer1");
    text = "tmrNew";
    return true;
  };
  QTest::mouseClick(editor.DesignArea(), Qt::LeftButton, {}, QPoint(301, 221));
  auto* timer = ObjectAs<TTimer>(editor.Model().DesignForm()->FindComponent("tmrNew"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->DesignLeft(), 300);
  EXPECT_EQ(editor.ComponentList()->currentText(), "tmrNew");
  EXPECT_TRUE(editor.Inspector().Shows("Interval"));
  EXPECT_EQ(editor.DesignArea()->Picture(), PaintScreenImage(editor.Model().DesignForm()));
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmFormEditor-timer"));
  editor.Inspector().SetTab(1);
  bool onTimer = false;
  for (const TFormEventRow& r : editor.Inspector().EventRows()) onTimer |= r.Event == "OnTimer";
  EXPECT_TRUE(onTimer);
  editor.Inspector().SetTab(0);

  // Choosing it in the list selects its icon again; Delete takes both.
  editor.Model().Surface().ClearSelection();
  const int at = editor.ComponentList()->findText("tmrNew");
  ASSERT_GE(at, 0);
  editor.ComponentList()->setCurrentIndex(at);
  emit editor.ComponentList()->activated(at);
  EXPECT_EQ(editor.Model().Surface().SelectedComponents(), std::vector<TComponent*>{timer});
  editor.Action("aDelete")->trigger();
  EXPECT_EQ(editor.Model().DesignForm()->FindComponent("tmrNew"), nullptr);
  EXPECT_EQ(editor.ComponentList()->findText("tmrNew"), -1);
}

TEST_F(FormEditorWindow, EventsTabWritesANewHandlerIntoTheForm) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  auto* pay = ObjectAs<TVisualComponent>(editor.Model().DesignForm()->FindComponent("btnPay"));
  editor.Model().Surface().Select(pay);
  ASSERT_TRUE(editor.Inspector().EventsTabShown());
  editor.Inspector().SetTab(1);
  const std::vector<TFormEventRow> rows = editor.Inspector().EventRows();
  auto row = [&](const char* event) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const TFormEventRow& r) { return r.Event == event; });
    return it == rows.end() ? nullptr : &*it;
  };
  const TFormEventRow* plain = row("OnClick");
  const TFormEventRow* script = row("OnClickScript");
  ASSERT_TRUE(plain && script);
  EXPECT_TRUE(plain->Disabled);
  EXPECT_FALSE(plain->Button);
  EXPECT_FALSE(script->Disabled);
  EXPECT_TRUE(script->Button);
  EXPECT_EQ(script->Name, "OnClick");
  EXPECT_EQ(script->Value, "");

  bool seen = false;
  context.Dialogs.OnModal(&EditFormEventHandler,
                          [&](std::vector<std::string>& lines, const std::string& handler, int type,
                              std::function<void(const std::vector<std::string>&)> save, bool lockOnEdit, QWidget*) {
                            seen = true;
                            EXPECT_TRUE(save != nullptr);
                            EXPECT_FALSE(lockOnEdit);
                            TEngineFormScriptCompiler compiler;
                            TEventHandlersModel model(compiler);
                            model.Lines = lines;
                            model.SetHandler(handler, type);
                            TfmEventHandlers form(model);
                            form.ShowHandler();
                            form.show();
                            EXPECT_TRUE(form.Memo()->text().contains(
                                "procedure btnPayOnClickScript(Sender: TObject; XCoord, YCoord: integer);\nbegin\n  "
                                "\nend;"));
                            int line = -1, column = -1;
                            form.Memo()->getCursorPosition(&line, &column);
                            EXPECT_EQ(line, 2) << "an empty script gets no empty line first";
                            EXPECT_EQ(column, 2);
                            form.Memo()->insert("{ paid }");
                            EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmEventHandlers"));
                            form.accept();
                            EXPECT_EQ(form.result(), QDialog::Accepted);
                            lines = model.Lines;
                            return true;
                          });
  EXPECT_TRUE(editor.EditEvent("OnClickScript"));
  EXPECT_TRUE(seen);
  // The row names the new handler now.
  for (const TFormEventRow& r : editor.Inspector().EventRows())
    if (r.Event == "OnClickScript") {
      EXPECT_EQ(r.Value, "btnPayOnClickScript");
    }
  TCashFormEventStorage* storage = FindEventStorage(editor.Model().DesignForm());
  ASSERT_NE(storage, nullptr);
  EXPECT_NE(storage->EventHandlers()->Text().find("procedure btnPayOnClickScript("), std::string::npos);
  editor.TryAccept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  const std::string text = editor.Model().FormText();
  EXPECT_NE(text.find("procedure btnPayOnClickScript(Sender"), std::string::npos) << text;
  EXPECT_NE(text.find("{ paid }"), std::string::npos) << text;
}

// The palette shows as many cells as its size gives, page by page behind its
// service buttons, and keeps the shown prototype when the window is widened.
TEST_F(FormEditorWindow, PalettePagesFollowItsSize) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.resize(600, 480);
  editor.show();
  QCoreApplication::processEvents();
  QWidget* palette = editor.Palette();
  const std::vector<std::string> classes = FormPaletteClasses();
  const int count = int(classes.size());
  ASSERT_EQ(editor.PaletteColumns(), PaletteColumns(palette->width(), palette->height(), -1));
  auto shown = [&] {
    std::vector<std::string> names;
    for (QAction* a : palette->actions())
      if (a->isVisible()) names.push_back(a->objectName().toStdString());
    return names;
  };
  auto expected = [&](const TPalettePage& page) {
    std::vector<std::string> names;
    if (page.PgUp) names.push_back("sbPgUp");
    for (int i = page.First; i < page.First + page.Count; ++i) names.push_back(classes[size_t(i)]);
    if (page.PgDn) names.push_back("sbPgDn");
    return names;
  };
  auto action = [&](const char* name) {
    for (QAction* a : palette->actions())
      if (a->objectName() == name) return a;
    return static_cast<QAction*>(nullptr);
  };
  const TPalettePage first = PalettePage(count, editor.PaletteColumns(), 0);
  ASSERT_TRUE(first.PgDn) << "600 pixels hold fewer cells than prototypes";
  EXPECT_EQ(shown(), expected(first));
  // Equal cells across the row.
  const int cell = editor.PaletteButton(classes[0])->width();
  EXPECT_NEAR(editor.PaletteButton("sbPgDn")->width(), cell, 1);
  EXPECT_NEAR(cell * editor.PaletteColumns(), palette->width(), editor.PaletteColumns());

  action("sbPgDn")->trigger();
  EXPECT_EQ(editor.PaletteFirst(), first.Count);
  EXPECT_EQ(shown(), expected(PalettePage(count, editor.PaletteColumns(), first.Count)));
  // Arming from the second page works as from the first.
  action(classes[size_t(first.Count)].c_str())->trigger();
  EXPECT_EQ(editor.Model().Surface().PendingClass(), classes[size_t(first.Count)]);
  editor.ArmPalette({});

  const int columns = editor.PaletteColumns();
  editor.resize(1400, 480);
  QCoreApplication::processEvents();
  EXPECT_GT(editor.PaletteColumns(), columns);
  EXPECT_EQ(editor.PaletteColumns(), PaletteColumns(palette->width(), palette->height(), -1));
  const TPalettePage wide = PalettePage(count, editor.PaletteColumns(), editor.PaletteFirst());
  EXPECT_EQ(shown(), expected(wide));
  EXPECT_TRUE(first.Count >= wide.First && first.Count < wide.First + wide.Count)
      << "the prototype shown first stays on the page";
  for (int i = 0; i < count && action("sbPgUp")->isVisible(); ++i) action("sbPgUp")->trigger();
  EXPECT_EQ(editor.PaletteFirst(), 0);
  EXPECT_EQ(shown(), expected(PalettePage(count, editor.PaletteColumns(), 0)));
}

// Picking a component in the list selects it and hands the keys back to the design form.
TEST_F(FormEditorWindow, ASelectionGivesTheFocusBackToTheDesignForm) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  editor.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  editor.ComponentList()->setFocus();
  ASSERT_TRUE(editor.ComponentList()->hasFocus());
  emit editor.ComponentList()->activated(editor.ComponentList()->findText("btnPay"));
  ASSERT_EQ(editor.Model().Surface().Selection().size(), 1u);
  EXPECT_EQ(editor.Model().Surface().Selection().front()->Name(), "btnPay");
  EXPECT_TRUE(editor.DesignArea()->hasFocus());
}

// The menu bar takes the active dictionary's character set when the window
// shows and again whenever the interface language changes.
TEST_F(FormEditorWindow, TheMenuBarFollowsTheLanguagesCharset) {
  DictList().Clear();
  ScopeExit clear([] { DictList().Clear(); });
  auto greek = std::make_unique<TDictionary>();
  greek->LangName = "Greek";
  greek->Ext = ".GRK";
  greek->ToCharset = 161;
  DictList().Add(std::move(greek));
  ASSERT_EQ(DictList().GetDictCount(), 2);
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  EXPECT_EQ(editor.ToolbarCharset(), -1);
  editor.show();
  EXPECT_EQ(editor.ToolbarCharset(), DictList().GetDictCharset(0));
  DictList().SetActiveDictIndex(1, false);
  SendLanguageChanged();
  EXPECT_EQ(editor.ToolbarCharset(), 161);
  auto* bar = editor.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // Where the system has a face that writes Greek, the bar uses one.
  if (!QFontDatabase::families(QFontDatabase::Greek).isEmpty()) {
    EXPECT_TRUE(QFontDatabase::writingSystems(bar->font().family()).contains(QFontDatabase::Greek));
  }
}

// The script editor's error line is white on red until the memo is typed in.
TEST_F(FormEditorWindow, ScriptErrorLineIsWhiteOnRedUntilTyping) {
  struct BrokenCompiler : IFormScriptCompiler {
    TScriptCompileResult Compile(const std::string&, const std::vector<std::string>&) override {
      TScriptCompileResult result;
      result.Ok = false;
      result.Errors = {{"Unknown identifier 'x'", 16}};
      return result;
    }
  } compiler;
  TEventHandlersModel model(compiler);
  model.Lines = {"procedure A;", "begin x end;"};
  model.SetHandler("B", 1);
  TfmEventHandlers form(model);
  form.ShowHandler();
  form.show();
  ASSERT_TRUE(form.ErrorMarked());
  EXPECT_EQ(MarkedErrorLine(form.Memo()), 1);
  EXPECT_TRUE(ErrorTextAt(form.Memo(), form.Memo()->positionFromLineIndex(1, 3)));
  EXPECT_FALSE(ErrorTextAt(form.Memo(), form.Memo()->positionFromLineIndex(0, 3)));
  QTest::keyClick(form.Memo(), Qt::Key_Space);
  EXPECT_FALSE(form.ErrorMarked());
  EXPECT_EQ(MarkedErrorLine(form.Memo()), -1);
  EXPECT_FALSE(ErrorTextAt(form.Memo(), form.Memo()->positionFromLineIndex(1, 3)));
}

// A check view on a designed form: its "Format" row opens the receipt-format
// designer on the view's format, and the designer's result is the form's.
class FormEditorCheckView : public FormEditorWindowBase {
 protected:
  FormEditorCheckView() {
    RegisterCheckViewClasses();
    StartBaseReferenceManager(false, "STATION1");
  }
  ~FormEditorCheckView() override {
    SetDataMode(false);
    ResetSampleData();
    StopBaseReferenceManager();
  }
  TTask0Scope task0_;
};

TEST_F(FormEditorCheckView, TheFormatRowOpensTheReceiptFormatDesigner) {
  InstallReceiptFormatDesigner();
  context.Dialogs.ShowWindow(&EditCheckViewFormat);
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  object cvReceipt: TCheckView\r\n"
      "    Left = 8\r\n"
      "    Top = 8\r\n"
      "    Width = 300\r\n"
      "    Height = 200\r\n"
      "  end\r\n"
      "end\r\n",
      false);
  editor.show();
  auto* view = ObjectAs<TCheckView>(editor.Model().DesignForm()->FindComponent("cvReceipt"));
  ASSERT_NE(view, nullptr);
  editor.Model().Surface().Select(view);
  ASSERT_TRUE(editor.Inspector().Shows("Format"));
  bool opened = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TfmCheckFormat*>(w); form && form->isVisible()) {
        opened = true;
        form->Model().SelectLine(2);
        form->Action("aNewImage")->trigger();
        form->TryAccept();
      }
  });
  ASSERT_TRUE(editor.Inspector().PressButton("Format"));
  EXPECT_TRUE(opened);
  EXPECT_NE(view->Format().find("object Image: TImageFormat"), std::string::npos) << view->Format();
  editor.TryAccept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  // The form's text carries the new format (read back: long strings are written in pieces).
  TFormEditorModel again;
  again.LoadForm(editor.Model().FormText());
  auto* saved = ObjectAs<TCheckView>(again.DesignForm()->FindComponent("cvReceipt"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Format(), view->Format());
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

class FormEditorInspector : public FormEditorWindowBase {};

// The "Properties" tab shows what is selected, without the designer's own
// properties: the form's position, the names (read-only) and the scripts.
TEST_F(FormEditorInspector, PropertiesTabFollowsTheSelection) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  editor.show();
  TFormInspector& inspector = editor.Inspector();
  // The design form starts selected.
  ASSERT_EQ(editor.Model().Surface().Selection().size(), 1u);
  EXPECT_EQ(editor.Model().Surface().Selection().front(), editor.Model().DesignForm());
  EXPECT_TRUE(inspector.Shows("Width"));
  for (const char* hidden : {"Left", "Top", "Position", "EventHandlers"})
    EXPECT_FALSE(inspector.Shows(hidden)) << hidden;

  auto* pay = ObjectAs<TVisualComponent>(editor.Model().DesignForm()->FindComponent("btnPay"));
  editor.Model().Surface().Select(pay);
  EXPECT_TRUE(inspector.Shows("Left"));
  EXPECT_TRUE(inspector.Shows("Name"));
  EXPECT_FALSE(inspector.Editable("Name"));
  ASSERT_TRUE(inspector.Editable("Width"));
  // A wider button grows the form, and the picture with it.
  ASSERT_TRUE(inspector.SetValue("Width", "500"));
  EXPECT_EQ(pay->Width(), 500);
  EXPECT_EQ(editor.Model().DesignForm()->Width(), 510);
  EXPECT_EQ(editor.DesignArea()->Picture().width(), 510);
  EXPECT_TRUE(uitest::SaveScreenshot(editor, "TfmFormEditor-properties"));

  TfmFormEditor viewer(nullptr, 0);
  viewer.Open(kForm, true);
  viewer.Model().Surface().Select(ObjectAs<TVisualComponent>(viewer.Model().DesignForm()->FindComponent("btnPay")));
  EXPECT_TRUE(viewer.Inspector().Shows("Width"));
  EXPECT_FALSE(viewer.Inspector().Editable("Width"));
  EXPECT_FALSE(viewer.ColorSchemes()->isEnabled());
}

// The form's ActiveControl row names a control placed on the form; the
// choice is written into the form's text.
TEST_F(FormEditorInspector, TheFormsActiveControlIsChosenAmongItsControls) {
  InstallFormDesigner();
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n  Width = 400\r\n  Height = 300\r\n"
      "  object pnlKeys: TGPanel\r\n    Width = 200\r\n    Height = 200\r\n"
      "    object btnInner: TGButton\r\n      Width = 50\r\n      Height = 50\r\n    end\r\n  end\r\n"
      "  object btnPay: TGButton\r\n    Left = 210\r\n    Width = 100\r\n    Height = 50\r\n  end\r\nend\r\n",
      false);
  editor.show();
  TvqStoredForm* form = editor.Model().DesignForm();
  TvqInspectorModel rows;
  rows.SetInspectedObject(form);
  TvqInspectorRow* row = rows.FindRow("ActiveControl");
  ASSERT_NE(row, nullptr);
  std::vector<std::string> offered;
  row->Editor->GetValues([&](const std::string& name, TObject*) { offered.push_back(name); });
  EXPECT_EQ(offered, (std::vector<std::string>{"", "pnlKeys", "btnInner", "btnPay"}));

  ASSERT_TRUE(editor.Inspector().Editable("ActiveControl"));
  ASSERT_TRUE(editor.Inspector().SetValue("ActiveControl", "btnInner"));
  EXPECT_EQ(form->ActiveControl(), form->FindComponent("btnInner"));
  EXPECT_NE(editor.Model().GetFormText().find("  ActiveControl = btnInner\r\n"), std::string::npos);
  EXPECT_THROW(editor.Inspector().SetValue("ActiveControl", "btnNowhere"), EPropertyError);
  EXPECT_EQ(form->ActiveControl(), form->FindComponent("btnInner"));
  ASSERT_TRUE(editor.Inspector().SetValue("ActiveControl", ""));
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

// A menu panel's item list hands the designer the item picked, which its
// inspector then shows and edits; the list follows the edit; removing the
// item shown gives the inspector the components back first.
TEST_F(FormEditorInspector, AnItemListsPickIsInspectedAndItsEditsReachTheList) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  object mnuPay: tMenuPanel\r\n"
      "    Left = 10\r\n"
      "    Top = 10\r\n"
      "    Width = 200\r\n"
      "    Height = 100\r\n"
      "  end\r\n"
      "end\r\n",
      false);
  editor.show();
  auto* menu = ObjectAs<tMenuPanel>(editor.Model().DesignForm()->FindComponent("mnuPay"));
  ASSERT_NE(menu, nullptr);
  for (const char* text : {"Cash", "Card"}) static_cast<TGMenuItem*>(menu->Items()->Add())->SetText(text);
  editor.Model().Surface().Select(menu);
  TFormInspector& inspector = editor.Inspector();
  TfmMenuItems list(&editor, *menu->Items(), [menu] { menu->ResetPath(true); });
  list.Refresh();
  list.Tree()->setCurrentItem(list.Tree()->topLevelItem(1));
  QApplication::processEvents();
  EXPECT_TRUE(inspector.Shows("Text"));
  EXPECT_FALSE(inspector.Shows("Left")) << "the item, not the panel";
  ASSERT_TRUE(inspector.SetValue("Text", "Voucher"));
  EXPECT_EQ(static_cast<TGMenuItem*>(menu->Items()->Items(1))->Text(), "Voucher");
  EXPECT_EQ(list.Tree()->topLevelItem(1)->text(0), "Voucher");

  list.Tree()->setCurrentItem(list.Tree()->topLevelItem(1));
  QApplication::processEvents();
  list.RemoveSelected();
  EXPECT_EQ(menu->Items()->Count(), 1);
  EXPECT_TRUE(inspector.Shows("Left")) << "the panel is shown again";
}

// An item list beside the designer follows every kind of change the
// designer makes, not only its inspector's: each change refreshes the list
// (items added behind its back appear) and reaches the handler it chained
// in front of, with its kind.
TEST_F(FormEditorInspector, AnItemListFollowsEveryKindOfDesignerChange) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  object mnuPay: tMenuPanel\r\n"
      "    Left = 10\r\n"
      "    Top = 10\r\n"
      "    Width = 200\r\n"
      "    Height = 100\r\n"
      "  end\r\n"
      "end\r\n",
      false);
  editor.show();
  std::vector<int> heard;
  editor.OnChange = [&](TObject*, int change) { heard.push_back(change); };
  auto* menu = ObjectAs<tMenuPanel>(editor.Model().DesignForm()->FindComponent("mnuPay"));
  ASSERT_NE(menu, nullptr);
  TfmMenuItems list(&editor, *menu->Items(), [menu] { menu->ResetPath(true); });
  list.Refresh();
  TFormDesignSurface& surface = editor.Model().Surface();
  int added = 0;
  // An item the list was not told of: the next change shows it.
  const auto addBehind = [&] {
    static_cast<TGMenuItem*>(menu->Items()->Add())->SetText("Item " + std::to_string(++added));
  };
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<int> kinds;
  } cases[] = {
      {"inserted from the palette",
       [&] {
         context.Dialogs.AnswerText("lblNote");
         editor.ArmPalette("TGLabel");
         surface.MouseDown(300, 200);
         surface.MouseUp(300, 200);
       },
       {dcInserted}},
      {"moved by the mouse",
       [&] {
         surface.MouseDown(305, 205);
         surface.MouseMove(325, 215);
         surface.MouseUp(325, 215);
       },
       {dcMoved}},
      {"brought to the front", [&] { editor.Action("aToFront")->trigger(); }, {dcForm}},
      {"deleted", [&] { editor.Action("aDelete")->trigger(); }, {dcDeleting, dcForm}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    heard.clear();
    addBehind();
    c.change();
    EXPECT_EQ(heard, c.kinds);
    EXPECT_EQ(list.Tree()->topLevelItemCount(), added);
  }
  // Selecting changes nothing.
  heard.clear();
  editor.Action("aSelectAll")->trigger();
  EXPECT_TRUE(heard.empty());
}

// The panel whose items a list shows goes: the list lets go of them at
// once and closes; the designer's later changes no longer reach it.
TEST_F(FormEditorInspector, AnItemListLetsGoWhenItsPanelIsDeleted) {
  RegisterItemListEditors();
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  object mnuPay: tMenuPanel\r\n"
      "    Left = 10\r\n"
      "    Top = 10\r\n"
      "    Width = 200\r\n"
      "    Height = 100\r\n"
      "  end\r\n"
      "end\r\n",
      false);
  editor.show();
  editor.activateWindow();
  auto* menu = ObjectAs<tMenuPanel>(editor.Model().DesignForm()->FindComponent("mnuPay"));
  ASSERT_NE(menu, nullptr);
  editor.Model().Surface().Select(menu);
  // The row's button, as the inspector runs it.
  TMenuItemsProperty row(nullptr, 1, nullptr);
  row.SetPropEntry(0, menu, menu->ClassType()->FindProperty("Items"));
  TEditInfo info;
  row.ButtonClick(info);
  TfmMenuItems* list = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<TfmMenuItems*>(w)) list = found;
  ASSERT_NE(list, nullptr);
  QPointer<TfmMenuItems> alive(list);
  editor.Model().Surface().Select(menu);
  editor.Action("aDelete")->trigger();
  ASSERT_EQ(editor.Model().DesignForm()->FindComponent("mnuPay"), nullptr);
  EXPECT_TRUE(list->Orphaned());
  EXPECT_TRUE(list->isHidden());
  // Undo brings a new panel; the list of the old one hears nothing of it.
  editor.Action("aUndo")->trigger();
  ASSERT_NE(editor.Model().DesignForm()->FindComponent("mnuPay"), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull()) << "closed";
}

// Events of a predefined binding show as such and open nothing.
TEST_F(FormEditorInspector, EventsTabRows) {
  TfmFormEditor editor(nullptr, 0);
  editor.Open(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  OnCreate = FormCreate\r\n"
      "  object EventsStorage: TCashFormEventStorage\r\n"
      "    EventHandlers.Strings = (\r\n"
      "      'procedure FormCreate(Sender: TObject);'\r\n"
      "      'begin'\r\n"
      "      'end;')\r\n"
      "  end\r\n"
      "end\r\n",
      false);
  editor.Inspector().SetTab(1);
  std::map<std::string, TFormEventRow> rows;
  for (const TFormEventRow& r : editor.Inspector().EventRows()) rows[r.Event] = r;
  ASSERT_TRUE(rows.count("OnCreate") && rows.count("OnCreateScript"));
  EXPECT_TRUE(rows["OnCreate"].Disabled);
  EXPECT_EQ(rows["OnCreate"].Value, "[Predefined handler]");
  EXPECT_FALSE(rows["OnCreate"].Button);
  EXPECT_EQ(rows["OnCreateScript"].Name, "OnCreate");
  EXPECT_EQ(rows["OnCreateScript"].Value, "");
  EXPECT_FALSE(editor.EditEvent("OnCreate")) << "a disabled row has no button";
}

// Design options 3, 4 and 6: the inspector closed, the window fitted to the
// form and the form centred, halves to the even neighbour.
TEST_F(FormEditorInspector, ShowingOptionsFitAndCentreTheForm) {
  TfmFormEditor editor(nullptr, kDoSplitterClosed | kDoCentreForm | kDoFitWindow);
  editor.Open("object DesignForm: TvqStoredForm\r\n  Width = 305\r\n  Height = 207\r\nend\r\n", false);
  editor.show();
  EXPECT_TRUE(editor.SplitterClosed());
  QWidget* panel = editor.findChild<QWidget*>("pnlDesign");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->width(), 305 + 25);
  EXPECT_EQ(panel->height(), 207 + 25);
  EXPECT_EQ(editor.DesignArea()->pos(),
            QPoint(CentredOffset(panel->width(), 305), CentredOffset(panel->height(), 207)));
  EXPECT_EQ(editor.DesignArea()->pos(), QPoint(12, 12)) << "25 / 2 is 12, the even neighbour";

  TfmFormEditor plain(nullptr, 0);
  plain.Open("object DesignForm: TvqStoredForm\r\n  Width = 305\r\n  Height = 207\r\nend\r\n", false);
  plain.show();
  EXPECT_FALSE(plain.SplitterClosed());
  EXPECT_EQ(plain.InspectorWidth(), 100);

  EXPECT_EQ(plain.DesignArea()->pos(), QPoint(0, 0));
}

// The inspector's width and the splitter's state come back the next time,
// and closing the splitter leaves the design area its width.
TEST_F(FormEditorInspector, InspectorWidthAndSplitterAreKept) {
  {
    TfmFormEditor editor(nullptr, 0);
    editor.Open(kForm, false);
    editor.show();
    editor.SetInspectorWidth(180);
    EXPECT_EQ(editor.InspectorWidth(), 180);
    const int window = editor.width(), design = editor.findChild<QWidget*>("pnlDesign")->width();
    editor.SetSplitterClosed(true);
    EXPECT_TRUE(editor.SplitterClosed());
    EXPECT_EQ(editor.width(), window - 180);
    EXPECT_EQ(editor.findChild<QWidget*>("pnlDesign")->width(), design);
    EXPECT_EQ(editor.InspectorWidth(), 180);
    editor.reject();
  }
  TfmFormEditor again(nullptr, 0);
  again.Open(kForm, false);
  again.show();
  EXPECT_TRUE(again.SplitterClosed());
  EXPECT_EQ(again.InspectorWidth(), 180);
  again.SetSplitterClosed(false);
  EXPECT_EQ(again.InspectorWidth(), 180);
  // The notes designer keeps its own.
  TfmFormEditor notes(nullptr, kNotesDesignOptions);
  notes.Open(kForm, false);
  notes.show();
  EXPECT_EQ(notes.InspectorWidth(), 100);
}

// The text view colours the stream's words, strings (doubled quotes inside),
// numbers and comments.
TEST(ComponentStreamLexer, StylesTheStreamsParts) {
  const QByteArray text = "object btnPay: TGButton\n  Text = 'It''s'\n  Left = -5 { c }\nend";
  const std::vector<int> styles = TComponentStreamLexer::Styles(text);
  ASSERT_EQ(styles.size(), size_t(text.size()));
  auto styleOf = [&](const char* piece) {
    const qsizetype at = text.indexOf(piece);
    std::set<int> seen;
    for (qsizetype i = at; i < at + qsizetype(std::strlen(piece)); ++i) seen.insert(styles[size_t(i)]);
    return seen.size() == 1 ? *seen.begin() : -1;
  };
  using L = TComponentStreamLexer;
  const std::pair<const char*, int> cases[] = {
      {"object", L::tsKeyword}, {"btnPay", L::tsDefault}, {"TGButton", L::tsDefault}, {"'It''s'", L::tsString},
      {"-5", L::tsNumber},      {"{ c }", L::tsComment},  {"end", L::tsKeyword},      {"=", L::tsSymbol}};
  for (const auto& [piece, style] : cases) EXPECT_EQ(styleOf(piece), style) << piece;
}

// A form translated automatically keeps its character sets: "CharSet" is
// not edited then.
TEST_F(FormEditorInspector, AutoTranslatedFormsKeepTheirCharsets) {
  QWidget panel;
  TFormInspector inspector(&panel, nullptr);
  TvqStoredForm form;
  auto* label = new TGLabel(&form);
  label->SetName("lblTotal");
  label->SetParent(&form);
  inspector.SetForm(&form, false);
  inspector.Inspect({label});
  ASSERT_TRUE(inspector.Shows("Font.CharSet"));
  EXPECT_TRUE(inspector.Editable("Font.CharSet"));
  EXPECT_TRUE(inspector.Editable("Font.Color"));
  inspector.SetForm(&form, true);
  EXPECT_FALSE(inspector.Editable("Font.CharSet"));
  EXPECT_TRUE(inspector.Editable("Font.Color"));
}

// The colour-scheme combo lists the schemes by name, shows the current one
// and makes the chosen one current.
TEST(FormEditorColorSchemes, TheChosenSchemeBecomesCurrent) {
  EnsureApplication();
  test::TScriptedContext context;
  TTask0Scope task0;
  StartBaseReferenceManager(false, "STATION1");
  ScopeExit stop([] {
    SetCurrentColorScheme(0);
    StopBaseReferenceManager();
  });
  RefCollectionNames()[size_t(kColorSchemesRefNo)] = "COLORSCHEMES";
  auto* schemes = new TVQ7ColorSchemes;
  schemes->SetName("COLORSCHEMES");
  schemes->MarkLoaded();
  for (const auto& [ident, name] : {std::pair{1, "Day"}, std::pair{7, "Night"}, std::pair{3, "Evening"}})
    static_cast<TVQ7ColorScheme*>(schemes->CreateItem(ident))->SetName(dynstr040(name));

  TfmFormEditor editor(nullptr, 0);
  editor.Open(kForm, false);
  QComboBox* combo = editor.ColorSchemes();
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "Day");
  EXPECT_EQ(combo->itemText(1), "Evening");
  EXPECT_EQ(combo->itemText(2), "Night");
  EXPECT_EQ(combo->currentText(), "Day") << "scheme 1 until one is chosen";
  EXPECT_TRUE(combo->isEnabled());
  emit combo->activated(2);
  ASSERT_NE(CurrentColorScheme(), nullptr);
  EXPECT_EQ(CurrentColorScheme()->GetIdent(), 7);
  EXPECT_EQ(combo->currentText(), "Night");
}

}  // namespace
}  // namespace vq

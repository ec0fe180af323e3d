// The chooser over an in-memory currency collection: when OK is enabled,
// what ChooseItems gives back after OK and after Cancel, the preselected
// item, the link editors' chooser hook, and the list style it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "inspector/links/linkprop.h"
#include "kernel/programcontext.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "support/editordialogs.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

TReferentCollection* gChooserCollection = nullptr;

class TfmChooserProbe : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmChooserProbe";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollections({gChooserCollection});
    TfmRefEdit::InitForm();
  }
};

class Chooser : public ::testing::Test {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) {
      TObject* item = collection_->CreateItem(ident);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), "currency " + std::to_string(ident));
    }
    gChooserCollection = collection_.get();
  }
  void TearDown() override {
    dialogs_.OnChooser(nullptr);
    RefChooseItemHook.Reset();
    RefEditFormForClassHook.Reset();
    gChooserCollection = nullptr;
    collection_.reset();
  }
  TReferentItem* Item(int32_t ident) { return collection_->Find(ident); }
  std::unique_ptr<TReferentCollection> collection_;
};

TEST_F(Chooser, OkNeedsTheRightSelection) {
  TDiscount discount;
  const TChooseFilter notThree = [](TReferentItem* item) { return item->GetIdent() != 3; };
  struct Case {
    const char* what;
    bool single;
    std::vector<TReferentItem*> selected;
    TChooseFilter filter;
    bool ok;
  } cases[] = {
      {"one of one", true, {Item(1)}, nullptr, true},
      {"two in single mode", true, {Item(1), Item(2)}, nullptr, false},
      {"none in single mode", true, {}, nullptr, false},
      {"two in multiple mode", false, {Item(1), Item(2)}, nullptr, true},
      {"none in multiple mode", false, {}, nullptr, false},
      {"another class", true, {&discount}, nullptr, false},
      {"refused by the filter", false, {Item(1), Item(3)}, notThree, false},
      {"admitted by the filter", false, {Item(1), Item(2)}, notThree, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooserOkEnabled(c.single, TCurrency::StaticClass(), c.selected, c.filter), c.ok) << c.what;
}

TEST_F(Chooser, ChooseItemsRunsTheFormModally) {
  const TRefEditFormClass form = RefEditFormClassOf<TfmChooserProbe>();
  int runs = 0;
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    ++runs;
    EXPECT_EQ(chooser.ModalSelect(), 1);
    EXPECT_NE(chooser.Caption().find(" [Choose "), std::string::npos) << chooser.Caption();
    // The preselected item is the selection; two rows keep OK off.
    EXPECT_EQ(chooser.Rows().Selected(), std::vector<TReferentItem*>{Item(2)});
    EXPECT_TRUE(chooser.OkEnabled());
    chooser.SelectRows({0, 1, 2}, true);
    EXPECT_FALSE(chooser.OkEnabled());
    chooser.SelectRows({0, 1}, false);
    EXPECT_TRUE(chooser.OkEnabled());
    return true;
  });
  std::vector<TReferentItem*> items{Item(2)};
  ASSERT_TRUE(ChooseItems(ProgramDialogs(), form, TCurrency::StaticClass(), &items, nullptr, true));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(items, std::vector<TReferentItem*>{Item(3)});

  // Cancel: false, and the list is emptied.
  dialogs_.OnChooser([](TfmRefEdit&) { return false; });
  EXPECT_FALSE(ChooseItems(ProgramDialogs(), form, TCurrency::StaticClass(), &items, nullptr, false));
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(ChooseItems(ProgramDialogs(), form, TCurrency::StaticClass(), nullptr, nullptr, false));
  EXPECT_EQ(ChooseItem(ProgramDialogs(), form, TCurrency::StaticClass(), nullptr), nullptr);
}

// Ctrl+F4 closes a chooser's window; a normal editor leaves the key to its frame.
TEST_F(Chooser, CtrlF4ClosesOnlyAChooser) {
  EnsureApplication();
  for (const bool chooser : {true, false}) {
    SCOPED_TRACE(chooser);
    TfmChooserProbe form(ProgramDialogs());
    if (chooser) form.SetModalSelect(1, TCurrency::StaticClass());
    form.AfterConstruction(nullptr, chooser);
    form.FormShow();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new TfmRefEditView(form, &dialog);
    layout->addWidget(view);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    view->List()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view->List());
    QTest::keyClick(view->List(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(dialog.isVisible(), !chooser);
    // Closed on the press, the window's widgets missed the releases, so Qt
    // would count Ctrl as held for the tests after this one.
    QWidget shown;
    shown.show();
    QTest::keyRelease(&shown, Qt::Key_Control);
    EXPECT_EQ(QApplication::keyboardModifiers(), Qt::NoModifier);
  }
}

TEST_F(Chooser, LinkEditorsReachTheChooserThroughTheirHook) {
  InstallLinkChooser(ProgramDialogs());
  TRefChooseRequest request;
  request.FormClass = RefEditFormClassOf<TfmChooserProbe>();
  request.ItemClass = TCurrency::StaticClass();
  request.Current = Item(1);
  request.Accept = [](TReferentItem* item) { return item->GetIdent() != 2; };
  dialogs_.OnChooser([&](TfmRefEdit& chooser) {
    EXPECT_EQ(chooser.Rows().Selected(), std::vector<TReferentItem*>{Item(1)});
    chooser.SelectRows({0}, false);
    chooser.SelectRows({1}, true);  // currency 2: refused by the link's filter
    EXPECT_FALSE(chooser.OkEnabled());
    chooser.SelectRows({1}, false);
    chooser.SelectRows({2}, true);
    return chooser.OkEnabled();
  });
  EXPECT_EQ(RefChooseItemHook(request), Item(3));
}

// A chooser opens in the list style chosen in a chooser of its form before
// (choosers keep their settings apart from the editor windows'), shown by
// the program's own modal dialog.
TEST_F(Chooser, ListStyleComesBackInTheNextChooser) {
  EnsureApplication();
  // The chooser shows its own dialog here.
  dialogs_.Dialogs().ShowWindow(&ShowChooserModal);
  const TRefEditFormClass form = RefEditFormClassOf<TfmChooserProbe>();
  // Runs step in the chooser's dialog once it is shown, then cancels it.
  const auto inDialog = [](std::function<void(TfmRefEditView&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (auto* view = dialog->findChild<TfmRefEditView*>()) step(*view);
      dialog->reject();
    });
  };
  std::vector<TReferentItem*> items;
  inDialog([](TfmRefEditView& view) {
    QAction* icons = view.findChild<QAction*>("aListViewIcons");
    ASSERT_NE(icons, nullptr);
    icons->trigger();
  });
  ASSERT_FALSE(ChooseItems(ProgramDialogs(), form, TCurrency::StaticClass(), &items, nullptr, false));
  for (const bool single : {true, false}) {
    std::optional<QListView::ViewMode> shown;
    inDialog([&](TfmRefEditView& view) { shown = view.List()->viewMode(); });
    ASSERT_FALSE(ChooseItems(ProgramDialogs(), form, TCurrency::StaticClass(), &items, nullptr, single));
    EXPECT_EQ(shown, QListView::IconMode) << single;
  }
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The editor's error messages and error questions reach the program's
// dialogs, its Yes/No questions and its string choice the dialogs they are
// handed; with nobody answering a question is no and a string choice picks
// no line (not the first).
TEST(EditorDialogs, TheEditorsQuestionsReachTheProgramsDialogs) {
  TScriptedContext context;
  EXPECT_EQ(ChooseString(context.Dialogs, "Choose Items Type", {"Dishes", "Categories"}), -1) << "nobody chose";
  EXPECT_FALSE(RefEditConfirm(context.Dialogs, "Delete 'Tea'?"));
  EXPECT_EQ(context.Dialogs.Questions(), std::vector<std::string>{"Delete 'Tea'?"});
  // A window's own dialogs answer its questions, not the program's.
  TScriptedDialogs window;
  window.AnswerYesNo(true);
  EXPECT_TRUE(RefEditConfirm(window, "Recover 'Tea'?"));
  EXPECT_EQ(window.Questions(), std::vector<std::string>{"Recover 'Tea'?"});
  EXPECT_EQ(context.Dialogs.Questions().size(), 1u);
  EXPECT_FALSE(RefEditError("Not saved", ""));
  ASSERT_EQ(context.Dialogs.Messages().size(), 1u);
  EXPECT_EQ(context.Dialogs.Messages()[0].Kind, TMessageKind::Error);
  EXPECT_EQ(context.Dialogs.Messages()[0].Text, "Not saved");

  const struct {
    int button;
    bool yes;
  } answers[] = {{0, true}, {1, false}, {-1, false}};
  for (const auto& a : answers) {
    context.Dialogs.AnswerChoice(a.button);
    EXPECT_EQ(RefEditError("Not saved", "Undo changes and continue?"), a.yes) << a.button;
    const TChoice asked = context.Dialogs.Choices().back();
    EXPECT_EQ(asked.Question, "Not saved\n\nUndo changes and continue?");
    EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"&Yes", "&No"}));
  }
  context.Dialogs.AnswerYesNo(true);
  EXPECT_TRUE(RefEditConfirm(context.Dialogs, "Delete 'Tea'?"));
  std::vector<std::string> offered;
  context.Dialogs.OnModal(&ChooseStringModal, [&](const std::string&, const std::vector<std::string>& lines) {
    offered = lines;
    return std::optional<int>(1);
  });
  EXPECT_EQ(ChooseString(context.Dialogs, "Choose Items Type", {"Dishes", "Categories"}), 1);
  EXPECT_EQ(offered, (std::vector<std::string>{"Dishes", "Categories"}));
}

}  // namespace
}  // namespace vq::test

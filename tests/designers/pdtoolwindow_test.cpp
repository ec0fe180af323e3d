#include "designers/printlayout/pdtoolwindow.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "pdlayout_fixture.h"

namespace vq::test {
namespace {

class CollEdTest : public PDLayoutFixture {
 protected:
  CollEdTest() {
    report_.IVars()->Add("Total", TPDVarType::vtInteger);
    report_.IVars()->Add("Title", TPDVarType::vtString);
  }
  // The variable dialog answers as a user who types name and picks type (or cancels).
  void AnswerVariable(std::string name, int type, bool ok) {
    context_.Dialogs.OnModal(&ShowVariableItem, [=](TVariableItemModel& model) {
      model.Name = name;
      model.Type = type;
      return ok;
    });
  }
};

TEST_F(CollEdTest, ListsTheNamedPropertyAndAddsOrDropsThroughTheItemDialog) {
  std::vector<std::string> shown;
  context_.Dialogs.OnModal(&ShowCollEd, [&](TCollEdModel& model) {
    shown = model.Lines();
    EXPECT_FALSE(model.CanEdit());
    EXPECT_FALSE(model.CanDelete());
    model.Activate();  // nothing selected: Add, cancelled below
    EXPECT_EQ(model.Lines().size(), 2u);
    return true;
  });
  AnswerVariable("Discount", 2, false);
  EXPECT_TRUE(
      TfrmCollEd::EditCollection(context_.Dialogs, &report_, &TfrmVariableItem::EditItem, false, "Global Variables", "Name", "IVars"));
  EXPECT_EQ(shown, (std::vector<std::string>{"Total", "Title"}));
  EXPECT_EQ(report_.IVars()->Count(), 2) << "a cancelled Add frees the new item";

  AnswerVariable("Discount", 2, true);
  context_.Dialogs.OnModal(&ShowCollEd, [&](TCollEdModel& model) {
    model.Add();
    EXPECT_EQ(model.Selected(), 2);
    shown = model.Lines();
    return false;
  });
  EXPECT_FALSE(
      TfrmCollEd::EditCollection(context_.Dialogs, report_.IVars(), &TfrmVariableItem::EditItem, false, "Global Variables", "Name", ""));
  EXPECT_EQ(shown.back(), "Discount");
  ASSERT_EQ(report_.IVars()->Count(), 3) << "the collection changes at once, also when Esc closes the editor";
  EXPECT_EQ(report_.IVars()->Variable(2)->TypeStr(), "double");
  EXPECT_EQ(report_.IVars()->Variable(2)->UserName, "Discount");
}

TEST_F(CollEdTest, DeleteAsksAndReadOnlyKeepsOnlyEdit) {
  context_.Dialogs.AnswerYesNo(false);
  context_.Dialogs.AnswerYesNo(true);
  context_.Dialogs.OnModal(&ShowCollEd, [&](TCollEdModel& model) {
    model.Select(0);
    model.Delete();
    EXPECT_EQ(model.Lines().size(), 2u) << "No keeps the item";
    model.Delete();
    EXPECT_EQ(model.Lines(), std::vector<std::string>{"Title"});
    return true;
  });
  TfrmCollEd::EditCollection(context_.Dialogs, &report_, &TfrmVariableItem::EditItem, false, "Global Variables", "Name", "IVars");
  EXPECT_EQ(context_.Dialogs.Questions(), (std::vector<std::string>(2, "Are you sure you want to delete this item?")));
  ASSERT_EQ(report_.IVars()->Count(), 1);

  AnswerVariable("Heading", 0, true);
  context_.Dialogs.OnModal(&ShowCollEd, [&](TCollEdModel& model) {
    EXPECT_FALSE(model.CanAdd());
    model.Select(0);
    EXPECT_FALSE(model.CanDelete());
    EXPECT_TRUE(model.CanEdit());
    model.Activate();  // a selection: Edit
    EXPECT_EQ(model.Lines(), std::vector<std::string>{"Heading"});
    return true;
  });
  TfrmCollEd::EditCollection(context_.Dialogs, &report_, &TfrmVariableItem::EditItem, true, "Global Variables", "Name", "IVars");
  EXPECT_EQ(report_.IVars()->Variable(0)->Name(), "Heading");
}

// The editor and its item dialog ask through the dialogs handed to it (a
// row's), not the program's: the program's here answer nothing.
TEST_F(CollEdTest, TheItemDialogAsksThroughTheEditorsDialogs) {
  TScriptedDialogs rows;
  rows.AnswerYesNo(true);
  rows.OnModal(&ShowVariableItem, [](TVariableItemModel& model) {
    model.Name = "Renamed";
    return true;
  });
  rows.OnModal(&ShowCollEd, [](TCollEdModel& model) {
    model.Select(0);
    model.Edit();
    model.Select(1);
    model.Delete();
    return true;
  });
  EXPECT_TRUE(TfrmCollEd::EditCollection(rows, &report_, &TfrmVariableItem::EditItem, false, "Global Variables", "Name",
                                         "IVars"));
  ASSERT_EQ(report_.IVars()->Count(), 1);
  EXPECT_EQ(report_.IVars()->Variable(0)->Name(), "Renamed");
  EXPECT_EQ(rows.Questions(), std::vector<std::string>{"Are you sure you want to delete this item?"});
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
}

TEST_F(CollEdTest, VariableNamesMustBeIdentifiers) {
  for (auto [name, valid] : std::initializer_list<std::pair<const char*, bool>>{{"abc", true},
                                                                                {"_a1", true},
                                                                                {"A_b_9", true},
                                                                                {"1abc", false},
                                                                                {"", false},
                                                                                {"a b", false},
                                                                                {"a-b", false},
                                                                                {"\xc3\xa4x", false}})
    EXPECT_EQ(IsIdentifierName(name), valid) << name;

  TPDVariable* variable = report_.IVars()->Variable(0);
  TVariableItemModel model(*variable, ProgramDialogs());
  EXPECT_EQ(model.Type, 1) << "integer";
  model.Name = "1abc";
  EXPECT_FALSE(model.CloseQuery());
  EXPECT_EQ(context_.Dialogs.MessageTexts(), std::vector<std::string>{"Invalid name identifier: 1abc"});

  variable->Kind = TPDVarType::vtDateTime;  // not one of the four entries
  TVariableItemModel unknown(*variable, ProgramDialogs());
  EXPECT_EQ(unknown.Type, -1);
  EXPECT_FALSE(unknown.CanOk()) << "Ok waits for a type";
}

TEST_F(CollEdTest, WindowsRefuseABadNameAndEnterAddsOnAnEmptyList) {
  TfrmVariableItem form;
  TVariableItemModel model(*report_.IVars()->Variable(0), ProgramDialogs());
  form.Bind(&model);
  form.NameEdit()->setText("9x");
  model.Name = "9x";
  form.show();
  form.accept();
  EXPECT_TRUE(form.isVisible()) << "an invalid name keeps the dialog open";
  form.reject();
  EXPECT_FALSE(form.isVisible()) << "Cancel closes without the check";
  form.Bind(&model);
  EXPECT_TRUE(SaveScreenshot(form, "TfrmVariableItem"));

  TPDVariables empty;
  static int editorCalls;
  editorCalls = 0;
  TCollEdModel editor(
      &empty,
      [](TObject*, TCollectionItem*, TUserDialogs&) {
        ++editorCalls;
        return false;
      },
      false, "Global Variables", "Name", "", ProgramDialogs());
  TfrmCollEd window;
  window.Bind(&editor);
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(editorCalls, 1) << "Enter on an empty list adds";
  EXPECT_EQ(empty.Count(), 0);
  TCollEdModel filled(report_.IVars(), &TfrmVariableItem::EditItem, false, "Global Variables", "Name", "",
                      ProgramDialogs());
  window.Bind(&filled);
  EXPECT_EQ(window.ListBox()->count(), 2);
  EXPECT_TRUE(SaveScreenshot(window, "TfrmCollEd"));
}

}  // namespace
}  // namespace vq::test

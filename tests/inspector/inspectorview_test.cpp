// The Qt view and the integer time control, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "domain/staff/manuser.h"
#include "fixtures.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/settings/inspsettings.h"
#include "inspector/settings/inspsettingsview.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(IntTime, ValuesAndTexts) {
  TvqCustomIntTimeEditProperties p;
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"}, {kMSecsPerDay, "24:00"}, {(7 * 60 + 5) * 60000, "07:05"}, {kMSecsPerDay - 60000, "23:59"}};
  for (auto [value, text] : cases) {
    EXPECT_EQ(p.ValueToText(value), text);
    EXPECT_EQ(p.TextToValue(text), value) << text;
  }
  EXPECT_EQ(p.TextToValue(""), 0);
  EXPECT_EQ(p.TextToValue("24"), kMSecsPerDay);
  EXPECT_EQ(p.TextToValue("07"), 7 * 3600000);
  EXPECT_EQ(p.TextToValue("ab:cd"), 0);
  EXPECT_FALSE(TvqCustomIntTimeEditProperties::IsValidValue(kMSecsPerDay + 1));
  p.TimeFormat = TvqCustomIntTimeEditProperties::tfHourMinSec;
  EXPECT_EQ(p.ValueToText(kMSecsPerDay), "24:00:00");
}

TEST(IntTime, TypingKeepsFieldsWithinTheirLimits) {
  TvqCustomIntTimeEditProperties p;
  struct Case {
    const char* start;
    int cursor;
    const char* typed;
    const char* result;
  };
  const Case cases[] = {
      {"00:00", 0, "7", "07:00"},     // above the limit's first digit: "0" first
      {"00:00", 0, "25", "05:00"},    // 25 is over: the first position becomes "0"
      {"00:00", 3, "7", "00:07"},     // first minute digit above 5
      {"12:35", 0, "24", "24:00"},    // the hour 24 zeroes the minutes
      {"09:00", 0, "2", "20:00"},     // 29 would be over: the digit is followed by "0"
      {"00:00", 0, "1234", "12:34"},  // the separator is skipped
  };
  for (const Case& c : cases) {
    std::string text = c.start;
    int cursor = c.cursor;
    for (const char* d = c.typed; *d; ++d) p.TypeDigit(text, cursor, *d);
    EXPECT_EQ(text, c.result) << c.start << " + " << c.typed;
  }
  std::string full = "12:34";
  int end = 5;
  EXPECT_FALSE(p.TypeDigit(full, end, '1'));
}

class InspectorView : public uitest::GuiFixture {};

TEST_F(InspectorView, TheTimeControlTypesThroughTheRules) {
  TvqIntTimeEdit edit;
  edit.show();
  QTest::keyClick(&edit, '7');
  EXPECT_EQ(edit.text(), "07:00");
  edit.SetValue(12 * 3600000 + 35 * 60000);
  QTest::keyClicks(&edit, "24");
  EXPECT_EQ(edit.text(), "24:00");
  EXPECT_EQ(edit.Value(), kMSecsPerDay);
  QTest::keyClick(&edit, 'x');
  EXPECT_EQ(edit.text(), "24:00");
}

// A text cell takes as many characters as its editor's limit; a number's
// spin cell as many as the widest number of its size.
TEST_F(InspectorView, CellsTakeNoMoreCharactersThanTheirEditorAllows) {
  test::TScriptedContext context;
  TSample s;
  TvqInspectorModel model{test::CurrentProgramDialogs()};
  model.SetInspectedObject(&s);
  tvqObjectInspector view(model);
  view.resize(500, 700);
  view.show();
  const struct {
    const char* row;
    int length;
  } cases[] = {{"Code", 20}, {"Count", 10}, {"Big", 19}};
  for (const auto& c : cases) {
    const QModelIndex index = view.IndexOf(model.FindRow(c.row), 1);
    ASSERT_TRUE(index.isValid()) << c.row;
    EXPECT_EQ(
        InPlaceMaxLength(model.FindRow(c.row)->Editor, GetEditPropertiesClass(model.FindRow(c.row)->Editor, true)),
        c.length)
        << c.row;
    view.setCurrentIndex(index);
    auto* line = qobject_cast<QLineEdit*>(view.indexWidget(index));
    ASSERT_NE(line, nullptr) << c.row;
    EXPECT_EQ(line->maxLength(), c.length) << c.row;
  }
  // Typing past the limit keeps the first characters.
  const QModelIndex codeIndex = view.IndexOf(model.FindRow("Code"), 1);
  view.setCurrentIndex(codeIndex);
  auto* code = qobject_cast<QLineEdit*>(view.indexWidget(codeIndex));
  ASSERT_NE(code, nullptr);
  code->selectAll();
  QTest::keyClicks(code, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  QTest::keyClick(code, Qt::Key_Return);
  RunLoopUntil([&] { return !s.FCode.Value().empty(); });
  EXPECT_EQ(s.FCode.Value(), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(InspectorView, TypingCommitsAndErrorsRevert) {
  test::TScriptedContext context;
  TSample s;
  TvqInspectorModel model{test::CurrentProgramDialogs()};
  model.SetInspectedObject(&s);
  tvqObjectInspector view(model);
  view.resize(500, 700);
  view.show();
  std::vector<std::string> errors;
  context.Dialogs.OnModal(&ShowInspectorError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      errors.push_back(x.Message());
    }
  });
  const QModelIndex name = view.IndexOf(model.FindRow("Name"), 1);
  ASSERT_TRUE(name.isValid());
  view.setCurrentIndex(name);
  auto* line = view.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "Soup");
  QTest::keyClick(line, Qt::Key_Return);
  // The delegate commits from a queued call.
  RunLoopUntil([&] { return s.FName == "Soup"; });
  EXPECT_EQ(s.FName, "Soup");
  EXPECT_EQ(name.data().toString(), "Soup");

  const QModelIndex level = view.IndexOf(model.FindRow("Level"), 1);
  EXPECT_FALSE(view.model()->setData(level, "101", Qt::EditRole));
  EXPECT_EQ(errors, (std::vector<std::string>{"Value must be between 0 and 100"}));
  EXPECT_EQ(level.data().toString(), "0");

  // A list value commits as soon as it is chosen.
  const QModelIndex kind = view.IndexOf(model.FindRow("Kind"), 1);
  view.setCurrentIndex(kind);
  view.edit(kind);
  auto* combo = view.viewport()->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(combo->findText("Large"));
  emit combo->activated(combo->currentIndex());
  EXPECT_EQ(s.FKind, skLarge);
}

// Message 1535 posted to the view refreshes its rows (wParam: rebuild them);
// the values changed behind the inspector's back show only then.
TEST_F(InspectorView, PostedRefreshMessagesTakeTheValuesAgain) {
  TSample s;
  s.FName = "Soup";
  TvqInspectorModel model{test::CurrentProgramDialogs()};
  model.SetInspectedObject(&s);
  tvqObjectInspector view(model);
  view.resize(500, 700);
  view.show();
  const auto shown = [&] { return view.IndexOf(model.FindRow("Name"), 1).data().toString().toStdString(); };
  ASSERT_EQ(shown(), "Soup");
  for (int rebuild : {0, 1}) {
    SCOPED_TRACE(rebuild);
    s.FName = rebuild ? "Pie" : "Stew";
    EXPECT_EQ(shown(), "Soup") << "kept until told";
    QCoreApplication::postEvent(&view, new TvqInspectorMessage(kInspectorRefreshMessage, rebuild));
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(shown(), s.FName);
    s.FName = "Soup";
    QCoreApplication::postEvent(&view, new TvqInspectorMessage(kInspectorRefreshMessage, 0));
    QCoreApplication::sendPostedEvents(&view);
  }
  // 1534 only repaints: the kept values stay.
  s.FName = "Tea";
  QCoreApplication::postEvent(&view, new TvqInspectorMessage(kInspectorStateMessage, 0));
  QCoreApplication::sendPostedEvents(&view);
  EXPECT_EQ(shown(), "Soup");
}

TEST_F(InspectorView, GrayedCheckBoxAndValueDrag) {
  registerCheckedProperty(TSample::StaticClass(), "Ratio", "Active");
  TSample a, b;
  a.FRatio = b.FRatio = 1.5;
  a.FActive = true;
  TvqInspectorModel model{test::CurrentProgramDialogs()};
  model.SetInspectedObjects({&a, &b});
  tvqObjectInspector view(model);
  view.show();
  const QModelIndex check = view.IndexOf(model.FindRow("Ratio"), 0);
  EXPECT_EQ(check.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_TRUE(check.flags() & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(view.model()->setData(check, Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(a.FActive && b.FActive);
  EXPECT_EQ(check.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  ClearCheckedPropertyRegistry();
  // Rows without value drag refuse a drop.
  EXPECT_FALSE(view.DropValue(model.FindRow("Count"), model.FindRow("Level")));
  // Dragged as rows, they move among their siblings and the view follows.
  TvqInspectorRow* count = model.FindRow("Count");
  TvqInspectorRow* level = model.FindRow("Level");
  ASSERT_EQ(count->Parent, level->Parent);
  EXPECT_TRUE(view.IndexOf(count, 0).flags() & Qt::ItemIsDragEnabled);
  const int levelAt = view.IndexOf(level, 0).row();
  EXPECT_TRUE(view.DropRow(count, level));
  EXPECT_EQ(view.IndexOf(count, 0).row(), levelAt);
  EXPECT_EQ(view.IndexOf(count, 0).data().toString().toStdString(), count->Caption);
  EXPECT_FALSE(view.DropRow(count, count->Parent)) << "not out of its parent";
}

TEST_F(InspectorView, ACancelledDialogReportsTheTentativeMode) {
  RegisterFormSample();
  TFormSample sample;
  sample.FNote = "kept";
  TvqInspectorModel model{test::CurrentProgramDialogs()};
  std::vector<std::string> log;
  model.OnPropertyChanging = [&](TvqPropertyEditor* e, TvqModifiedMode& mode, bool tentative) {
    mode = e && tentative ? mmGroups : mmItems;
  };
  model.OnPropertyChanged = [&](TvqModifiedMode m) { log.push_back(GetEnumName(TypeInfoOf<TvqModifiedMode>(), m)); };
  model.SetInspectedObject(&sample);
  tvqObjectInspector view(model);
  view.show();
  int refreshes = 0;
  model.OnRowsChanged = nullptr;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&ExecStringForm, [&](const std::string& caption, std::string&, int, bool) {
    EXPECT_EQ(caption, "Note");
    return false;
  });
  view.setCurrentIndex(view.IndexOf(model.FindRow("Note"), 1));
  view.EditButtonClick(0);
  EXPECT_EQ(log, (std::vector<std::string>{"mmGroups", "mmItems"}));
  EXPECT_EQ(sample.FNote, "kept");
  // The refresh after the dialog arrives as a posted message.
  model.OnRowsChanged = [&] { ++refreshes; };
  RunLoopUntil([&] { return refreshes > 0; });
  EXPECT_EQ(refreshes, 1);
}

TEST_F(InspectorView, InspectorSettingsPages) {
  CurrentManUser().GetPrivileges()->Include(5);
  CurrentManUser().GetPrivileges()->Include(1);
  TvqAliases reference, edited;
  reference.SetAsText("[Main=Main data]\nName=Dish name\nPrice=Sale price//per unit\n[Extra=More]\nComment\n");
  edited.SetAsText("[Main=Main data]\nName=Meal\nPrice=Sale price//per unit\n[Extra=More]\nComment\n");
  TvqInspectorSettingsModel model;
  model.Load(reference, edited, false);
  TfmInspectorSettings window(model);
  window.resize(640, 420);
  window.show();
  QTreeWidgetItem* main = window.TextTree()->topLevelItem(0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->text(1), "Main data");
  EXPECT_TRUE(main->child(0)->font(1).bold());  // "Meal" differs from "Dish name"
  EXPECT_FALSE(main->child(1)->font(1).bold());
  // Emptying the caption brings the inherited one back.
  main->child(0)->setText(1, "");
  QCoreApplication::processEvents();  // the tree is rebuilt once the edit has returned
  EXPECT_EQ(model.Edited().FindProp("Name")->Caption, "Dish name");
  EXPECT_TRUE(uitest::SaveScreenshot(window, "inspector_settings_text"));

  window.Pages()->setCurrentIndex(1);
  QTreeWidgetItem* name = window.RightsTree()->topLevelItem(0);
  ASSERT_NE(name, nullptr);
  name->setCheckState(2, Qt::Unchecked);  // not viewable: not editable either
  QCoreApplication::processEvents();
  EXPECT_EQ(model.Edited().FindProp("Name")->Options, TvqAliasOptions{});
  EXPECT_EQ(window.RightsTree()->topLevelItem(0)->checkState(1), Qt::Unchecked);
  EXPECT_TRUE(uitest::SaveScreenshot(window, "inspector_settings_rights"));
}

// The text page's commands: a new group is added, focused and deleted again
// while it is empty and the reference lacks it; a property row dropped on
// another group's row moves there; the commands show on the text page only;
// the rights page sets a group's expand / collapse state.
TEST_F(InspectorView, InspectorSettingsGroupCommandsDragAndBehaviour) {
  CurrentManUser().GetPrivileges()->Include(5);
  CurrentManUser().GetPrivileges()->Include(1);
  TvqAliases reference;
  reference.SetAsText("[Main=Main data]\nName=Dish name\n[Extra=More]\nComment\n");
  TvqInspectorSettingsModel model;
  model.Load(reference, reference, false);
  TfmInspectorSettings window(model);
  window.resize(640, 420);
  window.show();
  auto* newGroup = window.findChild<QAction*>("aNewGroup");
  auto* deleteGroup = window.findChild<QAction*>("aDeleteGroup");
  ASSERT_TRUE(newGroup && deleteGroup);
  QTreeWidget* tree = window.TextTree();

  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_FALSE(deleteGroup->isEnabled()) << "the reference holds Main";
  // A group the user opened stays open when the page is filled again.
  EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
  tree->topLevelItem(1)->setExpanded(true);
  newGroup->trigger();
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
  ASSERT_NE(model.Edited().FindBand("UserDefined.3.1"), nullptr);
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), "UserDefined.3.1");
  EXPECT_TRUE(deleteGroup->isEnabled());
  deleteGroup->trigger();
  EXPECT_EQ(model.Edited().FindBand("UserDefined.3.1"), nullptr);

  // Comment (under Extra) dropped on Main; a group row dropped anywhere stays.
  auto dropOn = [&](QTreeWidgetItem* source, QTreeWidgetItem* target) {
    tree->setCurrentItem(source);
    // A drop reaches only the widget that took the drag's entry.
    std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->currentIndex()}));
    const QPointF at(tree->visualItemRect(target).center());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    QCoreApplication::processEvents();
  };
  dropOn(tree->topLevelItem(0), tree->topLevelItem(1));
  EXPECT_EQ(model.Edited().FindProp("Comment")->Band, "Extra");
  dropOn(tree->topLevelItem(1)->child(0), tree->topLevelItem(0));
  EXPECT_EQ(model.Edited().FindProp("Comment")->Band, "Main");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Comment");
  EXPECT_EQ(model.LevelAliasText(), "[Main]\nComment");

  window.Pages()->setCurrentIndex(1);
  EXPECT_FALSE(newGroup->isVisible());
  EXPECT_FALSE(deleteGroup->isVisible());
  auto radios = window.findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 3);
  EXPECT_EQ(radios[2]->text(), "Auto Collapse");
  EXPECT_TRUE(radios[0]->isChecked()) << "Main is stored";
  radios[2]->click();
  EXPECT_EQ(model.Edited().FindBand("Main")->Behavior, bbAutoCollapse);
  window.Pages()->setCurrentIndex(0);
  EXPECT_TRUE(newGroup->isVisible());
}

}  // namespace
}  // namespace vq::test

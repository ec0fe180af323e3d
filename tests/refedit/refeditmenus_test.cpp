// The editor window's view menus and its move and navigation commands over
// the demo chain's modifiers: a priority collection grouped by modifier
// group, so ordering, moving and walking the groups all have something to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidgetItemIterator>

#include "demoeditors.h"
#include "domain/menu/modifiers.h"
#include "inspector/grid/objgrid.h"
#include "refedit/commands/addcommands.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/classtree.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/window/refeditmenus.h"
#include "refs/items/referent.h"

namespace vq::test {
namespace {

class RefEditMenus : public DemoEditors {
 protected:
  // The modifiers window with its first modifier group selected and the
  // modifiers tab current; the rows have the focus.
  TfmRefEditView& OpenModifiers() {
    TfmRefEdit& w = Open("TfmModifiers");
    view_ = std::make_unique<TfmRefEditView>(w);
    view_->resize(900, 420);
    view_->show();
    QApplication::processEvents();
    group_ = Demo<TReferentItem>(kModiGroupsRefNo, 1);
    EXPECT_TRUE(w.SelectGroups({group_}));
    const int tab = TabOf(w, kModifiersRefNo);
    EXPECT_GE(tab, 0);
    EXPECT_TRUE(w.SelectTab(tab));
    view_->Reload();
    view_->Commands().SetFocusedArea(TvqArea::Items);
    return *view_;
  }

  QAction* Action(const char* name) {
    RefEditMenusOf(*view_)->UpdateStates();
    QAction* action = view_->CommandAction(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  bool Enabled(const char* name) {
    QAction* action = Action(name);
    return action != nullptr && action->isVisible() && action->isEnabled();
  }
  // Runs the command as its menu entry would: only when it is enabled.
  bool Run(const char* name) {
    if (!Enabled(name)) return false;
    view_->CommandAction(name)->trigger();
    QApplication::processEvents();
    return true;
  }
  bool Select(TReferentItem* item) {
    const int row = window_->Rows().RowOf(item);
    std::vector<int> others;
    for (int i = 0; i < static_cast<int>(window_->Rows().Rows().size()); ++i)
      if (i != row) others.push_back(i);
    return row >= 0 && window_->SelectRows(others, false) && window_->SelectRows({row}, true) &&
           window_->Rows().Selected().size() == 1;
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (const TListRow& row : window_->Rows().Rows()) names.push_back(row.first->GetItemName());
    return names;
  }
  void TearDown() override {
    // Closing may ask about a reset layout: no one is there to answer.
    dialogs_.OnConfirm = [](const std::string&) { return false; };
    view_.reset();
    window_.reset();
    dialogs_.OnConfirm = nullptr;
    DemoEditors::TearDown();
  }

  std::unique_ptr<TfmRefEditView> view_;
  TReferentItem* group_ = nullptr;
};

// Each arrange entry orders the rows, carries the check mark alone, and
// leaving the sequence order disables moving.
TEST_F(RefEditMenus, ArrangeEntriesOrderTheRowsAndCheckTheirStyle) {
  TfmRefEditView& view = OpenModifiers();
  ASSERT_EQ(RowNames(),
            (std::vector<std::string>{"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"}));
  EXPECT_EQ(Action("aAutoArrange")->text().toStdString(), "A&uto Arrange (by sequence)") << "a priority collection";
  const struct {
    const char* name;
    TvqArrangeStyle style;
    std::vector<std::string> rows;
  } cases[] = {
      {"aByName", asName, {"Blue", "Medium", "Medium rare", "Medium well", "Rare", "Well done"}},
      {"aNoArrange", asNone, {}},
      {"aAutoArrange", asAuto, {"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Run(c.name)) << c.name;
    EXPECT_EQ(window_->Rows().ArrangeStyle(), c.style) << c.name;
    if (!c.rows.empty()) {
      EXPECT_EQ(RowNames(), c.rows) << c.name;
    }
    EXPECT_EQ(view.List()->count(), 6) << c.name;
    for (const char* other : {"aAutoArrange", "aByName", "aByAltName", "aByCode", "aByStatus", "aNoArrange"})
      EXPECT_EQ(Action(other)->isChecked(), std::string(other) == c.name) << c.name << " " << other;
    ASSERT_TRUE(Select(window_->Rows().Rows()[2].second));
    EXPECT_EQ(Enabled("aMoveUp"), c.style == asAuto) << c.name << ": moving needs the sequence order";
  }
  // The table orders its rows itself: no arrange submenu, no Select All.
  ASSERT_TRUE(Run("aTable"));
  RefEditMenusOf(view)->UpdateStates();
  EXPECT_FALSE(RefEditMenusOf(view)->ArrangeMenu()->menuAction()->isVisible());
  EXPECT_FALSE(Action("aSelectAll")->isVisible());
}

// The sequence header above the modifiers (a priority collection) tells
// the order shown: the sequence, the list sorted by name, or the table's
// own sort by a column header, which the window takes as a custom order
// (moving is off, it beeps at losing the sequence); a click on the header
// returns to the sequence in either view and drops the table's sort.
TEST_F(RefEditMenus, TheSequenceHeaderTellsTheOrderAndAClickReturnsToTheSequence) {
  TfmRefEditView& view = OpenModifiers();
  QPushButton* header = view.SequenceHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->text().toStdString(), "Items sequence editing mode");
  ASSERT_TRUE(Run("aByName"));
  EXPECT_EQ(header->text().toStdString(), "Sort order by Name (click to proceed to sequence editing mode)");
  header->click();
  EXPECT_EQ(window_->Rows().ArrangeStyle(), asAuto);
  EXPECT_EQ(RowNames()[0], "Rare");
  EXPECT_EQ(header->text().toStdString(), "Items sequence editing mode");

  ASSERT_TRUE(Run("aTable"));
  TvqObjectGrid& grid = view.Grid();
  const std::vector<TvqPropertyColumn*> columns = grid.DataColumns();
  const auto name = std::find(columns.begin(), columns.end(), grid.FindPropertyColumn("Name"));
  ASSERT_NE(name, columns.end());
  auto* table = qobject_cast<QTableView*>(view.TableView());
  ASSERT_NE(table, nullptr);
  emit table->horizontalHeader()->sectionClicked(static_cast<int>(name - columns.begin()));
  QApplication::processEvents();
  EXPECT_TRUE(window_->Rows().GridOwnOrder());
  EXPECT_EQ(window_->Rows().ArrangeStyle(), asCustom);
  EXPECT_EQ(header->text().toStdString(), "Custom sort order (click to proceed to sequence editing mode)");
  ASSERT_TRUE(Select(window_->Rows().Rows()[2].second));
  EXPECT_FALSE(Enabled("aMoveUp")) << "moving needs the sequence";
  header->click();
  QApplication::processEvents();
  bool sorted = true, grouped = true, filtered = true;
  grid.GetSortGroupFilterState(sorted, grouped, filtered);
  EXPECT_FALSE(sorted || grouped || filtered);
  EXPECT_EQ(window_->Rows().ArrangeStyle(), asAuto);
  EXPECT_EQ(header->text().toStdString(), "Items sequence editing mode");
  EXPECT_TRUE(Enabled("aMoveUp"));
  // The table's own order of more than one row of a sequence: the window beeps.
  EXPECT_TRUE(window_->SetGridOwnOrder(true));
  EXPECT_FALSE(window_->SetGridOwnOrder(false));

  // A tab without a sequence has no header.
  const int properties = static_cast<int>(window_->TabSet().List().size()) - 1;
  ASSERT_TRUE(window_->TabSet().List()[size_t(properties)].Properties);
  ASSERT_TRUE(window_->SelectTab(properties));
  view.Reload();
  EXPECT_FALSE(header->isVisible());
}

// The list style and the arrange choice go with the window's stored
// settings and come back when it opens again; a later choice replaces them.
TEST_F(RefEditMenus, ListStyleAndArrangeChoiceComeBackWhenTheWindowOpensAgain) {
  const struct {
    const char* style;
    const char* arrange;
    TvqArrangeStyle arranged;
    QListView::ViewMode mode;
    QListView::Flow flow;
    std::vector<std::string> rows;
  } cases[] = {
      {"aListViewIcons",
       "aByName",
       asName,
       QListView::IconMode,
       QListView::LeftToRight,
       {"Blue", "Medium", "Medium rare", "Medium well", "Rare", "Well done"}},
      {"aListViewList",
       "aAutoArrange",
       asAuto,
       QListView::ListMode,
       QListView::TopToBottom,
       {"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"}},
  };
  // Closing stores the settings (and may ask about a reset layout).
  auto close = [this] {
    dialogs_.OnConfirm = [](const std::string&) { return false; };
    view_.reset();
    window_.reset();
    dialogs_.OnConfirm = nullptr;
  };
  for (const auto& c : cases) {
    close();
    OpenModifiers();
    ASSERT_TRUE(Run(c.style)) << c.style;
    ASSERT_TRUE(Run(c.arrange)) << c.arrange;
    close();
    TfmRefEditView& view = OpenModifiers();
    EXPECT_EQ(view.List()->viewMode(), c.mode) << c.style;
    EXPECT_EQ(view.List()->flow(), c.flow) << c.style;
    for (const char* other : {"aListViewIcons", "aListViewSmallIcons", "aListViewList"})
      EXPECT_EQ(Action(other)->isChecked(), std::string(other) == c.style) << c.style << " " << other;
    EXPECT_EQ(window_->Rows().ArrangeStyle(), c.arranged) << c.arrange;
    EXPECT_TRUE(Action(c.arrange)->isChecked()) << c.arrange;
    EXPECT_EQ(RowNames(), c.rows) << c.arrange;
  }
  // Later windows of the run start from the report again.
  window_->SetListStyle(TfmRefEdit::kReportListStyle);
}

// With the tree focused the same entries order the groups, and the tree
// view shows them in that order.
TEST_F(RefEditMenus, ArrangeEntriesOrderTheTreeWhenItHasTheFocus) {
  TfmRefEditView& view = OpenModifiers();
  view.Commands().SetFocusedArea(TvqArea::Groups);
  const TvqArrangeStyle rows = window_->Rows().ArrangeStyle();
  const auto shownGroups = [&] {
    std::vector<std::string> names;
    for (QTreeWidgetItemIterator it(view.Tree()); *it != nullptr; ++it)
      if (TReferentItem* group = view.Tree()->GroupOf(*it)) names.push_back(group->GetItemName());
    return names;
  };
  for (const TvqArrangeStyle style : {asName, asCode}) {
    const char* name = style == asName ? "aByName" : "aByCode";
    ASSERT_TRUE(Run(name)) << name;
    EXPECT_EQ(window_->Tree()->ArrangeStyle(), style) << name;
    EXPECT_TRUE(Action(name)->isChecked()) << name;
    std::vector<std::string> expected;
    for (TReferentItem* group : window_->Tree()->VisibleOrder())
      if (group != nullptr) expected.push_back(group->GetItemName());
    EXPECT_EQ(shownGroups(), expected) << name;
  }
  ASSERT_TRUE(Run("aByName"));
  const std::vector<std::string> byName = shownGroups();
  EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end())) << "the demo's group names sort plainly";
  EXPECT_EQ(window_->Rows().ArrangeStyle(), rows) << "the rows keep their order";
  EXPECT_EQ(Action("aAutoArrange")->text().toStdString(), "A&uto Arrange") << "the groups keep no sequence";
}

// The taxes (a flat tree over a priority collection) show their groups in
// their sequence under the group-sequence header, not by caption: the
// arrange entries give way while the tree has the focus, a stored tree
// order does not survive the opening, and the header's click returns the
// rows to their sequence.
TEST_F(RefEditMenus, TheTaxesTreeStandsInItsSequenceUnderTheGroupSequenceHeader) {
  const auto openTaxes = [this]() -> TfmRefEditView& {
    Open("TfmTaxes");
    view_ = std::make_unique<TfmRefEditView>(*window_);
    view_->resize(900, 420);
    view_->show();
    QApplication::processEvents();
    return *view_;
  };
  const auto shownGroups = [this] {
    std::vector<std::string> names;
    for (QTreeWidgetItemIterator it(view_->Tree()); *it != nullptr; ++it)
      if (TReferentItem* group = view_->Tree()->GroupOf(*it)) names.push_back(group->GetItemName());
    return names;
  };
  TfmRefEditView* view = &openTaxes();
  QPushButton* header = view->GroupSequenceHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->text().toStdString(), "Groups sequence editing mode");
  EXPECT_EQ(header->property("imageIndex").toInt(), 2) << "the taxes' own picture";
  ASSERT_EQ(shownGroups(), (std::vector<std::string>{"VAT", "Service tax"})) << "the sequence, not the names";

  view->Commands().SetFocusedArea(TvqArea::Groups);
  EXPECT_EQ(Action("aAutoArrange")->text().toStdString(), "A&uto Arrange (by sequence)");
  EXPECT_FALSE(Enabled("aByName")) << "the groups' sequence is not arranged";
  // The items' order by name gives way to the sequence at the header's click.
  view->Commands().SetFocusedArea(TvqArea::Items);
  ASSERT_TRUE(Run("aByName"));
  header->click();
  QApplication::processEvents();
  EXPECT_EQ(window_->Rows().ArrangeStyle(), asAuto);

  // A tree order stored with the window's settings gives way at the opening.
  window_->Tree()->SetArrangeStyle(asName);
  dialogs_.OnConfirm = [](const std::string&) { return false; };
  view_.reset();
  window_.reset();
  dialogs_.OnConfirm = nullptr;
  view = &openTaxes();
  EXPECT_EQ(window_->Tree()->ArrangeStyle(), asAuto);
  EXPECT_EQ(shownGroups(), (std::vector<std::string>{"VAT", "Service tax"}));
}

// A tree that is not flat keeps no group sequence: no header.
TEST_F(RefEditMenus, ATreeOfSeveralLevelsHasNoGroupSequenceHeader) {
  TfmRefEditView& view = OpenModifiers();
  ASSERT_NE(view.GroupSequenceHeader(), nullptr);
  EXPECT_FALSE(view.GroupSequenceHeader()->isVisible());
  EXPECT_FALSE(window_->GroupSequenceHeaderShown());
}

// Move Up and Move Down swap a modifier with its neighbour in the order on
// the server's collection; the ends of the group stay where they are, and
// the group's default modifier (its first) keeps its place: it does not move
// down, and the second does not move above it.
TEST_F(RefEditMenus, MoveCommandsSwapWithTheNeighbourWithinTheGroup) {
  OpenModifiers();
  TReferentCollection* modifiers = TvqTab::GetCollection(window_->TabSet().Current());
  ASSERT_TRUE(KeepsDefaultItemFirst(modifiers));
  TReferentItem* rare = window_->Rows().Rows()[0].second;
  TReferentItem* mediumRare = window_->Rows().Rows()[1].second;
  TReferentItem* medium = window_->Rows().Rows()[2].second;
  TReferentItem* blue = window_->Rows().Rows()[5].second;
  ASSERT_TRUE(IsGroupDefaultItem(rare));
  const struct {
    TReferentItem* item;
    bool up, down;
  } states[] = {{rare, false, false}, {mediumRare, false, true}, {medium, true, true}, {blue, true, false}};
  for (const auto& s : states) {
    ASSERT_TRUE(Select(s.item));
    EXPECT_EQ(Enabled("aMoveUp"), s.up) << s.item->GetItemName();
    EXPECT_EQ(Enabled("aMoveDown"), s.down) << s.item->GetItemName();
  }
  ASSERT_TRUE(Select(mediumRare));
  ASSERT_TRUE(Run("aMoveDown"));
  EXPECT_EQ(PriorityNeighbour(modifiers, medium, true, nullptr), mediumRare);
  EXPECT_EQ(RowNames()[1], "Medium");
  EXPECT_EQ(RowNames()[2], "Medium rare");
  ASSERT_EQ(window_->Rows().Selected().size(), 1u);
  EXPECT_EQ(window_->Rows().Selected()[0], mediumRare) << "the moved item stays selected";
  ASSERT_TRUE(Run("aMoveUp"));
  EXPECT_EQ(PriorityNeighbour(modifiers, mediumRare, true, nullptr), medium);
  EXPECT_EQ(RowNames()[1], "Medium rare");
  EXPECT_EQ(RowNames()[0], "Rare");
  EXPECT_TRUE(IsGroupDefaultItem(rare));
  // Two selected rows have no one place to go.
  ASSERT_TRUE(window_->SelectRows({1, 2}, true));
  EXPECT_FALSE(Enabled("aMoveDown"));
  // The keys run the same commands.
  EXPECT_EQ(Action("aMoveUp")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
  EXPECT_EQ(Action("aMoveDown")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
}

// Select All, the list styles, Level up and the group history, each from
// its entry, as a table of (entry, what it changes).
TEST_F(RefEditMenus, ViewAndNavigationEntriesTakeEffect) {
  TfmRefEditView& view = OpenModifiers();
  TReferentItem* second = Demo<TReferentItem>(kModiGroupsRefNo, 2);
  ASSERT_TRUE(window_->SelectGroups({second}));
  ASSERT_TRUE(window_->SelectGroups({group_}));
  view.Reload();
  const struct {
    const char* name;
    std::function<bool()> effect;
  } cases[] = {
      {"aSelectAll", [&] { return window_->Rows().Selected().size() == window_->Rows().Rows().size(); }},
      {"aListViewIcons", [&] { return view.List()->viewMode() == QListView::IconMode; }},
      {"aListViewSmallIcons",
       [&] { return view.List()->viewMode() == QListView::ListMode && view.List()->flow() == QListView::LeftToRight; }},
      {"aListViewList", [&] { return view.List()->flow() == QListView::TopToBottom && view.List()->isWrapping(); }},
      {"aPrevGroups", [&] { return window_->SelectedGroups() == std::vector<TReferentItem*>{second}; }},
      {"aNextGroups", [&] { return window_->SelectedGroups() == std::vector<TReferentItem*>{group_}; }},
      {"aLevelUp",
       [&] {
         return window_->SelectedGroups().size() == 1 && window_->SelectedGroups()[0] != group_ &&
                window_->Tree()->NodeOf(group_)->Parent->Item == window_->SelectedGroups()[0];
       }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Run(c.name)) << c.name << " is disabled";
    EXPECT_TRUE(c.effect()) << c.name;
  }
  EXPECT_TRUE(Action("aListViewList")->isChecked());
  EXPECT_FALSE(Action("aListViewIcons")->isChecked());
  EXPECT_FALSE(Enabled("aNextGroups")) << "the newest selection is the last entry";
  // Enter navigation belongs to the table.
  EXPECT_FALSE(Enabled("aNavDown"));
  ASSERT_TRUE(Run("aTable"));
  ASSERT_TRUE(Run("aNavDown"));
  EXPECT_EQ(window_->GridNavigation(), eaDown);
  EXPECT_EQ(view.Grid().EnterAction, eaDown);
  EXPECT_TRUE(Action("aNavDown")->isChecked());
  // The find panel's bar from "&Panels".
  ASSERT_TRUE(Run("aList"));
  ASSERT_TRUE(Run("bcLookUp"));
  EXPECT_TRUE(window_->Rows().Find().Active());
  EXPECT_TRUE(Action("bcLookUp")->isChecked());
}

// The editor windows of the program have their edit templates: "&Templates"
// shows the template box, and the resets ask before they reset a layout.
TEST_F(RefEditMenus, ResetViewSettingsAskBeforeResettingALayout) {
  TfmRefEditView& view = OpenModifiers();
  TRefEditMenus* menus = RefEditMenusOf(view);
  QMenu* reset = view.findChild<QMenu*>("bsResetViewSettings");
  ASSERT_NE(reset, nullptr);
  menus->UpdateStates();
  EXPECT_FALSE(reset->menuAction()->isEnabled()) << "no templates yet";
  menus->UseTemplates("Maria");
  EXPECT_TRUE(reset->menuAction()->isEnabled());
  ASSERT_EQ(reset->actions().size(), 2);
  EXPECT_EQ(reset->actions()[0]->objectName().toStdString(), "aResetGrid");
  EXPECT_EQ(reset->actions()[1]->objectName().toStdString(), "aResetInsp");
  ASSERT_TRUE(Select(window_->Rows().Rows()[0].second));
  EXPECT_FALSE(Enabled("aResetGrid")) << "the grid is not shown";
  ASSERT_TRUE(Enabled("aResetInsp"));
  std::vector<std::string> questions;
  dialogs_.OnConfirm = [&](const std::string& q) { return questions.push_back(q), false; };
  view.CommandAction("aResetInsp")->trigger();
  dialogs_.OnConfirm = [](const std::string&) { return false; };
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Inspector view settings for "), std::string::npos) << questions[0];
  EXPECT_NE(questions[0].find("will be reset. Continue?"), std::string::npos) << questions[0];
  // "&Templates" under "&Panels" shows the template box.
  ASSERT_FALSE(window_->TmplVisible());
  view.CommandAction("aShowTmpl")->trigger();
  menus->UpdateStates();
  EXPECT_TRUE(window_->TmplVisible());
  EXPECT_TRUE(Action("aShowTmpl")->isChecked());
  EXPECT_TRUE(Action("aNewEditTemplate")->isVisible());
  QWidget* box = view.findChild<QWidget*>("pnlTemplate");
  ASSERT_NE(box, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(box->isVisible());
}

// The tool bar's "&View" menu with its arrange submenu open.
TEST_F(RefEditMenus, TheViewMenuShowsItsEntries) {
  TfmRefEditView& view = OpenModifiers();
  TRefEditMenus* menus = RefEditMenusOf(view);
  menus->UpdateStates();
  std::vector<std::string> entries;
  for (QAction* a : menus->ViewMenu()->actions())
    if (!a->isSeparator()) entries.push_back(a->objectName().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"bsViewMode", "aListViewIcons", "aListViewSmallIcons", "aListViewList",
                                               "bsiArrange", "bsPanels", "bsEnterNav", "bsResetViewSettings"}));
  QMenu* view_menu = menus->ViewMenu();
  view_menu->popup(view.mapToGlobal(QPoint(300, 30)));
  QApplication::processEvents();
  menus->ArrangeMenu()->popup(view_menu->geometry().topRight());
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(*view_menu, "refedit_view_menu"));
  EXPECT_TRUE(uitest::SaveScreenshot(*menus->ArrangeMenu(), "refedit_arrange_menu"));
  menus->ArrangeMenu()->hide();
  view_menu->hide();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_menus_window"));
}

}  // namespace
}  // namespace vq::test

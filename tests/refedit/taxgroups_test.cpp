// The tax-group row of dishes over the demo chain (four restaurants in two
// regions, two concepts, a franchisee): a row per restaurant, values in the
// global schedule, and the regrouping by region, concept and none, with
// group rows written through.
#include <algorithm>

#include <QToolButton>
#include "demoeditors.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"

#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/prices/taxgroups.h"
#include "refedit/tree/classtree.h"
#include "refs/items/refcollection.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

class TaxGroupRows : public DemoEditors {
 protected:
  void SetUp() override {
    DemoEditors::SetUp();
    if (HasFatalFailure()) return;
    // Other tests of this process may have emptied the editor registry
    // since the start-up registrations ran once.
    RegisterTaxGroupEditors();
  }

  // The captions of the rows under the TaxDishType row; group rows as
  // "caption: member, member" with the members sorted (their order within
  // a group is not fixed).
  static std::vector<std::string> Layout(TvqInspectorRow* top) {
    std::vector<std::string> out;
    for (TvqInspectorRow* row : top->Children) {
      std::string line = row->Caption;
      if (!row->Children.empty()) {
        std::vector<std::string> members;
        for (TvqInspectorRow* member : row->Children) members.push_back(member->Caption);
        std::sort(members.begin(), members.end());
        line += ":";
        for (size_t i = 0; i < members.size(); ++i) line += (i ? ", " : " ") + members[i];
      }
      out.push_back(line);
    }
    return out;
  }

  static std::vector<TObject*> Dishes() {
    std::vector<TObject*> dishes;
    for (int32_t ident : {1, 2, 3})
      dishes.push_back(GetCollectionByRefNo(kMenuItemsRefNo, true, true)->FindItem(ident));
    return dishes;
  }
};

TEST_F(TaxGroupRows, RestaurantsByCodeThenGroupedByRegionConceptAndNone) {
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObjects(Dishes());
  TvqInspectorRow* top = inspector.FindRow("TaxDishType");
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->Editor->EditorClassName(), "TPropEditMenuItemTaxGroup");
  const std::vector<std::string> byCode = {"Riverside Bistro", "Hilltop Grill", "Harbour Cafe", "Dockside"};
  EXPECT_EQ(Layout(top), byCode);
  for (TvqInspectorRow* row : top->Children)
    EXPECT_EQ(static_cast<TRefProperty*>(row->Editor)->GetValueAt(0), 0) << "no schedule entry yet";

  inspector.SetFocusedRow(top);
  struct Case {
    int mode;
    std::vector<std::string> layout;
  } cases[] = {
      {0, byCode},
      {1, {"Harbour: Dockside, Harbour Cafe", "Old Town: Hilltop Grill, Riverside Bistro"}},
      {3, {"bistro: Harbour Cafe", "Grill House: Dockside, Riverside Bistro", "Hilltop Grill"}},
      {2, {"North franchise: Harbour Cafe", "Riverside Bistro", "Hilltop Grill", "Dockside"}},
      {0, byCode},
  };
  TvqInspectorRow* firstGroup = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(RegroupTaxGroupRows(inspector, c.mode));
    EXPECT_EQ(Layout(top), c.layout);
    if (c.mode == 1) firstGroup = top->Children.front();
    if (c.mode == 3) {
      EXPECT_EQ(top->Children.front(), firstGroup) << "group rows are reused";
    }
    for (TvqInspectorRow* row : top->Children)
      if (!row->Children.empty()) {
        EXPECT_FALSE(row->Expanded);
      }
  }
  // The flat list holds every row once.
  EXPECT_EQ(std::count(inspector.Rows().begin(), inspector.Rows().end(), top), 1);
  // Nothing to regroup on a row without sub-rows.
  inspector.SetFocusedRow(inspector.FindRow("Name"));
  EXPECT_FALSE(RegroupTaxGroupRows(inspector, 1));
}

TEST_F(TaxGroupRows, AGroupRowWritesEachRestaurantAndShowsTheirCommonValue) {
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObjects(Dishes());
  TvqInspectorRow* top = inspector.FindRow("TaxDishType");
  ASSERT_NE(top, nullptr);
  inspector.SetFocusedRow(top);
  // The "G" button asks for the grouping.
  TScriptedContext context;
  context.Dialogs.OnModal(&ShowTaxGroupMenu, [](const std::vector<std::string>& captions) -> std::optional<int> {
    EXPECT_EQ(captions, (std::vector<std::string>{"Do not group", "Group by Regions", "Group by Franchisee",
                                                  "Group by Concept"}));
    return 1;
  });
  TEditInfo info;
  info.ButtonIndex = 3;
  info.Inspector = &inspector;
  EXPECT_THROW(top->Editor->ButtonClick(info), EPropertyUnchanged) << "rows moved, no value changed";
  ASSERT_EQ(Layout(top).size(), 2u);
  TvqInspectorRow* harbour = top->Children[0];
  TvqInspectorRow* oldTown = top->Children[1];
  auto* group = dynamic_cast<TPropEditMenuItemTaxGroupGroup*>(harbour->Editor);
  ASSERT_NE(group, nullptr);
  group->SetRefValue(2);
  for (TObject* dish : Dishes())
    for (int32_t restaurant : {3, 4})
      EXPECT_EQ(GetAvailabilityTaxGroup(restaurant, kMenuItemsRefNo, static_cast<TReferentItem*>(dish)->GetIdent()), 2)
          << "an entry made for restaurant " << restaurant;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group->GetValueAt(i), 2);
  EXPECT_EQ(GetAvailabilityTaxGroup(1, kMenuItemsRefNo, 1), 0) << "other restaurants untouched";

  // Restaurants of a group that disagree: the group shows none.
  auto* town = static_cast<TPropEditMenuItemTaxGroupGroup*>(oldTown->Editor);
  town->Restaurants.front()->SetRefValue(1);
  EXPECT_EQ(town->GetValueAt(0), 0);
  town->SetRefValue(1);
  EXPECT_EQ(town->GetValueAt(0), 1);

  // The dish's own tax group is the row itself.
  auto* dish = ObjectAs<TVQ7MenuItem>(Dishes().front());
  EXPECT_EQ(static_cast<TRefProperty*>(top->Editor)->GetValueAt(0), dish->FTaxDishType.Value());
}

// The demo's own entries: dish 4 has tax group 2 at both harbour
// restaurants, dish 5 has 1 and 2 there, dish 1 has none.
TEST_F(TaxGroupRows, TheDemoEntriesShowOnTheRestaurantRowsAndWhereTheyAgreeOnTheGroupRow) {
  struct Case {
    int32_t dish, group, cafe, dockside;
  } cases[] = {{4, 2, 2, 2}, {5, 0, 1, 2}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dish);
    TvqInspectorModel inspector{test::CurrentProgramDialogs()};
    inspector.SetInspectedObjects({GetCollectionByRefNo(kMenuItemsRefNo, true, true)->FindItem(c.dish)});
    TvqInspectorRow* top = inspector.FindRow("TaxDishType");
    ASSERT_NE(top, nullptr);
    inspector.SetFocusedRow(top);
    ASSERT_TRUE(RegroupTaxGroupRows(inspector, 1));
    TvqInspectorRow* harbour = top->Children.front();
    ASSERT_EQ(harbour->Caption, "Harbour");
    EXPECT_EQ(static_cast<TRefProperty*>(harbour->Editor)->GetValueAt(0), c.group);
    for (TvqInspectorRow* member : harbour->Children) {
      const int32_t expected = member->Caption == "Harbour Cafe" ? c.cafe : c.dockside;
      EXPECT_EQ(static_cast<TRefProperty*>(member->Editor)->GetValueAt(0), expected) << member->Caption;
    }
  }
}

TEST_F(TaxGroupRows, InTheMenuEditorAGroupChoiceIsUndoneWithTheWindowAndTheRowsShowGrouped) {
  // The window's inspector takes the program's dialogs when it is made.
  TScriptedContext context;
  TfmRefEdit& w = Open("TfmCategEdit");
  ASSERT_NE(w.Tree(), nullptr);
  TReferentItem* starters = static_cast<TReferentItem*>(GetCollectionByRefNo(kCategListRefNo, true, true)->FindItem(1));
  ASSERT_TRUE(w.SelectGroups({starters}));
  std::vector<int> rows;
  for (TObject* dish : Dishes()) rows.push_back(w.Rows().RowOf(static_cast<TReferentItem*>(dish)));
  ASSERT_TRUE(w.SelectRows(rows, true));
  TvqInspectorModel& inspector = w.Inspector();
  TvqInspectorRow* top = inspector.FindRow("TaxDishType");
  ASSERT_NE(top, nullptr);
  inspector.SetFocusedRow(top);
  ASSERT_TRUE(RegroupTaxGroupRows(inspector, 1));
  ASSERT_EQ(Layout(top).size(), 2u);
  // A choice on a group row goes with the window's pending changes: Undo
  // takes the entries back.
  TvqInspectorRow* harbour = top->Children.front();
  ASSERT_TRUE(inspector.CommitValue(harbour, "2"));
  EXPECT_EQ(GetAvailabilityTaxGroup(3, kMenuItemsRefNo, 1), 2);
  EXPECT_TRUE(w.Session().Undo());
  EXPECT_EQ(GetAvailabilityTaxGroup(3, kMenuItemsRefNo, 1), 0) << "undone";
  top = inspector.FindRow("TaxDishType");
  ASSERT_NE(top, nullptr);
  inspector.SetFocusedRow(top);
  ASSERT_TRUE(RegroupTaxGroupRows(inspector, 1));
  tvqObjectInspector view(inspector);
  // The row's in-place editor carries the "G" button; a click asks for the grouping.
  int asked = 0;
  context.Dialogs.OnModal(&ShowTaxGroupMenu, [&](const std::vector<std::string>&) -> std::optional<int> {
    ++asked;
    return 0;
  });
  view.setCurrentIndex(view.IndexOf(top, 1));
  view.edit(view.IndexOf(top, 1));
  QApplication::processEvents();
  auto* g = view.findChild<QToolButton*>("btnGroup");
  ASSERT_NE(g, nullptr);
  g->click();
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  top = inspector.FindRow("TaxDishType");
  ASSERT_NE(top, nullptr);
  inspector.SetFocusedRow(top);
  ASSERT_TRUE(RegroupTaxGroupRows(inspector, 1));
  view.resize(420, 360);
  view.expand(view.IndexOf(top, 0));
  view.expand(view.IndexOf(top->Children.front(), 0));
  view.show();
  view.scrollTo(view.IndexOf(top, 0), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TPropEditMenuItemTaxGroup"));
}

}  // namespace
}  // namespace vq::test

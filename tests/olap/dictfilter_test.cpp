// Dictionary filter items: how a choice prints, when it reaches the engine,
// its placeholders and description, its row in the filter dialog, and the
// selection dialog's checks, keys and clicks.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTreeWidget>

#include "enginefake.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/dictfilterform.h"
#include "olap/filters/filterdialog.h"
#include "olap/filters/filteritems.h"
#include "rtl/stringlist.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// A list of names with idents 1, 2, ...
void Fill(TStringList& list, std::initializer_list<const char*> names, int32_t firstIdent = 1) {
  int32_t ident = firstIdent;
  for (const char* name : names) list.AddObject(name, IdentObject(ident++));
}

// A dictionary item whose members are fixed.
template <class Base>
class TListed : public Base {
 public:
  void GetDictItems(TStringList& list) override {
    for (int i = 0; i < Members.Count(); ++i) list.AddObject(Members.Strings(i), Members.Objects(i));
  }
  TStringList Members;
};

TEST(DictFilterItem, SelectionTextShowsUpToFiveNamesAndCountsSixOrMore) {
  struct Case {
    std::initializer_list<const char*> names;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"North"}, "North"},
      {{"A", "B", "C", "D", "E"}, "A, B, C, D, E"},
      {{"A", "B", "C", "D", "E", "F"}, "6 items"},
  };
  for (const Case& c : cases) {
    TStringList list;
    Fill(list, c.names);
    EXPECT_EQ(SelectionText(&list), c.expected);
  }
  EXPECT_EQ(SelectionText(nullptr), "");
}

TEST(DictFilterItem, ApplyFilterSkipsTheEngineOnlyWhenEveryListedMemberIsChosen) {
  TFilterEngineScope engine;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int32_t>> chosen;
    bool applied;
  } cases[] = {
      {"nothing chosen", {}, false},
      {"all three chosen", {{"North", 1}, {"South", 2}, {"West", 3}}, false},
      {"two of three", {{"North", 1}, {"West", 3}}, true},
      // A member that left the dictionary still counts as one: counting
      // would take this for "all" and drop the filter.
      {"a stale entry of equal count", {{"North", 1}, {"South", 2}, {"Gone", 9}}, true},
  };
  for (const Case& c : cases) {
    filterEngine = TFilterEngineFake{};
    TListed<TOLAPDictFilterItem> item;
    item.FFieldName = "REGION";
    Fill(item.Members, {"North", "South", "West"});
    for (auto [name, ident] : c.chosen) item.GetSelectedItems()->AddObject(name, IdentObject(ident));
    item.ApplyFilter();
    EXPECT_EQ(filterEngine.setCalls, c.applied ? 1 : 0) << c.name;
    if (c.applied) {
      EXPECT_EQ(filterEngine.filters["REGION"].substr(0, 5), "North") << c.name;
    }
  }
}

TEST(DictFilterItem, AnEngineRefusalRaisesWithItsText) {
  TFilterEngineScope engine;
  filterEngine.setResult = 1;
  TListed<TOLAPDictFilterItem> item;
  item.FFieldName = "REGION";
  Fill(item.Members, {"North", "South"});
  item.GetSelectedItems()->AddObject("North", IdentObject(1));
  try {
    item.ApplyFilter();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("no such member"), std::string::npos) << e.what();
  }
}

TEST(DictFilterItem, PlaceholdersDescriptionAndClear) {
  tdCubeStruct structure;
  auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dim->FFieldName = "Region";
  dim->FCaption = "Region";
  TOLAPDictFilterItem item;
  item.FFieldName = "Region";
  item.Dim = dim;
  Fill(*item.GetSelectedItems(), {"North", "South"});
  EXPECT_EQ(item.GetDescription(), "Region: North, South");

  // The report's current values win over the stored choice.
  TCubeDimValues values;
  auto* entry = static_cast<TCubeDimValue*>(values.Add());
  entry->FDimName = "Region";
  entry->GetValues()->Add("West");
  item.ReadFilter(&values);
  EXPECT_EQ(item.CurrentValues(), entry->GetValues());
  EXPECT_EQ(item.GetDescription(), "Region: West");
  item.ReadFilter(nullptr);
  EXPECT_EQ(item.CurrentValues(), nullptr);

  item.SetPlaceholders();
  ASSERT_EQ(item.GetSelectedItems()->Count(), 2);
  EXPECT_EQ(item.GetSelectedItems()->Strings(0), "[Region]");
  EXPECT_EQ(item.GetSelectedItems()->Strings(1), "[Region]");
  item.Clear();
  EXPECT_EQ(item.GetSelectedItems()->Count(), 0);
}

TEST(DictFilterItem, RowsOfTheFilterDialog) {
  TFilterItems items;
  auto* many = static_cast<TListed<TOLAPDictFilterItem>*>(items.Add(std::make_unique<TListed<TOLAPDictFilterItem>>()));
  many->FFieldName = "Region";
  Fill(many->Members, {"North", "South", "West"});
  many->GetSelectedItems()->AddObject("South", IdentObject(2));
  auto* lone = static_cast<TListed<TOLAPDictFilterSingleItem>*>(
      items.Add(std::make_unique<TListed<TOLAPDictFilterSingleItem>>()));
  lone->FFieldName = "Server";
  Fill(lone->Members, {"Reporting"}, 7);
  TFilterDialogModel model(items);
  model.Build();

  const auto& row = model.Rows()[0].Controls;
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].Kind, TFilterControlKind::Label);
  EXPECT_EQ(std::tuple(row[0].Left, row[0].Width), std::tuple(4, 110));
  EXPECT_EQ(std::tuple(row[1].Kind, row[1].Left, row[1].Width, row[1].Height, row[1].Text),
            std::tuple(TFilterControlKind::Edit, 114, 199, 19, std::string("South")));
  EXPECT_EQ(std::tuple(row[2].Kind, row[2].Left, row[2].Width, row[2].Height, row[2].Text),
            std::tuple(TFilterControlKind::Button, 313, 20, 19, std::string("...")));

  // A lone member is chosen and cannot be changed; reading stores it with its ident.
  const TFilterControl& list = model.Rows()[1].Controls[1];
  EXPECT_EQ(std::tuple(list.Kind, list.Left, list.Width, list.Text, list.Enabled),
            std::tuple(TFilterControlKind::Combo, 114, 219, std::string("Reporting"), false));
  model.ReadAllControls();
  ASSERT_EQ(lone->GetSelectedItems()->Count(), 1);
  EXPECT_EQ(lone->GetSelectedItems()->Strings(0), "Reporting");
  EXPECT_EQ(ObjectIdent(lone->GetSelectedItems()->Objects(0)), 7);

  // "...": the dialog opens on the members with the choice checked; OK takes its checks.
  std::string caption;
  std::vector<int> images;
  model.EditSelection(0, [&](TOLAPDictFilterModel& dialog) {
    caption = dialog.Caption();
    for (const TDictFilterNode& n : dialog.Nodes()) images.push_back(n.Image);
    dialog.PlusClick();
    return true;
  });
  EXPECT_EQ(caption, "Filter: Region");
  EXPECT_EQ(images, (std::vector<int>{1, 4, 1}));
  EXPECT_EQ(model.Rows()[0].Controls[1].Text, "North, South, West");
  EXPECT_EQ(ObjectIdent(many->GetSelectedItems()->Objects(2)), 3);
  // Cancel leaves the choice.
  model.EditSelection(0, [](TOLAPDictFilterModel& dialog) {
    dialog.MinusClick();
    return false;
  });
  EXPECT_EQ(many->GetSelectedItems()->Count(), 3);
}

std::string Images(const TOLAPDictFilterModel& model) {
  std::string text;
  for (const TDictFilterNode& n : model.Nodes()) text += std::to_string(n.Image) + std::to_string(n.SelectedImage);
  return text;
}

TEST(DictFilterDialog, ChecksKeysAndClicks) {
  TStringList members, chosen;
  Fill(members, {"Borscht", "Cake", "Бублик", "Beer"});
  chosen.Add("Cake");
  TOLAPDictFilterModel model;
  model.Load(members, &chosen);
  EXPECT_EQ(Images(model), "11441111");
  model.Load(members, nullptr);
  EXPECT_EQ(Images(model), "11111111") << "no selected list: nothing checked";

  model.SetCheck(1, TOLAPDictFilterModel::cmCheck);
  model.SetCheck(0, TOLAPDictFilterModel::cmInvert);
  EXPECT_EQ(Images(model), "44441111");
  model.SetCheck(1, TOLAPDictFilterModel::cmUncheck);
  EXPECT_EQ(Images(model), "44111111");
  model.KeyPress('*');
  EXPECT_EQ(Images(model), "11444444");
  model.KeyPress('-');
  EXPECT_EQ(Images(model), "11111111");
  model.KeyPress('+');
  EXPECT_EQ(Images(model), "44444444");
  model.KeyPress('x');
  EXPECT_EQ(Images(model), "44444444");

  // Letters jump to the first member beginning with them; space inverts it.
  model.MinusClick();
  model.KeyDown('C');
  EXPECT_EQ(model.Selected(), 1);
  model.KeyDown('B');
  EXPECT_EQ(model.Selected(), 0);
  model.KeyDown(193);  // Б in code page 1251
  EXPECT_EQ(model.Selected(), 2);
  model.KeyDown('Z');
  model.KeyDown('1');
  EXPECT_EQ(model.Selected(), 2);
  model.KeyDown(' ');
  EXPECT_EQ(Images(model), "11114411");

  // The icon toggles at once; a double click only when the label was pressed.
  struct Click {
    TNodeHit hit;
    bool doubleClick;
    const char* expected;
  } clicks[] = {
      {TNodeHit::Icon, false, "44114411"},
      {TNodeHit::Label, true, "11114411"},
      {TNodeHit::Nowhere, true, "11114411"},
  };
  for (const Click& c : clicks) {
    model.MouseDown(0, c.hit);
    if (c.doubleClick) model.DoubleClick();
    EXPECT_EQ(Images(model), c.expected) << int(c.hit);
  }
  TStringList checked;
  model.CheckedItems(checked);
  ASSERT_EQ(checked.Count(), 1);
  EXPECT_EQ(checked.Strings(0), "Бублик");
  EXPECT_EQ(ObjectIdent(checked.Objects(0)), 3);
}

class DictFilterView : public uitest::GuiFixture {};

TEST_F(DictFilterView, ShowsTheMembersCheckedAsTheModelSays) {
  TStringList members, chosen;
  Fill(members, {"North", "South", "West"});
  chosen.Add("South");
  TOLAPDictFilterModel model("Filter: Region");
  model.Load(members, &chosen);
  std::unique_ptr<QWidget> view = MakeOLAPDictFilterView(model);
  auto* tree = view->findChild<QTreeWidget*>("TreeView");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Checked);
  // The check box stands for the icon: ticking it toggles the member.
  tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(model.Nodes()[2].Image, TOLAPDictFilterModel::kChecked);
  EXPECT_EQ(view->windowTitle().toStdString(), "Filter: Region");
  view->resize(260, 200);
  uitest::SaveScreenshot(*view, "dict_filter");
}

}  // namespace
}  // namespace vq::test

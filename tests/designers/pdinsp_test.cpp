// The layout inspector's assistant: which names it lists in each mode, how
// selections switch the mode, and what a pick arms.
#include "designers/printlayout/pdinsp.h"

#include <algorithm>

#include "inspector/base/objinspector.h"
#include "pdlayout_fixture.h"
#include "print/pdview.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

class ObjInspTest : public PDLayoutFixture {
 protected:
  ObjInspTest() {
    model_.SetPageView(&view_);
    model_.SetPage(page_);
    memo_ = new TPDMemo(band_);
    report_.IVars()->Add("Discount", TPDVarType::vtFloat);
  }
  ~ObjInspTest() override { model_.Inspect(nullptr); }

  // The prefixes of the listed keys, in list order, without repeats.
  std::vector<std::string> Groups() const {
    std::vector<std::string> groups;
    for (const TAssistantEntry& e : model_.Entries()) {
      const std::string prefix = e.Key.substr(0, e.Key.find('_'));
      if (groups.empty() || groups.back() != prefix) groups.push_back(prefix);
    }
    return groups;
  }
  int IndexOf(const std::string& caption) const {
    const auto& entries = model_.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].Caption == caption) return int(i);
    return -1;
  }

  TPDListModel view_;
  TvqInspectorModel grid_{test::CurrentProgramDialogs()};
  TObjInspModel model_{grid_};
  TPDMemo* memo_;
};

TEST_F(ObjInspTest, SelectionsSwitchTheListButNeverBetweenFieldsAndVariables) {
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmDataSets);
  EXPECT_EQ(model_.Title(), "Datasets");
  EXPECT_EQ(Groups(), std::vector<std::string>{"DataSet"});

  model_.Inspect(band_);
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmFields);
  EXPECT_EQ(model_.Title(), "Dataset Fields");
  EXPECT_EQ(Groups(), std::vector<std::string>{"Field"});

  model_.VariablesList();
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmVariables);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Predef", "Var"}));
  model_.Inspect(memo_);
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmVariables) << "no automatic switch to fields";
  model_.FieldsList();
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmFields) << "the command always switches";
  model_.Inspect(page_);
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmDataSets);
}

TEST_F(ObjInspTest, ShowAllListsEveryGroupThatApplies) {
  band_->CalcFields()->AddField(TPDVarType::vtFrac, "Total", "Total");
  model_.ToggleShowAll();
  EXPECT_TRUE(model_.ShowAll());
  EXPECT_EQ(model_.Title(), "Full list");
  EXPECT_EQ(Groups(), (std::vector<std::string>{"DataSet", "Predef", "Var"})) << "no fields with the page";
  model_.Inspect(memo_);
  EXPECT_TRUE(model_.ShowAll()) << "selections keep show-all";
  EXPECT_EQ(Groups(), (std::vector<std::string>{"CalcField", "DataSet", "Field", "Predef", "Var"}));
  model_.ToggleShowAll();
  EXPECT_FALSE(model_.ShowAll());
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmFields);
}

TEST_F(ObjInspTest, FieldsOfABandWithoutDataSetAndHiddenFieldsAreNotListed) {
  auto* loose = new TPDBand(page_);
  auto* looseMemo = new TPDMemo(loose);
  model_.Inspect(looseMemo);
  EXPECT_EQ(model_.ListMode(), TObjInspModel::lmFields);
  EXPECT_TRUE(model_.Entries().empty());

  dishes_->FieldDefs()->GetFieldDef(dishes_->FieldDefs()->IndexOfField("Weight"))->Visible = false;
  band_->CalcFields()->AddField(TPDVarType::vtFrac, "Total", "Total");
  band_->DropDataSet();
  model_.Inspect(band_);
  EXPECT_EQ(IndexOf("Weight"), -1);
  ASSERT_GE(IndexOf("Total"), 0);
  EXPECT_EQ(model_.Entries()[size_t(IndexOf("Total"))].Color, 0xFF0000u);
  ASSERT_GE(IndexOf("Price"), 0);
  EXPECT_EQ(model_.Entries()[size_t(IndexOf("Price"))].Color, 0x008000u);
}

TEST_F(ObjInspTest, APickArmsCreationWithItsName) {
  int armed = 0;
  model_.OnCreationModeChanged = [&] { ++armed; };
  const int pays = IndexOf("Pays");
  ASSERT_GE(pays, 0);
  EXPECT_EQ(model_.Entries()[size_t(pays)].Color, 0x808000u);
  model_.PickEntry(pays);
  EXPECT_TRUE(model_.PickIsDataSet());
  EXPECT_EQ(model_.Pick(), "Pays");
  EXPECT_EQ(view_.UserCursor, 6);
  EXPECT_TRUE(view_.PointCreate());

  model_.Inspect(band_);
  dishes_->FieldDefs()->GetFieldDef(0)->Desc = "what the guest ordered";
  model_.RebuildAssistant();
  model_.PickEntry(IndexOf("Name"));
  EXPECT_FALSE(model_.PickIsDataSet());
  EXPECT_EQ(model_.Pick(), "Name");
  EXPECT_EQ(view_.UserCursor, 5);
  EXPECT_EQ(model_.HelpLine(), "Name: what the guest ordered");

  model_.VariablesList();
  EXPECT_TRUE(model_.Pick().empty()) << "a mode change drops the pick";
  model_.PickEntry(IndexOf("Discount"));
  EXPECT_EQ(model_.Pick(), "Discount");
  EXPECT_EQ(model_.Entries()[size_t(IndexOf("Discount"))].Color, 0x0000FFu);
  EXPECT_EQ(armed, 3);

  model_.EditMode();
  EXPECT_TRUE(model_.Pick().empty());
  EXPECT_EQ(view_.UserCursor, 0);
  EXPECT_FALSE(view_.PointCreate());
}

TEST_F(ObjInspTest, ReadOnlyDisablesTheListsButAPickStillArms) {
  model_.SetReadOnly(true);
  EXPECT_FALSE(model_.ListCommandsEnabled());
  EXPECT_TRUE(grid_.ReadOnly);
  model_.PickEntry(IndexOf("Dishes"));
  EXPECT_EQ(view_.UserCursor, 6);
}

TEST_F(ObjInspTest, BandsHideTheirPositionRows) {
  model_.Inspect(band_);
  EXPECT_EQ(grid_.FindRow("Left"), nullptr);
  EXPECT_NE(grid_.FindRow("DataSetName"), nullptr);
  model_.Inspect(memo_);
  EXPECT_NE(grid_.FindRow("Left"), nullptr);
}

// The panel's rows name the layout's lists as the designer's commands do,
// not by their property names.
TEST_F(ObjInspTest, ThePanelCaptionsTheLayoutsListsByTheirCommandNames) {
  TObjInsp panel(test::CurrentProgramDialogs());
  struct Case {
    TObject* object;
    const char *property, *caption;
  };
  const Case cases[] = {{page_, "IVars", "Variables"},
                        {page_, "RepParams", "Parameters"},
                        {page_, "UnionTables", "Union Tables"},
                        {band_, "DataSetName", "DataSet name"},
                        {band_, "CalcFields", "Computable fields"},
                        {band_, "SortKeys", "Sort keys"},
                        {band_, "GroupFields", "Group"},
                        {memo_, "HideZeros", "Hide zeros"}};
  for (const Case& c : cases) {
    panel.Model().Inspect(c.object);
    const TvqInspectorRow* row = panel.Grid().FindRow(c.property);
    ASSERT_NE(row, nullptr) << c.property;
    EXPECT_EQ(row->Caption, c.caption) << c.property;
  }
  panel.Model().Inspect(nullptr);
}

}  // namespace
}  // namespace vq::test

#include "designers/printlayout/pdbandtypes.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "pdlayout_fixture.h"

namespace vq::test {
namespace {

using BandTypesTest = PDLayoutFixture;

TEST_F(BandTypesTest, BandTypeAllowedFollowsTheContainer) {
  auto* header = new TPDBand(page_);
  header->SetBandType(btPageHeader);
  auto* detail = new TPDBand(band_);
  detail->SetBandType(btDetailData);
  auto* title = new TPDBand(page_);
  title->SetBandType(btReportTitle);
  const std::set<TPDBandType> none;
  struct Case {
    const TPDContainer* Container;
    TPDBandType Type;
    std::optional<std::set<TPDBandType>> Used;
    bool Allowed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {page_, btPageHeader, std::nullopt, false},  // the page already has one
           {page_, btPageFooter, std::nullopt, true},
           {page_, btReportTitle, std::nullopt, false},
           {page_, btPageHeader, none, true},  // the given types count, not the page's
           {page_, btMasterData, std::nullopt, true},
           {page_, btDetailData, std::nullopt, true},
           {page_, btNone, std::nullopt, false},
           {band_, btMasterData, std::nullopt, true},
           {band_, btPageFooter, std::nullopt, false},
           {band_, btDetailData, std::nullopt, true},
           {detail, btMasterData, std::nullopt, false},
           {detail, btReportSummary, std::nullopt, false},
           {detail, btDetailData, std::nullopt, true},
           {header, btMasterData, std::nullopt, false},
       })
    EXPECT_EQ(BandTypeAllowed(c.Type, c.Container, c.Used), c.Allowed)
        << c.Container->Name() << " type " << int(c.Type);

  // The dialog offers title to master data: on this page the first free one
  // is the summary; inside detail data nothing, inside master data only
  // "Virtual Band".
  TBandTypesModel onPage(page_);
  EXPECT_EQ(onPage.Chosen(), btReportSummary);
  ASSERT_EQ(onPage.Entries().size(), 5u);
  EXPECT_FALSE(onPage.Entries()[btPageHeader].Enabled);
  onPage.Choose(btPageHeader);
  EXPECT_EQ(onPage.Chosen(), btReportSummary) << "a disabled type cannot be chosen";
  EXPECT_EQ(TBandTypesModel(detail).Chosen(), btNone);
  TBandTypesModel inMaster(band_);
  EXPECT_EQ(inMaster.Chosen(), btMasterData);
  EXPECT_EQ(inMaster.Entries()[btMasterData].Caption, "Virtual Band");

  context_.Dialogs.OnModal(&ShowBandTypes, [](TBandTypesModel& model) {
    model.Choose(btPageFooter);
    return true;
  });
  EXPECT_EQ(TfmPDBandTypes::ChooseBandType(context_.Dialogs, page_), btPageFooter);
  context_.Dialogs.OnModal(&ShowBandTypes, [](TBandTypesModel&) { return false; });
  EXPECT_EQ(TfmPDBandTypes::ChooseBandType(context_.Dialogs, page_), btNone) << "Cancel";

  TfmPDBandTypes form;
  form.Bind(&onPage);
  ASSERT_EQ(form.Buttons().size(), 5u);
  EXPECT_TRUE(form.Buttons()[btReportSummary]->isChecked());
  EXPECT_FALSE(form.Buttons()[btPageHeader]->isEnabled());
  EXPECT_EQ(form.Buttons()[btPageHeader]->x(), 4);
  EXPECT_EQ(form.Buttons()[btPageFooter]->x(), 154) << "the fourth type starts the second column";
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDBandTypes"));
  form.show();
  QTest::mouseDClick(form.Buttons()[btMasterData], Qt::LeftButton);
  EXPECT_EQ(onPage.Chosen(), btMasterData);
  EXPECT_EQ(form.result(), QDialog::Accepted) << "a double-click presses Ok";
}

TEST_F(BandTypesTest, SortKeysDropLostFieldsAndDescentTouchesOnlyTheSuffix) {
  band_->SortKeys = "Price DESC;Gone;Dish name";
  TSortKeysModel model(*band_);
  ASSERT_TRUE(model.HasDataSet());
  EXPECT_EQ(model.Lists.List(0).Lines, (std::vector<std::string>{"Price desc", "Dish name"}));
  EXPECT_EQ(model.Lists.List(1).Lines, (std::vector<std::string>{"Name", "Price", "Weight", "Quantity", "Dish"}))
      << "a key with a suffix does not hide its field";
  EXPECT_TRUE(model.Descent());
  model.SetDescent(false);
  EXPECT_EQ(model.Lists.List(0).Lines[0], "Price");

  model.Lists.List(0).Selected = 1;
  EXPECT_FALSE(model.Descent());
  model.SetDescent(true);
  EXPECT_EQ(model.Lists.List(0).Lines[1], "Dish name desc");
  model.SetDescent(false);
  EXPECT_EQ(model.Lists.List(0).Lines[1], "Dish name") << "a name with a space keeps its second word";
  model.Lists.List(0).Lines[1] = "Dish description";
  EXPECT_FALSE(model.Descent()) << "a word of the name that begins with desc is no flag";
  model.Lists.List(0).Lines[1] = "Dish name";

  model.Lists.List(1).Selected = 2;
  model.Lists.Move(1);
  model.Lists.Drop(0, 2, 0, 0);  // dragging within the keys exchanges places
  model.Store();
  EXPECT_EQ(band_->SortKeys, "Weight;Dish name;Price");

  TfmPDSort form;
  form.Bind(&model);
  EXPECT_EQ(form.Lists()->Left()->count(), 3);
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDSort"));
}

TEST_F(BandTypesTest, SortKeysConfirmOrCancelAndNeedADataSet) {
  band_->SortKeys = "Name;Gone";
  context_.Dialogs.OnModal(&ShowSortKeys, [](TSortKeysModel& model) {
    model.Lists.MoveAll(1);
    return false;
  });
  EXPECT_FALSE(TfmPDSort::EditSortKeys(context_.Dialogs, *band_));
  EXPECT_EQ(band_->SortKeys, "Name;Gone") << "Cancel leaves the keys (already in shown form)";
  context_.Dialogs.OnModal(&ShowSortKeys, [](TSortKeysModel&) { return true; });
  EXPECT_TRUE(TfmPDSort::EditSortKeys(context_.Dialogs, *band_));
  EXPECT_EQ(band_->SortKeys, "Name") << "the lost key is dropped on OK";

  auto* bare = new TPDBand(page_);
  bare->SortKeys = "Name";
  bool shown = false;
  context_.Dialogs.OnModal(&ShowSortKeys, [&](TSortKeysModel&) { return shown = true; });
  EXPECT_FALSE(TfmPDSort::EditSortKeys(context_.Dialogs, *bare));
  EXPECT_FALSE(shown);
  EXPECT_EQ(bare->SortKeys, "Name");
}

}  // namespace
}  // namespace vq::test

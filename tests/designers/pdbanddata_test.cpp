#include "designers/printlayout/pdbanddata.h"

#include <QListWidget>
#include <QSpinBox>

#include "designers/printlayout/pdformat.h"
#include "pdlayout_fixture.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

using BandDataTest = PDLayoutFixture;

TEST_F(BandDataTest, DataSetChooserReadsAndWritesVirtualCounts) {
  TDataSetChoiceModel model(report_, "Virtual[12]");
  EXPECT_EQ(model.Entries().front(), "[None]");
  EXPECT_EQ(model.Entries()[1], "Virtual");
  EXPECT_EQ(model.Entries().size(), 4u);
  EXPECT_EQ(model.Selected, 1);
  EXPECT_EQ(model.VirtualCount(), 12);
  model.SetVirtualCount(5);
  EXPECT_EQ(model.Result(), "Virtual[5]");
  for (auto [count, held] : std::initializer_list<std::pair<int, int>>{{0, 1}, {1001, 1000}, {-3, 1}, {1000, 1000}}) {
    model.SetVirtualCount(count);
    EXPECT_EQ(model.VirtualCount(), held) << count;
  }
  EXPECT_EQ(TDataSetChoiceModel(report_, "Virtual[x]").VirtualCount(), 1) << "not a number opens at the lowest";

  TfmPDDataSet form;
  TDataSetChoiceModel virtual12(report_, "Virtual[12]");
  form.Bind(&virtual12);
  EXPECT_EQ(form.VirtualEdit()->value(), 12);
  EXPECT_FALSE(form.VirtualEdit()->isHidden());
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDDataSet"));

  std::string name = "Virtual[12]";
  context_.Dialogs.OnModal(&ShowDataSetChoice, [](TDataSetChoiceModel& m) {
    m.SetVirtualCount(5);
    return true;
  });
  EXPECT_TRUE(ChooseDataSet(context_.Dialogs, report_, name));
  EXPECT_EQ(name, "Virtual[5]");
  context_.Dialogs.OnModal(&ShowDataSetChoice, [](TDataSetChoiceModel& m) {
    EXPECT_EQ(m.Result(), m.Entries()[3]) << "the current dataset is selected";
    m.Selected = 0;
    return true;
  });
  name = pays_->Name();
  EXPECT_TRUE(ChooseDataSet(context_.Dialogs, report_, name));
  EXPECT_EQ(name, "") << "the none entry gives the empty name";

  TPDReport bare;
  EXPECT_FALSE(ChooseDataSet(context_.Dialogs, bare, name)) << "no data source, nothing shown";
}

TEST_F(BandDataTest, CategoryOffersNoneFirstAndClearsOnIt) {
  band_->Category = "quantity";
  TCategoryModel model(*band_);
  EXPECT_EQ(band_->Category, GetFieldDefDisplayName(*dishes_->FieldDefs()->GetFieldDef(3)))
      << "a field's name turns into its display name at once";
  EXPECT_EQ(model.Entries.front(), " [None]");
  ASSERT_GE(model.Selected, 1);
  EXPECT_EQ(model.Entries[static_cast<size_t>(model.Selected)], band_->Category);
  TfmPDCateg form;
  form.Bind(&model);
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDCateg"));

  context_.Dialogs.OnModal(&ShowCategory, [](TCategoryModel& m) {
    m.Selected = 0;
    return true;
  });
  EXPECT_TRUE(EditBandCategory(context_.Dialogs, *band_));
  EXPECT_EQ(band_->Category, "");
  auto* bare = new TPDBand(page_);
  EXPECT_FALSE(EditBandCategory(context_.Dialogs, *bare));
}

TEST_F(BandDataTest, GroupingDefaultsWithoutSumsAndForgetsLostFields) {
  // An untyped column holding amounts counts as a sum by its value.
  dishes_->FieldDefs()->AddField(TPDVarType::vtNone, "Amount");
  dishes_->SetRawRecCount(1);
  dishes_->Open();
  dishes_->SetValue(6, VarFromFloat(2.5));
  context_.Dialogs.OnModal(&ShowGrouping, [](TGroupingModel& m) {
    EXPECT_TRUE(m.IsNew());
    EXPECT_EQ(m.Lists.List(1).Lines, (std::vector<std::string>{"Dish", "Dish name", "Name", "Quantity"}));
    EXPECT_EQ(m.Lists.List(0).Lines, (std::vector<std::string>{"Amount", "Price", "Weight"}));
    return false;
  });
  EXPECT_FALSE(EditBandGroups(context_.Dialogs, *band_));
  EXPECT_EQ(band_->GroupFields, "") << "a cancelled new grouping is cleared";

  band_->GroupFields = "Name;Gone;Quantity";
  context_.Dialogs.OnModal(&ShowGrouping, [](TGroupingModel& m) {
    EXPECT_FALSE(m.IsNew());
    EXPECT_EQ(m.Lists.List(1).Lines, (std::vector<std::string>{"Name", "Quantity"}));
    m.Lists.List(0).Selected = 1;  // "Dish"
    m.Group();
    return true;
  });
  EXPECT_TRUE(EditBandGroups(context_.Dialogs, *band_));
  EXPECT_EQ(band_->GroupFields, "Dish;Name;Quantity");

  TGroupingModel model(*band_);
  TfmPDGroup form;
  form.Bind(&model);
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDGroup"));
}

class FormatTest : public PDLayoutFixture {
 protected:
  FormatTest() : saved_(FormatSettings()) {
    // The program's own settings, deliberately unlike any C locale default.
    FormatSettings().ShortDateFormat = "dd-mm-yy";
    FormatSettings().LongDateFormat = "dddd d mmmm yyyy";
    FormatSettings().ShortTimeFormat = "h:nn";
    FormatSettings().LongTimeFormat = "h:nn:ss";
  }
  ~FormatTest() override { FormatSettings() = saved_; }
  TFormatSettings saved_;
  const TDateTime now_ = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0).Value();
};

TEST_F(FormatTest, OpensOnTheFormatsCategoryAndNamesSystemFormatsBack) {
  struct Case {
    const char* Format;
    int Category;
    int Sample;
    const char* Typed;
    const char* Result;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Date", TFormatModel::fcDate, 0, "", "Date"},
           {"LongTime", TFormatModel::fcTime, 1, "", "LongTime"},
           {"ShortTime", TFormatModel::fcTime, 0, "", "Time"},
           {"h:nn:ss", TFormatModel::fcTime, 1, "", "LongTime"},
           {"0.00", TFormatModel::fcNumber, 2, "", "0.00"},
           {"Unsigned", TFormatModel::fcOther, -1, "0.00;0.00", "0.00;0.00"},
           {"###,", TFormatModel::fcOther, -1, "###,", "###,"},
           {"DateTime", TFormatModel::fcOther, -1, "DateTime", "DateTime"},
           {"", TFormatModel::fcNone, -1, "", ""},
       }) {
    TFormatModel model(c.Format, now_);
    EXPECT_EQ(model.Category(), c.Category) << c.Format;
    EXPECT_EQ(model.Sample, c.Sample) << c.Format;
    EXPECT_EQ(model.Typed, c.Typed) << c.Format;
    EXPECT_EQ(model.Result(), c.Result) << c.Format;
  }

  TFormatModel date("Date", now_);
  EXPECT_EQ(date.Samples(), (std::vector<std::string>{"04-03-26", "Wednesday 4 March 2026"}));
  EXPECT_EQ(date.ValueText(), "04-03-26");
  TFormatModel number("###,", now_);
  number.SetCategory(TFormatModel::fcNumber);
  EXPECT_FALSE(number.TypedEnabled());
  EXPECT_EQ(number.Samples()[0], "1235");
  EXPECT_EQ(number.Result(), "###,") << "no sample chosen: the typed text, although the field is disabled";

  TfmFormatEd form;
  form.Bind(&date);
  EXPECT_TRUE(SaveScreenshot(form, "TfmFormatEd"));

  auto* memo = new TPDMemo(band_);
  memo->Format = "Unsigned";
  context_.Dialogs.OnModal(&ShowFormatEd, [](TFormatModel&) { return true; });
  EditMemoFormat(context_.Dialogs, *memo);
  EXPECT_EQ(memo->Format, "0.00;0.00");
}

}  // namespace
}  // namespace vq::test

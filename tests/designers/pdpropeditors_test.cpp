// The layout objects' inspector rows: the values they show, the alignment and
// band-type lists, the section rows hidden by band type, and the calculated
// fields' editor dropping the band's dataset only when confirmed.
#include "designers/printlayout/pdpropeditors.h"

#include "designers/printlayout/pdbanddata.h"
#include "designers/printlayout/pditemdialogs.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "pdlayout_fixture.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

class PDPropEditorsTest : public PDLayoutFixture {
 protected:
  PDPropEditorsTest() {
    RegisterPDPropEditors();
    memo_ = new TPDMemo(band_);
    memo_->SetName("memTitle");
  }
  ~PDPropEditorsTest() override { inspector_.SetInspectedObjects({}); }

  std::string ValueOf(TObject* object, const char* propName) {
    inspector_.SetInspectedObject(object);
    TvqInspectorRow* row = inspector_.FindRow(propName);
    if (row == nullptr) return "<no row " + std::string(propName) + ">";
    inspector_.LoadValue(row);
    return row->Value;
  }
  TvqPropertyEditor* EditorOf(TObject* object, const char* propName) {
    inspector_.SetInspectedObject(object);
    TvqInspectorRow* row = inspector_.FindRow(propName);
    return row ? row->Editor : nullptr;
  }
  std::vector<std::string> ValuesOf(TObject* object, const char* propName) {
    std::vector<std::string> values;
    if (TvqPropertyEditor* editor = EditorOf(object, propName))
      editor->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
    return values;
  }

  TPDMemo* memo_;
  TvqInspectorModel inspector_{test::CurrentProgramDialogs()};
};

TEST_F(PDPropEditorsTest, RowsShowCountsMarksAndTheEmptyText) {
  const std::string none = NoneText();
  EXPECT_EQ(ValueOf(page_, "IVars"), none);
  EXPECT_EQ(ValueOf(band_, "Filter"), none);
  EXPECT_EQ(ValueOf(band_, "Category"), none);
  EXPECT_EQ(ValueOf(band_, "CalcFields"), none);
  EXPECT_EQ(ValueOf(memo_, "Content"), none);
  EXPECT_EQ(ValueOf(report_.GetPage(0), "RepParams"), none);

  report_.IVars()->Add("Total", TPDVarType::vtInteger);
  report_.IVars()->Add("Title", TPDVarType::vtString);
  band_->Filter = "Quantity > 1";
  band_->Category = "Name";
  band_->SortKeys = "Price desc";
  band_->CalcFields()->AddField(TPDVarType::vtFrac, "Sum", "Sum");
  band_->Header()->Colored = true;
  band_->Header()->SetSize(2);
  memo_->Content()->SetText("one\ntwo\nthree");
  band_->Script()->SetText("begin\nend");
  report_.RepParams()->Add()->FieldName = "Dishes.Name";
  report_.UnionTables()->Add();

  const struct {
    TObject* object;
    const char* prop;
    std::string shown;
  } cases[] = {
      {page_, "IVars", "2 - items"},
      {band_, "Filter", "[Script]"},  // never the filter's own text
      {band_, "Category", "Name"},
      {band_, "SortKeys", "Price desc"},
      {band_, "DataSetName", "Dishes"},
      {band_, "GroupFields", none},
      {band_, "CalcFields", "[1] items"},
      {band_, "Header", "Colored, Size = 2"},
      {band_, "Script", "[Script] -2 lines"},
      {band_, "BeforeStart", none},
      {memo_, "Content", "[Content] -3 lines"},
      {memo_, "Script", none},
      {memo_, "Alignment", "Left align"},
      {band_, "BandType", "Virtual Band"},
      {&report_, "RepParams", "[1] items"},
      {&report_, "UnionTables", "[1] items"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.object, c.prop), c.shown) << c.prop;
}

TEST_F(PDPropEditorsTest, AlignmentListsItsNamesAndFallsBackToTheEnumeration) {
  EXPECT_EQ(ValuesOf(memo_, "Alignment"), (std::vector<std::string>{"Left align", "Right align", "Center align"}));
  TvqPropertyEditor* editor = EditorOf(memo_, "Alignment");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetAttribute(paValueList));
  EXPECT_FALSE(editor->GetAttribute(paSortList)) << "the list keeps left, right, centre";
  EXPECT_FALSE(editor->GetAttribute(paDialog));
  editor->SetValue("Center align");
  EXPECT_EQ(memo_->Alignment, taCenter);
  editor->SetValue("taRightJustify");
  EXPECT_EQ(memo_->Alignment, taRightJustify);
  EXPECT_THROW(editor->SetValue("Justified"), Exception);
  EXPECT_EQ(memo_->Alignment, taRightJustify);
}

TEST_F(PDPropEditorsTest, BandTypeOffersWhatTheRuleAllowsBesideTheOtherBands) {
  auto* title = new TPDBand(page_);
  title->SetBandType(btReportTitle);
  // The only title of the page keeps its own type among the offers.
  EXPECT_EQ(ValuesOf(title, "BandType"), (std::vector<std::string>{"Report Title", "Report Summary", "Page Header",
                                                                   "Page Footer", "Virtual Band", "Detail Data"}));
  // A second band on that page cannot become a title; inside a master band
  // only master and detail data stand.
  EXPECT_EQ(ValuesOf(band_, "BandType"),
            (std::vector<std::string>{"Report Summary", "Page Header", "Page Footer", "Virtual Band", "Detail Data"}));
  auto* inner = new TPDBand(band_);
  inner->SetBandType(btDetailData);
  EXPECT_EQ(ValuesOf(inner, "BandType"), (std::vector<std::string>{"Virtual Band", "Detail Data"}));

  TvqPropertyEditor* editor = EditorOf(inner, "BandType");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetAttribute(paReadOnly));
  editor->SetValue("Virtual Band");
  EXPECT_EQ(inner->BandType(), btMasterData);
}

TEST_F(PDPropEditorsTest, SectionRowsThatDoNotApplyToTheBandTypeAreHidden) {
  const struct {
    TPDBandType type;
    bool header, body, footer;  // hidden
  } cases[] = {
      {btReportTitle, false, true, true}, {btPageHeader, false, true, true},   {btReportSummary, true, true, false},
      {btPageFooter, true, true, false},  {btMasterData, false, false, false}, {btDetailData, false, false, false},
      {btNone, false, false, false},
  };
  auto* band = new TPDBand(page_);
  for (const auto& c : cases) {
    band->SetBandType(c.type);
    for (auto [name, hidden] : {std::pair{"Header", c.header}, {"Body", c.body}, {"Footer", c.footer}}) {
      TvqPropertyEditor* editor = EditorOf(band, name);
      ASSERT_NE(editor, nullptr) << name;
      EXPECT_EQ(editor->GetAttribute(paHidden), hidden) << name << " of type " << int(c.type);
      inspector_.SetInspectedObjects({});
    }
  }
}

class FakeRebuilds : public TPDInspectorRebuilds {
 public:
  void RebuildRows() override { ++rows; }
  void RebuildAssistant() override { ++assistant; }
  int rows = 0, assistant = 0;
};

TEST_F(PDPropEditorsTest, CalculatedFieldsDropTheBandDatasetOnlyWhenConfirmed) {
  FakeRebuilds designer;
  ActivePDInspector() = &designer;
  ScopeExit reset([] { ActivePDInspector() = nullptr; });
  TPDDataSet* before = band_->GetDataSet();
  ASSERT_NE(before, nullptr);

  context_.Dialogs.OnModal(&ShowCollEd, [](TCollEdModel& model) {
    EXPECT_EQ(model.Caption(), "Computable fields");
    return false;  // Esc
  });
  TEditInfo info;
  EditorOf(band_, "CalcFields")->ButtonClick(info);
  EXPECT_EQ(band_->GetDataSet(), before) << "Esc keeps the resolved dataset";
  EXPECT_EQ(designer.assistant, 0);

  context_.Dialogs.OnModal(&ShowCollEd, [](TCollEdModel&) { return true; });
  EditorOf(band_, "CalcFields")->ButtonClick(info);
  EXPECT_EQ(designer.assistant, 1) << "the designer's assistant lists the new fields";
}

TEST_F(PDPropEditorsTest, VariablesOpenTheCollectionEditorOnThePage) {
  std::string caption;
  context_.Dialogs.OnModal(&ShowCollEd, [&](TCollEdModel& model) {
    caption = model.Caption();
    EXPECT_EQ(model.Collection(), report_.IVars());
    return true;
  });
  TEditInfo info;
  TvqPropertyEditor* editor = EditorOf(page_, "IVars");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetAttribute(paDialog));
  EXPECT_FALSE(editor->GetAttribute(paSubProperties));
  editor->ButtonClick(info);
  EXPECT_EQ(caption, "Global Variables");
}

}  // namespace
}  // namespace vq::test

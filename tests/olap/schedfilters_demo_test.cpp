// A scheduled report's filter row on the demo chain: the OLAP report's
// filter dialog runs, and OK keeps the report's statement with the period
// as parameters and the period itself; a cancel keeps nothing.
#include <gtest/gtest.h>

#include <string>

#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsitem.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/editors/schedfilters.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/repbuildersql.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/demo/demodata.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class ScheduledReportFiltersDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    SetCubeBufferPath(temp_.File("cubes") + "/");
    RefServerName = TDemoLogin::kServer;
    InitCubeEngineBinding();
    InstallCubeEngine();
    savedParams_.Assign(&OLAPRepParams());
    RegisterSqlReportBuilder([] { return TSqlReportSettings{}; });
    RegisterScheduledReportFilterEditor();
  }
  void TearDown() override {
    RegisterOlapReportBuilder(rtFR4, nullptr);
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    OLAPRepParams().Assign(&savedParams_);
    SetCubeBufferPath("Cubes/");
    chain_.Stop();
  }

  // The demo's report by SQL with filter fields (in that order) and the
  // sale date as a dimension outside the table.
  static void AddFilterFields(const std::string& fields) {
    auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, kDemoSqlReport, true));
    std::string layout = definition->GetLayout();
    const size_t facts = layout.find("  CubeStruct.Facts = <");
    ASSERT_NE(facts, std::string::npos) << layout;
    layout.insert(facts, "  FilterFields.Strings = (\n" + fields + ")\n");
    const size_t dimsEnd = layout.find("end>\n  CubeStruct.vDrillDown");
    ASSERT_NE(dimsEnd, std::string::npos) << layout;
    layout.replace(dimsEnd, 4,
                   "end\n    item\n      FieldName = 'SALEDATE'\n      Caption = 'Sale date'\n"
                   "      DimAxis = daOutDim\n      FieldType = oftDateTime\n    end>");
    definition->BeginEdit();
    definition->SetLayout(layout);
    definition->Post();
  }
  static TScheduledReport* NewScheduledReport(int32_t olapReport) {
    TReferentCollection* reports = GetCollectionByRefNo(kScheduledReportsRefNo, true, true);
    auto* report = ObjectAs<TScheduledReport>(static_cast<TObject*>(reports->CreateNewItem(0)));
    report->FScheduledReport = TLinkToOLAPReport(olapReport);
    return report;
  }
  static std::unique_ptr<TvqPropertyEditor> FilterRow(const std::vector<TObject*>& reports) {
    const TPropInfo* prop = reports.front()->ClassType()->FindProperty("FilterDataValue");
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, reports.front());
    EXPECT_NE(cls, nullptr);
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(reports.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < reports.size(); ++i) editor->SetPropEntry(int(i), reports[i], prop);
    return editor;
  }
  // The dialog's answer: OK after setting the date-time filter to October,
  // or cancel; counts its runs.
  void AnswerDialog(bool ok) {
    context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [this, ok](TSettingsFormModel& model) {
      ++dialogs_;
      auto& settings = static_cast<TOLAPReportFilterSettings&>(model.Item());
      TFilterItems* items = settings.FilterItems();
      for (int32_t i = 0; items != nullptr && i < items->Count(); ++i)
        if (auto* period = ObjectAs<TDateTimeFilterItem>(items->FilterItem(i))) {
          period->FStartDateTime = EncodeDate(2026, 10, 1);
          period->FEndDateTime = EncodeDate(2026, 10, 31);
        }
      return ok;
    });
  }

  TTempFolder temp_{"vqschedfilters"};
  test::TScriptedContext context_;
  TDemoLogin chain_;
  TOLAPRepParams savedParams_;
  int dialogs_ = 0;
};

TEST_F(ScheduledReportFiltersDemo, OkKeepsTheStatementWithThePeriodAsParametersAndThePeriod) {
  ASSERT_NO_FATAL_FAILURE(AddFilterFields("    'RESTAURANT'\n    'SALEDATE'"));
  TScheduledReport* report = NewScheduledReport(kDemoSqlReport);
  auto row = FilterRow({report});
  ASSERT_STREQ(row->EditorClassName(), "TPropEditScheduledReportFilters");
  std::string text;
  row->GetValueText(text);
  EXPECT_EQ(text, "[Double-Click to Open]");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_TRUE(row->GetAttribute(paReadOnly));
  EXPECT_FALSE(row->GetAttribute(paMultiSelect));

  // Cancelled: nothing is kept.
  AnswerDialog(false);
  TEditInfo info;
  row->ButtonClick(info);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(report->FFiltWhereClause.Value(), "");
  EXPECT_EQ(report->FFilterDateFrom, TDateTime(0));

  AnswerDialog(true);
  row->ButtonClick(info);
  EXPECT_EQ(dialogs_, 2);
  const std::string clause = report->FFiltWhereClause.Value();
  EXPECT_NE(clause.find(":DateFrom"), std::string::npos) << clause;
  EXPECT_NE(clause.find(":DateTo"), std::string::npos) << clause;
  EXPECT_NE(clause.find("SELECT"), std::string::npos) << clause;
  EXPECT_EQ(report->FFilterDateFrom, EncodeDate(2026, 10, 1));
  EXPECT_EQ(report->FFilterDateTill, EncodeDate(2026, 10, 31));
}

TEST_F(ScheduledReportFiltersDemo, APeriodFollowedByAnotherFilterKeepsOnlyTheStatement) {
  ASSERT_NO_FATAL_FAILURE(AddFilterFields("    'SALEDATE'\n    'RESTAURANT'"));
  TScheduledReport* report = NewScheduledReport(kDemoSqlReport);
  AnswerDialog(true);
  ASSERT_TRUE(EditScheduledReportFilters(*report, kDemoReportServer, context_.Dialogs));
  EXPECT_NE(report->FFiltWhereClause.Value().find(":DateFrom"), std::string::npos);
  EXPECT_EQ(report->FFilterDateFrom, TDateTime(0));
  EXPECT_EQ(report->FFilterDateTill, TDateTime(0));
}

TEST_F(ScheduledReportFiltersDemo, RefusalsAndReportsWithoutAnOlapReport) {
  TScheduledReport* none = NewScheduledReport(0);
  TScheduledReport* printed = NewScheduledReport(kDemoSqlReport);
  TScheduledReport* pivot = NewScheduledReport(kDemoFirstReport);
  AnswerDialog(true);
  // No OLAP report: nothing happens.
  EXPECT_FALSE(EditScheduledReportFilters(*none, kDemoReportServer, context_.Dialogs));
  // One report at a time.
  auto both = FilterRow({none, printed});
  TEditInfo info;
  try {
    both->ButtonClick(info);
    ADD_FAILURE() << "two reports were edited";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TPropEditScheduledReportFilters.internalEditValue: single instance editing supported only");
  }
  // A report that is not printed by SQL has no statement to keep.
  try {
    EditScheduledReportFilters(*pivot, kDemoReportServer, context_.Dialogs);
    ADD_FAILURE() << "a report of another kind was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TPropEditScheduledReportFilters.internalEditValue: usupported report kind");
  }
  EXPECT_EQ(pivot->FFiltWhereClause.Value(), "");
}

}  // namespace
}  // namespace vq::test

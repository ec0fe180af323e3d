// The report builders on the demo chain with its reporting database: the
// demo's report by SQL generates its statement over the cube's view, has
// the reference server run it (the cube's script first), and prints the
// groups and sums the reporting database's own GROUP BY gives, to PDF and
// PNG; the Reports menu's way (the report window's builder) shows the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/system/servercalls.h"
#include "domain/olap/olapitems.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/filters/filteritems.h"
#include "olap/report/cubedesignerform.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/olaprepprm.h"
#include "olap/report/olapwindow.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/repbuildersql.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "print/qt/graphpaint.h"
#include "print/qt/graphpreview.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/demo/demodata.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class ReportBuildersDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    SetCubeBufferPath(temp_.File("cubes") + "/");
    RefServerName = TDemoLogin::kServer;
    InitCubeEngineBinding();
    InstallCubeEngine();
    savedParams_.Assign(&OLAPRepParams());
    RegisterSqlReportBuilder([] { return TSqlReportSettings{}; });
  }
  void TearDown() override {
    RegisterOlapReportBuilder(rtFR4, nullptr);
    // The reports ended with the test: the engine they loaded goes too.
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    OLAPRepParams().Assign(&savedParams_);
    SetCubeBufferPath("Cubes/");
    chain_.Stop();
  }

  TTempFolder temp_{"vqreportbuilders"};
  TDemoLogin chain_;
  TOLAPRepParams savedParams_;
};

// The server's calls of a builder, each passed on to the server.
class TRecordingSqlBuilder : public Tfr4RepBuilder {
 public:
  using Tfr4RepBuilder::Tfr4RepBuilder;
  std::vector<std::pair<std::string, std::string>> Calls;  // mode, text

 protected:
  TMemoryTable RunOnServer(const std::string& text, const std::string& mode) override {
    Calls.emplace_back(mode, text);
    return Tfr4RepBuilder::RunOnServer(text, mode);
  }
};

// Restaurant, month, sales and quantity as the reporting database groups them.
std::vector<std::vector<std::string>> DatabaseGroups() {
  TMemoryTable rows = SQLExecOnServer(
      ProgramServerCalls(), TDemoLogin::kServer,
      "select restaurant, extract(month from saledate), sum(summa), sum(qnt) from sales group by 1, 2 order by 1, 2",
      "0");
  std::vector<std::vector<std::string>> out;
  for (rows.First(); rows.Next();) {
    out.emplace_back();
    for (int32_t f = 0; f < 4; ++f) out.back().push_back(rows.Value(f).AsString());
  }
  return out;
}

std::string Money(double value) { return Format("%2.2n", {value}, FormatSettings()); }

std::string PdfText(const TGraphReport& document, const std::string& folder) {
  const std::string pdf = folder + "/report.pdf", txt = folder + "/report.txt";
  SaveGraphPdf(document.Prepared(), pdf);
  if (std::system(("pdftotext -layout " + pdf + " " + txt).c_str()) != 0) return "(pdftotext failed)";
  std::ifstream in(txt);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ReportBuildersDemo, TheReportBySqlPrintsTheDatabasesGroupsAndSums) {
  auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, kDemoSqlReport, true));
  ASSERT_NE(definition, nullptr);
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kDemoFirstCube, true));
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report.SetReport(definition);
  ASSERT_EQ(report.GetRepParams()->FGenerateReportType, rtFR4);
  ASSERT_EQ(report.GetRepParams()->FGroupCount, 1) << "the stored layout without a document loads";
  OLAPRepParams().Assign(report.GetRepParams());
  auto host = MakeSqlReportHost(report, [] { return TSqlReportSettings{}; });
  TRecordingSqlBuilder builder(*host, ProgramServerCalls());
  builder.Build();
  const TGraphReport* shown = nullptr;
  builder.OnShow = [&shown](TGraphReport& document) { shown = &document; };
  builder.ShowReport();
  ASSERT_NE(shown, nullptr) << builder.LastError;

  // The cube's script runs first, then the statement, upper-cased under the
  // driver's prefix, with the report's period columns.
  ASSERT_EQ(builder.Calls.size(), 2u);
  EXPECT_EQ(builder.Calls[0].first, "1");
  EXPECT_EQ(builder.Calls[0].second, cube->GetSQLScript());
  EXPECT_EQ(builder.Calls[1].first, "0");
  EXPECT_EQ(builder.Calls[1].second.rfind("--", 0), 0u);
  EXPECT_NE(builder.Calls[1].second.find("SELECT '00.00.00 00:00:00' AS VQSTARTDATETIME"), std::string::npos)
      << builder.Calls[1].second;
  EXPECT_EQ(builder.Calls[1].second, UpperCase(builder.Calls[1].second));

  const auto groups = DatabaseGroups();
  ASSERT_EQ(groups.size(), 6u) << "two restaurants, three months";
  const std::string text = PdfText(*shown, temp_.Path());
  double total = 0, quantity = 0;
  std::map<std::string, std::pair<double, double>> byRestaurant;
  size_t at = 0;
  for (const auto& row : groups) {
    const double sum = std::stod(row[2]), qnt = std::stod(row[3]);
    total += sum;
    quantity += qnt;
    byRestaurant[row[0]].first += sum;
    byRestaurant[row[0]].second += qnt;
    // Each month's row in the order of the statement.
    const size_t found = text.find(Money(sum), at);
    EXPECT_NE(found, std::string::npos) << row[0] << " " << row[1] << " " << Money(sum) << " in\n" << text;
    if (found != std::string::npos) at = found;
  }
  for (const auto& [restaurant, sums] : byRestaurant) {
    EXPECT_NE(text.find(restaurant), std::string::npos) << restaurant << " in\n" << text;
    EXPECT_NE(text.find(Money(sums.first)), std::string::npos) << restaurant << " total";
    EXPECT_NE(text.find(Money(sums.second)), std::string::npos) << restaurant << " quantity";
  }
  EXPECT_NE(text.find(Money(total)), std::string::npos) << "grand total in\n" << text;
  EXPECT_NE(text.find(Money(quantity)), std::string::npos);
  EXPECT_NE(text.find("Sales by restaurant and month"), std::string::npos) << "the title";
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(GraphPageImage(shown->Prepared().at(0)).save("screenshots/sql_report.png"));

  // The statement as the scheduled reports keep it, and the web copy that
  // carries it.
  const std::string sql = builder.GetReportSQL(true);
  EXPECT_EQ(sql.rfind("SELECT", 0), 0u) << sql;
  EXPECT_NE(sql.find("vvq7CubeView1"), std::string::npos) << "not upper-cased: " << sql;
  EXPECT_EQ(sql.find("VQStartDateTime"), std::string::npos);
  builder.Calls.clear();
  const std::string web = builder.GetWebReportData();
  ASSERT_EQ(builder.Calls.size(), 2u);
  EXPECT_EQ(builder.Calls[1].first, "2") << "run without fetching";
  TGraphReport copy;
  copy.LoadFromText(web);
  ASSERT_EQ(copy.Pages.size(), 2u);
  EXPECT_EQ(copy.Pages[0]->Name, "Data");
  TGraphObject* query = copy.FindObject("ReportSource");
  ASSERT_NE(query, nullptr);
  EXPECT_STREQ(query->ClassName(), "TGraphQuery");
  EXPECT_EQ(GraphUnquotedText(query->Extra.at("SQL")), builder.SQLText);
  EXPECT_EQ(query->Extra.at("CommandTimeout"), "30");
}

TEST_F(ReportBuildersDemo, ReportsBySqlOfTheOtherCubesPrintTheirGroupsAndRunOneStatement) {
  const struct {
    int32_t cube;
    std::vector<const char*> rows;
    std::vector<const char*> facts;
    int32_t groupCount;
    const char* groupBy;  // the rows' values, then the facts' sums
  } cases[] = {
      {kDemoFirstCube + 1,
       {"RESTAURANT", "WAITER"},
       {"SUMMA"},
       1,
       "select restaurant, waiter, sum(summa) from sales group by 1, 2 order by 1, 2"},
      {kDemoFirstCube + 2,
       {"RESTAURANT"},
       {"SUMMA", "QNT"},
       0,
       "select restaurant, sum(summa), sum(qnt) from sales group by 1 order by 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cube);
    TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
    report.SetCube(ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, c.cube, true)));
    // The cube's structure with only the case's fields in the table.
    tdCubeStruct& structure = *report.GetCubeStruct();
    for (int i = 0; i < structure.Dims()->Count(); ++i) structure.Dims()->Field(i)->FDimAxis = daOutDim;
    for (int i = 0; i < structure.Facts()->Count(); ++i) structure.Facts()->Field(i)->FVisible = false;
    int32_t position = 0;
    for (const char* name : c.rows) {
      const int index = structure.Dims()->IndexOfName(name);
      ASSERT_GE(index, 0) << name;
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Field(index));
      dim->FCaption = name;
      dim->FDimAxis = daVertDim;
      dim->FPosition = position++;
      dim->FDimFlags = tdDimFlags{dfTotal};
    }
    for (const char* name : c.facts) {
      const int index = structure.Facts()->IndexOfName(name);
      ASSERT_GE(index, 0) << name;
      structure.Facts()->Field(index)->FCaption = name;
      structure.Facts()->Field(index)->FVisible = true;
      structure.Facts()->Field(index)->FPosition = position++;
    }
    structure.FvDrillDown = int32_t(c.rows.size());
    report.GetRepParams()->FGenerateReportType = rtFR4;
    report.GetRepParams()->FGroupCount = c.groupCount;
    report.GetRepParams()->FReportTitle = "By SQL";
    report.GetRepParams()->FColWidth = 160;  // a restaurant's name on one line
    OLAPRepParams().Assign(report.GetRepParams());
    auto host = MakeSqlReportHost(report, [] { return TSqlReportSettings{}; });
    TRecordingSqlBuilder builder(*host, ProgramServerCalls());
    builder.Build();
    const TGraphReport* shown = nullptr;
    builder.OnShow = [&shown](TGraphReport& document) { shown = &document; };
    builder.ShowReport();
    ASSERT_NE(shown, nullptr) << builder.LastError;
    ASSERT_EQ(builder.Calls.size(), 1u) << "no script: the statement alone";
    EXPECT_EQ(builder.Calls[0].first, "0");

    TMemoryTable rows = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, c.groupBy, "0");
    const std::string text = PdfText(*shown, temp_.Path());
    const size_t values = c.rows.size();
    std::vector<double> totals(c.facts.size());
    size_t at = 0;
    for (rows.First(); rows.Next();) {
      for (size_t v = 0; v < values; ++v) {
        const std::string value = rows.Value(int32_t(v)).AsString();
        EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
      }
      for (size_t f = 0; f < c.facts.size(); ++f) {
        const double sum = rows.Value(int32_t(values + f)).AsDouble();
        totals[f] += sum;
        const size_t found = text.find(Money(sum), at);
        EXPECT_NE(found, std::string::npos) << Money(sum) << " in\n" << text;
        if (found != std::string::npos && f == 0) at = found;
      }
    }
    for (double total : totals) EXPECT_NE(text.find(Money(total)), std::string::npos) << "total in\n" << text;
  }
}

TEST_F(ReportBuildersDemo, ADateFilterNarrowsTheRowsAndNamesTheReportsPeriod) {
  auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, kDemoSqlReport, true));
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report.SetReport(definition);
  // The sale date outside the table, as the cube's structure has it.
  const int dateIndex = report.GetCubeStruct()->Dims()->IndexOfName("SALEDATE");
  ASSERT_GE(dateIndex, 0);
  auto* date = static_cast<tdCubeDim*>(report.GetCubeStruct()->Dims()->Field(dateIndex));
  EXPECT_EQ(date->FFieldType, oftDateTime);
  EXPECT_EQ(date->FDimAxis, daOutDim);
  auto* october = static_cast<TDateFilterItem*>(report.FilterItems()->Add(std::make_unique<TDateFilterItem>()));
  october->FFieldName = "SALEDATE";
  october->Dim = date;
  october->FStartDate = EncodeDate(2026, 10, 1);
  october->FEndDate = EncodeDate(2026, 10, 31);
  OLAPRepParams().Assign(report.GetRepParams());
  auto host = MakeSqlReportHost(report, [] { return TSqlReportSettings{}; });
  TRecordingSqlBuilder builder(*host, ProgramServerCalls());
  builder.Build();
  TMemoryTable* rows = builder.GetData(true, true);
  ASSERT_NE(rows, nullptr) << builder.LastError;
  const std::string from = DateTimeToStr(october->FStartDate, FormatSettings());
  EXPECT_NE(builder.SQLText.find(UpperCase("SELECT '" + from + "' AS VQStartDateTime, '")), std::string::npos)
      << builder.SQLText;
  auto field = [rows](const char* name) {
    for (size_t f = 0; f < rows->FieldDefs().size(); ++f)
      if (SameText(rows->FieldDefs()[f].Name, name)) return int32_t(f);
    return int32_t(-1);
  };
  ASSERT_GE(field("SALEDATE_3"), 0);
  ASSERT_GE(field("VQSTARTDATETIME"), 0);
  int32_t count = 0;
  for (rows->First(); rows->Next(); ++count) {
    EXPECT_EQ(rows->Value(field("SALEDATE_3")).AsInteger(), 10) << "October only";
    EXPECT_EQ(rows->Value(field("VQSTARTDATETIME")).AsString(), UpperCase(from));
  }
  EXPECT_EQ(count, 2) << "one row a restaurant";

  // The scheduled reports' form of the statement: the period as parameters,
  // for the time of the call only.
  const std::string scheduled = builder.GetReportSQL(true);
  EXPECT_NE(scheduled.find(":DateFrom"), std::string::npos) << scheduled;
  EXPECT_NE(scheduled.find(":DateTo"), std::string::npos) << scheduled;
  EXPECT_EQ(october->FStartParameter, "");
  EXPECT_EQ(october->FEndParameter, "");
  EXPECT_EQ(builder.GetReportSQL(false).find(":DateFrom"), std::string::npos);
}

TEST_F(ReportBuildersDemo, TheReportWindowPreviewsTheReportBySql) {
  std::vector<std::string> previews;
  TScriptedContext context;
  context.Dialogs.OnModal(&ShowGraphPreview, [&previews](const TGraphReport& document) -> QWidget* {
    previews.push_back(document.ExportText());
    return nullptr;
  });
  auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, kDemoSqlReport, true));
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report.SetReport(definition);
  report.BuildReport(false);
  ASSERT_EQ(previews.size(), 1u);
  const auto groups = DatabaseGroups();
  ASSERT_FALSE(groups.empty());
  EXPECT_NE(previews[0].find(groups[0][0]), std::string::npos) << previews[0];
  EXPECT_NE(previews[0].find(Money(std::stod(groups[0][2]))), std::string::npos) << previews[0];
}

// The report by SQL, opened from its layout row, is designed from its cube
// window: the parameters come first (its layout is made from the pivot), the
// page view shows the layout made over the reporting database's rows, and
// closing it keeps the layout with the report.
TEST_F(ReportBuildersDemo, TheReportBySqlIsDesignedFromItsCubeWindowAndKeepsItsLayout) {
  TScriptedContext context;
  InstallCubeWindow();
  ScopeExit uninstall([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow") w->close();
    QApplication::processEvents();
    CubeWindowHook.Reset();
  });
  std::vector<bool> filterRows;
  context.Dialogs.OnModal(&ShowRepParamsDialog, [&filterRows](TRepParamsModel& model) {
    filterRows.push_back(model.ReportFiltersVisible());
    return true;
  });
  // The designer's own window, as the program shows it: its page holds the
  // layout's body band; the user closes it.
  context.Dialogs.ShowWindow(&RunSqlReportDesigner);
  std::vector<std::string> pages;
  QTimer close;
  close.setInterval(20);
  QObject::connect(&close, &QTimer::timeout, [&pages] {
    QWidget* designer = QApplication::activeModalWidget();
    if (designer == nullptr) return;
    if (designer->objectName() == "SqlReportDesigner") {
      uitest::SaveScreenshot(*designer, "sql_report_designer");
      pages.push_back(designer->windowTitle().toStdString());
    }
    designer->close();
  });
  auto* definition = ObjectAs<Tvq7OlapReport>(FindItemByRefNo(kOlapReportsRefNo, kDemoSqlReport, true));
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->GetLayout().find("FRData"), std::string::npos) << "the demo keeps no printed layout yet";
  OpenOlapReportLayout(ProgramDialogs(), definition);
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CubeWindow" && w->isVisible()) window = w;
  ASSERT_NE(window, nullptr);
  auto* design = window->findChild<QPushButton*>("Design");
  ASSERT_NE(design, nullptr);
  close.start();
  design->click();
  close.stop();
  EXPECT_EQ(filterRows, std::vector<bool>{true}) << "the parameters with the report's filters";
  EXPECT_EQ(pages, std::vector<std::string>{"Sales by restaurant and month"}) << "the designer showed";
  EXPECT_TRUE(context.Dialogs.MessageTexts().empty()) << context.Dialogs.MessageTexts().front();
  // Closing the designer saved the report: its layout now holds the document.
  const std::string kept = definition->GetLayout();
  EXPECT_NE(kept.find("FRData"), std::string::npos);
  EXPECT_NE(kept.find("Table_Body"), std::string::npos);
}

TEST_F(ReportBuildersDemo, ReportsByTreeOfTheThreeCubesPrintTheDatabasesGroupsAndSums) {
  // The Reports menu's way to a report by tree: the registered builder, the
  // cube's data from the engine, the program's preview.
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  RegisterGraphReportBuilder();
  std::vector<std::string> texts;
  TScriptedContext context;
  context.Dialogs.OnModal(&ShowGraphPreview, [this, &texts](const TGraphReport& document) -> QWidget* {
    texts.push_back(PdfText(document, temp_.Path()));
    std::filesystem::create_directories("screenshots");
    if (texts.size() == 1) GraphPageImage(document.Prepared().at(0)).save("screenshots/tree_report.png");
    return nullptr;
  });
  ScopeExit reset([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  const struct {
    int32_t cube;
    std::vector<const char*> rows;
    std::vector<const char*> facts;
    const char* groupBy;  // the rows' values, then the facts' sums
  } cases[] = {
      {kDemoFirstCube,
       {"RESTAURANT", "DISH"},
       {"SUMMA", "QNT"},
       "select restaurant, dish, sum(summa), sum(qnt) from sales group by 1, 2 order by 1, 2"},
      {kDemoFirstCube + 1,
       {"RESTAURANT", "WAITER"},
       {"SUMMA"},
       "select restaurant, waiter, sum(summa) from sales group by 1, 2 order by 1, 2"},
      {kDemoFirstCube + 2,
       {"RESTAURANT"},
       {"SUMMA", "QNT"},
       "select restaurant, sum(summa), sum(qnt) from sales group by 1 order by 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cube);
    texts.clear();
    TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
    report.SetCube(ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, c.cube, true)));
    tdCubeStruct& structure = *report.GetCubeStruct();
    for (int i = 0; i < structure.Dims()->Count(); ++i) structure.Dims()->Field(i)->FDimAxis = daOutDim;
    for (int i = 0; i < structure.Facts()->Count(); ++i) structure.Facts()->Field(i)->FVisible = false;
    int32_t position = 0;
    for (const char* name : c.rows) {
      const int index = structure.Dims()->IndexOfName(name);
      ASSERT_GE(index, 0) << name;
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Field(index));
      dim->FDimAxis = daVertDim;
      dim->FPosition = position++;
      dim->FDimFlags = tdDimFlags{dfTotal};
    }
    for (const char* name : c.facts) {
      const int index = structure.Facts()->IndexOfName(name);
      ASSERT_GE(index, 0) << name;
      structure.Facts()->Field(index)->FVisible = true;
      structure.Facts()->Field(index)->FPosition = position++;
    }
    structure.FvDrillDown = int32_t(c.rows.size());
    report.GetRepParams()->FGenerateReportType = rtFR2;
    report.GetRepParams()->FReportTitle = "By tree";
    report.GetRepParams()->FGroupCount = int32_t(c.rows.size()) - 1;  // sub-totals by the first row field
    report.GetRepParams()->FColWidth = 240;                           // a dish's name on one line
    report.BuildReport(false);
    ASSERT_EQ(texts.size(), 1u) << "one preview";
    const std::string& text = texts[0];

    TMemoryTable rows = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, c.groupBy, "0");
    const size_t values = c.rows.size();
    std::vector<double> totals(c.facts.size());
    std::map<std::string, double> byFirst;  // the first row field's group sums
    int32_t count = 0;
    size_t at = 0;
    for (rows.First(); rows.Next(); ++count) {
      for (size_t v = 0; v < values; ++v) {
        const std::string value = rows.Value(int32_t(v)).AsString();
        EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
      }
      byFirst[rows.Value(0).AsString()] += rows.Value(int32_t(values)).AsDouble();
      for (size_t f = 0; f < c.facts.size(); ++f) {
        if (rows.Value(int32_t(values + f)).IsNull()) continue;  // sold with no quantity kept
        const double sum = rows.Value(int32_t(values + f)).AsDouble();
        totals[f] += sum;
        // The first fact's sums in the order of the statement's groups.
        const size_t found = f == 0 ? text.find(Money(sum), at) : text.find(Money(sum));
        EXPECT_NE(found, std::string::npos) << Money(sum) << " in\n" << text;
        if (found != std::string::npos && f == 0) at = found;
      }
    }
    EXPECT_GT(count, 1);
    // A group level totals each of its groups; without one the table has
    // the report's totals.
    if (values > 1)
      for (const auto& [group, sum] : byFirst)
        EXPECT_NE(text.find(Money(sum)), std::string::npos) << group << " total " << Money(sum) << " in\n" << text;
    else
      for (double total : totals) EXPECT_NE(text.find(Money(total)), std::string::npos) << "total in\n" << text;
    EXPECT_NE(text.find("By tree"), std::string::npos) << "the title";
  }
}

TEST_F(ReportBuildersDemo, AReportByTreeOfAPivotWithColumnsPrintsEveryCellAndItsTotals) {
  // The pivot window leaves every level shown (drill-downs of -1): one row
  // level and one column level print as a cross report.
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  RegisterGraphReportBuilder();
  std::vector<std::string> texts;
  TScriptedContext context;
  context.Dialogs.OnModal(&ShowGraphPreview, [&texts](const TGraphReport& document) -> QWidget* {
    // The document's own text: a long name wraps on paper, not here.
    texts.push_back(document.ExportText());
    std::filesystem::create_directories("screenshots");
    GraphPageImage(document.Prepared().at(0)).save("screenshots/tree_cross_report.png");
    return nullptr;
  });
  ScopeExit reset([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report.SetCube(ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kDemoFirstCube, true)));
  tdCubeStruct& structure = *report.GetCubeStruct();
  for (int i = 0; i < structure.Dims()->Count(); ++i) structure.Dims()->Field(i)->FDimAxis = daOutDim;
  for (int i = 0; i < structure.Facts()->Count(); ++i)
    structure.Facts()->Field(i)->FVisible = structure.Facts()->Field(i)->FFieldName == "SUMMA";
  for (auto [name, axis] : {std::pair{"DISH", daVertDim}, std::pair{"RESTAURANT", daHorDim}}) {
    const int index = structure.Dims()->IndexOfName(name);
    ASSERT_GE(index, 0) << name;
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Field(index));
    dim->FDimAxis = axis;
    dim->FPosition = 0;
    dim->FDimFlags = tdDimFlags{dfTotal};
  }
  structure.FvDrillDown = structure.FhDrillDown = -1;
  report.GetRepParams()->FGenerateReportType = rtFR2;
  report.GetRepParams()->FReportTitle = "By tree and restaurant";
  report.GetRepParams()->FColWidth = 160;
  report.BuildReport(false);
  ASSERT_EQ(texts.size(), 1u) << "one preview";
  const std::string& text = texts[0];

  // Each dish's line holds its restaurants' sums, then its total.
  std::map<std::string, std::map<std::string, double>> cells;
  TMemoryTable rows =
      SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer,
                      "select dish, restaurant, sum(summa) from sales group by 1, 2 order by 1, 2", "0");
  std::set<std::string> restaurants;
  for (rows.First(); rows.Next();) {
    cells[rows.Value(0).AsString()][rows.Value(1).AsString()] = rows.Value(2).AsDouble();
    restaurants.insert(rows.Value(1).AsString());
  }
  ASSERT_GT(cells.size(), 1u);
  ASSERT_GT(restaurants.size(), 1u);
  std::map<std::string, double> columnTotals;
  double grand = 0;
  for (const auto& [dish, sums] : cells) {
    std::string line = dish;
    double total = 0;
    for (const std::string& restaurant : restaurants) {
      const auto cell = sums.find(restaurant);
      if (cell == sums.end()) continue;
      line += " " + Money(cell->second);
      total += cell->second;
      columnTotals[restaurant] += cell->second;
    }
    grand += total;
    line += " " + Money(total);
    // The columns that do not fit the page's width follow on pages of
    // their own: the dish's numbers on every line of it, in page order.
    std::string printed = dish;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
      std::istringstream words(row);
      std::string joined, word;
      while (words >> word) joined += (joined.empty() ? "" : " ") + word;
      if (joined.rfind(dish + " ", 0) != 0) continue;
      const std::string rest = joined.substr(dish.size());
      if (rest.find_first_not_of(" 0123456789.,-") == std::string::npos) printed += rest;
    }
    EXPECT_EQ(printed, line) << "in\n" << text;
  }
  for (const std::string& restaurant : restaurants) {
    EXPECT_NE(text.find(restaurant), std::string::npos) << restaurant << " heads a column in\n" << text;
    EXPECT_NE(text.find(Money(columnTotals[restaurant])), std::string::npos) << restaurant << " total in\n" << text;
  }
  EXPECT_NE(text.find(Money(grand)), std::string::npos) << "grand total in\n" << text;
}

}  // namespace
}  // namespace vq::test

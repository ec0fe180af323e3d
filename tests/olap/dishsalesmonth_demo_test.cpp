// The demo's "Dish sales by month" report on the demo chain with its
// reporting database (vq7refserv --init-reporting on a private PostgreSQL
// cluster): the report binds to the structure the demo keeps with its cube,
// whose year and month dimensions split the sale dates, and the engine's
// pivot of the fetched cube file, and the server's, are the reporting
// database's GROUP BY over the same date parts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/system/servercalls.h"
#include "domain/olap/olapitems.h"
#include "inspector/settings/settingsitem.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/reffilteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/olapreport.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "print/graph/graphreport.h"
#include "print/qt/graphpreview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kReportServer = 1;

using Rows = std::vector<std::vector<std::string>>;

class DishSalesByMonthDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    SetCubeBufferPath(temp_.File("cubes") + "/");
    RefServerName = TDemoLogin::kServer;
    InitCubeEngineBinding();
    InstallCubeEngine();
    LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  }
  void TearDown() override {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    SetCubeBufferPath("Cubes/");
    chain_.Stop();
  }

  static Rows Sql(const std::string& text) {
    TMemoryTable rows = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, text, "0");
    Rows out;
    for (rows.First(); rows.Next();) {
      out.emplace_back();
      for (size_t f = 0; f < rows.FieldDefs().size(); ++f) out.back().push_back(rows.Value(int32_t(f)).AsString());
    }
    return out;
  }

  static Tvq7OlapReport* ReportNamed(const std::string& name) {
    TReferentCollection* reports = CollectionByRefNo(kOlapReportsRefNo);
    for (int32_t i = 0; reports != nullptr && i < reports->GetCount(); ++i)
      if (auto* report = ObjectAs<Tvq7OlapReport>(static_cast<TObject*>(reports->Item(i)));
          report != nullptr && report->GetItemName() == name)
        return report;
    return nullptr;
  }

  TTempFolder temp_{"vqdishmonth"};
  TDemoLogin chain_;
  TScriptedContext context_;
};

tdCubeDim* DimOf(tdCubeStruct& structure, const char* name) {
  const int index = structure.Dims()->IndexOfName(name);
  return index < 0 ? nullptr : static_cast<tdCubeDim*>(structure.Dims()->Field(index));
}

// The rows of a tree two levels deep: the caption of each vertical member
// and its figure of the fact in every column, the total column last.
Rows TreeRows(const std::string& bytes) {
  TMemoryStream stream;
  StringToStream(stream, bytes);
  tdCubeData tree;
  tree.LoadFromStream(stream);
  Rows out;
  for (int32_t r = 0; r < tree.Root().ChildCount(); ++r) {
    TCubeNode* row = tree.Root().Child(r);
    for (int32_t c = 0; c < tree.ColCount; ++c) {
      TCubeCol* col = row->OwnCol(c);
      const std::string header = col->Headers().Count() > 0 ? col->Headers()[0] : std::string();
      out.push_back({row->Caption, header, col->FactValues()[0]});
    }
  }
  return out;
}

void ExpectSameFigures(const Rows& tree, const Rows& database) {
  ASSERT_EQ(tree.size(), database.size());
  for (size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree[i][0], database[i][0]) << i;
    EXPECT_EQ(tree[i][1], database[i][1]) << i;
    EXPECT_NEAR(std::stod(tree[i][2]), std::stod(database[i][2]), 1e-6) << tree[i][0] << " " << tree[i][1];
  }
}

// The filter form as the user fills it: the sale dates' window on the month
// dimension and the restaurant chosen (none for every restaurant).
bool FillFilterForm(TSettingsFormModel& model, TDateTime from, TDateTime till, const std::string& restaurant) {
  auto* settings = dynamic_cast<TOLAPReportFilterSettings*>(&model.Item());
  if (settings == nullptr) {
    ADD_FAILURE() << "the form edits " << model.Item().ClassName();
    return false;
  }
  TFilterItems& items = *settings->FilterItems();
  auto* dates = ObjectAs<TDateFilterItem>(items.FindByFieldName("SALEDATE_3"));
  // The restaurants are the chain's own: the filter chooses among the reference data's.
  auto* restaurants = ObjectAs<TvqRestaurantFilterItem>(items.FindByFieldName("RESTAURANT"));
  if (dates == nullptr || restaurants == nullptr) {
    ADD_FAILURE() << "the report's filters: " << items.SaveToString();
    return false;
  }
  dates->FStartDate = from;
  dates->FEndDate = till;
  restaurants->GetSelectedItems()->Clear();
  if (restaurant.empty()) return true;
  TReferentCollection* chain = CollectionByRefNo(kRestaurantsRefNo);
  for (int32_t i = 0; chain != nullptr && i < chain->GetCount(); ++i)
    if (TReferentItem* item = chain->Item(i); item->GetName() == restaurant) {
      restaurants->GetSelectedItems()->AddObject(restaurant, IdentObject(item->GetIdent()));
      return true;
    }
  ADD_FAILURE() << restaurant << " is none of the chain's restaurants";
  return false;
}

std::string EngineTree() {
  TMemoryStream stream;
  CheckCubeResult(CubeEntries().GetCubeTree(&stream));
  return ReadAllAsString(stream);
}

TEST_F(DishSalesByMonthDemo, TheReportsMonthsAndRestaurantsAreTheDatabasesGroupingOfTheDateParts) {
  Tvq7OlapReport* item = ReportNamed("Dish sales by month");
  ASSERT_NE(item, nullptr);
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kReportServer);
  report.SetReport(item);
  EXPECT_TRUE(context_.Dialogs.Questions().empty()) << "every field of the report is in its cube's structure";

  // The cube's year and month split its sale dates.
  tdCubeStruct& structure = *report.GetCubeStruct();
  tdCubeDim* year = DimOf(structure, "SALEDATE_1");
  tdCubeDim* month = DimOf(structure, "SALEDATE_3");
  ASSERT_NE(year, nullptr) << structure.AsText();
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(year->FDimModifier, dm_y_split);
  EXPECT_EQ(month->FDimModifier, dm_m_split);
  EXPECT_EQ(month->FSrcName, "SALEDATE");
  for (const char* name : {"DISH", "RESTAURANT", "SALEDATE"}) EXPECT_NE(DimOf(structure, name), nullptr) << name;
  const int summa = structure.Facts()->IndexOfName("SUMMA");
  ASSERT_GE(summa, 0);

  // Months down, restaurants across with their total; SUMMA alone.
  for (int i = 0; i < structure.Dims()->Count(); ++i) {
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Field(i));
    dim->FDimAxis = daOutDim;
  }
  month->FDimAxis = daVertDim;
  tdCubeDim* restaurant = DimOf(structure, "RESTAURANT");
  restaurant->FDimAxis = daHorDim;
  restaurant->FDimFlags = tdDimFlags{dfTotal};
  for (int i = 0; i < structure.Facts()->Count(); ++i) structure.Facts()->Field(i)->FVisible = i == summa;

  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, item->FCube, true));
  ASSERT_NE(cube, nullptr);
  int32_t handle = 0;
  CheckCubeResult(CubeEntries().CreateCube(&handle, nullptr));
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  const std::string file = GetCubeFile(cube, kReportServer);
  CheckCubeResult(CubeEntries().LoadCubeFromFile(file.c_str()));
  const std::string local = EngineTree();

  Rows expected =
      Sql("select cast(extract(month from saledate) as integer), restaurant, sum(summa) from sales "
          "group by 1, 2 order by 1, 2");
  // The total column of each month follows its restaurants.
  Rows withTotals;
  for (size_t i = 0; i < expected.size(); ++i) {
    withTotals.push_back(expected[i]);
    if (i + 1 == expected.size() || expected[i + 1][0] != expected[i][0]) {
      double sum = 0;
      for (const auto& row : expected)
        if (row[0] == expected[i][0]) sum += std::stod(row[2]);
      withTotals.push_back({expected[i][0], "Totals", std::to_string(sum)});
    }
  }
  ASSERT_EQ(withTotals.size(), 9u) << "three months of sales in two restaurants";
  ExpectSameFigures(TreeRows(local), withTotals);

  // The server pivots the same structure to the same bytes.
  std::string server;
  BuildTreeOnServer(ProgramServerCalls(), cube->GetIdent(), structure.AsText(), std::string(), std::string(), server,
                    0);
  EXPECT_EQ(server, local);

  // A date filter on the month dimension bounds the sale dates: October's.
  TFilterItems filters;
  auto* october1 = static_cast<TDateFilterItem*>(filters.Add(std::make_unique<TDateFilterItem>()));
  october1->FFieldName = "SALEDATE_3";
  october1->FStartDate = EncodeDate(2026, 10, 1);
  october1->FEndDate = EncodeDate(2026, 10, 31);
  std::string filtered;
  BuildTreeOnServer(ProgramServerCalls(), cube->GetIdent(), structure.AsText(), std::string(), filters.SaveToString(),
                    filtered, 0);
  // The statement's WHERE: the end day's midnight is the last moment kept.
  Rows octoberOnly;
  double octoberTotal = 0;
  for (const auto& row : Sql("select restaurant, sum(summa) from sales where saledate >= '2026-10-01 00:00:00' and "
                             "saledate <= '2026-10-31 00:00:00' group by 1 order by 1")) {
    octoberOnly.push_back({"10", row[0], row[1]});
    octoberTotal += std::stod(row[1]);
  }
  octoberOnly.push_back({"10", "Totals", std::to_string(octoberTotal)});
  ExpectSameFigures(TreeRows(filtered), octoberOnly);

  // One month as the month dimension's value filter: that month's row only.
  TCubeDimValues values;
  TCubeDimValue* value = values.Add();
  value->FDimName = "SALEDATE_3";
  TStringList october;
  october.Add("10");
  value->SetValues(&october);
  values.SaveToCube();
  Rows octoberRows;
  for (const auto& row : withTotals)
    if (row[0] == "10") octoberRows.push_back(row);
  ExpectSameFigures(TreeRows(EngineTree()), octoberRows);

  // The filter's choices: each dimension's members, the months as numbers.
  TCubeDimValues members;
  members.LoadFromCube(false);
  TCubeDimValue* months = members.FindByName("SALEDATE_3");
  ASSERT_NE(months, nullptr);
  EXPECT_EQ(months->GetValues()->CommaText(), "10,11,9");
  TCubeDimValue* years = members.FindByName("SALEDATE_1");
  ASSERT_NE(years, nullptr);
  EXPECT_EQ(years->GetValues()->CommaText(), "2026");
}

TEST_F(DishSalesByMonthDemo, RunFromTheMenuItsPreviewHoldsEachMonthsSalesInOrder) {
  std::vector<std::string> previews;
  RegisterGraphReportBuilder();
  context_.Dialogs.OnModal(&ShowGraphPreview, [&previews](const TGraphReport& document) -> QWidget* {
    previews.push_back(document.ExportText());
    return nullptr;
  });
  // The report asks for its restaurants and months first: the form is
  // confirmed with every restaurant and the whole of the sales' months, so
  // every month is printed.
  std::vector<std::string> asked;
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&asked](TSettingsFormModel& model) {
    asked.push_back(model.Item().Caption);
    return FillFilterForm(model, EncodeDate(2026, 9, 1), EncodeDate(2026, 11, 30), "");
  });
  ScopeExit reset([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  Tvq7OlapReport* item = ReportNamed("Dish sales by month");
  ASSERT_NE(item, nullptr);
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kReportServer);
  report.SetReport(item);
  // Months as groups, their restaurants down each, each month closing
  // with its restaurants' total.
  tdCubeStruct& structure = *report.GetCubeStruct();
  for (int i = 0; i < structure.Dims()->Count(); ++i) structure.Dims()->Field(i)->FDimAxis = daOutDim;
  DimOf(structure, "SALEDATE_3")->FDimAxis = daVertDim;
  DimOf(structure, "SALEDATE_3")->FPosition = 0;
  DimOf(structure, "RESTAURANT")->FDimAxis = daVertDim;
  DimOf(structure, "RESTAURANT")->FPosition = 1;
  DimOf(structure, "RESTAURANT")->FDimFlags.Include(dfTotal);
  report.GetRepParams()->FGroupCount = 1;
  report.BuildReport(false);
  EXPECT_EQ(asked.size(), 1u) << "the filter form was shown once";
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty());
  const Rows months =
      Sql("select cast(extract(month from saledate) as integer), sum(summa) from sales group by 1 order by 1");
  ASSERT_EQ(months.size(), 3u);
  size_t at = 0;
  for (const auto& row : months) {
    const std::string money = Format("%2.2n", {std::stod(row[1])}, FormatSettings());
    const size_t found = previews[0].find(money, at);
    EXPECT_NE(found, std::string::npos) << "month " << row[0] << " " << money << " in\n" << previews[0];
    if (found != std::string::npos) at = found;
  }
}

// The choices of the filter form narrow the printed report: one restaurant
// and a window of sale dates across two months print that restaurant's
// sales of those days, as the statement's WHERE gives them.
TEST_F(DishSalesByMonthDemo, TheRestaurantAndDatesChosenInTheFilterFormNarrowThePrintedReport) {
  const Rows restaurants = Sql("select distinct restaurant from sales order by 1");
  ASSERT_EQ(restaurants.size(), 2u);
  const std::string chosen = restaurants[0][0], other = restaurants[1][0];
  std::vector<std::string> previews;
  RegisterGraphReportBuilder();
  context_.Dialogs.OnModal(&ShowGraphPreview, [&previews](const TGraphReport& document) -> QWidget* {
    previews.push_back(document.ExportText());
    return nullptr;
  });
  bool filled = false;
  context_.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    filled = FillFilterForm(model, EncodeDate(2026, 10, 10), EncodeDate(2026, 11, 20), chosen);
    return filled;
  });
  ScopeExit reset([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  Tvq7OlapReport* item = ReportNamed("Dish sales by month");
  ASSERT_NE(item, nullptr);
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kReportServer);
  report.SetReport(item);
  tdCubeStruct& structure = *report.GetCubeStruct();
  for (int i = 0; i < structure.Dims()->Count(); ++i) structure.Dims()->Field(i)->FDimAxis = daOutDim;
  DimOf(structure, "SALEDATE_3")->FDimAxis = daVertDim;
  DimOf(structure, "SALEDATE_3")->FPosition = 0;
  DimOf(structure, "RESTAURANT")->FDimAxis = daVertDim;
  DimOf(structure, "RESTAURANT")->FPosition = 1;
  report.GetRepParams()->FGroupCount = 1;
  report.BuildReport(false);
  ASSERT_TRUE(filled) << "the form offers the month's dates and the restaurant";
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty()) << context_.Dialogs.MessageTexts().front();
  const std::string& preview = previews[0];

  // The end day's midnight is the last moment kept, as in the statement.
  const Rows months =
      Sql("select cast(extract(month from saledate) as integer), sum(summa) from sales where restaurant = '" + chosen +
          "' and saledate >= '2026-10-10 00:00:00' and saledate <= '2026-11-20 00:00:00' group by 1 order by 1");
  ASSERT_EQ(months.size(), 2u) << "October and November";
  size_t at = 0;
  for (const auto& row : months) {
    const std::string money = Format("%2.2n", {std::stod(row[1])}, FormatSettings());
    const size_t found = preview.find(money, at);
    EXPECT_NE(found, std::string::npos) << "month " << row[0] << " " << money << " in\n" << preview;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(preview.find("\n9 "), std::string::npos) << "September is outside the window:\n" << preview;
  EXPECT_EQ(preview.find(other), std::string::npos) << "the other restaurant is left out:\n" << preview;
  // Neither whole month of the chosen restaurant is printed.
  for (const auto& row : Sql("select cast(extract(month from saledate) as integer), sum(summa) from sales where "
                             "restaurant = '" +
                             chosen + "' group by 1 order by 1")) {
    const std::string money = Format("%2.2n", {std::stod(row[1])}, FormatSettings());
    EXPECT_EQ(preview.find(money), std::string::npos) << "month " << row[0] << " whole: " << money;
  }
}

}  // namespace
}  // namespace vq::test

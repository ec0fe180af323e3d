// The SQL report builder's document: which row levels get group bands, the
// zero-height bands, the totals rows and their arrangement, the striped
// body, the fixed names and margins, and the document printed over rows;
// the SELECT keyword rule of the period columns.
#include "olap/report/repbuildersql.h"

#include <gtest/gtest.h>

#include "core/system/servercalls.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olaprepglobs.h"

namespace vq {
namespace {

struct SqlFakeHost : ISqlReportHost {
  tdCubeStruct cube;
  TFilterItems filters;
  int32_t filterCount = 0;
  std::vector<std::string> errors;

  tdCubeStruct& CubeStruct() override { return cube; }
  bool UseSystemNames() override { return false; }
  std::string ReportTitle() override { return "Sales"; }
  std::string FilterText() override { return "Hall: 1"; }
  int32_t FilterCount() override { return filterCount; }
  void SetVersionNo(const std::string&) override {}
  std::string RepName() override { return "Sales"; }
  void SetRepName(const std::string&) override {}
  void SetReportData(const std::string&, const std::string&) override {}
  bool IsNewReport() override { return false; }
  void SetNewReport(bool) override {}
  bool HidesSaveButton() override { return false; }
  bool AskReportName(std::string&) override { return false; }
  bool ReportNameInUse(const std::string&) override { return false; }
  void ShowError(const std::string& m) override { errors.push_back(m); }
  void TakeEngineStructure() override {}
  void StoreReport(bool) override {}
  void SetDocumentFlag() override {}
  void SetPaper(int32_t, bool) override {}
  std::string CubeText(int32_t id, const std::string& text) override { return id == kTextTotals ? "Total" : text; }
  std::string DictionaryExtension() override { return {}; }
  int32_t DictionaryCharset(bool) override { return 0; }
  std::string Translate(const std::string& text) override { return text; }
  bool HasReportData() override { return true; }
  Tvq7OlapCube* ReportCube() override { throw Exception("no cube here"); }
  TFilterItems* ReportFilterItems() override { return &filters; }
  void RemakeFilterItems() override {}
  TSqlReportSettings SqlSettings() override { return {}; }
  int32_t stripe = 0;
  int32_t StripeColour() override { return stripe; }

  tdCubeDim* Dim(const std::string& name, const std::string& caption, tdDimAxis axis, bool total = false) {
    auto* dim = static_cast<tdCubeDim*>(cube.Dims()->Add());
    dim->FFieldName = dim->FSrcName = name;
    dim->FCaption = caption;
    dim->FDimAxis = axis;
    dim->FPosition = cube.Dims()->Count();
    if (total) dim->FDimFlags.Include(dfTotal);
    return dim;
  }
  void Fact(const std::string& name, const std::string& caption) {
    auto* fact = static_cast<tdCubeFact*>(cube.Facts()->Add());
    fact->FFieldName = fact->FSrcName = name;
    fact->FCaption = caption;
  }
};

class SqlRepBuilderTest : public ::testing::Test {
 protected:
  SqlRepBuilderTest() {
    saved_.Assign(&OLAPRepParams());
    // Assign and SetDefaults leave the working stripe colour alone.
    savedStripe_ = OLAPRepParams().FSBackgound;
    OLAPRepParams().FSBackgound = wintypes::TColor{0};
    OLAPRepParams().SetDefaults();
    OLAPRepParams().FRowHeight = 16;
    OLAPRepParams().FColWidth = 88;
    OLAPRepParams().FFontSize = 10;
    OLAPRepParams().FGroupCount = 1;
    host.cube.FvDrillDown = -1;
  }
  ~SqlRepBuilderTest() override {
    OLAPRepParams().Assign(&saved_);
    OLAPRepParams().FSBackgound = savedStripe_;
  }

  // Rows A, B, C (totals as asked) and the facts S and T.
  void Rows(bool totalA, bool totalB, bool totalC = false) {
    host.Dim("A", "Waiter", daVertDim, totalA);
    host.Dim("B", "Dish", daVertDim, totalB);
    host.Dim("C", "Hour", daVertDim, totalC);
    host.Fact("S", "Sum");
    host.Fact("T", "Count");
  }

  // Bands with kind, top and height (and condition), memos with their left
  // inside the printable area, width, text and boldness.
  static std::string Describe(Tfr4RepBuilder& b) {
    TGraphPage& page = *b.Document().Pages.front();
    std::string out;
    for (auto& band : page.Bands) {
      out += band->Name + " k" + std::to_string(band->Kind) + " @" + std::to_string(band->Top) + " h" +
             std::to_string(band->Height) + (band->Condition.empty() ? "" : " if " + band->Condition) + "\n";
      for (auto& object : band->Objects) {
        auto* memo = dynamic_cast<TGraphMemo*>(object.get());
        if (!memo || memo->Name == "memReportTitle") continue;
        out += "  " + memo->Name + " @" + std::to_string(memo->Left - page.LeftUnits()) + " w" +
               std::to_string(memo->Width) + " " + memo->Text + (memo->FontBold ? " bold" : "") +
               (memo->Visible ? "" : " hidden") + "\n";
      }
    }
    return out;
  }

  SqlFakeHost host;

 private:
  TOLAPRepParams saved_;
  wintypes::TColor savedStripe_{0};
};

constexpr const char* kTitleToBody =
    "ReportTitle k0 @40 h28\n"
    "PageHeader k2 @96 h16\n"
    "TableHeader k4 @152 h16\n"
    "  memHeadB @40 w88 Dish\n"
    "  memHeadC @128 w88 Hour\n"
    "  memHeadS @216 w88 Sum\n"
    "  memHeadT @304 w88 Count\n"
    "GroupHeader_A k16 @208 h16 if ReportSource.\"A\"\n"
    "  memA @0 w624 [ReportSource.\"A\"] bold\n"
    "Table_Body k5 @264 h16\n"
    "  memStripedBackground @37 w358 \n"
    "  memDataB @40 w88 [ReportSource.\"B\"]\n"
    "  memDataC @128 w88 [ReportSource.\"C\"]\n"
    "  memDataS @216 w88 [ReportSource.\"S\"]\n"
    "  memDataT @304 w88 [ReportSource.\"T\"]\n";

TEST_F(SqlRepBuilderTest, GroupLevelsFootersAndTableFooterFollowTheTotals) {
  const struct {
    bool totalA, totalB;
    const char* footers;
  } cases[] = {
      // No totals: the group of A closes with a footer of no height, no table footer.
      {false, false,
       "GroupFooter_A k17 @320 h0\n"
       "PageFooter k3 @432 h16\n"},
      // A total on B sums in A's footer: B reads the totals word, C is hidden.
      {false, true,
       "GroupFooter_A k17 @320 h16\n"
       "  memDim_GroupFooter_A_B @40 w88 Total bold\n"
       "  memDim_GroupFooter_A_C @128 w88 [ReportSource.\"C\"] hidden\n"
       "  memTot_GroupFooter_A_S @216 w88 [SUM(<ReportSource.\"S\">,Table_Body)]\n"
       "  memTot_GroupFooter_A_T @304 w88 [SUM(<ReportSource.\"T\">,Table_Body)]\n"
       "PageFooter k3 @432 h16\n"},
      // A total on A: the table footer, whose last row level reads the totals word.
      {true, false,
       "GroupFooter_A k17 @320 h0\n"
       "TableFooter k6 @432 h16\n"
       "  memDim_TableFooter_B @40 w88 [ReportSource.\"B\"] hidden\n"
       "  memDim_TableFooter_C @128 w88 Total\n"
       "  memTot_TableFooter_S @216 w88 [SUM(<ReportSource.\"S\">,Table_Body)]\n"
       "  memTot_TableFooter_T @304 w88 [SUM(<ReportSource.\"T\">,Table_Body)]\n"
       "PageFooter k3 @488 h16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.totalA) + std::to_string(c.totalB));
    host.cube.Dims()->Clear();
    host.cube.Facts()->Clear();
    Rows(c.totalA, c.totalB);
    Tfr4RepBuilder b(host, ProgramServerCalls());
    b.Build();
    EXPECT_EQ(Describe(b), std::string(kTitleToBody) + c.footers);
    const TGraphPage& page = *b.Document().Pages.front();
    EXPECT_EQ(b.Document().Pages.size(), 1u);
    EXPECT_EQ(page.Name, "TessaryData");
    EXPECT_EQ((std::vector<double>{page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom}),
              (std::vector<double>{30, 15, 20, 20}));
    EXPECT_EQ(b.Document().FindBand("Table_Body")->DataSet, "ReportSource");
  }
}

TEST_F(SqlRepBuilderTest, DeeperGroupsWithoutTitlesHaveNoHeightAndNameTheirGroupInTheTotal) {
  // Rows A, B, C, D; two group levels; totals on B, C and D give footers
  // on A, B and C, D's total making C a group level that only carries a sum.
  host.Dim("A", "Region", daVertDim);
  host.Dim("B", "Waiter", daVertDim, true);
  host.Dim("C", "Dish", daVertDim, true);
  host.Dim("D", "Hour", daVertDim, true);
  host.Fact("S", "Sum");
  OLAPRepParams().FGroupCount = 2;
  host.filterCount = 1;
  Tfr4RepBuilder b(host, ProgramServerCalls());
  b.Build();
  TGraphReport& doc = b.Document();
  ASSERT_NE(doc.FindObject("memReportFilter"), nullptr);
  EXPECT_EQ(static_cast<TGraphMemo*>(doc.FindObject("memReportFilter"))->Text, "[Filter]");
  EXPECT_EQ(doc.FindBand("ReportTitle")->Height, 56) << "the title and the filter line";
  EXPECT_EQ(doc.FindBand("GroupHeader_C")->Height, 0);
  EXPECT_TRUE(doc.FindBand("GroupHeader_C")->Objects.empty());
  EXPECT_EQ(doc.FindObject("memB")->Left - doc.FindObject("memA")->Left, 20) << "each level indented by 20";
  auto text = [&](const char* name) {
    auto* memo = dynamic_cast<TGraphMemo*>(doc.FindObject(name));
    return !memo ? std::string("(none)") : memo->Visible ? memo->Text : "(hidden)";
  };
  EXPECT_EQ(text("memDim_GroupFooter_A_C"), "Total ([ReportSource.\"A\"])");
  EXPECT_EQ(text("memDim_GroupFooter_A_D"), "(hidden)");
  EXPECT_EQ(text("memDim_GroupFooter_B_C"), "Total");
  EXPECT_EQ(text("memDim_GroupFooter_B_D"), "(hidden)");
  EXPECT_EQ(text("memDim_GroupFooter_C_C"), "[ReportSource.\"C\"]") << "its own level stays";
  EXPECT_EQ(text("memDim_GroupFooter_C_D"), "Total");
  EXPECT_EQ(doc.FindBand("TableFooter"), nullptr);
  EXPECT_EQ(text("memTot_GroupFooter_C_S"), "[SUM(<ReportSource.\"S\">,Table_Body)]");
  // Footers from the deepest up, so each closes the header of its level.
  EXPECT_LT(doc.FindBand("GroupFooter_C")->Top, doc.FindBand("GroupFooter_B")->Top);
  EXPECT_LT(doc.FindBand("GroupFooter_B")->Top, doc.FindBand("GroupFooter_A")->Top);
}

TEST_F(SqlRepBuilderTest, PrintsGroupsRowsAndSumsOverTheRows) {
  Rows(true, true);
  Tfr4RepBuilder b(host, ProgramServerCalls());
  b.Build();
  TGraphTable rows({"A", "B", "C", "S", "T"});
  for (auto [a, dish, sum] : {std::tuple{"Ann", "Soup", 1.5}, {"Ann", "Steak", 2.0}, {"Ben", "Soup", 4.0}})
    rows.AddRow(
        {TGraphValue::Of(a), TGraphValue::Of(dish), TGraphValue::Of("12"), TGraphValue::Of(sum), TGraphValue::Of(1.0)});
  TGraphReport& doc = b.Document();
  doc.RegisterDataSet("ReportSource", &rows);
  doc.Settings.DecimalSeparator = '.';
  doc.Settings.ThousandSeparator = ',';
  doc.PrepareReport();
  EXPECT_EQ(doc.ExportText(),
            "Sales\n"
            "Dish Hour Sum Count\n"
            "Ann\n"
            "Soup 12 1.50 1.00\n"
            "Steak 12 2.00 1.00\n"
            "Total 3.50 2.00\n"
            "Ben\n"
            "Soup 12 4.00 1.00\n"
            "Total 4.00 1.00\n"
            "Total 7.50 3.00\n");
  // Every second line is striped in the report's own colour (blue in the
  // high byte), before the working copy's black that would hide the text.
  auto striped = [&doc] {
    std::vector<int32_t> fills;
    for (const TGraphItem& item : doc.Prepared().at(0).Items)
      if (item.Text.empty() && item.FillColor >= 0) fills.push_back(item.FillColor);
    return fills;
  };
  EXPECT_EQ(striped(), (std::vector<int32_t>{0, 0})) << "lines 1 and 3";
  for (auto [own, want] :
       {std::pair{0x0000F0, std::vector<int32_t>{0xF00000, 0xF00000}}, std::pair{kNoColour, std::vector<int32_t>{}}}) {
    host.stripe = own;
    b.Build();
    doc.RegisterDataSet("ReportSource", &rows);
    doc.PrepareReport();
    EXPECT_EQ(striped(), want) << own;
  }
}

TEST_F(SqlRepBuilderTest, CrossReportsBuildNoBandsAndErrorsKeepTheirTexts) {
  host.Dim("A", "Waiter", daVertDim);
  host.Dim("B", "Dish", daVertDim);
  host.Dim("M", "Month", daHorDim);
  host.Dim("D", "Day", daHorDim);
  host.Fact("S", "Sum");
  Tfr4RepBuilder cross(host, ProgramServerCalls());
  cross.Build();
  EXPECT_TRUE(cross.CrossMode);
  EXPECT_TRUE(cross.Document().Pages.front()->Bands.empty());

  Tfr4RepBuilder b(host, ProgramServerCalls());
  b.FillLists(false);
  EXPECT_EQ(b.AxisFieldNames(2).CommaText(), "A,B");
  EXPECT_EQ(b.AxisFieldNames(3).CommaText(), "M,D");
  EXPECT_EQ(b.AxisFieldNames(1).CommaText(), "S");
  try {
    b.AxisFieldNames(4);
    ADD_FAILURE() << "axis 4";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "AxisFieldNames: unknown DimAxis");
  }
  b.AddTableHeader();
  b.Document().FindBand("TableHeader")->Kind = graphband::kMasterData;
  try {
    b.AddTableHeader();
    ADD_FAILURE() << "a data band named TableHeader";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Ivalid band class found for band TableHeader");
  }
}

TEST_F(SqlRepBuilderTest, SplitDimensionsKeepTheirFieldNameOthersTheirSystemName) {
  host.Dim("waiter", "Waiter", daVertDim)->FSrcName = "WAITER_ID";
  tdCubeDim* month = host.Dim("Sys_5", "Month", daVertDim);
  month->FDimModifier = dm_m_split;
  month->FSrcName = "SALEDATE";
  host.Fact("summa", "Sum");
  Tfr4RepBuilder b(host, ProgramServerCalls());
  b.FillLists(false);
  EXPECT_EQ(b.FillAxisFieldNames(), (std::vector<std::string>{"WAITER", "Sys_5", "SUMMA"}));
  EXPECT_FALSE(b.AxisNamesChanged());
  // The month's data memo reads the split's own column, the others their source.
  host.Dim("D", "Day", daVertDim);
  OLAPRepParams().FGroupCount = 0;
  b.Build();
  auto text = [&b](const char* name) {
    auto* memo = dynamic_cast<TGraphMemo*>(b.Document().FindObject(name));
    return memo ? memo->Text : std::string("(none)");
  };
  EXPECT_EQ(text("memDatawaiter"), "[ReportSource.\"WAITER_ID\"]") << Describe(b);
  EXPECT_EQ(text("memDataSys_5"), "[ReportSource.\"Sys_5\"]");
  host.cube.Dims()->Dim(0)->FDimAxis = daHorDim;
  b.FillLists(false);
  EXPECT_TRUE(b.AxisNamesChanged());
}

TEST_F(SqlRepBuilderTest, AFailedFetchShowsItsErrorOrKeepsItWhenSilentAndShowsNothing) {
  Rows(false, false);
  Tfr4RepBuilder b(host, ProgramServerCalls());
  b.Build();
  int shown = 0;
  b.OnShow = [&shown](TGraphReport&) { ++shown; };
  b.ShowReport();
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Report server 0 not found") << "no report server collection is loaded";
  EXPECT_EQ(b.GetData(true, true), nullptr);
  EXPECT_EQ(b.LastError, "Report server 0 not found");
  EXPECT_EQ(host.errors.size(), 1u) << "a silent fetch shows nothing";
  EXPECT_FALSE(b.DataFetched);
}

TEST(SqlReportSelect, OnlyTheKeywordOutsideTextsAndCommentsIsReplaced) {
  const struct {
    const char* sql;
    const char* want;
  } cases[] = {
      {"SELECT A FROM T", "X A FROM T"},
      {"select a, (Select 1) b", "X a, (X 1) b"},
      {"SELECT SELECTED, PRESELECT, SELECT_1 FROM T", "X SELECTED, PRESELECT, SELECT_1 FROM T"},
      {"SELECT 'preselect', 'a select b', 'it''s select' FROM T", "X 'preselect', 'a select b', 'it''s select' FROM T"},
      {"SELECT \"SELECT\" FROM T", "X \"SELECT\" FROM T"},
      {"--VQ7 SELECT\r\nSELECT 1", "--VQ7 SELECT\r\nX 1"},
      {"/* SELECT */SELECT 1 /* open SELECT", "/* SELECT */X 1 /* open SELECT"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceSelectKeyword(c.sql, "X"), c.want) << c.sql;
}

}  // namespace
}  // namespace vq

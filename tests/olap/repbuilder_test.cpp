#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QMenuBar>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "kernel/programcontext.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/report/cubedesigner.h"
#include "olap/report/cubedesignerform.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/repbuildercommon.h"
#include "olap/report/repbuildertree.h"
#include "print/qt/graphpaint.h"
#include "print/qt/graphpreview.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

struct FakeHost : IReportBuilderHost {
  explicit FakeHost(TClass dimClass = nullptr) : cube(dimClass) {}
  tdCubeStruct cube;
  std::function<void()> onTakeStructure;
  bool systemNames = false;
  std::string title = "Sales", filter, version, repName, data;
  int32_t filterCount = 0;
  bool isNew = false, hidesSave = false;
  std::deque<std::string> answers;  // names the user types; empty: cancel
  std::vector<std::string> inUse, errors, asked;
  int stored = 0;

  tdCubeStruct& CubeStruct() override { return cube; }
  bool UseSystemNames() override { return systemNames; }
  std::string ReportTitle() override { return title; }
  std::string FilterText() override { return filter; }
  int32_t FilterCount() override { return filterCount; }
  void SetVersionNo(const std::string& v) override { version = v; }
  std::string RepName() override { return repName; }
  void SetRepName(const std::string& n) override { repName = n; }
  void SetReportData(const std::string& d, const std::string&) override { data = d; }
  bool IsNewReport() override { return isNew; }
  void SetNewReport(bool v) override { isNew = v; }
  bool HidesSaveButton() override { return hidesSave; }
  bool AskReportName(std::string& name) override {
    asked.push_back(name);
    if (answers.empty()) return false;
    name = answers.front();
    answers.pop_front();
    return true;
  }
  bool ReportNameInUse(const std::string& n) override {
    return std::find(inUse.begin(), inUse.end(), n) != inUse.end();
  }
  void ShowError(const std::string& m) override { errors.push_back(m); }
  void TakeEngineStructure() override {
    if (onTakeStructure) onTakeStructure();
  }
  void StoreReport(bool) override { ++stored; }
  void SetDocumentFlag() override {}
  int32_t paperSize = -2;
  bool landscape = false;
  void SetPaper(int32_t size, bool turned) override {
    paperSize = size;
    landscape = turned;
  }
  std::string CubeText(int32_t id, const std::string& text) override { return id == kTextTotals ? "Total" : text; }
  std::string DictionaryExtension() override { return ".ENG"; }
  int32_t DictionaryCharset(bool alternative) override { return alternative ? 204 : 0; }
  std::string Translate(const std::string& text) override { return text == "Totals" ? "Summe" : text; }
  std::string user;
  std::string UserVariable() override { return user; }

  tdCubeDim* Dim(const std::string& name, const std::string& caption, tdDimAxis axis) {
    auto* dim = static_cast<tdCubeDim*>(cube.Dims()->Add());
    dim->FFieldName = dim->FSrcName = name;
    dim->FCaption = caption;
    dim->FDimAxis = axis;
    dim->FPosition = cube.Dims()->Count();
    return dim;
  }
  tdCubeFact* Fact(const std::string& name, const std::string& caption) {
    auto* fact = static_cast<tdCubeFact*>(cube.Facts()->Add());
    fact->FFieldName = name;
    fact->FCaption = caption;
    return fact;
  }
};

// Resets the process-wide working parameters around each test.
class RepBuilderTest : public ::testing::Test {
 protected:
  RepBuilderTest() {
    saved_.Assign(&OLAPRepParams());
    OLAPRepParams().SetDefaults();
    OLAPRepParams().FRowHeight = 16;
    OLAPRepParams().FColWidth = 88;
    OLAPRepParams().FFontSize = 10;
  }
  ~RepBuilderTest() override { OLAPRepParams().Assign(&saved_); }
  FakeHost host;

 private:
  TOLAPRepParams saved_;
};

// Records the steps the common base drives.
struct RecordingBuilder : TfrCommonRepBuilder {
  using TfrCommonRepBuilder::TfrCommonRepBuilder;
  std::vector<std::string> steps;
  std::string data = "stored";
  void Step(const std::string& s) { steps.push_back(s); }
  std::string GetReportData() override { return data; }
  std::string GetWebReportData() override { return {}; }
  void AddColumn(const std::string& text, int32_t kind, TColInfo& info) override {
    Step("column " + text + " " + std::to_string(kind) + " @" + std::to_string(NextLeft) + " w" +
         std::to_string(info.Width));
  }
  void AddPageHeader() override { Step("page header"); }
  void AddTableHeader() override { Step("table header"); }
  void AddTableBody() override { Step("body"); }
  void AddTotalsBand() override { Step("totals band"); }
  void AddPageFooter() override { Step("page footer"); }
  void AddGroupHeaders() override { Step("groups"); }
  void AddTotalsCaption() override { Step("totals caption"); }
  void AddFooters() override { Step("footers"); }
  void LoadReportData(const std::string& text) override { Step("load " + text); }
  void ClearReport() override { Step("clear"); }
  void ShowReport() override { Step("show"); }
  void AddReportTitle(bool) override { Step("title"); }
  void PrepareSave() override {}
  void NamesToCaptions() override { Step("captions"); }
  void CaptionsToNames() override {}
  void PrepareReport() override { Step("prepare"); }
  void Design() override { Step("design"); }
  void BuildCrossReport() override { Step("cross"); }
  void LoadLanguage(const std::string& language) override { Step("language " + language); }
};

TEST_F(RepBuilderTest, FillListsFixesDepthsGroupsAndCrossMode) {
  const struct {
    int rows, columns, vDrill, hDrill, groupCount;
    int rowDepth, groupAfter;
    bool cross;
  } cases[] = {
      // A negative drill-down shows every level, as the engine's pivot does.
      {3, 0, -1, -1, 5, 3, 2, false},  // three rows: two group levels and one row column
      {3, 0, 1, -1, 0, 1, 0, false},   // drill-down depth as the structure says
      {2, 0, 5, -1, 0, 2, 0, false},   // no deeper than the rows there are
      {3, 0, 0, -1, 1, 0, -1, false},  // no row level shown
      {1, 0, -1, -1, 0, 1, 0, false},  // a single row prints
      {2, 2, -1, -1, 0, 2, 0, true},   // column levels: a cross report
      {2, 1, -1, -1, 0, 2, 0, true},   // even a single one
      {2, 1, -1, 0, 0, 2, 0, false},   // columns folded: a list report
  };
  for (auto& c : cases) {
    FakeHost h;
    for (int i = 0; i < c.rows; ++i) h.Dim("R" + std::to_string(i), "Row " + std::to_string(i), daVertDim);
    for (int i = 0; i < c.columns; ++i) h.Dim("C" + std::to_string(i), "Col " + std::to_string(i), daHorDim);
    h.Fact("SUMMA", "Sum");
    h.cube.FvDrillDown = c.vDrill;
    h.cube.FhDrillDown = c.hDrill;
    OLAPRepParams().FGroupCount = c.groupCount;
    RecordingBuilder b(h);
    EXPECT_EQ(b.FillLists(false), c.cross);
    EXPECT_EQ(b.RowDepth, c.rowDepth);
    EXPECT_EQ(OLAPRepParams().FGroupCount, c.groupAfter);
    EXPECT_EQ(b.FactCount, 1);
    EXPECT_EQ(b.Rows[0], "Row 0") << "captions unless names are asked for";
    EXPECT_EQ(TfrCommonRepBuilder::InfoOf(b.Rows, 0).Width, 88) << "ColWidth stands for a field without a width";
  }
}

TEST_F(RepBuilderTest, BuildRunsTheListStepsInOrder) {
  host.Dim("A", "Waiter", daVertDim);
  host.Dim("B", "Dish", daVertDim)->FWidth = 100;
  host.Dim("C", "Hour", daVertDim);
  host.Fact("S", "Sum");
  host.cube.FvDrillDown = 2;  // the pivot shows two of the three levels
  OLAPRepParams().FGroupCount = 5;
  OLAPRepParams().FRowHeight = 15;
  OLAPRepParams().FColWidth = 85;
  RecordingBuilder b(host);
  b.Build();
  EXPECT_EQ(OLAPRepParams().FRowHeight, 16);
  EXPECT_EQ(OLAPRepParams().FColWidth, 88);
  EXPECT_EQ(host.version, "1.0.2.34");
  EXPECT_EQ(b.TotalsWord, "Total");
  const std::vector<std::string> want = {"clear",
                                         "prepare",
                                         "title",
                                         "page header",
                                         "table header",
                                         "groups",
                                         "body",
                                         "totals band",
                                         "column Dish 2 @40 w100",
                                         "totals caption",
                                         "column Sum 1 @140 w85",
                                         "footers",
                                         "page footer",
                                         "captions"};
  EXPECT_EQ(b.steps, want);
  EXPECT_EQ(b.NextTop, 40 + 16 + 40);
  EXPECT_EQ(b.NextLeft, 140) << "the fact columns leave NextLeft where they began";
}

TEST_F(RepBuilderTest, BuildWithNoRowLevelIsEmptyAndCrossBuildsNoListBands) {
  host.Dim("A", "Waiter", daVertDim);
  host.Fact("S", "Sum");
  host.cube.FvDrillDown = 0;
  RecordingBuilder none(host);
  none.Build();
  EXPECT_EQ(none.steps, std::vector<std::string>{"clear"});
  EXPECT_EQ(host.version, "");
  host.cube.FvDrillDown = -1;

  host.Dim("B", "Dish", daVertDim);
  host.Dim("M", "Month", daHorDim);
  host.Dim("D", "Day", daHorDim);
  RecordingBuilder cross(host);
  cross.Build();
  EXPECT_EQ(cross.steps, (std::vector<std::string>{"clear", "prepare", "cross", "captions"}));
  EXPECT_EQ(host.version, "1.0.2.34");
}

TEST_F(RepBuilderTest, FieldLookUpsAndTotals) {
  host.Dim("WAITER_ID", "Waiter", daVertDim)->FDimFlags.Include(dfTotal);
  host.Dim("DISH", "Dish", daVertDim);
  host.Fact("SUMMA", "Sum");
  RecordingBuilder b(host);
  b.FillLists(false);
  const struct {
    const char* text;
    int kind;
    const char* name;
  } cases[] = {{"Waiter", 0, "WAITER_ID"}, {"dish", 1, "DISH"},       {"Sum", 0, "SUMMA"},
               {"Sum", 1, "Sum"},          {"Nothing", 0, "Nothing"}, {"summa", 2, "SUMMA"}};
  for (auto& c : cases) EXPECT_EQ(b.SystemName(c.text, c.kind), c.name) << c.text << " " << c.kind;
  EXPECT_TRUE(b.HasTotal("waiter_id"));
  EXPECT_TRUE(b.HasTotal("Waiter"));
  EXPECT_FALSE(b.HasTotal("Dish"));
  EXPECT_TRUE(b.RowHasTotal(0));
  for (int level : {-1, 1, 2}) EXPECT_FALSE(b.RowHasTotal(level)) << level;
  std::string value = "kept";
  host.filter = "Waiter: Ann\r\nHall: 1";
  EXPECT_FALSE(b.GetVariable("User", value));
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(b.GetVariable("report title", value));
  EXPECT_EQ(value, "Sales");
  EXPECT_TRUE(b.GetVariable("FILTER", value));
  EXPECT_EQ(value, host.filter);
  b.ApplyLanguage();
  EXPECT_EQ(b.steps.back(), "language ENG");
}

TEST_F(RepBuilderTest, SaveAsksAgainForANameInUseAndKeepsTheMarkOnCancel) {
  host.Dim("A", "Waiter", daVertDim);
  RecordingBuilder b(host);
  bool saved = true;
  OLAPRepParams().FReportTitle = "Sales";
  host.inUse = {"Sales"};
  host.answers = {"Sales", "Sales by waiter"};
  b.SaveReport("", false, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"Sales", "Sales"})) << "an empty name starts as the title";
  EXPECT_EQ(host.errors, std::vector<std::string>{"This report name is alredy in use! Please, enter other name."});
  EXPECT_EQ(host.repName, "Sales by waiter");
  EXPECT_EQ(host.cube.FCaption, "Sales by waiter");
  EXPECT_EQ(host.data, "stored");
  EXPECT_FALSE(host.isNew);
  EXPECT_EQ(host.stored, 1);

  // A known report saves without asking; a hidden save button always asks.
  host.asked.clear();
  b.SaveReport("Sales by waiter", false, saved);
  EXPECT_TRUE(host.asked.empty());
  host.hidesSave = true;
  b.SaveReport("Sales by waiter", false, saved);
  EXPECT_FALSE(saved) << "the user cancelled";
  EXPECT_TRUE(host.isNew);
  EXPECT_EQ(host.stored, 2);
}

// --- the tree builder

struct TreeBuilderTest : RepBuilderTest {
  TreeBuilderTest() {
    host.Dim("WAITER", "Waiter", daVertDim);
    host.Dim("MONTH", "Month", daVertDim)->FDimModifier = dm_m_split;
    host.Dim("HALL", "Hall", daVertDim);
    host.Fact("SUMMA", "Sum");
    host.Fact("QNT", "Quantity");
    host.cube.FvDrillDown = 2;  // the hall is not drilled into
  }
  // Waiters with their months, each node holding its facts' totals.
  void FillTree(TfrRepBuilder& b, int waiters = 2) {
    TCubeNode& root = b.CubeData().Root();
    auto cols = [](TCubeNode& n, const std::string& sum, const std::string& qnt) {
      TCubeCol* c = n.AddCol();
      c->FactValues().Add(sum);
      c->FactValues().Add(qnt);
    };
    cols(root, std::to_string(300 * waiters), std::to_string(3 * waiters));
    for (int w = 0; w < waiters; ++w) {
      TCubeNode* waiter = root.AddChild();
      waiter->Caption = waiter->Key = w % 2 ? "Bob" : "Ann";
      cols(*waiter, "300", "3");
      for (auto [month, sum] : {std::pair{"3", "100.5"}, std::pair{"4", "199.5"}}) {
        TCubeNode* m = waiter->AddChild();
        m->Caption = m->Key = month;
        cols(*m, sum, "");
      }
    }
  }
};

std::vector<std::string> BandNames(TGraphReport& d) {
  std::vector<std::string> out;
  for (auto& band : d.Page()->Bands) out.push_back(band->Name);
  return out;
}

TEST_F(TreeBuilderTest, ListLayoutFollowsGroupsAndTotals) {
  const struct {
    bool totalOnWaiter, totalOnMonth;
    std::vector<std::string> bands;
  } cases[] = {
      {false, false, {"bndReportTitle", "bndPageHeader", "bndTableHeader", "bndWAITER", "bndTable_Body"}},
      {false, true, {"bndReportTitle", "bndPageHeader", "bndTableHeader", "bndWAITER", "bndTable_Body", "bndFTable"}},
      {true, false, {"bndReportTitle", "bndPageHeader", "bndTableHeader", "bndWAITER", "bndTable_Body", "bndFWAITER"}},
  };
  for (auto& c : cases) {
    host.cube.Dims()->Dim(0)->FDimFlags = c.totalOnWaiter ? tdDimFlags{dfTotal} : tdDimFlags{};
    host.cube.Dims()->Dim(1)->FDimFlags = c.totalOnMonth ? tdDimFlags{dfTotal} : tdDimFlags{};
    OLAPRepParams().FGroupCount = 1;
    TfrRepBuilder b(host);
    b.Build();
    EXPECT_EQ(BandNames(b.Document()), c.bands);
    const TGraphBand* body = b.Document().FindBand("bndTable_Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->DataSet, "Month");
    std::vector<std::string> memos;
    for (auto& o : body->Objects) memos.push_back(o->Name + "=" + static_cast<TGraphMemo*>(o.get())->Text);
    EXPECT_EQ(memos, (std::vector<std::string>{"memFldMONTH=[MONTH]", "memFldSUMMA=[SUM]", "memFldQNT=[QUANTITY]"}));
    if (c.totalOnWaiter) {
      const TGraphBand* footer = b.Document().FindBand("bndFWAITER");
      ASSERT_EQ(footer->Objects.size(), 3u) << "the caption and one sum per fact";
      EXPECT_EQ(static_cast<TGraphMemo*>(footer->Objects[0].get())->Text, "") << "level 0 has no caption";
      EXPECT_EQ(static_cast<TGraphMemo*>(footer->Objects[1].get())->Format, "%2.2n");
    }
  }
}

TEST_F(TreeBuilderTest, PrintWalksTheTreeWithGroupsAndSums) {
  host.cube.Dims()->Dim(0)->FDimFlags.Include(dfTotal);
  host.cube.Dims()->Dim(1)->FDimFlags.Include(dfTotal);
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  FillTree(b);
  b.Document().Settings.ThousandSeparator = ' ';
  b.PrintDocument();
  EXPECT_EQ(b.Document().ExportText(),
            "Sales\n"
            "Month Sum Quantity\n"
            "Ann\n"
            "March 100.50\n"
            "April 199.50\n"
            "Total 300.00 3.00\n"
            "Bob\n"
            "March 100.50\n"
            "April 199.50\n"
            "Total 300.00 3.00\n"
            "600.00 6.00\n")
      << "each waiter's table sums once; the waiters' footer closes the report with the grand total";
}

// The printed report leaves the preview as HTML and rich text as well, each
// holding the report's lines with their texts escaped for the format.
TEST_F(TreeBuilderTest, ThePrintedReportExportsAsHtmlAndRichText) {
  host.title = "Sales & <tips> {Zo\u00eb}";
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  FillTree(b, 1);
  b.PrintDocument();
  test::TTempFolder folder{"vqexports"};
  const auto exported = [&folder, &b](const char* name) {
    const std::string file = (std::filesystem::path(folder.Path()) / name).string();
    ExportGraphReport(b.Document(), file);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string html = exported("sales.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<td>Sales &amp; &lt;tips&gt; {Zo\u00eb}</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr><td>March</td><td>100.50</td></tr>"), std::string::npos) << html;

  const std::string rtf = exported("sales.rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("Sales & <tips> \\{Zo\\u235?\\}\\par"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("March\\tab 100.50\\par"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.back(), '\n');
  EXPECT_EQ(rtf[rtf.size() - 2], '}');
}

TEST_F(TreeBuilderTest, GroupBandsNamedByTheRowsCaptionPrintAsWell) {
  host.cube.Dims()->Dim(0)->FDimFlags.Include(dfTotal);
  host.cube.Dims()->Dim(0)->FCaption = "Served by";
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  FillTree(b);
  b.PrintDocument();
  const std::string byName = b.Document().ExportText();
  ASSERT_NE(byName.find("Bob\n"), std::string::npos);
  b.Document().FindBand("bndWAITER")->Name = "bndServed by";
  b.Document().FindBand("bndFWAITER")->Name = "bndFServed by";
  b.PrintDocument();
  EXPECT_EQ(b.Document().ExportText(), byName);
}

TEST_F(TreeBuilderTest, TheUserVariableIsTheReportsAnswer) {
  host.user = "Mary";
  TfrRepBuilder b(host);
  b.Build();
  auto* memo = b.Document().FindBand("bndReportTitle")->Add<TGraphMemo>("memUser");
  memo->Text = "Printed by [User]";
  memo->Width = 400;
  FillTree(b);
  b.PrintDocument();
  EXPECT_NE(b.Document().ExportText().find("Printed by Mary\n"), std::string::npos) << b.Document().ExportText();
}

TEST_F(TreeBuilderTest, PageNumbersCountPrintedPages) {
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  b.Document().Page()->PaperHeight = 60;
  FillTree(b, 6);
  b.PrintDocument();
  const auto& pages = b.Document().Prepared();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t p = 1; p < pages.size(); ++p) {
    bool numbered = false;
    for (auto& item : pages[p].Items) numbered |= item.Text == std::to_string(p + 1);
    EXPECT_TRUE(numbered) << "page " << p + 1 << " carries its number in the page header";
  }
}

TEST_F(TreeBuilderTest, FormatValueNamesMonthsAndWeekdays) {
  host.Dim("DOW", "Weekday", daOutDim)->FDimModifier = dm_dw_split;
  TfrRepBuilder b(host);
  const struct {
    const char* field;
    const char* value;
    const char* text;
  } cases[] = {{"MONTH", "3", "March"}, {"Month", "12", "December"}, {"MONTH", "13", "13"},
               {"MONTH", "x", "x"},     {"DOW", "0", "Monday"},      {"Weekday", "6", "Sunday"},
               {"DOW", "7", "7"},       {"WAITER", "3", "3"},        {"MONTH", "Totals", "Total"}};
  for (auto& c : cases) EXPECT_EQ(b.FormatValue(c.field, c.value), c.text) << c.field << " " << c.value;
}

TEST_F(TreeBuilderTest, SystemNamesRoundTripThroughCaptions) {
  host.systemNames = true;
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  auto text = [&](const char* name) { return static_cast<TGraphMemo*>(b.Document().FindObject(name))->Text; };
  const std::string header = b.TableHeaderBand->Objects.at(0)->Name;
  // Built with names, shown with captions.
  EXPECT_EQ(text("memFldSUMMA"), "[SUM]");
  EXPECT_EQ(text(header.c_str()), "Month") << "a header naming a field shows its caption";
  b.CaptionsToNames();
  EXPECT_EQ(text("memFldSUMMA"), "[SUMMA]");
  EXPECT_EQ(text(header.c_str()), "MONTH");
  // A text that names no field shows translated and is saved as written.
  auto* note = b.TableHeaderBand->Add<TGraphMemo>("memNote");
  note->Text = "Totals";
  b.NamesToCaptions();
  EXPECT_EQ(note->Text, "Summe");
  b.CaptionsToNames();
  EXPECT_EQ(note->Text, "Totals");
  const std::string stored = b.GetReportData();
  TfrRepBuilder loaded(host);
  loaded.LoadReport(stored);
  EXPECT_EQ(static_cast<TGraphMemo*>(loaded.Document().FindObject("memFldSUMMA"))->Text, "[SUM]");
  EXPECT_NE(loaded.Document().FindBand("bndWAITER"), nullptr);
}

TEST_F(TreeBuilderTest, RunFromEngineReadsTheTreeAndShowsThePreview) {
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder source(host);
  FillTree(source);
  TMemoryStream tree;
  source.CubeData().SaveToStream(tree);
  TfrRepBuilder b(host);
  int shown = 0;
  b.OnShow = [&](TGraphReport& d) {
    ++shown;
    EXPECT_NE(d.ExportText().find("Bob"), std::string::npos);
  };
  bool result = false;
  b.RunFromEngine(&tree, true, result, false);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(b.UseReportFilters);
  EXPECT_EQ(host.version, "1.0.2.34");
}

// Two facts by month with a totals column: a header memo per column level
// spanning both facts, a row of fact captions, and the totals 12 units right.
struct CrossReportTest : RepBuilderTest {
  CrossReportTest() {
    host.Dim("WAITER", "Waiter", daVertDim);
    host.Dim("DISH", "Dish", daVertDim);
    host.Dim("HOUR", "Hour", daVertDim);
    tdCubeDim* month = host.Dim("MONTH", "Month", daHorDim);
    month->FDimModifier = dm_m_split;
    month->FDimFlags.Include(dfTotal);
    host.cube.FvDrillDown = 2;
    host.cube.FhDrillDown = 1;
    host.Fact("SUMMA", "Sum");
    host.Fact("QNT", "Quantity");
    OLAPRepParams().FGroupCount = 1;
  }
  static void Cols(TCubeNode& node, std::vector<std::pair<std::string, std::string>> values) {
    const char* headers[] = {"3", "4", "Totals"};
    for (size_t k = 0; k < values.size(); ++k) {
      TCubeCol* c = node.AddCol();
      c->FactValues().Add(values[k].first);
      c->FactValues().Add(values[k].second);
      c->Headers().Add(headers[k]);
    }
  }
  void FillTree(TfrRepBuilder& b) {
    TCubeNode& root = b.CubeData().Root();
    Cols(root, {{"10", "1"}, {"20", "2"}, {"30", "3"}});
    TCubeNode* ann = root.AddChild();
    ann->Caption = ann->Key = "Ann";
    Cols(*ann, {{"10", "1"}, {"20", "2"}, {"30", "3"}});
    for (auto [dish, march, april] : {std::tuple{"Soup", "4", "5"}, std::tuple{"Tea", "6", "15"}}) {
      TCubeNode* d = ann->AddChild();
      d->Caption = d->Key = dish;
      Cols(*d, {{march, "1"}, {april, "1"}, {std::to_string(std::stoi(march) + std::stoi(april)), "2"}});
    }
  }
};

TEST_F(CrossReportTest, LaysOutColumnsFactsAndTheTotalsColumn) {
  TfrRepBuilder b(host);
  b.Build();
  ASSERT_TRUE(b.CrossMode);
  ASSERT_NE(b.CrossBand, nullptr);
  ASSERT_NE(b.CrossFooterBand, nullptr);
  EXPECT_EQ(b.CrossBand->Width, 2 * 88);
  EXPECT_EQ(b.CrossFooterBand->Left, b.CrossBand->Left + b.CrossBand->Width + 12);
  std::vector<std::string> header;
  for (auto& o : b.TableHeaderBand->Objects)
    if (auto* m = dynamic_cast<TGraphMemo*>(o.get()))
      header.push_back(m->Name + "@" + std::to_string(m->Left - b.CrossBand->Left) + "w" + std::to_string(m->Width));
  // The row column's caption sits in the cross header, left of the data.
  EXPECT_EQ(header, (std::vector<std::string>{"memFldMONTH@0w176", "memCTFldMONTH@188w176", "mem@-100w88", "mem1@0w88",
                                              "memCT1@188w88", "mem2@88w88", "memCT2@276w88"}));
  EXPECT_EQ(b.TableHeaderBand->Height, 2 * 16) << "a column level and the row of fact captions";

  // Without a total on the column level there is no totals column.
  host.cube.Dims()->Dim(3)->FDimFlags = {};
  TfrRepBuilder noTotals(host);
  noTotals.Build();
  EXPECT_EQ(noTotals.CrossFooterBand, nullptr);
  EXPECT_EQ(noTotals.Document().FindObject("memCTFldMONTH"), nullptr);
}

TEST_F(CrossReportTest, PrintsAColumnPerMonthAndTheTotals) {
  EnsureApplication();
  TfrRepBuilder b(host);
  b.Build();
  FillTree(b);
  b.PrintDocument();
  // The page number counts horizontal page and page.
  EXPECT_EQ(b.Document().ExportText(),
            "1.1\nSales\nAnn\nDish March April Total\nSum Quantity Sum Quantity Sum Quantity\n"
            "Soup 4.00 1.00 5.00 1.00 9.00 2.00\nTea 6.00 1.00 15.00 1.00 21.00 2.00\n");
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(GraphPageImage(b.Document().Prepared().at(0)).save("screenshots/cross_report.png"));
}

TEST_F(CrossReportTest, AWideReportPrintsItsColumnsOnHorizontalPages) {
  TfrRepBuilder b(host);
  b.Build();
  b.Document().Page()->PaperHeight = 60;
  // Six months and the totals: two months fit beside the rows and the totals column.
  auto cols = [](TCubeNode& n) {
    for (int m = 1; m <= 7; ++m) {
      TCubeCol* c = n.AddCol();
      c->FactValues().Add(std::to_string(m));
      c->FactValues().Add("1");
      c->Headers().Add(m == 7 ? "Totals" : std::to_string(m));
    }
  };
  TCubeNode& root = b.CubeData().Root();
  cols(root);
  TCubeNode* ann = root.AddChild();
  ann->Caption = ann->Key = "Ann";
  cols(*ann);
  for (int d = 0; d < 12; ++d) {
    TCubeNode* dish = ann->AddChild();
    dish->Caption = dish->Key = "Dish " + std::to_string(d);
    cols(*dish);
  }
  b.PrintDocument();
  std::vector<std::string> numbers;
  std::vector<bool> totals;
  for (auto& page : b.Document().Prepared()) {
    bool hasTotal = false;
    for (auto& item : page.Items) {
      if (item.Width == 10000) numbers.push_back(item.Text);  // the page number's memo
      hasTotal |= item.Text == "Total";
    }
    totals.push_back(hasTotal);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1.1", "1.2", "1.3", "2.1", "2.2", "2.3", "3.1", "3.2", "3.3"}));
  EXPECT_FALSE(totals.front()) << "the totals column waits for the last columns";
  EXPECT_TRUE(std::find(totals.begin(), totals.end(), true) != totals.end());
}

// The engine's own pivot of a few sales printed, with the drill-downs the
// pivot window leaves when every level shows.
struct PivotReportTest : RepBuilderTest {
  PivotReportTest() {
    host.Dim("HALL", "Hall", daVertDim)->FDimFlags.Include(dfTotal);
    host.Dim("DISH", "Dish", daVertDim)->FDimFlags.Include(dfTotal);
    host.Dim("DAY", "Day", daHorDim)->FDimFlags.Include(dfTotal);
    host.Fact("SUMMA", "Sum");
  }
  static TMemoryTable Sales() {
    TMemoryTable table;
    table.SetFieldDefs({{.Name = "HALL", .DataType = 1, .Size = 20},
                        {.Name = "DISH", .DataType = 1, .Size = 20},
                        {.Name = "DAY", .DataType = 3},
                        {.Name = "SUMMA", .DataType = 6}});
    const std::tuple<const char*, const char*, int32_t, double> sales[] = {
        {"Main", "Soup", 1, 7.5}, {"Main", "Tea", 2, 2}, {"Terrace", "Soup", 2, 3.75}, {"Terrace", "Cake", 1, 4}};
    for (auto [hall, dish, day, summa] : sales) {
      table.Append();
      table.SetValue(0, Variant(std::string(hall)));
      table.SetValue(1, Variant(std::string(dish)));
      table.SetValue(2, Variant(day));
      table.SetValue(3, Variant(summa));
      table.Post();
    }
    return table;
  }
  // Lays the rows out as asked, the day as the column unless it is a row or
  // left out, builds and prints the report over the engine's tree of that pivot.
  std::string Print(const std::vector<std::string>& rows, int32_t groupCount, bool dayColumn = true) {
    for (int i = 0; i < host.cube.Dims()->Count(); ++i) {
      auto* dim = host.cube.Dims()->Dim(i);
      const auto at = std::find(rows.begin(), rows.end(), dim->FFieldName);
      dim->FDimAxis = at != rows.end() ? daVertDim : dim->FFieldName == "DAY" && dayColumn ? daHorDim : daOutDim;
      dim->FPosition = int32_t(at - rows.begin());
    }
    host.cube.FvDrillDown = host.cube.FhDrillDown = -1;
    OLAPRepParams().FGroupCount = groupCount;
    TfrRepBuilder b(host);
    b.Build();
    TPivotCube pivot;
    pivot.LoadRows(Sales());
    pivot.Define(host.cube);
    pivot.BuildTree(b.CubeData());
    b.Document().Settings.ThousandSeparator = ' ';
    b.PrintDocument();
    std::filesystem::create_directories("screenshots");
    GraphPageImage(b.Document().Prepared().at(0))
        .save(QString::fromStdString("screenshots/pivot_" + std::string(b.CrossMode ? "cross_" : "list_") +
                                     std::to_string(rows.size()) + "_rows.png"));
    return b.Document().ExportText();
  }
};

TEST_F(PivotReportTest, EveryShownRowLevelOfACrossReportPrintsWithItsTotals) {
  EnsureApplication();
  const struct {
    std::vector<std::string> rows;
    int32_t groupCount;
    const char* text;
  } cases[] = {
      // A single row level: a line per dish and the table's totals.
      {{"DISH"},
       0,
       "1.1\nSales\nDish 1 2 Total\n"
       "Cake 4.00 4.00\nSoup 7.50 3.75 11.25\nTea 2.00 2.00\n"
       "11.50 5.75 17.25\n"},
      // Two levels, the halls as groups: the dishes of each hall, each
      // hall's sums, then the grand total.
      {{"HALL", "DISH"},
       1,
       "1.1\nSales\n"
       "Main\nDish 1 2 Total\nSoup 7.50 7.50\nTea 2.00 2.00\n7.50 2.00 9.50\n"
       "Terrace\nDish 1 2 Total\nCake 4.00 4.00\nSoup 3.75 3.75\n4.00 3.75 7.75\n"
       "11.50 5.75 17.25\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.size());
    EXPECT_EQ(Print(c.rows, c.groupCount), c.text);
  }
}

TEST_F(PivotReportTest, TheTotalsColumnIsThereWhenTheFirstColumnLevelAsksForIt) {
  EnsureApplication();
  // Dishes down, halls and then days across; the engine adds its totals
  // column for the first column level's flag only.
  auto* hall = host.cube.Dims()->Dim(0);
  auto* day = host.cube.Dims()->Dim(2);
  hall->FDimAxis = daHorDim;
  hall->FPosition = 0;
  day->FPosition = 1;
  const struct {
    bool hallTotal, dayTotal, totalsColumn;
  } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hallTotal) + std::to_string(c.dayTotal));
    hall->FDimFlags = c.hallTotal ? tdDimFlags{dfTotal} : tdDimFlags{};
    day->FDimFlags = c.dayTotal ? tdDimFlags{dfTotal} : tdDimFlags{};
    host.cube.FvDrillDown = host.cube.FhDrillDown = -1;
    OLAPRepParams().FGroupCount = 0;
    TfrRepBuilder b(host);
    b.Build();
    TPivotCube pivot;
    pivot.LoadRows(Sales());
    pivot.Define(host.cube);
    pivot.BuildTree(b.CubeData());
    b.PrintDocument();
    EXPECT_EQ(b.CrossFooterBand != nullptr, c.totalsColumn);
    // The shaded cells of the header: the totals column's, never a member's.
    std::set<std::string> shaded;
    for (const TGraphItem& item : b.Document().Prepared().at(0).Items)
      if (item.FillColor >= 0 && !item.Text.empty() && !std::isdigit(static_cast<uint8_t>(item.Text[0])))
        shaded.insert(item.Text);
    EXPECT_EQ(shaded, c.totalsColumn ? std::set<std::string>{"Total"} : std::set<std::string>{});
    // Every cell of Soup's line, the totals last when there are any.
    EXPECT_NE(b.Document().ExportText().find(c.totalsColumn ? "Soup 7.50 3.75 11.25\n" : "Soup 7.50 3.75\n"),
              std::string::npos)
        << b.Document().ExportText();
  }
}

TEST_F(PivotReportTest, ListGroupsCloseWithTheirTotalsAndTheReportWithTheGrandTotal) {
  EnsureApplication();
  host.cube.Dims()->Dim(2)->FDimFlags.Include(dfTotal);
  // Halls and dishes as groups, the days as the table: each dish's days
  // sum in the table's totals, each hall's dishes under its group total,
  // and the halls' footer is the report's grand total.
  EXPECT_EQ(Print({"HALL", "DISH", "DAY"}, 2),
            "Sales\nDay Sum\n"
            "Main\nSoup\n1 7.50\nTotal 7.50\nTea\n2 2.00\nTotal 2.00\n(Total Main): 9.50\n"
            "Terrace\nCake\n1 4.00\nTotal 4.00\nSoup\n2 3.75\nTotal 3.75\n(Total Terrace): 7.75\n"
            "17.25\n");
  // A single row level is a table with its totals.
  EXPECT_EQ(Print({"DISH"}, 0, false), "Sales\nDish Sum\nCake 4.00\nSoup 11.25\nTea 2.00\nTotal 17.25\n");
}

// --- the designer

// A dimension whose values link to objects with three published properties.
class TDesignerDim : public tdCubeDim {
  VQ_OBJECT(TDesignerDim, tdCubeDim)

 public:
  using tdCubeDim::tdCubeDim;
  TClass GetLinkClass() override { return TOLAPRepParams::StaticClass(); }
};
VQ_BEGIN_CLASS(TDesignerDim)
VQ_END_CLASS

TEST_F(TreeBuilderTest, MovingTheHeaderSwapsItWithItsGroupBand) {
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  TCubeDesignerModel designer(b, nullptr, nullptr);
  TGraphBand* header = b.TableHeaderBand;
  TGraphBand* group = b.Document().FindBand("bndWAITER");
  const int32_t headerTop = header->Top, groupTop = group->Top;
  const int32_t memoOffset = group->Objects[0]->Top - groupTop;
  EXPECT_FALSE(designer.CanMoveHeader(1));
  ASSERT_TRUE(designer.CanMoveHeader(-1));
  designer.MoveHeader(-1);
  EXPECT_EQ(header->Top, groupTop);
  EXPECT_EQ(group->Top, headerTop);
  EXPECT_EQ(group->Objects[0]->Top - group->Top, memoOffset) << "objects move with their band";
  EXPECT_TRUE(designer.CanMoveHeader(1));
  EXPECT_FALSE(designer.CanMoveHeader(-1));
  EXPECT_TRUE(designer.Modified());
  // The header now prints under each group's header.
  FillTree(b);
  b.PrintDocument();
  const std::string text = b.Document().ExportText();
  EXPECT_EQ(text.rfind("Sales\nAnn\nMonth Sum Quantity\nMarch", 0), 0u) << text;
  EXPECT_NE(text.find("Bob\nMonth Sum Quantity\nMarch"), std::string::npos) << text;
}

TEST_F(RepBuilderTest, AttributeColumnsComeAndGoWithTheChoice) {
  FakeHost h(TDesignerDim::StaticClass());
  h.Dim("WAITER", "Waiter", daVertDim);
  h.Dim("DISH", "Dish", daVertDim);
  h.Dim("HOUR", "Hour", daVertDim);
  h.Fact("SUMMA", "Sum");
  h.cube.FvDrillDown = 2;
  OLAPRepParams().FGroupCount = 0;
  OLAPRepParams().FColWidth = 200;
  TfrRepBuilder b(h);
  b.Build();
  TGraphBand& body = *b.TableBodyBand;
  std::vector<std::string> answer;
  std::vector<std::string> offered;
  TCubeDesignerModel designer(
      b,
      [&](std::vector<IPtr<ICubeDim>> dims, TStringList& chosen) {
        offered.clear();
        for (auto& d : dims) offered.push_back(d->GetFieldName());
        chosen.Clear();
        for (auto& a : answer) chosen.Add(a);
        return true;
      },
      nullptr);
  ASSERT_TRUE(designer.HasAttributes(body));
  const size_t columns = body.Objects.size();
  answer = {"Waiter.FontSize", "Waiter.RowHeight", "Dish.ColWidth"};
  designer.ChooseAttributes(body);
  EXPECT_EQ(offered, (std::vector<std::string>{"WAITER", "DISH"}));
  ASSERT_EQ(body.Objects.size(), columns + 3);
  // Memos follow the last column and wrap at the page's right edge.
  const TGraphObject& first = *body.Objects[columns];
  const TGraphObject& wrapped = *body.Objects[columns + 1];
  EXPECT_EQ(first.Name, "memDish.ColWidth");
  EXPECT_EQ(wrapped.Left, b.Document().Page()->LeftUnits());
  EXPECT_GT(wrapped.Top, first.Top);
  // A memo showing two paths keeps the other; a memo left without one goes.
  static_cast<TGraphMemo*>(body.Objects[columns + 1].get())->Text += " [Waiter.FontName]";
  answer = {"Waiter.FontName", "Waiter.RowHeight"};
  designer.ChooseAttributes(body);
  std::vector<std::string> texts;
  for (size_t k = columns; k < body.Objects.size(); ++k)
    texts.push_back(static_cast<TGraphMemo*>(body.Objects[k].get())->Text);
  EXPECT_EQ(texts, (std::vector<std::string>{" [Waiter.FontName]", "[Waiter.RowHeight]"}));
}

TEST_F(TreeBuilderTest, ShowingTheDesignerAfterTheEngineChangedMarksItModified) {
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  TCubeDesignerModel designer(b, nullptr, nullptr);
  designer.Shown();
  EXPECT_FALSE(designer.Modified());
  host.onTakeStructure = [&] { host.cube.FvDrillDown = 1; };
  designer.Shown();
  EXPECT_TRUE(designer.Modified());
}

// Memos take the parameters' font styles and colour (blue in the high byte);
// system colours and "no colour" give the fallback.
TEST_F(TreeBuilderTest, MemosTakeTheFontStylesAndColours) {
  OLAPRepParams().FGroupCount = 1;
  OLAPRepParams().FFontStyle.Include(fsItalic);
  OLAPRepParams().FFontStyle.Include(fsUnderline);
  OLAPRepParams().FFontColor = wintypes::TColor{0x0000C0};
  TfrRepBuilder b(host);
  b.Build();
  auto* month = static_cast<TGraphMemo*>(b.Document().FindObject("memFldMONTH"));
  ASSERT_NE(month, nullptr);
  EXPECT_TRUE(month->FontItalic && month->FontUnderline && !month->FontStrikeOut);
  EXPECT_EQ(month->FontColor, 0xC00000);
  const struct {
    int32_t colour, rgb;
  } colours[] = {{0x00F0E0, 0xE0F000}, {kNoColour, -1}, {static_cast<int32_t>(0x80000008), -1}, {0, 0}};
  for (const auto& c : colours) EXPECT_EQ(ReportColourToRgb(c.colour, -1), c.rgb) << c.colour;
}

// The page takes the parameters' paper when built; the designer's show and a
// save give the page's paper back to the report's parameters.
TEST_F(TreeBuilderTest, PaperGoesFromTheParametersToThePageAndBack) {
  OLAPRepParams().FPaperSize = 8;  // A3
  OLAPRepParams().FPgOr = poLandscape;
  TfrRepBuilder b(host);
  b.Build();
  TGraphPage& page = *b.Document().Page();
  EXPECT_EQ(page.PaperSize, 8);
  EXPECT_TRUE(page.Landscape);
  EXPECT_DOUBLE_EQ(page.PaperWidth, 420);
  EXPECT_DOUBLE_EQ(page.PaperHeight, 297);

  page.SetPaper(9, false);  // the user picks A4 upright in the designer
  TCubeDesignerModel designer(b, nullptr, nullptr);
  designer.Shown();
  EXPECT_EQ(host.paperSize, 9);
  EXPECT_FALSE(host.landscape);

  page.SetPaper(11, true);  // A5 across, then saved under a known name
  host.repName = "Sales";
  bool saved = false;
  b.SaveReport("Sales", false, saved);
  ASSERT_TRUE(saved);
  EXPECT_EQ(host.paperSize, 11);
  EXPECT_TRUE(host.landscape);

  // The stored text keeps the paper.
  TfrRepBuilder loaded(host);
  loaded.LoadReport(host.data);
  EXPECT_EQ(loaded.Document().Page()->PaperSize, 11);
  EXPECT_DOUBLE_EQ(loaded.Document().Page()->PaperWidth, 210);
  EXPECT_DOUBLE_EQ(loaded.Document().Page()->PaperHeight, 148);
}

TEST_F(TreeBuilderTest, TheDesignerWindowOffersFiltersAndTheHeaderButtons) {
  EnsureApplication();
  OLAPRepParams().FGroupCount = 1;
  TfrRepBuilder b(host);
  b.Build();
  TCubeDesignerModel designer(b, nullptr, [] { return false; });
  TUnattendedDialogs nobody;
  auto view = MakeCubeDesignerView(designer, nobody);
  auto* down = view->findChild<QToolButton*>("moveHeaderDown");
  auto* up = view->findChild<QToolButton*>("moveHeaderUp");
  ASSERT_TRUE(down && up);
  EXPECT_TRUE(down->isEnabled()) << "the group band lies below the header";
  EXPECT_FALSE(up->isEnabled()) << "nothing above";
  down->click();
  EXPECT_FALSE(down->isEnabled());
  EXPECT_TRUE(up->isEnabled());
  EXPECT_TRUE(designer.Modified());
  QStringList items;
  for (QAction* a : view->findChild<QMenuBar*>()->actions().first()->menu()->actions()) items << a->text();
  EXPECT_TRUE(items.contains("Report filters")) << items.join("|").toStdString();
  // Saving under a new name captions the window with it.
  host.answers = {"Lunch"};
  for (QAction* a : view->findChild<QMenuBar*>()->actions().first()->menu()->actions())
    if (a->text() == "Save &as...") a->trigger();
  EXPECT_EQ(view->windowTitle().toStdString(), "Lunch");
  view->resize(820, 520);
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(view->grab().save("screenshots/cube_designer.png"));
}

}  // namespace
}  // namespace vq

// The cube window over our engine: the pivot as a table with item names,
// its HTML export, the report's buttons, and a double-click that hands the
// figure's members to the report's drill-down.
#include "olap/report/pivotwindow.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/report/cubedesignerform.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/olapreport.h"
#include "olap/report/olaprepprm.h"
#include "olap/report/repbuildertree.h"
#include "olap/report/vqolapreport.h"
#include "print/graph/graphreport.h"
#include "print/qt/graphpreview.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kStringType = 1, kFloatType = 6;

// With a zero, bread sold for nothing in the main hall.
TMemoryTable SalesRows(bool withZero = false) {
  struct TRow {
    const char* Dish;
    const char* Hall;
    double Summa;
  };
  std::vector<TRow> rows = {
      {"Soup", "Main", 7.5}, {"Tea", "Main", 2}, {"Soup", "Terrace", 3.75}, {"Tea", "Terrace", 8}};
  if (withZero) rows.push_back({"Bread", "Main", 0});
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                      {.Name = "HALL", .DataType = kStringType, .Size = 20},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  for (const TRow& r : rows) {
    table.Append();
    table.SetValue(0, Variant(std::string(r.Dish)));
    table.SetValue(1, Variant(std::string(r.Hall)));
    table.SetValue(2, Variant(r.Summa));
    table.Post();
  }
  return table;
}

// A report whose dishes show in capitals and whose double-clicks are recorded.
class TWindowReport : public TOlapReport {
 public:
  TWindowReport() : TOlapReport(ProgramOlapReportContext(ProgramDialogs())) {}
  std::string GetMemberCaption(const std::string& dim, const std::string& key) override {
    return dim == "DISH" ? UpperCase(key) : key;
  }
};

class PivotWindow : public uitest::GuiFixture {
 protected:
  PivotWindow() : context_(&dialogs_) {
    InstallCubeEngine();
    InstallCubeWindow();
  }
  ~PivotWindow() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow") w->close();
    QApplication::processEvents();
    // A report whose window a test hid is not freed by the closing: the next
    // test would find it in the pool.
    for (TOlapReport* report : std::vector<TOlapReport*>(TOlapReport::Pool())) delete report;
    CubeWindowHook.Reset();
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  // Dishes down, halls across with a total column, the sum of SUMMA.
  static TWindowReport* SalesReport(bool swapped = false, bool withZero = false) {
    auto* report = new TWindowReport();
    tdCubeStruct& s = *report->GetCubeStruct();
    auto* dish = static_cast<tdCubeDim*>(s.Dims()->Add());
    dish->PutFieldName("DISH");
    dish->FDimAxis = swapped ? daHorDim : daVertDim;
    auto* hall = static_cast<tdCubeDim*>(s.Dims()->Add());
    hall->PutFieldName("HALL");
    hall->FDimAxis = swapped ? daVertDim : daHorDim;
    (swapped ? dish : hall)->FDimFlags = tdDimFlags{dfTotal};
    auto* summa = static_cast<tdCubeFact*>(s.Facts()->Add());
    summa->PutFieldName("SUMMA");
    summa->PutCaption("Sum");
    CheckCubeResult(CubeEntries().DefineCubeStruct(&s));
    CheckCubeResult(LoadCubeFromMemoryTable(SalesRows(withZero)));
    return report;
  }
  static QDialog* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow" && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
  }
  static std::vector<std::string> Row(QTableWidget* table, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < table->columnCount(); ++c)
      cells.push_back(table->item(row, c) ? table->item(row, c)->text().toStdString() : "");
    return cells;
  }

  TScriptedDialogs dialogs_;
  TProgramContext context_;
};

TEST_F(PivotWindow, ThePivotShowsAsATableWithItemNamesAndTheTotalLast) {
  TWindowReport* report = SalesReport();
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  ASSERT_NE(table, nullptr);
  std::vector<std::string> headers;
  for (int c = 0; c < table->columnCount(); ++c)
    headers.push_back(table->horizontalHeaderItem(c)->text().toStdString());
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[1], "Main / Sum");
  EXPECT_EQ(headers[2], "Terrace / Sum");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(Row(table, 0), (std::vector<std::string>{"SOUP", "7.5", "3.75", "11.25"}));
  EXPECT_EQ(Row(table, 1), (std::vector<std::string>{"TEA", "2", "8", "10"}));
  EXPECT_EQ(Row(table, 2)[3], "21.25");
  uitest::SaveScreenshot(*window, "olap_window");

  // A double-click hands the figure's members to the report.
  std::map<std::string, std::string> clicked;
  report->OnFactValueDblClick = [&clicked](TObject*) {
    clicked["DISH"] = GetCubeDimValue("DISH");
    clicked["HALL"] = GetCubeDimValue("hall");
  };
  emit table->cellDoubleClicked(1, 2);
  EXPECT_EQ(clicked, (std::map<std::string, std::string>{{"DISH", "Tea"}, {"HALL", "Terrace"}}));

  // Closing the window ends the report and its cube.
  window->close();
  QApplication::processEvents();
  // (An engine without cubes may have been unloaded already.)
  int32_t count = 0;
  if (CubeLibraryLoaded()) CheckCubeResult(CubeEntries().GetCubeCount(&count));
  EXPECT_EQ(count, 0);
}

TEST_F(PivotWindow, TheReportsButtonsRunAndAHiddenFormClosesTheWindow) {
  TWindowReport* report = SalesReport();
  static std::vector<int32_t> clicks;
  clicks.clear();
  report->OnFormCreate = [](TObject*) {
    for (int32_t id : {101, 102})
      AddCubeButton(
          id, "hint", id == 101 ? "Save" : "Close without saving", nullptr,
          [](void*, int32_t clicked) {
            clicks.push_back(clicked);
            if (clicked == 102) CubeEntries().HideForm(1);
          },
          nullptr);
  };
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* save = window->findChild<QPushButton*>("CubeButton101");
  auto* close = window->findChild<QPushButton*>("CubeButton102");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text().toStdString(), "Close without saving");
  save->click();
  EXPECT_NE(Window(), nullptr);
  close->click();
  QApplication::processEvents();
  EXPECT_EQ(clicks, (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(Window(), nullptr);
}

// A report's first placement (400 x 300, its shared form's bounds) is too
// small for the table: the window keeps its place and its own size, and the
// table shows a screenful of rows; a larger placement is taken whole.
TEST_F(PivotWindow, APlacementTooSmallForTheTableKeepsTheWindowsOwnSize) {
  SalesReport();
  struct Case {
    int32_t left, top, right, bottom;
    int width, height;  // 0: at least the window's own
  } cases[] = {{311, 184, 711, 484, 0, 0}, {20, 30, 1020, 730, 1000, 700}};
  for (const Case& c : cases) {
    CubeEntries().SetCubeWindowPos(c.left, c.top, c.right, c.bottom);
    CheckCubeResult(CubeEntries().ShowForm(1, false));
    QDialog* window = Window();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window->pos(), QPoint(c.left, c.top));
    if (c.width == 0) {
      auto* table = window->findChild<QTableWidget*>("PivotTable");
      ASSERT_NE(table, nullptr);
      const int rowHeight = table->verticalHeader()->defaultSectionSize();
      EXPECT_GE(table->viewport()->height() / rowHeight, 10) << "rows the table shows at " << window->height();
    } else {
      EXPECT_EQ(window->size(), QSize(c.width, c.height));
    }
    window->hide();
    QApplication::processEvents();
  }
}

TEST_F(PivotWindow, SwappedAxesPutHallsDownAndDishesAcross) {
  SalesReport(true);
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text().toStdString(), "SOUP / Sum");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(Row(table, 0), (std::vector<std::string>{"Main", "7.5", "2", "9.5"}));
  EXPECT_EQ(Row(table, 1), (std::vector<std::string>{"Terrace", "3.75", "8", "11.75"}));
  uitest::SaveScreenshot(*window, "olap_window_pivoted");
}

TEST(PivotView, HtmlEscapesCaptionsAndDeclaresUtf8) {
  TPivotView view;
  view.Headers = {"Sum"};
  view.Rows.push_back({1, "Fish & <chips>", {}, {"4.5"}});
  const std::string html = PivotViewHtml(view, "Sales");
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
  EXPECT_NE(html.find("<TD>Fish &amp; &lt;chips&gt;</TD><TD align=right>4.5</TD>"), std::string::npos);
}

// Captions and figures of the shown rows, one string per row.
std::vector<std::string> Shown(const TPivotView& view) {
  std::vector<std::string> rows;
  for (const TPivotView::TRow& row : view.Rows) {
    std::string line = row.Caption;
    for (const std::string& cell : row.Cells) line += "|" + cell;
    rows.push_back(line);
  }
  return rows;
}

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::vector<std::string> Captions(const TPivotView& view) {
  std::vector<std::string> captions;
  for (const TPivotView::TRow& row : view.Rows) captions.push_back(Trimmed(row.Caption));
  return captions;
}

// The window's model over the report's cube, without the window.
class PivotModel : public PivotWindow {
 protected:
  std::unique_ptr<TWindowReport> report_;
  std::unique_ptr<TPivotWindowModel> model_;

  TPivotWindowModel& Model(bool withZero = false) {
    report_.reset(SalesReport(false, withZero));
    model_ = std::make_unique<TPivotWindowModel>(report_->CubeHandle(),
                                                 [](const std::string&, const std::string& key) { return key; });
    return *model_;
  }
  tdCubeDim& ReportDim(const char* name) {
    return *static_cast<tdCubeDim*>(
        report_->GetCubeStruct()->Dims()->Items(report_->GetCubeStruct()->Dims()->IndexOfName(name)));
  }
  ~PivotModel() override {
    model_.reset();
    report_.reset();
  }
};

TEST_F(PivotModel, FieldsMovedBetweenAreasChangeThePivotAndTheReportsOwnStructure) {
  TPivotWindowModel& model = Model();
  model.MoveField("HALL", daVertDim, 1);
  EXPECT_EQ(model.AxisFields(daVertDim), (std::vector<std::string>{"DISH", "HALL"}));
  EXPECT_TRUE(model.AxisFields(daHorDim).empty());
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Soup|11.25", "   Main|7.5", "   Terrace|3.75", "Tea|10",
                                                           "   Main|2", "   Terrace|8", "Totals|21.25"}));
  // "Save" writes the report's structure: the layout is already there.
  EXPECT_EQ(ReportDim("HALL").GetDimAxis(), daVertDim);
  EXPECT_EQ(ReportDim("HALL").GetPosition(), 1);

  // A dimension dragged before another, and one dragged outside.
  model.MoveField("HALL", daVertDim, 0);
  EXPECT_EQ(model.AxisFields(daVertDim), (std::vector<std::string>{"HALL", "DISH"}));
  model.MoveField("DISH", daOutDim, 0);
  EXPECT_EQ(model.AxisFields(daOutDim), (std::vector<std::string>{"DISH"}));
  EXPECT_EQ(ReportDim("DISH").GetDimAxis(), daOutDim);
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Main|9.5", "Terrace|11.75", "Totals|21.25"}));

  // Swapped: halls across, nothing down.
  model.Swap();
  EXPECT_EQ(model.AxisFields(daHorDim), (std::vector<std::string>{"HALL"}));
  EXPECT_EQ(model.View().Headers, (std::vector<std::string>{"Main / Sum", "Terrace / Sum", "Totals / Sum"}));
  EXPECT_THROW(model.SetAreas({"HALL"}, {"HALL"}), Exception);
  EXPECT_THROW(model.MoveField("PRICE", daVertDim, 0), Exception);
}

TEST_F(PivotModel, LevelsExpandAndCollapseAndARowHidesTheRowsUnderIt) {
  TPivotWindowModel& model = Model();
  model.SetAreas({"DISH", "HALL"}, {});
  model.Collapse(daVertDim);
  EXPECT_EQ(model.Depth(daVertDim), 1);
  EXPECT_EQ(report_->GetCubeStruct()->GetvDrillDown(), 1);
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Soup", "Tea", "Totals"}));
  model.Collapse(daVertDim);
  model.Collapse(daVertDim);
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Totals"}));
  model.Expand(daVertDim);
  model.Expand(daVertDim);
  EXPECT_EQ(model.Depth(daVertDim), 2);
  EXPECT_EQ(report_->GetCubeStruct()->GetvDrillDown(), -1);

  model.ToggleRow(0);
  EXPECT_TRUE(model.RowCollapsed(0));
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Soup", "Tea", "Main", "Terrace", "Totals"}));
  // Leaves and the grand total do not fold.
  model.ToggleRow(2);
  model.ToggleRow(4);
  EXPECT_EQ(model.View().Rows.size(), 5u);
  model.ToggleRow(0);
  EXPECT_EQ(model.View().Rows.size(), 7u);
}

TEST_F(PivotModel, ValueFiltersKeepTheChosenMembersAndTheMemberListShowsThemAll) {
  TPivotWindowModel& model = Model();
  model.SetValueFilter("dish", {"Tea"});
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Tea|2|8|10", "Totals|2|8|10"}));
  EXPECT_EQ(model.ValueFilter("DISH"), (std::vector<std::string>{"Tea"}));
  std::vector<std::string> keys;
  for (const TPivotWindowModel::TMember& m : model.Members("DISH")) keys.push_back(m.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Soup", "Tea"}));
  // Listing the members left the filter and the layout as they were.
  model.Refresh();
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Tea|2|8|10", "Totals|2|8|10"}));
  keys.clear();
  for (const TPivotWindowModel::TMember& m : model.Members("HALL")) keys.push_back(m.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Main", "Terrace"}));
  model.SetValueFilter("DISH", {});
  EXPECT_EQ(model.View().Rows.size(), 3u);
}

TEST_F(PivotModel, SuppressedZerosLeaveOutRowsWithoutFiguresAndStayInTheReport) {
  TPivotWindowModel& model = Model(true);
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Bread", "Soup", "Tea", "Totals"}));
  model.SetSuppressZeros(true);
  EXPECT_TRUE(model.SuppressZeros());
  EXPECT_TRUE(ReportDim("DISH").GetDimFlags().Contains(dfExcludeZeros));
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Soup", "Tea", "Totals"}));
  model.SetSuppressZeros(false);
  EXPECT_EQ(model.View().Rows.size(), 4u);
}

TEST_F(PivotModel, PercentsAndSortApplyToTheShownTable) {
  TPivotWindowModel& model = Model();
  // The total column comes and goes with the first column dimension's flag.
  EXPECT_TRUE(model.Totals());
  model.SetTotals(false);
  EXPECT_FALSE(ReportDim("HALL").GetDimFlags().Contains(dfTotal));
  EXPECT_EQ(model.View().Headers, (std::vector<std::string>{"Main / Sum", "Terrace / Sum"}));
  model.SetTotals(true);
  ASSERT_EQ(model.View().Headers.size(), 3u);
  model.SetPercentState(ps_by_column);
  EXPECT_EQ(report_->GetCubeStruct()->GetPercentState(), ps_by_column);
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Soup|78.95%|31.91%|52.94%", "Tea|21.05%|68.09%|47.06%",
                                                           "Totals|100.00%|100.00%|100.00%"}));
  model.SetPercentState(ps_by_row);
  EXPECT_EQ(Shown(model.View()), (std::vector<std::string>{"Soup|66.67%|33.33%|100.00%", "Tea|20.00%|80.00%|100.00%",
                                                           "Totals|44.71%|55.29%|100.00%"}));
  model.SetPercentState(ps_none);
  // By the terrace's figures, descending: tea first; the total stays last.
  model.SortBy(1, true);
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Tea", "Soup", "Totals"}));
  model.SortBy(0, true);
  EXPECT_EQ(Captions(model.View()), (std::vector<std::string>{"Soup", "Tea", "Totals"}));
  // The figures behind a sorted row are still its own.
  model.SortBy(1, true);
  EXPECT_EQ(model.View().Rows[0].Members, (std::map<std::string, std::string>{{"DISH", "Tea"}}));
}

TEST(PivotView, SortingMovesEachRowWithTheRowsUnderIt) {
  TPivotView view;
  view.Headers = {"Sum"};
  auto row = [](int level, const char* caption, const char* figure) {
    TPivotView::TRow r;
    r.Level = level;
    r.Caption = caption;
    r.Cells = {figure};
    return r;
  };
  view.Rows = {row(1, "A", "5"),  row(2, "a1", "3"), row(2, "a2", "2"),     row(1, "B", "9"),
               row(2, "b1", "9"), row(1, "C", ""),   row(0, "Totals", "14")};
  const struct {
    bool Descending;
    std::vector<std::string> Order;
  } cases[] = {
      {false, {"C", "A", "a2", "a1", "B", "b1", "Totals"}},
      {true, {"B", "b1", "A", "a1", "a2", "C", "Totals"}},
  };
  for (const auto& c : cases) {
    TPivotView sorted = view;
    SortPivotView(sorted, 0, c.Descending);
    EXPECT_EQ(Captions(sorted), c.Order) << c.Descending;
  }
  TPivotView zero = view;
  zero.ColumnFacts = {0};
  zero.TotalColumns = {false};
  zero.Rows.back().Cells = {"0"};
  PivotViewPercents(zero, ps_by_column);
  // A zero whole leaves the figures as they are.
  EXPECT_EQ(zero.Rows[0].Cells[0], "5");
}

TEST_F(PivotWindow, AFieldDroppedOnABarAndTheToolsChangeTheWindow) {
  TWindowReport* report = SalesReport(false, true);
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  auto* rows = window->findChild<QListWidget*>("FieldsRows");
  auto* columns = window->findChild<QListWidget*>("FieldsColumns");
  ASSERT_TRUE(table && rows && columns);
  ASSERT_EQ(columns->count(), 1);
  EXPECT_EQ(columns->item(0)->text().toStdString(), "HALL");

  // The hall dragged from the columns to the rows, after the dish.
  QMimeData mime;
  mime.setData("application/x-vq-cube-field", "HALL");
  // As a drag delivers it: the drop goes to the bar that took the drag's entry.
  const QPoint end(rows->viewport()->width() - 2, 2);
  QDragEnterEvent enter(end, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(end), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &drop);
  QApplication::processEvents();
  EXPECT_EQ(columns->count(), 0);
  ASSERT_EQ(rows->count(), 2);
  EXPECT_EQ(rows->item(1)->data(Qt::UserRole).toString().toStdString(), "HALL");
  EXPECT_EQ(table->rowCount(), 1 + 1 + 3 + 3 + 1);
  EXPECT_EQ(report->GetCubeStruct()->GetDims()->FindDim("HALL")->GetDimAxis(), daVertDim);

  window->findChild<QPushButton*>("CollapseRows")->click();
  EXPECT_EQ(table->rowCount(), 4);
  window->findChild<QCheckBox*>("SuppressZeros")->setChecked(true);
  EXPECT_EQ(table->rowCount(), 3);
  window->findChild<QComboBox*>("Percents")->setCurrentIndex(1);
  EXPECT_EQ(table->item(0, 1)->text().toStdString(), "52.94%");
  window->findChild<QComboBox*>("Percents")->setCurrentIndex(0);
  window->findChild<QPushButton*>("ExpandRows")->click();
  window->findChild<QPushButton*>("Swap")->click();
  EXPECT_EQ(rows->count(), 0);
  EXPECT_EQ(columns->count(), 2);
  uitest::SaveScreenshot(*window, "olap_window_swapped");
  window->findChild<QPushButton*>("Swap")->click();

  // A header click sorts by that column: ascending, descending, unsorted.
  window->findChild<QPushButton*>("CollapseRows")->click();
  emit table->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(table->item(0, 0)->text().toStdString(), "TEA");
  emit table->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(table->item(0, 0)->text().toStdString(), "SOUP");

  // The dish's filter through its dialog: only soup stays.
  dialogs_.OnModal(&EditPivotValueFilter,
                   [](QWidget*, const std::string& caption, const std::vector<TPivotWindowModel::TMember>& members,
                      std::vector<std::string>& keys) {
                     EXPECT_EQ(caption, "DISH");
                     // Bread too: the list ignores suppressed zeros.
                     EXPECT_EQ(members.size(), 3u);
                     keys = {"Soup"};
                     return true;
                   });
  emit rows->itemClicked(rows->item(0));
  window->findChild<QPushButton*>("ValueFilter")->click();
  EXPECT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text().toStdString(), "SOUP");
  EXPECT_TRUE(dialogs_.MessageTexts().empty());
}

TEST_F(PivotWindow, TheHtmlExportHoldsTheShownTableAndATotalColumnNamesNoMember) {
  TWindowReport* report = SalesReport();
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  emit table->horizontalHeader()->sectionClicked(2);
  emit table->horizontalHeader()->sectionClicked(2);
  TTempFolder folder("pivotwindow");
  const std::string name = folder.Path() + "/sales.html";
  dialogs_.AnswerFile(name);
  window->findChild<QPushButton*>("ExportHtml")->click();
  std::stringstream html;
  html << std::ifstream(name).rdbuf();
  // Tea's terrace figure is the larger: tea leads the sorted export.
  const size_t tea = html.str().find("<TD>TEA</TD><TD align=right>2</TD><TD align=right>8</TD>");
  ASSERT_NE(tea, std::string::npos) << html.str();
  EXPECT_LT(tea, html.str().find("<TD>SOUP</TD>"));

  // The total column stands for both halls: the drill-down gets no hall.
  std::map<std::string, std::string> clicked;
  report->OnFactValueDblClick = [&clicked](TObject*) {
    clicked["DISH"] = GetCubeDimValue("DISH");
    clicked["HALL"] = "none";
    try {
      clicked["HALL"] = GetCubeDimValue("HALL");
    } catch (const Exception&) {
    }
  };
  emit table->cellDoubleClicked(0, 3);
  EXPECT_EQ(clicked, (std::map<std::string, std::string>{{"DISH", "Tea"}, {"HALL", "none"}}));
}

// What a spreadsheet reader finds: a line per row, "type value" cells
// joined by "|". Empty when no reader is installed.
std::string ReadWorkbook(const std::string& file, const std::string& folder, int& testStatus) {
  auto run = [](const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  };
  run("7zz t " + file, testStatus);
  const std::string script = folder + "/read.py";
  std::ofstream(script) << "import sys\n"
                           "try:\n"
                           "    import openpyxl\n"
                           "except ImportError:\n"
                           "    sys.exit(3)\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "for row in ws.iter_rows(values_only=True):\n"
                           "    print('|'.join('' if v is None else type(v).__name__ + ' ' + str(v) for v in row))\n";
  int status = 0;
  const std::string out = run("/usr/bin/python3 " + script + " " + file, status);
  return status == 0 ? out : std::string();
}

TEST_F(PivotWindow, TheSpreadsheetExportHoldsTheShownTableWithFiguresAsNumbers) {
  SalesReport();
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  // Sorted by the terrace, descending: tea first, as the window shows it.
  emit table->horizontalHeader()->sectionClicked(2);
  emit table->horizontalHeader()->sectionClicked(2);
  const std::string total = table->horizontalHeaderItem(3)->text().toStdString();
  TTempFolder folder("pivotwindow");
  const std::string name = folder.Path() + "/sales.xlsx";
  dialogs_.AnswerFile(name);
  window->findChild<QPushButton*>("ExportXlsx")->click();
  EXPECT_TRUE(dialogs_.MessageTexts().empty());
  ASSERT_TRUE(std::filesystem::exists(name));
  int tested = -1;
  const std::string read = ReadWorkbook(name, folder.Path(), tested);
  if (tested != 127) {
    EXPECT_EQ(tested, 0);
  }
  if (read.empty()) GTEST_SKIP() << "no spreadsheet reader installed (python3-openpyxl)";
  EXPECT_EQ(read, "|str Main / Sum|str Terrace / Sum|str " + total +
                      "\n"
                      "str TEA|int 2|int 8|int 10\n"
                      "str SOUP|float 7.5|float 3.75|float 11.25\n"
                      "str " +
                      table->item(2, 0)->text().toStdString() + "|float 9.5|float 11.75|float 21.25\n");

  // Percents are written as the window shows them, as text.
  window->findChild<QComboBox*>("Percents")->setCurrentIndex(int(ps_by_column));
  dialogs_.AnswerFile(name);
  window->findChild<QPushButton*>("ExportXlsx")->click();
  const std::string shares = ReadWorkbook(name, folder.Path(), tested);
  EXPECT_NE(shares.find("str TEA|str 21.05%|str 68.09%|str 47.06%\n"), std::string::npos) << shares;
}

// A builder that keeps the tree it is asked to print.
class TPrintingBuilder : public TOlapReportBuilder {
 public:
  explicit TPrintingBuilder(std::string& printed) : printed_(printed) {}
  void Clear() override {}
  std::string LayoutText() override { return "layout"; }
  void SetLayoutText(const std::string&) override {}
  void CreateDefaultLayout() override {}
  void PrepareLayoutForSave() override {}
  void RestoreLayoutAfterSave() override {}
  void LoadCubeTree(TStream&) override {}
  void ShowReport() override {}
  void Print(TStream* stream, bool, bool, int32_t& result) override {
    printed_ = stream != nullptr ? ReadAllAsString(*stream) : "no tree";
    result = 1;
  }
  void CubeStructChanged() override {}

 private:
  std::string& printed_;
};

TEST_F(PivotWindow, PrintHandsThePivotAsShownToTheReportsBuilder) {
  std::string printed;
  for (TGenerateReportType type : {rtFR2, rtFR4})
    RegisterOlapReportBuilder(type, [&printed](TOlapReport&) { return std::make_unique<TPrintingBuilder>(printed); });
  TWindowReport* report = SalesReport();
  report->FRepName = "Sales";
  report->FFRData = "layout";
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  window->findChild<QPushButton*>("Swap")->click();
  window->findChild<QPushButton*>("Print")->click();
  for (TGenerateReportType type : {rtFR2, rtFR4}) RegisterOlapReportBuilder(type, nullptr);
  ASSERT_FALSE(printed.empty());
  ASSERT_NE(printed, "no tree");
  tdCubeData tree;
  TMemoryStream stream;
  StringToStream(stream, printed);
  stream.SetPosition(0);
  tree.LoadFromStream(stream);
  // Halls down after the swap.
  ASSERT_EQ(tree.Root().ChildCount(), 2);
  EXPECT_EQ(tree.Root().Child(0)->Key, "Main");
  EXPECT_TRUE(dialogs_.MessageTexts().empty());
}

// "Design report" opens the report's printed layout in the cube designer;
// a report without a stored layout gets one made anew from the pivot after
// its parameters (whose dialog then offers the report's filters), and a
// stored one is designed as it is unless a new layout is chosen.
TEST_F(PivotWindow, DesignOpensTheCubeDesignerOnAStoredOrANewLayout) {
  RegisterGraphReportBuilder();
  ScopeExit reset([] { RegisterOlapReportBuilder(rtFR2, nullptr); });
  std::vector<bool> filterRows;
  dialogs_.OnModal(&ShowRepParamsDialog, [&filterRows](TRepParamsModel& model) {
    filterRows.push_back(model.ReportFiltersVisible());
    return true;
  });
  std::vector<std::string> designed;
  dialogs_.OnModal(&RunCubeDesigner, [&designed](TfrRepBuilder& builder, TUserDialogs&) {
    designed.push_back(builder.GetReportData());
    return true;
  });
  int previews = 0;
  dialogs_.OnModal(&ShowGraphPreview, [&previews](const TGraphReport&) -> QWidget* {
    ++previews;
    return nullptr;
  });
  TWindowReport* report = SalesReport();
  report->FRepName = "Sales";
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* rebuild = window->findChild<QCheckBox*>("Rebuild");
  auto* design = window->findChild<QPushButton*>("Design");
  ASSERT_TRUE(rebuild != nullptr && design != nullptr);
  EXPECT_TRUE(rebuild->isChecked() && !rebuild->isEnabled()) << "no stored layout: a new one is made";

  design->click();
  EXPECT_EQ(filterRows, std::vector<bool>{true}) << "the parameters, with the report's filters";
  ASSERT_EQ(designed.size(), 1u);
  EXPECT_NE(designed[0].find("Table_Body"), std::string::npos) << "the layout made from the pivot:\n" << designed[0];
  EXPECT_TRUE(dialogs_.MessageTexts().empty()) << dialogs_.MessageTexts().front();

  // The layout is kept with the report: designed and printed as it is now.
  report->FFRData = designed[0];
  window->findChild<QPushButton*>("Swap")->click();
  EXPECT_FALSE(rebuild->isChecked());
  EXPECT_TRUE(rebuild->isEnabled());
  design->click();
  window->findChild<QPushButton*>("Print")->click();
  EXPECT_EQ(filterRows.size(), 1u) << "a stored layout asks for no parameters";
  ASSERT_EQ(designed.size(), 2u);
  EXPECT_EQ(previews, 1);
  // A new one from the pivot, asked for.
  rebuild->setChecked(true);
  design->click();
  EXPECT_EQ(filterRows, (std::vector<bool>{true, true}));
  EXPECT_EQ(designed.size(), 3u);
  EXPECT_TRUE(dialogs_.MessageTexts().empty()) << dialogs_.MessageTexts().front();
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(PivotView, CellsTakeTheLooksFontsByRowAndColumnWithTheDefaultFontForTheRest) {
  TPivotView view;
  view.TotalColumns = {false, true};
  view.Rows.resize(2);
  view.Rows[0].Level = 1;
  view.Rows[1].Level = 0;  // the grand total
  TCubeGridLook look;
  look.Colors["DimBkColor"] = 14410210;
  look.Fonts["DataFont"] = {.Name = "Data"};
  look.Fonts["TotalFont"] = {.Name = "Total"};
  look.Fonts["GrandTotalFont"] = {.Name = "Grand"};
  look.Fonts["DefaultFont"] = {.Name = "Default"};
  struct TCase {
    size_t Row;
    int Column;
    std::optional<int32_t> Background;
    const char* Font;
  };
  const TCase cases[] = {
      {0, 0, 14410210, "Default"},  // no "DimFont": the default one
      {0, 1, std::nullopt, "Data"},  {0, 2, std::nullopt, "Total"}, {1, 0, 14410210, "Grand"},
      {1, 1, std::nullopt, "Grand"}, {1, 2, std::nullopt, "Grand"},
  };
  for (const TCase& c : cases) {
    const TPivotCellLook cell = PivotCellLook(look, view, c.Row, c.Column);
    EXPECT_EQ(cell.Background, c.Background) << c.Row << "/" << c.Column;
    ASSERT_TRUE(cell.Font.has_value()) << c.Row << "/" << c.Column;
    EXPECT_EQ(cell.Font->Name, c.Font) << c.Row << "/" << c.Column;
  }
  // Without fonts the table keeps its own.
  EXPECT_FALSE(PivotCellLook(TCubeGridLook{}, view, 0, 1).Font.has_value());
}

// The look as the report gives it when the engine makes the window.
void GiveWindowLook() {
  CubeEntries().SetGridColor("DataGridColor", 13393454);
  CubeEntries().SetGridColor("DimBkColor", 14410210);
  CubeEntries().SetGridColor("DimFilterBkColor", int32_t(0x80000005u));
  CubeEntries().SetGridColor("DimTitleBkColor", 15717318);
  CubeEntries().SetGridColor("DimTitleDragBkColor", 13003057);
  CubeEntries().SetGridColor("DimTitleInactiveBkColor", 12639424);
  SetCubeGridFont("DimTitleFont", "MS Sans Serif", 0, 8, 1, 1);
  SetCubeGridFont("GrandTotalFont", "Sans", 255, 11, 3, 204);
  SetCubeGridFont("DimFilterFont", "Serif", 0x008000, 9, 2, 204);
  SetCubeGridFont("TitleFont", "Sans", 0x000080, 14, 1, 204);
  CubeEntries().SetCharset(204);
}

TEST_F(PivotModel, TheEngineKeepsTheLookTheReportGaveItsCube) {
  TPivotWindowModel& model = Model();
  EXPECT_TRUE(model.Look().Colors.empty());
  CheckCubeResult(CubeEntries().SetCubeIndex(model.Handle(), 0));
  GiveWindowLook();
  const TCubeGridLook look = model.Look();
  EXPECT_EQ(look.Colors.size(), 6u);
  EXPECT_EQ(look.Colors.at("DimTitleBkColor"), 15717318);
  EXPECT_EQ(look.Colors.at("DimFilterBkColor"), int32_t(0x80000005u));
  ASSERT_EQ(look.Fonts.count("GrandTotalFont"), 1u);
  const TCubeGridFont& grand = look.Fonts.at("GrandTotalFont");
  EXPECT_EQ(grand.Name, "Sans");
  EXPECT_EQ(grand.Color, 255);
  EXPECT_EQ(grand.Size, 11);
  EXPECT_EQ(grand.Style, 3);
  EXPECT_EQ(grand.Charset, 204);
  EXPECT_EQ(look.Charset, 204);
}

TEST_F(PivotWindow, TheWindowPaintsWithTheLookAndShowsTheButtonsGlyphs) {
  TWindowReport* report = SalesReport();
  report->OnFormCreate = [](TObject*) {
    GiveWindowLook();
    SetCubeCaptionWide(u"Sales by hall");
    // The report's own Save glyph.
    const std::string png = WindowButtonGlyph(kGlyphSave);
    TMemoryStream icon;
    icon.WriteBuffer(png.data(), int64_t(png.size()));
    AddCubeButton(
        101, "Save", "Save", &icon, [](void*, int32_t) {}, nullptr);
  };
  CheckCubeResult(CubeEntries().ShowForm(1, false));
  QDialog* window = Window();
  ASSERT_NE(window, nullptr);
  auto* table = window->findChild<QTableWidget*>("PivotTable");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 3);
  // Captions on the dimension colour (0x00BBGGRR), the grand total bold
  // and italic in its red.
  EXPECT_EQ(table->item(0, 0)->background().color(), QColor(0xE2, 0xE1, 0xDB));
  EXPECT_EQ(table->item(0, 1)->background().style(), Qt::NoBrush);
  const QFont grand = table->item(2, 1)->font();
  EXPECT_TRUE(grand.bold());
  EXPECT_TRUE(grand.italic());
  EXPECT_EQ(grand.pointSize(), 11);
  EXPECT_EQ(table->item(2, 1)->foreground().color(), QColor(255, 0, 0));
  EXPECT_FALSE(table->item(0, 1)->font().italic());
  EXPECT_NE(table->styleSheet().indexOf("gridline-color: #2e5ecc"), -1) << table->styleSheet().toStdString();
  // Titles on the table's axes and outside it, bold in the title font.
  auto* rows = window->findChild<QListWidget*>("FieldsRows");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->count(), 1);
  EXPECT_EQ(rows->item(0)->background().color(), QColor(0xC6, 0xD3, 0xEF));
  EXPECT_TRUE(rows->item(0)->font().bold());
  EXPECT_EQ(rows->palette().color(QPalette::Highlight), QColor(0x31, 0x69, 0xC6));
  // The outside zone in the filter font, the title over the table in its
  // own: the hall dragged out of the table.
  auto* outside = window->findChild<QListWidget*>("FieldsOutside");
  ASSERT_NE(outside, nullptr);
  QMimeData mime;
  mime.setData("application/x-vq-cube-field", "HALL");
  const QPoint end(outside->viewport()->width() - 2, 2);
  QDragEnterEvent enter(end, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(outside->viewport(), &enter);
  QDropEvent drop(QPointF(end), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(outside->viewport(), &drop);
  QApplication::processEvents();
  ASSERT_EQ(outside->count(), 1);
  EXPECT_TRUE(outside->item(0)->font().italic());
  EXPECT_FALSE(outside->item(0)->font().bold());
  EXPECT_EQ(outside->item(0)->font().pointSize(), 9);
  EXPECT_EQ(outside->item(0)->foreground().color(), QColor(0, 0x80, 0));
  EXPECT_FALSE(rows->item(0)->font().italic()) << "the table's axes keep the title font";
  auto* title = window->findChild<QLabel*>("PivotTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().toStdString(), "Sales by hall");
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->font().pointSize(), 14);
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
  // The Save glyph is a picture, not a plain square.
  auto* save = window->findChild<QPushButton*>("CubeButton101");
  ASSERT_NE(save, nullptr);
  ASSERT_FALSE(save->icon().isNull());
  const QImage glyph = save->icon().pixmap(24, 24).toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x) colours.insert(glyph.pixel(x, y));
  EXPECT_GT(colours.size(), 4u);
  uitest::SaveScreenshot(*window, "olap_window_look");
}

}  // namespace
}  // namespace vq::test

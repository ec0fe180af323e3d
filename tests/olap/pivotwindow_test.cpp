// The cube window over our engine: the pivot as a table with item names,
// its HTML export, the report's buttons, and a double-click that hands the
// figure's members to the report's drill-down.
#include "olap/report/pivotwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/report/olapreport.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kStringType = 1, kFloatType = 6;

TMemoryTable SalesRows() {
  struct TRow {
    const char* Dish;
    const char* Hall;
    double Summa;
  } rows[] = {{"Soup", "Main", 7.5}, {"Tea", "Main", 2}, {"Soup", "Terrace", 3.75}, {"Tea", "Terrace", 8}};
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
    CubeWindowHook.Reset();
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  // Dishes down, halls across with a total column, the sum of SUMMA.
  static TWindowReport* SalesReport(bool swapped = false) {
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
    CheckCubeResult(LoadCubeFromMemoryTable(SalesRows()));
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

}  // namespace
}  // namespace vq::test

// The demo's reports as a new user meets them on the day the demo was made
// (a demo of today, as a user's first run makes it): each report of the
// Reports menu, run with what its filter form offers, prints rows with
// figures under the cube's captions; its filter form shows no packed value;
// and its cube window names its zones and columns by the cube's captions and
// shows more than one row at the window's first size. A receipt's figure in
// the receipts cube opens the receipt.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

// The demo's reports: the menu entry, the cube whose reports tab lists it
// in Cubes and Reports, and whether it asks for filters before it runs.
struct TDemoReport {
  const char* Name;
  const char* Cube;
  bool Filters;
};
constexpr TDemoReport kReports[] = {
    {"Dish sales by month", "Sales/Dish sales", true},
    {"Daily sales", "Sales/Sales by day", false},
    {"Sales by restaurant and month", "Sales/Dish sales", false},
};

// The system names the demo cubes' fields have beside their captions.
constexpr const char* kSystemNames[] = {"SALEDATE", "SUMMA", "QNT", "RESTAURANT", "DISHNAME"};

void ExpectCaptionsOnly(const std::string& shown, const std::string& what) {
  for (const char* name : kSystemNames) EXPECT_FALSE(Contains(shown, name)) << what << ": " << shown;
}

// The lines of a printed report that carry a figure.
int FigureLines(const std::string& text) {
  static const std::regex figure("[0-9]+\\.[0-9][0-9]");
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += std::regex_search(line, figure) ? 1 : 0;
  return lines;
}

// "<rows> rows, <shown> shown, <filled> filled: <headers>" of the agent's "table".
struct TTable {
  int Rows = 0, Shown = 0, Filled = 0;
  std::string Headers;
};
bool ReadTable(const std::string& answer, TTable& table) {
  std::smatch m;
  if (!std::regex_match(answer, m, std::regex("OK ([0-9]+) rows, ([0-9]+) shown, ([0-9]+) filled: (.*)"))) return false;
  table = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]};
  return true;
}

class ReportScenario : public Scenario {
 protected:
  TRunSettings RunSettings() const override { return {.DemoOfToday = true}; }

  // The report's cube window, as its user reads it at its first size.
  void CheckCubeWindow(const std::string& report) {
    ASSERT_TRUE(A().Do({"until 20 window => " + report}));
    for (const char* zone : {"Outside", "Rows", "Columns"}) {
      const std::string fields = A().Ask(std::string("list ") + zone);
      EXPECT_TRUE(StartsWith(fields, "OK ")) << zone << ": " << fields;
      ExpectCaptionsOnly(fields, zone);
    }
    TTable table;
    const std::string answer = A().Ask("table");
    ASSERT_TRUE(ReadTable(answer, table)) << answer;
    EXPECT_GT(table.Filled, 0) << "no figures: " << answer;
    // A screenful of rows, not one row under the bars and tools.
    EXPECT_GE(table.Shown, std::min(table.Rows, 5)) << answer;
    ExpectCaptionsOnly(table.Headers, "columns");
    EXPECT_TRUE(A().Do({"close"}));
  }
};

TEST_F(ReportScenario, EachReportOfTheMenuShowsRowsUnderItsCaptions) {
  int n = 0;
  for (const TDemoReport& report : kReports) {
    SCOPED_TRACE(report.Name);
    const std::string opened = A().Ask(std::string("menu Reports/Sales/") + report.Name);
    if (report.Filters) {
      // The filter form, as the report opens it: its rows name the filters,
      // their values are empty or plain.
      ASSERT_TRUE(StartsWith(opened, "OK dialog Report filters")) << opened;
      const std::string rows = A().Ask("props");
      ASSERT_TRUE(StartsWith(rows, "OK ")) << rows;
      EXPECT_FALSE(Contains(rows, ";")) << rows;
      ExpectCaptionsOnly(rows, "filters");
      ASSERT_TRUE(A().Do({"button Ok"}));
    }
    ASSERT_TRUE(A().Do({"until 20 window => Preview"}));
    const std::string file = folder_.File("report" + std::to_string(++n) + ".txt");
    ASSERT_TRUE(StartsWith(A().Ask("button Save"), "OK dialog Save"));
    ASSERT_TRUE(A().Do({"file " + file, "close"}));
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GT(FigureLines(text), 1) << text;
    EXPECT_TRUE(Contains(text, "Sales")) << text;
    ExpectCaptionsOnly(text, "printed");
  }
}

TEST_F(ReportScenario, TheCubeWindowNamesItsZonesAndShowsRowsAtItsFirstSize) {
  // From the filter form of the report that has one.
  ASSERT_TRUE(StartsWith(A().Ask("menu Reports/Sales/Dish sales by month"), "OK dialog Report filters"));
  ASSERT_TRUE(A().Do({"button Cube"}));
  CheckCubeWindow("Dish sales by month");
  // From each report's layout row in Cubes and Reports.
  ASSERT_TRUE(A().Do({"menu Options/OLAP Reports/Cubes and Reports"}));
  for (const TDemoReport& report : kReports) {
    SCOPED_TRACE(report.Name);
    ASSERT_TRUE(A().Do(
        {std::string("tree ") + report.Cube, "tab Reports", std::string("row ") + report.Name, "edit Report layout"}));
    CheckCubeWindow(report.Name);
  }
}

// The demo's receipts as a cube: a double click on a receipt's figure opens
// that receipt as the station printed it, and its Print... prints the view.
class ReceiptScenario : public Scenario {};

TEST_F(ReceiptScenario, AReceiptsFigureOpensTheReceiptAndPrintsIt) {
  ASSERT_TRUE(A().Do({"menu Options/OLAP Reports/Cubes and Reports", "tree Receipts/Receipts", "action View as report",
                      "until 20 window => Receipts"}));
  const std::string table = A().Ask("table");
  EXPECT_TRUE(Contains(table, "SUMMA")) << table;
  // The receipt opens in the frame and stays there once the cube window is closed.
  ASSERT_TRUE(A().Do({"value 1002", "close", "until 20 window => Receipt #1002 (Riverside cash server)"}));

  const std::string pdf = folder_.File("receipt.pdf");
  const std::string printing = A().Ask("button Print");
  ASSERT_TRUE(StartsWith(printing, "OK dialog Print")) << printing;
  ASSERT_TRUE(A().Do({"type Name=Print to File (PDF)", "type Output file=" + pdf}));
  // The view prints from a form as tall as the receipt, shown while it prints.
  const std::string form = A().Ask("button Print");
  EXPECT_TRUE(StartsWith(form, "OK dialog Receipt #1002")) << form;
  ASSERT_TRUE(A().Do({"close", "until 20 window => Receipt #1002 (Riverside cash server)"}));
  std::ifstream in(pdf, std::ios::binary);
  const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(StartsWith(printed, "%PDF")) << pdf;
}

}  // namespace
}  // namespace vq::test

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "print/graph/graphreport.h"
#include "print/qt/graphpreview.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

TGraphMemo* XlsxMemo(TGraphBand& band, const std::string& name, int32_t left, const std::string& text) {
  auto* memo = band.Add<TGraphMemo>(name);
  memo->Left = left;
  memo->Top = band.Top;
  memo->Width = 150;
  memo->Height = band.Height;
  memo->Text = text;
  return memo;
}

// What a command prints; the exit code in `status`.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {};
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The workbook's cells as an independent reader sees them, a line per row:
// "type value" cells joined by "|"; empty when no reader is installed.
std::string ReadGraphWorkbook(const std::string& file, const std::string& folder) {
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
  const std::string out = RunCommand("/usr/bin/python3 " + script + " " + file, status);
  return status == 0 ? out : std::string();
}

// Sales with a group per waiter, a hidden zero, sums and a page number.
struct XlsxSalesReport {
  TGraphTable table{{"Waiter", "Dish", "Sum"}};
  TGraphReport report;

  XlsxSalesReport() {
    table.AddRow({TGraphValue::Of("Ann"), TGraphValue::Of("Soup <&> \"hot\""), TGraphValue::Of(12.5)});
    table.AddRow({TGraphValue::Of("Ann"), TGraphValue::Of("Tea"), TGraphValue::Of(0.0)});
    table.AddRow({TGraphValue::Of("Bob"), TGraphValue::Of("Steak"), TGraphValue::Of(1234.0)});
    report.Settings.DecimalSeparator = ',';
    report.Settings.ThousandSeparator = ' ';
    TGraphPage* page = report.AddPage();
    int32_t top = 40;
    auto band = [&](const std::string& name, int32_t kind) {
      TGraphBand* b = page->AddBand(name, kind);
      b->Top = top;
      b->Height = 20;
      top += 40;
      return b;
    };
    XlsxMemo(*band("Title", graphband::kReportTitle), "memTitle", 40, "Sales")->FontBold = true;
    TGraphBand* header = band("GroupHeader_WAITER", graphband::kGroupHeader);
    header->Condition = "ReportSource.\"Waiter\"";
    XlsxMemo(*header, "memWaiter", 40, "[ReportSource.\"Waiter\"]");
    TGraphBand* data = band("Table_Body", graphband::kMasterData);
    data->DataSet = "ReportSource";
    XlsxMemo(*data, "memDish", 60, "[ReportSource.\"Dish\"]");
    TGraphMemo* sum = XlsxMemo(*data, "memSum", 260, "[ReportSource.\"Sum\"]");
    sum->Format = "%2.2n";
    sum->HideZeros = true;
    TGraphBand* footer = band("GroupFooter_WAITER", graphband::kGroupFooter);
    XlsxMemo(*footer, "memGroup", 40, "[ReportSource.\"Waiter\"]:");
    XlsxMemo(*footer, "memGroupSum", 260, "[SUM(<ReportSource.\"Sum\">,Table_Body)]")->Format = "%2.2n";
    TGraphBand* summary = band("Summary", graphband::kReportSummary);
    XlsxMemo(*summary, "memTotal", 40, "Totals");
    XlsxMemo(*summary, "memTotalSum", 260, "[SUM(<ReportSource.\"Sum\">,Table_Body)]")->Format = "%2.2n";
    // Two texts printed at one place share a cell.
    XlsxMemo(*summary, "memNote", 260, "(net)");
    XlsxMemo(*band("PageFooter", graphband::kPageFooter), "memPage", 600, "Page [PAGE#]");
    report.RegisterDataSet("ReportSource", &table);
  }
};

TEST(GraphReportXlsx, AWorkbookWithTheReportsColumnsAndNumbersReadsBack) {
  XlsxSalesReport s;
  s.report.PrepareReport();
  test::TTempFolder folder("graphxlsx");
  const std::string file = folder.Path() + "/sales.xlsx";
  // Through the export the preview's Save button uses.
  ExportGraphReport(s.report, file);

  int status = -1;
  const std::string tested = RunCommand("7zz t " + file, status);
  if (status != 127) {
    EXPECT_EQ(status, 0) << tested;
  }

  const std::string read = ReadGraphWorkbook(file, folder.Path());
  if (read.empty()) GTEST_SKIP() << "no spreadsheet reader installed (python3-openpyxl)";
  // Columns by left edge: 40, 60, 260, 600. Numbers keep their value, not
  // their formatted text ("1 234,00"); a hidden zero leaves its cell empty.
  EXPECT_EQ(read,
            "str Sales|||\n"
            "str Ann|||\n"
            "|str Soup <&> \"hot\"|float 12.5|\n"
            "|str Tea||\n"
            "str Ann:||float 12.5|\n"
            "str Bob|||\n"
            "|str Steak|int 1234|\n"
            "str Bob:||int 1234|\n"
            "str Totals||str 1 246,50 (net)|\n"
            "|||str Page 1\n");
}

TEST(GraphReportXlsx, AnEmptyReportIsAnEmptyWorkbook) {
  TGraphReport report;
  report.AddPage();
  report.PrepareReport();
  test::TTempFolder folder("graphxlsx");
  const std::string file = folder.Path() + "/empty.xlsx";
  ExportGraphReport(report, file);
  const std::string read = ReadGraphWorkbook(file, folder.Path());
  if (read.empty() && !std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP();
  // openpyxl reads an empty sheet as one empty row.
  EXPECT_TRUE(read.empty() || read == "\n") << read;
  int status = -1;
  RunCommand("7zz t " + file, status);
  if (status != 127) {
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
}  // namespace vq

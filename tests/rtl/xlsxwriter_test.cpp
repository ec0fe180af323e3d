#include "rtl/xlsxwriter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "rtl/sysutils.h"
#include "support/tempfolder.h"
#include "support/xlsxparts.h"

namespace vq {
namespace {

// What a command prints; its exit code in status (127: not installed).
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The sheet's title, then a line per row: "type value" cells joined by "|",
// a bold cell marked with "*". Empty when no reader is installed.
std::string ReadBack(const std::string& file, const std::string& folder) {
  const std::string script = folder + "/read.py";
  std::ofstream(script) << "import sys\n"
                           "try:\n"
                           "    import openpyxl\n"
                           "except ImportError:\n"
                           "    sys.exit(3)\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "print(ws.title)\n"
                           "for row in ws.iter_rows():\n"
                           "    print('|'.join('' if c.value is None else type(c.value).__name__ + ' ' + "
                           "str(c.value) + ('*' if c.font.b else '') for c in row))\n";
  int status = 0;
  const std::string out = RunCommand("/usr/bin/python3 " + script + " " + file, status);
  return status == 0 ? out : std::string();
}

TEST(XlsxWriter, CellsOfEveryKindReadBackInAReader) {
  TXlsxSheet sheet("Pivot & totals");
  sheet.SetColumnWidth(0, 20);
  sheet.NewRow();
  sheet.Add(TXlsxCell::OfText("Soup <&> \"hot\"\x01"));
  sheet.Add(TXlsxCell::OfNumber(12.5, true));
  sheet.Add(TXlsxCell::OfBoolean(true));
  sheet.Add(TXlsxCell::OfDateTime(45000.5));
  sheet.NewRow();
  // A gap, an empty text left out, a figure that is no number kept as text.
  sheet.Add(2, TXlsxCell::OfText("far", true));
  sheet.Add(TXlsxCell::OfText(""));
  TXlsxCell missing = TXlsxCell::OfNumber(std::nan(""));
  missing.Text = "n/a";
  sheet.Add(4, missing);
  sheet.NewRow();
  sheet.NewRow();
  sheet.Add(TXlsxCell::OfNumber(-1234567.25));

  test::TTempFolder folder("xlsxwriter");
  const std::string file = folder.Path() + "/cells.xlsx";
  SaveXlsx(sheet, file);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.rfind("PK\x03\x04", 0), 0u);

  int status = -1;
  const std::string tested = RunCommand("7zz t " + file, status);
  if (status != 127) {
    EXPECT_EQ(status, 0) << tested;
  }

  const std::string read = ReadBack(file, folder.Path());
  if (read.empty()) GTEST_SKIP() << "no spreadsheet reader installed (python3-openpyxl)";
  EXPECT_EQ(read,
            "Pivot & totals\n"
            "str Soup <&> \"hot\"|float 12.5*|bool True|datetime 2023-03-15 12:00:00|\n"
            "||str far*||str n/a\n"
            "||||\n"
            "float -1234567.25||||\n");
}

TEST(XlsxWriter, CellsNeedARowAndAscendingColumns) {
  TXlsxSheet sheet;
  EXPECT_THROW(sheet.Add(TXlsxCell::OfText("x")), Exception);
  sheet.NewRow();
  sheet.Add(3, TXlsxCell::OfText("d"));
  EXPECT_THROW(sheet.Add(3, TXlsxCell::OfText("again")), Exception);
  EXPECT_THROW(sheet.Add(0, TXlsxCell::OfText("a")), Exception);
  // A new row starts from the first column again.
  sheet.NewRow();
  EXPECT_NO_THROW(sheet.Add(0, TXlsxCell::OfText("a")));
}

TEST(XlsxWriter, TheSheetNameIsOneTheFormatTakes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Sales", "Sales"},
      {"Sales: 2024/05 [net]?*\\", "Sales  2024 05  net    "},
      {"'quoted'", "quoted"},
      {"", "Sheet1"},
      {"''", "Sheet1"},
      {"A & B", "A &amp; B"},
      // 31 characters, counted as characters, not bytes.
      {"\u041f\u0440\u043e\u0434\u0430\u0436\u0438 \u043f\u043e \u0434\u043d\u044f\u043c "
       "\u0438 \u0440\u0435\u0441\u0442\u043e\u0440\u0430\u043d\u0430\u043c 2024",
       "\u041f\u0440\u043e\u0434\u0430\u0436\u0438 \u043f\u043e \u0434\u043d\u044f\u043c "
       "\u0438 \u0440\u0435\u0441\u0442\u043e\u0440\u0430\u043d\u0430\u043c 20"},
  };
  test::TTempFolder folder("xlsxwriter");
  const std::string file = folder.Path() + "/named.xlsx";
  for (const auto& [name, written] : cases) {
    SaveXlsx(TXlsxSheet(name), file);
    const std::string workbook = test::XlsxPart(file, "xl/workbook.xml");
    if (workbook.empty()) GTEST_SKIP() << "no zip reader installed (python3)";
    EXPECT_NE(workbook.find("<sheet name=\"" + written + "\" sheetId"), std::string::npos) << name << "\n" << workbook;
  }
}

TEST(XlsxWriter, ColumnLetters) {
  const std::pair<size_t, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                                  {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(XlsxColumnLetters(column), letters) << column;
}

TEST(XlsxWriter, AnUnwritableFileRaises) {
  test::TTempFolder folder("xlsxwriter");
  TXlsxSheet sheet;
  EXPECT_THROW(SaveXlsx(sheet, folder.Path() + "/missing/book.xlsx"), EFCreateError);
  EXPECT_THROW(SaveXlsx(sheet, "/dev/full"), EFCreateError);
}

}  // namespace
}  // namespace vq

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/text/nationalcp.h"
#include "print/data/receiptds.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char PRINT_SAMPLES_DIR[];
extern const char VQ7_PRINT_PATH[];

namespace vq {
namespace {

std::string ReadSample(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Sample(const std::string& name) { return std::string(PRINT_SAMPLES_DIR) + "/" + name; }

int RunTool(const std::string& args, std::string* output = nullptr) {
  const std::string command = std::string(VQ7_PRINT_PATH) + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrintSamples, ReceiptRendersItsText) {
  TPDReport report;
  report.LoadFromFile(Sample("receipt.layout"));
  TPDDataSource source;
  source.LoadFromFile(Sample("receipt.pdsrc"));
  source.DefinitionFile.clear();
  report.SetDataSource(&source);
  report.Prepare();
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), ReadSample(Sample("receipt.txt")));
  // The stored layout is in the form the engine writes.
  EXPECT_EQ(report.SaveToString(), ReadSample(Sample("receipt.layout")));
}

TEST(PrintSamples, TheToolPrintsText) {
  test::TTempFolder dir("print");
  const std::string out = dir.File("receipt.txt");
  std::string messages;
  ASSERT_EQ(RunTool(Sample("receipt.layout") + " " + Sample("receipt.pdsrc") + " " + out, &messages), 0) << messages;
  EXPECT_EQ(ReadSample(out), ReadSample(Sample("receipt.txt")));
}

TEST(PrintSamples, TheToolWritesTheTaggedRun) {
  test::TTempFolder dir("print");
  const std::string inputs = Sample("receipt.layout") + " " + Sample("receipt.pdsrc");
  const std::string out = dir.File("receipt.txt");
  std::string messages;
  ASSERT_EQ(RunTool("--xml " + inputs + " " + out, &messages), 0) << messages;
  EXPECT_EQ(ReadSample(out), ReadSample(Sample("receipt-tagged.txt")));
  // Tagged output is text: pictures and PDF are refused, nothing is written.
  for (const char* name : {"receipt.png", "receipt.pdf"}) {
    EXPECT_EQ(RunTool("--xml " + inputs + " " + dir.File(name), &messages), 1) << name;
    EXPECT_NE(messages.find("--xml"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
  }
}

// Pictures go to the build folder (the test's working folder) for people to look at.
TEST(PrintSamples, TheToolDrawsPagesAndWritesPdf) {
  namespace fs = std::filesystem;
  fs::create_directories("samples-out");
  for (const char* name : {"samples-out/receipt.png", "samples-out/receipt.pdf", "samples-out/receipt-pdf-1.png"})
    fs::remove(name);
  const std::string inputs = Sample("receipt.layout") + " " + Sample("receipt.pdsrc");
  std::string messages;
  ASSERT_EQ(RunTool(inputs + " samples-out/receipt.png", &messages), 0) << messages;
  const std::string png = ReadSample("samples-out/receipt.png");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists("samples-out/receipt-2.png"));  // one page, one picture
  ASSERT_EQ(RunTool(inputs + " samples-out/receipt.pdf", &messages), 0) << messages;
  EXPECT_EQ(ReadSample("samples-out/receipt.pdf").substr(0, 5), "%PDF-");
  // The text stands in the PDF as text, and the pages render.
  std::string text;
  ASSERT_EQ(std::system("pdftotext -layout samples-out/receipt.pdf samples-out/receipt-pdf.txt"), 0);
  text = ReadSample("samples-out/receipt-pdf.txt");
  for (const char* line : {"Receipt", "Table 12             Waiter Anna", "Tomato soup        2        9.00",
                           "TOTAL                      27.50"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  ASSERT_EQ(std::system("pdftoppm -png -r 96 samples-out/receipt.pdf samples-out/receipt-pdf"), 0);
  EXPECT_TRUE(fs::exists("samples-out/receipt-pdf-1.png"));
}

// The tool converts memos for the printer's charset as the manager does: "ạ"
// is "a" and a combining dot below in code page 1258 and one precomposed
// letter on a printer of charset 163.
TEST(PrintSamples, TheToolPrintsForTheCharsetsItIsGiven) {
  test::TTempFolder dir("print");
  {
    TPDReport report;
    TPDDocument* page = report.AddPage();
    auto* band = new TPDBand(page);
    band->StoreTop(1);
    band->SetBandType(btReportTitle);
    auto* memo = new TPDMemo(band);
    memo->StoreTop(1);
    memo->SetWidth(10);
    memo->Content()->Add("\xE1\xBA\xA1!");
    report.SaveToFile(dir.File("viet.layout"));
  }
  const std::string inputs = dir.File("viet.layout") + " " + Sample("receipt.pdsrc") + " ";
  struct Case {
    std::string options, text;
    int status;
  } cases[] = {
      {"--charsets 163 ", VietCp1258ToSingle("a\xF2") + "!\r\n", 0},
      {"--charsets 163,0 ", VietCp1258ToSingle("a\xF2") + "!\r\n", 0},
      {"--charsets x ", "", 2},
      {"--charsets 300 ", "", 2},
      {"--charsets ", "", 2},
  };
  ASSERT_EQ(VietCp1258ToSingle("a\xF2").size(), 1u);
  for (const Case& c : cases) {
    const std::string out = dir.File("viet.txt");
    std::filesystem::remove(out);
    std::string messages;
    ASSERT_EQ(RunTool(c.options + inputs + out, &messages), c.status) << c.options << messages;
    if (c.status == 0) {
      EXPECT_EQ(ReadSample(out), c.text) << c.options;
    }
  }
}

TEST(PrintSamples, TheToolRunsLayoutScripts) {
  test::TTempFolder dir("print");
  const std::string out = dir.File("scripted.txt");
  std::string messages;
  ASSERT_EQ(RunTool(Sample("scripted.layout") + " " + Sample("receipt.pdsrc") + " " + out, &messages), 0) << messages;
  // The band script renames the two-portion line; the filter drops the lemonade.
  EXPECT_EQ(ReadSample(out), ReadSample(Sample("scripted.txt")));

  std::string layout = ReadSample(Sample("scripted.layout"));
  const size_t at = layout.find("memName.Text := ''Scripted'';");
  ASSERT_NE(at, std::string::npos);
  layout.replace(at, 12, "memNope.Text");
  std::ofstream(dir.File("broken.layout"), std::ios::binary) << layout;
  const std::string broken = dir.File("broken.txt");
  EXPECT_EQ(RunTool(dir.File("broken.layout") + " " + Sample("receipt.pdsrc") + " " + broken, &messages), 1);
  EXPECT_NE(messages.find("Could not compile script for object \"bndDishes\": "), std::string::npos) << messages;
  EXPECT_FALSE(std::filesystem::exists(broken));
}

TEST(PrintSamples, TheToolRefusesBadInputAndLeavesNoFile) {
  test::TTempFolder dir("print");
  const std::string layout = ReadSample(Sample("receipt.layout"));
  const std::string data = ReadSample(Sample("receipt.pdsrc"));
  std::ofstream(dir.File("cut.layout"), std::ios::binary) << layout.substr(0, layout.size() / 2);
  std::ofstream(dir.File("cut.pdsrc"), std::ios::binary) << data.substr(0, data.size() / 2);
  std::ofstream(dir.File("junk.bin"), std::ios::binary) << "\x01\x02garbage";
  const std::string good = Sample("receipt.layout") + " " + Sample("receipt.pdsrc");
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {dir.File("cut.layout") + " " + Sample("receipt.pdsrc"), 1},
      {Sample("receipt.layout") + " " + dir.File("cut.pdsrc"), 1},
      {dir.File("junk.bin") + " " + Sample("receipt.pdsrc"), 1},
      {Sample("receipt.layout") + " " + dir.File("junk.bin"), 1},
      {dir.File("missing.layout") + " " + Sample("receipt.pdsrc"), 1},
      {Sample("receipt.layout"), 2},
  };
  for (const Case& c : cases) {
    const std::string out = dir.File("out.txt");
    std::string messages;
    EXPECT_EQ(RunTool(c.args + (c.status == 2 ? "" : " " + out), &messages), c.status) << c.args;
    EXPECT_NE(messages.find("vq7-print"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    EXPECT_FALSE(std::filesystem::exists(out + ".part")) << c.args;
  }
  std::string messages;
  EXPECT_EQ(RunTool(good + " " + dir.File("out.doc"), &messages), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.doc")));
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(PrintSamples, ToolListsTheDataSources) {
  std::string output;
  ASSERT_EQ(RunTool("--sources", &output), 0) << output;
  std::string expected;
  for (const std::string& line : DescribeReceiptDataSources()) expected += line + "\n";
  EXPECT_EQ(output, expected);
  EXPECT_EQ(output.rfind("TReceiptDataSource:System,", 0), 0u);
  EXPECT_NE(output.find("\nTReturnDataDataSet:\n"), std::string::npos);
  EXPECT_EQ(RunTool("--sources extra", &output), 2);
}

}  // namespace
}  // namespace vq

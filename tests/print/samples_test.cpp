#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char PRINT_SAMPLES_DIR[];
extern const char VQ7_PRINT_PATH[];

namespace vq {
namespace {

std::string ReadAll(const std::string& path) {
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
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), ReadAll(Sample("receipt.txt")));
  // The stored layout is in the form the engine writes.
  EXPECT_EQ(report.SaveToString(), ReadAll(Sample("receipt.layout")));
}

TEST(PrintSamples, TheToolPrintsText) {
  test::TTempFolder dir("print");
  const std::string out = dir.File("receipt.txt");
  std::string messages;
  ASSERT_EQ(RunTool(Sample("receipt.layout") + " " + Sample("receipt.pdsrc") + " " + out, &messages), 0) << messages;
  EXPECT_EQ(ReadAll(out), ReadAll(Sample("receipt.txt")));
}

TEST(PrintSamples, TheToolRefusesBadInputAndLeavesNoFile) {
  test::TTempFolder dir("print");
  const std::string layout = ReadAll(Sample("receipt.layout"));
  const std::string data = ReadAll(Sample("receipt.pdsrc"));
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

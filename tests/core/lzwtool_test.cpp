// vq7-lzw as a user runs it: a round trip, the unpacking bound of --max-size
// and a target that cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7_LZW_PATH[];

namespace vq::test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunTool(const std::string& args, std::string& output) {
  output.clear();
  FILE* p = ::popen((std::string(VQ7_LZW_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LZWTool, UnpacksWithinTheBoundAndRefusesPastIt) {
  TTempFolder folder("lzwtool");
  const std::string plain = folder.File("plain"), packed = folder.File("packed"), back = folder.File("back");
  const std::string data(4096, 'x');
  std::ofstream(plain, std::ios::binary) << data;
  std::string out;
  ASSERT_EQ(RunTool("pack " + plain + " " + packed, out), 0) << out;
  ASSERT_LT(std::filesystem::file_size(packed), data.size() / 10);

  struct Case {
    std::string args;
    int status;
    std::string message;  // part of what the tool prints
  } cases[] = {
      {"unpack " + packed + " " + back, 0, ""},
      {"unpack --max-size 4096 " + packed + " " + back, 0, ""},
      {"unpack --max-size 4095 " + packed + " " + back, 1, packed + " unpacks to more than 4095 bytes (--max-size)"},
      {"unpack --max-size 0 " + packed + " " + back, 1, "unpacks to more than 0 bytes"},
      {"unpack --max-size -1 " + packed + " " + back, 2, "--max-size takes a number of bytes, not -1"},
      {"unpack --max-size 12k " + packed + " " + back, 2, "--max-size takes a number of bytes"},
      {"unpack --max-size", 2, "usage:"},
      {"pack --max-size 5 " + plain + " " + back, 2, "usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(back);
    EXPECT_EQ(RunTool(c.args, out), c.status) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    if (c.status == 0)
      EXPECT_EQ(ReadAll(back), data);
    else
      EXPECT_FALSE(std::filesystem::exists(back));
  }
}

// A full disk is an error, not a silent success.
TEST(LZWTool, AFullDiskIsReported) {
  TTempFolder folder("lzwtool");
  const std::string plain = folder.File("plain");
  std::ofstream(plain, std::ios::binary) << std::string(100000, 'y');
  std::string out;
  EXPECT_EQ(RunTool("pack " + plain + " /dev/full", out), 1);
  EXPECT_NE(out.find("Cannot create file \"/dev/full\". No space left on device"), std::string::npos) << out;
}

}  // namespace
}  // namespace vq::test

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char CASHSCREEN_FORMS_DIR[];
extern const char VQ7_SCREEN_PATH[];

namespace vq {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunTool(const std::string& args, std::string& output) {
  const std::string command = std::string(VQ7_SCREEN_PATH) + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ScreenTool : public ::testing::Test {
 protected:
  ScreenTool() : dir_(fs::temp_directory_path() / ("vq7screen_test_" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~ScreenTool() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ScreenTool, ResavesAndRendersAStoredScreen) {
  const fs::path form = fs::path(CASHSCREEN_FORMS_DIR) / "base.txt";
  std::string out;
  ASSERT_EQ(
      RunTool("--resave " + (dir_ / "out.txt").string() + " --png " + (dir_ / "out.png").string() + " " + form.string(),
              out),
      0)
      << out;
  EXPECT_EQ(ReadAll(dir_ / "out.txt"), ReadAll(form));
  EXPECT_GT(fs::file_size(dir_ / "out.png"), 0u);
}

TEST_F(ScreenTool, BadInputGivesAMessageAStatusAndNoFile) {
  const struct {
    const char* Name;
    const char* Content;  // null: the file is missing
  } cases[] = {{"garbage", "not a stream at all"},
               {"foreign root", "object Screen: TStringList\r\nend\r\n"},
               {"cut short", "object Screen: TGPanel\r\n  Left = \r\n"},
               {"missing", nullptr}};
  for (const auto& c : cases) {
    const fs::path form = dir_ / "form.txt";
    fs::remove(form);
    if (c.Content) std::ofstream(form, std::ios::binary) << c.Content;
    std::string out;
    EXPECT_EQ(RunTool("--resave " + (dir_ / "bad.txt").string() + " --png " + (dir_ / "bad.png").string() + " " +
                          form.string(),
                      out),
              1)
        << c.Name;
    EXPECT_NE(out.find("vq7-screen: "), std::string::npos) << c.Name << ": " << out;
    EXPECT_FALSE(fs::exists(dir_ / "bad.txt")) << c.Name;
    EXPECT_FALSE(fs::exists(dir_ / "bad.png")) << c.Name;
  }
}

// A full disk fails the run with the file's name, for the text and the
// picture; a small form's text fits the stream's buffer, so only the flush fails.
TEST_F(ScreenTool, AFullDiskFailsTheRun) {
  const std::string form = (dir_ / "small.txt").string();
  std::ofstream(form, std::ios::binary) << "object Screen: TGPanel\r\n  Width = 10\r\nend\r\n";
  for (const char* option : {"--resave", "--png"}) {
    std::string out;
    EXPECT_EQ(RunTool(std::string(option) + " /dev/full " + form, out), 1) << option;
    EXPECT_NE(out.find("vq7-screen: Cannot create file \"/dev/full\". No space left on device"), std::string::npos)
        << option << ": " << out;
  }
}

}  // namespace
}  // namespace vq

#include "rtl/workfiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int WorkFilesIn(const std::string& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.path().filename().string().find(".vqwork.") != std::string::npos;
  return n;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WriteFileDurablyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.File("form.txt");
    std::ofstream(file_, std::ios::binary) << "old content";
    fs::permissions(file_, fs::perms(0640));
  }
  TTempFolder folder_{"vq_workfiles"};
  std::string file_;
};

TEST_F(WriteFileDurablyTest, ReplacesTheWholeFileAndKeepsItsMode) {
  for (TFileSync sync : {TFileSync::Yes, TFileSync::No}) {
    WriteFileDurably(file_, "new", sync);
    EXPECT_EQ(ReadAll(file_), "new");
    EXPECT_EQ(ModeOf(file_), 0640u);
  }
  const std::string fresh = folder_.File("fresh.txt"), secret = folder_.File("secret.txt");
  WriteFileDurably(fresh, "");
  WriteFileDurably(secret, "s", TFileSync::Yes, 0600);
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(fresh), 0u);
  EXPECT_EQ(ModeOf(fresh), 0644u);
  EXPECT_EQ(ModeOf(secret), 0600u);
  EXPECT_EQ(WorkFilesIn(folder_.Path()), 0);
}

// A link stays a link: the file it names gets the content.
TEST_F(WriteFileDurablyTest, FollowsASymbolicLink) {
  const std::string link = folder_.File("link.txt");
  fs::create_symlink(file_, link);
  WriteFileDurably(link, "through the link");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(file_), "through the link");
  EXPECT_EQ(WorkFilesIn(folder_.Path()), 0);
}

// Every way a write can fail raises with the file's name and leaves the old
// content and no work file: a full device, a file size limit hit halfway
// (as a full disk does), a missing folder.
TEST_F(WriteFileDurablyTest, AFailedWriteRaisesAndLeavesTheOldFile) {
  auto message = [](const std::function<void()>& write) -> std::string {
    try {
      write();
    } catch (const EFCreateError& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { WriteFileDurably("/dev/full", std::string(100000, 'x')); }),
            "Cannot create file \"/dev/full\". No space left on device");
  const std::string missing = folder_.File("no/such/folder/form.txt");
  EXPECT_EQ(message([&] { WriteFileDurably(missing, "x"); }).rfind("Cannot create file \"" + missing + "\". ", 0), 0u);

  // The size limit is the child's own, so the test program keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string text = message([&] { WriteFileDurably(file_, std::string(100000, 'x')); });
    ::_exit(text == "Cannot create file \"" + file_ + "\". File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(file_), "old content");
  EXPECT_EQ(ModeOf(file_), 0640u);
  EXPECT_EQ(WorkFilesIn(folder_.Path()), 0);
}

}  // namespace
}  // namespace vq::test

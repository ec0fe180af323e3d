#include "core/data/fileutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/fileutils_p.h"
#include "kernel/taskkernel.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
 protected:
  void TearDown() override { detail::SetReplaceStepHook(nullptr); }

  std::string Path(const std::string& name) const { return dir_ + name; }

  void Put(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Names in the folder, to see that no work file is left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTempFolder folder_{"vqfileut"};
  std::string dir_ = folder_.Path() + "/";
};

TEST_F(FileUtilsTest, CopyFlagTable) {
  struct Case {
    uint8_t flags;
    bool destExists;
    bool result;
    int error;
  };
  const Case cases[] = {
      {0, false, true, 0},
      {0, true, true, 0},
      {cfFailIfExists, true, false, EEXIST},
      {cfFailIfExists, false, true, 0},
      {cfThroughWorkFile, true, true, 0},
      {cfFailIfExists | cfThroughWorkFile, true, false, EEXIST},
      {cfFailIfExists | cfThroughWorkFile, false, true, 0},
  };
  for (uint8_t thread : {uint8_t(0), cfOwnThread}) {
    for (const Case& c : cases) {
      const uint8_t flags = c.flags | thread;
      SCOPED_TRACE("flags " + std::to_string(flags) + (c.destExists ? " onto an existing file" : ""));
      fs::remove(Path("dst"));
      Put("src", "new contents");
      if (c.destExists) Put("dst", "old");
      errno = 0;
      EXPECT_EQ(CopyFileChecked(Path("src"), Path("dst"), flags), c.result);
      if (!c.result) {
        EXPECT_EQ(errno, c.error);
      }
      EXPECT_EQ(Get("dst"), c.result ? "new contents" : "old");
      EXPECT_EQ(Get("src"), "new contents");
      EXPECT_EQ(Names(), (std::vector<std::string>{"dst", "src"}));
    }
  }
}

// The copying task waits for the copy thread without holding the baton: task 0
// can only feed the copy (a pipe as its source) once the copier gave it up.
TEST_F(FileUtilsTest, CopyInOwnThreadWaitedForByATask) {
  TTask0Scope task0;
  const int main = GetTaskHandle();
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  NewTask(
      [&] {
        SendSignal(main, 101, 0, 0);
        bool ok = CopyFileChecked(Path("pipe"), Path("dst"), cfOwnThread);
        SendSignal(main, 100, ok, ok ? 0 : errno);
      },
      0, nullptr, "copier");
  TTaskSignal signal;
  ASSERT_TRUE(WaitSignal(101, signal, 10000));
  // This task runs again only once the copier gave up the baton to wait for its copy thread.
  {
    std::ofstream feed(Path("pipe"), std::ios::binary);
    feed << "through the pipe";
  }
  ASSERT_TRUE(WaitSignal(100, signal, 10000)) << "the copier kept the baton while waiting";
  EXPECT_EQ(signal.Param1, 1) << std::strerror(static_cast<int>(signal.Param2));
  EXPECT_EQ(Get("dst"), "through the pipe");
}

TEST_F(FileUtilsTest, FailedCopyReportsTheSystemErrorAndLeavesNoWorkFile) {
  for (uint8_t flags : {uint8_t(0), cfOwnThread, cfThroughWorkFile, uint8_t(cfOwnThread | cfThroughWorkFile)}) {
    errno = 0;
    EXPECT_FALSE(CopyFileChecked(Path("missing"), Path("dst"), flags)) << int(flags);
    EXPECT_EQ(errno, ENOENT) << int(flags);
    EXPECT_TRUE(Names().empty()) << int(flags);
  }
}

TEST_F(FileUtilsTest, CopyKeepsModeAndTime) {
  Put("src", "x");
  ::chmod(Path("src").c_str(), 0640);
  fs::last_write_time(Path("src"), fs::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_TRUE(CopyFileChecked(Path("src"), Path("dst"), cfThroughWorkFile));
  struct stat a {
  }, b{};
  ::stat(Path("src").c_str(), &a);
  ::stat(Path("dst").c_str(), &b);
  EXPECT_EQ(a.st_mode, b.st_mode);
  EXPECT_EQ(a.st_mtime, b.st_mtime);
}

TEST_F(FileUtilsTest, ReplaceFlagTable) {
  for (bool withBackup : {false, true})
    for (bool backupExists : {false, true})
      for (bool targetExists : {false, true})
        for (bool useCopy : {false, true}) {
          if (backupExists && !withBackup) continue;
          SCOPED_TRACE(::testing::Message()
                       << "backup " << withBackup << backupExists << " target " << targetExists << " copy " << useCopy);
          for (const auto& n : Names()) fs::remove(Path(n));
          Put("src", "new");
          if (targetExists) Put("target", "old");
          if (backupExists) Put("bak", "older");
          EXPECT_TRUE(ReplaceFileChecked(Path("target"), Path("src"), withBackup ? Path("bak") : "", useCopy));
          EXPECT_EQ(Get("target"), "new");
          EXPECT_EQ(Get("src"), useCopy ? "new" : "<missing>");
          const std::string backup = withBackup && targetExists ? "old" : "<missing>";
          EXPECT_EQ(Get("bak"), backup);
          // The backup is a file of its own, not tied to the new target.
          if (withBackup && targetExists) {
            Put("target", "changed later");
            EXPECT_EQ(Get("bak"), "old");
          }
        }
}

TEST_F(FileUtilsTest, ReplaceInterruptedBetweenStepsLeavesAReadableTarget) {
  struct Interruption : std::exception {};
  for (int step : {1, 2, 3}) {
    for (bool useCopy : {false, true}) {
      if (step == 3 && !useCopy) continue;
      SCOPED_TRACE(::testing::Message() << "step " << step << " copy " << useCopy);
      for (const auto& n : Names()) fs::remove(Path(n));
      Put("src", "new");
      Put("target", "old");
      Put("bak", "older");
      detail::SetReplaceStepHook([step](int at) {
        if (at == step) throw Interruption();
      });
      EXPECT_THROW(ReplaceFileChecked(Path("target"), Path("src"), Path("bak"), useCopy), Interruption);
      const std::string target = Get("target");
      EXPECT_TRUE(target == "old" || target == "new") << target;
      EXPECT_EQ(Get("src"), "new");
      // No half-written work file remains beside the target.
      for (const auto& n : Names()) EXPECT_TRUE(n == "src" || n == "target" || n == "bak") << n;
      detail::SetReplaceStepHook(nullptr);
    }
  }
}

TEST_F(FileUtilsTest, ReplaceFailuresCarryTheirTexts) {
  Put("target", "old");
  try {
    ReplaceFileChecked(Path("target"), Path("missing"), "", false);
    FAIL() << "no exception";
  } catch (const EvqFileUtError& e) {
    EXPECT_EQ(e.Message(),
              "Can not rename file " + Path("missing") + " due to error with code " + std::to_string(ENOENT));
  }
  EXPECT_EQ(Get("target"), "old");
  // A backup that cannot be deleted (a folder with contents) leaves the target untouched.
  Put("bak/inner", "x");
  Put("src", "new");
  try {
    ReplaceFileChecked(Path("target"), Path("src"), Path("bak"), false);
    FAIL() << "no exception";
  } catch (const EvqFileUtError& e) {
    EXPECT_EQ(e.Message().rfind("Can not delete file " + Path("bak") + " due to error with code ", 0), 0u)
        << e.Message();
  }
  EXPECT_EQ(Get("target"), "old");
  EXPECT_EQ(Get("src"), "new");
}

TEST_F(FileUtilsTest, DeleteChecked) {
  EXPECT_TRUE(DeleteFileChecked(Path("never"), false));
  Put("f", "x");
  EXPECT_TRUE(DeleteFileChecked(Path("f"), false));
  EXPECT_EQ(Get("f"), "<missing>");
  Put("folder/inner", "x");
  EXPECT_FALSE(DeleteFileChecked(Path("folder"), true));
  try {
    DeleteFileChecked(Path("folder"), false);
    FAIL() << "no exception";
  } catch (const EvqFileUtError& e) {
    EXPECT_EQ(e.Message(), "Can not delete file " + Path("folder") + " due to error System Error.  Code: " +
                               std::to_string(e.ErrorCode) + ".\n" + std::strerror(e.ErrorCode));
    EXPECT_NE(e.ErrorCode, 0);
  }
}

TEST_F(FileUtilsTest, RecursiveListing) {
  Put("top/a.txt", "1");
  Put("top/b.TXT", "22");
  Put("top/c.log", "333");
  Put("top/sub/d.log", "4444");
  Put("top/sub/e.txt", "55555");
  Put("top/sub/deeper/f.bin", "666666");
  fs::create_symlink(Path("top"), Path("top/sub/loop"));
  auto paths = [](const std::vector<TListedFile>& list) {
    std::vector<std::string> out;
    for (const auto& f : list) out.push_back(f.Path);
    return out;
  };
  const std::string top = Path("top/");
  std::vector<TListedFile> list{{"stale", 0}};

  ListFiles(top + "*.txt", 0, list);
  EXPECT_EQ(paths(list), (std::vector<std::string>{top + "a.txt", top + "b.TXT"}));

  ListFiles(top + "*.txt", wfRecursive, list);
  EXPECT_EQ(paths(list), (std::vector<std::string>{top + "a.txt", top + "b.TXT", top + "sub/d.log",
                                                   top + "sub/deeper/f.bin", top + "sub/e.txt"}));

  ListFiles(top, wfRecursive | wfReportFolders | wfWithSize, list);
  std::vector<std::string> withSizes;
  for (const auto& f : list) withSizes.push_back(f.Path.substr(top.size()) + "=" + std::to_string(f.Size));
  EXPECT_EQ(withSizes, (std::vector<std::string>{"a.txt=1", "b.TXT=2", "c.log=3", "sub/d.log=4", "sub/deeper/f.bin=6",
                                                 "sub/deeper=0", "sub/e.txt=5", "sub/loop=0", "sub=0"}));

  // The walk hands each callback its folder and the walk flags.
  int calls = 0;
  WalkFiles(top + "*.log", wfRecursive, [&](const std::string& folder, const TFileSearchRec& rec) {
    ++calls;
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(rec.WalkFlags, wfRecursive);
  });
  EXPECT_EQ(calls, 4);

  std::string name;
  EXPECT_TRUE(FindFirstFileName(top + "*.log", name));
  EXPECT_EQ(name, "c.log");
  EXPECT_FALSE(FindFirstFileName(top + "*.xml", name));
  EXPECT_EQ(name, "");
  EXPECT_TRUE(FileMatchExists(top + "SUB"));
  EXPECT_FALSE(FileMatchExists(Path("nowhere/*.*")));
}

TEST_F(FileUtilsTest, TempFilesAreNewExclusiveAndUnpredictable) {
  const char* oldTmp = std::getenv("TMPDIR");
  std::string saved = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", dir_.c_str(), 1);
  SetProgramTempFolder("");
  std::string a = CreateTempFileName("", "", "abcdef");
  std::string b = CreateTempFileName("", "", "abcdef");
  if (oldTmp)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");

  EXPECT_EQ(a.rfind(dir_ + "abc", 0), 0u) << a;
  EXPECT_NE(a, b);
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The program's folder wins over the system's; a subfolder chain is created.
  SetProgramTempFolder(Path("prog"));
  fs::create_directories(Path("prog"));
  std::string c = CreateTempFileName("", "x/y", "");
  SetProgramTempFolder("");
  EXPECT_EQ(c.rfind(Path("prog/x/y/"), 0), 0u) << c;
  EXPECT_THROW(CreateTempFileName(Path("a-file-not-a-folder"), "", "p"), EvqFileUtError);
}

}  // namespace
}  // namespace vq::test

#include "core/data/queuedfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "rtl/clock.h"
#include "rtl/sysutils.h"
#include "support/spinuntil.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

class QueuedFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + name; }

  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static void Put(TQueuedWriteFile& f, const std::string& text) {
    EXPECT_EQ(f.Write(text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
  }

  test::TTempFolder folder_{"vqqueued"};
  std::string dir_ = folder_.Path() + "/";
};

TEST_F(QueuedFileTest, SmallRingDrainsInRoundsAndDestructionWritesEverything) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char>('A' + i % 26);
  for (uint8_t flags : {uint8_t(0), qwfKeepOpen, qwfSynchronous}) {
    fs::remove(Path("ring.log"));
    {
      // 16 bytes hold 15: the 40 bytes pass in several rounds.
      TQueuedWriteFile f(Path("ring.log"), 0, 0, 16, flags);
      Put(f, text);
      Put(f, "+");
    }
    EXPECT_EQ(Get("ring.log"), text + "+") << int(flags);
  }
}

TEST_F(QueuedFileTest, AppendsToAnExistingFileAndCreatesItsFolder) {
  fs::create_directories(Path("logs"));
  std::ofstream(Path("logs/a.log")) << "before\n";
  {
    TQueuedWriteFile f(Path("logs/a.log"), 0, 0, 1024, 0);
    Put(f, "after\n");
  }
  EXPECT_EQ(Get("logs/a.log"), "before\nafter\n");
  {
    TQueuedWriteFile f(Path("new/deeper/b.log"), 0, 0, 1024, 0);
    EXPECT_EQ(f.FileName(), Path("new/deeper/b.log"));
    Put(f, "x");
  }
  EXPECT_EQ(Get("new/deeper/b.log"), "x");
}

TEST_F(QueuedFileTest, RotatesIntoNumberedArchives) {
  // Synchronous, so each write is one flush and the rotation points are exact.
  TQueuedWriteFile f(Path("err.log"), 100, 2, 4096, qwfSynchronous);
  const std::string line(60, 'a');
  Put(f, line);  // 60: below the limit
  Put(f, line);  // 120: past it, becomes err.tx1
  EXPECT_EQ(Get("err.log"), "<missing>");
  EXPECT_EQ(Get("err.tx1"), line + line);
  Put(f, std::string(101, 'b'));  // a new file, at once past the limit: .tx1 moves to .tx2
  EXPECT_EQ(Get("err.tx1"), std::string(101, 'b'));
  EXPECT_EQ(Get("err.tx2"), line + line);
  Put(f, std::string(101, 'c'));  // the oldest archive is deleted
  EXPECT_EQ(Get("err.tx1"), std::string(101, 'c'));
  EXPECT_EQ(Get("err.tx2"), std::string(101, 'b'));
  EXPECT_EQ(Get("err.tx3"), "<missing>");
  Put(f, "next");
  EXPECT_EQ(Get("err.log"), "next");
}

TEST_F(QueuedFileTest, WithoutArchivesTheOldFileBecomesBak) {
  std::ofstream(Path("err.log.bak")) << "older";
  {
    TQueuedWriteFile f(Path("err.log"), 10, 0, 4096, qwfSynchronous | qwfKeepOpen);
    Put(f, "0123456789AB");
    Put(f, "new");
  }
  EXPECT_EQ(Get("err.log.bak"), "0123456789AB");
  EXPECT_EQ(Get("err.log"), "new");
}

TEST_F(QueuedFileTest, RotationThroughTheWriterThread) {
  {
    TQueuedWriteFile f(Path("t.log"), 100, 2, 4096, 0);
    for (int i = 0; i < 30; ++i) Put(f, "line " + std::to_string(100 + i) + "\n");  // 9 bytes each
  }
  // Whatever the rounds were, the kept files hold the newest lines in order.
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "line " + std::to_string(100 + i) + "\n";
  std::string kept;
  for (const char* name : {"t.tx2", "t.tx1", "t.log"}) {
    if (Get(name) != "<missing>") kept += Get(name);
  }
  EXPECT_NE(Get("t.tx1"), "<missing>");
  ASSERT_LE(kept.size(), expected.size());
  EXPECT_EQ(expected.substr(expected.size() - kept.size()), kept);
}

TEST_F(QueuedFileTest, EightThreadsWriteWholeLines) {
  constexpr int kThreads = 8;
  constexpr int kLines = 10000;
  {
    TQueuedWriteFile f(Path("mt.log"), 0, 0, 4096, qwfKeepOpen);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&f, t] {
        for (int i = 0; i < kLines; ++i) {
          std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " end\n";
          f.Write(line.data(), static_cast<int32_t>(line.size()));
        }
      });
    for (auto& th : threads) th.join();
  }
  std::ifstream in(Path("mt.log"));
  std::string line;
  std::map<int, int> next;  // per thread, the next line number expected
  int count = 0;
  while (std::getline(in, line)) {
    int t = -1, i = -1;
    char end[4] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
    ASSERT_STREQ(end, "end") << line;
    ASSERT_EQ(i, next[t]++) << "thread " << t << " out of order";
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// A line longer than the ring goes in in parts while its writer waits for
// space: the short lines of other threads must not land between its parts.
TEST_F(QueuedFileTest, LinesLongerThanTheRingStayWhole) {
  const std::string longLine = "long " + std::string(10000, 'x') + " end\n";
  {
    TQueuedWriteFile f(Path("long.log"), 0, 0, 4096, qwfKeepOpen);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) f.Write(longLine.data(), static_cast<int32_t>(longLine.size()));
    });
    for (int t = 0; t < 3; ++t)
      threads.emplace_back([&f, t] {
        for (int i = 0; i < 3000; ++i) {
          const std::string line = "short " + std::to_string(t) + " end\n";
          f.Write(line.data(), static_cast<int32_t>(line.size()));
        }
      });
    for (auto& th : threads) th.join();
  }
  std::ifstream in(Path("long.log"));
  int longs = 0, shorts = 0;
  for (std::string line; std::getline(in, line);) {
    if (line + "\n" == longLine)
      ++longs;
    else if (line.rfind("short ", 0) == 0 && line.size() == 11 && line.ends_with(" end"))
      ++shorts;
    else
      FAIL() << "a broken line of " << line.size() << " bytes: " << line.substr(0, 40);
  }
  EXPECT_EQ(longs, 50);
  EXPECT_EQ(shorts, 3 * 3000);
}

// A folder where the file should be makes every flush fail until it goes away.
class FailingDiskTest : public QueuedFileTest {
 protected:
  void Break() { fs::create_directories(Path("bad.log/x")); }
  void Repair() { fs::remove_all(Path("bad.log")); }
  // Writes until the ring is full and the failure is known, byte by byte.
  void FillUntilFailed(TQueuedWriteFile& f) {
    Put(f, "queued");
    ASSERT_TRUE(SpinUntil([&] { return f.Failed(); })) << "the broken disk never failed a write";
  }
};

TEST_F(FailingDiskTest, DropFlagAcceptsDataWhileTheDiskFails) {
  Break();
  ManualClock clock;
  ScopedClock scope(clock);
  {
    TQueuedWriteFile f(Path("bad.log"), 0, 0, 16, qwfDropOnError);
    FillUntilFailed(f);
    EXPECT_NE(f.ErrorText().find("bad.log"), std::string::npos) << f.ErrorText();
    // The ring still has room for 9 bytes, then the rest is dropped silently.
    Put(f, std::string(40, 'd'));
    Repair();
    // New data within the pause makes the thread retry at once; this byte
    // itself is dropped when the ring is still full.
    Put(f, "Z");
    ASSERT_TRUE(SpinUntil([&] { return !f.Failed(); })) << "the retry after the repair never cleared the failure";
    Put(f, "Y");
  }
  const std::string written = Get("bad.log");
  const std::string before = "queued" + std::string(9, 'd');
  EXPECT_TRUE(written == before + "Y" || written == before + "ZY") << written;
}

TEST_F(FailingDiskTest, WithoutTheDropFlagAFullRingFailsWithTheSystemText) {
  Break();
  ManualClock clock;
  ScopedClock scope(clock);
  TQueuedWriteFile f(Path("bad.log"), 0, 0, 16, 0);
  FillUntilFailed(f);
  try {
    Put(f, std::string(40, 'd'));
    FAIL() << "no failure";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), f.ErrorText());
    EXPECT_NE(e.Message().find(std::strerror(EISDIR)), std::string::npos) << e.Message();
  }
  Repair();
  // A refused write still prompts a retry, which clears the failure.
  EXPECT_TRUE(SpinUntil([&] {
    if (!f.Failed()) return true;
    try {
      f.Write("", 0);
    } catch (const EStreamError&) {
    }
    return false;
  })) << "the retry after the repair never cleared the failure";
  Put(f, "A");
}

TEST_F(FailingDiskTest, WriterWaitingForSpaceIsWokenByAFailure) {
  // The writer blocks on a full ring before the thread has tried the disk;
  // the failure must wake it so it can drop the rest.
  Break();
  ManualClock clock;
  ScopedClock scope(clock);
  TQueuedWriteFile f(Path("bad.log"), 0, 0, 4, qwfDropOnError);
  Put(f, std::string(100, 'w'));
  EXPECT_TRUE(f.Failed());
}

TEST_F(FailingDiskTest, SynchronousModePassesTheFailureOn) {
  Break();
  TQueuedWriteFile f(Path("bad.log"), 0, 0, 64, qwfSynchronous);
  EXPECT_THROW(Put(f, "x"), EFCreateError);
}

TEST_F(QueuedFileTest, StreamOperationsALogCannotDo) {
  TQueuedWriteFile f(Path("s.log"), 0, 0, 64, qwfSynchronous);
  char c;
  EXPECT_THROW(f.Read(&c, 1), EAssertionFailed);
  EXPECT_THROW(f.Seek(0, 0), EAssertionFailed);
  EXPECT_THROW(f.SetSize(0), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test

// The reference server's commit log: records read back in order across its
// segments, a torn or damaged tail dropped, and the commits that wait
// together sharing one sync.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "refserv/refservlog.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

using TRecords = std::vector<std::string>;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(CommitLog, RecordsReadBackInOrderAcrossSegmentsUntilACheckpointDropsThem) {
  TTempFolder folder("vq_commitlog");
  std::vector<uint64_t> durable;
  {
    TRefServLog log(folder.Path(), [&](uint64_t point) { durable.push_back(point); });
    log.Open();
    EXPECT_FALSE(log.HasRecords());
    const uint64_t a = log.Append("first");
    log.Append(std::string(70000, 'x'));
    const uint64_t rotated = log.Rotate();
    EXPECT_EQ(rotated, log.AppendedPoint());
    const uint64_t c = log.Append("third");
    EXPECT_LT(a, rotated);
    EXPECT_LT(rotated, c);
    EXPECT_EQ(CommitLogSegments(folder.Path()).size(), 2u);
    EXPECT_EQ(ReadCommitLog(folder.Path()), (TRecords{"first", std::string(70000, 'x'), "third"}));
    log.WaitDurable(c);
    EXPECT_EQ(durable, std::vector<uint64_t>{c});
    // The checkpoint holds the first segment's records: they go, the rest stays.
    log.Drop(rotated);
    EXPECT_EQ(CommitLogSegments(folder.Path()).size(), 1u);
    EXPECT_EQ(ReadCommitLog(folder.Path()), TRecords{"third"});
    EXPECT_TRUE(log.HasRecords());
  }
  // A log opened again starts a segment after the ones it finds.
  TRefServLog again(folder.Path(), nullptr);
  again.Open();
  again.Append("fourth");
  EXPECT_EQ(ReadCommitLog(folder.Path()), (TRecords{"third", "fourth"}));
}

// What a crash leaves behind the last whole record: the record it was
// writing cut anywhere, the zeros a file system leaves past its last write,
// a record whose bytes changed. Reading keeps the records before it, and the
// next log's segment is read after it.
TEST(CommitLog, ATornOrDamagedTailEndsItsSegment) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& whole, std::size_t secondAt)> damage;
    TRecords kept;
  };
  const std::vector<Case> cases = {
      {"cut inside the header", [](const std::string& w, std::size_t at) { return w.substr(0, at + 5); }, {"one"}},
      {"cut inside the payload", [](const std::string& w, std::size_t at) { return w.substr(0, at + 10); }, {"one"}},
      {"cut one byte short", [](const std::string& w, std::size_t) { return w.substr(0, w.size() - 1); }, {"one"}},
      {"zeros after the last record",
       [](const std::string& w, std::size_t) { return w + std::string(4096, '\0'); },
       {"one", "second record"}},
      {"a payload byte changed",
       [](const std::string& w, std::size_t) {
         std::string d = w;
         d[d.size() - 2] ^= 0x20;
         return d;
       },
       {"one"}},
      {"a length past the end",
       [](const std::string& w, std::size_t at) {
         std::string d = w;
         d[at + 3] = '\x7f';
         return d;
       },
       {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder("vq_commitlog_torn");
    std::size_t secondAt = 0;
    {
      TRefServLog log(folder.Path(), nullptr);
      log.Open();
      secondAt = log.Append("one");
      log.Append("second record");
    }
    const std::string segment = CommitLogSegments(folder.Path()).back();
    const std::string damaged = c.damage(ReadBytes(segment), secondAt);
    WriteBytes(segment, damaged);
    std::vector<TCommitLogTail> dropped;
    EXPECT_EQ(ReadCommitLog(folder.Path(), &dropped), c.kept);
    // What was dropped is told: where the whole records end, and how much follows.
    const std::size_t wholeEnd = c.kept.size() == 1 ? secondAt : damaged.size() - 4096;
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].Segment, segment);
    EXPECT_EQ(dropped[0].Offset, wholeEnd);
    EXPECT_EQ(dropped[0].Bytes, damaged.size() - wholeEnd);
    TRefServLog next(folder.Path(), nullptr);
    next.Open();
    next.Append("after the restart");
    TRecords expected = c.kept;
    expected.push_back("after the restart");
    EXPECT_EQ(ReadCommitLog(folder.Path()), expected);
  }
}

// Damage with whole records behind it is not what a crash leaves: the log
// is refused, naming the segment and where the damage begins, whatever the
// damage (a changed byte, a length, a page of zeros). Nothing is read past
// it, and a segment before it reads on its own once the damaged one is gone.
TEST(CommitLog, DamageWithWholeRecordsBehindItRefusesTheLog) {
  struct Case {
    const char* name;
    std::function<void(std::string& bytes)> damage;
    std::size_t at;  // the record the damage begins in: 1 or 2 (0-based)
  };
  const std::string big(5000, 'b');
  const std::vector<Case> cases = {
      {"a payload byte changed", [](std::string& b) { b[22] ^= 0x01; }, 1},
      {"a length changed", [](std::string& b) { b[14] = '\x09'; }, 1},
      {"a CRC byte changed", [](std::string& b) { b[18] ^= 0x80; }, 1},
      {"a page of zeros", [](std::string& b) { std::fill(b.begin() + 4096, b.begin() + 8192, '\0'); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder("vq_commitlog_damage");
    std::vector<uint64_t> ends;
    {
      TRefServLog log(folder.Path(), nullptr);
      log.Open();
      log.Append("in the segment before");
      log.Rotate();
      for (const std::string& payload : {std::string("first"), std::string("second"), big, big, big})
        ends.push_back(log.Append(payload));
    }
    const std::vector<std::string> segments = CommitLogSegments(folder.Path());
    ASSERT_EQ(segments.size(), 2u);
    const std::string segment = segments.back();
    const uint64_t start = ends.front() - (8 + 5);  // the first record of the second segment
    std::string bytes = ReadBytes(segment);
    c.damage(bytes);
    WriteBytes(segment, bytes);
    const std::string offset = " at offset " + std::to_string(ends[c.at - 1] - start) + ":";
    try {
      std::vector<TCommitLogTail> dropped;
      ReadCommitLog(folder.Path(), &dropped);
      ADD_FAILURE() << "the damaged log was read";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(segment + " is damaged" + offset), std::string::npos) << e.Message();
    }
    std::filesystem::rename(segment, folder.Path() + "/set.aside");
    EXPECT_EQ(ReadCommitLog(folder.Path()), TRecords{"in the segment before"});
  }
}

// A waiter that finds a sync under way waits for it and then syncs once for
// every record appended meanwhile: three commits, the last two appended
// while the first one's sync ran, take two syncs. The durable points are
// told in order, each before its waiters return.
TEST(CommitLog, CommitsThatArriveDuringASyncShareTheNextOne) {
  TTempFolder folder("vq_commitlog_group");
  std::mutex m;
  std::condition_variable cv;
  bool firstSyncEntered = false, release = false;
  int syncs = 0;
  std::vector<uint64_t> durable;
  TRefServLog log(
      folder.Path(),
      [&](uint64_t point) {
        std::lock_guard lk(m);
        durable.push_back(point);
      },
      [&](int fd) {
        std::unique_lock lk(m);
        if (++syncs == 1) {
          firstSyncEntered = true;
          cv.notify_all();
          cv.wait(lk, [&] { return release; });
        }
        lk.unlock();
        return ::fdatasync(fd);
      });
  log.Open();
  const uint64_t p1 = log.Append("commit 1");
  std::thread first([&] { log.WaitDurable(p1); });
  {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return firstSyncEntered; });
  }
  const uint64_t p2 = log.Append("commit 2");
  const uint64_t p3 = log.Append("commit 3");
  std::thread second([&] { log.WaitDurable(p2); });
  std::thread third([&] { log.WaitDurable(p3); });
  {
    std::lock_guard lk(m);
    release = true;
  }
  cv.notify_all();
  first.join();
  second.join();
  third.join();
  EXPECT_EQ(syncs, 2);
  EXPECT_EQ(durable, (std::vector<uint64_t>{p1, p3}));
  log.WaitDurable(p3);
  EXPECT_EQ(syncs, 2) << "a durable point was synced again";
}

// A sync that fails is raised to every waiter of a record it held, also to
// one that asks later (a sync that succeeds after a failed one proves nothing
// of the lost pages); the point still counts as reached for the events, so
// no later event waits for it forever. Later records go to a new segment,
// which syncs, and a checkpoint that holds the failed records clears them.
TEST(CommitLog, AFailedSyncIsRaisedToEveryWaiterOfItsRecordsUntilACheckpoint) {
  TTempFolder folder("vq_commitlog_fail");
  std::vector<uint64_t> durable;
  int failing = 1;
  TRefServLog log(
      folder.Path(), [&](uint64_t point) { durable.push_back(point); },
      [&](int fd) {
        if (failing-- > 0) {
          errno = EIO;
          return -1;
        }
        return ::fdatasync(fd);
      });
  log.Open();
  const uint64_t p1 = log.Append("commit 1");
  const uint64_t p2 = log.Append("commit 2");
  EXPECT_THROW(log.WaitDurable(p2), EWriteError);
  EXPECT_EQ(durable, std::vector<uint64_t>{p2});
  EXPECT_THROW(log.WaitDurable(p1), EWriteError) << "a commit that shared the failed sync was answered as kept";
  const uint64_t p3 = log.Append("commit 3");
  EXPECT_NO_THROW(log.WaitDurable(p3));
  EXPECT_EQ(CommitLogSegments(folder.Path()).size(), 2u);
  EXPECT_THROW(log.WaitDurable(p2), EWriteError);
  const uint64_t checkpoint = log.Rotate();
  log.Drop(checkpoint);
  EXPECT_NO_THROW(log.WaitDurable(p1));
  EXPECT_NO_THROW(log.WaitDurable(p2));
}

}  // namespace
}  // namespace vq::test

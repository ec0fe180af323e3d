#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dbsync_fixture.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "rtl/clock.h"
#include "support/errorcode.h"
#include "support/spinuntil.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

struct TOutputConf : IDBSyncOutputConf {
  std::int32_t CountLimit = 2, Multiplier = 300, Hours = 0;
  std::string GetOutputPath() const override { return {}; }
  std::int32_t GetBackupCountLimit() const override { return CountLimit; }
  std::int32_t GetBackupMaxTotalSizeMultiplier() const override { return Multiplier; }
  std::int32_t GetMinSaveJournalHours() const override { return Hours; }
};

class DBSyncToolsTest : public ::testing::Test {
 protected:
  DBSyncToolsTest() {
    conf = NewDBSyncConf(dir.File("in"), true, dir.File("out"), 2, 300, "", 2, 100, false, 0, 0, "", false);
    storages = CreateDBSyncStorages("refs", *conf);
  }
  static void Put(IDBSyncSimpleStorage& s, std::int64_t version, const std::string& bytes) {
    TStringStream in(bytes);
    s.PutFile(in, version);
  }
  static std::vector<std::int64_t> Versions(IDBSyncSimpleStorage& s) {
    std::vector<std::int64_t> v;
    for (auto& f : s.CreateFileList(0, INT64_MAX)) v.push_back(f.Version);
    return v;
  }
  IDBSyncSimpleStorage& In() { return *storages->GetIncomingJournals(); }
  IDBSyncSimpleStorage& Out() { return *storages->GetOutgoingJournals(); }

  test::TTempFolder dir{"dbsync-tools"};
  IDBSyncConfPtr conf;
  IDBSyncStoragesPtr storages;
};

TEST_F(DBSyncToolsTest, FileWasProcessedCases) {
  struct Case {
    const char* name;
    bool withDest;
    const char* inDest;  // bytes already in the output, or null
    bool removeProcessed;
    bool patient;
    int raised;
    bool sourceKept;
    const char* destBytes;  // expected afterwards, or null for none
    int equalLogs;
  };
  const Case cases[] = {
      {"no output, remove", false, nullptr, true, false, 0, false, nullptr, 0},
      {"no output, keep", false, nullptr, false, false, 0, true, nullptr, 0},
      {"move", true, nullptr, true, false, 0, false, "bytes", 0},
      {"copy", true, nullptr, false, false, 0, true, "bytes", 0},
      {"equal there, remove", true, "bytes", true, false, 0, false, "bytes", 1},
      {"equal there, keep", true, "bytes", false, false, 0, true, "bytes", 0},
      {"different there", true, "other", true, false, 726, true, "other", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storages->ClearAll();
    Put(In(), 7, "bytes");
    if (c.inDest) Put(Out(), 7, c.inDest);
    test::TScopedDBSyncLog log;
    int code = test::CodeOf([&] {
      TJournalStorageTools::FileWasProcessed(In(), c.withDest ? &Out() : nullptr, 7, c.removeProcessed, c.patient);
    });
    EXPECT_EQ(code, c.raised);
    EXPECT_EQ(In().FileExists(7), c.sourceKept);
    EXPECT_EQ(Out().FileExists(7), c.destBytes != nullptr);
    if (c.destBytes) {
      EXPECT_EQ(test::ReadAll(*Out().OpenFile(7)), c.destBytes);
    }
    EXPECT_GE(log->Count("already exists and is equal"), c.equalLogs);
    if (c.equalLogs == 0) {
      EXPECT_EQ(log->Count("already exists and is equal"), 0);
    }
  }
}

TEST(DBSyncToolsRetry, PauseGrowsBySecondsUpToAMinute) {
  const std::pair<int, int> cases[] = {{1, 0}, {2, 1000}, {3, 2000}, {20, 19000}, {61, 60000}, {500, 60000}};
  for (auto [attempts, pause] : cases) EXPECT_EQ(TJournalStorageTools::RetryPause(attempts), pause) << attempts;
}

// An output that refuses every transfer.
class TRefusingStorage : public tFiles {
 public:
  using tFiles::tFiles;
  std::atomic<int> Tries{0};
  void MoveFrom(IDBSyncSimpleStorage&, std::int64_t) override {
    ++Tries;
    throw EDBSyncFilesError("refused");
  }
};

TEST_F(DBSyncToolsTest, RetriesAreBoundedAndStopWithTheCaller) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TRefusingStorage refusing(dir.File("refusing"), ".dat", true, true);
  Put(In(), 5, "five");
  struct Case {
    const char* name;
    int stopAfter;  // tries after which the caller stops; 0 never
    int expectedTries;
    bool abort;
  };
  const Case cases[] = {{"gives up", 0, TJournalStorageTools::kMaxAttempts, false}, {"caller stops", 3, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    refusing.Tries = 0;
    test::TScopedDBSyncLog log;
    std::atomic<bool> done{false};
    int code = 0;
    bool aborted = false;
    std::thread worker([&] {
      try {
        TJournalStorageTools::FileWasProcessed(In(), &refusing, 5, true, true,
                                               [&] { return c.stopAfter && refusing.Tries >= c.stopAfter; });
      } catch (const ProcessErrorException& e) {
        code = e.Code;
      } catch (const EAbort&) {
        aborted = true;
      }
      done = true;
    });
    // Time moves only when the worker waits; a minute ends any pause.
    EXPECT_TRUE(test::SpinUntil([&] {
      if (clock.TimedWaiters() > 0) clock.Advance(60000);
      return done.load();
    })) << "the copy neither ended nor waited on the clock";
    worker.join();
    EXPECT_EQ(refusing.Tries.load(), c.expectedTries);
    EXPECT_EQ(aborted, c.abort);
    EXPECT_EQ(code, c.abort ? 0 : 723);
    EXPECT_GE(log->Count("can not copy file"), c.expectedTries - 1) << log->All();
    EXPECT_TRUE(In().FileExists(5));  // nothing lost
  }
}

TEST_F(DBSyncToolsTest, BackupsPassAndAreLimited) {
  IDBSyncSimpleStorage& inBackups = *storages->GetIncomingBackups();
  IDBSyncSimpleStorage& outBackups = *storages->GetOutgoingBackups();
  const std::pair<std::int64_t, std::vector<std::int64_t>> passCases[] = {{25, {10, 20}}, {40, {10, 20}}, {15, {10}}};
  for (const auto& [upTo, passed] : passCases) {
    SCOPED_TRACE(upTo);
    storages->ClearAll();
    for (std::int64_t v : {10, 20, 30}) Put(inBackups, v, std::string(static_cast<std::size_t>(v), 'b'));
    TBackupStorageTools::PassIncomingBackups(*storages, true, upTo);
    EXPECT_EQ(Versions(outBackups), passed);
    EXPECT_TRUE(inBackups.FileExists(30));  // the newest always stays
  }

  TOutputConf out;
  struct LimitCase {
    int countLimit;
    std::vector<std::int64_t> left;
    std::int64_t oldestKept, newestSize;
  };
  const LimitCase limitCases[] = {{2, {20, 30}, 20, 30}, {0, {10, 20, 30}, -1, 0}, {5, {10, 20, 30}, 10, 30}};
  for (const auto& c : limitCases) {
    SCOPED_TRACE(c.countLimit);
    storages->ClearAll();
    for (std::int64_t v : {10, 20, 30}) Put(outBackups, v, std::string(static_cast<std::size_t>(v), 'b'));
    out.CountLimit = c.countLimit;
    std::int64_t newest = -5, oldest = -5;
    TBackupStorageTools::LimitBackups(&out, &outBackups, newest, oldest);
    EXPECT_EQ(Versions(outBackups), c.left);
    EXPECT_EQ(oldest, c.oldestKept);
    EXPECT_EQ(newest, c.newestSize);
  }
  std::int64_t version = 0, size = 0;
  TBackupStorageTools::LastBackupInfo(&outBackups, version, size);
  EXPECT_EQ(version, 30);
  EXPECT_EQ(size, 30);
  TBackupStorageTools::LastBackupInfo(nullptr, version, size);
  EXPECT_EQ(version, -1);
}

TEST_F(DBSyncToolsTest, OutgoingJournalsAreCutBelowTheOldestKeptBackup) {
  struct Case {
    const char* name;
    int multiplier, hours;
    bool old;
    std::int64_t firstLeft;
  };
  // Ten journals of 100 bytes, the newest backup 100 bytes, oldest kept 5.
  const Case cases[] = {
      {"over the allowance", 300, 0, true, 6},
      {"young journals stay", 300, 8, false, 1},
      {"no limit", -1, 0, true, 1},
      {"within the allowance", 1000, 0, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storages->ClearAll();
    for (std::int64_t v = 1; v <= 10; ++v) {
      Put(Out(), v, std::string(100, 'j'));
      if (c.old) {
        std::filesystem::last_write_time(Out().GetExternalFileName(v),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
      }
    }
    TOutputConf out;
    out.Multiplier = c.multiplier;
    out.Hours = c.hours;
    TJournalStorageTools::CleanOutgoingJournals(&out, &Out(), 100, 5);
    EXPECT_EQ(Versions(Out()).front(), c.firstLeft);
    EXPECT_EQ(Versions(Out()).back(), 10);
  }
  // The whole clean-up never raises; with no backups it leaves journals alone.
  TOutputConf out;
  TJournalStorageTools::CleanOutput(&out, *storages);
  EXPECT_EQ(Versions(Out()).size(), 10u);
}

// Storages whose outgoing backups cannot be listed.
class TBrokenBackups : public tFiles {
 public:
  using tFiles::tFiles;
  TDBSyncFileInfoArray CreateFileList(std::int64_t, std::int64_t) override { throw EDBSyncFilesError("unreadable"); }
};

struct TStoragesOver : IDBSyncStorages {
  IDBSyncSimpleStoragePtr journals, backups;
  IDBSyncSimpleStoragePtr GetIncomingJournals() const override { return nullptr; }
  IDBSyncSimpleStoragePtr GetOutgoingJournals() const override { return journals; }
  IDBSyncSimpleStoragePtr GetIncomingBackups() const override { return nullptr; }
  IDBSyncSimpleStoragePtr GetOutgoingBackups() const override { return backups; }
  IDBSyncSimpleStoragePtr GetBadJournals() const override { return nullptr; }
  IDBSyncSimpleStoragePtr GetBadJournalArchive() const override { return nullptr; }
  IDBSyncSimpleStoragePtr GetFilter() const override { return nullptr; }
  void ClearAll() override {}
  void ResetAll() override {}
};

TEST_F(DBSyncToolsTest, CleanOutputLogsItsFailureInsteadOfRaising) {
  TStoragesOver broken;
  broken.journals = storages->GetOutgoingJournals();
  broken.backups = std::make_shared<TBrokenBackups>(dir.File("broken"), ".dat", true, false);
  TOutputConf out;
  test::TScopedDBSyncLog log;
  EXPECT_NO_THROW(TJournalStorageTools::CleanOutput(&out, broken));
  EXPECT_GE(log->Count("DBSync: exception cleaning output folder " + dir.File("out") + "/refs/Journal/"), 1)
      << log->All();
}

TEST_F(DBSyncToolsTest, JournalRangesAndTheReachableVersion) {
  for (std::int64_t v : {101, 102, 104}) Put(In(), v, "j");
  struct Case {
    std::int64_t after, to, last;
    bool broken;
  };
  const Case cases[] = {{100, 110, 102, true}, {100, -1, 102, false}, {100, 102, 102, false}, {102, 110, 102, true}};
  for (const auto& c : cases) {
    TDBSyncJournalRange r = TJournalStorageTools::GetLocalJournalRange(In(), c.after, c.to);
    EXPECT_EQ(r.FirstVersion, c.after);
    EXPECT_EQ(r.LastVersion, c.last) << c.after << ".." << c.to;
    EXPECT_EQ(r.IsBrokenSequence, c.broken) << c.after << ".." << c.to;
    EXPECT_EQ(r.Count, 0);
  }
  EXPECT_EQ(TJournalStorageTools::GetLocalJournalRange(In(), 100, -1).TotalSize, 2);
  EXPECT_EQ(TJournalStorageTools::LastLocalAchievableVersion(*storages, -1), -1);
  EXPECT_EQ(TJournalStorageTools::LastLocalAchievableVersion(*storages, 100), 102);
  Put(*storages->GetIncomingBackups(), 103, "backup");
  EXPECT_EQ(TJournalStorageTools::LastLocalAchievableVersion(*storages, 50), 104);
}

TEST_F(DBSyncToolsTest, BadJournalsMoveArchiveAndDelete) {
  Put(In(), 8, "bad one");
  Put(In(), 9, "bad two");
  std::int64_t newest = 0;
  EXPECT_FALSE(TJournalStorageTools::NewestBadJournal(*storages, newest));
  TJournalStorageTools::MoveToBadJournals(*storages, 8);
  TJournalStorageTools::MoveToBadJournals(*storages, 9);
  EXPECT_FALSE(In().FileExists(8));
  EXPECT_TRUE(TJournalStorageTools::NewestBadJournal(*storages, newest));
  EXPECT_EQ(newest, 9);
  test::TScopedDBSyncLog log;
  TJournalStorageTools::ArchiveBadJournal(*storages, 9);
  EXPECT_GE(log->Count("was moved to archive"), 1);
  EXPECT_TRUE(TJournalStorageTools::IsInBadJournalArchive(*storages, 9));
  EXPECT_FALSE(TJournalStorageTools::IsInBadJournalArchive(*storages, 8));
  TJournalStorageTools::DeleteBadJournal(*storages, 8);
  EXPECT_FALSE(TJournalStorageTools::NewestBadJournal(*storages, newest));
}

TEST_F(DBSyncToolsTest, AppliedJournalsPassToTheOutput) {
  for (std::int64_t v = 1; v <= 5; ++v) Put(In(), v, "j" + std::to_string(v));
  Put(Out(), 2, "j2");
  Put(*storages->GetBadJournals(), 3, "bad");
  TJournalStorageTools::PassAppliedJournals(*storages, true, 4);
  EXPECT_EQ(Versions(In()), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(Versions(Out()), (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_TRUE(Versions(*storages->GetBadJournals()).empty());
  // A processed copy that differs is refused.
  Put(In(), 4, "changed");
  EXPECT_EQ(test::CodeOf([&] { TJournalStorageTools::CheckProcessedCopy(In(), &Out(), 4); }), 726);
  EXPECT_EQ(test::CodeOf([&] { TJournalStorageTools::CheckProcessedCopy(In(), nullptr, 4); }), 0);
}

}  // namespace
}  // namespace vq

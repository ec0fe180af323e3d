// The applier replays a server's published journals on a copy of its
// database: in version order up to the first gap, each in its own
// transaction, listeners and reloads only after the commit; a journal that
// does not follow the copy goes through its retry course on the manual clock
// and is given up, after which a newer backup makes it ask for a restart.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "core/security/md5.h"
#include "core/system/notifications.h"
#include "dbsync_fixture.h"
#include "localdb/base/dbtrans.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

constexpr const char* kKey = "journal key";

class TNotifications final : public ISysNotificationListener {
 public:
  void Notify(uint8_t kind, const std::string& key, TObject*, const std::string& payload) override {
    std::lock_guard lock(m);
    seen.push_back(std::to_string(kind) + " " + key + " " + payload);
  }
  std::string GetListenerName() override { return "applier test"; }
  std::vector<std::string> Take() {
    std::lock_guard lock(m);
    return std::exchange(seen, {});
  }
  std::mutex m;
  std::vector<std::string> seen;
};

class TReload final : public IReloadForTransaction {
 public:
  void LoadItems(std::int64_t version) override {
    // The rows it reloads must be the committed ones.
    inTransaction.push_back(TvqdbSQLiteCMN::Class().getTransactionManager("replica")->TransactionCount() > 0);
    loaded.push_back(version);
  }
  void Clear() override { ++cleared; }
  void ReloadCollections(const std::vector<std::string>& names) override {
    reloaded.insert(reloaded.end(), names.begin(), names.end());
  }
  std::vector<std::int64_t> loaded;
  std::vector<std::string> reloaded;
  std::vector<bool> inTransaction;
  int cleared = 0;
};

class DBSyncApplierTest : public LocalDbTest {
 protected:
  void SetUp() override {
    const auto& drv = OpenNew("server.db", "srv");
    CreateBookkeeping(drv, "srv");
    drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
    published_ = std::make_shared<tFiles>(Path("published"), ".dat", true, true);
    publisher_ = std::make_unique<TDBSyncPublisher>(TvqdbSQLiteCMN::Class(), "srv", Path("server.db"), published_,
                                                    TDBSyncPublisherSettings{"vq7", kKey, true});
    publisher_->Install();
    drv.backupDataBase("srv", Path("replica.db"));
    drv.OpenDBAlias(Path("replica.db"), "", "replica");
    opened_.push_back("replica");
    conf_ = NewDBSyncConf(Path("in"), true, "", 2, 300, "", 2, 100, false, 0, 0, "", false);
    storages_ = CreateDBSyncStorages("vq7", *conf_);
    applier_ = CreateDBSyncApplier(conf_, true, drv, storages_, MakeDatabaseConfig(Path("replica.db"), kKey, "vq7", 0),
                                   "replica");
    RegisterSysNotificationListener(notifications_);
  }
  void TearDown() override {
    applier_.reset();
    publisher_.reset();
    DoneSysNotifications();
    LocalDbTest::TearDown();
  }

  // Commits one server transaction per name; answers the published version.
  std::int64_t Edit(const std::string& name) {
    TTransactionScope scope(TvqdbSQLiteCMN::Class().getTransactionManager("srv"), "test");
    TvqdbSQLiteCMN::Class().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES ((SELECT COUNT(*) FROM T), ?)",
                                           {name});
    scope.Commit();
    return publisher_->Publish();
  }
  // Hands a published journal to the station, under another version if asked.
  void Deliver(std::int64_t version, std::int64_t as = -1) {
    auto file = published_->OpenFile(version);
    storages_->GetIncomingJournals()->PutFile(*file, as < 0 ? version : as);
  }
  static std::string Names(const std::string& alias) {
    auto rows = TvqdbSQLiteCMN::Class().executeQuery(alias, "SELECT group_concat(NAME, ',') FROM T", {});
    rows->First();
    return rows->Fields(0).AsString();
  }

  IDBSyncSimpleStoragePtr published_;
  std::unique_ptr<TDBSyncPublisher> publisher_;
  IDBSyncConfPtr conf_;
  IDBSyncStoragesPtr storages_;
  IDBSyncApplierPtr applier_;
  std::shared_ptr<TNotifications> notifications_ = std::make_shared<TNotifications>();
};

TEST_F(DBSyncApplierTest, AppliesInOrderUpToTheFirstGapAndReloadsAfterTheCommit) {
  for (const char* name : {"soup", "bread", "tea", "cake"}) Edit(name);
  ASSERT_EQ(publisher_->DataVersion(), 4);
  auto reload = std::make_shared<TReload>();
  applier_->Start(reload, false);
  EXPECT_EQ(notifications_->Take(), std::vector<std::string>{"0 vq.refs.replica.version.applied 0"});
  for (std::int64_t v : {1, 2, 4}) Deliver(v);
  applier_->ProcessJournal();
  EXPECT_EQ(applier_->GetDataVersion(), 2);
  EXPECT_EQ(Names("replica"), "soup,bread");
  EXPECT_TRUE(storages_->GetIncomingJournals()->FileExists(4));
  // Processed journals leave the incoming storage (RemoveProcessed).
  EXPECT_FALSE(storages_->GetIncomingJournals()->FileExists(1));
  Deliver(3);
  applier_->ProcessJournal();
  EXPECT_EQ(applier_->GetDataVersion(), 4);
  EXPECT_EQ(Names("replica"), Names("srv"));
  EXPECT_EQ(reload->loaded, (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(reload->inTransaction, std::vector<bool>(4, false));
  const std::vector<std::string> seen = notifications_->Take();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0], "0 vq.refs.replica.version.db 1");
  EXPECT_EQ(seen[1], "0 vq.refs.replica.version.applied 1");
  EXPECT_EQ(seen[7], "0 vq.refs.replica.version.applied 4");
}

// Told of new journals, the thread applies them at once rather than at its
// next step; on a clock that stands still nothing else would.
TEST_F(DBSyncApplierTest, ApplyNowEndsTheThreadsStep) {
  ManualClock clock;
  ScopedClock scoped(clock);
  auto reached = [this](int version) {
    const std::string applied = "0 vq.refs.replica.version.db " + std::to_string(version);
    std::lock_guard lock(notifications_->m);
    const auto& seen = notifications_->seen;
    return std::find(seen.begin(), seen.end(), applied) != seen.end();
  };
  Edit("soup");
  Edit("bread");
  Deliver(1);
  applier_->Start(nullptr, true);
  ScopeExit stop([&] { applier_->Stop(); });
  EXPECT_TRUE(Eventually([&] { return reached(1); }));
  ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 500));
  Deliver(2);
  applier_->ApplyNow();
  EXPECT_TRUE(Eventually([&] { return reached(2); }));
  applier_->Stop();
  EXPECT_EQ(Names("replica"), "soup,bread");
}

// The database closed under the running thread (the alias has no version
// manager any more): the thread ends, rather than failing a pass and pausing.
TEST_F(DBSyncApplierTest, TheThreadEndsWhenItsDatabaseIsClosed) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TScopedDBSyncLog log;
  applier_->Start(nullptr, true);
  ScopeExit stop([&] { applier_->Stop(); });
  ASSERT_TRUE(Eventually([&] { return log->Count("TDBSyncApplierThread replica started") == 1; }));
  clock.WaitForTimedWaiters(1);
  TvqdbSQLiteCMN::Class().CloseDBAlias("replica");
  clock.Advance(500);
  EXPECT_TRUE(Eventually([&] { return log->Count("TDBSyncApplierThread replica terminated") == 1; })) << log->All();
  EXPECT_EQ(log->Count("ProcessJournal exception"), 0) << log->All();
}

// Runs one pass on a thread of its own while the test moves the clock.
struct TPass {
  explicit TPass(IDBSyncApplier& applier)
      : done(std::async(std::launch::async, [&applier] { applier.ProcessJournal(); })) {}
  bool Finished() { return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
  std::future<void> done;
};

// A station with an output side backs its copy up: at start, when there is
// none yet, and again once the applied journals pass the versions delta (2).
TEST_F(DBSyncApplierTest, AStationWithAnOutputSideBacksItsCopyUp) {
  EXPECT_EQ(applier_->GetBackupManager(), nullptr);  // no output side
  applier_.reset();
  conf_ = NewDBSyncConf(Path("in"), false, Path("out/"), 2, 300, "", 2, 100, false, 2, 1000, "", false);
  storages_ = CreateDBSyncStorages("vq7", *conf_);
  applier_ = CreateDBSyncApplier(conf_, true, TvqdbSQLiteCMN::Class(), storages_,
                                 MakeDatabaseConfig(Path("replica.db"), kKey, "vq7", 0), "replica");
  ASSERT_NE(applier_->GetBackupManager(), nullptr);
  EXPECT_EQ(applier_->GetBackupManager()->GetAlias(), "replica");
  IDBSyncSimpleStoragePtr backups = storages_->GetOutgoingBackups();
  const std::int64_t start = applier_->GetDataVersion();
  applier_->Start(nullptr, false);
  // The first backup runs on a thread of its own (bounded real-time wait).
  for (int i = 0; i < 1000 && !backups->FileExists(start); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(backups->FileExists(start));
  std::int64_t last = 0;
  for (const char* name : {"soup", "salad", "bread"}) Deliver(last = Edit(name));
  applier_->ProcessJournal();
  ASSERT_EQ(applier_->GetDataVersion(), last);
  applier_.reset();  // waits for the backup the journals started
  EXPECT_TRUE(backups->FileExists(last));
  EXPECT_EQ(backups->CreateFileList(0, 1000000).size(), 2u);
}

TEST_F(DBSyncApplierTest, AJournalThatDoesNotFollowIsRetriedThenGivenUp) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TScopedDBSyncLog log;
  Edit("soup");
  Edit("bread");
  auto reload = std::make_shared<TReload>();
  applier_->Start(reload, false);
  notifications_->Take();
  // Journal 2 starts from the GUID journal 1 leaves: as version 1 it does
  // not follow the copy.
  Deliver(2, 1);
  TPass pass(*applier_);
  // Not ASSERT: the pass ends only once the clock has moved on.
  const int64_t firstPauseEnd = clock.NowMs() + 1000;
  EXPECT_TRUE(clock.WaitForWaiterUntil(firstPauseEnd)) << "the applier never paused 1 s";
  EXPECT_GT(log->Count("Try 1"), 0);
  EXPECT_NE(log->All().find("722"), std::string::npos);
  clock.Advance(999);
  EXPECT_TRUE(clock.WaitForWaiterUntil(firstPauseEnd)) << "the first pause did not go on at 999 ms";
  EXPECT_EQ(log->Count("Try 2"), 0);
  clock.Advance(1);
  EXPECT_TRUE(Eventually([&] { return log->Count("Try 2") > 0; }));
  const int64_t secondPauseEnd = clock.NowMs() + 5000;
  EXPECT_TRUE(clock.WaitForWaiterUntil(secondPauseEnd)) << "the applier never paused 5 s";
  clock.Advance(4999);
  EXPECT_TRUE(clock.WaitForWaiterUntil(secondPauseEnd)) << "the second pause did not go on at 4,999 ms";
  EXPECT_EQ(log->Count("Try 3"), 0);
  clock.Advance(1);
  EXPECT_TRUE(Eventually([&] { return log->Count("Try 3") > 0; }));
  // Then it waits 300 s in the bad-journal storage for a new copy.
  clock.WaitForTimedWaiters(1);
  EXPECT_TRUE(storages_->GetBadJournals()->FileExists(1));
  clock.Advance(300000);
  ASSERT_TRUE(pass.Finished());
  pass.done.get();
  EXPECT_TRUE(storages_->GetBadJournalArchive()->FileExists(1));
  EXPECT_EQ(applier_->GetBadJournalVersion(), 1);
  EXPECT_EQ(applier_->GetDataVersion(), 0);
  // The check comes before the transaction: nothing was collected.
  EXPECT_EQ(reload->cleared, 0);
  EXPECT_TRUE(reload->loaded.empty());
  EXPECT_EQ(notifications_->Take(),
            std::vector<std::string>{"3 vq7.dbsSync.applier.error.journal ALIAS=replica\r\nTRANSACTION=1"});

  // Without a newer backup nothing more happens; with one, a restart is due.
  applier_->ProcessJournal();
  EXPECT_TRUE(notifications_->Take().empty());
  TMemoryStream backup;
  backup.WriteBuffer("b", 1);
  storages_->GetIncomingBackups()->PutFile(backup, 2);
  applier_->ProcessJournal();
  EXPECT_EQ(notifications_->Take(),
            std::vector<std::string>{"3 vq7.dbsSync.applier.stop.restart.ready ALIAS=replica\r\nTRANSACTION=1"});
}

// A stop ends the applier thread's waits at once, the clock standing still:
// the retry pauses and the 300 s wait for a new copy of a bad journal.
TEST_F(DBSyncApplierTest, AStopEndsEachWaitOfTheApplierThread) {
  ManualClock clock;
  ScopedClock scoped(clock);
  Edit("soup");
  Edit("bread");
  struct Case {
    const char* name;
    std::vector<std::int64_t> advances;
    const char* tried;  // the last try before the wait
    bool movedToBad;    // waiting in the bad-journal storage
  };
  const Case cases[] = {
      {"the first pause", {}, "Try 1", false},
      {"the second pause", {1000}, "Try 2", false},
      {"the wait for a new copy", {1000, 5000}, "Try 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScopedDBSyncLog log;
    for (IDBSyncSimpleStoragePtr storage : {storages_->GetIncomingJournals(), storages_->GetBadJournals()})
      if (storage->FileExists(1)) storage->DeleteFile(1);
    // Journal 2 as version 1 does not follow the copy.
    Deliver(2, 1);
    auto applier = CreateDBSyncApplier(conf_, true, TvqdbSQLiteCMN::Class(), storages_,
                                       MakeDatabaseConfig(Path("replica.db"), kKey, "vq7", 0), "replica");
    applier->Start(nullptr, true);
    clock.WaitForTimedWaiters(1);
    for (std::int64_t step : c.advances) {
      clock.Advance(step);
      clock.WaitForTimedWaiters(1);
    }
    EXPECT_GT(log->Count(c.tried), 0) << log->All();
    EXPECT_EQ(storages_->GetBadJournals()->FileExists(1), c.movedToBad);
    const auto start = std::chrono::steady_clock::now();
    applier->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(log->Count("TDBSyncApplierThread replica terminated"), 0) << log->All();
    EXPECT_EQ(applier->GetDataVersion(), 0);
  }
}

TEST_F(DBSyncApplierTest, AFailedCommandIsRolledBackAndNamedWithoutItsTextValues) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TScopedDBSyncLog log;
  Edit("secret soup");
  // The copy refuses the row the journal writes.
  TvqdbSQLiteCMN::Class().executeCommand("replica", "INSERT INTO T (K, NAME) VALUES (7, 'other')", {});
  TvqdbSQLiteCMN::Class().executeCommand(
      "replica", "CREATE TRIGGER REFUSE BEFORE INSERT ON T BEGIN SELECT RAISE(ABORT, 'refused'); END", {});
  auto reload = std::make_shared<TReload>();
  applier_->Start(reload, false);
  Deliver(1);
  TPass pass(*applier_);
  for (std::int64_t step : {1000, 5000, 300000}) {
    clock.WaitForTimedWaiters(1);
    clock.Advance(step);
  }
  ASSERT_TRUE(pass.Finished());
  pass.done.get();
  EXPECT_EQ(reload->cleared, 3) << log->All();
  EXPECT_EQ(applier_->GetDataVersion(), 0);
  EXPECT_EQ(Names("replica"), "other");
  const std::string all = log->All();
  // Text values are named by their length only.
  EXPECT_NE(all.find("Command 0:\r\nINSERT OR REPLACE INTO \"T\""), std::string::npos) << all;
  EXPECT_NE(all.find("Params 1, 0, <11 bytes>:"), std::string::npos) << all;
}

// A commit the engine refuses (a deferred constraint) ends the transaction
// rolled back: nothing is announced or reloaded, the failure is logged with
// the engine's own reason, and the journal goes on through its retry course.
TEST_F(DBSyncApplierTest, ARefusedCommitIsRolledBackAndRetriedByTheCourse) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TScopedDBSyncLog log;
  Edit("soup");
  // Each row of T needs a parent the copy lacks, checked only at the commit.
  const TVQDBIntf& drv = TvqdbSQLiteCMN::Class();
  drv.executeCommand("replica", "PRAGMA foreign_keys = ON", {});
  drv.executeCommand("replica", "CREATE TABLE P (K INT32 PRIMARY KEY)", {});
  drv.executeCommand("replica", "CREATE TABLE C (K INT32 REFERENCES P (K) DEFERRABLE INITIALLY DEFERRED)", {});
  drv.executeCommand("replica", "CREATE TRIGGER NEEDSPARENT AFTER INSERT ON T BEGIN INSERT INTO C VALUES (NEW.K); END",
                     {});
  auto reload = std::make_shared<TReload>();
  applier_->Start(reload, false);
  Deliver(1);
  notifications_->Take();
  TPass pass(*applier_);
  for (std::int64_t step : {1000, 5000, 300000}) {
    clock.WaitForTimedWaiters(1);
    clock.Advance(step);
  }
  ASSERT_TRUE(pass.Finished());
  pass.done.get();
  for (const char* attempt : {"Try 1", "Try 2", "Try 3"})
    EXPECT_GT(log->Count(std::string("FOREIGN KEY constraint failed. COMMIT;. ") + attempt), 0) << log->All();
  EXPECT_EQ(log->Count("No transaction started"), 0) << log->All();
  EXPECT_EQ(reload->cleared, 3);
  EXPECT_TRUE(reload->loaded.empty());
  for (const std::string& seen : notifications_->Take()) EXPECT_EQ(seen.find(".version."), std::string::npos) << seen;
  EXPECT_EQ(applier_->GetDataVersion(), 0);
  EXPECT_EQ(Names("replica"), "");
  auto orphans = drv.executeQuery("replica", "SELECT COUNT(*) FROM C", {});
  orphans->First();
  EXPECT_EQ(orphans->Fields(0).AsInteger(), 0);
}

TEST_F(DBSyncApplierTest, AnUnreadableJournalIsGivenUpOrSkippedAsAPhantom) {
  ManualClock clock;
  ScopedClock scoped(clock);
  Edit("soup");
  applier_->Start(nullptr, false);
  for (const bool newerBadOne : {false, true}) {
    SCOPED_TRACE(newerBadOne ? "a newer bad journal lies there" : "alone");
    // Packed with another key: it cannot even be read.
    TMemoryStream other;
    {
      auto file = published_->OpenFile(1);
      other.CopyFrom(*file, 0);
      other.SetPosition(other.Size() / 2);
      const char x = 'x';
      other.WriteBuffer(&x, 1);
    }
    storages_->GetIncomingJournals()->PutFile(other, 1);
    if (newerBadOne) storages_->GetBadJournals()->PutFile(other, 7);
    TPass pass(*applier_);
    // Should the pass take another path, the test fails instead of waiting
    // for ever on a wait that never comes, and the pass is let go.
    const auto release = ScopeExit([&] { clock.Advance(10000000); });
    for (std::int64_t step : {1000, 5000, 300000}) {
      ASSERT_TRUE(Eventually([&] { return clock.TimedWaiters() >= 1; })) << "no wait before the step of " << step;
      clock.Advance(step);
    }
    ASSERT_TRUE(pass.Finished());
    if (newerBadOne) {
      // The thread swallows it and tries again from the start.
      try {
        pass.done.get();
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "eSkipPhantomFile");
      }
      EXPECT_TRUE(storages_->GetBadJournals()->FileExists(1));
    } else {
      pass.done.get();
      EXPECT_TRUE(storages_->GetBadJournalArchive()->FileExists(1));
      storages_->GetBadJournalArchive()->DeleteFile(1);
    }
    EXPECT_EQ(applier_->GetDataVersion(), 0);
  }
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// Installation before loading: the station's database is a copy of the
// server's, or missing; incoming backups and journals come from the server.
// Plain files: the journals' key is the database's, here empty.
class DBSyncInstallTest : public LocalDbTest {
 protected:
  void SetUp() override {
    const auto& drv = OpenNew("server.db", "srv");
    CreateBookkeeping(drv, "srv");
    drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
    TdbChecker::EnsureLineage(drv, "srv");
    published_ = std::make_shared<tFiles>(Path("published"), ".dat", true, true);
    publisher_ = std::make_unique<TDBSyncPublisher>(drv, "srv", Path("server.db"), published_,
                                                    TDBSyncPublisherSettings{"vq7", "", true});
    publisher_->Install();
    conf_ = NewDBSyncConf(Path("in"), true, "", 2, 300, "", 2, 100, false, 0, 0, "", false);
    storages_ = CreateDBSyncStorages("vq7", *conf_);
    RegisterSysNotificationListener(notifications_);
  }
  void TearDown() override {
    publisher_.reset();
    DoneSysNotifications();
    LocalDbTest::TearDown();
  }
  IDBSyncApplierPtr Applier(std::int32_t structure) {
    return CreateDBSyncApplier(conf_, true, TvqdbSQLiteCMN::Class(), storages_,
                               MakeDatabaseConfig(Path("station/refs.db"), "", "vq7", structure), "station");
  }
  void Edit(const std::string& name) {
    TTransactionScope scope(TvqdbSQLiteCMN::Class().getTransactionManager("srv"), "test");
    TvqdbSQLiteCMN::Class().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES ((SELECT COUNT(*) FROM T), ?)",
                                           {name});
    scope.Commit();
    publisher_->Publish();
    auto file = published_->OpenFile(publisher_->DataVersion());
    storages_->GetIncomingJournals()->PutFile(*file, publisher_->DataVersion());
  }
  // The server's database as a backup of its version; edit changes the copy.
  void Backup(const std::function<void(const std::string& alias)>& edit = {}) {
    const std::string copy = Path("backup-copy.db");
    std::filesystem::remove(copy);
    TvqdbSQLiteCMN::Class().backupDataBase("srv", copy);
    if (edit) {
      TvqdbSQLiteCMN::Class().OpenDBAlias(copy, "", "copy");
      edit("copy");
      TvqdbSQLiteCMN::Class().CloseDBAlias("copy");
    }
    TFileStream in(copy, fmOpenRead);
    storages_->GetIncomingBackups()->PutFile(in, publisher_->DataVersion());
  }
  std::string StationNames() {
    TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "look");
    ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("look"); });
    auto rows = TvqdbSQLiteCMN::Class().executeQuery("look", "SELECT group_concat(NAME, ',') FROM T", {});
    rows->First();
    return rows->Fields(0).AsString();
  }

  IDBSyncSimpleStoragePtr published_;
  std::unique_ptr<TDBSyncPublisher> publisher_;
  IDBSyncConfPtr conf_;
  IDBSyncStoragesPtr storages_;
  std::shared_ptr<TNotifications> notifications_ = std::make_shared<TNotifications>();
};

TEST_F(DBSyncInstallTest, NothingToStartFromRaisesOnlyWhenAsked) {
  auto applier = Applier(-1);
  EXPECT_NO_THROW(applier->UpdateBeforeLoading(2, true, -1, false, nullptr));
  EXPECT_THROW(applier->UpdateBeforeLoading(2, true, -1, true, nullptr), ENoConnection);
}

TEST_F(DBSyncInstallTest, AMissingDatabaseTakesTheBackupThenTheJournals) {
  Edit("soup");
  Backup();
  Edit("bread");
  Edit("tea");
  auto applier = Applier(-1);
  struct TProgress final : IDBSyncDownloadProgress {
    void Progress(const std::string&, std::uint8_t kind, std::int64_t first, std::int64_t next,
                  std::int64_t last) override {
      seen.push_back(Format("%d %d %d %d", {kind, first, next, last}));
    }
    std::vector<std::string> seen;
  } progress;
  applier->UpdateBeforeLoading(2, true, -1, true, &progress);
  EXPECT_EQ(StationNames(), "soup,bread,tea");
  EXPECT_EQ(progress.seen, (std::vector<std::string>{"1 2 3 3", "1 2 4 3"}));
  EXPECT_EQ(notifications_->Take().front(), "0 vq.refs.station.version.db 1");
  // Nothing newer: the next login applies nothing and keeps the file.
  EXPECT_NO_THROW(applier->UpdateBeforeLoading(2, true, 3, true, nullptr));
  EXPECT_FALSE(std::filesystem::exists(Path("station/refs.bak")));
}

TEST_F(DBSyncInstallTest, BackupsAreCheckedBeforeTheyReplaceTheDatabase) {
  struct Case {
    const char* name;
    int mode;
    std::int32_t structure;
    std::function<void(const std::string&)> edit;
    bool replaced;
  };
  const auto otherLineage = [](const std::string& alias) {
    TvqdbSQLiteCMN::Class().executeCommand(alias, "DELETE FROM DBCOMPATIBILITY", {});
    TdbChecker::EnsureLineage(TvqdbSQLiteCMN::Class(), alias);
  };
  const auto structure = [](int number, int minimal) {
    return [=](const std::string& alias) {
      TvqdbSQLiteCMN::Class().executeCommand(
          alias, "UPDATE VERSION SET NUMBER = ?, MINCOMPATIBLE = ? WHERE QDBNAME = 'vq7'", {number, minimal});
    };
  };
  const std::vector<Case> cases = {
      {"same lineage", 1, -1, nullptr, true},
      {"another lineage, mode 2", 2, -1, otherLineage, true},
      {"another lineage, mode 1", 1, -1, otherLineage, false},
      {"structure too old, mode 2", 2, 5, structure(4, 1), false},
      {"structure too new, mode 2", 2, 5, structure(9, 6), false},
      {"structure fits", 1, 5, structure(5, 3), true},
      {"damaged file", 2, -1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The station's database: a copy of the server's at its version.
    std::filesystem::remove_all(Path("station"));
    std::filesystem::remove_all(Path("in"));
    storages_ = CreateDBSyncStorages("vq7", *conf_);
    std::filesystem::create_directories(Path("station"));
    TvqdbSQLiteCMN::Class().backupDataBase("srv", Path("station/refs.db"));
    const std::int64_t local = publisher_->DataVersion();
    Edit(std::string("row for ") + c.name);
    Backup(c.edit);
    if (std::string(c.name) == "damaged file") {
      const std::string path = storages_->GetIncomingBackups()->GetExternalFileName(publisher_->DataVersion());
      std::string bytes = ReadFile(path);
      for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000 && i < bytes.size(); ++i) bytes[i] = 'x';
      WriteFile(path, bytes);
    }
    auto applier = Applier(c.structure);
    if (c.replaced || c.mode == 2) {
      EXPECT_NO_THROW(applier->UpdateBeforeLoading(c.mode, false, local, true, nullptr));
    } else {
      EXPECT_THROW(applier->UpdateBeforeLoading(c.mode, false, local, true, nullptr), ENoConnection);
    }
    EXPECT_EQ(std::filesystem::exists(Path("station/refs.bak")), c.replaced);
    EXPECT_EQ(StationNames().find(std::string("row for ") + c.name) != std::string::npos, c.replaced);
    EXPECT_FALSE(std::filesystem::exists(Path("station/refs.db.tmp")));
  }
}

TEST_F(DBSyncInstallTest, ANewerBackupReplacesTheOpenDatabaseAndReloadsTheCollections) {
  Edit("soup");
  std::filesystem::create_directories(Path("station"));
  TvqdbSQLiteCMN::Class().backupDataBase("srv", Path("station/refs.db"));
  const std::int64_t local = publisher_->DataVersion();
  auto applier = Applier(-1);
  TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "station");
  ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("station"); });
  auto reload = std::make_shared<TReload>();
  applier->Start(reload, false);
  ASSERT_EQ(applier->GetDataVersion(), local);

  TScopedDBSyncLog log;
  // Nothing newer than the database: it stays as it is.
  applier->ReplaceByNewerBackup({"Menu"});
  EXPECT_NE(log->All().find("4169: Actual DB version"), std::string::npos) << log->All();
  EXPECT_TRUE(reload->reloaded.empty());

  Edit("bread");
  Edit("tea");
  Backup();
  applier->ReplaceByNewerBackup({"Menu", "Prices"});
  EXPECT_EQ(reload->reloaded, (std::vector<std::string>{"Menu", "Prices"}));
  // The alias is open again, on the backup's data and version.
  EXPECT_EQ(applier->GetDataVersion(), publisher_->DataVersion());
  EXPECT_EQ(StationNames(), "soup,bread,tea");
  EXPECT_TRUE(std::filesystem::exists(Path("station/refs.bak")));
}

// The applier's thread reports that journals cannot go on (a newer backup,
// none of the journals to it): the stop action has the backup replace the
// database and the collections reload. Asked on that thread itself or from
// another one, one applier loop runs afterwards, on the backup's data.
TEST_F(DBSyncInstallTest, AReloadOnTheAppliersOwnReportLeavesOneLoop) {
  struct Case {
    const char* name;
    bool ownThread;
  };
  for (const Case& c : {Case{"asked on the applier's thread", true}, Case{"asked from another thread", false}}) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    ScopedClock scoped(clock);
    TScopedDBSyncLog log;
    std::filesystem::remove_all(Path("station"));
    std::filesystem::create_directories(Path("station"));
    TvqdbSQLiteCMN::Class().backupDataBase("srv", Path("station/refs.db"));
    const std::int64_t local = publisher_->DataVersion();
    // The server goes on; its journals never reach the station, a backup does.
    Edit(std::string("soup for ") + c.name);
    Edit(std::string("tea for ") + c.name);
    for (std::int64_t v = local + 1; v <= publisher_->DataVersion(); ++v)
      storages_->GetIncomingJournals()->DeleteFile(v);
    Backup();
    const std::int64_t backup = publisher_->DataVersion();

    auto applier = Applier(-1);
    TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "station");
    ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("station"); });
    std::atomic<bool> asked{false}, replaced{false};
    std::future<void> elsewhere;
    struct TStopAction final : ISysNotificationListener {
      std::function<void()> act;
      void Notify(uint8_t, const std::string& name, TObject*, const std::string&) override {
        if (name == kApplierStopRestartReady && act) act();
      }
      std::string GetListenerName() override { return "stop action"; }
    };
    auto action = std::make_shared<TStopAction>();
    action->act = [&] {
      if (asked.exchange(true)) return;
      const auto replace = [&] {
        applier->ReplaceByNewerBackup({"Menu"});
        replaced = true;
      };
      if (c.ownThread)
        replace();
      else
        elsewhere = std::async(std::launch::async, replace);
    };
    RegisterSysNotificationListener(action);
    ScopeExit quiet([&] { action->act = nullptr; });
    auto reload = std::make_shared<TReload>();
    applier->Start(reload, true);
    ASSERT_TRUE(Eventually([&] { return log->Count("TDBSyncApplierThread station started") > 0; }));
    // One line of the one loop, written to one log or two.
    const int oneLoop = log->Count("TDBSyncApplierThread station started");
    // The first pass starts watching the backup; the next one gives up on journals.
    clock.WaitForTimedWaiters(1);
    clock.Advance(500);
    const std::string reached = "0 vq.refs.station.version.applied " + std::to_string(backup);
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard lock(notifications_->m);
      return std::count(notifications_->seen.begin(), notifications_->seen.end(), reached) > 0;
    })) << log->All();
    ASSERT_TRUE(Eventually([&] { return replaced.load(); }));
    if (elsewhere.valid()) elsewhere.get();
    // A few more steps of every loop that runs: one, not a second beside it.
    for (int step = 0; step < 3; ++step) {
      clock.WaitForTimedWaiters(1);
      clock.Advance(500);
    }
    clock.WaitForTimedWaiters(1);
    EXPECT_EQ(
        log->Count("TDBSyncApplierThread station started") - log->Count("TDBSyncApplierThread station terminated"),
        oneLoop)
        << log->All();
    EXPECT_EQ(applier->GetDataVersion(), backup);
    applier.reset();
    EXPECT_EQ(log->Count("TDBSyncApplierThread station started"),
              log->Count("TDBSyncApplierThread station terminated"));
    EXPECT_EQ(reload->reloaded, std::vector<std::string>{"Menu"});
    EXPECT_NE(StationNames().find(std::string("tea for ") + c.name), std::string::npos);
    notifications_->Take();
  }
}

TEST_F(DBSyncInstallTest, JournalsBelowTheLocalVersionOnlyWarn) {
  Edit("soup");
  std::filesystem::create_directories(Path("station"));
  TvqdbSQLiteCMN::Class().backupDataBase("srv", Path("station/refs.db"));
  TScopedDBSyncLog log;
  auto applier = Applier(-1);
  applier->UpdateBeforeLoading(0, true, 5, true, nullptr);
  EXPECT_NE(log->All().find("721: DBSync: WARNING! Data version here (5 in"), std::string::npos) << log->All();
  EXPECT_EQ(StationNames(), "soup");
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// Every table of a database file but those left out, each row's values with
// their types, rows sorted: two files holding the same data give the same
// digest.
std::string DatabaseDigest(const std::string& file, const std::vector<std::string>& leftOut = {}) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file;
  }
  ScopeExit close([db] { sqlite3_close(db); });
  // Each row as its values' type, length and bytes.
  const auto rows = [db](const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        row += std::to_string(sqlite3_column_type(st, i)) + ":" + std::to_string(size) + ":" +
               std::string(bytes ? bytes : "", bytes ? size : 0) + "|";
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  };
  std::vector<std::string> tables;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  TMD5Context md5;
  MD5Init(md5);
  for (const std::string& table : tables) {
    if (std::find(leftOut.begin(), leftOut.end(), table) != leftOut.end()) continue;
    std::vector<std::string> data = rows("SELECT * FROM \"" + table + "\"");
    std::sort(data.begin(), data.end());
    const std::string head = table + " " + std::to_string(data.size()) + "\n";
    MD5Update(md5, head.data(), head.size());
    for (const std::string& row : data) MD5Update(md5, row.data(), row.size());
  }
  TMD5Digest digest;
  MD5Final(digest, md5);
  return std::to_string(tables.size()) + " tables " + DigestToHex(digest);
}

// Signals the parent after a number of row changes and then waits to be killed.
class TKillAfterRows final : public IVQDBNotify {
 public:
  TKillAfterRows(int rows, int fd) : left_(rows), fd_(fd) {}
  void SetNextNotify(std::shared_ptr<IVQDBNotify>) override {}
  void RowChanged(const std::string&, int, const TArrayOfConst&, const TStrings&) override {
    if (--left_ == 0) {
      SignalReady(fd_);
      pause();
    }
  }

 private:
  int left_;
  int fd_;
};

class TKillAfterReload final : public IReloadForTransaction {
 public:
  explicit TKillAfterReload(int fd) : fd_(fd) {}
  void LoadItems(std::int64_t) override {
    SignalReady(fd_);
    pause();
  }
  void Clear() override {}
  void ReloadCollections(const std::vector<std::string>&) override {}

 private:
  int fd_;
};

TEST_F(DBSyncInstallTest, AKilledApplierRestartsBeforeOrAfterItsJournal) {
  // One journal of 100,000 rows, then a small one; the server's data at each
  // version (without the publisher's queue of its own journals).
  const std::vector<std::string> queue = {"DBSYNCOUTJOURNALS"};
  const auto snapshot = [&](std::int64_t version) {
    const std::string file = Path("server-" + std::to_string(version) + ".db");
    TvqdbSQLiteCMN::Class().backupDataBase("srv", file);
    return DatabaseDigest(file, queue);
  };
  std::map<std::int64_t, std::string> server;
  server[0] = snapshot(0);
  {
    TTransactionScope scope(TvqdbSQLiteCMN::Class().getTransactionManager("srv"), "test");
    for (int i = 0; i < 100000; ++i)
      TvqdbSQLiteCMN::Class().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES (?, ?)",
                                             {i, "row " + std::to_string(i)});
    scope.Commit();
    publisher_->Publish();
  }
  server[1] = snapshot(1);
  std::filesystem::create_directories(Path("station"));
  Edit("after");
  server[2] = snapshot(2);
  ASSERT_NE(server[0], server[1]);
  // A copy of the server before any journal (the backup of version 0), its
  // WAL files gone with it, and both journals waiting.
  const auto prepare = [this] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Path("station/refs.db") + suffix);
    std::filesystem::copy_file(Path("server-0.db"), Path("station/refs.db"));
    for (std::int64_t v : {1, 2}) {
      IDBSyncSimpleStoragePtr incoming = storages_->GetIncomingJournals();
      if (incoming->FileExists(v)) incoming->DeleteFile(v);
      auto file = published_->OpenFile(v);
      incoming->PutFile(*file, v);
    }
  };
  // A clean apply: the server's data at its version.
  prepare();
  {
    auto applier = Applier(-1);
    TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "station");
    ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("station"); });
    applier->ProcessJournal();
    ASSERT_EQ(applier->GetDataVersion(), 2);
  }
  const std::string clean = DatabaseDigest(Path("station/refs.db"));
  EXPECT_EQ(DatabaseDigest(Path("station/refs.db"), queue), server[2]);

  struct Case {
    const char* name;
    int killAtRow;  // 0: in the reload after the commit
    std::int64_t versionAfterKill;
  };
  for (const Case c : {Case{"in the middle of the rows", 50000, 0},
                       Case{"at the last row, before the commit", 100000, 0}, Case{"after the commit", 0, 1}}) {
    SCOPED_TRACE(c.name);
    prepare();
    const bool killed = KillChildWhenReady([&](int fd) {
      auto applier = Applier(-1);
      TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "station");
      if (c.killAtRow == 0)
        applier->Start(std::make_shared<TKillAfterReload>(fd), false);
      else
        TvqdbSQLiteCMN::Class().setDBNotify("station", std::make_shared<TKillAfterRows>(c.killAtRow, fd));
      applier->ProcessJournal();
      _exit(3);
    });
    ASSERT_TRUE(killed);
    // Restarted at the version before or after the journal, with the
    // server's data of that version.
    EXPECT_EQ(DatabaseDigest(Path("station/refs.db"), queue), server[c.versionAfterKill]);
    auto applier = Applier(-1);
    TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.db"), "", "station");
    ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("station"); });
    EXPECT_EQ(applier->GetDataVersion(), c.versionAfterKill);
    // The rest follows: the journal again when it was lost, then the next.
    if (c.versionAfterKill == 0) {
      ASSERT_TRUE(storages_->GetIncomingJournals()->FileExists(1));
    }
    applier->ProcessJournal();
    EXPECT_EQ(applier->GetDataVersion(), 2);
    EXPECT_EQ(DatabaseDigest(Path("station/refs.db")), clean);
  }
}

// A station killed with a committed row still in its WAL, then replaced by a
// backup: the old database moves aside keeping that row, and the new one is
// the backup exactly, no page of the old WAL in it.
TEST_F(DBSyncInstallTest, ADatabaseKilledWithRowsInItsWalIsReplacedCleanly) {
  std::filesystem::create_directories(Path("station"));
  TvqdbSQLiteCMN::Class().backupDataBase("srv", Path("station/refs.db"));
  const auto sql = [](sqlite3* db, const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr); };
  ASSERT_TRUE(KillChildWhenReady([&](int fd) {
    sqlite3* db = nullptr;
    if (sqlite3_open(Path("station/refs.db").c_str(), &db) != SQLITE_OK || sql(db, "PRAGMA journal_mode=WAL") ||
        sql(db, "PRAGMA wal_autocheckpoint=0") || sql(db, "INSERT INTO T (K, NAME) VALUES (1000, 'stale')"))
      _exit(2);
    SignalReady(fd);
  }));
  // Any connection opening the file now would fold the WAL into it.
  ASSERT_GT(std::filesystem::file_size(Path("station/refs.db-wal")), 0u);
  Edit("fresh");
  Backup();
  auto applier = Applier(-1);
  ASSERT_TRUE(applier->CheckAndReplaceBackup(false, true, publisher_->DataVersion()));
  EXPECT_EQ(DatabaseDigest(Path("station/refs.db")), DatabaseDigest(Path("backup-copy.db")));
  EXPECT_EQ(StationNames(), "fresh");
  TvqdbSQLiteCMN::Class().OpenDBAlias(Path("station/refs.bak"), "", "old");
  ScopeExit close([] { TvqdbSQLiteCMN::Class().CloseDBAlias("old"); });
  auto rows = TvqdbSQLiteCMN::Class().executeQuery("old", "SELECT group_concat(NAME, ',') FROM T", {});
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsString(), "stale");
}

}  // namespace
}  // namespace vq::test

// The start/stop manager: the initial download fails at once, waits for the
// server in 5 s steps of the manual clock or lets the local copy's structure
// decide, the stop action runs once when every broken sequence has a backup
// (posting the restart message or reloading), journal errors reach the
// downloader of their alias, StopAll gives up on a downloader that does not
// stop, a database is refetched or repaired from the station's backup, and
// the process keeps one manager for as long as its DB-sync session lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "core/system/notifications.h"
#include "dbsync_fixture.h"
#include "localdb/base/dbtrans.h"
#include "localdb/base/localdatas.h"
#include "localdb/refsql/refsbase.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstartstop.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/refdbconfig.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "rtl/clock.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "session_fixture.h"
#include "support/localdb_fixture.h"
#include "support/tempfolder.h"
#include "webdav_peer.h"

namespace vq::test {
namespace {

class TFakeDownloader final : public IDBSyncDownloader {
 public:
  explicit TFakeDownloader(std::string alias) : alias_(std::move(alias)) {}
  void AddOnStopHandler(std::weak_ptr<IDBSyncOnDownloadStop> h) override { handler = std::move(h); }
  void DownloadBeforeUpdating(bool& backupLoaded, std::uint8_t flags, IDBSyncDownloadProgress*, std::int64_t) override {
    lastFlags = flags;
    ++calls;
    if (failures.load() > 0) {
      --failures;
      throw ENoConnection("server away");
    }
    backupLoaded = false;
  }
  void SetRequiredBackupVersion(std::int64_t v) override { required = v; }
  void SetBrokenSequenceVersion(std::int64_t v) override { broken = v; }
  void StartThreads() override { started = true; }
  void FetchNow() override { ++fetches; }
  std::int64_t FetchNewestBackup() override {
    ++newestFetches;
    return 0;
  }
  void Stop() override {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return !hang; });
  }
  std::string GetAlias() const override { return alias_; }
  std::int64_t GetLocalAchievableVersion() const override { return 0; }

  void Report(std::uint8_t state, IDBSyncDownloadConf& conf) {
    if (auto h = handler.lock()) h->DownloadStopped(*this, conf, state);
  }
  void Release() {
    {
      std::lock_guard lock(m);
      hang = false;
    }
    cv.notify_all();
  }

  std::weak_ptr<IDBSyncOnDownloadStop> handler;
  std::atomic<int> failures{0};
  std::atomic<int> calls{0};
  std::atomic<int> fetches{0};
  std::atomic<int> newestFetches{0};
  std::uint8_t lastFlags = 0;
  std::int64_t required = -1;
  std::atomic<std::int64_t> broken{-1};
  bool started = false;
  bool hang = false;
  std::mutex m;
  std::condition_variable cv;

 private:
  std::string alias_;
};

class TFakeBackupManager final : public ISQLiteBackupManager {
 public:
  TFakeBackupManager(std::string alias, std::int64_t last, std::int64_t current)
      : alias_(std::move(alias)), last_(last), current_(current) {}
  void StartBackups() override {}
  std::string GetBackupFileName() override { return {}; }
  void JournalApplied(std::int64_t, std::int64_t) override {}
  std::int64_t GetCurrentVersion() override { return current_; }
  std::int64_t GetLastBackupVersion() override { return last_; }
  void RequestBackup(std::int64_t version) override { requested = version; }
  std::string GetAlias() const override { return alias_; }
  std::int64_t requested = -1;

 private:
  std::string alias_;
  std::int64_t last_, current_;
};

// Only hands its backup manager over.
class TFakeApplier final : public IDBSyncApplier {
 public:
  TFakeApplier(std::string alias, std::shared_ptr<ISQLiteBackupManager> backups)
      : alias_(std::move(alias)), backups_(std::move(backups)) {}
  void Start(std::shared_ptr<IReloadForTransaction> reload, bool startThread) override {
    startedWith = std::move(reload);
    started = true;
    threadStarted = startThread;
  }
  void Stop() override {}
  void UpdateBeforeLoading(int, bool, std::int64_t, bool, IDBSyncDownloadProgress*) override {
    ++calls;
    if (failures.load() > 0) {
      --failures;
      throw ENoConnection("server away");
    }
  }
  bool CheckAndReplaceBackup(bool, bool, std::int64_t) override { return false; }
  void ReplaceByNewerBackup(const std::vector<std::string>& names) override {
    const int depth = ++replacing;
    maxDepth = std::max(maxDepth.load(), depth);
    {
      std::lock_guard lock(m);
      replaced.push_back(names);
      replacedOn.push_back(std::this_thread::get_id());
    }
    if (onReplace) onReplace();
    --replacing;
  }
  void ProcessJournal() override {}
  void ApplyNow() override { ++applies; }
  std::int64_t GetDataVersion() override { return 0; }
  std::string GetAlias() const override { return alias_; }
  std::int64_t GetBadJournalVersion() const override { return -1; }
  std::shared_ptr<ISQLiteBackupManager> GetBackupManager() const override { return backups_; }
  std::atomic<int> failures{0};
  std::atomic<int> calls{0};
  std::atomic<int> applies{0};
  std::shared_ptr<IReloadForTransaction> startedWith;
  bool started = false, threadStarted = false;
  // ReplaceByNewerBackup: the names of each call, the thread it ran on, how
  // many ran at once, and what a call does besides.
  std::mutex m;
  std::vector<std::vector<std::string>> replaced;
  std::vector<std::thread::id> replacedOn;
  std::atomic<int> replacing{0}, maxDepth{0};
  std::function<void()> onReplace;
  std::size_t Replaced() {
    std::lock_guard lock(m);
    return replaced.size();
  }

 private:
  std::string alias_;
  std::shared_ptr<ISQLiteBackupManager> backups_;
};

class TSeen final : public ISysNotificationListener {
 public:
  void Notify(uint8_t, const std::string& key, TObject*, const std::string& payload) override {
    std::lock_guard lock(m);
    seen.push_back(key + " " + payload);
  }
  std::string GetListenerName() override { return "start/stop test"; }
  std::mutex m;
  std::vector<std::string> seen;
};

class DBSyncStartStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSysNotificationListener(seen_);
    conf_ = NewDBSyncConf(dir_.File("in"), true, "", 2, 300, "http://h/", 2, 100, false, 0, 0, "", false);
    manager_ = TDBSyncStartStopManager::Create(conf_);
  }
  void TearDown() override { DoneSysNotifications(); }

  TTempFolder dir_{"vq-startstop"};
  std::shared_ptr<TSeen> seen_ = std::make_shared<TSeen>();
  IDBSyncConfPtr conf_;
  std::shared_ptr<TDBSyncStartStopManager> manager_;
};

TEST_F(DBSyncStartStopTest, TheReferenceDatabaseFailsAtOnceWithoutWaiting) {
  TScopedDBSyncLog log;
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  downloader->failures = 1;
  bool loaded = false;
  EXPECT_THROW(
      manager_->StartDownloaderInitialUpdate(downloader, nullptr, loaded, true, ssmRaiseErrors, 765000081, -1, 0, 10),
      ENoConnection);
  EXPECT_EQ(downloader->calls.load(), 1);
  EXPECT_EQ(log->Count("Waiting for server"), 0);
  EXPECT_FALSE(downloader->started);
  // Flags: errors raised, no output side, synchronise on reload.
  EXPECT_EQ(downloader->lastFlags, dbfRaiseErrors | dbfNoOutputSide | dbfSyncOnReload);
}

TEST_F(DBSyncStartStopTest, TheLocalDatabaseWaitsForTheServerInFiveSecondSteps) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TScopedDBSyncLog log;
  auto downloader = std::make_shared<TFakeDownloader>("local_db");
  downloader->failures = 2;
  bool loaded = false;
  auto run = std::async(std::launch::async, [&] {
    manager_->StartDownloaderInitialUpdate(downloader, nullptr, loaded, true, ssmRaiseErrors | ssmWaitForServer,
                                           806050010, -1, 0, -1);
  });
  // Not ASSERT: the start ends only once the clock has moved on.
  const int64_t stepEnd = clock.NowMs() + 5000;
  EXPECT_TRUE(clock.WaitForWaiterUntil(stepEnd)) << "the start never waited 5 s for the server";
  clock.Advance(4999);
  EXPECT_TRUE(clock.WaitForWaiterUntil(stepEnd)) << "the 5 s step did not go on at 4,999 ms";
  EXPECT_EQ(downloader->calls.load(), 1);
  clock.Advance(1);
  clock.WaitForTimedWaiters(1);
  EXPECT_EQ(downloader->calls.load(), 2);
  clock.Advance(5000);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  run.get();
  EXPECT_EQ(downloader->calls.load(), 3);
  EXPECT_TRUE(downloader->started);
  EXPECT_FALSE(downloader->handler.expired());
  EXPECT_GT(log->Count("Waiting for server"), 0);
  EXPECT_EQ(log->Count("Waiting for server"), log->Count("Waiting for server  connection. Error: server away"));
  const int once = log->Count("Waiting for server");
  EXPECT_LE(once, 2);  // one line, possibly written to two logs
}

// Without raising (a station that may go on from its own copy) the copy's
// structure decides: a usable one goes on without the server, one too new
// for the program gives 732, one too old 2042 with the connection's error;
// the caller's callback may end the attempts first.
TEST_F(DBSyncStartStopTest, WithoutTheServerTheCopysStructureDecidesWhetherTheStartGoesOn) {
  constexpr std::int32_t kApp = 765000081;
  struct Case {
    const char* name;
    std::int32_t structure, minCompatible;
    bool goOn;     // the callback's answer
    int code;      // the error raised; 0: none
    bool started;  // the downloader went on to its threads
  };
  const Case cases[] = {
      {"a usable copy", kApp, 765000000, true, 0, true},
      {"a copy of a newer structure the program still reads", kApp + 5, kApp, true, 0, true},
      {"a copy too new for the program", kApp + 5, kApp + 1, true, 732, false},
      {"a copy too old", kApp - 1, 765000000, true, 2042, false},
      {"no copy", -1, 0, true, 2042, false},
      {"the callback ends the attempts", kApp, 765000000, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto downloader = std::make_shared<TFakeDownloader>("vq7");
    downloader->failures = 1;
    bool loaded = false;
    int asked = 0;
    const auto start = [&] {
      manager_->StartDownloaderInitialUpdate(
          downloader,
          [&](int attempt, int) {
            asked = attempt;
            return c.goOn;
          },
          loaded, true, 0, kApp, c.structure, c.minCompatible, 10);
    };
    std::string message;
    int code = 0;
    try {
      start();
    } catch (const ENoConnection&) {
      code = -1;
    } catch (const ProcessErrorException& e) {
      code = e.Code;
      message = e.Message();
    }
    EXPECT_EQ(code, c.code) << message;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(downloader->calls.load(), 1);
    EXPECT_EQ(downloader->started, c.started);
    if (c.code == 2042) {
      EXPECT_NE(message.find("StartDownloaderInitialUpdate"), std::string::npos) << message;
      EXPECT_NE(message.find("server away"), std::string::npos) << message;
    }
  }
}

// StopAll ends an initial update's wait for the server at once, the clock
// standing still: the update raises its connection error and starts nothing.
TEST_F(DBSyncStartStopTest, StopAllEndsTheWaitForTheServer) {
  ManualClock clock;
  ScopedClock scoped(clock);
  auto downloader = std::make_shared<TFakeDownloader>("local_db");
  downloader->failures = 1000;
  auto applier = std::make_shared<TFakeApplier>("local_db", nullptr);
  applier->failures = 1000;
  bool loaded = false;
  const std::function<void()> updates[] = {
      [&] {
        manager_->StartDownloaderInitialUpdate(downloader, nullptr, loaded, true, ssmRaiseErrors | ssmWaitForServer,
                                               806050010, -1, 0, -1);
      },
      [&] { manager_->StartApplierInitialUpdate(applier, 2, true, true, -1); },
  };
  std::vector<std::future<void>> waiting;
  for (const auto& update : updates) waiting.push_back(std::async(std::launch::async, update));
  clock.WaitForTimedWaiters(2);
  clock.Advance(5000);  // one more attempt each
  clock.WaitForTimedWaiters(2);
  EXPECT_EQ(downloader->calls.load(), 2);
  EXPECT_EQ(applier->calls.load(), 2);
  EXPECT_TRUE(manager_->StopAll(10000));
  for (auto& w : waiting) {
    ASSERT_EQ(w.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_THROW(w.get(), ENoConnection);
  }
  EXPECT_FALSE(downloader->started);
  EXPECT_EQ(downloader->calls.load(), 2);
  EXPECT_EQ(applier->calls.load(), 2);
  // Once stopped, an update fails at its first refusal without waiting.
  downloader->calls = 0;
  EXPECT_THROW(updates[0](), ENoConnection);
  EXPECT_EQ(downloader->calls.load(), 1);
}

// The downloaders' reports run the stop action once, when every break has a
// backup; an applier's request runs it each time it comes.
TEST_F(DBSyncStartStopTest, TheStopActionRunsOnceForTheDownloadersAndForEachRequestOfAnApplier) {
  auto first = std::make_shared<TFakeDownloader>("vq7");
  auto second = std::make_shared<TFakeDownloader>("local_db");
  manager_->RegisterDownloader(first);
  manager_->RegisterDownloader(second);
  IDBSyncDownloadConf& conf = *conf_->GetDownloadConf();
  first->Report(dssBrokenSequence, conf);
  second->Report(0, conf);
  EXPECT_FALSE(manager_->StopDone());
  first->Report(dssBrokenSequence | dssBackupCoversBreak, conf);
  EXPECT_TRUE(manager_->StopDone());
  first->Report(dssBrokenSequence | dssBackupCoversBreak, conf);
  const auto notices = [&] {
    std::lock_guard lock(seen_->m);
    return std::count(seen_->seen.begin(), seen_->seen.end(), "vq.refs.need.restart 1");
  };
  EXPECT_EQ(notices(), 1);
  // An applier repeats its request on every pass (each half second) until a
  // backup is installed: one notice and one log line per journal.
  TScopedDBSyncLog log;
  const std::string stopped = "4162: DBSync: synchronization stopped";
  SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7\r\nTRANSACTION=5");
  const int once = log->Count(stopped);
  ASSERT_GT(once, 0) << log->All();
  for (int pass = 0; pass < 2; ++pass)
    SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7\r\nTRANSACTION=5");
  EXPECT_EQ(notices(), 2);
  EXPECT_EQ(log->Count(stopped), once) << log->All();
  SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7\r\nTRANSACTION=6");
  SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=local_db\r\nTRANSACTION=6");
  EXPECT_EQ(notices(), 4);
  EXPECT_EQ(log->Count(stopped), 3 * once) << log->All();
}

// Repeated for the same journal, the request still reloads each time (the
// backup may have come since), though it is announced once.
TEST_F(DBSyncStartStopTest, ARepeatedRequestOfAnApplierReloadsAgainWithoutAnnouncingItAgain) {
  TMemIniFile ini(dir_.File("vq7man.ini"));
  ini.WriteString("DBSync", "InputPath", dir_.File("in"));
  ini.WriteString("DBSync", "StopSyncAction", "ReloadReferences");
  auto manager = TDBSyncStartStopManager::Create(ReadDBSyncConf(dir_.Path() + "/", ini, dbsInput, "st1", "srv"));
  manager->SetReloadCollections([] { return std::vector<std::string>{"MENUITEMS"}; });
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  auto applier = std::make_shared<TFakeApplier>("vq7", nullptr);
  manager->RegisterDownloader(downloader);
  manager->RegisterApplier(applier);
  downloader->Report(dssBrokenSequence | dssBackupCoversBreak, *conf_->GetDownloadConf());
  ASSERT_TRUE(Eventually([&] { return applier->Replaced() == 1; }));
  TScopedDBSyncLog log;
  const std::string stopped = "4162: DBSync: synchronization stopped";
  int once = 0;
  for (std::size_t pass = 2; pass <= 4; ++pass) {
    SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7\r\nTRANSACTION=9");
    ASSERT_TRUE(Eventually([&] { return applier->Replaced() == pass; })) << "pass " << pass;
    if (pass == 2) once = log->Count(stopped);
  }
  EXPECT_TRUE(manager->StopAll(10000));
  EXPECT_GT(once, 0);
  EXPECT_EQ(log->Count(stopped), once) << log->All();
}

TEST_F(DBSyncStartStopTest, JournalErrorsReachTheDownloaderOfTheirAlias) {
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  manager_->RegisterDownloader(downloader);
  SendSysNotification(3, kApplierErrorJournal, nullptr, "ALIAS=other\r\nTRANSACTION=7");
  EXPECT_EQ(downloader->broken.load(), -1);
  SendSysNotification(3, kApplierErrorJournal, nullptr, "ALIAS=vq7\r\nTRANSACTION=7");
  EXPECT_EQ(downloader->broken.load(), 7);
  SendSysNotification(3, kApplierErrorJournal, nullptr, "ALIAS=vq7\r\nTRANSACTION=x");
  EXPECT_EQ(downloader->broken.load(), -1);
  manager_->EnsureBackupFor("vq7", 12);
  EXPECT_EQ(downloader->required, 12);
  EXPECT_THROW(manager_->EnsureBackupFor("nowhere", 12), Exception);
}

// A task waits for a version the server has published (an edit's lock):
// every downloader looks at once, and the journals one brings wake the
// applier of its own alias only.
TEST_F(DBSyncStartStopTest, AnAwaitedVersionIsFetchedAndAppliedWithoutWaitingForTheInterval) {
  auto refs = std::make_shared<TFakeDownloader>("vq7");
  auto local = std::make_shared<TFakeDownloader>("local_db");
  auto refsApplier = std::make_shared<TFakeApplier>("vq7", nullptr);
  auto localApplier = std::make_shared<TFakeApplier>("local_db", nullptr);
  for (const auto& downloader : {refs, local}) manager_->RegisterDownloader(downloader);
  for (const auto& applier : {refsApplier, localApplier}) manager_->RegisterApplier(applier);
  manager_->FetchNow();
  EXPECT_EQ(refs->fetches.load(), 1);
  EXPECT_EQ(local->fetches.load(), 1);
  EXPECT_EQ(refsApplier->applies.load() + localApplier->applies.load(), 0);
  ASSERT_FALSE(refs->handler.expired());
  refs->handler.lock()->JournalsFetched(*refs);
  EXPECT_EQ(refsApplier->applies.load(), 1);
  EXPECT_EQ(localApplier->applies.load(), 0);
}

// Transaction 12 is wanted: the station's own backup manager covers it or
// makes it when its database got there; else the downloader is asked.
TEST_F(DBSyncStartStopTest, ABackupIsMadeHereWhenTheDatabaseReachedTheTransaction) {
  struct TCase {
    std::int64_t last, current;
    bool downloader;
    std::int64_t requested, required;  // -1: not asked
    bool raises;
  } cases[] = {
      {12, 12, true, -1, -1, false},   // the newest backup covers it
      {15, 20, false, -1, -1, false},  // a later one too
      {5, 12, true, 12, -1, false},    // made here, the downloader is not asked
      {5, 30, false, 12, -1, false},   // the database is past it
      {5, 11, true, -1, 12, false},    // the database is behind: fetched
      {-1, 11, false, -1, -1, true},   // nothing can bring it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << "/" << c.current << "/" << c.downloader);
    auto manager = TDBSyncStartStopManager::Create(conf_);
    auto backups = std::make_shared<TFakeBackupManager>("vq7", c.last, c.current);
    auto downloader = std::make_shared<TFakeDownloader>("vq7");
    manager->RegisterApplier(std::make_shared<TFakeApplier>("vq7", backups));
    if (c.downloader) manager->RegisterDownloader(downloader);
    if (c.raises) {
      EXPECT_THROW(manager->EnsureBackupFor("vq7", 12), Exception);
    } else {
      manager->EnsureBackupFor("vq7", 12);
    }
    EXPECT_EQ(backups->requested, c.requested);
    EXPECT_EQ(downloader->required, c.required);
  }
  // An applier without its own backups leaves the downloader to it.
  auto downloader = std::make_shared<TFakeDownloader>("local_db");
  manager_->RegisterApplier(std::make_shared<TFakeApplier>("local_db", nullptr));
  EXPECT_THROW(manager_->EnsureBackupFor("local_db", 3), Exception);
  manager_->RegisterDownloader(downloader);
  manager_->EnsureBackupFor("local_db", 3);
  EXPECT_EQ(downloader->required, 3);
  // Registered directly, it serves an alias nothing else knows.
  auto direct = std::make_shared<TFakeBackupManager>("other", 1, 9);
  manager_->RegisterBackupManager(direct);
  manager_->EnsureBackupFor("other", 4);
  EXPECT_EQ(direct->requested, 4);
}

TEST_F(DBSyncStartStopTest, StopAllGivesUpOnADownloaderThatDoesNotStop) {
  ManualClock clock;
  ScopedClock scoped(clock);
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  downloader->hang = true;
  manager_->RegisterDownloader(downloader);
  auto run = std::async(std::launch::async, [&] { return manager_->StopAll(10000); });
  clock.WaitForTimedWaiters(1);
  clock.Advance(10000);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(run.get());
  downloader->Release();
  // Once it stops, a second StopAll ends in time.
  EXPECT_TRUE(manager_->StopAll(10000));
}

class TFakeWindow final : public IMessageWindow {
 public:
  void PostMessage(std::uint32_t message) override { posted.push_back(message); }
  std::vector<std::uint32_t> posted;
};

class TNoReload final : public IReloadForTransaction {
 public:
  void LoadItems(std::int64_t) override {}
  void Clear() override {}
  void ReloadCollections(const std::vector<std::string>&) override {}
};

// The configured stop action: RestartApp posts the restart message only to a
// window given one, ReloadReferences has the appliers of the aliases whose
// break a backup covers replace their databases and reload the collections
// (on a worker thread); either way the restart notice goes out and the stop
// is done.
TEST_F(DBSyncStartStopTest, TheStopActionPostsTheRestartMessageOrReloadsAsConfigured) {
  struct Case {
    const char* action;
    bool window;
    std::uint32_t message;
    std::vector<std::uint32_t> posted;
    std::vector<std::string> reloaded;
  };
  const Case cases[] = {
      {"RestartApp", true, 77, {77}, {}},          {"RestartApp", false, 77, {}, {}}, {"RestartApp", true, 0, {}, {}},
      {"ReloadReferences", true, 77, {}, {"vq7"}}, {"Nothing", true, 77, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " window " << c.window << " message " << c.message);
    TMemIniFile ini(dir_.File("vq7man.ini"));
    ini.WriteString("DBSync", "InputPath", dir_.File("in"));
    ini.WriteString("DBSync", "StopSyncAction", c.action);
    auto manager = TDBSyncStartStopManager::Create(ReadDBSyncConf(dir_.Path() + "/", ini, dbsInput, "st1", "srv"));
    auto window = std::make_shared<TFakeWindow>();
    manager->SetRestartMessage(c.window ? window : nullptr, c.message);
    manager->SetReloadCollections([] { return std::vector<std::string>{"MENUITEMS", "PRICES"}; });
    {
      std::lock_guard lock(seen_->m);
      seen_->seen.clear();
    }
    auto broken = std::make_shared<TFakeDownloader>("vq7");
    auto sound = std::make_shared<TFakeDownloader>("local_db");
    manager->RegisterDownloader(broken);
    manager->RegisterDownloader(sound);
    std::map<std::string, std::shared_ptr<TFakeApplier>> appliers;
    for (const char* alias : {"vq7", "local_db"}) {
      appliers[alias] = std::make_shared<TFakeApplier>(alias, nullptr);
      manager->RegisterApplier(appliers[alias]);
    }
    broken->Report(dssBrokenSequence | dssBackupCoversBreak, *conf_->GetDownloadConf());
    EXPECT_TRUE(manager->StopDone());
    EXPECT_EQ(window->posted, c.posted);
    // StopAll lets a reload under way finish first.
    EXPECT_TRUE(manager->StopAll(10000));
    std::vector<std::string> reloaded;
    for (auto& [alias, applier] : appliers) {
      if (applier->Replaced() == 0) continue;
      reloaded.push_back(alias);
      EXPECT_EQ(applier->replaced[0], (std::vector<std::string>{"MENUITEMS", "PRICES"}));
    }
    EXPECT_EQ(reloaded, c.reloaded);
    std::lock_guard lock(seen_->m);
    EXPECT_EQ(std::count(seen_->seen.begin(), seen_->seen.end(), "vq.refs.need.restart 1"), 1);
  }
}

// ReloadAfterBackup runs its passes off the thread that asked (an applier's
// own, inside its notification); a request during a pass is not run inside
// it but gives one more pass after it.
TEST_F(DBSyncStartStopTest, ARequestDuringAReloadGivesASecondPassAfterIt) {
  TMemIniFile ini(dir_.File("vq7man.ini"));
  ini.WriteString("DBSync", "InputPath", dir_.File("in"));
  ini.WriteString("DBSync", "StopSyncAction", "ReloadReferences");
  auto manager = TDBSyncStartStopManager::Create(ReadDBSyncConf(dir_.Path() + "/", ini, dbsInput, "st1", "srv"));
  manager->SetReloadCollections([] { return std::vector<std::string>{"MENUITEMS"}; });
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  auto applier = std::make_shared<TFakeApplier>("vq7", nullptr);
  manager->RegisterDownloader(downloader);
  manager->RegisterApplier(applier);
  downloader->Report(dssBrokenSequence, *conf_->GetDownloadConf());
  // The first pass asks again, as an applier would while it reloads.
  applier->onReplace = [&] {
    if (applier->Replaced() == 1) SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7");
  };
  const std::thread::id asking = std::this_thread::get_id();
  downloader->Report(dssBrokenSequence | dssBackupCoversBreak, *conf_->GetDownloadConf());
  ASSERT_TRUE(Eventually([&] { return applier->Replaced() == 2; }));
  EXPECT_TRUE(manager->StopAll(10000));
  EXPECT_EQ(applier->Replaced(), 2u);
  EXPECT_EQ(applier->maxDepth.load(), 1) << "the second request ran inside the first pass";
  for (const std::thread::id& on : applier->replacedOn) EXPECT_NE(on, asking);
}

// With a keep-alive the wait for the server lets the windows run every
// 100 ms of the clock, and the user's giving up ends the start with EAbort;
// without one it is one wait of 5 s (above).
TEST_F(DBSyncStartStopTest, TheWaitForTheServerKeepsTheWindowsAliveAndEndsWhenTheUserGivesUp) {
  ManualClock clock;
  ScopedClock scoped(clock);
  auto downloader = std::make_shared<TFakeDownloader>("local_db");
  downloader->failures = 1000;
  bool loaded = false;
  std::atomic<int> calls{0};
  std::atomic<bool> givenUp{false};
  auto run = std::async(std::launch::async, [&] {
    manager_->SetKeepAlive([&] {
      ++calls;
      return !givenUp.load();
    });
    manager_->StartDownloaderInitialUpdate(downloader, nullptr, loaded, true, ssmRaiseErrors | ssmWaitForServer,
                                           806050010, -1, 0, -1);
  });
  for (int slice = 1; slice <= 3; ++slice) {
    EXPECT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 100)) << "no 100 ms slice " << slice;
    clock.Advance(100);
  }
  clock.WaitForTimedWaiters(1);
  EXPECT_GE(calls.load(), 3);
  EXPECT_EQ(downloader->calls.load(), 1) << "still in the first 5 s";
  // Elsewhere the keep-alive is not called: a downloader's thread.
  const int before = calls.load();
  EXPECT_TRUE(manager_->KeepAlive());
  EXPECT_EQ(calls.load(), before);
  givenUp = true;
  clock.Advance(100);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(run.get(), EAbort);
  EXPECT_FALSE(downloader->started);
}

// A restore on the server: the alias's newest backup is fetched first, then
// it takes the database's place with the named collections reloading; an
// alias without a downloader or an applier is left alone.
TEST_F(DBSyncStartStopTest, AReplacedServerDatabaseIsFetchedThenReplacesTheCopy) {
  auto manager = TDBSyncStartStopManager::Create(conf_);
  auto downloader = std::make_shared<TFakeDownloader>("vq7");
  auto applier = std::make_shared<TFakeApplier>("vq7", nullptr);
  auto lone = std::make_shared<TFakeApplier>("local_db", nullptr);
  manager->RegisterDownloader(downloader);
  manager->RegisterApplier(applier);
  manager->RegisterApplier(lone);
  manager->ReplaceByServerBackup("vq7", {"MENUITEMS", "PRICES"});
  EXPECT_EQ(downloader->newestFetches, 1);
  EXPECT_EQ(applier->replaced, (std::vector<std::vector<std::string>>{{"MENUITEMS", "PRICES"}}));
  manager->ReplaceByServerBackup("local_db", {"X"});
  manager->ReplaceByServerBackup("nowhere", {"X"});
  EXPECT_TRUE(lone->replaced.empty());
  EXPECT_EQ(downloader->newestFetches, 1);
}

TEST_F(DBSyncStartStopTest, TheAppliersReloaderIsMadeForItsAliasAndStartsIt) {
  std::vector<std::string> madeFor;
  const TVQDBIntf* madeWith = nullptr;
  auto manager = TDBSyncStartStopManager::Create(conf_, [&](const TVQDBIntf& driver, const std::string& alias) {
    madeFor.push_back(alias);
    madeWith = &driver;
    return std::make_shared<TNoReload>();
  });
  auto applier = std::make_shared<TFakeApplier>("local_db", nullptr);
  std::shared_ptr<IReloadForTransaction> reload = manager->SetupReloadOnDBChange(applier, TvqdbSQLiteCMN::Class());
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(madeFor, std::vector<std::string>{"local_db"});
  EXPECT_EQ(madeWith, &TvqdbSQLiteCMN::Class());
  EXPECT_EQ(applier->startedWith, reload);
  EXPECT_TRUE(applier->threadStarted);
  // Without a way to make one the applier is not started reloading nothing.
  auto other = std::make_shared<TFakeApplier>("vq7", nullptr);
  EXPECT_THROW(manager_->SetupReloadOnDBChange(other, TvqdbSQLiteCMN::Class()), Exception);
  EXPECT_FALSE(other->started);
}

std::string AssertionText(const std::function<void()>& call) {
  try {
    call();
  } catch (const EAssertionFailed& e) {
    return e.Message();
  }
  return "no assertion";
}

// The process keeps one manager: asked for before it is made, or made twice,
// it fails its assertion; once done with, it may be made again.
TEST_F(DBSyncStartStopTest, TheProcessHasOneManagerAtATime) {
  using M = TDBSyncStartStopManager;
  EXPECT_FALSE(M::IsStartStopManagerInitialized());
  EXPECT_NE(AssertionText([] { M::GetStartStopManager(); }).find("TDBSyncStartStopManager not initialized"),
            std::string::npos);
  EXPECT_EQ(M::FindStartStopManager(), nullptr);
  auto made = M::InitStartStopManager(conf_, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(M::IsStartStopManagerInitialized());
  EXPECT_EQ(M::GetStartStopManager(), made);
  EXPECT_EQ(M::FindStartStopManager(), made);
  EXPECT_NE(
      AssertionText([&] { M::InitStartStopManager(conf_, nullptr); }).find("TDBSyncStartStopManager repeated Init"),
      std::string::npos);
  EXPECT_EQ(M::GetStartStopManager(), made) << "the first one stays";
  M::DoneStartStopManager();
  EXPECT_FALSE(M::IsStartStopManagerInitialized());
  auto again = M::InitStartStopManager(conf_, nullptr);
  EXPECT_NE(again, made);
  M::DoneStartStopManager();
}

// A DB-sync session holds the process's manager while it lasts: ended or
// failed, the next login makes its own instead of failing the assertion.
TEST_F(DBSyncStartStopTest, ASessionOwnsTheManagerOfTheProcessWhileItLasts) {
  using M = TDBSyncStartStopManager;
  {
    TDBSyncSession session;
    session.Manager = M::InitStartStopManager(conf_, nullptr);
  }
  EXPECT_FALSE(M::IsStartStopManagerInitialized());
  // A session's own manager is not another one's to end.
  auto current = M::InitStartStopManager(conf_, nullptr);
  {
    TDBSyncSession other;
    other.Manager = M::Create(conf_);
  }
  EXPECT_EQ(M::GetStartStopManager(), current);
  M::DoneStartStopManager();

  TMemIniFile ini(dir_.File("vq7man.ini"));
  ini.WriteString("DBSync", "InputPath", dir_.File("station/in"));
  ini.WriteString("DBSync", "ReqSourceURL",
                  "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/vq7api/v1/dbsync");
  TDBSyncLoginArgs args{dir_.File("station") + "/", "station1", "VQ7SRV", "", nullptr, nullptr, nullptr};
  const auto sourceMode = RefLoader().SourceMode;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      PrepareDBSyncDatabases(ini, args);
      ADD_FAILURE() << "the bootstrap went on without a server";
    } catch (const EAssertionFailed& e) {
      ADD_FAILURE() << e.Message();
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("Couldn't connect to server"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(M::IsStartStopManagerInitialized());
    EXPECT_EQ(RefLoader().SourceMode, sourceMode) << "a failed bootstrap leaves the loader as it found it";
  }
}

// A station's database with a real alias, its journals coming from a
// server database through a publisher.
class DBSyncRepairTest : public LocalDbTest {
 protected:
  static constexpr const char* kKey = "journal key";
  static const TVQDBIntf& Drv() { return TvqdbSQLiteCMN::Class(); }

  void SetUp() override {
    const auto& drv = OpenNew("server.db", "srv");
    CreateBookkeeping(drv, "srv");
    drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
    published_ = std::make_shared<tFiles>(Path("published"), ".dat", true, true);
    publisher_ = std::make_unique<TDBSyncPublisher>(drv, "srv", Path("server.db"), published_,
                                                    TDBSyncPublisherSettings{"vq7", kKey, true});
    publisher_->Install();
    RegisterSysNotificationListener(seen_);
  }
  void TearDown() override {
    publisher_.reset();
    DoneSysNotifications();
    LocalDbTest::TearDown();
  }
  IDBSyncConfPtr Conf(bool withOutput) {
    return NewDBSyncConf(Path("in"), false, withOutput ? Path("out") : "", 2, 300, "http://h/", 2, 100, false, 0, 0, "",
                         false);
  }
  std::int64_t Edit(const std::string& name) {
    TTransactionScope scope(Drv().getTransactionManager("srv"), "test");
    Drv().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES ((SELECT COUNT(*) FROM T), ?)", {name});
    scope.Commit();
    return publisher_->Publish();
  }
  static std::string Names(const std::string& alias) {
    auto rows = Drv().executeQuery(alias, "SELECT group_concat(NAME, ',') FROM T", {});
    rows->First();
    return rows->Fields(0).AsString();
  }
  // A file that claims to be a database and is not one.
  void Damage(const std::string& file) {
    WriteFile(file, std::string("SQLite format 3") + '\0' + std::string(8192, 'x'));
  }

  IDBSyncSimpleStoragePtr published_;
  std::unique_ptr<TDBSyncPublisher> publisher_;
  std::shared_ptr<TSeen> seen_ = std::make_shared<TSeen>();
};

// The station's copy is refetched: its downloader is asked for a backup of
// the copy's version; once the stop action ran, or a minute passed, the
// alias is closed and the file deleted. An alias nothing can refetch keeps
// its database.
TEST_F(DBSyncRepairTest, ARefetchedDatabaseGoesOnceTheStopActionRanOrAMinutePassed) {
  struct Case {
    const char* name;
    bool downloader;
    bool stopAction;  // else the minute runs out
  };
  const Case cases[] = {{"stop action", true, true}, {"a minute", true, false}, {"no downloader", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    ScopedClock scoped(clock);
    const std::string file = Path("station.db");
    std::filesystem::remove(file);
    OpenNew("station.db", "station");
    CreateBookkeeping(Drv(), "station");
    Drv().getVersionManager("station")->WriteDataVersion("vq7", 41);
    auto manager = TDBSyncStartStopManager::Create(Conf(false));
    auto downloader = std::make_shared<TFakeDownloader>("station");
    if (c.downloader) manager->RegisterDownloader(downloader);
    auto run = std::async(std::launch::async, [&] { manager->RefetchDatabase(Drv(), "station", "vq7", file); });
    if (c.downloader) {
      clock.WaitForTimedWaiters(1);
      EXPECT_EQ(downloader->broken.load(), 41);
      if (c.stopAction) {
        IDBSyncConfPtr conf = Conf(false);
        downloader->Report(dssBrokenSequence | dssBackupCoversBreak, *conf->GetDownloadConf());
      } else {
        clock.Advance(59999);
        EXPECT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 1)) << "gave up before the minute";
        clock.Advance(1);
      }
    }
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    run.get();
    EXPECT_EQ(std::filesystem::exists(file), !c.downloader);
    if (c.downloader) {
      EXPECT_THROW(Drv().executeQuery("station", "SELECT 1", {}), Exception) << "the alias stays open";
    } else {
      EXPECT_EQ(downloader->broken.load(), -1);
      EXPECT_EQ(Drv().getVersionManager("station")->ReadDataVersion("vq7"), 41);
      Drv().CloseDBAlias("station");
    }
  }
}

// A damaged station database comes back from the newest backup the station
// made itself, brought on by the journals it kept since; the damaged file is
// kept aside as ".bad", replacing an older one.
TEST_F(DBSyncRepairTest, ADamagedDatabaseIsRepairedFromTheStationsNewestGoodBackup) {
  Edit("soup");
  tFiles backups(TBackupDirectoryTools::BackupFolder(Path("out"), "station"), ".dat", true, false);
  ASSERT_EQ(MakeDBSyncBackup(Drv(), "srv", "vq7", Path("work"), backups), 1);
  const std::int64_t next = Edit("bread");
  IDBSyncConfPtr conf = Conf(true);
  IDBSyncStoragesPtr storages = CreateDBSyncStorages("station", *conf);
  storages->GetIncomingJournals()->PutFile(*published_->OpenFile(next), next);
  const std::string file = Path("station.db");
  Damage(file);
  WriteFile(Path("station.bad"), "an older damaged copy");
  TScopedDBSyncLog log;
  auto manager = TDBSyncStartStopManager::Create(conf);
  EXPECT_TRUE(manager->IntCheckRepairDatabase("station", MakeDatabaseConfig(file, kKey, "vq7", 0), storages));
  EXPECT_EQ(log->Count("IntCheckRepairDatabase: Good backup exists. Repairing..."), 1) << log->All();
  EXPECT_EQ(log->Count("IntCheckRepairDatabase: Database seems repaired."), 1) << log->All();
  EXPECT_EQ(ReadFile(Path("station.bad")).substr(0, 16), std::string("SQLite format 3") + '\0');
  EXPECT_EQ(ReadFile(Path("station.bad")).size(), 16u + 8192u);
  Drv().OpenDBAlias(file, kKey, "station");
  opened_.push_back("station");
  EXPECT_EQ(Names("station"), "soup,bread");
  EXPECT_EQ(Drv().getVersionManager("station")->ReadDataVersion("vq7"), next);
}

// Nothing to repair, or nothing to repair from: a sound or missing file
// passes; a damaged one without a good newest backup is put aside as ".bad"
// with error 736 and the answer is no (a damaged newest backup goes aside
// too, an older good one is not looked at).
TEST_F(DBSyncRepairTest, WithoutAGoodNewestBackupADamagedDatabaseIsPutAside) {
  enum TFile { fSound, fMissing, fDamaged, fUnrecognised };
  struct Case {
    const char* name;
    TFile file;
    bool output;         // the station makes backups
    bool damagedNewest;  // its newest backup is damaged (an older one is good)
    bool sound;          // the answer
  };
  const Case cases[] = {
      {"sound", fSound, true, false, true},
      {"missing", fMissing, true, false, true},
      {"damaged, no output side", fDamaged, false, false, false},
      {"unrecognised, no output side", fUnrecognised, false, false, false},
      {"damaged, damaged newest backup", fDamaged, true, true, false},
  };
  Edit("soup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("station.db"), bad = Path("station.bad");
    const std::string folder = TBackupDirectoryTools::BackupFolder(Path("out"), "station");
    std::filesystem::remove_all(Path("out"));
    std::filesystem::remove(file);
    std::filesystem::remove(bad);
    if (c.file == fSound) {
      OpenNew("station.db", "station");
      CreateBookkeeping(Drv(), "station");
      Drv().CloseDBAlias("station");
    } else if (c.file == fDamaged) {
      Damage(file);
    } else if (c.file == fUnrecognised) {
      WriteFile(file, std::string(4096, 'x'));
    }
    const std::string before = ReadFile(file);
    tFiles backups(folder, ".dat", true, false);
    MakeDBSyncBackup(Drv(), "srv", "vq7", Path("work"), backups);
    const std::string newest = folder + TBackupDirectoryTools::BackupFileName(9);
    if (c.damagedNewest) Damage(newest);
    IDBSyncConfPtr conf = Conf(c.output);
    TScopedDBSyncLog log;
    auto manager = TDBSyncStartStopManager::Create(conf);
    EXPECT_EQ(manager->IntCheckRepairDatabase("station", MakeDatabaseConfig(file, kKey, "vq7", 0),
                                              CreateDBSyncStorages("station", *conf)),
              c.sound);
    const bool damaged = c.file == fDamaged || c.file == fUnrecognised;
    EXPECT_EQ(std::filesystem::exists(file), c.file == fSound);
    EXPECT_EQ(std::filesystem::exists(bad), damaged);
    if (damaged) {
      EXPECT_EQ(ReadFile(bad), before);
    }
    // Errors may reach two logs.
    EXPECT_EQ(log->Count("Database \"" + file + "\" is corrupted. Renaming to \"" + bad + "\".") > 0, damaged)
        << log->All();
    EXPECT_EQ(log->Count("Integrity check: ") > 0, damaged);
    if (c.damagedNewest) {
      EXPECT_FALSE(std::filesystem::exists(newest));
      EXPECT_TRUE(std::filesystem::exists(folder + "0000000000000000009.bad"));
      EXPECT_TRUE(std::filesystem::exists(folder + TBackupDirectoryTools::BackupFileName(1)));
    }
  }
}

// The login's DB-sync session on a station whose incoming folders already
// hold the server's backups (downloading off), as the manager runs it.
class DBSyncSessionTest : public DBSyncStationTest {
 protected:
  // A backup of version 1 of a database of that structure, in the alias's
  // incoming backups.
  void DeliverBackup(const std::string& alias, const std::string& baseName, std::int32_t structure, IDBSyncConf& conf) {
    const std::string server = "srv_" + alias;
    OpenNew(alias + ".server.db", server);
    CreateBookkeeping(Drv(), server);
    Drv().getVersionManager(server)->SetStructureVersion(baseName, structure, 0);
    Drv().getVersionManager(server)->WriteDataVersion(baseName, 1);
    MakeDBSyncBackup(Drv(), server, baseName, Path("work"), *CreateDBSyncStorages(alias, conf)->GetIncomingBackups());
  }
};

// Its manager is the process's one until the session ends, each applier
// runs with an item reloader made for its alias, and the stop action
// RestartApp reaches the program's restart.
TEST_F(DBSyncSessionTest, TheSessionsManagerIsTheProcesssOneAndRestartsTheProgram) {
  const std::string ini = Path("vq7man.ini");
  WriteFile(ini, "[DBSync]\nInputPath=" + Path("station/in") + "\nReqSourceURL=\nStopSyncAction=RestartApp\n");
  TMemIniFile settings(ini);
  IDBSyncConfPtr conf = ReadDBSyncConf(Path("station") + "/", settings, dbsInput, "station1", "VQ7SRV");
  ASSERT_EQ(conf->GetDownloadConf(), nullptr);
  DeliverBackup(TRefsBaseIntf::GetAlias(), kRefsBaseName, kRefsStructureVersion, *conf);
  DeliverBackup("local_db", "local_db.abs", kLocalDbStructureVersion, *conf);
  int restarts = 0;
  DBSyncRestartProgramHook.Set([&] { ++restarts; });

  TDBSyncLoginArgs args{Path("station") + "/", "station1", "VQ7SRV", "", nullptr, nullptr, nullptr};
  CurrentDBSyncSession() = PrepareDBSyncDatabases(settings, args);
  ASSERT_NE(CurrentDBSyncSession(), nullptr);
  const std::shared_ptr<TDBSyncStartStopManager> manager = CurrentDBSyncSession()->Manager;
  ASSERT_TRUE(TDBSyncStartStopManager::IsStartStopManagerInitialized());
  EXPECT_EQ(TDBSyncStartStopManager::GetStartStopManager(), manager);
  EXPECT_EQ(CurrentDBSyncSession()->RefsApplier->GetDataVersion(), 1);

  StartDBSyncAppliers();
  EXPECT_NE(CurrentDBSyncSession()->RefsReload, nullptr);
  EXPECT_EQ(CurrentDBSyncSession()->LocalApplier != nullptr, CurrentDBSyncSession()->LocalReload != nullptr);

  SendSysNotification(3, kApplierStopRestartReady, nullptr, "ALIAS=vq7\r\nTRANSACTION=2");
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(manager->StopDone());
  StopDBSyncSession();
  EXPECT_FALSE(TDBSyncStartStopManager::IsStartStopManagerInitialized());
}

}  // namespace
}  // namespace vq::test

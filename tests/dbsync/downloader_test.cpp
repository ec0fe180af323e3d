// The downloader's choices before the database opens (backup or journals, the
// size rule, a local copy ahead of the server, an unresolved source) and its
// journal thread on the manual clock, against a server kept in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "dbsync_fixture.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncconfupdater.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/clock.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// A server's published files: journals and backups by version with the size
// its listings report.
class TFakeRemote final : public IDBSyncRemoteFilesClient {
 public:
  void AddJournal(std::int64_t v, std::int64_t listedSize = 10) {
    std::lock_guard lock(m_);
    journals[v] = listedSize;
  }
  void AddBackup(std::int64_t v, std::int64_t listedSize) {
    std::lock_guard lock(m_);
    backups[v] = listedSize;
  }
  void RemoveJournal(std::int64_t v) {
    std::lock_guard lock(m_);
    journals.erase(v);
  }
  int JournalGets() const {
    std::lock_guard lock(m_);
    return journalGets;
  }
  std::vector<std::int64_t> Requested() const {
    std::lock_guard lock(m_);
    return requested;
  }
  std::vector<std::int64_t> BackupGets() const {
    std::lock_guard lock(m_);
    return backupGets;
  }

  void GetLastRemoteBackup(std::int64_t& version, std::int64_t& size) override {
    std::lock_guard lock(m_);
    version = backups.empty() ? -1 : backups.rbegin()->first;
    size = backups.empty() ? 0 : backups.rbegin()->second;
  }
  TDBSyncJournalRange GetJournalRange(std::int64_t from, std::int64_t to) override {
    std::lock_guard lock(m_);
    TDBSyncJournalRange r;
    r.FirstVersion = from + 1;
    std::int64_t next = from + 1;
    bool stopped = false;
    for (auto it = journals.upper_bound(from); it != journals.end() && (to == -1 || it->first <= to); ++it) {
      if (it->first != next) {
        r.IsBrokenSequence = stopped = true;
        break;
      }
      ++r.Count;
      r.TotalSize += it->second;
      ++next;
    }
    if (!stopped && to != -1 && next <= to) r.IsBrokenSequence = true;
    r.LastVersion = next - 1;
    return r;
  }
  void GetBackupFile(IDBSyncSimpleStorage& destination, std::int64_t version) override {
    {
      std::lock_guard lock(m_);
      backupGets.push_back(version);
      if (!backups.count(version)) throw EWebDAVClientException("HTTP/1.1 404");
    }
    TMemoryStream s;
    s.WriteBuffer("backup", 6);
    destination.PutFile(s, version);
  }
  bool GetJournalFile(IDBSyncSimpleStorage& destination, std::int64_t version) override {
    bool missing;
    std::function<void(std::int64_t)> missed;
    {
      std::lock_guard lock(m_);
      ++journalGets;
      missing = !journals.count(version);
      missed = onMissing;
    }
    if (missing) {
      if (missed) missed(version);
      return false;
    }
    TMemoryStream s;
    const std::string body = "journal " + std::to_string(version);
    s.WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
    destination.PutFile(s, version);
    return true;
  }
  void Reconnect() override {}
  void GetFilterFile() override {}
  std::string GetDescription() override { return "fake"; }
  void SetURL(const std::string& url) override {
    std::lock_guard lock(m_);
    urls.push_back(url);
  }
  std::vector<std::string> urls;
  void RequestNewBackup(std::int64_t transaction) override {
    std::lock_guard lock(m_);
    requested.push_back(transaction);
  }
  IDBSyncRemoteFilesClientPtr Clone() override { return self.lock(); }

  std::weak_ptr<TFakeRemote> self;
  std::vector<std::int64_t> requested;
  // Runs on the asking thread once a journal asked for was found missing
  // (the answer is given by then); set before the threads start.
  std::function<void(std::int64_t)> onMissing;

 private:
  mutable std::mutex m_;
  std::map<std::int64_t, std::int64_t> journals, backups;
  int journalGets = 0;
  std::vector<std::int64_t> backupGets;
};

class TStateLog final : public IDBSyncOnDownloadStop {
 public:
  void DownloadStopped(IDBSyncDownloader&, IDBSyncDownloadConf&, std::uint8_t state) override {
    std::lock_guard lock(m);
    states.push_back(state);
  }
  void JournalsFetched(IDBSyncDownloader&) override {
    std::lock_guard lock(m);
    ++fetched;
  }
  int Fetched() {
    std::lock_guard lock(m);
    return fetched;
  }
  std::mutex m;
  std::vector<std::uint8_t> states;
  int fetched = 0;
};

struct TDownloaderBench {
  explicit TDownloaderBench(const std::string& url = "http://127.0.0.1:1/vq7api/v1/dbsync/", std::int32_t interval = 60,
                            bool downloadBackups = false)
      : conf(NewDBSyncConf(dir.File("in"), false, "", 2, 300, url, interval, 100, downloadBackups, 0, 0, "u:p", false)),
        storages(CreateDBSyncStorages("vq7", *conf)) {
    remote->self = remote;
    downloader = CreateDBSyncDownloader(*conf->GetDownloadConf(), "vq7", remote, storages, states);
  }
  ~TDownloaderBench() { downloader->Stop(); }

  // The server holds journals 1 to last over its backup 0, and the station
  // has taken them all before its database opened.
  void StartWithJournals(std::int64_t last) {
    for (std::int64_t v = 1; v <= last; ++v) remote->AddJournal(v);
    remote->AddBackup(0, 100);
    bool loaded = false;
    downloader->DownloadBeforeUpdating(loaded, dbfSyncOnReload, nullptr, 0);
  }

  TTempFolder dir{"vq-downloader"};
  IDBSyncConfPtr conf;
  IDBSyncStoragesPtr storages;
  std::shared_ptr<TFakeRemote> remote = std::make_shared<TFakeRemote>();
  std::shared_ptr<TStateLog> states = std::make_shared<TStateLog>();
  IDBSyncDownloaderPtr downloader;
};

TEST(DBSyncDownloaderBeforeUpdating, ChoosesBackupOrJournals) {
  struct Case {
    const char* name;
    std::int64_t localVersion;
    std::uint8_t flags;
    std::int64_t journalBytes;  // in all, over versions 1 to 10
    bool backupTaken;
    std::int64_t reached;
  };
  const Case cases[] = {
      {"no local database", -1, 0, 100, true, 10},
      {"journals one byte larger than the backup", 0, dbfSyncOnReload, 10000001, true, 12},
      {"journals as large as the backup", 0, dbfSyncOnReload, 10000000, false, 12},
      {"without the size rule journals always come", 0, 0, 99000000, false, 10},
  };
  for (const Case& c : cases) {
    TDownloaderBench bench;
    for (std::int64_t v = 1; v <= 12; ++v) bench.remote->AddJournal(v, v <= 10 ? c.journalBytes / 10 : 5);
    if (c.journalBytes % 10 != 0) bench.remote->AddJournal(10, c.journalBytes / 10 + c.journalBytes % 10);
    bench.remote->AddBackup(10, 10000000);
    bool loaded = false;
    bench.downloader->DownloadBeforeUpdating(loaded, c.flags, nullptr, c.localVersion);
    EXPECT_EQ(loaded, c.backupTaken) << c.name;
    EXPECT_EQ(bench.storages->GetIncomingBackups()->FileExists(10), c.backupTaken) << c.name;
    EXPECT_EQ(bench.storages->GetIncomingJournals()->FileExists(1), !c.backupTaken) << c.name;
    EXPECT_EQ(bench.downloader->GetLocalAchievableVersion(), c.reached) << c.name;
  }
}

TEST(DBSyncDownloaderBeforeUpdating, ALocalCopyAheadOfTheServerStartsAgainFromItsBackup) {
  TDownloaderBench bench;
  for (std::int64_t v = 1; v <= 20; ++v) bench.remote->AddJournal(v);
  bench.remote->AddBackup(10, 100);
  bool loaded = false;
  // Journals the server never published are stored locally: they would lead
  // the local copy away from the server's.
  TMemoryStream s;
  s.WriteBuffer("x", 1);
  for (std::int64_t v = 51; v <= 52; ++v) bench.storages->GetIncomingJournals()->PutFile(s, v);
  bench.downloader->DownloadBeforeUpdating(loaded, dbfNoOutputSide, nullptr, 50);
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(bench.storages->GetIncomingJournals()->FileExists(51));
  EXPECT_EQ(bench.remote->BackupGets(), std::vector<std::int64_t>{10});

  // Without flag 1 the same station keeps its copy and fetches nothing.
  TDownloaderBench kept;
  for (std::int64_t v = 1; v <= 20; ++v) kept.remote->AddJournal(v);
  kept.remote->AddBackup(10, 100);
  kept.downloader->DownloadBeforeUpdating(loaded, 0, nullptr, 50);
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(kept.remote->BackupGets().empty());
}

TEST(DBSyncDownloaderBeforeUpdating, AnUnresolvedSourceRaisesNoConnection) {
  TDownloaderBench bench("<AUTOUPLINK>");
  bool loaded = true;
  try {
    bench.downloader->DownloadBeforeUpdating(loaded, 0, nullptr, 5);
    ADD_FAILURE() << "no exception";
  } catch (const ENoConnection& e) {
    EXPECT_EQ(e.Message(), "TDBSyncDownloader.DownloadBeforeUpdating vq7: ReqSourceURL resolving failed.");
  }
  EXPECT_FALSE(loaded);
  EXPECT_EQ(bench.states->states, std::vector<std::uint8_t>{dssFailed});
}

TEST(DBSyncDownloaderBeforeUpdating, AJournalAlreadyStoredRaisesOnlyWhenAsked) {
  for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{dbfRaiseErrors}}) {
    TDownloaderBench bench;
    for (std::int64_t v = 1; v <= 10; ++v) bench.remote->AddJournal(v);
    bench.remote->AddBackup(10, 1000000);
    // The local version is 0, but journal 2 is stored and 1 is not: 2 is
    // fetched again on the way to the backup's version.
    TMemoryStream s;
    s.WriteBuffer("x", 1);
    bench.storages->GetIncomingJournals()->PutFile(s, 2);
    bool loaded = false;
    if (flags == dbfRaiseErrors)
      EXPECT_THROW(bench.downloader->DownloadBeforeUpdating(loaded, flags, nullptr, 0), EDBSyncDowloaderError);
    else
      EXPECT_NO_THROW(bench.downloader->DownloadBeforeUpdating(loaded, flags, nullptr, 0));
    EXPECT_TRUE(bench.storages->GetIncomingJournals()->FileExists(1));
  }
}

TEST(DBSyncDownloaderThreads, FollowNewJournalsAndFetchBadOnesAgain) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TDownloaderBench bench("http://127.0.0.1:1/vq7api/v1/dbsync/", 60);
  for (std::int64_t v = 1; v <= 3; ++v) bench.remote->AddJournal(v);
  bench.remote->AddBackup(0, 100);
  bool loaded = false;
  bench.downloader->DownloadBeforeUpdating(loaded, dbfSyncOnReload, nullptr, 0);
  EXPECT_EQ(bench.downloader->GetLocalAchievableVersion(), 3);
  bench.downloader->StartThreads();
  // Both threads wait out their interval.
  clock.WaitForTimedWaiters(2);
  bench.remote->AddJournal(4);
  bench.remote->AddJournal(5);
  clock.Advance(60000);
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 5; }));
  EXPECT_TRUE(bench.storages->GetIncomingJournals()->FileExists(5));

  // The applier found 5 bad: the next pass fetches it again.
  TJournalStorageTools::MoveToBadJournals(*bench.storages, 5);
  clock.WaitForTimedWaiters(2);
  clock.Advance(60000);
  EXPECT_TRUE(Eventually([&] { return bench.storages->GetIncomingJournals()->FileExists(5); }));
  EXPECT_TRUE(Eventually([&] { return !bench.storages->GetBadJournals()->FileExists(5); }));

  // Stopping ends both threads in the middle of their interval.
  clock.WaitForTimedWaiters(2);
  const auto started = std::chrono::steady_clock::now();
  bench.downloader->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A downloader that has journal 1 over the server's backup, polling once a
// minute on a clock that stands still: only a FetchNow makes it look sooner.
class DBSyncDownloaderWakes : public ::testing::Test {
 protected:
  DBSyncDownloaderWakes() {
    bench.remote->AddJournal(1);
    bench.remote->AddBackup(0, 100);
    bool loaded = false;
    bench.downloader->DownloadBeforeUpdating(loaded, dbfSyncOnReload, nullptr, 0);
  }
  ManualClock clock;
  ScopedClock scoped{clock};
  TDownloaderBench bench{"http://127.0.0.1:1/vq7api/v1/dbsync/", 60};
};

// A station waits for a version the server has published: FetchNow ends the
// journal thread's interval, the journal comes on a clock that stands still,
// and the handlers hear of it (the applier takes it from there).
TEST_F(DBSyncDownloaderWakes, FetchNowTakesANewJournalWithoutWaitingOutTheInterval) {
  ASSERT_EQ(bench.downloader->GetLocalAchievableVersion(), 1);
  bench.downloader->StartThreads();
  clock.WaitForTimedWaiters(2);
  EXPECT_EQ(bench.states->Fetched(), 0);
  bench.remote->AddJournal(2);
  bench.downloader->FetchNow();
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 2; }));
  // Told once the pass has asked for 3 as well.
  EXPECT_TRUE(Eventually([&] { return bench.states->Fetched() == 1; }));
  // Back on its interval: a journal published without a FetchNow waits for it.
  bench.remote->AddJournal(3);
  clock.WaitForTimedWaiters(2);
  EXPECT_EQ(bench.downloader->GetLocalAchievableVersion(), 2);
  clock.Advance(60000);
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 3; }));
  EXPECT_TRUE(Eventually([&] { return bench.states->Fetched() == 2; }));
}

// The journal may reach the server a little after the FetchNow: the thread
// looks again after a quarter second while it finds nothing, a few times,
// then waits out its interval as before.
TEST_F(DBSyncDownloaderWakes, AFetchNowThatFindsNothingLooksAgainShortly) {
  bench.downloader->StartThreads();
  clock.WaitForTimedWaiters(2);
  int gets = bench.remote->JournalGets();
  bench.downloader->FetchNow();
  ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 250));
  EXPECT_EQ(bench.remote->JournalGets(), gets + 1);
  bench.remote->AddJournal(2);
  clock.Advance(250);
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 2; }));

  // Found: straight back to the interval (the backup thread's ends 250 ms
  // earlier). A FetchNow that keeps finding nothing looks at once and three
  // times more, then the interval holds.
  ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 60000));
  gets = bench.remote->JournalGets();
  bench.downloader->FetchNow();
  for (int look = 1; look <= 3; ++look) {
    ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 250)) << "look " << look;
    EXPECT_EQ(bench.remote->JournalGets(), gets + look);
    clock.Advance(250);
  }
  ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 60000));
  EXPECT_EQ(bench.remote->JournalGets(), gets + 4);
}

// A FetchNow while a pass runs may come after the pass asked for its
// journal: the pass ends, and the next one follows at once, on a clock that
// stands still. A stop that comes with a FetchNow still ends the threads.
TEST_F(DBSyncDownloaderWakes, AFetchNowDuringAPassIsNotLost) {
  std::atomic<int> published{0};
  // Journal 2 is published, and asked for, just after the pass found it missing.
  bench.remote->onMissing = [&](std::int64_t version) {
    if (version != 2 || published.exchange(1) != 0) return;
    bench.remote->AddJournal(2);
    bench.downloader->FetchNow();
  };
  bench.downloader->StartThreads();
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 2; }));
  EXPECT_EQ(published.load(), 1);

  clock.WaitForTimedWaiters(2);
  bench.downloader->FetchNow();
  const auto started = std::chrono::steady_clock::now();
  bench.downloader->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(DBSyncDownloaderThreads, ABadJournalTheServerNoLongerHasGoesToTheArchive) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TDownloaderBench bench;
  bench.StartWithJournals(4);
  ASSERT_EQ(bench.downloader->GetLocalAchievableVersion(), 4);
  TJournalStorageTools::MoveToBadJournals(*bench.storages, 4);
  bench.remote->RemoveJournal(4);
  bench.remote->AddJournal(5);
  bench.downloader->StartThreads();
  EXPECT_TRUE(Eventually([&] { return TJournalStorageTools::IsInBadJournalArchive(*bench.storages, 4); }));
  EXPECT_TRUE(Eventually([&] { return bench.downloader->GetLocalAchievableVersion() == 3; }));
  // The first pass also listed the server: the gap at 4 is reported.
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard lock(bench.states->m);
    return !bench.states->states.empty() && (bench.states->states.back() & dssBrokenSequence) != 0;
  }));
}

TEST(DBSyncDownloaderThreads, TheBackupThreadFetchesNewerBackupsAndAsksForMissingOnes) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TDownloaderBench bench;
  bench.remote->AddBackup(5, 100);
  bench.downloader->SetRequiredBackupVersion(9);
  bench.downloader->StartThreads();
  EXPECT_TRUE(Eventually([&] { return bench.storages->GetIncomingBackups()->FileExists(5); }));
  // Backup 5 does not reach version 9: the next pass asks the server for one.
  clock.WaitForTimedWaiters(2);
  clock.Advance(60000);
  EXPECT_TRUE(Eventually([&] { return !bench.remote->Requested().empty(); }));
  bench.downloader->Stop();
  EXPECT_EQ(bench.remote->Requested().front(), 9);
  EXPECT_EQ(bench.remote->BackupGets(), std::vector<std::int64_t>{5});
}

// A server that replaced its database (a restore) publishes a backup past
// the station's next journal and never that journal: the listing reports the
// sequence broken there, and the backup thread fetches the backup that
// covers the break.
TEST(DBSyncDownloaderThreads, ABackupPastTheNextJournalBreaksTheSequenceThere) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TDownloaderBench bench;
  bench.StartWithJournals(3);
  ASSERT_EQ(bench.downloader->GetLocalAchievableVersion(), 3);
  bench.remote->AddBackup(5, 100);
  bench.downloader->StartThreads();
  // The first pass lists the server and finds the break at 4.
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard lock(bench.states->m);
    return !bench.states->states.empty() && (bench.states->states.back() & dssBrokenSequence) != 0;
  }));
  // The backup thread's next pass fetches the backup that covers it.
  clock.WaitForTimedWaiters(2);
  clock.Advance(60000);
  EXPECT_TRUE(Eventually([&] { return bench.storages->GetIncomingBackups()->FileExists(5); }));
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard lock(bench.states->m);
    return !bench.states->states.empty() &&
           (bench.states->states.back() & (dssBrokenSequence | dssBackupCoversBreak)) ==
               (dssBrokenSequence | dssBackupCoversBreak);
  }));
}

// Asked for the server's newest backup, the downloader fetches it when it is
// newer than its own and goes on with the journals after it.
TEST(DBSyncDownloaderThreads, TheNewestBackupFetchedOnRequestMovesTheJournalsOn) {
  TDownloaderBench bench;
  bench.StartWithJournals(3);
  bench.remote->AddBackup(7, 100);
  EXPECT_EQ(bench.downloader->FetchNewestBackup(), 7);
  EXPECT_TRUE(bench.storages->GetIncomingBackups()->FileExists(7));
  EXPECT_EQ(bench.downloader->GetLocalAchievableVersion(), 7);
  // Nothing newer: nothing fetched again.
  EXPECT_EQ(bench.downloader->FetchNewestBackup(), 7);
  EXPECT_EQ(bench.remote->BackupGets(), std::vector<std::int64_t>{7});
}

TEST(DBSyncConfUpdater, AnUnresolvedSourceTakesTheAddressOfTheServerConnection) {
  // Over TLS the server is named by its station name, the certificate's
  // name, and the clients connect to its address for that name.
  struct Case {
    const char* name;
    const char* server;
    bool reached, tls;
    const char* url;      // empty: the download fails without a connection
    const char* address;  // the clients' address for the name; empty: none
  };
  const Case cases[] = {
      {"plain connection", "PLAINSERVER", true, false, "http://10.1.2.3:2144/vq7api/v1/dbsync", ""},
      {"TLS connection", "REFSERVER", true, true, "https://REFSERVER:2144/vq7api/v1/dbsync", "REFSERVER:2144:10.1.2.3"},
      {"TLS to a name with dots and hyphens", "ref-1.office", true, true, "https://ref-1.office:2144/vq7api/v1/dbsync",
       "ref-1.office:2144:10.1.2.3"},
      {"TLS to a name that is no host name", "REF_SERVER", true, true, "https://10.1.2.3:2144/vq7api/v1/dbsync", ""},
      {"TLS to a name ending in a hyphen", "REF-", true, true, "https://10.1.2.3:2144/vq7api/v1/dbsync", ""},
      {"not over TCP", "GONESERVER", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDownloaderBench bench("<AUTOUPLINK>");
    std::string askedFor;
    auto updater = CreateConfUpdater(c.server, [&](const std::string& server, std::string& ip, int& port, bool& tls) {
      askedFor = server;
      ip = "10.1.2.3";
      port = 2144;
      tls = c.tls;
      return c.reached;
    });
    bench.downloader->AddOnStopHandler(updater);
    bench.remote->AddBackup(3, 100);
    bool loaded = false;
    if (*c.url == 0) {
      EXPECT_THROW(bench.downloader->DownloadBeforeUpdating(loaded, 0, nullptr, -1), ENoConnection);
      EXPECT_TRUE(bench.remote->urls.empty());
    } else {
      bench.downloader->DownloadBeforeUpdating(loaded, 0, nullptr, -1);
      EXPECT_TRUE(loaded);
      EXPECT_EQ(bench.conf->GetDownloadConf()->GetResolvedURL(), c.url);
      EXPECT_EQ(bench.remote->urls, std::vector<std::string>{std::string(c.url) + "/vq7/"});
    }
    const std::vector<std::string> addresses = WebDAVHostAddresses();
    const std::string prefix = std::string(c.server) + ":2144:";
    const auto held = std::find_if(addresses.begin(), addresses.end(),
                                   [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    EXPECT_EQ(held == addresses.end() ? "" : *held, c.address);
    EXPECT_EQ(askedFor, c.server);
  }
  // A pass that did not fail changes nothing.
  TDownloaderBench bench("<AUTOUPLINK>");
  int asked = 0;
  auto updater = CreateConfUpdater("REFSERVER", [&](const std::string&, std::string&, int&, bool&) {
    ++asked;
    return true;
  });
  updater->DownloadStopped(*bench.downloader, *bench.conf->GetDownloadConf(), dssAtNextJournal | dssBrokenSequence);
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace vq::test

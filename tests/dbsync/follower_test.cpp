// A station follows a server over WebDAV: the server's database publishes
// journals and a backup into the folder lighttpd serves; the station's
// downloader fetches them, its applier installs the backup and applies the
// journals before loading, and then both threads keep the copy in step with
// further edits: at their poll, or at once for a version a task waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
#include "refload/dbsync/dbsyncstartstop.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "support/localdb_fixture.h"
#include "webdav_peer.h"

namespace vq::test {
namespace {

class DBSyncFollowerTest : public LocalDbTest {
 protected:
  static const TVQDBIntf& Drv() { return TvqdbSQLiteCMN::Class(); }
  void TearDown() override {
    StopThreads();
    DoneSysNotifications();
    LocalDbTest::TearDown();
  }
  // Before the clock they wait on goes, and before the databases close.
  void StopThreads() {
    if (downloader_) downloader_->Stop();
    if (applier_) applier_->Stop();
  }
  void Edit(const std::string& name) {
    TTransactionScope scope(Drv().getTransactionManager("srv"), "test");
    Drv().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES ((SELECT COUNT(*) FROM T), ?)", {name});
    scope.Commit();
  }
  static std::string Names(const std::string& alias) {
    auto rows = Drv().executeQuery(alias, "SELECT group_concat(NAME, ',') FROM T", {});
    rows->First();
    return rows->Fields(0).AsString();
  }

  // The server publishes soup, a backup, bread and tea; the station, polling
  // every interval seconds, installs the backup and applies the journals
  // before loading.
  void StartFollowing(std::int32_t interval) {
    const auto& drv = OpenNew("server.db", "srv");
    CreateBookkeeping(drv, "srv");
    drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
    TdbChecker::EnsureLineage(drv, "srv");
    auto journals = std::make_shared<tFiles>(Path("publish/vq7/Journal"), ".dat", true, true);
    tFiles backups(Path("publish/vq7/Backups"), ".dat", true, false);
    publisher_ = std::make_unique<TDBSyncPublisher>(drv, "srv", Path("server.db"), journals,
                                                    TDBSyncPublisherSettings{"vq7", "", true});
    publisher_->Install();
    Edit("soup");
    publisher_->Publish();
    ASSERT_EQ(MakeDBSyncBackup(drv, "srv", "vq7", Path("backupwork"), backups), 1);
    Edit("bread");
    Edit("tea");
    publisher_->Publish();
    peer_ = std::make_unique<TWebDAVPeer>(Path("publish"), Path("webdav"), "station1:pw");

    conf_ = NewDBSyncConf(Path("station/in"), true, "", 2, 300, peer_->SourceURL(), interval, 100, false, 0, 0,
                          "station1:pw", false);
    auto storages = CreateDBSyncStorages("vq7", *conf_);
    downloader_ = CreateDBSyncDownloader(*conf_->GetDownloadConf(), "vq7",
                                         CreateWebDAVClient(*conf_->GetDownloadConf(), "vq7"), storages);
    bool loaded = false;
    downloader_->DownloadBeforeUpdating(loaded, dbfSyncOnReload | dbfRaiseErrors, nullptr, -1);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(downloader_->GetLocalAchievableVersion(), 3);

    applier_ = CreateDBSyncApplier(conf_, true, drv, storages,
                                   MakeDatabaseConfig(Path("station/refs.db"), "", "vq7", -1), "vq7");
    applier_->UpdateBeforeLoading(2, true, -1, true, nullptr);
    drv.OpenDBAlias(Path("station/refs.db"), "", "vq7");
    opened_.push_back("vq7");
    EXPECT_EQ(Names("vq7"), "soup,bread,tea");
    EXPECT_EQ(applier_->GetDataVersion(), 3);
  }

  std::unique_ptr<TDBSyncPublisher> publisher_;
  std::unique_ptr<TWebDAVPeer> peer_;
  IDBSyncConfPtr conf_;
  IDBSyncDownloaderPtr downloader_;
  IDBSyncApplierPtr applier_;
};

TEST_F(DBSyncFollowerTest, ServerEditsReachTheStationOverWebDAV) {
  ASSERT_NO_FATAL_FAILURE(StartFollowing(1));
  // Following: both threads on the manual clock.
  ManualClock clock;
  ScopedClock scoped(clock);
  ScopeExit stop([&] { StopThreads(); });
  applier_->Start(nullptr, true);
  downloader_->StartThreads();
  Edit("cake");
  publisher_->Publish();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Names("vq7") != Names("srv") && std::chrono::steady_clock::now() < deadline) {
    clock.Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Names("vq7"), "soup,bread,tea,cake");
  EXPECT_EQ(applier_->GetDataVersion(), publisher_->DataVersion());
}

// A station's task waits for a version the server has published (an edit's
// lock after the station's own save). The station polls once a minute and
// the clock stands still: only the wait's FetchNow brings the journal, and
// the applier takes it as it arrives. A journal published just after the
// FetchNow is fetched on its short second look.
TEST_F(DBSyncFollowerTest, AnAwaitedVersionArrivesWithoutWaitingForThePoll) {
  ASSERT_NO_FATAL_FAILURE(StartFollowing(60));
  ManualClock clock;
  ScopedClock scoped(clock);
  ScopeExit stop([&] { StopThreads(); });
  auto manager = TDBSyncStartStopManager::Create(conf_);
  manager->RegisterDownloader(downloader_);
  manager->RegisterApplier(applier_);
  applier_->Start(nullptr, true);
  downloader_->StartThreads();
  // The journal and the backup thread wait out their minute, the applier its step.
  clock.WaitForTimedWaiters(3);
  Edit("cake");
  publisher_->Publish();
  manager->FetchNow();
  EXPECT_TRUE(Eventually([&] { return Names("vq7") == "soup,bread,tea,cake"; }));

  manager->FetchNow();
  ASSERT_TRUE(clock.WaitForWaiterUntil(clock.NowMs() + 250));
  Edit("pie");
  publisher_->Publish();
  clock.Advance(250);
  EXPECT_TRUE(Eventually([&] { return Names("vq7") == "soup,bread,tea,cake,pie"; }));
  EXPECT_EQ(applier_->GetDataVersion(), publisher_->DataVersion());
}

}  // namespace
}  // namespace vq::test

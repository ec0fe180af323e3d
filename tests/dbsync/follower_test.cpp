// A station follows a server over WebDAV: the server's database publishes
// journals and a backup into the folder lighttpd serves; the station's
// downloader fetches them, its applier installs the backup and applies the
// journals before loading, and then both threads keep the copy in step with
// further edits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "localdb/base/dbtrans.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncpublisher.h"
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
};

TEST_F(DBSyncFollowerTest, ServerEditsReachTheStationOverWebDAV) {
  const auto& drv = OpenNew("server.db", "srv");
  CreateBookkeeping(drv, "srv");
  drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
  TdbChecker::EnsureLineage(drv, "srv");
  auto journals = std::make_shared<tFiles>(Path("publish/vq7/Journal"), ".dat", true, true);
  tFiles backups(Path("publish/vq7/Backups"), ".dat", true, false);
  TDBSyncPublisher publisher(drv, "srv", Path("server.db"), journals, TDBSyncPublisherSettings{"vq7", "", true});
  publisher.Install();
  Edit("soup");
  publisher.Publish();
  ASSERT_EQ(MakeDBSyncBackup(drv, "srv", "vq7", Path("backupwork"), backups), 1);
  Edit("bread");
  Edit("tea");
  publisher.Publish();
  TWebDAVPeer peer(Path("publish"), Path("webdav"), "station1:pw");

  auto conf =
      NewDBSyncConf(Path("station/in"), true, "", 2, 300, peer.SourceURL(), 1, 100, false, 0, 0, "station1:pw", false);
  auto storages = CreateDBSyncStorages("vq7", *conf);
  auto downloader = CreateDBSyncDownloader(*conf->GetDownloadConf(), "vq7",
                                           CreateWebDAVClient(*conf->GetDownloadConf(), "vq7"), storages);
  bool loaded = false;
  downloader->DownloadBeforeUpdating(loaded, dbfSyncOnReload | dbfRaiseErrors, nullptr, -1);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(downloader->GetLocalAchievableVersion(), 3);

  auto applier = CreateDBSyncApplier(conf, true, drv, storages,
                                     MakeDatabaseConfig(Path("station/refs.db"), "", "vq7", -1), "station");
  applier->UpdateBeforeLoading(2, true, -1, true, nullptr);
  drv.OpenDBAlias(Path("station/refs.db"), "", "station");
  opened_.push_back("station");
  EXPECT_EQ(Names("station"), "soup,bread,tea");
  EXPECT_EQ(applier->GetDataVersion(), 3);

  // Following: both threads on the manual clock.
  ManualClock clock;
  ScopedClock scoped(clock);
  ScopeExit stop([&] {
    downloader->Stop();
    applier->Stop();
  });
  applier->Start(nullptr, true);
  downloader->StartThreads();
  Edit("cake");
  publisher.Publish();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Names("station") != Names("srv") && std::chrono::steady_clock::now() < deadline) {
    clock.Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Names("station"), "soup,bread,tea,cake");
  EXPECT_EQ(applier->GetDataVersion(), publisher.DataVersion());
}

}  // namespace
}  // namespace vq::test

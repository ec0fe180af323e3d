// The login's DB-sync bootstrap: from an empty station folder it fetches the
// server's backups and journals of the reference database and of
// "local_db" over WebDAV, installs and applies them, and leaves the
// reference loader reading the local copy; with DB sync off it does nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "core/system/rpc.h"
#include "kernel/net_support.h"
#include "localdb/base/dbtrans.h"
#include "localdb/base/localdatas.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsql/refsbase.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconfupdater.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/refdbconfig.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "session_fixture.h"
#include "support/localdb_fixture.h"
#include "webdav_peer.h"

namespace vq::test {
namespace {

class DBSyncBootTest : public DBSyncStationTest {
 protected:
  // A server database of one alias with its backup and a journal after it.
  // The structure and the data version are kept in one row, as the server keeps them.
  void Serve(const std::string& alias, const std::string& baseName, std::int32_t structure,
             const std::vector<std::string>& names) {
    const std::string srv = "srv_" + alias;
    const auto& drv = OpenNew(alias + ".server.db", srv);
    CreateBookkeeping(drv, srv);
    drv.getVersionManager(srv)->SetStructureVersion(baseName, structure, 0);
    drv.executeCommand(srv, "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40))", {});
    TdbChecker::EnsureLineage(drv, srv);
    auto journals = std::make_shared<tFiles>(Path("publish/" + alias + "/Journal"), ".dat", true, true);
    tFiles backups(Path("publish/" + alias + "/Backups"), ".dat", true, false);
    TDBSyncPublisher publisher(drv, srv, Path(alias + ".server.db"), journals,
                               TDBSyncPublisherSettings{baseName, GetLocalDBKey(), true});
    publisher.Install();
    for (size_t i = 0; i < names.size(); ++i) {
      TTransactionScope scope(drv.getTransactionManager(srv), "test");
      drv.executeCommand(srv, "INSERT INTO T (K, NAME) VALUES (?, ?)", {std::int32_t(i), names[i]});
      scope.Commit();
      publisher.Publish();
      if (i == 0) MakeDBSyncBackup(drv, srv, baseName, Path(alias + ".work"), backups);
    }
  }
  static std::string Names(const std::string& alias) {
    auto rows = Drv().executeQuery(alias, "SELECT group_concat(NAME, ',') FROM T", {});
    rows->First();
    return rows->Fields(0).AsString();
  }
  std::string WriteIni(const std::string& lines) {
    const std::string file = Path("vq7man.ini");
    std::ofstream(file) << lines;
    return file;
  }
};

TEST_F(DBSyncBootTest, EmptyStationFolderIsBuiltFromTheServersBackupsAndJournals) {
  Serve("vq7", kRefsBaseName, kRefsStructureVersion, {"soup", "bread", "tea"});
  Serve("local_db", "local_db.abs", kLocalDbStructureVersion, {"till"});
  TWebDAVPeer peer(Path("publish"), Path("webdav"), "station1:pw");
  TMemIniFile ini(WriteIni("[DBSync]\nInputPath=" + Path("station/in") + "\nReqSourceURL=" + peer.SourceURL() +
                           "\nReqSourceLoginInfo=pw\n"));
  TDBSyncLoginArgs args{Path("station") + "/", "station1", "VQ7SRV", "", nullptr, nullptr, nullptr};
  std::vector<std::string> steps;
  args.ShowStep = [&](const std::string& text) { steps.push_back(text); };

  auto session = PrepareDBSyncDatabases(ini, args);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(steps,
            (std::vector<std::string>{"Updating database from network", "Updating database from folder",
                                      "Updating local database from network", "Updating local database from folder"}));
  EXPECT_EQ(RefLoader().SourceMode, 3);
  EXPECT_TRUE(TRefsBaseIntf::HasItemSaveLoad());
  // The reference alias is left open on the station's copy, at the server's version.
  EXPECT_EQ(session->RefsFile, Path("station/refsdata.qdb"));
  EXPECT_EQ(Names(TRefsBaseIntf::GetAlias()), "soup,bread,tea");
  EXPECT_EQ(session->RefsApplier->GetDataVersion(), 3);
  EXPECT_EQ(ReadFileDataVersion(session->LocalFile, GetLocalDBKey(), "local_db.abs"), 1);
  CurrentDBSyncSession() = std::move(session);
}

TEST_F(DBSyncBootTest, WithoutDBSyncNothingIsPrepared) {
  for (const char* lines : {"", "[DBSync]\nUseDBSync=0\n"}) {
    TMemIniFile ini(WriteIni(lines));
    TDBSyncLoginArgs args{Path("station") + "/", "station1", "VQ7SRV", "", nullptr, nullptr, nullptr};
    bool shown = false;
    args.ShowStep = [&](const std::string&) { shown = true; };
    EXPECT_EQ(PrepareDBSyncDatabases(ini, args), nullptr) << lines;
    EXPECT_FALSE(shown);
    EXPECT_EQ(RefLoader().SourceMode, 1);
    EXPECT_FALSE(std::filesystem::exists(Path("station/refsdata.qdb")));
  }
}

TEST_F(DBSyncBootTest, AStationWithoutAReachableServerCannotStart) {
  TMemIniFile ini(WriteIni("[DBSync]\nInputPath=" + Path("station/in") + "\nReqSourceURL=http://127.0.0.1:" +
                           std::to_string(FreeLoopbackPort()) + "/vq7api/v1/dbsync\n"));
  TDBSyncLoginArgs args{Path("station") + "/", "station1", "VQ7SRV", "", nullptr, nullptr, nullptr};
  try {
    PrepareDBSyncDatabases(ini, args);
    FAIL() << "the bootstrap went on without a server";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Couldn't connect to server"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(CurrentDBSyncSession(), nullptr);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// "<AUTOUPLINK>" comes from the manager's connection to its server: the
// peer's address, the port the server is reached at and whether the
// connection runs over TLS.
TEST(DBSyncManagerUplink, IsTheLiveConnectionsPeerOrNothing) {
  TNetKernel server(Station("SRV"));
  server.Start();
  TNetKernel manager(Station("MAN1"));
  manager.SetServerAddress("SRV", Address(server));
  manager.SetServerAddress("GONE", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  manager.SetServerAddress("NOPORT", "127.0.0.1");
  manager.Start();
  struct Case {
    const char* server;
    bool withKernel, found;
  };
  for (const Case& c : {Case{"SRV", false, false}, Case{"SRV", true, true}, Case{"srv", true, true},
                        Case{"UNKNOWN", true, false}, Case{"NOPORT", true, false}, Case{"GONE", true, false}}) {
    SCOPED_TRACE(std::string(c.server) + (c.withKernel ? "" : " without a station"));
    SetNetKernel(c.withKernel ? &manager : nullptr);
    std::string ip = "unset";
    int port = -1;
    bool tls = true;
    EXPECT_EQ(ResolveManagerUplink(c.server, ip, port, tls), c.found);
    if (!c.found) continue;
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, server.Port());
    EXPECT_FALSE(tls);
    EXPECT_EQ(DBSyncUplinkURL(ip, port, tls),
              "http://127.0.0.1:" + std::to_string(server.Port()) + "/vq7api/v1/dbsync");
  }
  SetNetKernel(nullptr);
  manager.Stop();
  server.Stop();
}

}  // namespace
}  // namespace vq::test

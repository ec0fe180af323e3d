// DB sync end to end: vq7refserv publishes the journals and backups of its
// databases, lighttpd serves them over WebDAV, and a station of the test
// station program builds its copies from them at its login, loads from its
// copy and follows another station's edits into the items it holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbsync/webdav_peer.h"
#include "editmanagers.h"
#include "localdb/base/dbintf.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/refdbconfig.h"
#include "rtl/inifiles.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in units of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ_SOURCE_DIR[];

namespace vq::test {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DbSyncEndToEnd : public DemoDataSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CopyDemo(folder_));
    StartServer();
    webdav_ = std::make_unique<TWebDAVPeer>(Outgoing(), folder_.File("webdav"), "M:station-pass");
  }

  std::string Outgoing() const { return folder_.File("data/DBSync/outgoing"); }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  void StartServer() {
    WriteFile("s.ini", "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n" + TlsLines("S") +
                           "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, std::vector<std::string>{folder_.File("s.ini")});
    std::optional<std::string> line = server_->ReadLine(60000);
    ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
    port_ = line->substr(5);
  }

  // A station of the test station program; with dbsync its ini follows the
  // server's publication over WebDAV.
  // With uplink it keeps the default source, the server's own port, which
  // relays to lighttpd.
  std::unique_ptr<TChildProcess> StartStation(const std::string& name, bool dbsync, bool uplink = false) {
    std::string ini = "[Network]\nStationName=" + name + "\nCredential=e2e-secret\nListen=0\n" + TlsLines(name) +
                      "[NetServers]\nS=127.0.0.1:" + port_ + "\n";
    if (dbsync)
      ini += "[DBSync]\nInputPath=" + folder_.File(name + "/in") + "/\n" +
             (uplink ? std::string() : "ReqSourceURL=" + webdav_->SourceURL() + "\n") +
             "ReqSourceLoginInfo=station-pass\nReqInterval=1\n";
    WriteFile(name + ".ini", ini);
    auto child = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH,
                                                 std::vector<std::string>{folder_.File(name + ".ini")}, 120000);
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    return child;
  }

  // Asks until the answer is the wanted one or a minute has passed.
  static std::string AskUntil(TChildProcess& station, const std::string& command, const std::string& wanted) {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      answer = station.Ask(command);
      if (answer.rfind(wanted, 0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return answer;
  }

  // The [Network] lines of a station's certificate; none without TLS.
  virtual std::string TlsLines(const std::string&) { return ""; }

  // "OK <collections> <items> <digest>" without the digest's checks.
  static std::string Counts(const std::string& answer) { return answer.substr(0, answer.rfind(' ')); }

  TTempFolder folder_{"vqe2edbsync"};
  std::unique_ptr<TChildProcess> server_;
  std::unique_ptr<TWebDAVPeer> webdav_;
  std::string port_;
};

TEST_F(DbSyncEndToEnd, DbSyncStationBuildsItsCopyAndFollowsAnotherStationsEdits) {
  // --init-demo left a first backup of both aliases, and so did the server
  // at its start in a data folder without its publication.
  for (const char* alias : {"vq7", "local_db"}) {
    tFiles made(demo_->File("demo/data/DBSync/outgoing/") + alias + "/Backups/", ".dat", false, false);
    EXPECT_GE(made.LastTransactionVersionInFileNames(), 0) << alias;
    tFiles backups(Outgoing() + "/" + alias + "/Backups/", ".dat", false, false);
    EXPECT_GE(backups.LastTransactionVersionInFileNames(), 0) << alias;
  }
  auto a = StartStation("A", false);
  ASSERT_EQ(a->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromServer = a->Ask("loadall");
  ASSERT_EQ(fromServer.rfind("OK ", 0), 0u) << fromServer;

  auto m = StartStation("M", true);
  ASSERT_EQ(m->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromCopy = m->Ask("dbsync " + folder_.File("M"), 120000);
  ASSERT_EQ(fromCopy.rfind("OK ", 0), 0u) << fromCopy;
  EXPECT_EQ(Counts(fromCopy), Counts(fromServer));
  EXPECT_EQ(fromCopy, fromServer) << "the copy holds what the server holds";
  EXPECT_TRUE(std::filesystem::exists(folder_.File("M/refsdata.qdb")));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("M/local_db.abs.SQLite"))) << [&] {
    std::string files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_.File("M")))
      files += e.path().string() + "\n";
    for (const auto& e : std::filesystem::recursive_directory_iterator(Outgoing())) files += e.path().string() + "\n";
    return files;
  }();

  // Another station's edit reaches the item M holds in memory.
  ASSERT_EQ(a->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(a->Ask("edit CURRENCIES 2 Voucher"), "OK");
  EXPECT_EQ(AskUntil(*m, "show CURRENCIES 2", "OK Voucher ").rfind("OK Voucher ", 0), 0u);

  // Without server and lighttpd M keeps its data; restarted, it catches up.
  webdav_->Stop();
  a.reset();
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);
  ASSERT_EQ(AskUntil(*m, "connected", "OK 0"), "OK 0") << "M did not see the server go";
  EXPECT_EQ(m->Ask("show CURRENCIES 2").rfind("OK Voucher ", 0), 0u);
  StartServer();
  webdav_->Start();
  a = StartStation("A", false);
  ASSERT_EQ(a->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  ASSERT_EQ(a->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(a->Ask("edit CURRENCIES 2 Coupon"), "OK");
  EXPECT_EQ(AskUntil(*m, "show CURRENCIES 2", "OK Coupon ").rfind("OK Coupon ", 0), 0u);
  // The station stops its DB sync on the way out.
  ASSERT_TRUE(m->Send("quit"));
  EXPECT_EQ(m->Wait(), 0);
}

// A station left with the default source ("<AUTOUPLINK>") reaches the
// publication through the server's own port, which relays it to lighttpd.
TEST_F(DbSyncEndToEnd, DbSyncStationByTheUplinkGoesThroughTheServersRelay) {
  auto a = StartStation("A", false);
  ASSERT_EQ(a->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromServer = a->Ask("loadall");
  ASSERT_EQ(fromServer.rfind("OK ", 0), 0u) << fromServer;

  auto m = StartStation("M", true, true);
  ASSERT_EQ(m->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromCopy = m->Ask("dbsync " + folder_.File("M"), 120000);
  ASSERT_EQ(fromCopy.rfind("OK ", 0), 0u) << fromCopy;
  EXPECT_EQ(fromCopy, fromServer) << "the copy holds what the server holds";
  ASSERT_EQ(a->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(a->Ask("edit CURRENCIES 2 Relayed"), "OK");
  EXPECT_EQ(AskUntil(*m, "show CURRENCIES 2", "OK Relayed ").rfind("OK Relayed ", 0), 0u);
  // lighttpd served the station's requests: the backups came through the relay.
  EXPECT_FALSE(webdav_->Ranges("/vq7api/v1/dbsync/vq7/Backups/").empty()) << webdav_->AccessLog();
  ASSERT_TRUE(m->Send("quit"));
  EXPECT_EQ(m->Wait(), 0);
}

// The same over the stations' TLS: the installation's authority issues each
// station a certificate under its name. The uplink is then https to the
// server's station name (its certificate names it, not the address), which
// the client reaches at the connection's address and checks against the
// authority the station trusts.
class DbSyncEndToEndTls : public DbSyncEndToEnd {
 protected:
  static void SetUpTestSuite() {
    DbSyncEndToEnd::SetUpTestSuite();
    authority_ = new TTempFolder("vqe2edbsynctls");
    const std::string ca = authority_->File("ca");
    const std::string made = RunShell(
                                 "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=e2e-authority "
                                 "-addext basicConstraints=critical,CA:TRUE "
                                 "-addext keyUsage=critical,keyCertSign,cRLSign -keyout '" +
                                 ca + ".key' -out '" + ca + ".crt'")
                                 .second;
    if (!std::filesystem::exists(ca + ".crt")) authorityOutput_ = made;
  }
  static void TearDownTestSuite() {
    delete authority_;
    authority_ = nullptr;
    DbSyncEndToEnd::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(authorityOutput_.empty()) << authorityOutput_;
    DbSyncEndToEnd::SetUp();
  }

  std::string TlsLines(const std::string& name) override {
    const std::string stem = authority_->File(name), ca = authority_->File("ca");
    if (!std::filesystem::exists(stem + ".crt")) {
      std::ofstream(stem + ".ext") << "subjectAltName=DNS:" << name << "\n";
      const auto [status, output] =
          RunShell("(openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout '" + stem + ".key' -out '" +
                   stem + ".csr' && openssl x509 -req -in '" + stem + ".csr' -CA '" + ca + ".crt' -CAkey '" + ca +
                   ".key' -CAcreateserial -days 1 -extfile '" + stem + ".ext' -out '" + stem + ".crt')");
      EXPECT_EQ(status, 0) << output;
    }
    return "CertFile=" + stem + ".crt\nKeyFile=" + stem + ".key\nCAFile=" + ca + ".crt\n";
  }

  static inline TTempFolder* authority_ = nullptr;
  static inline std::string authorityOutput_;
};

TEST_F(DbSyncEndToEndTls, DbSyncStationByTheUplinkOverTlsChecksTheServersCertificate) {
  auto a = StartStation("A", false);
  ASSERT_EQ(a->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromServer = a->Ask("loadall");
  ASSERT_EQ(fromServer.rfind("OK ", 0), 0u) << fromServer;

  auto m = StartStation("M", true, true);
  ASSERT_EQ(m->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  const std::string fromCopy = m->Ask("dbsync " + folder_.File("M"), 120000);
  ASSERT_EQ(fromCopy.rfind("OK ", 0), 0u) << fromCopy;
  EXPECT_EQ(fromCopy, fromServer) << "the copy holds what the server holds";
  ASSERT_EQ(a->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(a->Ask("edit CURRENCIES 2 OverTls"), "OK");
  EXPECT_EQ(AskUntil(*m, "show CURRENCIES 2", "OK OverTls ").rfind("OK OverTls ", 0), 0u);
  // The backups and journals came from lighttpd through the relay.
  EXPECT_FALSE(webdav_->Ranges("/vq7api/v1/dbsync/vq7/Backups/").empty()) << webdav_->AccessLog();
  EXPECT_FALSE(webdav_->Ranges("/vq7api/v1/dbsync/vq7/Journal/").empty()) << webdav_->AccessLog();
  ASSERT_TRUE(m->Send("quit"));
  EXPECT_EQ(m->Wait(), 0);

  // The station port speaks TLS only, and its certificate names the server,
  // not its address: by the name and the authority a request passes the
  // relay; by the address, or trusting another authority, it does not.
  const std::string ca = authority_->File("ca.crt"), backups = "/vq7api/v1/dbsync/vq7/Backups/";
  const std::string curl =
      "curl -s --max-time 20 -o /dev/null -w '%{http_code}' -u 'M:station-pass' -X PROPFIND "
      "-H 'Depth: 1' ";
  struct Case {
    const char* name;
    std::string arguments;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"the name, resolved to the address",
       "--cacert '" + ca + "' --resolve S:" + port_ + ":127.0.0.1 'https://S:" + port_ + backups + "'", "207"},
      {"the address", "--cacert '" + ca + "' 'https://127.0.0.1:" + port_ + backups + "'", "000"},
      {"another authority",
       "--cacert '" + authority_->File("M.crt") + "' --resolve S:" + port_ + ":127.0.0.1 'https://S:" + port_ +
           backups + "'",
       "000"},
      {"plain HTTP, which would carry the password in the clear", "'http://127.0.0.1:" + port_ + backups + "'", "403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunShell(curl + c.arguments).second, c.answer);
  }
}

// scripts/run serves the server's publication through lighttpd while the
// manager runs: the manager's ini names it with a password of its own,
// another password is refused, and lighttpd is gone when the run ends.
TEST_F(DbSyncEndToEnd, DbSyncRunScriptServesThePublicationToTheManager) {
  const std::string home = folder_.File("home");
  std::filesystem::create_directories(home + "/vq7");
  CopyDemoFolder(demo_->File("demo"), home + "/vq7");
  std::filesystem::remove(home + "/vq7/data/vq7refserv.lock");
  // The manager lists the references' backups with its ini's source and
  // login, then with a wrong password, and quits.
  const std::string manager = folder_.File("manager.sh");
  std::ofstream(manager)
      << "#!/bin/sh\n"
         "url=$(sed -n 's/^ReqSourceURL=//p' \"$1\")\n"
         "login=$(sed -n 's/^ReqSourceLoginInfo=//p' \"$1\")\n"
         "echo \"$url\" > listing.url\n"
         "curl -s -o listing.xml -w '%{http_code}' -u \"$login\" -X PROPFIND -H 'Depth: 1' "
         "\"$url/vq7/Backups/\" > listing.status\n"
         "curl -s -o /dev/null -w '%{http_code}' -u \"${login%%:*}:wrong\" -X PROPFIND -H 'Depth: 1' "
         "\"$url/vq7/Backups/\" > refused.status\n";
  std::filesystem::permissions(manager, std::filesystem::perms::owner_all);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_DATA_HOME='" + home +
                              "' VQ_SERVER='" + VQ7REFSERV_PATH + "' VQ_MANAGER='" + manager + "' timeout 300 bash '" +
                              VQ_SOURCE_DIR + "/scripts/run'";
  const auto [status, output] = RunShell(command);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("lighttpd serves the server's DB-sync output on 127.0.0.1:"), std::string::npos) << output;
  const std::string managerFolder = home + "/vq7/manager/";
  EXPECT_EQ(ReadWhole(managerFolder + "listing.status"), "207");
  EXPECT_NE(ReadWhole(managerFolder + "listing.xml").find(".dat"), std::string::npos);
  EXPECT_EQ(ReadWhole(managerFolder + "refused.status"), "401");
  // The password is the station's own, not shown on the run's output.
  const std::string stations = ReadWhole(home + "/vq7/webdav/stations");
  ASSERT_EQ(stations.rfind("VQ7MAN:", 0), 0u);
  EXPECT_EQ(output.find(stations.substr(7, 32)), std::string::npos);
  // lighttpd stopped with the run.
  std::string url = ReadWhole(managerFolder + "listing.url");
  const std::size_t colon = url.find(':', url.find("127.0.0.1"));
  ASSERT_NE(colon, std::string::npos) << url;
  EXPECT_FALSE(LoopbackPortOpen(std::stoi(url.substr(colon + 1))));
}

// vq7refserv killed in the middle of a burst of commits: after its restart
// the published journals run without a gap to its database's version.
TEST_F(DbSyncEndToEnd, DbSyncServerKilledDuringACommitBurstPublishesWithoutAGap) {
  auto a = StartStation("A", false);
  ASSERT_EQ(a->Ask("login Admin " + password_), "OK 1 7.6.5.459");
  ASSERT_EQ(a->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  // Edits sent without waiting for their answers; the kill comes among them.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(a->Send("edit CURRENCIES 2 Burst" + std::to_string(i)));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(a->ReadLine(20000).has_value());
  server_->Signal(SIGKILL);
  server_->Wait();
  a.reset();
  webdav_->Stop();
  StartServer();
  // Once it publishes again, the journals after the newest backup reach the
  // database's version one by one.
  RegisterSQLiteKinds();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  std::int64_t version = -1, newest = -2, backup = -1;
  std::vector<std::int64_t> missing;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    driver.OpenDBAlias(folder_.File("data/vq7.sqlite"), "", "e2eburst");
    version = driver.getVersionManager("e2eburst")->ReadDataVersion(kRefsBaseName);
    driver.CloseDBAlias("e2eburst");
    tFiles journals(Outgoing() + "/vq7/Journal/", ".dat", false, true);
    tFiles backups(Outgoing() + "/vq7/Backups/", ".dat", false, false);
    newest = journals.LastTransactionVersionInFileNames();
    backup = backups.LastTransactionVersionInFileNames();
    missing.clear();
    for (std::int64_t v = backup + 1; v <= version; ++v)
      if (!std::filesystem::exists(journals.GetFilePath(v))) missing.push_back(v);
  } while ((newest != version || !missing.empty()) && std::chrono::steady_clock::now() < deadline);
  EXPECT_GT(version, 0);
  EXPECT_EQ(newest, version);
  EXPECT_TRUE(missing.empty()) << missing.size() << " journals missing after the backup of " << backup;
}

}  // namespace
}  // namespace vq::test

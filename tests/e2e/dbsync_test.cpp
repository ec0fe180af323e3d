// DB sync end to end: vq7refserv publishes the journals and backups of its
// databases, lighttpd serves them over WebDAV, and a station of the test
// station program builds its copies from them at its login, loads from its
// copy and follows another station's edits into the items it holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "dbsync/webdav_peer.h"
#include "localdb/sqlitedrv.h"
#include "localdb/sqlitekinds.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/refdbconfig.h"
#include "rtl/inifiles.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in units of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class DbSyncEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new TTempFolder("vqe2edbsync");
    initOutput_.clear();
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), initOutput_);
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(password_.empty()) << initOutput_;
    std::filesystem::copy(demo_->File("demo/data"), folder_.File("data"), std::filesystem::copy_options::recursive);
    // The outgoing folder belongs to the station that made it: this
    // server, of another name, publishes a fresh one.
    std::filesystem::remove_all(folder_.File("data/DBSync"));
    StartServer();
    webdav_ = std::make_unique<TWebDAVPeer>(Outgoing(), folder_.File("webdav"), "M:station-pass");
  }

  std::string Outgoing() const { return folder_.File("data/DBSync/outgoing"); }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  void StartServer() {
    WriteFile("s.ini",
              "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
              "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, std::vector<std::string>{folder_.File("s.ini")});
    std::optional<std::string> line = server_->ReadLine(60000);
    ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
    port_ = line->substr(5);
  }

  // A station of the test station program; with dbsync its ini follows the
  // server's publication over WebDAV.
  std::unique_ptr<TChildProcess> StartStation(const std::string& name, bool dbsync) {
    std::string ini = "[Network]\nStationName=" + name +
                      "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ + "\n";
    if (dbsync)
      ini += "[DBSync]\nInputPath=" + folder_.File(name + "/in") + "/\nReqSourceURL=" + webdav_->SourceURL() +
             "\nReqSourceLoginInfo=station-pass\nReqInterval=1\n";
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

  // "OK <collections> <items> <digest>" without the digest's checks.
  static std::string Counts(const std::string& answer) { return answer.substr(0, answer.rfind(' ')); }

  static inline TTempFolder* demo_ = nullptr;
  static inline std::string initOutput_, password_;
  TTempFolder folder_{"vqe2edbsync"};
  std::unique_ptr<TChildProcess> server_;
  std::unique_ptr<TWebDAVPeer> webdav_;
  std::string port_;
};

TEST_F(DbSyncEndToEnd, DbSyncStationBuildsItsCopyAndFollowsAnotherStationsEdits) {
  // The server published a first backup of both aliases at its start.
  for (const char* alias : {"vq7", "local_db"}) {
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
  std::this_thread::sleep_for(std::chrono::seconds(2));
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

}  // namespace
}  // namespace vq::test

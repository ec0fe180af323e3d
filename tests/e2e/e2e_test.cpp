// Two client stations and the reference server as separate processes on
// loopback: the server S (vq7refserv) on an ephemeral port over a copy of the
// demo data folder that "vq7refserv --init-demo" made once for the suite,
// stations A and B of the test station program, driven line by line over
// pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "domain/stations/workmodules.h"
#include "editmanagers.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/refdbconfig.h"
#include "rtl/inifiles.h"
#include "rtl/streams.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ_SOURCE_DIR[];

extern char** environ;

namespace vq::test {
namespace {

using TChild = TChildProcess;

class EndToEnd : public DemoDataSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CopyDemo(folder_));
    // A waiter, whose role grants no privilege, logs in with a password of the test's.
    AddDemoWaiter(folder_.File("data"));
    StartServer();
    a_ = StartStation("A");
    b_ = StartStation("B");
  }

  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  void StartServer() { StartDemoServer(folder_, "e2e-secret", "", server_, port_); }

  std::unique_ptr<TChild> StartStation(const std::string& name) {
    WriteFile(name + ".ini", DemoStationIni(name, "e2e-secret", port_));
    auto child = std::make_unique<TChild>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(child->ReadLine().value_or(""), "READY");
    return child;
  }

  std::string AdminLogin() { return "login Admin " + password_; }

  // Stops the server (SIGTERM, committed data kept) and starts it again;
  // the stations then need a login of their own again.
  void RestartServer(const std::function<void()>& whileStopped = nullptr) {
    server_->Signal(SIGTERM);
    ASSERT_EQ(server_->Wait(), 0);
    if (whileStopped) whileStopped();
    StartServer();
  }

  // Runs statements on the server's references database (server stopped).
  void ExecuteOnDatabase(std::initializer_list<const char*> statements) {
    RegisterSQLiteKinds();
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    driver.OpenDBAlias(folder_.File("data/vq7.sqlite"), "", "e2edirect");
    for (const char* sql : statements) driver.executeCommand("e2edirect", sql, {});
    driver.CloseDBAlias("e2edirect");
  }

  std::string ServerLog() {
    std::ifstream log(folder_.File("s.log"));
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  }

  // "OK <version> <count>" split.
  static uint32_t VersionOf(const std::string& loaded) {
    return loaded.rfind("OK ", 0) == 0 ? uint32_t(std::stoul(loaded.substr(3))) : 0;
  }

  // Asks until the answer starts with expected.
  bool AnswersEventuallyWith(TChild& station, const std::string& command, const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      if (station.Ask(command).rfind(expected, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The payment module PAY.DLL (40): parameter 1 a password, 2 a terminal.
  void WritePayModule() {
    TWModDescript module;
    module.FFileName = "PAY.DLL";
    module.FModIdent = 40;
    static_cast<TWModParameter*>(module.GetParams()->CreateItem(1))->FParName = "#PS#Password";
    static_cast<TWModParameter*>(module.GetParams()->CreateItem(2))->FParName = "Terminal";
    std::filesystem::create_directories(folder_.File("data/modules"));
    module.SaveToFile(folder_.File("data/modules/pay.wmd"));
  }

  // A station logged in by `login` (answered `answer`) holding the cash
  // groups and the cash stations.
  std::unique_ptr<TChild> CashStation(const std::string& name, const std::string& login, const std::string& answer) {
    auto station = StartStation(name);
    EXPECT_EQ(station->Ask(login), answer);
    for (const char* collection : {"load CASHGROUPS", "load CASHES"})
      EXPECT_EQ(station->Ask(collection).rfind("OK ", 0), 0u) << collection;
    return station;
  }

  // Who may edit the system parameters reads the passwords in clear: the
  // demo's managers hold every privilege but 83, which then guards them.
  void GuardParameters(int privilege) {
    const std::string sql = "UPDATE [REFTABLES] SET [UPDATEACT] = " + std::to_string(privilege) + " WHERE [SIFR] = 78";
    ExecuteOnDatabase({sql.c_str()});
  }

  // The server restarted with the payment module and the parameters guarded
  // by a privilege Maria lacks, and an administrator's station C that made
  // till 5 with the password "s3cret-pin" and terminal T-17.
  std::unique_ptr<TChild> AdminWithPayTill() {
    RestartServer([&] {
      WritePayModule();
      GuardParameters(83);
    });
    auto admin = CashStation("C", AdminLogin(), "OK 1 7.6.5.459");
    EXPECT_EQ(admin->Ask("new CASHES 5 TCashStation Till5"), "OK");
    EXPECT_EQ(admin->Ask("param CASHES 5 PAY.DLL 40 1 s3cret-pin"), "OK");
    EXPECT_EQ(admin->Ask("param CASHES 5 PAY.DLL 40 2 T-17"), "OK");
    return admin;
  }

  std::string MariaLogin() const { return "login Maria " + StaffPassword(); }

  std::string StaffPassword() const {
    const std::size_t at = initOutput_.find("Their password: ");
    return at == std::string::npos ? std::string() : initOutput_.substr(at + 16, initOutput_.find('\n', at) - at - 16);
  }

  // Asks until the answer is expected (connection events travel on their own).
  bool AnswersEventually(TChild& station, const std::string& command, const std::string& expected) {
    for (int i = 0; i < 100; ++i) {
      if (station.Ask(command) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TTempFolder folder_;
  std::string port_;
  std::unique_ptr<TChild> server_, a_, b_;
};

TEST_F(EndToEnd, StationsLoadLockAndLoseTheirLocksWithTheirConnection) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const std::string loaded = a_->Ask("load CURRENCIES");
  EXPECT_EQ(loaded.substr(loaded.rfind(' ')), " 2") << loaded;
  EXPECT_EQ(b_->Ask("load CURRENCIES"), loaded);
  EXPECT_EQ(b_->Ask("print CURRENCIES 2"), "OK Credit card");
  EXPECT_EQ(a_->Ask("lock CURRENCIES 1"), "OK 1");
  EXPECT_EQ(b_->Ask("lock CURRENCIES 1"), "OK 0");
  // An unknown collection is the server's error 405.
  EXPECT_EQ(b_->Ask("load NOSUCH").rfind("ERR 405 ", 0), 0u);
  // B naming A as the calling station is refused.
  std::string forged = b_->Ask("lockas CURRENCIES 2 A");
  EXPECT_EQ(forged.rfind("ERR 221 ", 0), 0u) << forged;
  // B cannot write the item A holds; A can, and B then reads A's value.
  std::string refused = b_->Ask("edit CURRENCIES 1 Dollar");
  EXPECT_NE(refused.find("locked by station A"), std::string::npos) << refused;
  EXPECT_EQ(a_->Ask("edit CURRENCIES 1 Dollar"), "OK");
  EXPECT_EQ(b_->Ask("print CURRENCIES 1"), "OK Dollar");
  // A dies: its lock goes with its connection, and so does its login.
  a_->Signal(SIGKILL);
  a_->Wait();
  EXPECT_TRUE(AnswersEventually(*b_, "lock CURRENCIES 1", "OK 1"));
  auto again = StartStation("A");
  const std::string forgotten = again->Ask("call RPCGetManVersions");
  EXPECT_EQ(forgotten.rfind("ERR 221 ", 0), 0u) << forgotten;
}

TEST_F(EndToEnd, AnotherStationsCommitReachesTheLoadedCopyAsAnEvent) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const uint32_t v = VersionOf(a_->Ask("load CURRENCIES"));
  ASSERT_GT(v, 0u);
  EXPECT_EQ(VersionOf(b_->Ask("load CURRENCIES")), v);
  EXPECT_EQ(b_->Ask("show CURRENCIES 1"), "OK Euro " + std::to_string(v));
  EXPECT_EQ(a_->Ask("edit CURRENCIES 1 Broth"), "OK");
  // B asks nothing of the server: only the event can bring the new value
  // and the server's new data version into B's own copy.
  EXPECT_TRUE(AnswersEventuallyWith(*b_, "show CURRENCIES 1", "OK Broth "));
  const std::string onB = b_->Ask("show CURRENCIES 1");
  EXPECT_NE(onB, "OK Broth " + std::to_string(v)) << "the version must move with the event";
  EXPECT_EQ(b_->Ask("show CURRENCIES 2"), "OK Credit card" + onB.substr(8));
  // And back the other way.
  EXPECT_EQ(b_->Ask("edit CURRENCIES 2 Rolls"), "OK");
  EXPECT_TRUE(AnswersEventuallyWith(*a_, "show CURRENCIES 2", "OK Rolls "));
}

TEST_F(EndToEnd, ASecondStationUnderALiveNameIsRefusedUntilTheFirstIsGone) {
  EXPECT_EQ(a_->Ask("connect"), "OK");
  auto twin = StartStation("A");
  std::string refused = twin->Ask("connect");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("station name in use"), std::string::npos) << refused;
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const std::string loaded = a_->Ask("load CURRENCIES");
  EXPECT_EQ(loaded.rfind("OK ", 0), 0u) << loaded;
  a_->Signal(SIGKILL);
  a_->Wait();
  EXPECT_TRUE(AnswersEventually(*twin, "connect", "OK"));
  ASSERT_EQ(twin->Ask(AdminLogin()), "OK 1 7.6.5.459");
  EXPECT_EQ(twin->Ask("load CURRENCIES"), loaded);
}

// The demo chain as a manager meets it: real dish names, dishes that offer
// modifiers through their category's scheme, a manager and waiters who log
// in with the staff password the demo printed once, and an administrator
// whose role exists.
TEST_F(EndToEnd, TheDemoChainsDishesOfferModifiersAndItsStaffLogIn) {
  const std::size_t at = initOutput_.find("Their password: ");
  ASSERT_NE(at, std::string::npos) << initOutput_;
  const std::string staff = initOutput_.substr(at + 16, initOutput_.find('\n', at) - at - 16);
  EXPECT_EQ(initOutput_.find(staff), at + 16) << "printed once";
  EXPECT_EQ(a_->Ask("login Maria " + staff), "OK 10 7.6.5.459");
  EXPECT_EQ(b_->Ask("login Ben " + staff), "OK 101 7.6.5.459");
  EXPECT_EQ(b_->Ask("login Ben " + password_).rfind("ERR 5102 ", 0), 0u);

  const std::pair<std::string, std::string> cases[] = {
      {"print MENUITEMS 1", "OK Bruschetta"},
      {"print MENUITEMS 1 ModiScheme", "OK 0"},
      {"print MENUITEMS 121", "OK Ribeye steak 200 g"},
      {"print MENUITEMS 121 ModiScheme", "OK 1"},
      {"print MODISCHEMES 1", "OK Grill"},
      {"print MODISCHEMEDETAILS 1 ModiScheme", "OK 1"},
      {"print MODISCHEMEDETAILS 1 ModiGroup", "OK 1"},
      {"print MODIGROUPS 1", "OK Doneness"},
      {"print MODIFIERS 1", "OK Rare"},
      {"print MODIFIERS 1 Parent", "OK 1"},
      {"print MENUITEMS 281 ModiScheme", "OK 3"},
      {"print ROLES 11", "OK Administrators 1"},
  };
  for (const auto& [command, expected] : cases) EXPECT_EQ(a_->Ask(command), expected) << command;
  TMemIniFile users(folder_.File("data/users.ini"));
  EXPECT_EQ(users.ReadInteger("User1", "Role", 0), 11) << "the administrator's role exists";
}

// The server's log: errors only by default; with LogLevel 1 every detail
// line too, rotated at LogSize into at most MaxArchiveLogs archives.
TEST_F(EndToEnd, TheServerLogsAtItsLevelAndRotatesAtItsSize) {
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);
  EXPECT_EQ(ServerLog().find(" L6 "), std::string::npos) << "no detail lines at the default level";

  WriteFile("s.ini",
            "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
            "[RefServer]\nDataFolder=data\nLogFile=detail.log\nLogLevel=1\nLogSize=20000\nMaxArchiveLogs=2\n");
  server_ = std::make_unique<TChild>(VQ7REFSERV_PATH, folder_.File("s.ini"));
  std::optional<std::string> line = server_->ReadLine(60000);
  ASSERT_TRUE(line && line->rfind("PORT ", 0) == 0) << line.value_or("(nothing)");
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);
  std::string all;
  for (const char* name : {"detail.log", "detail.tx1", "detail.tx2"}) {
    std::ifstream in(folder_.File(name));
    all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_TRUE(std::filesystem::exists(folder_.File("detail.tx1"))) << "a start writes more than 20000 bytes";
  EXPECT_FALSE(std::filesystem::exists(folder_.File("detail.tx3")));
  // The log's writer thread cuts the file at the first batch that takes it past
  // LogSize; under load one batch can hold all that the 1 MiB queue took in.
  for (const char* name : {"detail.log", "detail.tx1", "detail.tx2"})
    if (std::filesystem::exists(folder_.File(name))) {
      EXPECT_LE(std::filesystem::file_size(folder_.File(name)), 20000u + (1u << 20)) << name;
    }
  EXPECT_NE(all.find(" L6 "), std::string::npos) << "detail lines at level 1";
  StartServer();
}

// One server per data folder: a second one on the folder the first serves
// names the first's process and leaves, touching nothing; the first serves on.
TEST_F(EndToEnd, ASecondServerOnAHeldDataFolderNamesTheHolderAndLeaves) {
  WriteFile("s2.ini",
            "[Network]\nStationName=S2\nCredential=e2e-secret\nListenPort=0\n"
            "[RefServer]\nDataFolder=data\nLogFile=s2.log\n");
  const auto database = std::filesystem::last_write_time(folder_.File("data/vq7.sqlite"));
  // A second server that wrongly started would serve until the time-out.
  const auto [status, output] =
      RunShell("timeout 60 " + std::string(VQ7REFSERV_PATH) + " '" + folder_.File("s2.ini") + "'");
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("process " + std::to_string(server_->Pid())), std::string::npos) << output;
  EXPECT_EQ(output.find("PORT"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder_.File("s2.log"))) << "the second server wrote no log";
  EXPECT_EQ(std::filesystem::last_write_time(folder_.File("data/vq7.sqlite")), database);
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  EXPECT_EQ(a_->Ask("load CURRENCIES").rfind("OK ", 0), 0u);

  // The lock goes with the process, however it ends.
  server_->Signal(SIGKILL);
  server_->Wait();
  StartServer();
}

// scripts/run ends with the manager's status: a normal quit after the
// server had already stopped is still a success, and the run says what
// happened to the server.
TEST_F(EndToEnd, TheRunScriptEndsTruthfullyWhenTheServerStoppedFirst) {
  const std::string home = folder_.File("home");
  std::filesystem::create_directories(home + "/vq7");
  CopyDemoFolder(demo_->File("demo"), home + "/vq7");
  std::filesystem::remove(home + "/vq7/data/vq7refserv.lock");
  // The manager: stops the server (the process that holds the folder) and
  // quits normally once the server has ended; its lock goes a little before.
  const std::string manager = folder_.File("manager.sh");
  std::ofstream(manager) << "#!/bin/sh\n"
                            "pid=$(cat ../data/vq7refserv.lock)\n"
                            "kill -TERM \"$pid\"\n"
                            "for i in $(seq 400); do\n"
                            "  { [ ! -e /proc/$pid ] || grep -q '^State:[[:space:]]*Z' /proc/$pid/status; } && exit 0\n"
                            "  sleep 0.05\n"
                            "done\n"
                            "exit 3\n";
  std::filesystem::permissions(manager, std::filesystem::perms::owner_all);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_DATA_HOME='" + home +
                              "' VQ_SERVER='" + VQ7REFSERV_PATH + "' VQ_MANAGER='" + manager + "' timeout 300 bash '" +
                              VQ_SOURCE_DIR + "/scripts/run'";
  const auto [status, output] = RunShell(command);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("vq7refserv listens on 127.0.0.1:"), std::string::npos) << output;
  EXPECT_NE(output.find("vq7refserv had stopped before the manager quit"), std::string::npos) << output;
}

TEST_F(EndToEnd, ServerStoppedWithSigtermKeepsTheCommittedEdit) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const std::string loaded = a_->Ask("load CURRENCIES");
  ASSERT_EQ(loaded.rfind("OK ", 0), 0u) << loaded;
  EXPECT_EQ(a_->Ask("edit CURRENCIES 2 Voucher"), "OK");
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(), 0);
  StartServer();
  auto c = StartStation("C");
  ASSERT_EQ(c->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const std::string again = c->Ask("load CURRENCIES");
  EXPECT_GT(VersionOf(again), VersionOf(loaded)) << loaded << " then " << again;
  EXPECT_EQ(c->Ask("print CURRENCIES 2"), "OK Voucher");
}

TEST_F(EndToEnd, ALoginLastsAsLongAsTheConnectionItCameOver) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  EXPECT_EQ(a_->Ask("call RPCGetManVersions").rfind("OK ", 0), 0u);
  // The same process under the same name, over a new connection, must log in again.
  // Until the server has seen the old connection go, the new one may be
  // refused under the taken name; it is never served as logged in.
  EXPECT_EQ(a_->Ask("disconnect"), "OK");
  std::string answer;
  for (int i = 0; i < 100 && answer.rfind("ERR 221 ", 0) != 0; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answer = a_->Ask("call RPCGetManVersions");
    ASSERT_NE(answer.rfind("OK", 0), 0u) << "served without a login on the new connection";
  }
  EXPECT_EQ(answer.rfind("ERR 221 ", 0), 0u) << answer;
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  EXPECT_EQ(a_->Ask("call RPCGetManVersions").rfind("OK ", 0), 0u);
  // Another station's login is not touched by A's new connection.
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  EXPECT_EQ(a_->Ask("disconnect"), "OK");
  EXPECT_EQ(b_->Ask("call RPCGetManVersions").rfind("OK ", 0), 0u);
}

TEST_F(EndToEnd, LoginRefusesAWrongPasswordAnUnknownUserAndAnOldClient) {
  const std::string cases[][2] = {
      {"login Admin wrong-pass", "ERR 5102 "},
      {"login Nobody " + password_, "ERR 5102 "},
      {"login Admin " + password_ + " 7.6.2.99", "ERR 5110 "},
      {"login admin " + password_ + " 7.6.3.0", "OK 1 7.6.5.459"},
  };
  for (const auto& [command, expected] : cases) {
    const std::string answer = a_->Ask(command);
    EXPECT_EQ(answer.substr(0, expected.size()), expected) << command << ": " << answer;
  }
}

TEST_F(EndToEnd, ServerFunctionsServeLoggedInUsersWithinTheirPrivileges) {
  // Nothing is answered before a login.
  EXPECT_EQ(a_->Ask("call RefCanLoadCollectionStrName CURRENCIES").rfind("ERR 221 ", 0), 0u);
  EXPECT_EQ(a_->Ask("call RPCGetManVersions").rfind("ERR 221 ", 0), 0u);
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
  struct Case {
    TChild* station;
    const char* command;
    const char* answer;
  } cases[] = {
      {a_.get(), "call RefCanLoadCollectionStrName CURRENCIES", "OK 1"},
      {a_.get(), "call RefCanLoadCollection 52", "OK 1"},
      {a_.get(), "call RefCanLoadCollectionStrName NOSUCH", "ERR 405 "},
      {a_.get(), "call RefCanLoadCollection 250", "ERR 405 "},
      {a_.get(), "call GetLangFiles", "OK |||"},
      {a_.get(), "call RPCGetManVersions", "OK 7.6.5.459|SQLite vq7.sqlite"},
      {a_.get(), "call RPCGetPriceCalcQueueSize", "OK 0|0|0"},
      // The employee's default restaurant: the own one, an existing restaurant.
      {a_.get(), "call RPCSetEmployeeRest 1 5", "OK "},
      {a_.get(), "call RPCSetEmployeeRest 1 9", "ERR 5113 "},
      {b_.get(), "call RPCSetEmployeeRest 100 5", "OK "},  // Hilltop Grill
      // Commands whose subsystem the server lacks refuse once the privilege passes.
      {a_.get(), "call RefBackupRestore 0 25 x", "ERR 5161 "},
      {a_.get(), "call RefRecalcCubes", "ERR 5112 "},
      {a_.get(), "call RPCRefSrvRequestCashSpy 1 127.0.0.1", "ERR 5112 "},
      {b_.get(), "call RefBackupRestore 0 25 x", "ERR 610 "},
      {b_.get(), "call RefExportQDB2SQL 1 u p VQ7 1", "ERR 610 "},
      {b_.get(), "call RefRecalcCubes", "ERR 610 "},
      // A user's own settings only.
      {b_.get(), "call RefLoadManagerIniFile 1", "ERR 221 "},
      {b_.get(), "call RefLoadManagerIniFile 100", "OK "},
  };
  for (const Case& c : cases) {
    const std::string answer = c.station->Ask(c.command);
    EXPECT_EQ(answer.substr(0, std::strlen(c.answer)), c.answer) << c.command << ": " << answer;
  }
}

TEST_F(EndToEnd, APollingClientGetsTheEventsSinceItsVersionOrAReload) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const uint32_t v = VersionOf(a_->Ask("load CURRENCIES"));
  ASSERT_GT(v, 0u);
  ASSERT_EQ(a_->Ask("edit CURRENCIES 2 Rolls"), "OK");
  auto at = [](uint32_t version) { return "events CURRENCIES " + std::to_string(version); };
  const uint32_t w = VersionOf(b_->Ask("load CURRENCIES"));
  ASSERT_GT(w, v);
  EXPECT_EQ(b_->Ask(at(v)), "OK 1 0 ");
  EXPECT_EQ(b_->Ask(at(w)), "OK 0 0 ");
  EXPECT_EQ(b_->Ask(at(v - 1)), "OK 0 0 CURRENCIES");
  EXPECT_EQ(b_->Ask("events NOSUCH 1"), "OK 0 0 NOSUCH");
}

TEST_F(EndToEnd, OwnPasswordChangeNeedsTheCurrentPassword) {
  ASSERT_EQ(a_->Ask("login Anna clerk-pass"), "OK 100 7.6.5.459");
  EXPECT_EQ(a_->Ask("password wrong-pass new-pass").rfind("ERR 5102 ", 0), 0u);
  // Without the challenge the call proves nothing.
  EXPECT_EQ(a_->Ask("call RefSetEmpPassword clerk-pass new-pass").rfind("ERR 5102 ", 0), 0u);
  EXPECT_EQ(a_->Ask("password clerk-pass new-pass"), "OK");
  EXPECT_EQ(b_->Ask("login Anna clerk-pass").rfind("ERR 5102 ", 0), 0u);
  EXPECT_EQ(b_->Ask("login Anna new-pass"), "OK 100 7.6.5.459");
  // Neither password reaches the server's log.
  std::ifstream log(folder_.File("s.log"));
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("new-pass"), std::string::npos);
  EXPECT_EQ(text.find("clerk-pass"), std::string::npos);
}

TEST_F(EndToEnd, AManagerLoadsEveryCollectionAfterItsLoginAsALocalCopyHoldsThem) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  const std::string remote = a_->Ask("loadall");
  ASSERT_EQ(remote.rfind("OK ", 0), 0u) << remote;
  std::istringstream words(remote.substr(3));
  int collections = 0, items = 0;
  words >> collections >> items;
  EXPECT_GE(collections, 100) << remote;
  EXPECT_GE(items, 300) << remote;
  // The menu, a leaf collection of the categories, is served as a collection
  // of its own: the dishes and the tree's root.
  const std::string menu = a_->Ask("load MENUITEMS");
  EXPECT_EQ(menu.substr(menu.rfind(' ')), " 321") << menu;
  // The same data from a copy of the references database.
  std::filesystem::copy(demo_->File("demo/data"), folder_.File("copy"), std::filesystem::copy_options::recursive);
  auto local = StartStation("L");
  EXPECT_EQ(local->Ask("loadlocal " + folder_.File("copy/vq7.sqlite")), remote);
}

TEST_F(EndToEnd, AMoveInATreeOnOneStationReachesTheOthersTree) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  // The modifiers, a leaf collection of the modifier groups, are served as a
  // collection of their own.
  for (TChild* station : {a_.get(), b_.get()}) {
    ASSERT_EQ(station->Ask("loadall").rfind("OK ", 0), 0u);
    ASSERT_EQ(station->Ask("load MODIFIERS").substr(station->Ask("load MODIFIERS").rfind(' ')), " 24");
  }
  // Modifier 6 ("Blue") stands in the first of the modifier groups, six to a group.
  ASSERT_EQ(b_->Ask("parent MODIFIERS 6"), "OK 1");
  ASSERT_EQ(b_->Ask("children MODIGROUPS 2"), "OK 6");
  EXPECT_EQ(a_->Ask("move MODIGROUPS 2 MODIFIERS 6"), "OK");
  EXPECT_EQ(a_->Ask("parent MODIFIERS 6"), "OK 2");
  // B asks nothing of the server: the change reaches its tree as an event.
  EXPECT_TRUE(AnswersEventually(*b_, "parent MODIFIERS 6", "OK 2"));
  EXPECT_EQ(b_->Ask("children MODIGROUPS 2"), "OK 7");
  EXPECT_EQ(b_->Ask("children MODIGROUPS 1"), "OK 5");
  EXPECT_EQ(b_->Ask("print MODIFIERS 6"), "OK Blue");
  // A move under its own descendant is refused and changes nothing.
  const std::string loop = a_->Ask("move MODIGROUPS 2 MODIGROUPS 2");
  EXPECT_EQ(loop.rfind("ERR ", 0), 0u) << loop;
}

// The server's own save of a cash station: a parameter its module's
// description calls a password is kept, but a failing save shows it only by
// its length, in the answer and in the server's log.
TEST_F(EndToEnd, AServerSaveErrorShowsAPasswordParameterOnlyByItsLength) {
  RestartServer([&] {
    WritePayModule();
    // Parameter rows are reused: neither an insert nor an update may write
    // parameter 1. The stations' table of an older database had a column for
    // the configurations, on which every save of a station failed.
    ExecuteOnDatabase({"ALTER TABLE CASHES ADD COLUMN [ConfigList] BLOB",
                       "CREATE TRIGGER NOINSERT BEFORE INSERT ON CASHPARAMS WHEN NEW.PARNUM = 1 "
                       "BEGIN SELECT RAISE(ABORT, 'parameter refused'); END",
                       "CREATE TRIGGER NOUPDATE BEFORE UPDATE ON CASHPARAMS WHEN NEW.PARNUM = 1 "
                       "BEGIN SELECT RAISE(ABORT, 'parameter refused'); END"});
  });
  auto c = StartStation("C");
  const std::string anonymous = c->Ask("modules");
  EXPECT_EQ(anonymous.rfind("ERR 221 ", 0), 0u) << anonymous;
  ASSERT_EQ(c->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(c->Ask("load CASHGROUPS").rfind("OK ", 0), 0u);
  ASSERT_EQ(c->Ask("load CASHES").rfind("OK ", 0), 0u);
  ASSERT_EQ(c->Ask("new CASHES 5 TCashStation Till5"), "OK");
  // Another parameter of the module saves and reads back as it is.
  EXPECT_EQ(c->Ask("param CASHES 5 PAY.DLL 40 2 T-17"), "OK");
  const std::string refused = c->Ask("param CASHES 5 PAY.DLL 40 1 s3cret-pin");
  ASSERT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("parameter refused"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("s3cret-pin"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Params: "), std::string::npos) << refused;
  EXPECT_EQ(ServerLog().find("s3cret-pin"), std::string::npos);
  // The logged-in client gets the descriptions the server keeps: the demo's
  // keyboard, fiscal and station drivers and the test's own.
  EXPECT_EQ(c->Ask("modules"),
            "OK 10 devuderu.dll,KBD64.DLL,PAY.DLL,UniFR.DLL,VQDISP.DLL,VQDRAWER.DLL,VQFISC.DLL,VQHOST.DLL,VQINTF.DLL,"
            "VQPRN.DLL");
}

// A cash-parameter password reaches the manager Maria, who is no
// administrator and may not edit the parameters, masked by every path (the collection, the record, the
// event of another station's commit); her commit of the item as she holds it
// keeps the stored password, and an administrator reads it in clear.
TEST_F(EndToEnd, APasswordParameterReachesOnlyAnAdministratorInClear) {
  auto admin = AdminWithPayTill();
  auto manager = CashStation("M", MariaLogin(), "OK 10 7.6.5.459");
  ASSERT_FALSE(HasFailure());
  // The other station's commit reaches Maria's copy as an event.
  ASSERT_EQ(admin->Ask("param CASHES 5 PAY.DLL 40 2 T-18"), "OK");
  EXPECT_TRUE(AnswersEventually(*manager, "paramof CASHES 5 PAY.DLL 2 local", "OK T-18"));
  const std::pair<const char*, const char*> masked[] = {
      {"paramof CASHES 5 PAY.DLL 1 local", "OK ******"},
      {"paramof CASHES 5 PAY.DLL 1 server", "OK ******"},
      {"paramof CASHES 5 PAY.DLL 2 server", "OK T-18"},
  };
  for (const auto& [command, expected] : masked) EXPECT_EQ(manager->Ask(command), expected) << command;
  // A fresh load by the collection path, past the event.
  auto fresh = CashStation("N", MariaLogin(), "OK 10 7.6.5.459");
  EXPECT_EQ(fresh->Ask("paramof CASHES 5 PAY.DLL 1 local"), "OK ******");

  // Maria commits the item with the mask in it: the password stays.
  ASSERT_EQ(manager->Ask("param CASHES 5 PAY.DLL 40 2 T-19"), "OK");
  auto second = CashStation("D", AdminLogin(), "OK 1 7.6.5.459");
  const std::pair<const char*, const char*> clear[] = {
      {"paramof CASHES 5 PAY.DLL 1 local", "OK s3cret-pin"},
      {"paramof CASHES 5 PAY.DLL 1 server", "OK s3cret-pin"},
      {"paramof CASHES 5 PAY.DLL 2 server", "OK T-19"},
  };
  for (const auto& [command, expected] : clear) EXPECT_EQ(second->Ask(command), expected) << command;
  // And so it is after a restart, read from the database.
  RestartServer();
  auto later = StartStation("E");
  ASSERT_EQ(later->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(later->Ask("load CASHGROUPS").rfind("OK ", 0), 0u);
  EXPECT_EQ(later->Ask("paramof CASHES 5 PAY.DLL 1 server"), "OK s3cret-pin");
}

// The till's own station reads its password in clear, by the collection and
// by the record, while Maria's other station reads the mask; the references
// database keeps the password sealed with the local database key, beside the
// other parameter in plain text, and reads it back after a restart for Maria
// once she may edit the parameters.
TEST_F(EndToEnd, APasswordParameterIsStoredSealedAndReachesItsOwnStation) {
  auto admin = AdminWithPayTill();
  ASSERT_EQ(admin->Ask("set CASHES 5 NetName TILL5"), "OK");
  auto till = CashStation("TILL5", MariaLogin(), "OK 10 7.6.5.459");
  auto other = CashStation("M", MariaLogin(), "OK 10 7.6.5.459");
  ASSERT_FALSE(HasFailure());
  struct Case {
    TChild* station;
    const char* command;
    const char* expected;
  } cases[] = {
      {till.get(), "paramof CASHES 5 PAY.DLL 1 local", "OK s3cret-pin"},
      {till.get(), "paramof CASHES 5 PAY.DLL 1 server", "OK s3cret-pin"},
      {other.get(), "paramof CASHES 5 PAY.DLL 1 local", "OK ******"},
      {other.get(), "paramof CASHES 5 PAY.DLL 1 server", "OK ******"},
      {other.get(), "paramof CASHES 5 PAY.DLL 2 server", "OK T-17"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.station->Ask(c.command), c.expected) << c.command;

  // Stopped, with Maria given the right to edit the parameters.
  std::string bytes;
  RestartServer([&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.File("data")))
      if (entry.path().filename().string().starts_with("vq7.sqlite")) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    GuardParameters(241);
  });
  EXPECT_NE(bytes.find("T-17"), std::string::npos) << "the database is read as it is";
  EXPECT_EQ(bytes.find("s3cret-pin"), std::string::npos);
  auto editor = CashStation("N", MariaLogin(), "OK 10 7.6.5.459");
  EXPECT_EQ(editor->Ask("paramof CASHES 5 PAY.DLL 1 server"), "OK s3cret-pin");
}

// The one-record write keeps a stored password as the commit does: Maria's
// item comes back with the mask in the password and her other change in
// clear; the server keeps the password and takes the change, and a password
// she types replaces it, also after a restart.
TEST_F(EndToEnd, ARecordWriteWithTheMaskKeepsTheStoredPassword) {
  auto admin = AdminWithPayTill();
  auto manager = CashStation("M", MariaLogin(), "OK 10 7.6.5.459");
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(manager->Ask("paramof CASHES 5 PAY.DLL 1 local"), "OK ******");
  ASSERT_EQ(manager->Ask("param CASHES 5 PAY.DLL 40 2 T-20 record"), "OK");
  EXPECT_EQ(admin->Ask("paramof CASHES 5 PAY.DLL 1 server"), "OK s3cret-pin");
  EXPECT_EQ(admin->Ask("paramof CASHES 5 PAY.DLL 2 server"), "OK T-20");
  EXPECT_EQ(manager->Ask("paramof CASHES 5 PAY.DLL 1 server"), "OK ******");
  // A password she types herself replaces the stored one.
  ASSERT_EQ(manager->Ask("param CASHES 5 PAY.DLL 40 1 n3w-pin record"), "OK");
  const std::pair<const char*, const char*> kept[] = {
      {"paramof CASHES 5 PAY.DLL 1 server", "OK n3w-pin"},
      {"paramof CASHES 5 PAY.DLL 2 server", "OK T-20"},
  };
  for (const auto& [command, expected] : kept) EXPECT_EQ(admin->Ask(command), expected) << command;
  RestartServer();
  auto later = StartStation("E");
  ASSERT_EQ(later->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(later->Ask("load CASHGROUPS").rfind("OK ", 0), 0u);
  for (const auto& [command, expected] : kept) EXPECT_EQ(later->Ask(command), expected) << command;
}

// A system parameter flagged pfPassword goes the same way: masked to the
// manager by the record and the collection, kept through her commit.
TEST_F(EndToEnd, APasswordSystemParameterReachesOnlyAnAdministratorInClear) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(a_->Ask("load PARAMETERS").rfind("OK ", 0), 0u);
  ASSERT_EQ(a_->Ask("new PARAMETERS 900 TParameter MailPassword"), "OK");
  ASSERT_EQ(a_->Ask("set PARAMETERS 900 Flags [pfPassword]"), "OK");
  ASSERT_EQ(a_->Ask("set PARAMETERS 900 StringValue m4il-pass"), "OK");
  ASSERT_EQ(b_->Ask("login Maria " + StaffPassword()), "OK 10 7.6.5.459");
  ASSERT_EQ(b_->Ask("load PARAMETERS").rfind("OK ", 0), 0u);
  EXPECT_EQ(b_->Ask("print PARAMETERS 900 StringValue"), "OK ******");
  EXPECT_EQ(b_->Ask("set PARAMETERS 900 Comment edited"), "OK");
  EXPECT_EQ(a_->Ask("print PARAMETERS 900 StringValue"), "OK m4il-pass");
  EXPECT_EQ(a_->Ask("print PARAMETERS 900 Comment"), "OK edited");
}

// A description that cannot be read would leave its secrets unknown: the
// server does not start over it.
TEST_F(EndToEnd, AnUnreadableModuleDescriptionStopsTheServersStart) {
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);
  std::filesystem::create_directories(folder_.File("data/modules"));
  WriteFile("data/modules/broken.wmd", "not a description");
  server_ = std::make_unique<TChild>(VQ7REFSERV_PATH, folder_.File("s.ini"));
  EXPECT_EQ(server_->ReadLine(60000), std::nullopt);
  EXPECT_EQ(server_->Wait(), 1);
}

// A new item of a subclass of the collection's item class stays of that
// class on the server; its list of contained operations is kept in SQL and
// comes back after the server's restart.
TEST_F(EndToEnd, OperationsKeepTheirClassAndContainedOperationsThroughTheServer) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(a_->Ask("load OPERATIONCLASSES").rfind("OK ", 0), 0u);
  ASSERT_EQ(a_->Ask("load OPERATIONS").rfind("OK ", 0), 0u);
  ASSERT_EQ(a_->Ask("new OPERATIONS 5 TVQ7Operation Split"), "OK");
  ASSERT_EQ(a_->Ask("new OPERATIONS 6 TVQ7OperationDishControl Fire"), "OK");
  EXPECT_EQ(a_->Ask("classof OPERATIONS 5"), "OK TVQ7Operation");
  EXPECT_EQ(a_->Ask("classof OPERATIONS 6"), "OK TVQ7OperationDishControl");
  for (const char* entry :
       {"entry OPERATIONS 5 Details 7", "entry OPERATIONS 5 Details 9", "entry OPERATIONS 6 Details 8"})
    ASSERT_EQ(a_->Ask(entry), "OK") << entry;
  RestartServer();
  auto c = StartStation("C");
  ASSERT_EQ(c->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(c->Ask("load OPERATIONS").rfind("OK ", 0), 0u);
  EXPECT_EQ(c->Ask("entries OPERATIONS 5 Details"), "OK 7,9");
  EXPECT_EQ(c->Ask("entries OPERATIONS 6 Details"), "OK 8");
}

// A category's row shares SIFR (ident / 256) with its classification's;
// the rows are told apart by IDENT.
TEST_F(EndToEnd, CategoriesAreStoredBesideTheirClassificationAlsoInAnOlderFile) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(a_->Ask("load CLASSIFICATORGROUPS").rfind("OK ", 0), 0u);
  EXPECT_EQ(a_->Ask("print CLASSIFICATORGROUPS 257"), "OK Cold kitchen") << "the demo's";
  ASSERT_EQ(a_->Ask("new CLASSIFICATORGROUPS 514 TCategory Juices"), "OK");
  EXPECT_EQ(a_->Ask("edit CLASSIFICATORGROUPS 513 Beers"), "OK") << "a stored category of the same number";
  // A file of an older build: the table keyed by SIFR, so it could hold the
  // classifications and no category.
  RestartServer([&] {
    ExecuteOnDatabase({"ALTER TABLE [CLASSIFICATORGROUPS] RENAME TO [CG]",
                       "CREATE TABLE [CLASSIFICATORGROUPS] ([SIFR] INT32 PRIMARY KEY, [RECSTAMP] CHARACTER(38), "
                       "[DBSTATUS] INT32, [Name] CHARACTER(4000), [Status] INT32, [Parent] INT32, [IDENT] INT32, "
                       "[NUMINGROUP] INT32)",
                       "INSERT INTO [CLASSIFICATORGROUPS] SELECT [SIFR], [RECSTAMP], [DBSTATUS], [Name], [Status], "
                       "[Parent], [IDENT], [NUMINGROUP] FROM [CG] WHERE [NUMINGROUP] = 0",
                       "DROP TABLE [CG]"});
  });
  auto c = StartStation("C");
  ASSERT_EQ(c->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(c->Ask("load CLASSIFICATORGROUPS").rfind("OK ", 0), 0u);
  EXPECT_EQ(c->Ask("print CLASSIFICATORGROUPS 512"), "OK Bar") << "the older rows are kept";
  EXPECT_EQ(c->Ask("print CLASSIFICATORGROUPS 256"), "OK Kitchen");
  for (const char* line : {"new CLASSIFICATORGROUPS 513 TCategory Drinks",
                           "new CLASSIFICATORGROUPS 514 TCategory Juices", "new CLASSIFICATORGROUPS 257 TCategory Hot"})
    EXPECT_EQ(c->Ask(line), "OK") << line;
  auto d = StartStation("D");
  ASSERT_EQ(d->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(d->Ask("load CLASSIFICATORGROUPS").rfind("OK ", 0), 0u);
  EXPECT_EQ(d->Ask("print CLASSIFICATORGROUPS 514"), "OK Juices");
  EXPECT_EQ(d->Ask("print CLASSIFICATORGROUPS 512"), "OK Bar");
  EXPECT_EQ(d->Ask("print CLASSIFICATORGROUPS 513 Sifr"), "OK 2");
  EXPECT_EQ(d->Ask("print CLASSIFICATORGROUPS 513 NumInGroup"), "OK 1");
  EXPECT_EQ(d->Ask("classof CLASSIFICATORGROUPS 257"), "OK TCategory");
}

TEST_F(EndToEnd, ASelectorFormSavedOnOneStationIsWhatTheOtherReads) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(b_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(a_->Ask("loadall").rfind("OK ", 0), 0u);
  auto created = [&](const std::string& command) {
    const std::string answer = a_->Ask(command);
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << command << ": " << answer;
    return answer.size() > 3 ? answer.substr(3) : std::string("0");
  };
  const std::string group = created("newitem SELECTORGROUPS");
  const std::string page = created("newitem SELECTORS SelectorGroup " + group);
  const std::string kept = created("newitem SELECTORDETAILS Selector " + page);
  const std::string placed = created("newitem SELECTORDETAILS Selector " + page);
  ASSERT_EQ(a_->Ask("saveform SELECTORS " + page + " <form>v1</form> " + placed), "OK");

  // The server stored the form and marked the button placed on it.
  ASSERT_EQ(b_->Ask("loadall").rfind("OK ", 0), 0u);
  EXPECT_EQ(b_->Ask("form SELECTORS " + page), "OK <form>v1</form>");
  EXPECT_EQ(b_->Ask("print SELECTORDETAILS " + placed + " Flags"), "OK 1");
  EXPECT_EQ(b_->Ask("print SELECTORDETAILS " + kept + " Flags"), "OK 0");
  // A second save moves the mark.
  ASSERT_EQ(b_->Ask("saveform SELECTORS " + page + " <form>v2</form> " + kept), "OK");
  EXPECT_EQ(a_->Ask("form SELECTORS " + page), "OK <form>v2</form>");
  EXPECT_EQ(a_->Ask("print SELECTORDETAILS " + placed + " Flags"), "OK 0");
  EXPECT_EQ(a_->Ask("print SELECTORDETAILS " + kept + " Flags"), "OK 1");

  // Refusals: an unknown page, idents that are no whole number of 32-bit
  // values, and a station that has not logged in.
  EXPECT_EQ(a_->Ask("call RefSaveSelectorForm 99999 abcd x").rfind("ERR 5113 ", 0), 0u);
  EXPECT_EQ(a_->Ask("call RefSaveSelectorForm " + page + " abc x").rfind("ERR 5114 ", 0), 0u);
  auto stranger = StartStation("C");
  EXPECT_EQ(stranger->Ask("call RefSaveSelectorForm " + page + " abcd x").rfind("ERR 221 ", 0), 0u);
  EXPECT_EQ(b_->Ask("form SELECTORS " + page), "OK <form>v2</form>") << "the refusals changed nothing";
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The server's data version and the journals published in its outgoing
// folder (server stopped).
std::int64_t ServerDataVersion(const std::string& database) {
  RegisterSQLiteKinds();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.OpenDBAlias(database, "", "e2eversion");
  auto rows =
      driver.executeQuery("e2eversion", "SELECT [DataVersion] FROM [VERSION] WHERE [QDBNAME] = ?", {kRefsBaseName});
  std::int64_t version = -1;
  if (rows && !rows->IsEmpty()) {
    rows->First();
    version = rows->Fields(0).AsLargeInt();
  }
  driver.CloseDBAlias("e2eversion");
  return version;
}

TEST_F(EndToEnd, DbSyncServerPublishesEveryCommittedEditAsAJournalAlsoAfterAKill) {
  ASSERT_EQ(a_->Ask(AdminLogin()), "OK 1 7.6.5.459");
  ASSERT_EQ(a_->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  EXPECT_EQ(a_->Ask("edit CURRENCIES 2 Voucher"), "OK");
  EXPECT_EQ(a_->Ask("edit CURRENCIES 2 Coupon"), "OK");
  server_->Signal(SIGKILL);
  server_->Wait();
  // A restart publishes what the killed server committed and had not published.
  StartServer();
  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->Wait(), 0);

  // The run starts from the demo's version: its own journals follow it.
  const std::int64_t start = ServerDataVersion(demo_->File("demo/data/vq7.sqlite"));
  const std::int64_t version = ServerDataVersion(folder_.File("data/vq7.sqlite"));
  ASSERT_GE(version, start + 2);
  tFiles journals(folder_.File("data/DBSync/outgoing/vq7/Journal"), ".dat", false, true);
  int currencyWrites = 0;
  EXPECT_FALSE(journals.FileExists(start));
  for (std::int64_t v = start + 1; v <= version; ++v) {
    ASSERT_TRUE(journals.FileExists(v)) << "journal " << v << " of " << version;
    auto file = journals.OpenFile(v);
    TDBSyncJournal journal("", "", GetLocalDBKey());
    journal.LoadFromStream(*file, true);
    for (int i = 0; i < journal.Count(); ++i)
      currencyWrites += journal.Commands(i).SQLText.rfind("INSERT OR REPLACE INTO \"CURRENCIES\"", 0) == 0;
  }
  EXPECT_FALSE(journals.FileExists(version + 1));
  // Each edit wrote the currency's row.
  EXPECT_GE(currencyWrites, 2);
}

}  // namespace
}  // namespace vq::test

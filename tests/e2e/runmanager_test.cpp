// The manager as scripts/run starts it: the server over the demo folder,
// lighttpd serving its DB-sync publication and the manager's ini naming it,
// so the manager loads its references from the DB-sync copy and follows the
// server's journals. The manager here is an edit station (tools/editstation)
// run on the ini scripts/run writes; a second edit station without DB sync
// works on the same server beside it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editmanagers.h"
#include "support/childprocess.h"

extern const char VQ_SOURCE_DIR[];

namespace vq::test {
namespace {

constexpr const char* kDishes = "10";
// The demo's only price type is "Main prices" (ident 1).
constexpr const char* kMainPrice = "PRICETYPES^1";
// The report servers; the demo's item 1 is the reference server itself.
constexpr const char* kReportServers = "152";

class RunScriptManager : public DemoDataSuite {
 protected:
  void SetUp() override {
    ASSERT_FALSE(password_.empty()) << initOutput_;
    home_ = folder_.File("home");
    std::filesystem::create_directories(home_ + "/vq7");
    CopyDemoFolder(demo_->File("demo"), home_ + "/vq7");
    std::filesystem::remove(home_ + "/vq7/data/vq7refserv.lock");
    // setsid: the run is the leader of a process group of its own, so a run
    // that does not end on the manager's quit is ended with its servers.
    run_ = std::make_unique<TChildProcess>(
        "/usr/bin/setsid",
        std::vector<std::string>{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen",
                                 "XDG_DATA_HOME=" + home_, std::string("VQ_SERVER=") + VQ7REFSERV_PATH,
                                 std::string("VQ_MANAGER=") + VQ7EDITSTATION_PATH, "bash",
                                 std::string(VQ_SOURCE_DIR) + "/scripts/run"},
        120000);
    std::string output;
    for (;;) {
      const std::optional<std::string> line = run_->ReadLine();
      ASSERT_TRUE(line.has_value()) << "the run's manager did not start:\n" << output;
      if (*line == "READY") break;
      output += *line + "\n";
      const std::string listens = "run: vq7refserv listens on 127.0.0.1:";
      if (line->rfind(listens, 0) == 0)
        port_ = line->substr(listens.size(), line->find(' ', listens.size()) - listens.size());
    }
    ASSERT_FALSE(port_.empty()) << output;
    ASSERT_NE(output.find("run: lighttpd serves the server's DB-sync output"), std::string::npos)
        << "the run serves no DB sync:\n"
        << output;
    ASSERT_EQ(run_->Ask("login Admin " + password_, 120000), "OK 1");
  }

  void TearDown() override {
    if (run_ == nullptr) return;
    run_->Send("quit");
    for (int i = 0; i < 600 && run_->Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (run_->Alive()) {
      ADD_FAILURE() << "the run did not end on the manager's quit";
      kill(-run_->Pid(), SIGKILL);
    }
    run_.reset();
  }

  // An edit station without DB sync on the run's server, logged in as Admin.
  std::unique_ptr<TStationProcess> Manager(const std::string& name) {
    const std::string credential = TMemIniFile(home_ + "/vq7/vq7refserv.ini").ReadString("Network", "Credential", "");
    const std::string ini = folder_.File(name + ".ini");
    std::ofstream(ini) << "[Network]\nStationName=" << name << "\nCredential=" << credential
                       << "\nListen=0\n[NetServers]\nVQ7SRV=127.0.0.1:" << port_
                       << "\n[Test]\nServer=VQ7SRV\nLockOnEdit=0\nLogFile=" << folder_.File(name + ".log") << "\n";
    auto station = std::make_unique<TStationProcess>(VQ7EDITSTATION_PATH, ini);
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Admin " + password_), "OK 1");
    return station;
  }

  // Asks until the answer is expected or ten seconds have passed; the last answer in last.
  static bool Eventually(TChildProcess& station, const std::string& command, const std::string& expected,
                         std::string& last) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      last = station.Ask(command);
      if (last == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  TTempFolder folder_{"vqe2erun"};
  std::string home_, port_;
  std::unique_ptr<TChildProcess> run_;
};

// The station's web interface tells where the reference server's HTTP
// interface is: the HTTP port its report-server item names (a setting the
// managers edit); the demo's item names none, so the answer is the station
// port the server's HTTP interface shares. The address is the one the
// station reached the server at.
TEST_F(RunScriptManager, TheServerInterfaceInfoAnswersThePortOfTheServersItem) {
  const std::string started = run_->Ask("http");
  ASSERT_EQ(started.rfind("OK ", 0), 0u) << started;
  const int http = std::stoi(started.substr(3));
  auto answered = [http](const std::string& attribute) {
    int status = -1;
    const std::string xml = CurlStation(http, "/vq7api/v1/HTTPSServIntfInfo.xml", status);
    const auto at = xml.find(" " + attribute + "=\"");
    if (status != 0 || at == std::string::npos) return "(" + xml + ")";
    const auto from = at + attribute.size() + 3;
    return xml.substr(from, xml.find('"', from) - from);
  };
  EXPECT_EQ(answered("Port"), port_);
  EXPECT_EQ(answered("IP"), "127.0.0.1");
  // Another manager sets the item's port; the station answers it once the
  // change reached it.
  auto other = Manager("A");
  ASSERT_EQ(other->Ask(std::string("open ") + kReportServers).rfind("OK ", 0), 0u);
  ASSERT_EQ(other->Ask("select 1"), "OK");
  ASSERT_EQ(other->Ask("type HTTPServPort 8443"), "OK") << other->Ask("asked");
  ASSERT_EQ(other->Ask("save"), "OK");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string port = answered("Port");
  while (port != "8443" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port = answered("Port");
  }
  EXPECT_EQ(port, "8443");
  EXPECT_NE(port, port_) << "the item's own port wins over the station port";
}

TEST_F(RunScriptManager, SavesAPriceANewDishAndADeleteUnderDbSync) {
  TChildProcess& m = *run_;
  auto other = Manager("A");
  for (TChildProcess* station : {&m, static_cast<TChildProcess*>(other.get())}) {
    ASSERT_EQ(station->Ask(std::string("open ") + kDishes).rfind("OK ", 0), 0u);
    ASSERT_EQ(station->Ask("select 1"), "OK");
  }
  std::string last;
  // A price.
  ASSERT_EQ(m.Ask(std::string("type ") + kMainPrice + " 9.5"), "OK") << m.Ask("asked");
  ASSERT_EQ(m.Ask("save"), "OK");
  EXPECT_TRUE(Eventually(*other, std::string("show ") + kMainPrice, "OK 9.50", last)) << last;
  // A new dish in the selected dish's category.
  const std::string made = m.Ask("new TVQ7MenuItemUsual");
  ASSERT_EQ(made.rfind("OK ", 0), 0u) << made;
  const std::string dish = made.substr(3);
  ASSERT_EQ(m.Ask("type Name Saffron risotto"), "OK") << m.Ask("asked");
  ASSERT_EQ(m.Ask("save"), "OK");
  EXPECT_TRUE(Eventually(*other, "row " + dish, "OK Saffron risotto", last)) << last;
  // Its delete.
  ASSERT_EQ(m.Ask("select " + dish), "OK");
  ASSERT_EQ(m.Ask("delete"), "OK 1");
  EXPECT_TRUE(Eventually(*other, "row " + dish, "ERR 0 no row", last)) << last;
  EXPECT_EQ(m.Ask("asked"), "OK ") << "the manager showed no error";
}

TEST_F(RunScriptManager, OpenWindowFollowsAnotherManagersEditsThroughDbSync) {
  TChildProcess& m = *run_;
  auto other = Manager("A");
  for (TChildProcess* station : {&m, static_cast<TChildProcess*>(other.get())}) {
    ASSERT_EQ(station->Ask(std::string("open ") + kDishes).rfind("OK ", 0), 0u);
    ASSERT_EQ(station->Ask("select 2"), "OK");
  }
  // The manager's window lists dish 3 beside dish 2 and inspects dish 2.
  const std::string shown = m.Ask("shown");
  ASSERT_NE((" " + shown.substr(3) + " ").find(" 3 "), std::string::npos) << shown;
  const std::string before = m.Ask(std::string("inspected ") + kMainPrice);
  ASSERT_NE(before, "OK 8.25");

  ASSERT_EQ(other->Ask("type Name Renamed dish"), "OK") << other->Ask("asked");
  ASSERT_EQ(other->Ask(std::string("type ") + kMainPrice + " 8.25"), "OK") << other->Ask("asked");
  ASSERT_EQ(other->Ask("save"), "OK");
  ASSERT_EQ(other->Ask("select 3"), "OK");
  ASSERT_EQ(other->Ask("delete"), "OK 1");

  // Within a second of the journal's application (which itself waits for the
  // copy's poll), the rows and the inspector show the changes unasked.
  std::string last;
  EXPECT_TRUE(Eventually(m, "row 2", "OK Renamed dish", last)) << last;
  EXPECT_TRUE(Eventually(m, std::string("inspected ") + kMainPrice, "OK 8.25", last)) << last;
  EXPECT_TRUE(Eventually(m, "row 3", "ERR 0 no row", last)) << last;
  EXPECT_EQ(m.Ask("asked"), "OK ") << "the manager showed no error";
}

}  // namespace
}  // namespace vq::test

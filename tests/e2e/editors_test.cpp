// Two managers with an editor window each over the demo currencies: the
// server S (vq7refserv) on an ephemeral port over a copy of the demo data,
// and manager stations of the edit station program (tools/editstation),
// which run the manager's own start-up, login and loading, driven line by
// line over pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7EDITSTATION_PATH[];

extern char** environ;

namespace vq::test {
namespace {

// An edit station: its start-up loads every collection, so its lines may take a minute.
class TStation : public TChildProcess {
 public:
  TStation(const std::string& program, const std::string& argument) : TChildProcess(program, argument, 60000) {}
};

constexpr const char* kCurrencies = "52";

class TwoManagers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string demo = folder_.File("demo");
    std::string output;
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    CopyDemoData(demo + "/data", folder_.File("data"));
    Write("s.ini",
          "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
          "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    server_ = std::make_unique<TStation>(VQ7REFSERV_PATH, folder_.File("s.ini"));
    const std::string first = server_->ReadLine().value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  // A manager logged in as the administrator with an editor over the currencies.
  std::unique_ptr<TStation> Manager(const std::string& name, bool lockOnEdit) {
    Write(name + ".ini", "[Network]\nStationName=" + name +
                             "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ +
                             "\n[Test]\nServer=S\nLockOnEdit=" + (lockOnEdit ? "1" : "0") + "\n");
    auto station = std::make_unique<TStation>(VQ7EDITSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Admin " + password_), "OK 1");
    const std::string opened = station->Ask(std::string("open ") + kCurrencies);
    EXPECT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    return station;
  }

  // Asks until the answer is expected; the other station's change travels on its own.
  static bool AnswersEventually(TStation& station, const std::string& command, const std::string& expected,
                                std::string* last = nullptr) {
    std::string answer;
    for (int i = 0; i < 200; ++i) {
      answer = station.Ask(command);
      if (answer == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (last) *last = answer;
    return false;
  }

  TTempFolder folder_{"vqe2eedit"};
  std::string password_, port_;
  std::unique_ptr<TStation> server_;
};

TEST_F(TwoManagers, LockSaveAndSeeEachOthersChanges) {
  auto a = Manager("A", true);
  auto b = Manager("B", true);
  ASSERT_EQ(a->Ask("select 1"), "OK");
  ASSERT_EQ(b->Ask("select 1"), "OK");
  const std::string before = b->Ask("show Name");
  ASSERT_EQ(before.rfind("OK ", 0), 0u) << before;

  // A types a new name: A holds the lock, B's edit is refused naming A.
  ASSERT_EQ(a->Ask("type Name Dollar"), "OK");
  const std::string refused = b->Ask("type Name Pound");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("locked by A"), std::string::npos) << refused;
  EXPECT_EQ(b->Ask("show Name"), before);

  // A saves in one commit; B's list and inspector follow through the server's events.
  const auto saved = std::chrono::steady_clock::now();
  ASSERT_EQ(a->Ask("save"), "OK");
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "row 1", "OK Dollar", &last)) << last;
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(b->Ask("show Name"), "OK Dollar");
  std::cout << "commit to the other window: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown - saved).count() << " ms" << std::endl;
  EXPECT_EQ(a->Ask("screenshot " + folder_.File("unused.png")), "OK");

  // A's next edit holds the lock until A dies; then B may edit.
  ASSERT_EQ(a->Ask("type Name Euro"), "OK");
  EXPECT_EQ(b->Ask("type Name Pound").rfind("ERR ", 0), 0u);
  a->Kill();
  EXPECT_TRUE(AnswersEventually(*b, "type Name Pound", "OK", &last)) << last;
  EXPECT_EQ(b->Ask("save"), "OK");
}

TEST_F(TwoManagers, ARefusedCommitRollsBack) {
  auto a = Manager("A", true);
  // C edits without lock-on-edit: the server learns of the edit only at the commit.
  auto c = Manager("C", false);
  ASSERT_EQ(a->Ask("select 2"), "OK");
  ASSERT_EQ(c->Ask("select 2"), "OK");
  const std::string before = c->Ask("show Name");
  ASSERT_EQ(a->Ask("type Name Voucher"), "OK");
  ASSERT_EQ(c->Ask("type Name Coupon"), "OK");
  EXPECT_EQ(c->Ask("show Name"), "OK Coupon");
  const std::string refused = c->Ask("save");
  EXPECT_NE(refused.find("An error occured while trying to save changes. Changes will be discarded."),
            std::string::npos)
      << refused;
  EXPECT_EQ(c->Ask("show Name"), before);
  // A's edit goes on and saves.
  EXPECT_EQ(a->Ask("save"), "OK");
  std::string last;
  EXPECT_TRUE(AnswersEventually(*c, "show Name", "OK Voucher", &last)) << last;
}

}  // namespace
}  // namespace vq::test

// Managers of the edit station program (tools/editstation) over the demo
// chain: vq7refserv --init-demo makes the demo data, the server S serves a
// copy of it on an ephemeral port, and each manager is an edit station
// logged in as Admin, driven line by line. The helpers before the fixture
// serve the other suites that run S over a copy of the demo data.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7EDITSTATION_PATH[];

namespace vq::test {

// Standard output of a shell command, and its exit status.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// curl over TLS on a station's HTTP port; the key and certificate of the
// installation lie beside the program.
inline std::string CurlStation(int port, const std::string& path, int& status, const std::string& options = "") {
  const std::filesystem::path pem =
      std::filesystem::path(VQ7EDITSTATION_PATH).parent_path() / "httpKeys" / "default.pem";
  return RunCommand("curl -s --max-time 20 --cacert '" + pem.string() + "' " + options +
                        " https://127.0.0.1:" + std::to_string(port) + path,
                    status);
}

// A station whose lines may take a minute: an edit station loads every
// collection at its login.
class TStationProcess : public TChildProcess {
 public:
  TStationProcess(const std::string& program, const std::string& argument) : TChildProcess(program, argument, 60000) {}
};

// Starts vq7refserv as S over the folder's dataFolder (settings s.ini, log
// s.log; more: further [RefServer] lines) and reads the port it listens on.
inline void StartDemoServer(const TTempFolder& folder, const std::string& credential, const std::string& more,
                            std::unique_ptr<TChildProcess>& server, std::string& port,
                            const std::string& dataFolder = "data") {
  std::ofstream(folder.File("s.ini")) << "[Network]\nStationName=S\nCredential=" << credential
                                      << "\nListenPort=0\n[RefServer]\nDataFolder=" << dataFolder << "\nLogFile=s.log\n"
                                      << more;
  server = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, folder.File("s.ini"), 60000);
  const std::string first = server->ReadLine().value_or("(nothing)");
  ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
  port = first.substr(5);
}

// The settings of a station named name that reaches S on port; more: its
// further sections.
inline std::string DemoStationIni(const std::string& name, const std::string& credential, const std::string& port,
                                  const std::string& more = "") {
  return "[Network]\nStationName=" + name + "\nCredential=" + credential +
         "\nListen=0\n[NetServers]\nS=127.0.0.1:" + port + "\n" + more;
}

// Adds the waiter Anna (ident 100, password "clerk-pass"), whose role grants
// no privilege, to the users of a data folder.
inline void AddDemoWaiter(const std::string& dataFolder) {
  TMemIniFile users(dataFolder + "/users.ini");
  users.WriteInteger("User100", "Ident", 100);
  users.WriteString("User100", "Name", "Anna");
  users.WriteString("User100", "Digest", StoredPasswordDigest(100, "clerk-pass"));
  users.UpdateFile();
}

// A suite whose tests each run S over a copy of one demo folder, made once
// for the suite: the administrator's password is what the making printed.
class DemoDataSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new TTempFolder("vqe2edemo");
    initOutput_.clear();
    password_.clear();
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo_->File("demo"), initOutput_);
  }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }

  // The demo data copied to the test's folder as "data"; a failure when the
  // suite has no demo.
  void CopyDemo(const TTempFolder& folder) {
    ASSERT_FALSE(password_.empty()) << initOutput_;
    CopyDemoData(demo_->File("demo/data"), folder.File("data"));
  }

  static inline TTempFolder* demo_ = nullptr;
  static inline std::string initOutput_, password_;
};

// Starts S in SetUp; the test makes its managers with Manager.
class EditManagers : public ::testing::Test {
 protected:
  // folder: the prefix of the test's temporary folder.
  explicit EditManagers(const char* folder) : folder_(folder) {}

  void SetUp() override {
    const std::string demo = folder_.File("demo");
    std::string output;
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    // The staff's common password, for the managers that log in as Maria.
    const std::size_t staff = output.find("Their password: ");
    ASSERT_NE(staff, std::string::npos) << output;
    staffPassword_ = output.substr(staff + 16, output.find('\n', staff) - staff - 16);
    CopyDemoData(demo + "/data", folder_.File("data"));
    ASSERT_NO_FATAL_FAILURE(StartDemoServer(folder_, kCredential, "", server_, port_));
  }

  // A failing run keeps its folder: the server's and the stations' logs are there.
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "Kept " << folder_.Path() << "\n";
    }
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  // The settings file of a station named name on S: its [Test] section with
  // lock-on-edit as asked and its log file, then the sections of more.
  std::string StationIni(const std::string& name, bool lockOnEdit, const std::string& more = "") {
    Write(name + ".ini", DemoStationIni(name, kCredential, port_,
                                        std::string("[Test]\nServer=S\nLockOnEdit=") + (lockOnEdit ? "1" : "0") +
                                            "\nLogFile=" + folder_.File(name + ".log") + "\n" + more));
    return folder_.File(name + ".ini");
  }

  // The edit station of that name, ready and logged in as Admin; more: further
  // sections of its settings.
  std::unique_ptr<TStationProcess> Manager(const std::string& name, bool lockOnEdit = false,
                                           const std::string& more = "") {
    auto station = std::make_unique<TStationProcess>(VQ7EDITSTATION_PATH, StationIni(name, lockOnEdit, more));
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Admin " + password_), "OK 1");
    return station;
  }

  // The same logged in as the demo's manager Maria (ident 10).
  std::unique_ptr<TStationProcess> MariaManager(const std::string& name, bool lockOnEdit = false) {
    auto station = std::make_unique<TStationProcess>(VQ7EDITSTATION_PATH, StationIni(name, lockOnEdit));
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Maria " + staffPassword_), "OK 10");
    return station;
  }

  // What S wrote to its log so far.
  std::string ServerLog() const {
    std::ifstream in(folder_.File("s.log"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Asks until the answer is expected, the last answer in last when given;
  // the other station's change travels on its own.
  static bool AnswersEventually(TChildProcess& station, const std::string& command, const std::string& expected,
                                std::string* last = nullptr) {
    std::string answer;
    for (int i = 0; i < 200; ++i) {
      answer = station.Ask(command);
      if (last) *last = answer;
      if (answer == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  static constexpr const char* kCredential = "e2e-secret";

  TTempFolder folder_;
  std::string password_, staffPassword_, port_;
  std::unique_ptr<TChildProcess> server_;
};

}  // namespace vq::test

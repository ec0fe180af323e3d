// Managers of the edit station program (tools/editstation) over the demo
// chain: vq7refserv --init-demo makes the demo data, the server S serves a
// copy of it on an ephemeral port, and each manager is an edit station
// logged in as Admin, driven line by line.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7EDITSTATION_PATH[];

namespace vq::test {

// A station whose lines may take a minute: an edit station loads every
// collection at its login.
class TStationProcess : public TChildProcess {
 public:
  TStationProcess(const std::string& program, const std::string& argument) : TChildProcess(program, argument, 60000) {}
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
    CopyDemoData(demo + "/data", folder_.File("data"));
    Write("s.ini",
          "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
          "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    server_ = std::make_unique<TStationProcess>(VQ7REFSERV_PATH, folder_.File("s.ini"));
    const std::string first = server_->ReadLine().value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
  }

  // A failing run keeps its folder: the server's and the stations' logs are there.
  void TearDown() override {
    if (HasFailure()) {
      folder_.Keep();
      std::cerr << "Kept " << folder_.Path() << "\n";
    }
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  // The edit station of that name, ready and logged in as Admin.
  std::unique_ptr<TStationProcess> Manager(const std::string& name) {
    Write(name + ".ini", "[Network]\nStationName=" + name +
                             "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ +
                             "\n[Test]\nServer=S\nLockOnEdit=0\nLogFile=" + folder_.File(name + ".log") + "\n");
    auto station = std::make_unique<TStationProcess>(VQ7EDITSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    EXPECT_EQ(station->Ask("login Admin " + password_), "OK 1");
    return station;
  }

  TTempFolder folder_;
  std::string password_, port_;
  std::unique_ptr<TStationProcess> server_;
};

}  // namespace vq::test

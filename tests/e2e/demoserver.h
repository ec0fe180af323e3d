// A reference server on a copy of the demo data, and stations of the test
// station program that log in to it: the shared fixture of the end-to-end
// suites that talk to one server through stations.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {

class DemoServerSuite : public ::testing::Test {
 protected:
  explicit DemoServerSuite(const char* folder) : folder_(folder) {}

  void SetUp() override {
    std::string output;
    const std::string demo = folder_.File("demo");
    admin_ = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(admin_.empty()) << output;
    const std::size_t at = output.find("Their password: ");
    ASSERT_NE(at, std::string::npos) << output;
    staff_ = output.substr(at + 16, output.find('\n', at) - at - 16);
    CopyDemoData(demo + "/data", folder_.File("data"));
    ASSERT_NO_FATAL_FAILURE(PrepareData());
    Write("s.ini",
          "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
          "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    StartServer();
  }

  // What a suite changes in the copied data before the server starts.
  virtual void PrepareData() {}

  void StartServer() {
    server_.reset();
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, std::vector<std::string>{folder_.File("s.ini")}, 60000);
    const std::string first = server_->ReadLine().value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  // A station named name, logged in with the login command's words.
  std::unique_ptr<TChildProcess> StationWithLogin(const std::string& name, const std::string& login) {
    Write(name + ".ini", "[Network]\nStationName=" + name +
                             "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ + "\n");
    auto station =
        std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, std::vector<std::string>{folder_.File(name + ".ini")});
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    const std::string answer = station->Ask("login " + login);
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << login << ": " << answer;
    return station;
  }
  // A station logged in as one of the demo's staff.
  std::unique_ptr<TChildProcess> Station(const std::string& name, const std::string& user) {
    return StationWithLogin(name, user + " " + staff_);
  }

  std::string ServerLog() {
    std::ifstream log(folder_.File("s.log"));
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  }

  // Each command's answer begins with its expected text.
  static void ExpectAnswers(TChildProcess& station, std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [command, expected] : cases) {
      const std::string answer = station.Ask(command);
      EXPECT_EQ(answer.substr(0, expected.size()), expected) << command << ": " << answer;
    }
  }

  // A text argument of the test station: hex, so that numbers stay texts and
  // an empty text is one word.
  static std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out = "hex:";
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
  }

  TTempFolder folder_;
  std::string admin_, staff_, port_;
  std::unique_ptr<TChildProcess> server_;
};

}  // namespace vq::test

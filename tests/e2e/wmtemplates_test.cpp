// Templates of work-module parameter values kept by the reference server, end
// to end: vq7refserv on a copy of the demo data and stations of the test
// station program logged in as the demo's manager Maria (who may change cash
// stations) and the waiter Anna (who may only look).
#include <gtest/gtest.h>

#include <fstream>

#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class ParameterTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    const std::string demo = folder_.File("demo");
    ASSERT_FALSE(InitDemoFolder(VQ7REFSERV_PATH, demo, output).empty()) << output;
    const std::size_t at = output.find("Their password: ");
    ASSERT_NE(at, std::string::npos) << output;
    staff_ = output.substr(at + 16, output.find('\n', at) - at - 16);
    CopyDemoData(demo + "/data", folder_.File("data"));
    Write("s.ini",
          "[Network]\nStationName=S\nCredential=e2e-secret\nListenPort=0\n"
          "[RefServer]\nDataFolder=data\nLogFile=s.log\n");
    StartServer();
  }

  void StartServer() {
    server_.reset();
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, std::vector<std::string>{folder_.File("s.ini")}, 60000);
    const std::string first = server_->ReadLine().value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_.File(name)) << text; }

  std::unique_ptr<TChildProcess> Station(const std::string& name, const std::string& user) {
    Write(name + ".ini", "[Network]\nStationName=" + name +
                             "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ + "\n");
    auto station =
        std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, std::vector<std::string>{folder_.File(name + ".ini")});
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    const std::string answer = station->Ask("login " + user + " " + staff_);
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << user << ": " << answer;
    return station;
  }

  static void ExpectAnswers(TChildProcess& station, std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [command, expected] : cases) {
      const std::string answer = station.Ask(command);
      EXPECT_EQ(answer.substr(0, expected.size()), expected) << command << ": " << answer;
    }
  }

  static std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out = "hex:";
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
  }

  TTempFolder folder_{"vqe2ewmt"};
  std::string staff_, port_;
  std::unique_ptr<TChildProcess> server_;
};

TEST_F(ParameterTemplates, AModulesValuesSavedUnderANameLoadBackAndOutliveTheServer) {
  auto maria = Station("A", "Maria");
  ExpectAnswers(*maria, {
                            {"paramtemplate UniFR.DLL:Kitchen save 1=COM1 3=9600", "OK 1"},
                            {"paramtemplate UniFR.DLL save 1=COM4", "OK 1"},
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM1,3=9600"},
                            // A second save under the name replaces the values whole.
                            {"paramtemplate UniFR.DLL:Kitchen save 1=COM2", "OK 1"},
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM2"},
                            // The module file is compared without case, the template name with it.
                            {"paramtemplate unifr.dll:Kitchen load", "OK 1=COM2"},
                            {"paramtemplate UniFR.DLL:kitchen load", "ERR 5132 "},
                            {"paramtemplate UniFR.DLL load", "OK 1=COM4"},
                            {"paramtemplate Other.dll load", "ERR 5132 "},
                            {"paramtemplate Other.dll:Kitchen load", "ERR 5132 "},
                            {"paramtemplate - list", "OK UniFR.DLL|UniFR.DLL:Kitchen"},
                        });
  maria.reset();
  StartServer();
  auto again = Station("B", "Maria");
  ExpectAnswers(*again, {
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM2"},
                            {"paramtemplate - list", "OK UniFR.DLL|UniFR.DLL:Kitchen"},
                        });
}

TEST_F(ParameterTemplates, NamesArePlainTextOfAtMost64Characters) {
  auto maria = Station("A", "Maria");
  std::string accented;
  for (int i = 0; i < 64; ++i) accented += "\xc3\xa9";  // 64 characters in 128 bytes
  const struct {
    std::string line;
    const char* answer;
  } cases[] = {
      {"UniFR.DLL:" + std::string(64, 'k'), "OK 1"},
      {"UniFR.DLL:" + std::string(65, 'k'), "ERR 5131 "},
      {"UniFR.DLL:" + accented, "OK 1"},
      {"UniFR.DLL:" + accented + "e", "ERR 5131 "},
      {std::string(65, 'm') + ".dll", "ERR 5131 "},
      {"UniFR.DLL:", "ERR 5131 "},
      {":Kitchen", "ERR 5131 "},
      {"", "ERR 5131 "},
      {"UniFR.DLL:Kit\nchen", "ERR 5131 "},
      {"UniFR.DLL:Kit\tchen", "ERR 5131 "},
      {"UniFR.DLL:Kit\xff", "ERR 5131 "},  // not UTF-8
      {"UniFR.DLL:Kit\xc3", "ERR 5131 "},  // a cut character
      {"UniFR.DLL:Kit chen: 2", "OK 1"},   // spaces and later colons are the name's own
  };
  for (const auto& c : cases) {
    const std::string answer = maria->Ask("paramtemplate " + Hex(c.line) + " save 1=COM1");
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.line << ": " << answer;
  }
  const std::string list = maria->Ask("paramtemplate - list");
  EXPECT_NE(list.find("UniFR.DLL:Kit chen: 2"), std::string::npos) << list;
  EXPECT_EQ(list.find(std::string(65, 'k')), std::string::npos) << list;
  EXPECT_EQ(maria->Ask("paramtemplate " + Hex("UniFR.DLL:Kit chen: 2") + " load"), "OK 1=COM1");
}

TEST_F(ParameterTemplates, OnlyAUserWhoMayChangeStationsSavesOrLoads) {
  auto maria = Station("A", "Maria");
  ASSERT_EQ(maria->Ask("paramtemplate UniFR.DLL:Kitchen save 1=COM1"), "OK 1");
  auto anna = Station("B", "Anna");
  ExpectAnswers(*anna, {
                           {"paramtemplate UniFR.DLL:Kitchen save 1=COM9", "ERR 221 "},
                           {"paramtemplate UniFR.DLL:Kitchen load", "ERR 221 "},
                       });
  // Her refused save changed nothing; an unknown kind is no request.
  ExpectAnswers(*maria, {
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM1"},
                            {"call RefDefaultWMParametersOP UniFR.DLL:Kitchen 7", "ERR 5114 "},
                            // A save without values is no request either.
                            {"call RefDefaultWMParametersOP UniFR.DLL:Kitchen 0", "ERR 5114 "},
                        });
}

}  // namespace
}  // namespace vq::test

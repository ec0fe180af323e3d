// Scripts on a station connected to the demo chain's reference server
// (vq7refserv on loopback): the up-link address comes from the connection,
// and a count the server does not give stops the script naming the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/net_support.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refs/sync/refremote.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

constexpr const char* kServer = "VQ7SRV";

// The demo chain's server on loopback and this process's station on it, not logged in.
class ScriptDemoChain : public ::testing::Test {
 protected:
  void SetUp() override {
    task0_ = std::make_unique<TTask0Scope>();
    const std::string demo = temp_.File("demo");
    std::string output;
    ASSERT_FALSE(InitDemoFolder(VQ7REFSERV_PATH, demo, output).empty()) << output;
    const std::string ini = demo + "/vq7refserv.ini";
    server_ = std::make_unique<TChildProcess>(VQ7REFSERV_PATH, std::vector<std::string>{ini}, 30000);
    const std::string first = server_->ReadLine(60000).value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    station_ = std::make_unique<TNetKernel>(Station("MAN1", TMemIniFile(ini).ReadString("Network", "Credential", "")));
    station_->SetServerAddress(kServer, "127.0.0.1:" + first.substr(5));
    station_->Start();
    SetNetKernel(station_.get());
    savedServer_ = RefServerName;
    RefServerName = kServer;
  }
  void TearDown() override {
    RefServerName = savedServer_;
    if (station_) {
      TBatonRelease release;
      station_->Stop();
    }
    SetNetKernel(nullptr);
    station_.reset();
    server_.reset();
    task0_.reset();
  }
  // Runs "procedure F" setting the globals S and R; the error text, empty on success.
  std::string Run(const std::string& body, std::string& s) {
    script::TCommonScriptExecutor executor;
    executor.OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var S: string; R: double;");
      lines.push_back("procedure F; begin " + body + " end;");
      useDefault = false;
    };
    const bool ok = executor.RunProcedure("F");
    if (script::TValue* v = executor.Engine().Global("S")) s = v->Text();
    if (ok) return "";
    return executor.CompilerMessages().empty() ? executor.Engine().LastErrorText() : executor.CompilerMessages()[0];
  }

  std::unique_ptr<TTask0Scope> task0_;
  TTempFolder temp_{"vqscriptchain"};
  std::unique_ptr<TChildProcess> server_;
  std::unique_ptr<TNetKernel> station_;
  std::string savedServer_;
};

TEST_F(ScriptDemoChain, TheServerAnswersForTheStation) {
  std::string s;
  // The server gives no sold quantities to this station: the remote-call error names it.
  const std::string error = Run("R := VQCHECK.GetDishSoldQuantity(1);", s);
  EXPECT_NE(UpperCase(error).find(kServer), std::string::npos) << error;
  // The call connected the station: its up-link is the server's loopback address.
  ASSERT_EQ(Run("S := NET.UpLinkIPAddr(1) + ':' + IntToStr(NET.UpLinkIPPort(1));", s), "");
  EXPECT_EQ(s, "127.0.0.1:8080");
}

}  // namespace
}  // namespace vq::test

// The shell tests' scripted loopback reference server: station "VQ7SRV"
// answers the manager's remote functions from fields the test sets, records
// what it was sent, and can be stopped and started again on a new port.
// The manager's own station is "MAN1". The GUI runs as in the ui tests.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log_capture.h"
#include "core/rpc.h"
#include "core/varrecut.h"
#include "domain/manuser.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "refs/netwriter.h"
#include "shell/managerhooks.h"
#include "refs/serverfuncs.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::shelltest {

inline constexpr const char* kServer = "VQ7SRV";
inline tErrorDescr eWrongPassword{5102, 1, 0, 0, 1, 0, "Wrong password for user %s", 0};
inline tErrorDescr eNoIniFile{5103, 1, 0, 0, 1, 0, "No ini file %s", 0};

class FakeRefServer {
 public:
  FakeRefServer() {
    user.FIdent = 1007;
    user.FName = "Alice";
    user.FRole = 3;
    user.GetPrivileges()->Include(5);
    RegisterOwnServerFunction(kRefDoUserLogin, [this](const TArrayOfConst& args, TArrayOfConst& results) {
      std::lock_guard<std::mutex> lock(m);
      loginArgs.clear();
      for (const auto& a : args) loginArgs.push_back(a);
      ++logins;
      if (refuseLogin) ProcessErrorDescr(eWrongPassword, {TVarRec(VarRecToStr(args[0]))});
      results.emplace_back(ObjectToNetString(&user));
      if (!version.empty()) results.emplace_back(version);
    });
    RegisterOwnServerFunction(kRefGetManUserInfo, [this](const TArrayOfConst&, TArrayOfConst& results) {
      results.emplace_back(ObjectToNetString(&user));
    });
    RegisterOwnServerFunction(kRefLoadManagerIniFile, [this](const TArrayOfConst& args, TArrayOfConst& results) {
      std::lock_guard<std::mutex> lock(m);
      const bool dflt = args.size() > 1;
      const std::string key = dflt ? "dflt" : "user" + std::to_string(args[0].VInteger());
      if (failIni) ProcessErrorDescr(eNoIniFile, {TVarRec(key)});
      results.emplace_back(files[key]);
    });
    RegisterOwnServerFunction(kRefSaveManagerIniFile, [this](const TArrayOfConst& args, TArrayOfConst&) {
      std::lock_guard<std::mutex> lock(m);
      files["user" + std::to_string(args[0].VInteger())] = VarRecToStr(args[1]);
      ++uploads;
    });
    RegisterOwnServerFunction(kRefTemplatesFileOperation, [this](const TArrayOfConst& args, TArrayOfConst& results) {
      std::lock_guard<std::mutex> lock(m);
      if (args[0].VInteger() == 0) {
        if (failIni) ProcessErrorDescr(eNoIniFile, {TVarRec("tmpl")});
        results.emplace_back(files["tmpl"]);
      } else {
        files["tmpl"] = VarRecToStr(args[1]);
        ++uploads;
      }
    });
  }

  std::mutex m;
  TManUserInfo user;
  std::string version = "7.6.5.400";
  bool refuseLogin = false;
  bool failIni = false;
  std::vector<TVarRec> loginArgs;
  std::map<std::string, std::string> files;
  int logins = 0;
  int uploads = 0;
};

// The server station and the manager's station, the process's calling kernel.
class ShellFixture : public uitest::GuiFixture {
 protected:
  ShellFixture() : log_(std::make_shared<test::LogCapture>()) {
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, log_);
    server_ = std::make_unique<FakeRefServer>();
    StartServer();
    manager_ = std::make_unique<TNetKernel>(test::Station("MAN1"));
    manager_->SetServerAddress(kServer, test::Address(*serverKernel_));
    manager_->Start();
    SetNetKernel(manager_.get());
    ShellState() = TShellState{};
    ShellState().ServerName = kServer;
    ClearFailedDownloads();
  }
  ~ShellFixture() override {
    {
      TBatonRelease release;
      manager_->Stop();
      if (serverKernel_) serverKernel_->Stop();
    }
    SetNetKernel(nullptr);
    ClearServerFunctions();
    ShellState() = TShellState{};
    ClearFailedDownloads();
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, nullptr);
  }
  void StartServer() {
    serverKernel_ = std::make_unique<TNetKernel>(test::Station(kServer));
    BindNetKernel(*serverKernel_);
    serverKernel_->Start();
    if (manager_) manager_->SetServerAddress(kServer, test::Address(*serverKernel_));
  }
  void StopServer() {
    {
      TBatonRelease release;
      serverKernel_->Stop();
    }
    serverKernel_.reset();
  }
  // Every logged line, for checks that secrets stay out of them.
  std::string AllLog() const {
    std::string all;
    for (const auto& l : log_->Lines()) all += l + "\n";
    return all;
  }

  std::shared_ptr<test::LogCapture> log_;
  std::unique_ptr<FakeRefServer> server_;
  std::unique_ptr<TNetKernel> serverKernel_;
  std::unique_ptr<TNetKernel> manager_;
  test::TTempFolder temp_{"vqshell"};
};

}  // namespace vq::shelltest

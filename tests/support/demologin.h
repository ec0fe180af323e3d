// The manager logged in on the demo chain: vq7refserv --init-demo makes a
// data folder in a temporary folder, vq7refserv runs on it as a child process
// on loopback, and the manager's station logs in as Admin with the password
// the demo printed and loads every collection through the manager's own
// start-up and login steps. A test fixture holds one and starts it in SetUp:
//   ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
// and stops it in TearDown (or leaves that to its destruction). A test that
// logs in on its own starts it with TDemoLogin::Until::Connected, then calls
// Login with the user it wants.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/system/rpc.h"
#include "domain/staff/manuser.h"
#include "kernel/net_support.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refload/refloader.h"
#include "rtl/inifiles.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

namespace vq::test {

class TDemoLogin {
 public:
  static constexpr const char* kServer = "VQ7SRV";

  // How far Start goes: the station connected to the server, or also the
  // Admin logged in with every collection loaded.
  enum class Until { Connected, Loaded };

  // station: the manager's own network name.
  explicit TDemoLogin(std::string station = "MAN1") : station_(std::move(station)) {}
  TDemoLogin(const TDemoLogin&) = delete;
  TDemoLogin& operator=(const TDemoLogin&) = delete;
  ~TDemoLogin() { Stop(); }

  // Written into the server's ini file (section, key, value) before it starts.
  std::vector<std::tuple<std::string, std::string, std::string>> ServerSettings;

  // Starts the server of refservPath and the manager's station on it, then
  // (unless until is Connected) logs the current manager user in as Admin and
  // loads the collections; fails the test on the way when a step fails.
  void Start(const std::string& refservPath, Until until = Until::Loaded) {
    const std::string demo = temp_.File("demo");
    std::string output;
    password_ = InitDemoFolder(refservPath, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    const std::size_t staff = output.find("Their password: ");
    ASSERT_NE(staff, std::string::npos) << output;
    staffPassword_ = output.substr(staff + 16, output.find('\n', staff) - staff - 16);
    const std::string ini = demo + "/vq7refserv.ini";
    if (!ServerSettings.empty()) {
      TMemIniFile settings(ini);
      for (const auto& [section, key, value] : ServerSettings) settings.WriteString(section, key, value);
      settings.UpdateFile();
    }
    server_ = std::make_unique<TChildProcess>(refservPath, std::vector<std::string>{ini}, 30000);
    const std::string first = server_->ReadLine(60000).value_or("");
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
    credential_ = TMemIniFile(ini).ReadString("Network", "Credential", "");
    manager_ = std::make_unique<TNetKernel>(Station(station_, credential_));
    manager_->SetServerAddress(kServer, "127.0.0.1:" + port_);
    manager_->Start();
    SetNetKernel(manager_.get());
    ClearFailedDownloads();
    if (until == Until::Connected) return;
    Login("Admin", password_);
    ASSERT_EQ(CurrentManUser().FIdent, 1);
  }

  // Logs the current manager user in as user and loads every collection, as
  // the login form does: the user's privileges hold for the session.
  void Login(const std::string& user, const std::string& password) {
    InitManagerHooks();
    ShellState().ServerName = kServer;
    const TLoginSteps steps = ManagerLoginSteps();
    steps.Login(user, password, CurrentManUser());
    loaded_ = true;
    steps.LocalDBPrepared();
    steps.ReferenceLoader([](int, int) { return true; });
  }

  // Ends the session: no user, nothing loaded.
  void Logout() {
    if (!loaded_) return;
    loaded_ = false;
    TManUserInfo nobody;
    CurrentManUser().Assign(&nobody);
    CloseLoginSession();
    ResetReferenceLoader();
  }

  // Forgets the user, closes the collections, stops the station and the server.
  void Stop() {
    Logout();
    if (manager_) {
      TBatonRelease release;
      manager_->Stop();
    }
    if (manager_ || server_) {
      SetNetKernel(nullptr);
      ClearFailedDownloads();
    }
    manager_.reset();
    server_.reset();
  }

  // The administrator's password and the staff's, as the demo printed them.
  const std::string& Password() const { return password_; }
  const std::string& StaffPassword() const { return staffPassword_; }
  // The stations' network credential.
  const std::string& Credential() const { return credential_; }
  // The manager's station; valid between Start and Stop.
  TNetKernel& Manager() const { return *manager_; }
  // The server's loopback port.
  const std::string& Port() const { return port_; }
  // The server's data folder.
  std::string DemoFolder() const { return temp_.File("demo"); }

  // The settings file of another station of the chain named name.
  std::string PeerIni(const std::string& name) const {
    const std::string file = temp_.File(name + ".ini");
    std::ofstream(file) << "[Network]\nStationName=" << name << "\nCredential=" << credential_
                        << "\nListen=0\n[NetServers]\n"
                        << kServer << "=127.0.0.1:" << port_ << "\n[Test]\nServer=" << kServer << "\n";
    return file;
  }

  // A station of program (vq7-teststation) named name, ready and logged in
  // as Admin, in peer.
  void StartPeer(const std::string& program, const std::string& name, std::unique_ptr<TChildProcess>& peer) const {
    peer = std::make_unique<TChildProcess>(program, std::vector<std::string>{PeerIni(name)}, 30000);
    ASSERT_EQ(peer->ReadLine().value_or(""), "READY");
    ASSERT_EQ(peer->Ask("login Admin " + password_).rfind("OK", 0), 0u);
  }

 private:
  std::string station_;
  TTempFolder temp_{"vqdemologin"};
  std::unique_ptr<TChildProcess> server_;
  std::unique_ptr<TNetKernel> manager_;
  std::string password_, staffPassword_, credential_, port_;
  bool loaded_ = false;
};

}  // namespace vq::test

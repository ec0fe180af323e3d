// The shell tests' scripted loopback reference server: station "VQ7SRV"
// answers the manager's remote functions from fields the test sets, records
// what it was sent, and can be stopped and started again on a new port.
// The manager's own station is "MAN1". The GUI runs as in the ui tests.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log_capture.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/staff/manuser.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "refs/server/serverfuncs.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/logindigest.h"
#include "shell/frame/managerhooks.h"
#include "support/tempfolder.h"
#include "ui/messageform.h"
#include "ui/ui_fixture.h"

namespace vq::shelltest {

inline constexpr const char* kServer = "VQ7SRV";
inline tErrorDescr eWrongPassword{.Code = 5102, .Raise = 1, .NoLastError = 1, .Format = "Wrong password for user %s"};
inline tErrorDescr eNoIniFile{.Code = 5103, .Raise = 1, .NoLastError = 1, .Format = "No ini file %s"};

class FakeRefServer {
 public:
  FakeRefServer() {
    user.FIdent = 1007;
    user.FName = "Alice";
    user.FRole = 3;
    user.GetPrivileges()->Include(5);
    // A fixed salt, few rounds and a fresh nonce per challenge.
    RegisterOwnServerFunction(kRefLoginChallenge, [this](const TArrayOfConst&, TArrayOfConst& results) {
      std::lock_guard<std::mutex> lock(m);
      challenge = {user.FIdent, "a1b2c3d4", 16, "nonce" + std::to_string(++challenges)};
      results = {TVarRec(challenge.Nonce), TVarRec(challenge.Salt), TVarRec(challenge.Rounds),
                 TVarRec(challenge.Ident)};
    });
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
  TLoginChallenge challenge;  // the last one handed out
  int challenges = 0;
  std::map<std::string, std::string> files;
  int logins = 0;
  int uploads = 0;
};

// Answers every message form shown while it lives, once the form runs its
// own loop, and records what the forms said.
class FormAnswerer : public QObject {
 public:
  explicit FormAnswerer(std::function<void(TvqMessageForm&)> act) : act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~FormAnswerer() override { qApp->removeEventFilter(this); }

  std::vector<QString> captions, texts;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* form = qobject_cast<TvqMessageForm*>(object)) {
      captions.push_back(form->WideCaption());
      texts.push_back(form->MessageText());
      QPointer<TvqMessageForm> guard(form);
      QTimer::singleShot(0, form, [this, guard] {
        if (guard) act_(*guard);
      });
    }
    return false;
  }

 private:
  std::function<void(TvqMessageForm&)> act_;
};

// Saves a picture of each window of class T shown while it lives, under
// name (numbered after the first), then closes it; counts them.
template <class T>
class WindowShot : public QObject {
 public:
  explicit WindowShot(std::string name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  ~WindowShot() override { qApp->removeEventFilter(this); }
  int shown = 0;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* window = qobject_cast<T*>(object);
    if (!window || !window->isWindow()) return false;
    const std::string name = shown++ ? name_ + "_" + std::to_string(shown) : name_;
    QPointer<T> guard(window);
    QTimer::singleShot(0, window, [guard, name] {
      if (!guard) return;
      uitest::SaveScreenshot(*guard, name);
      guard->close();
    });
    return false;
  }

 private:
  std::string name_;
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

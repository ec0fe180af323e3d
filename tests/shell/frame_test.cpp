#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "core/system/errors.h"
#include "core/values/version.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "shell/frame/debugconsole.h"
#include "shell/frame/loginform.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerini.h"
#include "shell/frame/shellhooks.h"
#include "shell/hooks/editoranswers.h"
#include "shell_fixture.h"
#include "support/scriptedcontext.h"
#include "ui/about.h"
#include "ui/mdiform.h"
#include "ui/messageform.h"
#include "ui/propstore.h"

namespace vq::shelltest {

class TfmTestEditor : public TMdiForm {
  Q_OBJECT
 public:
  using TMdiForm::TMdiForm;
};
class TfmOtherEditor : public TMdiForm {
  Q_OBJECT
 public:
  using TMdiForm::TMdiForm;
};

namespace {

class FrameTest : public ShellFixture {
 protected:
  FrameTest() {
    context_.Dialogs.ShowForms = true;
    SetStoreBaseFolder(temp_.Path());
    ini_ = temp_.File("vq7man.ini");
    std::ofstream(ini_) << "[REFEDIT]\nServer=" << kServer << "\nClient=MAN1\n";
    steps_.Login = [](const std::string& user, const std::string& password, TManUserInfo& record) {
      DoUserLogin(ShellState().ServerName, user, password, record, ShellState().ShortTimeout);
    };
    context_.Dialogs.OnModal(&ShowShellError, [this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        errors_.push_back(x.what());
      }
    });
  }
  // Later tests of the program must not write into this test's removed folder.
  ~FrameTest() override {
    FlushSharedIniImage();
    SetStoreBaseFolder(savedStoreFolder_);
  }
  const std::string savedStoreFolder_ = StoreBaseFolder();
  // Lets the watcher reach its next wait, then moves the clock one period on.
  // The wait is told by its deadline: any other timed wait (a reachability
  // probe's, under load still running) must not stand in for it, or the clock
  // moves before the watcher waits and its next period never comes.
  void NextWatcherPeriod() {
    {
      TBatonRelease release;
      ASSERT_TRUE(clock_.WaitForWaiterUntil(clock_.NowMs() + kWatcherPeriodMs))
          << "the connection watcher never waited for its next period";
    }
    clock_.Advance(kWatcherPeriodMs);
  }

  ManualClock clock_;
  ScopedClock scoped_{clock_};
  std::string ini_;
  // The login form's steps: the manager's login on the scripted server, no collections.
  TLoginSteps steps_;
  // Collects the errors the shell shows.
  test::TScriptedContext context_;
  std::vector<std::string> errors_;
};

TEST_F(FrameTest, LoginLoadsEveryCollectionAndTheFrameFollowsTheServer) {
  int loadedMax = 0, loadedValue = 0;
  TfmEnter* form = nullptr;
  steps_.ReferenceLoader = [&](const TProgressProc& progress) {
    for (int step = 1; step <= 130; ++step)
      if (!progress(step, 130)) return;
    loadedMax = form->ProgressBar()->maximum();
    loadedValue = form->ProgressBar()->value();
  };
  TfmEnter login({"vq7man", ini_}, steps_);
  form = &login;
  ASSERT_TRUE(login.CreatedOk());
  EXPECT_EQ(login.windowTitle().toStdString(), std::string("Login Tessary 7 Manager Station ") + kProgramVersion);
  login.show();
  EXPECT_FALSE(login.OkButton()->isEnabled());
  QTest::keyClicks(login.AccountEdit(), "Alice");
  QTest::keyClicks(login.PasswordEdit(), "s3cr3t");
  EXPECT_TRUE(login.OkButton()->isEnabled());
  uitest::SaveScreenshot(login, "login_dialog");
  QTest::mouseClick(login.OkButton(), Qt::LeftButton);
  EXPECT_EQ(login.result(), kLoginResultOk) << (errors_.empty() ? "" : errors_.front());
  EXPECT_EQ(loadedMax, 130);
  EXPECT_EQ(loadedValue, 130) << "the progress reached 100%";
  EXPECT_TRUE(ShellState().LoginSucceeded);
  EXPECT_EQ(CurrentManUser().FIdent, 1007);
  EXPECT_EQ(ShellState().PasswordDigest, StoredPasswordDigest(1007, "s3cr3t"));
  {
    std::lock_guard<std::mutex> lock(server_->m);
    ASSERT_EQ(server_->loginArgs.size(), 8u);
    EXPECT_EQ(VarRecToStr(server_->loginArgs[0]), "Alice");
    EXPECT_EQ(VarRecToStr(server_->loginArgs[1]), LoginProof("Alice", "s3cr3t", server_->challenge));
  }
  EXPECT_EQ(AllLog().find("s3cr3t"), std::string::npos);

  TfmMain frame;
  frame.resize(800, 600);
  frame.show();
  frame.StartWatching(true);
  EXPECT_EQ(frame.StatusLabel()->text().toStdString(), "Connected");
  uitest::SaveScreenshot(frame, "main_frame");

  StopServer();
  RunLoopUntil([&] { return !manager_->IsConnected(kServer); });
  NextWatcherPeriod();
  RunLoopUntil([&] { return frame.StatusLabel()->text() == "Disconnected"; });
  EXPECT_FALSE(frame.Model().Connected());
  EXPECT_TRUE(ManagerDisconnected());
  EXPECT_FALSE(frame.menuBar()->findChild<QMenu*>("bsiLang")->menuAction()->isEnabled());
  EXPECT_TRUE(frame.menuBar()->findChild<QMenu*>("bsiHelp")->menuAction()->isEnabled());
  // The User menu stays open, but the password changes only on the server.
  EXPECT_FALSE(frame.findChild<QAction*>("aChangePass")->isEnabled());
  uitest::SaveScreenshot(frame, "main_frame_disconnected");

  StartServer();
  // Under load the watcher's first look may still miss the restarted server;
  // on this clock it looks again only when the test moves it a period on.
  bool connected = false;
  for (int period = 0; period < 5 && !connected; ++period) {
    NextWatcherPeriod();
    connected = RunLoopWithin([&] { return frame.StatusLabel()->text() == "Connected"; }, 4000);
  }
  EXPECT_TRUE(connected) << "the frame never followed the restarted server";
  EXPECT_TRUE(frame.menuBar()->findChild<QMenu*>("bsiLang")->menuAction()->isEnabled());
  EXPECT_TRUE(frame.findChild<QAction*>("aChangePass")->isEnabled());
  frame.StopWatching();
}

TEST_F(FrameTest, AFailedLoginKeepsTheFormOpenAndExitDuringTheLoadAborts) {
  server_->refuseLogin = true;
  TfmEnter* form = nullptr;
  steps_.ReferenceLoader = [&](const TProgressProc& progress) {
    for (int step = 1; step <= 10; ++step) {
      if (step == 4) QTest::mouseClick(form->ExitButton(), Qt::LeftButton);
      if (!progress(step, 10)) return;
    }
  };
  TfmEnter login({"vq7man", temp_.File("missing.ini")}, steps_);
  form = &login;
  EXPECT_EQ(login.Controller().IniFileName(), "./vq7man.ini") << "a missing ini falls back";
  login.show();
  login.AccountEdit()->setText("Alice");
  login.PasswordEdit()->setText("wrong");
  login.LoginOk();
  EXPECT_FALSE(login.isHidden() && login.result() != 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Wrong password for user Alice"), std::string::npos);
  EXPECT_FALSE(ShellState().LoginSucceeded);

  server_->refuseLogin = false;
  FormAnswerer yes([](TvqMessageForm& question) { question.Button(0)->click(); });
  login.LoginOk();
  EXPECT_EQ(login.result(), kLoginResultAbort);
  ASSERT_EQ(yes.texts.size(), 1u) << "Exit during the load asks first";
  EXPECT_TRUE(ShellState().LoginSucceeded) << "the login itself had succeeded";
}

// The first download of the local copies from a WebDAV peer that takes the
// connection and never answers: the login window goes on working (a timer of
// its thread fires), and Exit, confirmed, gives the login up without an error.
TEST_F(FrameTest, TheLoginWindowAnswersWhileTheFirstDownloadWaitsAndExitGivesItUp) {
  // A peer that listens and never accepts: requests wait for their answer.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  ScopeExit closeSilent([silent] { ::close(silent); });
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::ofstream(ini_, std::ios::app) << "BasePath=" << temp_.File("copies")
                                     << "/\n[DBSync]\nInputPath=" << temp_.File("in")
                                     << "/\nReqSourceURL=http://127.0.0.1:" << ntohs(address.sin_port)
                                     << "/vq7api/v1/dbsync\n";
  struct Cleanup {
    ~Cleanup() {
      StopDBSyncSession();
      ResetReferenceLoader();
    }
  } cleanup;
  bool loaded = false;
  steps_.ReferenceLoader = [&](const TProgressProc&) { loaded = true; };
  TfmEnter login({"vq7man", ini_}, steps_);
  ASSERT_TRUE(login.CreatedOk());
  login.show();
  FormAnswerer yes([](TvqMessageForm& question) { question.Button(0)->click(); });
  int ticks = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!login.Controller().Busy()) return;
    // Twice while the download waits, then the user gives up.
    if (++ticks == 2) QTest::mouseClick(login.ExitButton(), Qt::LeftButton);
  });
  timer.start();
  QTest::keyClicks(login.AccountEdit(), "Alice");
  QTest::keyClicks(login.PasswordEdit(), "s3cr3t");
  login.LoginOk();
  timer.stop();
  EXPECT_GE(ticks, 2) << "the window's timer never fired during the download";
  EXPECT_EQ(login.result(), kLoginResultAbort);
  EXPECT_EQ(yes.texts.size(), 1u) << "Exit asks first";
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(CurrentDBSyncSession(), nullptr);
}

// Enter pressed again while the collections load (a person who thinks the
// first did not take) goes to the form, never to Exit; Exit during the load
// asks, and only Yes aborts.
TEST_F(FrameTest, EnterDuringTheLoadNeverQuitsAndExitAsksBeforeItAborts) {
  struct Case {
    const char* what;
    std::function<void(TfmEnter&)> during;
    int presses;  // at steps 3, 4, ...
    int answer;   // the question's button, -1 when no question is expected
    int result;
  };
  auto enter = [](TfmEnter& form) {
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    EXPECT_NE(target, form.ExitButton()) << "the focus never lands on Exit while loading";
    QTest::keyClick(target, Qt::Key_Return);
  };
  auto exitButton = [](TfmEnter& form) { QTest::mouseClick(form.ExitButton(), Qt::LeftButton); };
  auto escape = [](TfmEnter& form) { QTest::keyClick(&form, Qt::Key_Escape); };
  const Case cases[] = {
      {"two Enters", enter, 2, -1, kLoginResultOk},
      {"Exit, then No", exitButton, 1, 1, kLoginResultOk},
      {"Escape, then No", escape, 1, 1, kLoginResultOk},
      {"Exit, then Yes", exitButton, 1, 0, kLoginResultAbort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfmEnter* form = nullptr;
    int steps = 0;
    steps_.ReferenceLoader = [&](const TProgressProc& progress) {
      for (int step = 1; step <= 10; ++step) {
        if (step == 3 && c.answer < 0) uitest::SaveScreenshot(*form, "login_dialog_loading");
        if (step >= 3 && step < 3 + c.presses) c.during(*form);
        if (!progress(step, 10)) return;
        steps = step;
      }
    };
    FormAnswerer answer([&](TvqMessageForm& question) { question.Button(c.answer)->click(); });
    TfmEnter login({"vq7man", ini_}, steps_);
    form = &login;
    login.show();
    QTest::keyClicks(login.AccountEdit(), "Alice");
    QTest::keyClicks(login.PasswordEdit(), "s3cr3t");
    const QSize before = login.size();
    QTest::keyClick(login.PasswordEdit(), Qt::Key_Return);
    EXPECT_EQ(login.result(), c.result) << (errors_.empty() ? "" : errors_.front());
    EXPECT_EQ(steps, c.result == kLoginResultOk ? 10 : 2);
    EXPECT_EQ(answer.texts.size(), c.answer < 0 ? 0u : 1u);
    EXPECT_EQ(login.size(), before);
    {
      std::lock_guard<std::mutex> lock(server_->m);
      EXPECT_EQ(server_->logins, 1) << "the second Enter started no second login";
      server_->logins = 0;
    }
  }
}

// The manager keeps its log where the ini says (beside the ini for a
// relative name): failed logins are in it, the password is not, and it
// rotates at the ini's size.
TEST_F(FrameTest, TheManagersLogKeepsFailedLoginsAndRotatesAtItsSize) {
  std::ofstream(ini_, std::ios::app) << "StackFile=vq7man.stk\nErrorLogSize=2000\nMaxArchiveLogs=2\n";
  context_.Dialogs.OnModal(&ShowShellError, [this](std::exception_ptr) { errors_.push_back("shown"); });
  struct Restore {
    ~Restore() { SetManagerErrorFiles("", 0, 0); }
  } restore;
  server_->refuseLogin = true;
  TfmEnter login({"vq7man", ini_}, steps_);
  ASSERT_TRUE(login.CreatedOk());
  login.AccountEdit()->setText("Alice");
  login.PasswordEdit()->setText("n0t-1t");
  for (int i = 0; i < 12; ++i) login.LoginOk();
  EXPECT_EQ(errors_.size(), 12u);
  SetManagerErrorFiles("", 0, 0);  // closes the log, writing out what is queued

  std::string all;
  int archives = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vq7man.", 0) != 0 || name == "vq7man.ini") continue;
    archives += name.rfind("vq7man.tx", 0) == 0;
    std::ifstream in(entry.path());
    all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(all.find("Wrong password for user Alice"), std::string::npos) << all;
  EXPECT_EQ(all.find("n0t-1t"), std::string::npos);
  EXPECT_GE(archives, 1) << "12 failed logins pass 2000 bytes";
  EXPECT_LE(archives, 2);
}

// The log keeps errors only unless the ini's LogLevel asks for every line;
// REFEDIT's value wins over Config's, as for the log's size.
TEST_F(FrameTest, TheManagersLogKeepsTheLinesOfTheIniLevel) {
  static tErrorDescr detail{.Code = 33, .NoLastError = 1, .Format = "detail line %s"};
  static tErrorDescr error{.Code = 5190, .NoLastError = 1, .Format = "error line %s", .Level = 3};
  struct Case {
    const char* refedit;  // lines of [REFEDIT]
    const char* config;   // lines of [Config]
    bool details;
  } cases[] = {
      {"", "", false},
      {"LogLevel=1\n", "", true},
      {"LogLevel=0\n", "", false},
      {"", "LogLevel=1\n", true},
      {"LogLevel=0\n", "LogLevel=1\n", false},
  };
  struct Restore {
    ~Restore() { SetManagerErrorFiles("", 0, 0); }
  } restore;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.refedit) + "|" + c.config);
    const std::string stack = "level" + std::to_string(++n) + ".stk";
    std::ofstream(ini_) << "[REFEDIT]\nServer=" << kServer << "\nClient=MAN1\nStackFile=" << stack << "\n"
                        << c.refedit << "[Config]\n"
                        << c.config;
    {
      TfmEnter login({"vq7man", ini_}, steps_);
      ASSERT_TRUE(login.CreatedOk());
      ProcessErrorDescr(detail, {TVarRec(stack)});
      ProcessErrorDescr(error, {TVarRec(stack)});
    }
    SetManagerErrorFiles("", 0, 0);  // writes out what is queued
    std::ifstream in(temp_.File(stack));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("error line " + stack), std::string::npos) << log;
    EXPECT_EQ(log.find("detail line " + stack) != std::string::npos, c.details) << log;
  }
}

// Ping answers in an information box; a server that does not answer is an
// error, in an error box. "Disconnected" shows in the menu bar's corner when
// the status bar is hidden, and the status bar is shown unless the ini says not.
// A server that stops: the loss of its connection makes the frame
// disconnected at once, before the watcher's next look (the clock stands).
TEST_F(FrameTest, ALostServerConnectionShowsAtOnce) {
  TfmMain frame;
  frame.show();
  frame.StartWatching(true);
  ASSERT_EQ(frame.Ping(), "Ok") << "the station talks to the server";
  ASSERT_EQ(frame.StatusLabel()->text().toStdString(), "Connected");
  StopServer();
  EXPECT_TRUE(RunLoopWithin([&] { return frame.StatusLabel()->text() == "Disconnected"; }, 10000));
  EXPECT_TRUE(ManagerDisconnected());
  EXPECT_FALSE(frame.Model().Connected());
  frame.StopWatching();
}

// The about box's link is a setting of the manager's ini, the product's own
// address when the key is missing.
TEST_F(FrameTest, TheAboutBoxLinksToTheAddressOfTheIni) {
  for (const std::string& address : {std::string(), std::string("https://support.example/manager")}) {
    SCOPED_TRACE(address);
    std::ofstream(ini_, std::ios::trunc) << "[REFEDIT]\nServer=" << kServer << "\nClient=MAN1\n"
                                         << (address.empty() ? "" : "ProductWebAddress=" + address + "\n");
    TfmEnter login({"vq7man", ini_}, steps_);
    ASSERT_TRUE(login.CreatedOk());
    TfmMain frame([] { return true; });
    EXPECT_EQ(frame.AboutContext().WebAddress, address.empty() ? std::string(kProductWebAddress) : address);
  }
}

TEST_F(FrameTest, PingFailureIsAnErrorAndTheStateIsAlwaysInSight) {
  bool reachable = true;
  TfmMain frame([&] { return reachable; });
  frame.show();
  FormAnswerer ok([](TvqMessageForm& box) { box.Button(0)->click(); });
  frame.PingServer();
  reachable = false;
  frame.PingServer();
  ASSERT_EQ(ok.captions.size(), 2u);
  EXPECT_EQ(ok.texts[0], "Ok");
  EXPECT_EQ(ok.captions[0], DlgTypeCaption(mtInformation));
  EXPECT_EQ(ok.texts[1], "Error");
  EXPECT_EQ(ok.captions[1], DlgTypeCaption(mtError));

  EXPECT_TRUE(TLoginSettings{}.ShowStatusBar) << "the status bar is shown by default";
  frame.StartWatching(false);
  EXPECT_FALSE(frame.statusBar()->isVisible());
  ASSERT_TRUE(frame.MenuStatusLabel()->isVisible());
  EXPECT_EQ(frame.MenuStatusLabel()->text().toStdString(), "Connected");
  EXPECT_FALSE(frame.ConnectAction()->isVisible()) << "the state is no menu entry";
  NextWatcherPeriod();
  RunLoopUntil([&] { return frame.MenuStatusLabel()->text() == "Disconnected"; });
  uitest::SaveScreenshot(frame, "main_frame_disconnected_no_status_bar");
  frame.StopWatching();
}

// Without a report server the login warns, unless the installation says it
// has no reporting (the demo's manager ini does).
TEST_F(FrameTest, TheReportServerWarningIsLeftOutWhereThereIsNoReporting) {
  StartBaseReferenceManager(false, "MAN1");  // no collections: no report server
  struct Restore {
    ~Restore() {
      StopBaseReferenceManager();
      LoadManagerIni(TMemIniFile(""), kServer);
    }
  } restore;
  for (const bool reporting : {true, false}) {
    SCOPED_TRACE(reporting);
    TMemIniFile ini("");
    ini.WriteBool("REFEDIT", "Reporting", reporting);
    LoadManagerIni(ini, kServer);
    FormAnswerer ok([](TvqMessageForm& box) { box.Button(0)->click(); });
    PrepareManagerAfterLoad();
    ASSERT_EQ(ok.texts.size(), reporting ? 1u : 0u);
    if (reporting) {
      EXPECT_TRUE(ok.texts[0].startsWith("Can not find active report server"));
    }
  }
}

TEST_F(FrameTest, AutoLoginWaitsForTheImageListsAndTheServerListKeepsTheTypedOneFirst) {
  std::ofstream(ini_, std::ios::app) << "AutoLogin=1\nCustomServers=1\n[CustomSettings]\nCustomServer00=OTHER\n";
  TfmEnter login({"vq7man", ini_}, steps_);
  EXPECT_FALSE(login.AccountEdit()->isEnabled());
  EXPECT_FALSE(login.PasswordEdit()->isEnabled());
  EXPECT_TRUE(login.Controller().OkEnabled()) << "auto login needs no password";
  ASSERT_FALSE(login.ServerBox()->isHidden());
  login.ServerBox()->setCurrentText(kServer);
  login.Controller().SetReady(false);
  QCoreApplication::sendEvent(&login, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1025)));
  EXPECT_EQ(login.result(), kLoginResultOk);
  TMemIniFile ini(ini_);
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer00", ""), kServer);
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer01", ""), "OTHER");
}

TEST_F(FrameTest, MenuItemsFollowTheUsersRightsAndModalForms) {
  PrivilegeHook.Set([](std::int32_t n) { return n == 5; });
  CollectionViewableHook.Set([](std::int32_t refNo) { return refNo == 19; });
  TfmMain frame;
  auto* refs = new QMenu("References", &frame);
  QAction* allowed = refs->addAction("Price types");
  allowed->setData((5u << 16) | 19);
  QAction* noPrivilege = refs->addAction("Taxes");
  noPrivilege->setData((6u << 16) | 19);
  QAction* noView = refs->addAction("Menu");
  noView->setData((5u << 16) | 20);
  QAction* free = refs->addAction("About references");
  frame.MergeMenu(refs);
  const auto actions = frame.menuBar()->actions();
  EXPECT_EQ(actions.indexOf(refs->menuAction()), actions.indexOf(frame.ConnectAction()) + 1);
  frame.ApplyMenuRights();
  EXPECT_TRUE(allowed->isEnabled());
  EXPECT_FALSE(noPrivilege->isEnabled());
  EXPECT_FALSE(noView->isEnabled());
  EXPECT_TRUE(noView->isVisible());
  EXPECT_TRUE(free->isEnabled());
  // System parameter 84 hides what the user may not use.
  StartBaseReferenceManager(false, "MAN1");
  RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
  auto* params = new TParameters;
  params->SetName("PARAMETERS");
  params->MarkLoaded();
  static_cast<TParameter*>(params->CreateItem(84))->FShortValue = 1;
  frame.ApplyMenuRights();
  EXPECT_FALSE(noView->isVisible());
  EXPECT_TRUE(allowed->isVisible());

  frame.show();
  QDialog modal(&frame);
  modal.setModal(true);
  modal.show();
  for (QAction* a : frame.menuBar()->actions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  modal.hide();
  EXPECT_TRUE(frame.menuBar()->findChild<QMenu*>("bsiHelp")->menuAction()->isEnabled());
}

TEST_F(FrameTest, OpenMdiWindowReusesByCountAndTracesItsBlocks) {
  TfmMain frame;
  frame.show();
  TfmViewDebugConsole console(nullptr, [] { return std::string("12:00:00"); });
  QDialog modal(&frame);
  modal.setModal(true);
  modal.show();
  auto* first = frame.openMdiWindow<TfmTestEditor>(1);
  EXPECT_FALSE(modal.isVisible()) << "opening an editor cancels the modal dialog";
  EXPECT_EQ(modal.result(), QDialog::Rejected);
  EXPECT_EQ(frame.openMdiWindow<TfmTestEditor>(1), first);
  EXPECT_EQ(first->WindowNumber, 1);
  std::vector<TfmTestEditor*> opened{first};
  for (int i = 0; i < 3; ++i) opened.push_back(frame.openMdiWindow<TfmTestEditor>(0));
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 4);
  EXPECT_NE(opened[3], opened[2]);
  EXPECT_EQ(opened[3]->WindowNumber, 4);
  EXPECT_EQ(frame.openMdiWindow<TfmTestEditor>(0), opened[3]) << "the fourth is reused";
  EXPECT_NE(frame.openMdiWindow<TfmOtherEditor>(1), nullptr);
  EXPECT_NE(frame.openMdiWindow<TfmTestEditor>(-1), opened[0]) << "below 1 always opens";
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 6);

  const auto& lines = console.Log().Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[12:00:00] -> TfmMain.openMdiWindow (TfmTestEditor)");
  EXPECT_EQ(lines[1], "[12:00:00]  -> TfmMain.openMdiWindow, fsMDIChild (TfmTestEditor)");
  EXPECT_EQ(lines[2], "[12:00:00]  <- TfmMain.openMdiWindow, fsMDIChild (TfmTestEditor) (0.00 s)");
  EXPECT_EQ(lines[3], "[12:00:00] <- TfmMain.openMdiWindow (TfmTestEditor) (0.00 s)");
  EXPECT_EQ(console.Memo()->toPlainText().count('\n') + 1, static_cast<int>(lines.size()));
  uitest::SaveScreenshot(frame, "main_frame_editors");
}

TEST_F(FrameTest, CtrlF4ClosesTheActiveEditorOnly) {
  TfmMain frame;
  frame.show();
  frame.activateWindow();
  auto* first = frame.openMdiWindow<TfmTestEditor>(0);
  auto* second = frame.openMdiWindow<TfmTestEditor>(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 2);
  frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
  QTest::keyClick(frame.MdiArea()->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame.MdiArea()->subWindowList().front()->widget(), first);
}

class DebugConsoleTest : public uitest::GuiFixture {};

TEST_F(DebugConsoleTest, BlocksIndentTimeAndStopAtTheLimit) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TDebugConsoleLog log([] { return std::string("09:30:00"); });
  log.logDebugDone();
  EXPECT_TRUE(log.Lines().empty()) << "closing without a block writes nothing";
  log.logDebugInit("%s.openMdiWindow (%s)", {TVarRec("TfmMain"), TVarRec("TfmTaxes")});
  log.logDebug("value %d", {TVarRec(7)});
  clock.Advance(1250);
  log.logDebugDone();
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"[09:30:00] -> TfmMain.openMdiWindow (TfmTaxes)", "[09:30:00] value 7",
                                      "[09:30:00] <- TfmMain.openMdiWindow (TfmTaxes) (1.25 s)"}));
  for (int i = 0; i < TDebugConsoleLog::kMaxBlocks; ++i) log.logDebugInit("b", {});
  try {
    log.logDebugInit("b", {});
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("TfmViewDebugConsole.logDebugInit: unable to process more than 1024 call"),
              std::string::npos);
  }
  EXPECT_EQ(log.OpenBlocks(), TDebugConsoleLog::kMaxBlocks);
}

TEST_F(DebugConsoleTest, AClosedConsoleWritesNowhere) {
  {
    TfmViewDebugConsole console;
    EXPECT_EQ(&DebugConsole(), &console.Log());
    TDebugBlock block("x", {});
    EXPECT_EQ(console.Log().OpenBlocks(), 1);
  }
  EXPECT_NO_THROW({
    TDebugBlock block("after %s", {TVarRec("close")});
    DebugConsole().logDebug("y", {});
  });
}

}  // namespace
}  // namespace vq::shelltest

#include "frame_test.moc"

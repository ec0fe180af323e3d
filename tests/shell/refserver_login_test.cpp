// The manager's login against the real reference server: vq7refserv
// --init-demo makes a data folder in a temporary folder, vq7refserv runs on
// it as a child process on loopback, and the shell's own calls log in with
// the password the demo printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <QImage>
#include <QListWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "core/values/varrecut.h"
#include "dbsync/webdav_peer.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/workmodules.h"
#include "inspector/base/objinspector.h"
#include "inspector/links/linkprop.h"
#include "kernel/net_support.h"
#include "refedit/forms/refforms.h"
#include "refedit/tools/sysinfo.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditview.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "refload/reftable.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/clock.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "shell/frame/loginform.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/program.h"
#include "shell/frame/shellhooks.h"
#include "shell/hooks/editoranswers.h"
#include "shell/menus/refmenu.h"
#include "shell/menus/refmenuview.h"
#include "shell_fixture.h"
#include "support/childprocess.h"
#include "support/scriptedcontext.h"
#include "support/serverprocess.h"
#include "support/tempfolder.h"
#include "ui/about.h"
#include "ui/languageevent.h"
#include "ui/loginedit.h"
#include "ui/password.h"
#include "ui/propstore.h"
#include "ui/threadstatus.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq::shelltest {
namespace {

using test::TServerProcess;

constexpr const char* kDemoServer = "VQ7SRV";

class RefServerLogin : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    const std::string demo = temp_.File("demo");
    password_ = test::InitDemoFolder(VQ7REFSERV_PATH, demo, initOutput_);
    ASSERT_FALSE(password_.empty()) << initOutput_;

    serverIni_ = demo + "/vq7refserv.ini";
    server_ = std::make_unique<TServerProcess>(serverIni_);
    const std::string first = server_->FirstLine();
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    port_ = first.substr(5);
    TMemIniFile ini(serverIni_);
    credential_ = ini.ReadString("Network", "Credential", "");
    manager_ = std::make_unique<TNetKernel>(test::Station("MAN1", credential_));
    manager_->SetServerAddress(kDemoServer, "127.0.0.1:" + port_);
    manager_->Start();
    SetNetKernel(manager_.get());
    ClearFailedDownloads();
  }
  void TearDown() override {
    if (manager_) {
      TBatonRelease release;
      manager_->Stop();
    }
    SetNetKernel(nullptr);
    ClearFailedDownloads();
    server_.reset();
  }

  // Starts the server again on the port it had, as a restarted server with a
  // fixed port would come back.
  void RestartServer() {
    TMemIniFile ini(serverIni_);
    ini.WriteString("Network", "ListenPort", port_);
    ini.UpdateFile();
    server_ = std::make_unique<TServerProcess>(serverIni_);
    ASSERT_EQ(server_->FirstLine(), "PORT " + port_);
  }

  // The inner error code of a refused call.
  static int RefusedCode(const std::function<void()>& call) {
    try {
      call();
    } catch (const ERPCRunCdeclException& e) {
      return e.InnerCode ? e.InnerCode : e.Code;
    } catch (const Exception&) {
      return -2;
    }
    return 0;
  }

  std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::TTempFolder temp_{"vqrefsrvlogin"};
  std::string initOutput_, password_, credential_, serverIni_, port_;
  std::unique_ptr<TServerProcess> server_;
  std::unique_ptr<TNetKernel> manager_;
};

TEST_F(RefServerLogin, TheDemoAdministratorLogsInAndKeepsItsSettingsFilesOnTheServer) {
  // The password is printed once and kept only as its salted digest.
  const std::string users = ReadFile(temp_.File("demo/data/users.ini"));
  EXPECT_EQ(users.find(password_), std::string::npos);
  EXPECT_EQ(users.find(StoredPasswordDigest(1, password_)), std::string::npos) << users;
  EXPECT_NE(users.find("Digest=SCRAM-SHA-256$100000$"), std::string::npos) << users;
  EXPECT_EQ(ReadFile(temp_.File("demo/vq7refserv.ini")).find(password_), std::string::npos);

  // Nothing is served before the login.
  TManUserInfo record;
  EXPECT_NE(RefusedCode([&] { RefreshUserInfo(kDemoServer, record); }), 0);

  DoUserLogin(kDemoServer, "admin", password_, record, 20000);
  EXPECT_EQ(record.FIdent, 1);
  EXPECT_EQ(record.FName, "Admin");
  EXPECT_TRUE(record.GetPrivileges()->Contains(5));
  TManUserInfo again;
  RefreshUserInfo(kDemoServer, again);
  EXPECT_EQ(again.FIdent, 1);

  // user.ini and tmpl.ini go up at exit and come back at the next login; a
  // file never written comes back empty.
  const std::string user = temp_.File("user.ini"), tmpl = temp_.File("tmpl.ini"), dflt = temp_.File("dflt.ini");
  std::ofstream(user) << "[REFEDIT]\nLastForm=Menu\n";
  std::ofstream(tmpl) << "[Templates]\nA=1\n";
  UploadUserIni(kDemoServer, 1, user);
  UploadTmplIni(kDemoServer, tmpl);
  std::filesystem::remove(user);
  std::filesystem::remove(tmpl);
  DownloadUserIni(kDemoServer, 1, user);
  DownloadTmplIni(kDemoServer, tmpl);
  DownloadDfltIni(kDemoServer, dflt);
  EXPECT_EQ(ReadFile(user), "[REFEDIT]\nLastForm=Menu\n");
  EXPECT_EQ(ReadFile(tmpl), "[Templates]\nA=1\n");
  EXPECT_TRUE(std::filesystem::exists(dflt));
  EXPECT_EQ(ReadFile(dflt), "");

  // The password dialog's call: proven by the current password, it changes
  // the user's own; the next login takes the new one only.
  EXPECT_THROW(SetEmployeePasswordOnServer(kDemoServer, "not-the-password", "n3w-Secret"), EBaseReferentException);
  SetEmployeePasswordOnServer(kDemoServer, password_, "n3w-Secret");
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "admin", password_, record, 20000); }), 5102);
  DoUserLogin(kDemoServer, "admin", "n3w-Secret", record, 20000);
  EXPECT_EQ(record.FIdent, 1);
}

// At exit only the settings files this login fetched go back: an old local
// user.ini or tmpl.ini never replaces the user's copy on the server.
TEST_F(RefServerLogin, OnlyTheSettingsFilesThisLoginFetchedGoBack) {
  ShellState().ServerName = kDemoServer;
  TManUserInfo record;
  DoUserLogin(kDemoServer, "admin", password_, record, 20000);
  const std::filesystem::path was = std::filesystem::current_path();
  const std::int32_t ident = CurrentManUser().FIdent;
  ScopeExit restore([&] {
    std::filesystem::current_path(was);
    CurrentManUser().FIdent = ident;
  });
  CurrentManUser().FIdent = record.FIdent;
  std::filesystem::current_path(temp_.Path());
  auto write = [](const char* name, const std::string& text) { std::ofstream(name, std::ios::trunc) << text; };
  auto serverCopies = [&] {
    std::filesystem::remove("user.ini");
    std::filesystem::remove("tmpl.ini");
    DownloadUserIni(kDemoServer, record.FIdent, "user.ini");
    DownloadTmplIni(kDemoServer, "tmpl.ini");
    return ReadFile("user.ini") + "|" + ReadFile("tmpl.ini");
  };
  const std::string user = "[REFEDIT]\nLastForm=Menu\n", tmpl = "[TEMPLATENAMES]\nServer=1\n";
  write("user.ini", user);
  write("tmpl.ini", tmpl);
  UploadUserIni(kDemoServer, record.FIdent, "user.ini");
  UploadTmplIni(kDemoServer, "tmpl.ini");

  write("user.ini", "[REFEDIT]\nLastForm=Stale\n");
  write("tmpl.ini", "[TEMPLATENAMES]\nStale=1\n");
  SendServerSettingsFiles();
  EXPECT_EQ(serverCopies(), user + "|" + tmpl);

  ClearFailedDownloads();
  FetchServerSettingsFiles();
  EXPECT_EQ(ReadFile("user.ini"), user);
  EXPECT_EQ(ReadFile("tmpl.ini"), tmpl);
  EXPECT_TRUE(std::filesystem::exists("dflt.ini"));
  write("user.ini", user + "Width=640\n");
  write("tmpl.ini", tmpl + "Mine=2\n");
  SendServerSettingsFiles();
  EXPECT_EQ(serverCopies(), user + "Width=640\n|" + tmpl + "Mine=2\n");
}

// The password dialog of the manager's start-up, as the main frame opens it
// for the logged-in user: the current password in the code field, the new
// one twice; the server takes it and the next login needs it.
TEST_F(RefServerLogin, AUserChangesTheOwnPasswordThroughTheDialogAndLogsInWithIt) {
  InitManagerHooks();
  ShellState().ServerName = kDemoServer;
  TManUserInfo record;
  DoUserLogin(kDemoServer, "Admin", password_, record, 20000);
  TVQ7LoginInfoUpdateHelper helper;
  TLoginEditModel model;
  model.Mode = 1;
  model.UserName = "Admin";
  model.Helper = &helper;
  model.Show();
  model.CodeChanged(password_, true);
  model.Pass1Changed("n3w-Secret", true);
  model.Pass2Changed("n3w-Secret", true);
  std::vector<std::string> errors;
  EXPECT_TRUE(model.Ok([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  }));
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "Admin", password_, record, 20000); }), 5102);
  DoUserLogin(kDemoServer, "Admin", "n3w-Secret", record, 20000);
  EXPECT_EQ(record.FIdent, 1);
}

TEST_F(RefServerLogin, AWrongPasswordAnUnknownUserAndAnOldClientAreRefused) {
  // Each refusal in a row is answered later than the one before (200 ms
  // doubling, against guessing); a login before each starts the count again,
  // so the refusals here cost 200 ms each instead of 6 s together.
  const auto loggedIn = [&] {
    TManUserInfo admin;
    DoUserLogin(kDemoServer, "Admin", password_, admin, 20000);
    ASSERT_EQ(admin.FIdent, 1);
  };
  TManUserInfo record;
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "Admin", password_ + "x", record, 20000); }), 5102);
  loggedIn();
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "Nobody", password_, record, 20000); }), 5102);
  EXPECT_EQ(record.FIdent, 0);
  // The login call itself: a proof answers one challenge of this connection,
  // once; the password in its place proves nothing.
  auto login = [&](const std::string& version, const std::string& proof) {
    TRPCResults results;
    RPCExecChecked(kDemoServer, kRefDoUserLogin,
                   {TVarRec("Admin"), TVarRec(proof), TVarRec(1), TVarRec(version), TVarRec(0), TVarRec(0),
                    TVarRec(std::string()), TVarRec(20000)},
                   results, 25000);
  };
  auto challenge = [&] { return FetchLoginChallenge(kDemoServer, "Admin", 20000); };
  std::string proof;
  struct Case {
    const char* what;
    std::function<std::string()> prepare;
    const char* version;
    int code;
  } cases[] = {
      {"the password itself",
       [&] {
         challenge();
         return password_;
       },
       "7.6.5.459", 5102},
      {"another password's proof", [&] { return LoginProof("Admin", "other", challenge()); }, "7.6.5.459", 5102},
      {"no challenge asked", [&] { return proof; }, "7.6.5.459", 5102},
      {"an old client", [&] { return LoginProof("Admin", password_, challenge()); }, "7.6.2.99", 5110},
      {"the right proof", [&] { return proof = LoginProof("Admin", password_, challenge()); }, "7.6.3.0", 0},
      {"the same proof again",
       [&] {
         challenge();
         return proof;
       },
       "7.6.3.0", 5102},
  };
  for (const Case& c : cases) {
    loggedIn();
    const std::string sent = c.prepare();
    EXPECT_EQ(RefusedCode([&] { login(c.version, sent); }), c.code) << c.what;
  }
  // The server's log keeps neither the password nor its digests.
  server_.reset();
  const std::string log = ReadFile(temp_.File("demo/vq7refserv.log"));
  EXPECT_EQ(log.find(password_), std::string::npos) << log;
  EXPECT_EQ(log.find(LoginDigest("Admin", password_)), std::string::npos) << log;
  EXPECT_EQ(log.find(proof), std::string::npos) << log;
}

// A data folder from before the salted digests: the old MD5 form still logs
// in, and the login replaces it with the salted form, which logs in next time.
TEST_F(RefServerLogin, AnOldUnsaltedDigestLogsInAndIsReplacedByASaltedOne) {
  const std::string file = temp_.File("demo/data/users.ini");
  {
    TMemIniFile users(file);
    users.WriteString("User1", "Digest", StoredPasswordDigest(1, password_));
    users.UpdateFile();
  }
  TManUserInfo record;
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "Admin", password_ + "x", record, 20000); }), 5102);
  EXPECT_EQ(TMemIniFile(file).ReadString("User1", "Digest", ""), StoredPasswordDigest(1, password_))
      << "a refused login changes nothing";
  DoUserLogin(kDemoServer, "Admin", password_, record, 20000);
  EXPECT_EQ(record.FIdent, 1);
  const std::string salted = TMemIniFile(file).ReadString("User1", "Digest", "");
  std::string salt, key;
  int32_t rounds = 0;
  ASSERT_TRUE(ParseSaltedStoredPassword(salted, salt, rounds, key)) << salted;
  EXPECT_EQ(rounds, kStoredPasswordRounds);
  TManUserInfo again;
  DoUserLogin(kDemoServer, "Admin", password_, again, 20000);
  EXPECT_EQ(again.FIdent, 1);
  EXPECT_EQ(TMemIniFile(file).ReadString("User1", "Digest", ""), salted) << "the salted form stays";
}

// The login's steps create every collection of the creation table, bound to
// the server, and load them all with the progress reaching the count.
TEST_F(RefServerLogin, AfterTheLoginEveryCollectionIsCreatedAndLoadedFromTheServer) {
  InitManagerHooks();
  ShellState().ServerName = kDemoServer;
  TManUserInfo record;
  const TLoginSteps steps = ManagerLoginSteps();
  steps.Login("Admin", password_, record);
  ASSERT_EQ(record.FIdent, 1);
  struct Cleanup {
    ~Cleanup() {
      CloseLoginSession();
      ResetReferenceLoader();
    }
  } cleanup;
  steps.LocalDBPrepared();
  int lastStep = 0, lastCount = 0;
  steps.ReferenceLoader([&](int step, int count) {
    EXPECT_EQ(step, lastStep + 1);
    lastStep = step;
    lastCount = count;
    return true;
  });
  EXPECT_EQ(lastCount, static_cast<int>(RefLoadOrder().size()));
  EXPECT_EQ(lastStep, lastCount) << "the progress reached 100%";
  int created = 0;
  for (const TRefCreationEntry& row : RefCreationTable()) {
    if (row.IsLeafOnly()) continue;
    TReferentCollection* c = CollectionByRefNo(row.RefNo);
    if (!c) {
      ADD_FAILURE() << row.TableName << " (" << row.RefNo << ") was not created";
      continue;
    }
    ++created;
    EXPECT_EQ(c->GetNameText(), row.TableName);
    ASSERT_NE(c->GetSynchronizerObject(), nullptr) << row.TableName;
    EXPECT_EQ(c->GetSynchronizerObject()->GetServerName(), kDemoServer) << row.TableName;
  }
  EXPECT_EQ(created, RefCreationCollectionCount());
  EXPECT_TRUE(ShellState().AllReferencesLoaded);
  // Every collection is loaded from the server: leaf collections outside
  // the load order arrive with their classifier (the demo's dishes and the
  // tables under their halls), the two shift collections it leaves out
  // after it.
  for (const TRefCreationEntry& row : RefCreationTable()) {
    if (TReferentCollection* c = CollectionByRefNo(row.RefNo)) {
      EXPECT_TRUE(c->IsLoaded() && c->IsLoadedFromServer()) << row.TableName;
    }
  }
  const struct {
    int16_t RefNo;
    int32_t Items;
  } kDemoLeaves[] = {{10, 320}, {55, 40}};
  for (const auto& leaf : kDemoLeaves) {
    TReferentCollection* c = CollectionByRefNo(leaf.RefNo);
    ASSERT_NE(c, nullptr) << leaf.RefNo;
    int32_t items = 0;  // a tree's root (ident 0) is no demo item
    for (int32_t i = 0; i < c->GetCount(); ++i) items += c->GetItem(i)->GetIdent() != 0;
    EXPECT_EQ(items, leaf.Items) << c->GetNameText();
  }
  // A dish hangs under its category in the categories' tree.
  auto* categories = dynamic_cast<TClassifier*>(CollectionByRefNo(13));
  ASSERT_NE(categories, nullptr);
  auto* dish = CollectionByRefNo(10)->Find(1);
  ASSERT_NE(dish, nullptr);
  TClassifierItem* category = categories->GetParentItem(dish);
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->GetIdent(), 1);
  // The work-module client started with the collections: a changed station
  // is posted to every form.
  std::vector<std::pair<int32_t, int32_t>> posted;
  PostToAllFormsHook.Set([&](int32_t message, int32_t ident) { posted.emplace_back(message, ident); });
  CollectionByRefNo(71)->NotifyAfter(3, nullptr, 0, nullptr, 0, nUpdated);
  PostToAllFormsHook.Reset();
  EXPECT_EQ(posted, (std::vector<std::pair<int32_t, int32_t>>{{kCashStationChanged, 3}}));
}

namespace {
// The manager's login steps on the fixture's station, which runs already.
TLoginSteps StepsOnFixtureStation() {
  TLoginSteps steps = ManagerLoginSteps();
  steps.NetKernelInit = nullptr;
  return steps;
}
}  // namespace

// What a manager does first, through the windows: types the password into
// the login dialog, watches every collection load, and works in the main
// frame, which follows the server going away.
TEST_F(RefServerLogin, TheLoginDialogLoadsEveryCollectionAndTheFrameFollowsTheServer) {
  InitManagerHooks();
  std::vector<std::string> errors;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&ShowShellError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  struct Cleanup {
    const std::string savedStoreFolder = StoreBaseFolder();
    ~Cleanup() {
      SetManagerErrorFiles("", 0, 0);
      FlushSharedIniImage();
      SetStoreBaseFolder(savedStoreFolder);
      CloseLoginSession();
      ResetReferenceLoader();
      ServerReloginHook.Reset();
      ShellState().LoginSucceeded = false;
    }
  } cleanup;
  SetStoreBaseFolder(temp_.Path());
  const std::string ini = temp_.File("vq7man.ini");
  std::ofstream(ini) << "[REFEDIT]\nServer=" << kDemoServer << "\nClient=MAN1\nUserName=Admin\n";

  // The login lasts as long as its connection: the steps count the logins,
  // to see a new connection log in again.
  int logins = 0, refused = 0;
  TLoginSteps steps = StepsOnFixtureStation();
  steps.Login = [&](const std::string& user, const std::string& password, TManUserInfo& record) {
    ++logins;
    ScopeFail count([&] { ++refused; });
    DoUserLogin(kDemoServer, user, password, record, 20000);
  };
  TfmEnter login({"vq7man", ini}, steps);
  ASSERT_TRUE(login.CreatedOk()) << (errors.empty() ? "" : errors.front());
  int loadedMax = 0, loadedValue = 0;
  login.Controller().Steps().Preparation = [&] {
    loadedMax = login.ProgressBar()->maximum();
    loadedValue = login.ProgressBar()->value();
  };
  login.show();
  // The image lists load on a task of their own; the login waits for them.
  RunLoopUntil([&] { return login.Controller().Ready(); });
  ASSERT_TRUE(login.Controller().Ready());
  login.AccountEdit()->setText("");
  QTest::keyClicks(login.AccountEdit(), "Admin");
  QTest::keyClicks(login.PasswordEdit(), QString::fromStdString(password_));
  QTest::mouseClick(login.OkButton(), Qt::LeftButton);
  ASSERT_EQ(login.result(), kLoginResultOk) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(loadedMax, static_cast<int>(RefLoadOrder().size()));
  EXPECT_EQ(loadedValue, loadedMax) << "the progress reached 100%";
  EXPECT_TRUE(AllReferencesLoaded);
  EXPECT_NE(CollectionByRefNo(10), nullptr) << "MENUITEMS";
  EXPECT_EQ(CurrentManUser().FIdent, 1);

  ManualClock clock;
  ScopedClock scoped(clock);
  auto nextWatcherPeriod = [&] {
    {
      TBatonRelease release;
      clock.WaitForTimedWaiters(1);
    }
    clock.Advance(kWatcherPeriodMs);
  };
  TfmMain frame;
  frame.resize(900, 600);
  frame.show();
  frame.StartWatching(true);
  EXPECT_EQ(frame.StatusLabel()->text().toStdString(), "Connected");
  uitest::SaveScreenshot(frame, "main_frame_loaded");

  std::vector<TReferentCollection*> followers;
  for (int i = 0; i < AllReferences()->Count(); ++i) {
    TReferentCollection* c = AllReferences()->GetCollection(i);
    if (c->GetSyncMode() == TReferentCollection::smEvents && c->IsLoadedFromServer()) followers.push_back(c);
  }
  ASSERT_GT(followers.size(), 100u);
  server_.reset();
  RunLoopUntil([&] { return !manager_->IsConnected(kDemoServer); });
  nextWatcherPeriod();
  RunLoopUntil([&] { return frame.StatusLabel()->text() == "Disconnected"; });
  // The collections that followed the server's events stop until it is back.
  auto following = [&](const std::vector<TReferentCollection*>& collections) {
    int count = 0;
    for (TReferentCollection* c : collections) count += c->IsLoadedFromServer() ? 1 : 0;
    return count;
  };
  RunLoopUntil([&] { return following(followers) == 0; });
  EXPECT_EQ(following(followers), 0);

  // The server comes back on the same port; the reconnection resynchronises
  // the collections on the reference manager's task, which the shutdown at
  // the end of the test must stop before closing them.
  // The login lasted as long as the old connection: the new one logs in
  // again before it synchronises, and the data calls work on it.
  logins = 0;
  RestartServer();
  nextWatcherPeriod();
  RunLoopUntil([&] { return frame.StatusLabel()->text() == "Connected"; });
  RunLoopUntil([&] { return following(followers) == int(followers.size()); });
  EXPECT_EQ(following(followers), int(followers.size())) << "every collection follows the server again";
  EXPECT_GE(logins, 1);
  EXPECT_EQ(refused, 0);
  TManUserInfo refreshed;
  RefreshUserInfo(kDemoServer, refreshed);
  EXPECT_EQ(refreshed.FIdent, 1);
  TRPCResults results;
  RPCExecChecked(kDemoServer, "RefReadRecord",
                 {TVarRec(CollectionByRefNo(10)->GetNameText()), TVarRec(1), TVarRec("MAN1")}, results, 20000);
  EXPECT_FALSE(VarRecToStr(results.at(0)).empty()) << "the item's data";
  frame.StopWatching();

  // The password changed on the server meanwhile: the re-login is refused,
  // and the station stays disconnected instead of working without a user.
  {
    TMemIniFile users(temp_.File("demo/data/users.ini"));
    users.WriteString("User1", "Digest", "changed");
    users.UpdateFile();
  }
  server_.reset();
  RunLoopUntil([&] { return !manager_->IsConnected(kDemoServer); });
  RestartServer();
  RunLoopUntil([&] { return refused > 0; }, 30000);
  EXPECT_EQ(refused, 1);
  RunLoopUntil([&] { return !manager_->IsConnected(kDemoServer); });
  EXPECT_FALSE(manager_->IsConnected(kDemoServer));
}

// A login tried again in the same form, after the first try loaded the
// collections and its preparation stopped it, on a second server chosen in
// the server box: that server's copy of the demo lacks the currency the first
// try wrote on the first server. The second try's collections are that
// server's only, bound to it, and the file cache (when on) is its own folder.
TEST_F(RefServerLogin, ALoginTriedAgainOnAnotherServerStartsFromEmptyCollections) {
  constexpr const char* kOtherServer = "VQ7SRVB";
  std::string output;
  const std::string otherDemo = temp_.File("demob");
  ASSERT_EQ(test::InitDemoFolder(VQ7REFSERV_PATH, otherDemo, output), password_) << output;
  {
    TMemIniFile ini(otherDemo + "/vq7refserv.ini");
    ini.WriteString("Network", "StationName", kOtherServer);
    ini.UpdateFile();
  }
  // The copy is another server's now: its publication folder no longer names the first as owner.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(otherDemo))
    if (entry.path().filename() == std::string("owner_") + kDemoServer + ".id") std::filesystem::remove(entry.path());
  TServerProcess other(otherDemo + "/vq7refserv.ini");
  const std::string otherFirst = other.FirstLine();
  ASSERT_EQ(otherFirst.rfind("PORT ", 0), 0u) << otherFirst;
  manager_->SetServerAddress(kOtherServer, "127.0.0.1:" + otherFirst.substr(5));

  InitManagerHooks();
  std::vector<std::string> errors;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&ShowShellError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  const std::string savedStoreFolder = StoreBaseFolder();
  auto endSession = [] {
    CloseLoginSession();
    ServerReloginHook.Reset();
    ShellState().LoginSucceeded = false;
  };
  ScopeExit cleanup([&] {
    SetManagerErrorFiles("", 0, 0);
    FlushSharedIniImage();
    SetStoreBaseFolder(savedStoreFolder);
    endSession();
  });
  SetStoreBaseFolder(temp_.Path());

  // The demo's currencies, and those each try wrote on the first server.
  int32_t demoCount = -1;
  std::vector<int32_t> written;
  const struct {
    const char* what;
    bool fileCache;
  } cases[] = {{"from the server", false}, {"through the file cache", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    const std::string ini = temp_.File(std::string("vq7man-") + (c.fileCache ? "cache" : "server") + ".ini");
    std::ofstream(ini) << "[REFEDIT]\nServer=" << kDemoServer
                       << "\nClient=MAN1\nUserName=Admin\nCustomServers=1\nCollFileCache=" << (c.fileCache ? 1 : 0)
                       << "\nCacheDataPath=" << temp_.File("cache")
                       << "/\n[CustomSettings]\nCustomServer00=" << kDemoServer << "\nCustomServer01=" << kOtherServer
                       << "\n";
    TfmEnter login({"vq7man", ini}, StepsOnFixtureStation());
    ASSERT_TRUE(login.CreatedOk()) << (errors.empty() ? "" : errors.front());
    login.Controller().Steps().Preparation = [&] {
      TReferentCollection* currencies = FindCollectionByName("CURRENCIES", false, true);
      if (demoCount < 0) demoCount = currencies->GetCount();
      SetRefTransactionActive(true);
      ScopeExit close([] { SetRefTransactionActive(false); });
      TReferentItem* item = currencies->CreateNewItem(0);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), "Only on the first server");
      item->Post();
      ASSERT_TRUE(GetRefTransactionManagerObject()->Commit());
      written.push_back(item->GetIdent());
      throw Exception("The preparation stops this login");
    };
    login.show();
    RunLoopUntil([&] { return login.Controller().Ready(); });
    ASSERT_FALSE(login.ServerBox()->isHidden());
    login.ServerBox()->setCurrentText(kDemoServer);
    login.AccountEdit()->setText("Admin");
    login.PasswordEdit()->setText(QString::fromStdString(password_));
    QTest::mouseClick(login.OkButton(), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The preparation stops this login"), std::string::npos) << errors[0];
    ASSERT_EQ(written.size(), &c - cases + 1u);
    ASSERT_NE(FindCollectionByName("CURRENCIES", false, true)->Find(written.back()), nullptr);

    std::string cacheRoot;
    login.Controller().Steps().Preparation = [&] { cacheRoot = RefLoader().CacheDataPath; };
    login.ServerBox()->setCurrentText(kOtherServer);
    QTest::mouseClick(login.OkButton(), Qt::LeftButton);
    ASSERT_EQ(login.result(), kLoginResultOk) << (errors.size() > 1 ? errors.back() : "");
    EXPECT_EQ(RefServerName, kOtherServer);
    TReferentCollection* currencies = FindCollectionByName("CURRENCIES", false, true);
    for (int32_t ident : written) EXPECT_EQ(currencies->Find(ident), nullptr) << "the first server's " << ident;
    EXPECT_EQ(currencies->GetCount(), demoCount);
    std::vector<std::string> boundElsewhere;
    for (int i = 0; i < AllReferences()->Count(); ++i) {
      TReferentCollection* collection = AllReferences()->GetCollection(i);
      const auto* sync = collection->GetSynchronizerObject();
      if (collection->IsServerSynchronised() && sync && !SameText(sync->GetServerName(), kOtherServer))
        boundElsewhere.push_back(collection->GetNameText());
    }
    EXPECT_TRUE(boundElsewhere.empty()) << boundElsewhere.front() << " and " << boundElsewhere.size() - 1 << " more";
    if (c.fileCache) {
      EXPECT_EQ(cacheRoot, temp_.File("cache") + "/" + kOtherServer + "/");
    }
    // The closed session steers no later login, which may read no ini file
    // of its own: that one loads from its server, not from this cache.
    endSession();
    EXPECT_FALSE(ManagerIniSettings().CollFileCache);
    EXPECT_FALSE(RefLoader().CollFileCache);
    EXPECT_FALSE(ShellState().AllReferencesLoaded);
  }
}

// A server that holds its connection but answers nothing (stopped with
// SIGSTOP) is not "Connected": the watcher's check asks it and gives up
// after its time-out; once the server runs again the frame follows.
// A manager with DB sync and an empty folder: the login dialog shows the
// database update (rendered to screenshots/login-dbsync.png), builds the
// copies from the server's backups and journals, reached through the
// server's own port, and loads the references from them.
TEST_F(RefServerLogin, TheLoginDialogUpdatesTheLocalCopiesAndLoadsFromThem) {
  InitManagerHooks();
  std::vector<std::string> errors;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&ShowShellError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  struct Cleanup {
    const std::string savedStoreFolder = StoreBaseFolder();
    ~Cleanup() {
      StopDBSyncSession();
      SetManagerErrorFiles("", 0, 0);
      FlushSharedIniImage();
      SetStoreBaseFolder(savedStoreFolder);
      CloseLoginSession();
      ResetReferenceLoader();
      ServerReloginHook.Reset();
      ShellState().LoginSucceeded = false;
    }
  } cleanup;
  SetStoreBaseFolder(temp_.Path());
  std::filesystem::create_directories(temp_.File("copies"));
  std::filesystem::create_directories("screenshots");
  const std::string ini = temp_.File("vq7man.ini");
  std::ofstream(ini) << "[REFEDIT]\nServer=" << kDemoServer
                     << "\nClient=MAN1\nUserName=Admin\nBasePath=" << temp_.File("copies")
                     << "/\n[DBSync]\nInputPath=" << temp_.File("in")
                     << "/\nReqSourceLoginInfo=MAN1:station-pass\nReqInterval=1\n";

  TfmEnter login({"vq7man", ini}, StepsOnFixtureStation());
  ASSERT_TRUE(login.CreatedOk()) << (errors.empty() ? "" : errors.front());
  // The frame's preparation after the load is not this test's.
  bool prepared = false;
  login.Controller().Steps().Preparation = [&] { prepared = true; };
  login.show();
  RunLoopUntil([&] { return login.Controller().Ready(); });
  ASSERT_TRUE(login.Controller().Ready());
  // Without lighttpd the server's relay answers 502: the download's error
  // reaches the form, which stays for another try.
  QTest::keyClicks(login.PasswordEdit(), QString::fromStdString(password_));
  QTest::mouseClick(login.OkButton(), Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("502"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("station-pass"), std::string::npos) << errors[0];
  EXPECT_FALSE(prepared);
  EXPECT_EQ(CurrentDBSyncSession(), nullptr);
  errors.clear();
  login.PasswordEdit()->clear();
  // lighttpd serves the demo server's publication; the server relays to it.
  const std::string demo = temp_.File("demo");
  test::TWebDAVPeer webdav(demo + "/data/DBSync/outgoing", demo + "/webdav", "MAN1:station-pass");
  // The steps show while the login lets the window draw.
  std::vector<std::string> steps;
  bool saved = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QLabel* label : login.findChildren<QLabel*>()) {
      const std::string text = label->text().toStdString();
      if (text.rfind("Updating database from ", 0) != 0 || !label->isVisible()) continue;
      if (steps.empty() || steps.back() != text) steps.push_back(text);
      if (!saved) saved = uitest::SaveScreenshot(login, "login-dbsync");
    }
  });
  watch.start();
  login.AccountEdit()->setText("");
  QTest::keyClicks(login.AccountEdit(), "Admin");
  QTest::keyClicks(login.PasswordEdit(), QString::fromStdString(password_));
  QTest::mouseClick(login.OkButton(), Qt::LeftButton);
  watch.stop();
  ASSERT_EQ(login.result(), kLoginResultOk) << (errors.empty() ? "" : errors.front());
  EXPECT_TRUE(prepared);
  EXPECT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "Updating database from folder");
  EXPECT_TRUE(saved);
  EXPECT_TRUE(QImage("screenshots/login-dbsync.png").width() > 0);
  // The references came from the copy, which the server's backup started.
  EXPECT_TRUE(AllReferencesLoaded);
  EXPECT_NE(CollectionByRefNo(10), nullptr) << "MENUITEMS";
  EXPECT_TRUE(std::filesystem::exists(temp_.File("copies") + "/refsdata.qdb"));
  EXPECT_FALSE(webdav.Ranges("/vq7api/v1/dbsync/vq7/Backups/").empty()) << webdav.AccessLog();
}

TEST_F(RefServerLogin, AStoppedServerTurnsTheWatcherToDisconnectedAndBack) {
  InitManagerHooks();
  ShellState().ServerName = kDemoServer;
  ASSERT_TRUE(RPCPing(kDemoServer));
  ManualClock clock;
  ScopedClock scoped(clock);
  auto advance = [&](int ms) {
    {
      TBatonRelease release;
      clock.WaitForTimedWaiters(1);
    }
    clock.Advance(ms);
  };
  TfmMain frame;
  frame.resize(900, 600);
  frame.show();
  frame.StartWatching(true);
  EXPECT_EQ(frame.StatusLabel()->text().toStdString(), "Connected");
  struct Resume {
    TServerProcess& server;
    ~Resume() { server.Signal(SIGCONT); }
  } resume{*server_};
  server_->Signal(SIGSTOP);
  // Other tasks of the logged-in station wait on the clock too, so a pending
  // waiter need not be the watcher's: step past its wait and its unanswered
  // check until it has seen the stopped server.
  const int step = std::max(kWatcherPeriodMs, kPingTimeout);
  for (int i = 0; i < 20 && !ManagerDisconnected(); ++i) advance(step);
  RunLoopUntil([&] { return frame.StatusLabel()->text() == "Disconnected"; });
  EXPECT_TRUE(ManagerDisconnected());
  EXPECT_TRUE(manager_->IsConnected(kDemoServer)) << "the connection itself stayed open";
  uitest::SaveScreenshot(frame, "main_frame_server_stopped");

  server_->Signal(SIGCONT);
  for (int i = 0; i < 20 && ManagerDisconnected(); ++i) advance(step);
  RunLoopUntil([&] { return frame.StatusLabel()->text() == "Connected"; });
  frame.StopWatching();
}

// The administrator's login through the dialog, as the program logs in:
// the reference menu set up on frame. The settings analysis the login shows
// is counted. Cleanup ends the login when the test ends.
struct TDialogLogin {
  // First: the login's dialogs and settings outlive its cleanup.
  test::TScriptedContext context;
  struct Cleanup {
    const std::string savedStoreFolder = StoreBaseFolder();
    ~Cleanup() {
      ClearEditorForms();
      RefEditFormForClassHook.Reset();
      RefChooseItemHook.Reset();
      FlushSharedIniImage();
      SetStoreBaseFolder(savedStoreFolder);
      CloseLoginSession();
      ResetReferenceLoader();
      ShellState().LoginSucceeded = false;
    }
  };
  std::unique_ptr<Cleanup> cleanup;
  int analysisShown = 0;
  TRefMenu* menu = nullptr;
};

void LoginThroughDialog(test::TTempFolder& temp, const std::string& password, TfmMain& frame, TDialogLogin& login,
                        const std::function<void(const std::function<bool()>&)>& runLoopUntil) {
  InitManagerHooks();
  login.cleanup = std::make_unique<TDialogLogin::Cleanup>();
  // The administrator holds privilege 102: the settings analysis ends the
  // login and shows what it found in the demo.
  login.context.Dialogs.OnModal(&ShowSysInfo, [&login](TfmSysInfo& form) {
    ++login.analysisShown;
    EXPECT_GT(form.Tree()->topLevelItemCount(), 0);
  });
  SetStoreBaseFolder(temp.Path());
  const std::string ini = temp.File("vq7man.ini");
  std::ofstream(ini) << "[REFEDIT]\nServer=" << kDemoServer << "\nClient=MAN1\nUserName=Admin\nReporting=0\n";
  const std::vector<std::string> args{"vq7man", ini};
  TfmEnter dialog(args, StepsOnFixtureStation());
  ASSERT_TRUE(dialog.CreatedOk());
  dialog.show();
  runLoopUntil([&] { return dialog.Controller().Ready(); });
  dialog.AccountEdit()->setText("");
  QTest::keyClicks(dialog.AccountEdit(), "Admin");
  QTest::keyClicks(dialog.PasswordEdit(), QString::fromStdString(password));
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  ASSERT_EQ(dialog.result(), kLoginResultOk);
  login.menu = SetUpReferenceMenu(frame, args, dialog.Controller().Settings());
  ASSERT_NE(login.menu, nullptr);
}

// The window of each enabled entry of the reference menus, opened from its
// entry in turn; each is handed to check, then closed. Entries that fail to
// open land in failed.
int OpenEveryEditor(TfmMain& frame, TRefMenu& menu, std::vector<std::string>& failed,
                    const std::function<void(const TRefFormRow& row, TRefFormWindow& window)>& check) {
  int opened = 0;
  for (const TRefFormRow& row : RefFormRows()) {
    const TRefMenuEntry* entry = nullptr;
    for (const TRefMenuEntry& e : RefMenuEntries())
      if (e.Kind == TRefMenuKind::Button && row.Name == std::string_view(e.Target)) entry = &e;
    if (entry == nullptr || !menu.Action(entry->Name)->isEnabled()) continue;
    try {
      menu.Trigger(*entry);
    } catch (const std::exception& e) {
      failed.push_back(std::string(row.Name) + ": " + e.what());
      continue;
    }
    TRefFormWindow* window = nullptr;
    for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
      if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == row.Name) window = w;
    if (window == nullptr) {
      failed.push_back(std::string(row.Name) + ": no window");
      continue;
    }
    check(row, *window);
    ++opened;
    frame.MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
  }
  return opened;
}

// The manager's own path: the login dialog, then the set-up the program
// makes after it; every editor form with a menu entry opens from it and
// shows its collection.
TEST_F(RefServerLogin, AfterTheLoginDialogEveryMenuEntryOpensItsForm) {
  // Declared first: the login ends after the frame has gone.
  TDialogLogin login;
  TfmMain frame;
  frame.resize(1000, 700);
  ASSERT_NO_FATAL_FAILURE(
      LoginThroughDialog(temp_, password_, frame, login, [this](const auto& done) { RunLoopUntil(done); }));
  EXPECT_EQ(login.analysisShown, 1);
  TRefMenu* menu = login.menu;
  frame.show();
  frame.UpdateMenuState();
  EXPECT_TRUE(menu->Model().State("bsReports")->Visible) << "the demo's sales reports";
  // The reference menus stand in their table's order on the menu bar.
  const std::vector<std::string> order{"bsMenu",    "bsPersonnel", "bsOrder",  "sbMoney",
                                       "sbOptions", "bsReports",   "bsService"};
  std::vector<std::string> merged;
  for (QAction* a : frame.menuBar()->actions())
    if (a->menu() && std::find(order.begin(), order.end(), a->menu()->objectName().toStdString()) != order.end())
      merged.push_back(a->menu()->objectName().toStdString());
  EXPECT_EQ(merged, order);
  QMenu* money = menu->Menu("sbMoney");
  ASSERT_NE(money, nullptr);
  money->popup(frame.mapToGlobal(QPoint(200, 30)));
  QCoreApplication::processEvents();
  uitest::SaveScreenshot(*money, "refmenu_after_login_dialog");
  money->hide();

  // The administrator's rights pass every entry; what is greyed for him is
  // greyed for another reason (a form not built, a system parameter).
  std::vector<std::string> refused;
  for (const TRefMenuEntry& e : RefMenuEntries())
    if (e.Kind == TRefMenuKind::Button && !MenuTagAllowed(e.Tag())) refused.push_back(e.Name);
  EXPECT_TRUE(refused.empty()) << refused.size() << " entries, the first " << refused.front();

  std::vector<std::string> failed;
  const int opened = OpenEveryEditor(frame, *menu, failed, [&](const TRefFormRow& row, TRefFormWindow& window) {
    bool shown = false;
    if (auto* c = ObjectAs<TReferentCollection>(window.Form().Classifier())) shown = c->GetRefID() == row.RefNo;
    for (const TvqTab& tab : window.Form().TabSet().List())
      shown = shown || (tab.Collection && tab.Collection->GetRefID() == row.RefNo);
    if (!shown) failed.push_back(std::string(row.Name) + ": not its collection");
  });
  EXPECT_TRUE(failed.empty()) << failed.front();
  EXPECT_GT(opened, 30);
}

// What a window over these objects must never show: the names of their
// classes, of their published properties and of their enumerations' values,
// wherever such a name reads as an identifier ("Name" is a word too).
void CollectInternalNames(TObject* object, std::set<std::string>& names) {
  for (TClass cls = object->ClassType(); cls != nullptr; cls = cls->ClassParent())
    if (LooksLikeIdentifier(cls->ClassName())) names.insert(cls->ClassName());
  for (const TPropInfo* prop : object->ClassType()->Properties()) {
    if (LooksLikeIdentifier(prop->Name)) names.insert(prop->Name);
    const TTypeInfo* type = prop->PropType;
    if (type != nullptr && type->Kind == tkSet) type = type->CompType;
    if (type == nullptr || type->Kind != tkEnumeration) continue;
    for (const std::string& value : type->Names())
      if (LooksLikeIdentifier(value)) names.insert(value);
  }
}

// The internal names among the words of a text a person reads.
std::vector<std::string> InternalNamesIn(const std::string& text, const std::set<std::string>& names) {
  std::vector<std::string> found;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
      continue;
    }
    if (names.count(word) != 0) found.push_back(word);
    word.clear();
  }
  return found;
}

// Every editor after a real login on the demo: its caption, tabs, tree,
// rows and the inspector over its first row (captions and values) show
// captions, never a class, property or enumeration value name.
TEST_F(RefServerLogin, EveryEditorShowsCaptionsAndNoInternalName) {
  // Declared first: the login ends after the frame has gone.
  TDialogLogin login;
  TfmMain frame;
  frame.resize(1000, 700);
  ASSERT_NO_FATAL_FAILURE(
      LoginThroughDialog(temp_, password_, frame, login, [this](const auto& done) { RunLoopUntil(done); }));
  frame.show();
  frame.UpdateMenuState();
  std::vector<std::string> failed, shownInternal;
  const int opened = OpenEveryEditor(frame, *login.menu, failed, [&](const TRefFormRow& row, TRefFormWindow& window) {
    TfmRefEdit& form = window.Form();
    TfmRefEditView& view = window.View();
    if (!form.Rows().Rows().empty()) form.SelectRows({0}, true);
    std::set<std::string> names;
    for (TReferentItem* item : form.GetInspectedList()) CollectInternalNames(item, names);
    for (const TListRow& listed : form.Rows().Rows()) names.insert(listed.first->ClassName());
    for (const TvqTab& tab : form.TabSet().List())
      if (tab.ItemClass != nullptr) names.insert(tab.ItemClass->ClassName());
    std::vector<std::pair<std::string, std::string>> texts;  // where, text
    texts.emplace_back("caption", form.Caption());
    for (int i = 0; i < view.TabBar()->count(); ++i) texts.emplace_back("tab", view.TabBar()->tabText(i).toStdString());
    for (int i = 0; i < view.List()->count() && i < 50; ++i)
      texts.emplace_back("row", view.List()->item(i)->text().toStdString());
    if (QTreeWidget* tree = view.Tree())
      for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        texts.emplace_back("tree", (*it)->text(0).toStdString());
    TvqInspectorModel& inspector = form.Inspector();
    for (TvqInspectorRow* r : inspector.Rows()) {
      if (!r->Visible) continue;
      texts.emplace_back("inspector caption", r->Caption);
      if (LooksLikeIdentifier(r->Caption))
        shownInternal.push_back(std::string(row.Name) + " inspector caption " + r->Caption);
      if (r->Kind == TvqRowKind::Category) continue;
      inspector.LoadValue(r);
      if (r->HasValue) texts.emplace_back("inspector value", r->Value);
    }
    for (const auto& [where, text] : texts)
      for (const std::string& name : InternalNamesIn(text, names))
        shownInternal.push_back(std::string(row.Name) + " " + where + " \"" + text + "\": " + name);
    // Pictures of a few of them, to be looked at.
    for (const char* shown : {"TfmCategEdit", "TfmCurrencies", "TfmEmployees", "TfmDiscounts", "TfmDocuments"})
      if (row.Name == std::string_view(shown)) uitest::SaveScreenshot(window, std::string("captions_") + shown);
  });
  EXPECT_TRUE(failed.empty()) << failed.front();
  EXPECT_GT(opened, 30);
  std::string report;
  for (const std::string& line : shownInternal) report += line + "\n";
  EXPECT_TRUE(shownInternal.empty()) << shownInternal.size() << " internal names shown:\n" << report;
}

// What a logged-in manager finds in the frame's menu: the title and icon,
// About with the server's versions, the server status window, the own
// password change, the languages and the window arrangements.
TEST_F(RefServerLogin, TheFramesMenuEntriesOpenTheirWindows) {
  InitManagerHooks();
  ShellState().ServerName = kDemoServer;
  ManagerLoginSteps().Login("Admin", password_, CurrentManUser());
  ASSERT_EQ(CurrentManUser().FIdent, 1);
  TfmMain frame;
  frame.resize(900, 600);
  frame.show();
  EXPECT_EQ(frame.windowTitle().toStdString(), "Tessary 7 Manager Station");
  EXPECT_FALSE(frame.windowIcon().isNull());
  auto* mdiBar = frame.findChild<QToolBar*>("MDIBarDock");
  ASSERT_NE(mdiBar, nullptr);
  EXPECT_FALSE(mdiBar->windowTitle().isEmpty()) << "the bottom bar's show/hide entry has a label";
  auto action = [&](const char* name) {
    QAction* a = frame.findChild<QAction*>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  };

  {
    WindowShot<TfmAbout> shot("about_from_menu");
    action("bbAbout")->trigger();
    EXPECT_EQ(shot.shown, 1);
  }
  {
    WindowShot<TfmLoginEdit> shot("change_password_from_menu");
    action("aChangePass")->trigger();
    EXPECT_EQ(shot.shown, 1);
  }
  action("bbServerStatus")->trigger();
  TfmThreadStatus* status = TfmThreadStatus::Current();
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  uitest::SaveScreenshot(*status, "server_status_from_menu");
  status->close();
  // Deleted within this test: its thread must not run on into the next one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TfmThreadStatus::Current(), nullptr);

  auto* languages = frame.findChild<QMenu*>("bsiLang");
  ASSERT_NE(languages, nullptr);
  EXPECT_NE(action("bbAltLang"), nullptr);
  EXPECT_NE(action("bbSaveDicts"), nullptr);
  QAction* builtIn = action("aLangAction0");
  ASSERT_NE(builtIn, nullptr) << "the built-in language is listed";
  EXPECT_TRUE(builtIn->isChecked());
  EXPECT_EQ(builtIn->text().toStdString(), DictList().GetDictLangName(0) + " (" + DictList().GetDictExt(0) + ")");
  languages->popup(frame.mapToGlobal(QPoint(0, 0)));
  uitest::SaveScreenshot(*languages, "language_menu");
  languages->hide();

  // Tile Horizontally: each window as wide as the area, one above another.
  for (int i = 0; i < 2; ++i) frame.MdiArea()->addSubWindow(new QWidget)->show();
  action("aWinTileHorz")->trigger();
  const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0]->width(), frame.MdiArea()->viewport()->width());
  EXPECT_EQ(windows[1]->width(), frame.MdiArea()->viewport()->width());
  EXPECT_GE(windows[1]->y(), windows[0]->y() + windows[0]->height());
  frame.StartWatching(true);
  uitest::SaveScreenshot(frame, "main_frame_tiled");
  frame.StopWatching();
}

// Fills the password dialog of each change shown while it lives, once it
// runs its own loop: the current password, the new one twice, then OK.
class PasswordDialogFiller : public QObject {
 public:
  PasswordDialogFiller(std::string current, std::string fresh)
      : current_(std::move(current)), fresh_(std::move(fresh)) {
    qApp->installEventFilter(this);
  }
  ~PasswordDialogFiller() override { qApp->removeEventFilter(this); }
  int shown = 0;
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* dialog = event->type() == QEvent::Show ? qobject_cast<TfmLoginEdit*>(object) : nullptr;
    if (dialog == nullptr) return false;
    ++shown;
    QPointer<TfmLoginEdit> guard(dialog);
    QTimer::singleShot(0, dialog, [this, guard] {
      if (!guard) return;
      QTest::keyClicks(guard->findChild<QLineEdit*>("meCode"), QString::fromStdString(current_));
      QTest::keyClicks(guard->findChild<QLineEdit*>("mePass1"), QString::fromStdString(fresh_));
      QTest::keyClicks(guard->findChild<QLineEdit*>("mePass2"), QString::fromStdString(fresh_));
      uitest::SaveScreenshot(*guard, "change_password_filled");
      QTest::mouseClick(guard->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    return false;
  }

 private:
  std::string current_, fresh_;
};

// The user's own password change from the frame's menu reaches the server:
// the next login takes the new password and refuses the old one.
TEST_F(RefServerLogin, AUserChangesTheirOwnPasswordFromTheFrameAndLogsInWithIt) {
  InitManagerHooks();
  ShellState().ServerName = kDemoServer;
  ManagerLoginSteps().Login("Admin", password_, CurrentManUser());
  ASSERT_EQ(CurrentManUser().FIdent, 1);
  TfmMain frame;
  frame.show();
  const std::string fresh = "Gr33n-Lantern-Pass";
  {
    test::TScriptedContext context;
    context.Dialogs.ShowForms = true;
    PasswordDialogFiller filler(password_, fresh);
    FormAnswerer ok([](TvqMessageForm& box) { box.Button(0)->click(); });
    QAction* change = frame.findChild<QAction*>("aChangePass");
    ASSERT_NE(change, nullptr);
    change->trigger();
    EXPECT_EQ(filler.shown, 1);
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_EQ(ok.texts[0].toStdString(), "Password successfully changed.");
  }
  TManUserInfo record;
  EXPECT_EQ(RefusedCode([&] { DoUserLogin(kDemoServer, "Admin", password_, record, 20000); }), 5102);
  DoUserLogin(kDemoServer, "Admin", fresh, record, 20000);
  EXPECT_EQ(record.FIdent, 1);
}

// The login's fetch of several collections per call: the server checks the
// caller and each collection as the one-by-one calls do, answers each
// collection as RefGetCollection would, and stops at the caller's budget.
// After the login the user's record follows the user's own item: its data
// language switched to the alternative one (saved here, as another manager
// would) switches the program's, every form hears of it and the record is
// read again from the server.
TEST_F(RefServerLogin, TheUsersRecordFollowsTheUsersItemAfterTheLogin) {
  InitManagerHooks();
  std::vector<std::string> errors;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&ShowShellError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  struct Cleanup {
    const std::string savedStoreFolder = StoreBaseFolder();
    ~Cleanup() {
      SetAltLanguageActive(false, 0);
      FlushSharedIniImage();
      SetStoreBaseFolder(savedStoreFolder);
      CloseLoginSession();
      ResetReferenceLoader();
      ServerReloginHook.Reset();
      ShellState().LoginSucceeded = false;
    }
  } cleanup;
  SetStoreBaseFolder(temp_.Path());
  const std::string ini = temp_.File("vq7man.ini");
  std::ofstream(ini) << "[REFEDIT]\nServer=" << kDemoServer << "\nClient=MAN1\nUserName=Admin\n";
  TfmEnter login({"vq7man", ini}, StepsOnFixtureStation());
  ASSERT_TRUE(login.CreatedOk()) << (errors.empty() ? "" : errors.front());
  login.Controller().Steps().Preparation = nullptr;
  login.show();
  RunLoopUntil([&] { return login.Controller().Ready(); });
  QTest::keyClicks(login.PasswordEdit(), QString::fromStdString(password_));
  QTest::mouseClick(login.OkButton(), Qt::LeftButton);
  ASSERT_EQ(login.result(), kLoginResultOk) << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(CurrentManUser().FRefNo, kEmployeesRefNo) << "the server names the collection of the user's item";
  ASSERT_FALSE(IsAltLanguageActive());

  // Every form hears that the data language switched.
  struct TSwitchCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      count += int(event->type()) == kMsgAltLanguageSwitched ? 1 : 0;
      return false;
    }
  } heard;
  QWidget form;
  form.installEventFilter(&heard);
  auto* admin = static_cast<TEmployee*>(CollectionByRefNo(kEmployeesRefNo)->FindItem(CurrentManUser().FIdent));
  ASSERT_NE(admin, nullptr);
  CurrentManUser().FName = "stale";
  {
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    admin->SetDBAltLang(true);
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    manager->AddAction(admin, otRefWriteRecord);
    ASSERT_TRUE(manager->Commit());
  }
  RunLoopUntil([&] { return IsAltLanguageActive() && heard.count > 0; });
  EXPECT_TRUE(IsAltLanguageActive());
  EXPECT_GE(heard.count, 1);
  EXPECT_EQ(CurrentManUser().FName, "Admin") << "the record was read again";
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(RefServerLogin, SeveralCollectionsAreFetchedPerCallWithTheChecksOfTheOneByOneCalls) {
  const std::vector<std::string> order = BuildLoadOrder();
  ASSERT_GE(order.size(), 3u);
  const std::vector<std::pair<std::string, uint32_t>> names = {
      {order[0], 0}, {order[1], 0}, {"NOSUCHCOLLECTION", 0}, {order[2], 0}};

  // Before the login no collection's data leaves the server.
  try {
    for (const TFetchedCollection& f : RefGetCollections(kDemoServer, "MAN1", names, false, 1 << 20)) {
      EXPECT_NE(f.Code, 0) << f.Name;
      EXPECT_TRUE(f.Answer.Data.empty()) << f.Name;
    }
  } catch (const Exception&) {
  }
  TManUserInfo record;
  DoUserLogin(kDemoServer, "Admin", password_, record, 20000);
  // A station can not fetch in another's name.
  EXPECT_NE(RefusedCode([&] { RefGetCollections(kDemoServer, "MAN2", names, false, 1 << 20); }), 0);

  struct {
    int32_t Budget;
    bool Subscribe;
    std::size_t Calls;  // to fetch all four names: the unknown one adds no data, the name after it comes along
  } const kCases[] = {{1 << 20, false, 1}, {1, false, 3}, {1, true, 3}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "budget " << k.Budget << (k.Subscribe ? ", subscribed" : ""));
    std::vector<TFetchedCollection> all;
    std::size_t calls = 0;
    while (all.size() < names.size() && calls <= names.size()) {
      ++calls;
      std::vector<TFetchedCollection> part =
          RefGetCollections(kDemoServer, "MAN1", {names.begin() + static_cast<std::ptrdiff_t>(all.size()), names.end()},
                            k.Subscribe, k.Budget);
      ASSERT_FALSE(part.empty());
      for (TFetchedCollection& f : part) all.push_back(std::move(f));
    }
    EXPECT_EQ(calls, k.Calls);
    ASSERT_EQ(all.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const TFetchedCollection& f = all[i];
      EXPECT_EQ(f.Name, names[i].first);
      if (names[i].first == "NOSUCHCOLLECTION") {
        EXPECT_EQ(f.Code, 405);
        EXPECT_TRUE(f.Answer.Data.empty());
        continue;
      }
      EXPECT_EQ(f.Code, 0) << f.Name;
      TRefGetCollectionArgs one;
      one.Subscribe = k.Subscribe;
      const TRefGetCollectionAnswer alone = TRefRemote(kDemoServer, f.Name, "MAN1").GetCollection(one, false);
      EXPECT_FALSE(f.Answer.Data.empty()) << f.Name;
      EXPECT_EQ(f.Answer.Data, alone.Data) << f.Name;
      EXPECT_EQ(f.Answer.Version, alone.Version) << f.Name;
      EXPECT_EQ(f.Answer.ReadOnly, alone.ReadOnly) << f.Name;
      EXPECT_EQ(f.Answer.BlobFields, alone.BlobFields) << f.Name;
      EXPECT_EQ(f.Answer.EventNumber, alone.EventNumber) << f.Name;
    }
  }
}

}  // namespace
}  // namespace vq::shelltest

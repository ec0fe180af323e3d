#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "check/orders.h"
#include "core/system/rpc.h"
#include "core/text/charsets.h"
#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "domain/model/domaindialogs.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/guests.h"
#include "domain/settings/filters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/libmanager.h"
#include "kernel/programcontext.h"
#include "localdb/base/sqlcallbacks.h"
#include "olap/editors/schedfilters.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "print_viewer/viewbills.h"
#include "refload/propgroups.h"
#include "refs/items/refregistry.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/refremote.h"
#include "rtl/inifiles.h"
#include "rtl/requiredhook.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script/scripttypes.h"
#include "script/vq7lib.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/managerini.h"
#include "shell/frame/program.h"
#include "shell/frame/shellhooks.h"
#include "shell_fixture.h"
#include "support/fakeinspectordata.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"
#include "ui/formplacement.h"
#include "ui/messageform.h"
#include "ui/propstore.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// The shutdown against the scripted server, in a folder of its own that is
// also the current folder (the settings files go back from there).
class ShutdownTest : public shelltest::ShellFixture {
 protected:
  ShutdownTest() {
    SetStoreBaseFolder(temp_.Path());
    std::filesystem::current_path(temp_.Path());
    CurrentManUser().FIdent = 1007;
  }
  // Later tests of the program must not write into this test's removed folder.
  ~ShutdownTest() override {
    FlushSharedIniImage();
    SetStoreBaseFolder(savedStoreFolder_);
    std::filesystem::current_path(savedFolder_);
  }
  const std::string savedStoreFolder_ = StoreBaseFolder();
  const std::filesystem::path savedFolder_ = std::filesystem::current_path();
  // A form with a store on user.ini that is read-only on disk, and the
  // shared templates file.
  void MakeForm() {
    window_ = std::make_unique<QWidget>();
    window_->resize(321, 123);
    form_ = new TvqFormComponent(nullptr, window_.get());
    form_->SetName("fmTools");
    auto* store = new TvqPropertiesStore(form_);
    store->SetName("Store");
    store->SetStorageName(".\\user.ini");
    store->Options = {};
    store->AddEntry(form_, {"Width"});
    std::ofstream(File()) << "";
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::ofstream(temp_.File("tmpl.ini")) << "[Templates]\nT1=Bar\n";
  }
  std::string File() const { return temp_.File("user.ini"); }
  void Shutdown() {
    ShutdownManagerStation(
        [this] {
          calls_.push_back("destroy");
          form_->Free();
          window_.reset();
          throw std::runtime_error("a component failed");
        },
        closeSession_);
  }
  // The shutdown's last step marks when it runs.
  const std::function<void()> closeSession_ = [this] {
    std::lock_guard<std::mutex> lock(server_->m);
    calls_.push_back("final after " + std::to_string(server_->uploads) + " uploads");
  };
  std::string ServerFile(const std::string& key) {
    std::lock_guard<std::mutex> lock(server_->m);
    return server_->files[key];
  }

  std::unique_ptr<QWidget> window_;
  TvqFormComponent* form_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(ShutdownTest, AnAbandonedLoginSavesEveryStoreButSendsNoSettings) {
  MakeForm();
  Shutdown();
  std::ifstream in(File());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Width=321"), std::string::npos) << text;
  EXPECT_TRUE((std::filesystem::status(File()).permissions() & std::filesystem::perms::owner_write) !=
              std::filesystem::perms::none);
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "final after 0 uploads"}))
      << "a failing destruction does not stop it";
}

// The user's settings as the stores left them, and the shared templates,
// reach the server before the final step closes the collections: the files
// the login fetched.
TEST_F(ShutdownTest, AfterALoginTheSettingsGoBackBeforeTheFinalStep) {
  FetchServerSettingsFiles();
  MakeForm();
  ShellState().LoginSucceeded = true;
  Shutdown();
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "final after 2 uploads"}));
  EXPECT_NE(ServerFile("user1007").find("Width=321"), std::string::npos) << ServerFile("user1007");
  EXPECT_EQ(ServerFile("tmpl"), "[Templates]\nT1=Bar\n");
}

// A login that fetched no settings files sends none back: the local files
// are older than the server's copies, which stay as they are.
TEST_F(ShutdownTest, ALoginThatFetchedNoSettingsSendsNone) {
  {
    std::lock_guard<std::mutex> lock(server_->m);
    server_->files["user1007"] = "[fmTools]\nWidth=99\n";
    server_->files["tmpl"] = "[Templates]\nT1=Server\n";
  }
  MakeForm();
  ShellState().LoginSucceeded = true;
  Shutdown();
  EXPECT_EQ(calls_, (std::vector<std::string>{"destroy", "final after 0 uploads"}));
  EXPECT_EQ(ServerFile("user1007"), "[fmTools]\nWidth=99\n");
  EXPECT_EQ(ServerFile("tmpl"), "[Templates]\nT1=Server\n");
}

// True when something listens on the loopback port.
bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return connected;
}

// The HTTP server the station starts after its login: its key beside the
// program is enciphered with the pass phrase of the manager's ini file, and
// the shutdown stops it before the forms go, so that no request reaches what
// the shutdown frees.
TEST_F(ShutdownTest, TheHttpServerKeepsItsKeyEncipheredAndStopsBeforeTheFormsGo) {
  // Parallel runs of this program share the folder beside it: the keys go
  // into this test's own folder instead.
  SetStationKeysBaseFolder(temp_.Path());
  const fs::path keys = fs::path(temp_.Path()) / "httpKeys";
  const std::string phrase = "Phrase-of-this-station";
  std::ofstream(temp_.File("vq7man.ini")) << "[REFEDIT]\nHTTPKeyPassPhrase=" << phrase << "\n";
  TMemIniFile ini(temp_.File("vq7man.ini"));
  const int port = StartStationHTTPServer({"vq7man"}, ReadLoginSettings(ini, ""));
  ASSERT_GT(port, 0) << "no port set: the system chooses one";
  EXPECT_TRUE(Listening(port));

  const std::string pem = (keys / "default.pem").string();
  std::ifstream in(pem);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(text.find(phrase), std::string::npos);
  auto opens = [&](const std::string& pass) {
    return std::system(("openssl pkey -in '" + pem + "' -passin pass:" + pass + " -noout 2>/dev/null").c_str()) == 0;
  };
  EXPECT_TRUE(opens(phrase));
  EXPECT_FALSE(opens("lupnirat"));

  bool listeningWhileDestroying = true;
  ShutdownManagerStation([&] { listeningWhileDestroying = Listening(port); }, closeSession_);
  EXPECT_FALSE(listeningWhileDestroying);
  StopStationHTTPServer();  // nothing left to stop
  EXPECT_FALSE(Listening(port));
  SetStationKeysBaseFolder("");
}

TEST(ProgramExit, ExitModeAndANegativeExitCode) {
  SetTerminateProcessForExit(true);
  EXPECT_TRUE(IsTerminateProcessForExit());
  SetTerminateProcessForExit(false);
  EXPECT_FALSE(IsTerminateProcessForExit());
  EXPECT_THROW(TerminateOwnProcess(-1), ERangeError);
}

// Clicks a button of every message form shown while it lives, once the form
// runs its own loop, and keeps the texts it showed.
class TFormClicker : public QObject {
 public:
  explicit TFormClicker(int button) : button_(button) { qApp->installEventFilter(this); }
  ~TFormClicker() override { qApp->removeEventFilter(this); }
  std::vector<std::string> Texts;

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* form = event->type() == QEvent::Show ? qobject_cast<TvqMessageForm*>(object) : nullptr;
    if (form) {
      Texts.push_back(form->MessageText().toStdString());
      QPointer<TvqMessageForm> guard(form);
      QTimer::singleShot(0, form, [this, guard] {
        if (guard) guard->Button(button_)->click();
      });
    }
    return false;
  }

 private:
  int button_;
};

// The manager's windows, as its start-up installs them.
class ManagerStartUpTest : public uitest::GuiFixture {
 protected:
  TQtDialogs windows_;
  TProgramContext program_{&windows_};
};

// The manager's own start-up routine leaves no required hook at its refusing
// default; one left unset stops the start with its name.
TEST_F(ManagerStartUpTest, SetsEveryRequiredHookAndNamesOneLeftUnset) {
  ResetHooks();
  // Every required hook the manager links: a new one must join its start-up and this list.
  EXPECT_EQ(UnsetRequiredHooks(), (std::vector<std::string>{"AllowEmptyValueHook",
                                                            "AllowRowMoveHook",
                                                            "BuildDataSourceOnServerHook",
                                                            "CallerSeesSecretsHook",
                                                            "CheckTablesHook",
                                                            "ClassCaptionHook",
                                                            "ClassCaptionPluralHook",
                                                            "ColorSchemeHook",
                                                            "ConfirmYesNoHook",
                                                            "ConnectedServerIdentHook",
                                                            "CurrentVisitOrderPropsHook",
                                                            "DBSyncRestartProgramHook",
                                                            "EditCheckHook",
                                                            "EditCommonScriptHook",
                                                            "EditCubeSQLQueryHook",
                                                            "EditCubeSQLScriptHook",
                                                            "EditFormDetailLayoutHook",
                                                            "EditGraphMaketLayoutHook",
                                                            "EditMaketLayoutHook",
                                                            "EditReceiptFormatHook",
                                                            "EditReportParamsHook",
                                                            "EmployeePasswordHook",
                                                            "ErrorPropertyHook",
                                                            "FocusPropertyHook",
                                                            "HexSequenceEditHook",
                                                            "HiddenPropertiesHook",
                                                            "InformationBoxHook",
                                                            "ItemAllowedHook",
                                                            "LayoutLoadErrorHook",
                                                            "LinkBeforeListHook",
                                                            "LinkPropFlagsHook",
                                                            "LoadCubeValuesHook",
                                                            "MemoOutputTextHook",
                                                            "NamesUniqueHook",
                                                            "NetworkNameNoticeHook",
                                                            "NotifyAllFormsHook",
                                                            "OpenHallPlanEditorHook",
                                                            "OpenOLAPReportDesignerHook",
                                                            "OpenSelectorEditorForGroupHook",
                                                            "OpenSelectorEditorHook",
                                                            "PrivilegeHook",
                                                            "PropertyCaptionHook",
                                                            "PropertyEditableHook",
                                                            "PropertyShownHook",
                                                            "RefEditSavedHook",
                                                            "ReferringPropsHook",
                                                            "RequestApplicationCloseHook",
                                                            "ResStringTranslateHook",
                                                            "RestrictionHook",
                                                            "RightsCheckHook",
                                                            "RoleSQLLinkCheckHook",
                                                            "SpecialEditPropertyHook",
                                                            "StoreFormDetailLayoutHook",
                                                            "SystemColourToRGBHook",
                                                            "TradeGroupFilterContextHook",
                                                            "TypeCaptionHook",
                                                            "UserSidMessageHook",
                                                            "XsdItemListFormHook"}));
  EXPECT_NO_THROW(StartManagerProgram());
  EXPECT_TRUE(SQLCallbacksDecorated()) << "the start-up routes the reporting providers";
  {
    // A scheduled report's filter row opens its OLAP report's filter dialog.
    const std::unique_ptr<TObject> report = TScheduledReport::StaticClass()->Create();
    const TPropInfo* filter = TScheduledReport::StaticClass()->FindProperty("FilterDataValue");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(GetPropertyEditorClass(filter, report.get()), TPropEditScheduledReportFilters::StaticEditorClass());
  }
  std::error_code noProgram;
  EXPECT_EQ(
      LibraryFolders(),
      std::vector<std::filesystem::path>{std::filesystem::read_symlink("/proc/self/exe", noProgram).parent_path()})
      << "plug-ins load from the program's folder";
  try {
    SQLQuery("SELECT 1", 1000);
    ADD_FAILURE() << "no server to answer";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().find("no report server call"), std::string::npos)
        << "the viewers' statements go to the server: " << e.Message();
  }
  EXPECT_EQ(UnsetRequiredHooks(), std::vector<std::string>{});
  ConfirmYesNoHook.Reset();
  PrivilegeHook.Reset();
  try {
    CheckRequiredHooks("vq7man");
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "vq7man: required hooks are not set: ConfirmYesNoHook, PrivilegeHook");
  }
  EXPECT_FALSE(UserHasPrivilege(5)) << "an unset privilege check refuses";
  InitAccessChecks();
  EXPECT_EQ(UnsetRequiredHooks(), (std::vector<std::string>{"ConfirmYesNoHook"}));
}

// The questions of the lower libraries that only the manager can answer:
// its start-up answers each, and one left unset stops the start by name.
TEST_F(ManagerStartUpTest, EachOfTheManagersOwnAnswersIsRequiredByName) {
  struct Case {
    const char* name;
    void (*unset)();
  };
  const Case cases[] = {
      {"CheckTablesHook", [] { CheckTablesHook.Reset(); }},
      {"ConnectedServerIdentHook", [] { ConnectedServerIdentHook.Reset(); }},
      {"CurrentVisitOrderPropsHook", [] { script::CurrentVisitOrderPropsHook.Reset(); }},
      {"EditCommonScriptHook", [] { EditCommonScriptHook.Reset(); }},
      {"LayoutLoadErrorHook", [] { LayoutLoadErrorHook.Reset(); }},
      {"MemoOutputTextHook", [] { MemoOutputTextHook.Reset(); }},
      {"NetworkNameNoticeHook", [] { NetworkNameNoticeHook.Reset(); }},
      {"PropertyCaptionHook", [] { PropertyCaptionHook.Reset(); }},
      {"TradeGroupFilterContextHook", [] { TradeGroupFilterContextHook.Reset(); }},
      {"UserSidMessageHook", [] { UserSidMessageHook.Reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartManagerProgram();
    c.unset();
    try {
      CheckRequiredHooks("vq7man");
      ADD_FAILURE() << "no complaint";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("vq7man: required hooks are not set: ") + c.name);
    }
  }
}

// The designers and SQL editors that inspector rows open: a default can only
// say that it is not available, so the start-up sets each and one left unset
// stops the start by name.
TEST_F(ManagerStartUpTest, TheDesignersThatInspectorRowsOpenAreRequiredByName) {
  struct Case {
    const char* name;
    void (*unset)();
  };
  const Case cases[] = {
      {"BuildDataSourceOnServerHook", [] { BuildDataSourceOnServerHook.Reset(); }},
      {"EditCubeSQLQueryHook", [] { EditCubeSQLQueryHook.Reset(); }},
      {"EditCubeSQLScriptHook", [] { EditCubeSQLScriptHook.Reset(); }},
      {"EditFormDetailLayoutHook", [] { EditFormDetailLayoutHook.Reset(); }},
      {"EditGraphMaketLayoutHook", [] { EditGraphMaketLayoutHook.Reset(); }},
      {"EditMaketLayoutHook", [] { EditMaketLayoutHook.Reset(); }},
      {"EditReceiptFormatHook", [] { EditReceiptFormatHook.Reset(); }},
      {"EditReportParamsHook", [] { EditReportParamsHook.Reset(); }},
      {"OpenHallPlanEditorHook", [] { OpenHallPlanEditorHook.Reset(); }},
      {"OpenOLAPReportDesignerHook", [] { OpenOLAPReportDesignerHook.Reset(); }},
      {"OpenSelectorEditorForGroupHook", [] { OpenSelectorEditorForGroupHook.Reset(); }},
      {"OpenSelectorEditorHook", [] { OpenSelectorEditorHook.Reset(); }},
      {"RoleSQLLinkCheckHook", [] { RoleSQLLinkCheckHook.Reset(); }},
      {"StoreFormDetailLayoutHook", [] { StoreFormDetailLayoutHook.Reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartManagerProgram();
    EXPECT_EQ(UnsetRequiredHooks(), std::vector<std::string>{});
    c.unset();
    EXPECT_EQ(UnsetRequiredHooks(), std::vector<std::string>{c.name});
  }
}

// What those answers are in the manager: a damaged print layout shows its
// error before it opens empty, a notice of an editor is a message box, a
// Vietnamese memo prints in the printers' single-byte form, cube statuses
// belong to the reference server while no reporting server carries its name,
// property groups take their captions from the aliases, and a script sees the
// current order.
TEST_F(ManagerStartUpTest, TheManagersOwnAnswersShowAndFindWhatTheManagerHas) {
  StartManagerProgram();
  {
    TFormClicker ok(0);
    TPDReport report;
    report.LoadFromString("garbage");
    ASSERT_EQ(ok.Texts.size(), 1u);
    EXPECT_NE(ok.Texts[0].find("Not a stored layout"), std::string::npos) << ok.Texts[0];
    EXPECT_EQ(report.GetPageCount(), 1) << "it still opens, empty";
  }
  // A layout cut off in the middle of a stored value, and one read from a damaged file.
  const fs::path file = fs::temp_directory_path() / ("vqman_damaged_" + std::to_string(getpid()) + ".vpd");
  std::ofstream(file, std::ios::binary) << "object Report: TPDReport\n  Width = 4";
  ScopeExit removeFile([&file] { fs::remove(file); });
  for (const auto& load : std::vector<std::function<void(TPDReport&)>>{
           [](TPDReport& r) { r.LoadFromString("object Report: TPDReport\n  Width = "); },
           [&file](TPDReport& r) { r.LoadFromFile(file.string()); }}) {
    TFormClicker ok(0);
    TPDReport report;
    load(report);
    EXPECT_EQ(ok.Texts.size(), 1u) << "the error shows once";
    EXPECT_EQ(report.GetPageCount(), 1) << "it still opens, empty";
  }
  {
    TFormClicker ok(0);
    NetworkNameNoticeHook("Network names longer than 16 symbols are not supported by NetBIOS protocol.");
    UserSidMessageHook("S-1-5-21-7");
    EXPECT_EQ(ok.Texts,
              (std::vector<std::string>{"Network names longer than 16 symbols are not supported by NetBIOS protocol.",
                                        "S-1-5-21-7"}));
  }
  // "a" with the combining acute of code page 1258 is one precomposed letter on the printer.
  const std::string combined = "a\xEC";
  EXPECT_EQ(MemoOutputTextHook(combined, kCharsetVietnamese).size(), 1u);
  EXPECT_EQ(MemoOutputTextHook(combined, 204), combined) << "other charsets print as they are";
  EXPECT_EQ(ConnectedServerIdentHook(), 1);

  TvqAliases captions;
  captions.SetAsText("MaxGuests=Most guests\n");
  {
    test::TFakeInspectorData aliasData;
    aliasData.Aliases = [&](TvqAliasGroupRec& rec) {
      rec.Entries[0] = &captions;
      return true;
    };
    EXPECT_EQ(PropertyCaptionHook(TGuestsType::StaticClass(), "MaxGuests"), "Most guests");
    EXPECT_EQ(PropertyCaptionHook(TGuestsType::StaticClass(), "MinGuests"), "") << "no alias, no caption";
  }

  EXPECT_EQ(script::CurrentVisitOrderPropsHook()->CreatorID, 9001) << "no current order";
  TOrder order;
  order.TableID = 12;
  order.MainWaiter = 7;
  TOrder::SetCurrentOrder(&order);
  ScopeExit noOrder([] { TOrder::SetCurrentOrder(nullptr); });
  const std::shared_ptr<script::TVisitOrderProps> props = script::CurrentVisitOrderPropsHook();
  EXPECT_EQ(props->TableID, 12);
  EXPECT_EQ(props->MainWaiterID, 7);
}

// What the manager's start-up answers for the inspector's aliases and the
// image lists: the active dictionary's language, and pictures Qt can read.
TEST_F(ManagerStartUpTest, AliasesFollowTheActiveDictionaryAndOnlyDecodablePicturesCount) {
  StartManagerProgram();
  auto dictionary = std::make_unique<TDictionary>();
  dictionary->LangName = "Russian";
  dictionary->Ext = ".RUS";
  DictList().Add(std::move(dictionary));
  const int previous = DictList().SetActiveDictIndex(DictList().GetDictCount() - 1, false);
  EXPECT_EQ(InspectorData().AliasLanguage(), "RUS");
  DictList().SetActiveDictIndex(previous, false);
  DictList().Clear();

  QImage dot(2, 2, QImage::Format_RGB32);
  dot.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(dot.save(&buffer, "PNG"));
  EXPECT_TRUE(ImageDecodableHook(png.toStdString()));
  EXPECT_FALSE(ImageDecodableHook("not a picture"));
  EXPECT_FALSE(ImageDecodableHook(""));
}

// The manager caches hall-plan pictures below the local databases that its
// login chose; before the login there is no such folder.
TEST_F(ManagerStartUpTest, HallPlanPicturesAreCachedBesideTheLocalDatabases) {
  StartManagerProgram();
  THallPlan plan(0x2A);
  EXPECT_EQ(plan.GetPictureFileName(), "");
  ShellState().BasePath = "/srv/manDB/VQ7SRV/";
  EXPECT_EQ(plan.GetPictureFileName(), "/srv/manDB/VQ7SRV/HPData/0000002A.BMP");
}

// A domain rule's question reaches the user as a dialog: Yes lets the
// rule's action go on, No stops it.
TEST_F(ManagerStartUpTest, ADomainQuestionIsADialogWhoseYesLetsTheActionGoOn) {
  StartManagerProgram();
  auto filters = std::make_unique<TFilters>();
  auto usage = [&](int32_t ident, int32_t object, int32_t priority) {
    auto* f = static_cast<TFilter*>(filters->CreateItem(ident));
    f->FFilterType = ftPriceType;
    f->FMObject = object;
    f->FPriority = priority;
    return f;
  };
  usage(1, 1, 0);
  TFilter* added = usage(2, 2, 1);
  added->SetFlag(TReferentItem::rfNew, true);
  {
    TFormClicker yes(0);
    EXPECT_NO_THROW(added->ConfirmStore());
    ASSERT_EQ(yes.Texts.size(), 1u);
    EXPECT_EQ(yes.Texts[0], "No condition specified, this usage will be used always. Do you want to continue?");
  }
  TFormClicker no(1);
  EXPECT_THROW(added->ConfirmStore(), EAbort);
  EXPECT_EQ(no.Texts.size(), 1u);
}

// The manager's answer to who sees the secrets of what it holds: its own
// work does; a call it serves for another station (a clerk's station among
// them) does not, so a password would leave it masked.
class ManagerSecretsTest : public shelltest::ShellFixture {};

TEST_F(ManagerSecretsTest, OnlyTheManagersOwnWorkSeesSecrets) {
  ResetHooks();
  EXPECT_FALSE(CallerSeesSecrets(nullptr)) << "nothing installed: nobody sees them";
  StartManagerProgram();
  EXPECT_TRUE(CallerSeesSecrets(nullptr)) << "the manager's own work";
  std::atomic<int> answered{-1};
  RegisterOwnServerFunction("SecretsProbe", [&answered](const TArrayOfConst&, TArrayOfConst& results) {
    answered = CallerSeesSecrets(nullptr) ? 1 : 0;
    results.emplace_back(answered.load() == 1);
  });
  TRPCResults results;
  ASSERT_TRUE(RPCExecVarRec(shelltest::kServer, "SecretsProbe", {}, results, 5000));
  EXPECT_EQ(answered.load(), 0) << "a call served for another station";
}

// A script's card-code look-up in the manager: the reference server names
// the employee, whom the manager must hold; an answer naming nobody, an
// employee the manager does not hold or a refused call finds none.
class ManagerCallsTest : public shelltest::ShellFixture {};

TEST_F(ManagerCallsTest, AScriptFindsTheEmployeeOfACardCodeThroughTheReferenceServer) {
  StartManagerProgram();
  StartBaseReferenceManager(false, "MAN1");
  RefServerName = shelltest::kServer;
  ScopeExit restore([] {
    RefServerName.clear();
    StopBaseReferenceManager();
  });
  auto* employees = test::RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  test::LoadedItem<TEmployee>(employees, 4, [](TEmployee* e) { e->FStatus = rsActive; });
  RegisterOwnServerFunction("RefFindEmployee", [](const TArrayOfConst& args, TArrayOfConst& results) {
    const std::string code = RPCArgToStr(args.at(0));
    if (code == "9123") results.emplace_back(int32_t(4));
    if (code == "5555") results.emplace_back(int32_t(99));
    if (code == "7777") throw Exception("refused");
  });
  const struct {
    const char* code;
    int32_t employee;
  } cases[] = {{"9123", 4}, {"5555", 0}, {"0000", 0}, {"7777", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(script::EmployeeOfCardCode(c.code), c.employee);
  }
}

}  // namespace
}  // namespace vq

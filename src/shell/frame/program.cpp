#include "shell/frame/program.h"

#include <unistd.h>

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "http/browserbackend.h"
#include "http/httpserver.h"
#include "http/metrics.h"
#include "http/plugincontext.h"
#include "http/pluginsmgr.h"
#include "kernel/errorkernel.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cubebuilder.h"
#include "olap/filters/filteritems.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "script/pricecalc.h"
#include "shell/frame/analysislink.h"
#include "shell/frame/loginform.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/managerini.h"
#include "shell/frame/shellhooks.h"
#include "shell/hooks/browserplugins.h"
#include "shell/hooks/cashbuttonpanel.h"
#include "shell/hooks/mapeditors.h"
#include "shell/hooks/picturehooks.h"
#include "shell/menus/menuregs.h"
#include "shell/menus/refmenuview.h"
#include "ui/propstore.h"

namespace vq {

namespace {
bool& ExitModeFlag() {
  static bool flag = false;
  return flag;
}
tErrorDescr eUnknownException{
    .Code = 10001, .NoLastError = 1, .Format = "EUnkownException with message '%s'. GetLastError = %d."};
tErrorDescr eHTTPServerListens{
    .Code = 5193, .NoLastError = 1, .Format = "The station's web interface answers at %s", .Level = 3};

}  // namespace

bool IsTerminateProcessForExit() { return ExitModeFlag(); }
void SetTerminateProcessForExit(bool value) { ExitModeFlag() = value; }

void TerminateOwnProcess(int exitCode) {
  if (exitCode < 0) throw ERangeError("Range check error");
  std::fflush(nullptr);
  ::_exit(exitCode);
}

void ShutdownManagerStation(const std::function<void()>& destroyForms, const std::function<void()>& closeSession) {
  // First: its requests may still reach the forms and collections freed below.
  StopStationHTTPServer();
  for (TvqFormComponent* form : TvqFormComponent::AllForms()) {
    for (int i = 0; i < form->ComponentCount(); ++i) {
      auto* store = ObjectAs<TvqCustomPropertiesStore>(form->Components(i));
      if (!store) continue;
      try {
        std::error_code ec;
        const std::string file = store->StorageName();
        if (std::filesystem::exists(file, ec))
          std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                       ec);
        store->Store(false, false);
        FlushSharedIniImage();
      } catch (...) {
      }
    }
  }
  try {
    if (destroyForms) destroyForms();
  } catch (const std::exception& e) {
    try {
      ProcessErrorDescr(eUnknownException, {TVarRec(std::string(e.what())), TVarRec(errno)});
    } catch (...) {
    }
  } catch (...) {
  }
  try {
    if (ShellState().LoginSucceeded) SendServerSettingsFiles();
    ErrorKernel().SetLogFileInfo(TErrorKernel::kFatalLog, "", 0);
    if (closeSession) closeSession();
  } catch (...) {
  }
  {
    TBatonRelease release;
    StopManagerNetKernel();
  }
  TerminateAll(0);
  // After the tasks: one of them may still be waiting on the builder.
  FreeSharedCubeBuilder();
  ReleaseManagerMutex();
  // Last: the tasks above may still have logged.
  SetManagerErrorFiles("", 0, 0);
}

namespace {
std::string& StationKeysBaseFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetStationKeysBaseFolder(std::string folder) { StationKeysBaseFolder() = std::move(folder); }

int StartStationHTTPServer(const std::vector<std::string>& args, const TLoginSettings& settings) {
  TMetricUtils::RegisterBuildInfo();
  HTTPSettings().KeyPassPhrase = settings.HTTPKeyPassPhrase;
  HTTPSettings().UseTestFileList = settings.HTTPTestFileList;
  std::string keysFolder = StationKeysBaseFolder();
  if (keysFolder.empty()) {
    std::error_code ec;
    keysFolder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  }
  const int port =
      StartManagerHTTPServer(kManagerAppTitle, keysFolder, "127.0.0.1", HTTPPortFromArguments(args, settings.HTTPPort),
                             kHTTPActive | kHTTPPortFallback);
  if (port > 0) ProcessErrorDescr(eHTTPServerListens, {TVarRec(StationWebAddress(port))});
  return port;
}

std::string StationWebAddress(int port) {
  const bool tls = HTTPServer() != nullptr && HTTPServer()->UsesTLS();
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/";
}

void StopStationHTTPServer() { tvq7HTTPInitializer::StopServer(); }

TVQ7PluginMenuInfoList LoadStationPlugins(const std::vector<std::string>& args, const TLoginSettings& settings) {
  std::error_code ec;
  const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  const std::filesystem::path folder =
      settings.PluginsFolder.empty() ? std::filesystem::path("plugins") : std::filesystem::path(settings.PluginsFolder);
  bool staticPass = false;
  for (const std::string& arg : args)
    staticPass |= arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') &&
                  SameText(std::string_view(arg).substr(1), "StaticHTTPUserPass");
  const TVQ7PluginContextUser user = PluginContextUserFor(CurrentManUser().FIdent, ShellState().PasswordDigest);
  return LoadPlugins(folder.is_absolute() ? folder.string() : (programFolder / folder).string(), user,
                     staticPass ? settings.StaticHTTPUserPass : std::string(),
                     [&] { return StartStationHTTPServer(args, settings); });
}

void OpenEditorFormsIn(TRefMenu& menu) {
  OpenRefEditFormHook.Set([&menu](TRefEditFormClass formClass, TUserDialogs& dialogs) -> TfmRefEdit* {
    TRefFormWindow* window = menu.OpenForm(formClass, dialogs);
    return window == nullptr ? nullptr : &window->Form();
  });
}

TRefMenu* SetUpReferenceMenu(TfmMain& frame, const std::vector<std::string>& args, const TLoginSettings& settings) {
  RegisterRefForms();
  InstallCashScreenButtonPanels();
  InstallReferencePictures();
  RegisterMapItemEditors();
  RegisterItemListEditors();
  InstallBrowserPlugins();
  InstallLinkChooser(ProgramDialogs());
  RegisterMenuLinkTypes();
  RegisterMenuLinkProperties();
  RegisterMenuCaptions();
  // Prices that depend on a changed price, dish or modifier follow on this station;
  // a long formula keeps the windows painted, without taking user input meanwhile.
  InstallPriceCalculation();
  PriceFormulaYieldHook.Set([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  auto* refMenu = new TRefMenu(frame, args, settings.RemoteSupportCommand);
  OpenEditorFormsIn(*refMenu);
  frame.AfterMenuRights = [refMenu] { refMenu->UpdateMenuState(); };
  refMenu->HideEmptyReports();
  return refMenu;
}

namespace {
std::atomic<bool> gRestartRequested{false};
std::atomic<bool> gFrameRunning{false};
}  // namespace

void RequestManagerRestart() {
  if (!gFrameRunning.load() || gRestartRequested.exchange(true)) return;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        QApplication::closeAllWindows();
        QApplication::quit();
      },
      Qt::QueuedConnection);
}

bool ManagerRestartRequested() { return gRestartRequested.load(); }

int RunManagerStation(int argc, char** argv) {
  QApplication::setApplicationName(kManagerAppTitle);
  QApplication::setWindowIcon(ManagerIcon());
  std::vector<std::string> args(argv, argv + argc);
  auto frame = std::make_unique<TfmMain>();
  ConnectSettingsAnalysis(*frame);
  auto login = std::make_unique<TfmEnter>(args, ManagerLoginSteps());
  SetTerminateProcessForExit(login->CreatedOk() && login->Controller().Settings().TerminateProcessForExit);
  RemoveDeadTrayIcons();
  const int result = login->CreatedOk() ? login->exec() : kLoginResultCancel;
  if (result == kLoginResultOk) {
    TRefMenu* refMenu = SetUpReferenceMenu(*frame, args, login->Controller().Settings());
    frame->show();
    frame->StartWatching(login->Controller().Settings().ShowStatusBar);
    frame->UpdateMenuState();
    const TLoginSettings& settings = login->Controller().Settings();
    BrowserSettings() = {settings.PortalRedirector, settings.PortalBaseAddress, settings.PortalCertHost,
                         settings.PortalCAFile};
    StationWindowsHook(*frame, *refMenu, [&] { return LoadStationPlugins(args, login->Controller().Settings()); });
    // Where the station's web interface answers, beside the connection state.
    if (Tvq7HTTPServer* http = HTTPServer(); http != nullptr && http->GetPort() > 0)
      frame->ShowWebAddress(StationWebAddress(http->GetPort()));
    gFrameRunning.store(true);
    QApplication::exec();
    gFrameRunning.store(false);
  }
  ShutdownManagerStation(
      [&] {
        login.reset();
        DisconnectSettingsAnalysis();
        frame.reset();
        // The filters confirmed in this run, for the next one.
        EndFilterHistory();
      },
      &CloseLoginSession);
  if (ManagerRestartRequested()) {
    // The same program with the same arguments, as the user started it.
    std::vector<char*> again(argv, argv + argc);
    again.push_back(nullptr);
    execv("/proc/self/exe", again.data());
    std::perror("restart");
  }
  if (IsTerminateProcessForExit()) TerminateOwnProcess(0);
  return 0;
}

}  // namespace vq

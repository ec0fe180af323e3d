#include "shell/frame/managerhooks.h"

#include <pwd.h>
#include <unistd.h>
#include <QImage>
#include <algorithm>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "cashscreen/cashscreenhelper.h"
#include "check/checkstartup.h"
#include "core/system/errormanager.h"
#include "core/system/rpc.h"
#include "core/text/charsets.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "core/values/version.h"
#include "designers/bitmaps/imagesform.h"
#include "designers/bitmaps/pictureeditor.h"
#include "designers/devices/devices.h"
#include "designers/devices/hexsequenceedit.h"
#include "designers/forms/formeditoropen.h"
#include "designers/graphlayout/graphmaketed.h"
#include "designers/hallplan/hallplanopen.h"
#include "designers/keyboard/layoutopen.h"
#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pdrepparams.h"
#include "designers/receiptformat/receiptformatopen.h"
#include "designers/remoteview/spyform.h"
#include "designers/selectors/selectoropen.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/schemecolors.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/generatedprops.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/startup.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/workmodules.h"
#include "http/refscheme.h"
#include "inspector/base/domainregs.h"
#include "inspector/base/inspectorstartup.h"
#include "inspector/base/propaliases.h"
#include "inspector/prices/pricerowhooks.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/libmanager.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/editors/cubesform.h"
#include "olap/editors/reportfieldedits.h"
#include "olap/editors/reportformula.h"
#include "olap/editors/schedfilters.h"
#include "olap/editors/sqlscriptform.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/olapgraphbuilder.h"
#include "olap/report/repbuildersql.h"
#include "olap/sql/sqlbasemngr.h"
#include "olap/sql/sqlconfig.h"
#include "print/script/pdinterp.h"
#include "refedit/commands/actioncommands.h"
#include "refedit/commands/cashservercmds.h"
#include "refedit/commands/combocreate.h"
#include "refedit/commands/itemcommands.h"
#include "refedit/commands/settingscommands.h"
#include "refedit/forms/mcrforms.h"
#include "refedit/forms/periodsform.h"
#include "refedit/tools/history.h"
#include "refedit/tools/referlinksform.h"
#include "refedit/tools/xmlexchangecmds.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditview.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/streams/netreader.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/versionstr.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/processstate.h"
#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"
#include "script/commonns.h"
#include "script/guins.h"
#include "script/httpns.h"
#include "script/mcrexecutor.h"
#include "script/scripttypes.h"
#include "script/vq7lib.h"
#include "script/vq7ns.h"
#include "script_qt/commonscripteditor.h"
#include "script_qt/guiscreen.h"
#include "shell/exchange/cbimport.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/datamodule.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerini.h"
#include "shell/frame/program.h"
#include "shell/frame/shellhooks.h"
#include "shell/frame/userinfo.h"
#include "shell/hooks/editoranswers.h"
#include "shell/hooks/olapwindowhooks.h"
#include "shell/hooks/orderscript.h"
#include "shell/hooks/printhooks.h"
#include "shell/hooks/schemaanswers.h"
#include "shell/menus/menuregs.h"
#include "ui/dialogs.h"
#include "ui/propstore.h"
#include "ui/stdhooks.h"
#include "ui/threadstatus.h"

namespace vq {

tErrorDescr eIllegalServerVersion{
    .Code = 5101, .Raise = 1, .NoLastError = 1, .Format = "Illegal version %s of reference server, need %s or higher"};
tErrorDescr eSameNetworkName{.Code = 5109,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Manager Station with same network name '%s' is already running"};
tErrorDescr eSettingsNotSent{
    .Code = 5191, .NoLastError = 1, .Format = "Settings file %s was not sent to the server at exit: %s"};
tErrorDescr eRPCInitError{.Code = 493, .Raise = 1, .NoLastError = 1, .Format = "Error initializing RPC system: %s"};
tErrorDescr eManagerStationStarted{.Code = 5104,
                                   .NoLastError = 1,
                                   .Format = "*** Manager Station %s started, ininame = %s, netname = %s ***",
                                   .Level = 3};

namespace {

std::unique_ptr<TNetKernel>& KernelSlot() {
  static std::unique_ptr<TNetKernel> kernel;
  return kernel;
}

std::set<std::string>& FailedDownloads() {
  static std::set<std::string> files;
  return files;
}

// The settings files this login brought from the server: only those go
// back, so a local file never fetched cannot replace the user's server copy.
std::set<std::string>& FetchedSettingsFiles() {
  static std::set<std::string> files;
  return files;
}

// Replaces every occurrence of macro (without regard to case) by value.
std::string ReplaceMacro(std::string text, std::string_view macro, const std::string& value) {
  if (value.empty()) return text;
  const std::string upperMacro = UpperCase(macro);
  std::size_t at = 0;
  while ((at = UpperCase(text).find(upperMacro, at)) != std::string::npos) {
    text.replace(at, macro.size(), value);
    at += value.size();
  }
  return text;
}

void WriteReportFileBytes(const std::string& fileName, const std::string& bytes) {
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec))
    std::filesystem::permissions(fileName, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  WriteFileDurably(fileName, bytes);
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

void Download(const std::string& server, const std::string& function, const TArrayOfConst& args,
              const std::string& fileName) {
  TRPCResults results;
  bool ok = false;
  std::string bytes;
  try {
    ok = RPCExecVarRec(server, function, args, results, kServerIniTimeout);
    if (ok && !results.empty()) bytes = VarRecToStr(results[0]);
  } catch (const Exception&) {
    ok = false;
  }
  // Failed until its bytes are on the disk: a file that could not be written
  // is never uploaded over the server's copy.
  FailedDownloads().insert(fileName);
  WriteReportFileBytes(fileName, bytes);
  if (ok) FailedDownloads().erase(fileName);
}

// show: a failure is shown to the user; otherwise (the exit's upload, when
// the server may be gone) it is only logged.
void Upload(const std::string& server, const std::string& function, TArrayOfConst args, const std::string& fileName,
            bool skipEmpty, bool show) {
  if (FailedDownloads().count(fileName)) return;
  std::string bytes;
  if (!std::filesystem::exists(fileName) || !ReadFileBytes(fileName, bytes)) return;
  if (skipEmpty && bytes.empty()) return;
  args.emplace_back(bytes);
  try {
    TRPCResults results;
    RPCExecChecked(server, function, args, results, kServerIniTimeout);
  } catch (...) {
    if (show) {
      ReportShellError(std::current_exception());
      return;
    }
    std::string message = "unknown error";
    try {
      throw;
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
    ProcessErrorDescr(eSettingsNotSent, {TVarRec(fileName), TVarRec(message)});
  }
}

// The user record travels as the object stream's bytes of a TManUserInfo.
void ReadUserRecord(const TArrayOfConst& results, TManUserInfo& record) {
  if (results.empty()) return;
  TManUserInfo read;
  if (!NetStringToObject(read, VarRecToStr(results[0]))) throw EReadError("Invalid user record");
  record.Assign(&read);
}

}  // namespace

TShellState& ShellState() {
  static TShellState state;
  return state;
}

namespace {
const TProcessStateReset kShellStateReset{[] { ShellState() = TShellState{}; }};

// Price rows ask the reference server whether prices are being recalculated:
// any state but idle; an unanswered call does not block editing.
void InstallPriceRows() {
  RegisterPriceRowEditors();
  RegisterDomainLinkEditors();
  PriceCalcQueueSizeHook.Set([] { return std::max(GetPriceCalcQueueSize(ShellState().ServerName).State, 0); });
  ManualPriceSaveHook.Set([] { return ShellState().ManualPriceSave; });
  // The manager's own extra properties of reference items.
  RegisterGeneratedPropsEnumerator();
  RegisterGeneratedPropEditors();
}

// The inspector's captions of a schema call's classes, merged once per call.
decltype(TSchemaOptions::CaptionOf) SchemaCaptionsFromAliases(const std::vector<TClass>& classes) {
  auto aliases = std::make_shared<TvqAliases>();
  for (TClass cls : classes) {
    TvqAliases one;
    LoadAliasesOfClass(cls, one);
    aliases->Merge(one, true);
  }
  return [aliases](TClass, const std::string& key) -> std::optional<TSchemaCaption> {
    TvqBandItem* band = nullptr;
    TvqPropItem* prop = aliases->FindProperty(key, &band);
    if (!prop) return std::nullopt;
    return TSchemaCaption{band ? band->Caption : prop->Band, band ? band->AuxHelp : prop->Band, prop->Caption,
                          prop->AuxHelp};
  };
}
}  // namespace

TClientNameValues CurrentClientNameValues() {
  TClientNameValues v;
  std::random_device device;
  v.Random = IntToHex(std::uniform_int_distribution<std::int64_t>(0, 2147483646)(device), 8);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  v.Time = Format("%.2d%.2d%.2d", {TVarRec(local.tm_hour), TVarRec(local.tm_min), TVarRec(local.tm_sec)});
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) v.ComputerName = host;
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) v.UserName = pw.pw_name;
  return v;
}

std::string ExpandClientName(std::string name, const TClientNameValues& values) {
  name = ReplaceMacro(std::move(name), "%RANDOM%", values.Random);
  name = ReplaceMacro(std::move(name), "%TIME%", values.Time);
  name = ReplaceMacro(std::move(name), "%COMPUTERNAME%", values.ComputerName);
  return ReplaceMacro(std::move(name), "%USERNAME%", values.UserName);
}

std::string LoginCredential(const std::string& user, const std::string& password, bool allLoaded) {
  if (SameText(user, "VQ7 WIN")) return "S-1-22-1-" + std::to_string(::geteuid());
  if (SameText(user, "VQ7 WIN AUTH NAME")) return CurrentClientNameValues().UserName;
  if (!allLoaded && user.size() >= 4 && SameText(user.substr(0, 4), "VQ7 "))
    return std::to_string(PasswordTextHash(UpperCase(password)));
  return password;
}

void DoUserLogin(const std::string& server, const std::string& user, const std::string& password, TManUserInfo& record,
                 std::int32_t shortTimeout) {
  // The credential itself never travels: the call carries the proof that
  // answers the server's challenge, and no unsalted digest beside it.
  const TLoginChallenge challenge = FetchLoginChallenge(server, user, shortTimeout + kLoginExtraTimeout);
  const TArrayOfConst args = {
      TVarRec(user),
      TVarRec(LoginProof(user, LoginCredential(user, password, ShellState().AllReferencesLoaded), challenge)),
      TVarRec(1),
      TVarRec(kProgramVersion),
      TVarRec(0),
      TVarRec(0),
      TVarRec(std::string()),
      TVarRec(shortTimeout)};
  TRPCResults results;
  RPCExecChecked(server, kRefDoUserLogin, args, results, shortTimeout + kLoginExtraTimeout);
  if (results.size() > 1) {
    const std::string version = VarRecToStr(results[1]);
    if (CompareVersionStr(version, kMinRefServerVersion) < 0) {
      Disconnect(server);
      ProcessErrorDescr(eIllegalServerVersion, {TVarRec(version), TVarRec(kMinRefServerVersion)});
    }
  }
  ReadUserRecord(results, record);
}

void RefreshUserInfo(const std::string& server, TManUserInfo& record) {
  TRPCResults results;
  RPCExecChecked(server, kRefGetManUserInfo, {}, results, kUserInfoTimeout);
  ReadUserRecord(results, record);
}

void DownloadUserIni(const std::string& server, std::int32_t userIdent, const std::string& fileName) {
  ApplyUserDataLanguage();
  Download(server, kRefLoadManagerIniFile, {TVarRec(userIdent)}, fileName);
}
void DownloadDfltIni(const std::string& server, const std::string& fileName) {
  Download(server, kRefLoadManagerIniFile, {TVarRec(0), TVarRec(true)}, fileName);
}
void DownloadTmplIni(const std::string& server, const std::string& fileName) {
  Download(server, kRefTemplatesFileOperation, {TVarRec(0)}, fileName);
}
void UploadUserIni(const std::string& server, std::int32_t userIdent, const std::string& fileName, bool show) {
  Upload(server, kRefSaveManagerIniFile, {TVarRec(userIdent)}, fileName, false, show);
}
void UploadTmplIni(const std::string& server, const std::string& fileName, bool show) {
  Upload(server, kRefTemplatesFileOperation, {TVarRec(1)}, fileName, true, show);
}
void ClearFailedDownloads() {
  FailedDownloads().clear();
  FetchedSettingsFiles().clear();
}

void InitManagerNetKernel(const std::string& clientName, const std::string& iniFile) {
  StopManagerNetKernel();
  TNetSettings settings;
  {
    TMemIniFile ini(iniFile);
    settings = ReadNetSettings(ini);
  }
  settings.StationName = clientName;
  auto kernel = std::make_unique<TNetKernel>(settings);
  try {
    kernel->Start();
  } catch (const Exception& e) {
    ProcessErrorDescr(eRPCInitError, {TVarRec(e.Message())});
  }
  SetNetKernel(kernel.get());
  KernelSlot() = std::move(kernel);
  const std::string& server = ShellState().ServerName;
  if (!server.empty() && settings.Servers.count(server)) {
    try {
      KernelSlot()->Connect(server, settings.HandshakeTimeout);
    } catch (const ENetError& e) {
      // The server refuses a second live station under one name.
      if (e.Code == kNetErrRefused && e.Message().find("in use") != std::string::npos) {
        StopManagerNetKernel();
        ProcessErrorDescr(eSameNetworkName, {TVarRec(clientName)});
      }
    }
  }
  CreateManagerMutex(clientName);
  ProcessErrorDescr(eManagerStationStarted, {TVarRec(kProgramVersion), TVarRec(iniFile), TVarRec(clientName)});
}

void StopManagerNetKernel() {
  std::unique_ptr<TNetKernel> kernel = std::move(KernelSlot());
  if (!kernel) return;
  if (NetKernel() == kernel.get()) SetNetKernel(nullptr);
  kernel->Stop();
}

TNetKernel* ManagerNetKernel() { return KernelSlot().get(); }

void CloseLoginSession() {
  // The DB-sync threads write into the databases the references read.
  StopDBSyncSession();
  DoneWorkModClient();
  UnbindCurrentUserRecord();
  ShutdownReferences();
  // Nothing of this session steers the next one: its collections are gone;
  // the local references copy its DB-sync session opened would still be
  // bound to the next one's collections, which would keep items of that copy
  // their server lacks; and the settings read for its server (the file cache
  // on, its folder) would have the next one load from that cache.
  CloseLocalReferencesBase();
  ResetReferenceLoader();
  ShellState().AllReferencesLoaded = false;
  SetDataLanguagesSynchronised(false);
  ForgetManagerIniSettings();
}

void LoadManagerIniSettings(const TCustomIniFile& ini) {
  SetCubeBufferPath(LoadManagerIni(ini, ShellState().ServerName).CubeBufferPath);
  LoadOlapWindowSettings(ini);
  SetObjectGridItalicFontFix(ReadManIniBool(ini, "UseItalicFontFix", TLoginSettings{}.UseItalicFontFix));
  script::LoadScriptHttpSettings(ini);
}

void FetchServerSettingsFiles() {
  const std::string& server = ShellState().ServerName;
  DownloadUserIni(server, CurrentManUser().FIdent, "user.ini");
  DownloadDfltIni(server, "dflt.ini");
  DownloadTmplIni(server, "tmpl.ini");
  for (const char* name : {"user.ini", "tmpl.ini"})
    if (!FailedDownloads().count(name)) FetchedSettingsFiles().insert(name);
}

void SendServerSettingsFiles() {
  const std::string& server = ShellState().ServerName;
  // At exit the server may have stopped already: a failure goes to the log, not to a message box.
  if (FetchedSettingsFiles().count("user.ini")) UploadUserIni(server, CurrentManUser().FIdent, "user.ini", false);
  if (FetchedSettingsFiles().count("tmpl.ini")) UploadTmplIni(server, "tmpl.ini", false);
}

void SetManagerErrorFiles(const std::string& stackFile, std::int32_t maxSize, std::int32_t archives,
                          std::int32_t logLevel) {
  if (stackFile.empty())
    TvqErrorManager::Stop();
  else
    TvqErrorManager::Start(stackFile, maxSize, archives, logLevel >= 1 ? 0 : 1);
}

bool RPCPing(const std::string& server, std::int32_t timeoutMs) {
  TNetKernel* kernel = NetKernel();
  if (!kernel || server.empty()) return false;
  try {
    kernel->Call(server, kRPCPing, {}, timeoutMs);
    return true;
  } catch (const ENetRemoteError&) {
    return true;
  } catch (const ENetError&) {
    return false;
  }
}

std::string ErrorCodePropertyName(std::int32_t code) {
  switch (code) {
    case 501:
    case 530:
    case 533:
      return "Name";
    case 502:
    case 503:
    case 558:
    case 559:
      return "NetName";
    case 510:
      return "StartDate";
    case 511:
      return "StartTime";
    case 512:
      return "PriceType";
    case 541:
    case 542:
    case 544:
      return "TaxDishType";
    case 543:
      return "Status";
    case 574:
      return "FactFormula";
    case 575:
      return "FactSrcFact";
    default:
      return "";
  }
}

bool IsEditedInAltLanguage(std::string_view name, bool altLanguageActive) {
  static const char* const kMain[] = {
      "Name",   "ShortName",   "Comment", "MainChar", "AltChar",           "Portion",
      "Prompt", "Description", "DefName", "Labels",   "SelectorPageMName", "StringValue"};
  if (IsAltLanguageProperty(name)) return true;
  if (!altLanguageActive) return false;
  for (const char* n : kMain)
    if (SameText(name, n)) return false;
  return true;
}

bool LoggedInEmployeeCanRunOperation(std::int32_t operation) {
  const std::int32_t ident = CurrentManUser().FIdent;
  TReferentCollection* employees = ident > 0 ? GetCollectionByRefNo(kEmployeesRefNo, true, false) : nullptr;
  auto* employee = employees ? ObjectAs<TEmployee>(FindItemOrFail(employees, ident, false, 2)) : nullptr;
  return employee != nullptr && employee->CanRunOperation(operation);
}

TLoginSteps ManagerLoginSteps() {
  TLoginSteps steps;
  steps.NetKernelInit = [](const std::string& client, const std::string& iniFile) {
    ShellState().ClientName = ExpandClientName(client, CurrentClientNameValues());
    InitManagerNetKernel(ShellState().ClientName, iniFile);
  };
  steps.FormConstructed = &StartImageListLoading;
  steps.Login = [](const std::string& user, const std::string& password, TManUserInfo& record) {
    DoUserLogin(ShellState().ServerName, user, password, record, ShellState().ShortTimeout);
  };
  // The reference collections: created once the local databases are
  // prepared, loaded with the login's progress bar, then checked.
  steps.LocalDBPrepared = [] {
    TRefLoaderState& loader = RefLoader();
    loader.CollFileCache = ManagerIniSettings().CollFileCache;
    loader.CacheDataPath = ManagerIniSettings().CacheDataPath;
    loader.LockOnEdit = ShellState().LockOnEdit;
    loader.CommandLine = ShellState().CommandLine;
    CreateReferencesOnce(ShellState().ServerName, !loader.CollFileCache);
    GetRefTransactionManager();
    InitWorkModClient();
  };
  steps.ReferenceLoader = [](const TProgressProc& progress) {
    LoadReferences(LoaderSwitch("SaveCollectionsToXML"),
                   [&progress](int done, int total, bool& goOn) { goOn = progress(done, total); });
    ShellState().AllReferencesLoaded = AllReferencesLoaded;
  };
  steps.SyncAfterLogin = [](const TProgressProc& progress) {
    SyncAfterLogin([&progress](int done, int total, bool& goOn) { goOn = progress(done, total); });
    // The references are the server's now: their texts are kept in the data
    // languages' charsets (the system parameters just loaded).
    SetDataLanguagesSynchronised(true);
  };
  steps.UserAndLanguages = [] {
    BindCurrentUserRecord();
    LoadDataLanguages(ShellState().ServerName);
  };
  steps.Preparation = [] {
    PrepareManagerAfterLoad();
    RegisterReferenceSchemeFunction(SchemaCaptionsFromAliases);
  };
  return steps;
}

void InitManagerHooks() {
  SetErrorCaption(kManagerErrorCaption);
  InstallItemHistory();
  InstallRoleSQLLinkCheck();
  script::CashUserCanRunOperationHook.Set(&LoggedInEmployeeCanRunOperation);
  InstallCurrentOrderForScripts();
  // The domain's questions and notices: a dialog on the GUI thread, from whichever task asks.
  ConfirmYesNoHook.Set([](const std::string& question) {
    return QueryDlgEx(question, mtConfirmation, {Translate("&Yes"), Translate("&No")}, 0, 1) == 0;
  });
  InformationBoxHook.Set([](const std::string& text) { QueryDlgEx(text, mtInformation, {Translate("&OK")}, 0, 0); });
  // Every resource string is read in the interface language.
  ResStringTranslateHook.Set([](std::string_view text) { return Translate(text); });
  // System colours from 100 up are entries of the current colour scheme.
  ColorSchemeHook.Set([](int index) {
    const std::optional<std::uint32_t> colour = SchemeColor(index);
    return colour ? std::optional<TColor>(*colour) : std::nullopt;
  });
  InstallSchemaSettingAnswers();
  // Bringing a deleted station item back needs privilege 115.
  StationItemsValidatorHook.Set([](TCustomNamedClassifierItem* item, TRecordStatus&) {
    if (item->GetStatus() == rsDeleted) CheckPrivilege(115);
  });
  HierarchicalCodeHook.Set(&ClassHasParentPowCode);
  // Hall-plan pictures are cached beside the local databases, once the login has chosen them.
  LocalDataFolderHook.Set([] { return ShellState().BasePath; });
  // A broken journal sequence with a fresh backup to start from: the manager restarts on it.
  DBSyncRestartProgramHook.Set(&RequestManagerRestart);
  // A refused lock or save names the user logged in on the station that holds
  // the item, as the server knows it; a server that cannot tell leaves "unknown".
  StationDisplayNameHook.Set([](const std::string& station) -> std::string {
    if (station.empty() || ShellState().ServerName.empty()) return {};
    TRPCResults results;
    try {
      RPCExecChecked(ShellState().ServerName, kRefGetStationUser, {TVarRec(station)}, results, kPingTimeout);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const Exception&) {
      return {};
    }
    std::string name = GetConstArgStr(results, 0, "");
    return name;
  });
  InstallEditorAnswers();
  // The item commands in the order of the action menu.
  RegisterMainHierarchyCommands();
  RegisterSettingsCommands();
  CurrentUserIdentHook.Set([] { return CurrentManUser().FIdent; });
  RegisterReferringItemsAction();
  RegisterModifiersAndShiftCommands();
  RegisterCreateComboCommand();
  RegisterCopyPathAction();
  RegisterLinkedSystemsCommands();
  RegisterCashServerActions();
  // The devices editor, with the hidden remote view of a station's screen.
  RegisterDevicesEditor([] { return TSpyViewSetup{StoreBaseFolder(), ShellState().ServerName}; });
  RegisterXMLExchangeActions();
  RegisterCostImportAction();
  InstallPropertyEditing();
  // A cube field's formula and its links to other fields of the cube.
  RegisterFactFormulaEditors();
  // A cube's Fields row opens the cube fields editor; value lists pick their values.
  RegisterCubeFieldEditors();
  // A scheduled report's filter row opens its OLAP report's filter dialog.
  RegisterScheduledReportFilterEditor();
  // A cube's SQL Query and SQL Script rows open the SQL editors.
  InstallCubeSQLEditors();
  // Binary driver parameters open the designers' byte-sequence editor.
  InstallHexSequenceEditor();
  // A printing-scheme detail's "Parameters" row opens the layout parameters' collection editor.
  InstallReportParamsEditor();
  // A layout's "Maket" row opens the print-layout designer, whose report
  // data sources the reference server builds.
  InstallMaketDesigner();
  // A graphic layout's "Maket" row opens the graphic layout editor.
  InstallGraphMaketEditor();
  // Bitmap rows open "Picture Editor"; the picture library's thumbnails live in the common item images.
  InstallPictureEditor();
  RegisterImagesForm();
  RegisterCubesForm();
  FindNamedImageHook.Set([](const std::string& key) { return CommonData().FindImage(key); });
  SetNamedImageHook.Set([](const std::string& key, const QImage& small, const QImage& large) {
    return CommonData().SetImage(key, small, large, 0);
  });
  NamedItemImageHook.Set([](const std::string& name) {
    const TdmCommon& data = CommonData();
    const int index = data.FindImage(name);
    return index >= 0 && size_t(index) < data.Images16.Images.size() ? data.Images16.Images[size_t(index)] : QImage();
  });
  // A keyboard layout's Keys row opens the layout editor; drivers go below the store folder.
  InstallKeyboardLayoutEditor([] { return StoreBaseFolder(); });
  // A form instance's Form row opens the cash-station form designer (sticky notes: the notes designer).
  InstallFormDesigner();
  // A hall plan's HallPlan row opens the hall-plan designer.
  InstallHallPlanDesigner();
  // A receipt-kind instance's Form row and a check view's Format row open the receipt-format designer.
  InstallReceiptFormatDesigner();
  // A selector's Form row opens the selector designer.
  InstallSelectorDesigner();
  InstallPriceRows();
  ObjectTypeImageHook.Set([](const std::string& name) {
    const TdmCommon& data = CommonData();
    const int index = data.GetImageIndex(name, 0);
    return index >= 0 && size_t(index) < data.Images16.Images.size() ? data.Images16.Images[size_t(index)] : QImage();
  });
  // A picture counts as readable when Qt decodes it; the others show the placeholder.
  ImageDecodableHook.Set([](const std::string& bytes) {
    QImage image;
    return image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  });
  PeriodsServerReachableHook.Set([] { return !ManagerDisconnected(); });
}

// One input through a new card-reader executor: its result lines.
static std::vector<std::string> RunMcrTestInput(int32_t deviceType, int32_t deviceId, const std::string& input) {
  script::TMcrExecutor executor;
  script::TMCRParseResult results(input, int16_t(deviceId));
  executor.ProcessInput(deviceType, deviceId, &results, input);
  std::vector<std::string> lines;
  for (int i = 0; i < results.Count(); ++i) lines.push_back(results.Get(i));
  return lines;
}

void StartManagerProgram() {
  // Native plug-ins (card-reader parsers, the database check) load only from
  // the program's own folder.
  std::error_code noProgram;
  const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe", noProgram).parent_path();
  SetLibraryFolders({programFolder});
  // The OLAP reports' last confirmed filters, kept beside the program.
  StartFilterHistory(programFolder.string());
  InitDomainModel();
  InitReferenceLoader();
  // Stored orders and receipts name their classes; the streams create them by name.
  InitCheckModel();
  InitManagerHooks();
  // The loader checks these link properties against REFLINKS after the login's sync.
  RegisterStaticLinkProperties();
  InitPrintHooks();
  // The inspector's script and price formula rows open the script editors.
  InstallScriptEditors();
  // Scripts compile against every namespace of the scripting library.
  script::RegisterScriptNamespaces();
  // Screen scripts, card-reader scripts and form handlers see the cash screen as GUI.
  script::RegisterGUINameSpace();
  script::InstallGUIScreen();
  // The MCR algorithms editor's test window runs the card-reader executor.
  McrTestInputHook.Set(&RunMcrTestInput);
  InstallCashScreenCardScripts();
  // Every print layout runs its own scripts and band filters.
  InstallLayoutScripts();
  // The receipt and bills viewers read the central database through the
  // reference server's statement call.
  InstallViewerStatements();
  // Reports reach the chain's SQL servers through ODBC, Firebird through its client library.
  InitSQLDrivers();
  InitCubeEngineBinding();
  // The OLAP reports load our own pivot engine under the cube library's name.
  InstallCubeEngine();
  // A report's filters show in the settings form with an editor per filter kind.
  RegisterOLAPReportFilterEditors();
  // Reports of the pivot print on a graphic report into the preview window.
  RegisterGraphReportBuilder();
  // Reports of the reporting database print their statement's rows the same way.
  RegisterSqlReportBuilder([] {
    return TSqlReportSettings{ManagerIniSettings().ExecSQLRepOnServ, ManagerIniSettings().SQLServerLink};
  });
  // The Reports menu and the report commands open the OLAP report window.
  InstallOlapReportWindow();
  // The manager keeps no users of its own: a peer's call it serves sees no secrets.
  CallerSeesSecretsHook.Set(OnlyOwnWorkSeesSecrets);
  CheckRequiredHooks("vq7man");
}

}  // namespace vq

#include "refload/dbsyncboot.h"

#include <algorithm>
#include <filesystem>

#include "core/system/rpc.h"
#include "kernel/netkernel.h"
#include "localdb/base/dbintf.h"
#include "localdb/base/localdatas.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsql/refsbase.h"
#include "refload/dbkinds.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncconfupdater.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncstartstop.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "refload/dbsync/refdbconfig.h"
#include "refload/refloader.h"
#include "refload/reloadondbchange.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr const char* kBootLocalAlias = "local_db";
// How long the uplink waits for a connection to the server that is down.
constexpr int kUplinkConnectTimeout = 10000;
constexpr const char* kBootLocalBaseName = "local_db.abs";

// The restart message the session's manager posts for the stop action RestartApp.
constexpr std::uint32_t kRestartProgramMessage = 1;

// The program's restart, as the window that takes the restart message: the
// manager's start-up restarts the program (DBSyncRestartProgramHook).
class TProgramRestartWindow final : public IMessageWindow {
 public:
  void PostMessage(std::uint32_t message) override {
    if (message == kRestartProgramMessage) DBSyncRestartProgramHook();
  }
};

struct TFileVersions {
  std::int64_t Data = -1;
  std::int32_t Structure = 0, MinCompatible = 0;
};

TFileVersions ReadFileVersions(const std::string& file, const std::string& password, const std::string& baseName,
                               const std::string& structureName) {
  TFileVersions result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return result;
  const TVQDBIntf& driver = TRefsBaseIntf::GetDBIntfClass() ? *TRefsBaseIntf::GetDBIntfClass()
                                                            : *GetDatabaseDriverClass(kDefaultDataBaseKind);
  const std::string alias = "dbsyncboot.versions";
  try {
    driver.OpenDBAlias(file, password, alias);
  } catch (const Exception&) {
    return result;
  }
  try {
    IDBVersionManagerPtr versions = driver.getVersionManager(alias);
    result.Data = versions->ReadDataVersion(baseName);
    versions->GetStructureVersion(structureName, result.Structure, result.MinCompatible);
  } catch (const Exception&) {
    result.Data = -1;
  }
  driver.CloseDBAlias(alias);
  return result;
}

}  // namespace

TDBSyncSession::~TDBSyncSession() {
  // The session's manager is the process's one while the session lasts.
  if (Manager) TDBSyncStartStopManager::DoneStartStopManager(Manager.get());
}

std::unique_ptr<TDBSyncSession>& CurrentDBSyncSession() {
  static std::unique_ptr<TDBSyncSession> session;
  return session;
}

void StopDBSyncSession() {
  std::unique_ptr<TDBSyncSession>& session = CurrentDBSyncSession();
  if (session && session->Manager) session->Manager->StopAll(10000);
  session.reset();
}

namespace {

// The collections of the load order this station made: a reload names no other.
std::vector<std::string> MadeReferenceNames() {
  std::vector<std::string> names;
  for (const std::string& name : BuildLoadOrder())
    if (FindCollectionByName(name, false, false) != nullptr) names.push_back(name);
  return names;
}

}  // namespace

void ReloadReferencesFromServerBackup() {
  const std::unique_ptr<TDBSyncSession>& session = CurrentDBSyncSession();
  if (!session || !session->Manager || !session->RefsApplier) return;
  session->Manager->ReplaceByServerBackup(session->RefsApplier->GetAlias(), MadeReferenceNames());
}

void CloseLocalReferencesBase() {
  if (TVQDBIntfClass driver = TRefsBaseIntf::GetDBIntfClass()) driver->CloseDBAlias(TRefsBaseIntf::GetAlias());
  TRefsBaseIntf::Reset();
}

std::int64_t ReadFileDataVersion(const std::string& file, const std::string& password, const std::string& baseName) {
  return ReadFileVersions(file, password, baseName, baseName).Data;
}

bool ResolveManagerUplink(const std::string& server, std::string& ip, int& port, bool& tls) {
  TNetKernel* kernel = NetKernel();
  if (kernel == nullptr || server.empty()) return false;
  const std::string address = kernel->ServerAddress(server);
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string digits = address.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  port = std::stoi(digits);
  if (port < 1 || port > 65535) return false;
  if (!kernel->IsConnected(server)) {
    try {
      kernel->Connect(server, kUplinkConnectTimeout);
    } catch (const Exception&) {
      return false;
    }
  }
  ip = kernel->PeerAddress(server);
  tls = kernel->UsesTls();
  return !ip.empty();
}

void StartDBSyncAppliers() {
  const std::unique_ptr<TDBSyncSession>& session = CurrentDBSyncSession();
  if (!session) return;
  const TVQDBIntfClass driver = TRefsBaseIntf::GetDBIntfClass();
  if (session->RefsApplier) {
    if (RefLoader().SourceMode == TReferentCollection::smDBSync && driver)
      session->RefsReload = session->Manager->SetupReloadOnDBChange(session->RefsApplier, *driver);
    else
      session->RefsApplier->Start(nullptr, true);
  }
  if (session->LocalApplier) {
    if (driver)
      session->LocalReload = session->Manager->SetupReloadOnDBChange(session->LocalApplier, *driver);
    else
      session->LocalApplier->Start(nullptr, true);
  }
  // The stop action ReloadReferences: the alias's newest backup takes the
  // database's place and every collection of the load order reloads from it.
  session->Manager->SetReloadCollections(MadeReferenceNames);
}

std::unique_ptr<TDBSyncSession> PrepareDBSyncDatabases(const TCustomIniFile& ini, const TDBSyncLoginArgs& args) {
  // Stations set up before DB sync have no [DBSync] section and keep loading
  // from the server; the section switches the bootstrap on (UseDBSync=0 off).
  if (!ini.SectionExists("DBSync")) return nullptr;
  IDBSyncConfPtr conf = ReadDBSyncConf(args.BasePath, ini, dbsInput, args.ClientName, args.ServerName);
  if (!conf) return nullptr;
  auto session = std::make_unique<TDBSyncSession>();
  session->Conf = conf;
  session->Manager =
      TDBSyncStartStopManager::InitStartStopManager(conf, [](const TVQDBIntf& driver, const std::string& alias) {
        return std::shared_ptr<IReloadForTransaction>(TReloadForTransaction::Create(driver, alias, true));
      });
  session->Manager->SetRestartMessage(std::make_shared<TProgramRestartWindow>(), kRestartProgramMessage);
  // The windows run while the initial updates wait, on this thread only.
  session->Manager->SetKeepAlive(args.KeepAlive);
  ScopeExit endKeepAlive([manager = session->Manager] { manager->SetKeepAlive(nullptr); });
  // A failed bootstrap stops the threads it started before they go.
  struct TStopOnFailure {
    TDBSyncSession* Session;
    ~TStopOnFailure() {
      if (Session) Session->Manager->StopAll(10000);
    }
  } stopOnFailure{session.get()};
  const auto show = [&](const std::string& text) {
    if (args.ShowStep) args.ShowStep(text);
  };

  // The reference database: its file, the loader's base kind and driver.
  session->RefsFile = args.BasePath + "refsdata.qdb";
  const TVQDBIntf& driver =
      *GetDatabaseDriverClass(args.DataBaseKind.empty() ? kDefaultDataBaseKind : args.DataBaseKind);
  // A failed bootstrap leaves the loader as it found it, so the next login
  // starts from the same place.
  const auto sourceMode = RefLoader().SourceMode;
  const TVQDBIntfClass previousDriver = TRefsBaseIntf::GetDBIntfClass();
  ScopeFail restoreLoader([&] {
    RefLoader().SourceMode = sourceMode;
    TRefsBaseIntf::SetDBIntfClass(previousDriver);
  });
  RefLoader().SourceMode = TReferentCollection::smDBSync;
  TRefsBaseIntf::SetDBIntfClass(&driver);
  const std::string refsAlias = TRefsBaseIntf::GetAlias();
  const std::string key = GetLocalDBKey();
  IDBSyncStoragesPtr refsStorages = CreateDBSyncStorages(refsAlias, *conf);
  IDBSyncStoragesPtr localStorages = CreateDBSyncStorages(kBootLocalAlias, *conf);
  IVQDatabaseConfigPtr refsConfig = TvqRefDatabaseConfig::ReadRefConfigFromIni(
      ini, "CONFIG", "",
      std::make_shared<TvqRefDatabaseConfig>(session->RefsFile, key, kRefsBaseName, kRefsStructureVersion, ""));
  session->RefsFile = refsConfig->FileName();
  driver.setDatabaseConfig(refsAlias, refsConfig);
  TFileVersions refs = ReadFileVersions(session->RefsFile, key, kRefsBaseName, kRefsBaseName);

  IDBSyncDownloadConf* download = conf->GetDownloadConf();
  // An https source is trusted as the station's connections trust their peers.
  TWebDAVClientOptions webdav;
  if (TNetKernel* kernel = NetKernel()) webdav.CAFile = kernel->TrustedCAFile();
  // The downloaders' threads keep their clients: the manager answers there
  // without calling the keep-alive.
  webdav.KeepAlive = [manager = std::weak_ptr<TDBSyncStartStopManager>(session->Manager)] {
    const std::shared_ptr<TDBSyncStartStopManager> m = manager.lock();
    return !m || m->KeepAlive();
  };
  if (download) {
    show("Updating database from network");
    TUplinkResolver uplink = args.Uplink;
    if (!uplink) uplink = [](const std::string&, std::string&, int&, bool&) { return false; };
    session->ConfUpdater = CreateConfUpdater(args.ServerName, uplink);
    auto downloader = CreateDBSyncDownloader(*download, refsAlias, CreateWebDAVClient(*download, refsAlias, webdav),
                                             refsStorages, session->ConfUpdater);
    bool backupLoaded = false;
    session->Manager->StartDownloaderInitialUpdate(downloader, nullptr, backupLoaded, true, ssmRaiseErrors,
                                                   kRefsStructureVersion, refs.Structure, refs.MinCompatible,
                                                   refs.Data);
    // A fetched backup always takes the copy's place, also one of version 0
    // (a server that never committed): the copy counts as missing.
    if (backupLoaded) refs.Data = -1;
  }
  show("Updating database from folder");
  session->RefsApplier = CreateDBSyncApplier(conf, true, driver, refsStorages, refsConfig, refsAlias);
  session->Manager->StartApplierInitialUpdate(session->RefsApplier, 2, true, false, refs.Data);
  CheckRefsDataVersion(driver, session->RefsFile, key, refsAlias, args.ServerName, true);
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);

  // The station's own local database follows the same way.
  session->LocalFile = args.BasePath + kBootLocalBaseName + ".SQLite";
  IVQDatabaseConfigPtr localConfig =
      MakeDatabaseConfig(session->LocalFile, key, kBootLocalBaseName, kLocalDataStructureVersion);
  TFileVersions local = ReadFileVersions(session->LocalFile, key, kBootLocalBaseName, kBootLocalBaseName);
  if (download) {
    show("Updating local database from network");
    auto downloader = CreateDBSyncDownloader(*download, kBootLocalAlias,
                                             CreateWebDAVClient(*download, kBootLocalAlias, webdav), localStorages);
    bool backupLoaded = false;
    session->Manager->StartDownloaderInitialUpdate(downloader, nullptr, backupLoaded, true,
                                                   ssmRaiseErrors | ssmWaitForServer, kLocalDataStructureVersion,
                                                   local.Structure, local.MinCompatible, local.Data);
    if (backupLoaded) local.Data = -1;
  }
  show("Updating local database from folder");
  session->LocalApplier = CreateDBSyncApplier(conf, true, driver, localStorages, localConfig, kBootLocalAlias);
  session->Manager->StartApplierInitialUpdate(session->LocalApplier, 2, true, false, local.Data);
  if (!OpenLocalDatas(session->LocalFile, key, false)) session->LocalApplier.reset();
  stopOnFailure.Session = nullptr;
  return session;
}

}  // namespace vq

#include "refserv/refservapp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/system/errormanager.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "domain/olap/reportitems.h"
#include "domain/olap/scheduledreports.h"
#include "domain/sync/collnotify.h"
#include "domain/sync/domainsync.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/items/startup.h"
#include "refs/server/eventjournal.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/coldatacache.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsync.h"
#include "refserv/refservbackup.h"
#include "refserv/refservdatasource.h"
#include "refserv/refservdb.h"
#include "refserv/refservdbsync.h"
#include "refserv/refservfilekept.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservhistory.h"
#include "refserv/refservlogin.h"
#include "refserv/refservmodules.h"
#include "refserv/refservreceipts.h"
#include "refserv/refservrelay.h"
#include "refserv/refservsqlexport.h"
#include "refserv/reportinghooks.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Written at every start: the server's log (the backup's events log) is
// there from the start, and says when the server started.
tErrorDescr eServerStarted{.Code = 5189,
                           .NoLastError = 1,
                           .Format = "*** Reference server %s started: %d collections, %d items, from %s ***",
                           .Level = 3};

// A collection name used as a file name: letters, digits and a few marks only.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

std::string Resolve(const std::filesystem::path& base, const std::string& path) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  return (p.is_absolute() ? p : base / p).lexically_normal().string();
}

// The server's collections send their events through the journal.
// The domain's server synchroniser (events voided for older stations) whose
// sent events also go into the journal.
class TJournaledVQ7Synchronizer : public TVQ7Synchronizer {
 public:
  using TVQ7Synchronizer::TVQ7Synchronizer;
  const char* ClassName() const override { return "TJournaledVQ7Synchronizer"; }
  void SendEvent(TRefEventUserInfo* event, const std::string& target, bool useCache) override {
    TVQ7Synchronizer::SendEvent(event, target, useCache);
    JournalSentEvent(event, target, OwnEventNumber);
  }
};

void JournalEveryCollection(TServerEventJournal&) {
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    auto* sync = dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject());
    if (sync != nullptr && dynamic_cast<TJournaledVQ7Synchronizer*>(sync) == nullptr) {
      auto journaled = std::make_unique<TJournaledVQ7Synchronizer>(c);
      journaled->AcceptMissingCollection = sync->AcceptMissingCollection;
      journaled->SetServerName(sync->GetServerName());
      c->SetSynchronizer(std::move(journaled));
    }
  }
}

}  // namespace

TRefServApp::TRefServApp(const std::string& iniFile) : iniFile_(iniFile) {
  TMemIniFile ini(iniFile);
  const std::filesystem::path base = std::filesystem::absolute(iniFile).parent_path();
  settings_.DataFolder = Resolve(base, ini.ReadString("RefServer", "DataFolder", settings_.DataFolder));
  settings_.LogFile = Resolve(base, ini.ReadString("RefServer", "LogFile", settings_.LogFile));
  settings_.LogLevel = ini.ReadInteger("RefServer", "LogLevel", settings_.LogLevel);
  settings_.LogSize = ini.ReadInteger("RefServer", "LogSize", settings_.LogSize);
  settings_.MaxArchiveLogs = ini.ReadInteger("RefServer", "MaxArchiveLogs", settings_.MaxArchiveLogs);
  settings_.Database = Resolve(base, ini.ReadString("RefServer", "Database", ""));
  if (settings_.Database.empty())
    settings_.Database = (std::filesystem::path(settings_.DataFolder) / kRefServDatabaseName).string();
  settings_.MainDataDict = Resolve(base, ini.ReadString("RefServer", "MainDataDict", ""));
  settings_.AltDataDict = Resolve(base, ini.ReadString("RefServer", "AltDataDict", ""));
  settings_.ModulesFolder = Resolve(base, ini.ReadString("RefServer", "ModulesFolder", ""));
  if (settings_.ModulesFolder.empty())
    settings_.ModulesFolder = (std::filesystem::path(settings_.DataFolder) / "modules").string();
  settings_.MaxBlobMiB = std::max(1, ini.ReadInteger("RefServer", "MaxBlobSize", settings_.MaxBlobMiB));
  settings_.MaxBackupUploadMiB =
      std::max(1, ini.ReadInteger("RefServer", "MaxBackupUploadSize", settings_.MaxBackupUploadMiB));
  settings_.WebDAVFolder = Resolve(base, ini.ReadString("RefServer", "WebDAVFolder", "webdav"));
  settings_.SQLServerLink = ini.ReadString("RefServer", "SQLServerLink", "");
  // Journals and local database files take the one local key.
  ReadLocalDBKeySetting(ini, base.string());
  TStringList names;
  ini.ReadSection("Collections", names);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = UpperCase(names.Get(i));
    if (!IsPlainName(name)) throw EConvertError("Collection name \"" + name + "\" is not a plain name");
    settings_.Collections.push_back({name, ini.ReadString("Collections", names.Get(i), ""),
                                     ParseKeptCollectionRights(ini.ReadString("CollectionRights", name, ""))});
  }
  TNetSettings net = ReadNetSettings(ini);
  if (net.StationName.empty()) throw EConvertError("[Network] StationName is missing in " + iniFile);
  kernel_ = std::make_unique<TNetKernel>(std::move(net));
}

TRefServApp::~TRefServApp() {
  if (started_) Stop();
  if (folderLock_ >= 0) ::close(folderLock_);
}

void TRefServApp::HoldDataFolder() {
  // What the server writes is its own alone, wherever the data folder is:
  // new files 0600 and folders 0700, and the existing folder made so.
  ::umask(077);
  std::filesystem::create_directories(settings_.DataFolder);
  std::filesystem::permissions(settings_.DataFolder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const std::string path = (std::filesystem::path(settings_.DataFolder) / kDataFolderLockName).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw EFOpenError("Cannot open the lock file " + path + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    ::close(fd);
    std::string pid = n > 0 ? Trim(std::string(holder, static_cast<std::size_t>(n))) : "unknown";
    throw Exception("Data folder " + settings_.DataFolder + " is served already by vq7refserv process " + pid +
                    " (lock file " + path + "); one server per data folder");
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    ::close(fd);
    throw EWriteError("Cannot write the lock file " + path);
  }
  folderLock_ = fd;
}

void TRefServApp::Start() {
  // Before anything touches the folder, its log or its database.
  if (folderLock_ < 0) HoldDataFolder();
  if (!settings_.LogFile.empty())
    TvqErrorManager::Start(settings_.LogFile, settings_.LogSize, settings_.MaxArchiveLogs,
                           settings_.LogLevel >= 1 ? 0 : 1);
  // Level 1 asks for every detail line: the reference model's step-by-step traces too.
  if (settings_.LogLevel >= 1)
    for (int32_t code : kQuietTraceCodes) ErrorKernel().ClearErrorSpecials(code);
  MaxBlobSize = int64_t(settings_.MaxBlobMiB) << 20;
  SetNetKernel(kernel_.get());
  kernel_->Start();
  database_ = std::make_unique<TRefServDatabase>(settings_.Database);
  database_->Open();
  for (const char* suffix : {"", "-wal", "-shm"})
    if (std::filesystem::exists(settings_.Database + suffix))
      std::filesystem::permissions(settings_.Database + suffix,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace);
  if (!StartReferenceServer(true, kernel_->StationName(), false))
    throw Exception("The reference server did not start as " + kernel_->StationName());
  started_ = true;
  TRefCreationOptions options;
  options.ServerName = kernel_->StationName();
  options.Remote = false;
  CreateReferencesEx(options);
  journal_ = std::make_unique<TServerEventJournal>();
  JournalEveryCollection(*journal_);
  database_->EnsureTables();
  // Published from here on: no client can log in and commit before it.
  dbsync_ =
      std::make_unique<TRefServDBSync>(iniFile_, settings_.DataFolder, settings_.Database, kernel_->StationName());
  dbsync_->OpenLocalStore();
  dbsync_->Start();
  if (dbsync_->Active()) {
    relay_ = std::make_unique<TRefServRelay>(
        settings_.WebDAVFolder,
        [this](const std::string& alias, std::int64_t transaction) {
          return dbsync_->RequestBackup(alias, transaction);
        },
        [kernel = kernel_.get()] { return kernel->UsesTls(); });
    kernel_->SetExtConnectCallback(
        [relay = relay_.get()](std::unique_ptr<TNetExtConnection> connection) { relay->Serve(std::move(connection)); });
  }
  // Before any client can write: the cash-parameter store masks the
  // values the descriptions call secret in its error texts.
  info_.WorkModules = LoadWorkModules(settings_.ModulesFolder);
  info_.CreatedTables = database_->CreatedTables();
  LoadReferences(false, {});
  // The load order names the classifiers; their leaf collections, which
  // clients ask for one by one, are the server's to load as well.
  LoadRemainingCollections();
  TKeptHistoryStore history;
  const std::string historyWal = ItemHistoryStoreFile(settings_.DataFolder) + "-wal";
  // The store's own commits are not synced (synchronous=NORMAL): before the
  // log lets rows go, the store's write-ahead file is.
  auto syncStore = [historyWal] {
    const int fd = ::open(historyWal.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;  // none: everything is in the database file, synced by its checkpoint
    ScopeExit close([fd] { ::close(fd); });
    if (::fdatasync(fd) != 0) throw EWriteError("Cannot sync " + historyWal + ": " + std::strerror(errno));
  };
  history.Replayed = [syncStore](const std::vector<std::string>& rows) {
    const TVQDBIntf& db = TvqdbSQLiteCMN::Class();
    const std::string alias = TRefsBaseIntf::GetAlias();
    db.InternalStartTransaction(alias);
    {
      ScopeFail rollback([&] { db.InternalRollback(alias); });
      for (const std::string& r : rows) WriteItemHistory(r);
      db.InternalCommit(alias);
    }
    syncStore();
  };
  history.Flush = [syncStore] {
    if (ItemHistoryBacklog() > 0 && !FlushItemHistory()) return false;
    syncStore();
    return true;
  };
  files_ = std::make_unique<TFileKeptCollections>(settings_.DataFolder, std::move(history));
  for (const TKeptCollectionSetting& kept : settings_.Collections) files_->Load(kept.Name, kept.ClassName, kept.Rights);
  // Before anything is served: the commits the log holds beyond the files,
  // with their history rows (the catalogue functions attach the private
  // store again below, which changes nothing).
  StartItemHistory(settings_.DataFolder);
  files_->Recover();
  AllReferencesLoaded = true;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    journal_->Start(c->GetNameText(), c->GetVersionValue());
    ++info_.Collections;
    info_.Items += c->GetCount();
  }
  SetActiveEventJournal(journal_.get());
  // A commit to a file-kept collection is on the disk before its answer:
  // appended to the log inside the commit, synced after it with the commits
  // that came meanwhile.
  ServerCommitKeepHook.Set([this](bool undone) { return KeepCommit(undone); });
  ServerCommitDurableHook.Set([files = files_.get()](uint64_t point) { files->WaitDurable(point); });
  RegisterLoginFunctions(settings_.DataFolder);
  TRefServFuncSettings funcs;
  funcs.MainDataDict = settings_.MainDataDict;
  funcs.AltDataDict = settings_.AltDataDict;
  funcs.DatabaseText = RefServDatabaseText(settings_.Database);
  funcs.DataFolder = settings_.DataFolder;
  RegisterCatalogueFunctions(funcs, journal_.get());
  RegisterReportServerHook({.StationName = kernel_->StationName(), .SQLServerLink = settings_.SQLServerLink});
  TRefServBackupSettings backup;
  backup.DataFolder = settings_.DataFolder;
  backup.Database = settings_.Database;
  backup.LogFile = settings_.LogFile;
  backup.IniFile = std::filesystem::absolute(iniFile_).string();
  backup.MainDataDict = settings_.MainDataDict;
  backup.AltDataDict = settings_.AltDataDict;
  backup.MaxUploadBytes = std::uint64_t(settings_.MaxBackupUploadMiB) << 20;
  backup.EnsureTables = [db = database_.get()] { db->EnsureTables(); };
  backup.DatabaseReplaced = [this] {
    if (dbsync_ && dbsync_->Active()) dbsync_->DatabaseReplaced();
  };
  RegisterBackupFunctions(backup);
  RegisterSQLExportFunctions({settings_.DataFolder});
  RegisterWorkModuleFunctions(settings_.ModulesFolder);
  RegisterReceiptFunctions();
  RegisterDataSourceFunctions();
  // The connection check answers on the network thread, so a busy server
  // still shows as connected while a stopped or hung one does not.
  RegisterOwnServerFunction(kRPCPing, [](const TArrayOfConst&, TArrayOfConst&) {});
  kernel_->SetQuickFunctions({kRPCPing});
  kernel_->SetCallScreen(
      [kernel = kernel_.get()](const TNetScreenedCall& call) { return ScreenRefServCall(*kernel, call); });
  // The statuses are kept here, so the scheduled reports fire here.
  if (TReferentCollection* reports = CollectionByRefNo(kScheduledReportsRefNo))
    reports->Notifications().Add(false, NotifyMethod<&TRefServApp::ScheduledReportsChanged>(this));
  TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer);
  ProcessErrorDescr(eServerStarted, {TVarRec(kernel_->StationName()), TVarRec(info_.Collections), TVarRec(info_.Items),
                                     TVarRec(settings_.Database)});
}

int TRefServApp::Port() const { return kernel_->Port(); }

// Deferred to a task of its own: the sync may post statuses, which a change
// notification of another collection is no place for. An update is the
// collection-changes notificator's to plan: syncing here too would plan it twice.
void TRefServApp::ScheduledReportsChanged(const TNotifyArgs& args) {
  if (args.ChangeType == nItemDestroied || args.ChangeType == nCollectionDestroied) return;
  if (args.ChangeType == nUpdated && CollChangesNotificator() != nullptr) return;
  RunInTrustedTaskNoWait("Sync scheduled reports", TTaskParams{},
                         [](TTaskParams&) { TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer); });
}

uint64_t TRefServApp::KeepCommit(bool undone) {
  if (undone) {
    KeepItemHistory(true);
    // The memory is back as before the commit: so is the log, before the
    // next commit can build on it. Failures are only logged here.
    try {
      const uint64_t point = files_->Keep();
      files_->WaitDurable(point);
      return point;
    } catch (const std::exception& e) {
      ErrorKernel().OutStringToLog(0, std::string("The undone commit could not be logged: ") + e.what());
      return 0;
    }
  }
  // A commit with a database transaction keeps its history rows in it.
  if (TvqdbSQLiteCMN::Class().InternalIsInTransaction(TRefsBaseIntf::GetAlias())) {
    KeepItemHistory(false);
    return files_->Keep();
  }
  // One of file-kept collections alone: its history rows go into its record
  // of the log, the one write it waits for, and into the store later with
  // those of other commits.
  std::string rows = TakeItemHistory();
  const uint64_t point = files_->Keep(rows);
  QueueItemHistory(std::move(rows));
  // A task of its own stores them, so that no commit waits for it. It needs
  // nothing of the server object: one planned after the stop only logs.
  static bool planned = false;
  if (ItemHistoryBacklog() >= kHistoryBatch && !planned) {
    planned = true;
    RunInTrustedTaskNoWait("Store item history", TTaskParams{}, [](TTaskParams&) {
      planned = false;
      try {
        FlushItemHistory();
      } catch (const std::exception& e) {
        // The log keeps the rows: the next checkpoint tries again.
        ErrorKernel().OutStringToLog(0, std::string("Item history could not be stored: ") + e.what());
      }
    });
  }
  return point;
}

void TRefServApp::SaveFiles(bool changedOnly) {
  if (!files_) return;
  // A checkpoint that fails loses nothing (the log keeps the commits): it
  // is logged and tried again, and the server goes on.
  try {
    files_->Checkpoint(changedOnly);
  } catch (const Exception& e) {
    ErrorKernel().OutStringToLog(0, "The file-kept collections could not be written: " + e.Message());
  } catch (const std::exception& e) {
    ErrorKernel().OutStringToLog(0, std::string("The file-kept collections could not be written: ") + e.what());
  }
}

void TRefServApp::Stop() {
  if (!started_) return;
  started_ = false;
  ServerCommitKeepHook.Reset();
  ServerCommitDurableHook.Reset();
  if (TReferentCollection* reports = CollectionByRefNo(kScheduledReportsRefNo))
    reports->Notifications().RemoveAllOf(this);
  RemoveScheduledReportEvents();
  ClearLoginSessions();
  ClearBackupUploads();
  // The reference-manager task would tear the references down on the
  // kernel's stop event, beside the remote calls the kernel is still
  // draining: it goes first, and the references go below, after the drain.
  StopReferenceManagerTask();
  // The station stops first: it ends the remote calls still running, which
  // would otherwise get the baton at the waits below and read collections
  // and caches already gone.
  {
    TBatonRelease release;
    kernel_->SetExtConnectCallback(nullptr);
    kernel_->Stop();
    // Relayed connections and backup requests end before the output side.
    if (relay_) relay_->Stop();
  }
  SaveFiles();
  // The collections go below.
  if (files_) files_->Close();
  StopReferenceServer();
  ResetReferenceLoader();
  SetActiveEventJournal(nullptr);
  journal_.reset();
  files_.reset();
  if (dbsync_) {
    dbsync_->Stop();
    dbsync_->CloseLocalStore();
  }
  if (database_) database_->Close();
  SetNetKernel(nullptr);
  FreeCollectionDatasCache();
  UnloadWorkModules();
  if (!settings_.LogFile.empty()) TvqErrorManager::Stop();
  if (folderLock_ >= 0) ::close(folderLock_);
  folderLock_ = -1;
}

}  // namespace vq

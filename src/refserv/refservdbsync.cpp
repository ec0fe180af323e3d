#include "refserv/refservdbsync.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "localdb/base/localdatas.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "refload/dbsync/refdbconfig.h"
#include "refserv/refservdb.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"

namespace vq {

// One published alias: its database, its publisher and where its backup
// rule stands.
struct TRefServDBSync::TNode {
  std::string Alias, File, BaseName;
  bool OwnAlias = false;  // opened here, closed at Stop
  bool ForceBackup = false;
  std::shared_ptr<IDBSyncStorages> Storages;
  std::unique_ptr<TDBSyncPublisher> Publisher;
  std::string BackupFolder;
  std::mutex BackupLock;
  std::int64_t BytesSinceBackup = 0, CurrentVersion = 0, LastBackupVersion = -1, LastBackupSize = 0;
};

TRefServDBSync::TRefServDBSync(std::string iniFile, std::string dataFolder, std::string databaseFile,
                               std::string stationName)
    : iniFile_(std::move(iniFile)),
      dataFolder_(std::move(dataFolder)),
      databaseFile_(std::move(databaseFile)),
      stationName_(std::move(stationName)) {}

TRefServDBSync::~TRefServDBSync() { Stop(); }

std::string TRefServDBSync::LocalDatabaseFile() const {
  return (std::filesystem::path(dataFolder_) / (std::string(kLocalDataBaseName) + ".SQLite")).string();
}

void TRefServDBSync::Start() {
  if (!nodes_.empty()) return;
  TMemIniFile ini(iniFile_);
  IDBSyncConfPtr conf = ReadDBSyncConf(dataFolder_, ini, dbsOutput, stationName_, stationName_);
  if (!conf || !conf->GetOutputConf() || conf->GetOutputConf()->GetOutputPath().empty()) return;
  conf_ = conf;
  const auto& driver = TvqdbSQLiteCMN::Class();
  auto refs = std::make_unique<TNode>();
  refs->Alias = TRefsBaseIntf::GetAlias();
  refs->File = databaseFile_;
  refs->BaseName = kRefsBaseName;
  // The stations' local database: its followers get its first backup and
  // the journals of what the server keeps there.
  auto local = std::make_unique<TNode>();
  local->Alias = kLocalDataAlias;
  local->File = LocalDatabaseFile();
  local->BaseName = kLocalDataBaseName;
  local->OwnAlias = !localOpen_;
  if (localOpen_) {
    local->ForceBackup = localTablesAdded_;
  } else {
    std::error_code ec;
    const bool made = !std::filesystem::exists(local->File, ec);
    if (made) driver.createVQDataBase(local->File, "");
    driver.OpenDBAlias(local->File, "", local->Alias);
    if (made) CreateSchema(driver, local->Alias, {}, kLocalDataBaseName, kLocalDataStructureVersion);
    // The stations load the collections they keep locally from it: their
    // tables are there (empty) before its first backup; tables added to a
    // published copy need a new backup, since journals carry rows only.
    local->ForceBackup = EnsureLocalDataTables(local->Alias) > 0 && !made;
  }
  {
    // On a failure the started nodes stop before the local alias closes.
    ScopeExit close([&] {
      if (local && local->OwnAlias) driver.CloseDBAlias(local->Alias);
    });
    ScopeFail stop([&] { Stop(); });
    for (std::unique_ptr<TNode>* node : {&refs, &local}) {
      StartNode(**node);
      if ((*node)->Publisher) nodes_.push_back(std::move(*node));
    }
  }
  if (nodes_.empty()) {
    conf_.reset();
    return;
  }
  journalFolder_ =
      TJournalDirectoryTools::JournalFolder(conf->GetOutputConf()->GetOutputPath(), TRefsBaseIntf::GetAlias());
}

void TRefServDBSync::StartNode(TNode& node) {
  const auto& driver = TvqdbSQLiteCMN::Class();
  node.Storages = CreateDBSyncStorages(node.Alias, *conf_);
  if (!node.Storages->GetOutgoingJournals()) return;
  // Journals are packed with the local databases' key, which followers use
  // to read them.
  node.Publisher =
      std::make_unique<TDBSyncPublisher>(driver, node.Alias, node.File, node.Storages->GetOutgoingJournals(),
                                         TDBSyncPublisherSettings{node.BaseName, GetLocalDBKey(), true});
  // Backups carry the lineage that followers check before one replaces
  // their database.
  TdbChecker::EnsureLineage(driver, node.Alias);
  node.Publisher->Install();
  const std::string output = conf_->GetOutputConf()->GetOutputPath();
  node.BackupFolder = TBackupDirectoryTools::BackupFolder(output, node.Alias);
  {
    std::lock_guard<std::mutex> g(node.BackupLock);
    node.CurrentVersion = node.Publisher->DataVersion();
    if (IDBSyncSimpleStoragePtr backups = node.Storages->GetOutgoingBackups()) {
      TBackupStorageTools::LastBackupInfo(backups.get(), node.LastBackupVersion, node.LastBackupSize);
      const TDBSyncJournalRange since = TJournalStorageTools::GetLocalJournalRange(
          *node.Storages->GetOutgoingJournals(), node.LastBackupVersion, node.CurrentVersion);
      // Journals with a gap after the backup leave it standing for nothing.
      if (since.IsBrokenSequence) node.LastBackupVersion = -1;
      node.BytesSinceBackup = since.IsBrokenSequence ? 0 : since.TotalSize;
    }
  }
  // Followers start from a backup: one is made at start when due, and
  // always when there is none (so the demo folder's first start leaves one).
  BackupIfDue(node, true);
  node.Publisher->OnPublished = [this, &node](std::int64_t version, std::int64_t size) {
    {
      std::lock_guard<std::mutex> g(node.BackupLock);
      node.BytesSinceBackup += size;
      node.CurrentVersion = version;
    }
    BackupIfDue(node, false);
  };
  node.Publisher->StartThread();
}

void TRefServDBSync::DatabaseReplaced() {
  for (const std::unique_ptr<TNode>& node : nodes_) {
    if (node->Alias != TRefsBaseIntf::GetAlias()) continue;
    {
      std::lock_guard<std::mutex> g(node->BackupLock);
      node->CurrentVersion = node->Publisher->DataVersion();
      node->ForceBackup = true;
    }
    BackupIfDue(*node, true);
  }
}

void TRefServDBSync::BackupIfDue(TNode& node, bool atStart) {
  std::lock_guard<std::mutex> g(node.BackupLock);
  const IDBSyncBackupConf* backupConf = conf_->GetBackupConf();
  IDBSyncSimpleStoragePtr backups = node.Storages->GetOutgoingBackups();
  if (!backupConf || !backups) return;
  if (!(atStart && node.ForceBackup) &&
      !DBSyncBackupDue(node.BytesSinceBackup, node.LastBackupSize, backupConf->GetBackupOnJournalSizeMultiplier(),
                       node.CurrentVersion, node.LastBackupVersion, backupConf->GetBackupOnVersionsDelta(), atStart))
    return;
  node.ForceBackup = false;
  node.LastBackupVersion = node.Publisher->Backup(node.BackupFolder, *backups);
  node.LastBackupSize = backups->GetSizeOfFile(node.LastBackupVersion);
  node.BytesSinceBackup = 0;
  // Older backups and the journals below the oldest kept one go.
  TJournalStorageTools::CleanOutput(conf_->GetOutputConf(), *node.Storages);
}

TRelayBackupAnswer TRefServDBSync::RequestBackup(const std::string& alias, std::int64_t transaction) {
  auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n->Alias == alias; });
  if (it == nodes_.end()) return {404, -1, "No published database " + alias};
  TNode& node = **it;
  std::lock_guard<std::mutex> g(node.BackupLock);
  if (node.LastBackupVersion >= transaction) return {200, node.LastBackupVersion, ""};
  IDBSyncSimpleStoragePtr backups = node.Storages->GetOutgoingBackups();
  if (!backups) return {500, -1, "No backups are kept for " + alias};
  if (node.Publisher->DataVersion() < transaction)
    return {500, -1, "The database of " + alias + " has not reached transaction " + std::to_string(transaction)};
  node.LastBackupVersion = node.Publisher->Backup(node.BackupFolder, *backups);
  node.LastBackupSize = backups->GetSizeOfFile(node.LastBackupVersion);
  node.BytesSinceBackup = 0;
  TJournalStorageTools::CleanOutput(conf_->GetOutputConf(), *node.Storages);
  return {200, node.LastBackupVersion, ""};
}

void TRefServDBSync::OpenLocalStore() {
  if (localOpen_) return;
  const auto& driver = TvqdbSQLiteCMN::Class();
  const std::string file = LocalDatabaseFile();
  std::error_code ec;
  const bool made = !std::filesystem::exists(file, ec);
  if (made) driver.createVQDataBase(file, "");
  driver.OpenDBAlias(file, "", kLocalDataAlias);
  {
    ScopeExit close([&] { driver.CloseDBAlias(kLocalDataAlias); });
    if (made) CreateSchema(driver, kLocalDataAlias, {}, kLocalDataBaseName, kLocalDataStructureVersion);
    localTablesAdded_ = EnsureLocalDataTables(kLocalDataAlias) > 0 && !made;
  }
  if (!OpenLocalDatas(file, "", false)) throw Exception("The local database " + file + " did not open");
  localOpen_ = true;
}

void TRefServDBSync::CloseLocalStore() {
  if (!localOpen_) return;
  CloseLocalDatas();
  localOpen_ = false;
}

void TRefServDBSync::Stop() {
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    TNode& node = **it;
    if (node.Publisher) {
      node.Publisher->StopThread();
      node.Publisher->Publish();
      node.Publisher->Purge();
      node.Publisher->Uninstall();
      node.Publisher.reset();
    }
    if (node.OwnAlias) TvqdbSQLiteCMN::Class().CloseDBAlias(node.Alias);
  }
  nodes_.clear();
  conf_.reset();
  journalFolder_.clear();
}

}  // namespace vq

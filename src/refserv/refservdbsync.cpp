#include "refserv/refservdbsync.h"

#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsbase.h"
#include "localdb/sqlitekinds.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "rtl/inifiles.h"

namespace vq {

TRefServDBSync::TRefServDBSync(std::string iniFile, std::string dataFolder, std::string databaseFile,
                               std::string stationName)
    : iniFile_(std::move(iniFile)),
      dataFolder_(std::move(dataFolder)),
      databaseFile_(std::move(databaseFile)),
      stationName_(std::move(stationName)) {}

TRefServDBSync::~TRefServDBSync() { Stop(); }

void TRefServDBSync::Start() {
  if (publisher_) return;
  TMemIniFile ini(iniFile_);
  IDBSyncConfPtr conf = ReadDBSyncConf(dataFolder_, ini, dbsOutput, stationName_, stationName_);
  if (!conf || !conf->GetOutputConf() || conf->GetOutputConf()->GetOutputPath().empty()) return;
  const std::string alias = TRefsBaseIntf::GetAlias();
  IDBSyncStoragesPtr storages = CreateDBSyncStorages(alias, *conf);
  if (!storages->GetOutgoingJournals()) return;
  // Journals are packed with the local databases' key, which followers use
  // to read them.
  auto publisher =
      std::make_unique<TDBSyncPublisher>(TvqdbSQLiteCMN::Class(), alias, databaseFile_, storages->GetOutgoingJournals(),
                                         TDBSyncPublisherSettings{alias, GetLocalDBKey(), true});
  // Backups carry the lineage that followers check before one replaces
  // their database.
  TdbChecker::EnsureLineage(TvqdbSQLiteCMN::Class(), alias);
  publisher->Install();
  conf_ = conf;
  storages_ = storages;
  publisher_ = std::move(publisher);
  const std::string output = conf->GetOutputConf()->GetOutputPath();
  journalFolder_ = TJournalDirectoryTools::JournalFolder(output, alias);
  backupFolder_ = TBackupDirectoryTools::BackupFolder(output, alias);
  {
    std::lock_guard<std::mutex> g(backupLock_);
    currentVersion_ = publisher_->DataVersion();
    if (IDBSyncSimpleStoragePtr backups = storages_->GetOutgoingBackups()) {
      TBackupStorageTools::LastBackupInfo(backups.get(), lastBackupVersion_, lastBackupSize_);
      const TDBSyncJournalRange since = TJournalStorageTools::GetLocalJournalRange(*storages_->GetOutgoingJournals(),
                                                                                   lastBackupVersion_, currentVersion_);
      // Journals with a gap after the backup leave it standing for nothing.
      if (since.IsBrokenSequence) lastBackupVersion_ = -1;
      bytesSinceBackup_ = since.IsBrokenSequence ? 0 : since.TotalSize;
    }
  }
  // Followers start from a backup: one is made at start when due, and
  // always when there is none (so the demo folder's first start leaves one).
  BackupIfDue(true);
  publisher_->OnPublished = [this](std::int64_t version, std::int64_t size) { Published(version, size); };
  publisher_->StartThread();
}

void TRefServDBSync::Published(std::int64_t version, std::int64_t size) {
  {
    std::lock_guard<std::mutex> g(backupLock_);
    bytesSinceBackup_ += size;
    currentVersion_ = version;
  }
  BackupIfDue(false);
}

void TRefServDBSync::BackupIfDue(bool atStart) {
  std::lock_guard<std::mutex> g(backupLock_);
  const IDBSyncBackupConf* backupConf = conf_->GetBackupConf();
  IDBSyncSimpleStoragePtr backups = storages_->GetOutgoingBackups();
  if (!backupConf || !backups) return;
  if (!DBSyncBackupDue(bytesSinceBackup_, lastBackupSize_, backupConf->GetBackupOnJournalSizeMultiplier(),
                       currentVersion_, lastBackupVersion_, backupConf->GetBackupOnVersionsDelta(), atStart))
    return;
  lastBackupVersion_ = publisher_->Backup(backupFolder_, *backups);
  lastBackupSize_ = backups->GetSizeOfFile(lastBackupVersion_);
  bytesSinceBackup_ = 0;
  // Older backups and the journals below the oldest kept one go.
  TJournalStorageTools::CleanOutput(conf_->GetOutputConf(), *storages_);
}

void TRefServDBSync::Stop() {
  if (!publisher_) return;
  publisher_->StopThread();
  publisher_->Publish();
  publisher_->Purge();
  publisher_->Uninstall();
  publisher_.reset();
  storages_.reset();
  conf_.reset();
  journalFolder_.clear();
}

}  // namespace vq

#include "refserv/refservdbsync.h"

#include "localdb/qdb/qdbnotify.h"
#include "localdb/refsbase.h"
#include "localdb/sqlitekinds.h"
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
  publisher->Install();
  // Followers start from a backup: one is made at start when due, and
  // always when there is none (so the demo folder's first start leaves one).
  const IDBSyncBackupConf* backupConf = conf->GetBackupConf();
  if (IDBSyncSimpleStoragePtr backups = storages->GetOutgoingBackups(); backups && backupConf) {
    std::int64_t version = -1, size = 0;
    TBackupStorageTools::LastBackupInfo(backups.get(), version, size);
    const std::int64_t current = publisher->DataVersion();
    const TDBSyncJournalRange since =
        TJournalStorageTools::GetLocalJournalRange(*storages->GetOutgoingJournals(), version, current);
    // Journals with a gap after the backup leave it standing for nothing.
    if (since.IsBrokenSequence) version = -1;
    if (DBSyncBackupDue(since.TotalSize, size, backupConf->GetBackupOnJournalSizeMultiplier(), current, version,
                        backupConf->GetBackupOnVersionsDelta(), true))
      MakeDBSyncBackup(TvqdbSQLiteCMN::Class(), alias, alias,
                       TBackupDirectoryTools::BackupFolder(conf->GetOutputConf()->GetOutputPath(), alias), *backups);
  }
  publisher->StartThread();
  journalFolder_ = TJournalDirectoryTools::JournalFolder(conf->GetOutputConf()->GetOutputPath(), alias);
  publisher_ = std::move(publisher);
}

void TRefServDBSync::Stop() {
  if (!publisher_) return;
  publisher_->StopThread();
  publisher_->Publish();
  publisher_->Purge();
  publisher_->Uninstall();
  publisher_.reset();
  journalFolder_.clear();
}

}  // namespace vq

// Backups of a synchronised database in its outgoing backup storage: a copy
// of the live database, checked before it is named after the data version
// it holds, so followers can start from it and then apply the journals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class IDBSyncConf;
class IDBSyncStorages;
class TVQDBIntf;

// A database file with the companions SQLite keeps beside it ("-wal",
// "-shm"): removed, quietly where nothing lies.
void RemoveDatabaseFile(const std::string& file);
// Moves the file with its companions, replacing what lies at to; the system's
// error code of the first failed move, 0 on success.
int MoveDatabaseFile(const std::string& from, const std::string& to);

// Whether a fresh backup is due: more journal bytes since the last backup
// than sizeMultiplier percent of its size, or more than versionsDelta
// versions after it; at start also when there is no backup yet.
bool DBSyncBackupDue(std::int64_t journalBytesSinceBackup, std::int64_t lastBackupSize, std::int32_t sizeMultiplier,
                     std::int64_t currentVersion, std::int64_t lastBackupVersion, std::int32_t versionsDelta,
                     bool atStart);

// Copies the alias's database into workFolder + "backup.tmp", checks its
// integrity (a damaged copy is renamed to "backup.tmp.bad" and 2039 is
// raised), reads its data version under baseName and hands the copy to
// backups under that version. Returns the version. The copy's "-wal" and
// "-shm" files never travel: the copy is complete without them.
std::int64_t MakeDBSyncBackup(const TVQDBIntf& driver, const std::string& alias, const std::string& baseName,
                              const std::string& workFolder, IDBSyncSimpleStorage& backups);

// The backups a station makes of its synchronised database in the alias's
// outgoing backup folder, one at a time on a thread of their own, whenever
// the applied journals make one due.
class ISQLiteBackupManager {
 public:
  virtual ~ISQLiteBackupManager() = default;
  // Takes the newest outgoing backup and the journals after it as known (a
  // gap in them voids the backup) and starts a backup when one is due, or
  // when there is none yet.
  virtual void StartBackups() = 0;
  // The newest backup's file: waits for one being made, and makes one here
  // at once when the database is ahead of it. Raises 2039 when that fails.
  virtual std::string GetBackupFileName() = 0;
  // Journals of size bytes were applied up to version.
  virtual void JournalApplied(std::int64_t size, std::int64_t version) = 0;
  virtual std::int64_t GetCurrentVersion() = 0;
  // -1 while there is none.
  virtual std::int64_t GetLastBackupVersion() = 0;
  // Starts a backup for version when none runs, the database reached it and
  // the newest backup is older.
  virtual void RequestBackup(std::int64_t version) = 0;
  virtual std::string GetAlias() const = 0;
};
using ISQLiteBackupManagerPtr = std::shared_ptr<ISQLiteBackupManager>;

// The backup manager of alias, whose data version is kept under baseName;
// creates the alias's outgoing backup folder. The configuration must have
// an output path. Destruction waits for a running backup.
ISQLiteBackupManagerPtr CreateSQLiteBackupManager(std::shared_ptr<IDBSyncConf> conf, const TVQDBIntf& driver,
                                                  std::shared_ptr<IDBSyncStorages> storages,
                                                  const std::string& baseName, const std::string& alias);

}  // namespace vq

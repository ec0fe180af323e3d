// Keeps one alias's local database in step with the server: replays the
// downloaded journals in version order, each in a local transaction, passes
// every processed file on to the output side, tells the program which data
// version the database reached, and gives a journal that cannot be applied a
// fixed course of retries before it gives it up. A background thread calls
// ProcessJournal every half second, or at once when told of new journals. Every wait runs on the injectable clock
// and ends when the applier is destroyed or stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vq {

class IDBSyncConf;
class IDBSyncDownloadProgress;
class IDBSyncStorages;
class ISQLiteBackupManager;
class IVQDatabaseConfig;
class TVQDBIntf;

// Told about each applied journal: reloads what its rows touched.
class IReloadForTransaction {
 public:
  virtual ~IReloadForTransaction() = default;
  // After the journal's transaction committed: the items it touched reload.
  virtual void LoadItems(std::int64_t version) = 0;
  // The journal's transaction was rolled back: forget what it collected.
  virtual void Clear() = 0;
  // A backup replaced the whole database: the named collections reload.
  virtual void ReloadCollections(const std::vector<std::string>& names) = 0;
};

// Notification names; the alias goes in place of %s.
inline constexpr const char* kVersionDbNotification = "vq.refs.%s.version.db";
inline constexpr const char* kVersionAppliedNotification = "vq.refs.%s.version.applied";
inline constexpr const char* kApplierErrorJournal = "vq7.dbsSync.applier.error.journal";
inline constexpr const char* kApplierStopRestartReady = "vq7.dbsSync.applier.stop.restart.ready";

class IDBSyncApplier {
 public:
  virtual ~IDBSyncApplier() = default;
  virtual void Start(std::shared_ptr<IReloadForTransaction> reload, bool startThread) = 0;
  virtual void Stop() = 0;
  // Before the alias is opened for loading: mode 0 applies journals only,
  // 1 and 2 first install a newer incoming backup (2 also one whose lineage
  // cannot be proved); then the consecutive incoming journals are applied
  // with the alias opened and closed here. localVersion: -1 without a
  // database file. Raises ENoConnection when there is nothing to start from
  // (with raiseIfMissing) or the database's structure does not fit.
  virtual void UpdateBeforeLoading(int mode, bool applyJournals, std::int64_t localVersion, bool raiseIfMissing,
                                   IDBSyncDownloadProgress* progress) = 0;
  // Puts the incoming backup of version in place of the database file (kept
  // as ".bak") when it is sound and compatible; the alias must be closed.
  virtual bool CheckAndReplaceBackup(bool acceptUnproved, bool raiseOnError, std::int64_t version) = 0;
  // When the newest incoming backup is newer than the database: stops,
  // closes the alias, installs the backup (CheckAndReplaceBackup), reopens
  // the alias, has the named collections reload and starts again (the
  // thread only when one ran). Otherwise logs 4169. When the backup cannot
  // replace the database the alias stays closed and the applier stopped.
  // Called on the applier's own thread, that thread is not stopped: the
  // replacement runs between its passes and its loop goes on.
  virtual void ReplaceByNewerBackup(const std::vector<std::string>& collectionNames) = 0;
  // Applies the journals that follow the database's version, as far as they
  // run without a gap; the retry course for one that fails.
  virtual void ProcessJournal() = 0;
  // Ends the thread's wait between passes at once: journals have arrived.
  // One asked for during a pass makes another pass follow it at once.
  virtual void ApplyNow() = 0;
  virtual std::int64_t GetDataVersion() = 0;
  virtual std::string GetAlias() const = 0;
  // The version of the journal given up last; -1 for none.
  virtual std::int64_t GetBadJournalVersion() const = 0;
  // The manager of the backups this station makes of the alias itself; none
  // without an output side or when it passes on downloaded backups.
  virtual std::shared_ptr<ISQLiteBackupManager> GetBackupManager() const { return nullptr; }
};
using IDBSyncApplierPtr = std::shared_ptr<IDBSyncApplier>;

// The database config names the file, its key (also the journals' key),
// the structure version the program works with (Tag; negative: no check)
// and the version row (BaseName). The alias must be open for ProcessJournal.
IDBSyncApplierPtr CreateDBSyncApplier(std::shared_ptr<IDBSyncConf> conf, bool compressed, const TVQDBIntf& driver,
                                      std::shared_ptr<IDBSyncStorages> storages,
                                      std::shared_ptr<const IVQDatabaseConfig> databaseConfig,
                                      const std::string& alias);

}  // namespace vq

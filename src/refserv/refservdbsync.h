// The reference server as a DB-sync node: the output side of its references
// database, configured by the [DBSync] section of its ini file (the output
// path defaults to DBSync/outgoing/ of the data folder; UseDBSync=0 turns it
// off). Every committed transaction becomes one journal of the "vq7" alias in
// the outgoing journal storage; backups are made at start and whenever the
// published journals make one due, and the output is trimmed after each.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vq {

class TDBSyncPublisher;
class IDBSyncConf;
class IDBSyncStorages;

class TRefServDBSync {
 public:
  TRefServDBSync(std::string iniFile, std::string dataFolder, std::string databaseFile, std::string stationName);
  ~TRefServDBSync();
  TRefServDBSync(const TRefServDBSync&) = delete;
  TRefServDBSync& operator=(const TRefServDBSync&) = delete;

  // Starts publishing the open references database; publishes at once what
  // an earlier run committed and did not publish. Raises the configuration's
  // folder-owner errors.
  void Start();
  // Publishes what is committed and stops following the database.
  void Stop();
  bool Active() const { return publisher_ != nullptr; }
  // The outgoing journal folder of the alias; empty while inactive.
  const std::string& JournalFolder() const { return journalFolder_; }

 private:
  // Makes a backup when the rule says so (under backupLock_).
  void BackupIfDue(bool atStart);
  void Published(std::int64_t version, std::int64_t size);

  std::string iniFile_, dataFolder_, databaseFile_, stationName_, journalFolder_, backupFolder_;
  std::shared_ptr<IDBSyncConf> conf_;
  std::shared_ptr<IDBSyncStorages> storages_;
  std::unique_ptr<TDBSyncPublisher> publisher_;
  std::mutex backupLock_;
  std::int64_t bytesSinceBackup_ = 0, currentVersion_ = 0, lastBackupVersion_ = -1, lastBackupSize_ = 0;
};

}  // namespace vq

// The reference server as a DB-sync node: the output side of its databases,
// configured by the [DBSync] section of its ini file (the output path
// defaults to DBSync/outgoing/ of the data folder; UseDBSync=0 turns it
// off). Two aliases are published, the ones a station's login follows: the
// references database ("vq7") and an empty local database ("local_db", kept
// beside it in the data folder). Every committed transaction becomes one
// journal of its alias in the outgoing journal storage; backups are made at
// start and whenever the published journals make one due, and the output is
// trimmed after each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refserv/refservrelay.h"

namespace vq {

class IDBSyncConf;

class TRefServDBSync {
 public:
  TRefServDBSync(std::string iniFile, std::string dataFolder, std::string databaseFile, std::string stationName);
  ~TRefServDBSync();
  TRefServDBSync(const TRefServDBSync&) = delete;
  TRefServDBSync& operator=(const TRefServDBSync&) = delete;

  // Opens the local database (created empty when missing, its tables made)
  // as the store of the collections stations keep locally: the server keeps
  // them too (the cube statuses and their built data among them). Start
  // then publishes it as it stands; Stop leaves it open.
  void OpenLocalStore();
  // Closes what OpenLocalStore opened.
  void CloseLocalStore();
  // Starts publishing the open references database and the local database
  // (created empty when missing); publishes at once what an earlier run
  // committed and did not publish. Raises the configuration's folder-owner
  // errors.
  void Start();
  // Publishes what is committed and stops following the databases.
  void Stop();
  bool Active() const { return !nodes_.empty(); }
  // The outgoing journal folder of the references alias; empty while inactive.
  const std::string& JournalFolder() const { return journalFolder_; }
  // A station's request for a backup of alias that reaches transaction:
  // the newest backup when it does, else a new one once the database has
  // reached it (status 200 with its version); 404 for an alias not
  // published, 500 when the database is not there yet.
  TRelayBackupAnswer RequestBackup(const std::string& alias, std::int64_t transaction);
  // The references database was replaced under the output (a restore): a
  // backup of it is published at once, since no journal can carry that.
  void DatabaseReplaced();
  // The local database file published as "local_db".
  std::string LocalDatabaseFile() const;

 private:
  struct TNode;
  void StartNode(TNode& node);
  // Makes a backup of the node's alias when the rule says so.
  void BackupIfDue(TNode& node, bool atStart);

  std::string iniFile_, dataFolder_, databaseFile_, stationName_, journalFolder_;
  std::shared_ptr<IDBSyncConf> conf_;
  std::vector<std::unique_ptr<TNode>> nodes_;
  bool localOpen_ = false;
  bool localTablesAdded_ = false;  // to an existing local database at its opening
};

}  // namespace vq

// The output side of a database that others follow: every committed
// transaction that changes rows becomes one journal that takes a copy from
// data version N-1 to N. The journal is written into the database inside the
// transaction it describes, so a kill at any moment leaves either both or
// neither; once committed it is handed to the outgoing journal storage. The
// published journals therefore run without a gap to the database's version,
// also after a restart. The publishing side only reads the database: a
// second writer would make the served connection's transactions fail on a
// stale snapshot, so published rows are removed by the served connection,
// inside its next journaled transaction or on Purge.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class TVQDBIntf;
class TPublisherNotify;

// The table that holds journals committed but not yet published.
inline constexpr const char* kOutJournalTable = "DBSYNCOUTJOURNALS";

struct TDBSyncPublisherSettings {
  // The VERSION row (QDBNAME) whose data version and GUID the journals move.
  std::string BaseName;
  // Journals are packed with it (the journal password of the followers).
  std::string ArchivePassword;
  // Packed ".dat" journals, else plain ".xml"; must match the storage.
  bool Compressed = true;
};

class TDBSyncPublisher {
 public:
  // alias: the open database whose commits are journaled; file: its file,
  // opened once more under a publishing alias of its own, which sees only
  // committed rows.
  TDBSyncPublisher(const TVQDBIntf& driver, std::string alias, std::string file, IDBSyncSimpleStoragePtr outgoing,
                   TDBSyncPublisherSettings settings);
  ~TDBSyncPublisher();
  TDBSyncPublisher(const TDBSyncPublisher&) = delete;
  TDBSyncPublisher& operator=(const TDBSyncPublisher&) = delete;

  // Creates the journal table and the version row when missing, starts
  // following the alias's row changes and publishes what an earlier run
  // committed but did not publish.
  void Install();
  // Stops following (the thread as well) and closes the publishing alias.
  void Uninstall();
  // Hands every committed journal to the storage in version order; the
  // newest version published by this call, -1 when there was none.
  std::int64_t Publish();
  // Removes the published journals from the database, on the served
  // connection and its thread (never while another thread's transaction
  // runs there).
  void Purge();
  // A thread that publishes soon after each commit.
  void StartThread();
  void StopThread();

  // Copies the database as committed (through the publishing connection,
  // so no transaction of the served connection is seen) into backups; see
  // MakeDBSyncBackup. Returns the backup's version.
  std::int64_t Backup(const std::string& workFolder, IDBSyncSimpleStorage& backups);
  // Told of each journal handed to the storage (version, size in bytes),
  // after the publishing lock is released; set before StartThread.
  std::function<void(std::int64_t version, std::int64_t size)> OnPublished;

  // The data version and transaction GUID of the version row.
  std::int64_t DataVersion();
  std::string TransactionGUID();
  // Journals written since Install (for the log).
  std::int64_t JournalsWritten() const { return written_.load(); }

 private:
  friend class TPublisherNotify;
  struct TRowChange {
    bool ExistedBefore = false;
    std::size_t Order = 0;
  };
  void RowChanged(const std::string& table, int kind, std::int64_t rowId);
  void TransactionEnds(bool committed);
  void WriteJournal(const std::map<std::string, std::map<std::int64_t, TRowChange>>& changes);
  void ThreadRun();

  const TVQDBIntf& driver_;
  std::string alias_, file_, pubAlias_;
  IDBSyncSimpleStoragePtr outgoing_;
  TDBSyncPublisherSettings settings_;
  std::shared_ptr<TPublisherNotify> notify_;

  std::mutex changesLock_;
  std::map<std::string, std::map<std::int64_t, TRowChange>> changes_;
  std::size_t changeCount_ = 0;
  bool deferred_ = false;
  std::atomic<bool> writing_{false};
  std::atomic<std::int64_t> written_{0};

  std::mutex publishLock_;
  // The newest journal handed to the storage.
  std::atomic<std::int64_t> published_{-1};
  std::mutex threadLock_;
  std::condition_variable wake_;
  std::int64_t wanted_ = -1;
  bool stop_ = false;
  std::thread thread_;
  bool installed_ = false;
};

}  // namespace vq

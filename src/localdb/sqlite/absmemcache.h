// A write-back cache for tables of the embedded database engine: a table's
// identity ("database.table") is queued with a stamp and a version, and a
// background thread, once the entry is older than ten seconds, has the copy
// procedure fill a memory table with the table's current records, moves them
// into the database file on a connection of its own (matched through the
// sort index: updated, inserted, deleted) and records the version in
// UPDATEVERSIONS. Nothing in the program enqueues a table or installs a copy
// procedure yet; the operations are there for the caller that will.
// Safe for concurrent use: the queue is read and changed under one lock,
// which is never held while a table is copied or written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vq {

class TDataSet;
class TABSSession;
struct TABSDatabase;

class TABSMemoryCache {
 public:
  // Fills the memory table (its name is "memCache" + table name) with the
  // current records of the table.
  using TCopyProc = std::function<void(const std::string& tableId, TDataSet& memoryTable)>;

  // With startThread the write thread starts at once; it waits 250 ms of the
  // current clock between passes and stops at once when the cache goes.
  explicit TABSMemoryCache(bool startThread = true);
  ~TABSMemoryCache();
  TABSMemoryCache(const TABSMemoryCache&) = delete;
  TABSMemoryCache& operator=(const TABSMemoryCache&) = delete;

  void SetCopyProc(TCopyProc proc);
  // Queues the table (database name "." table name) stamped with the local
  // time now; a table already queued keeps its place and takes the new stamp
  // and version.
  void Enqueue(const std::string& tableId, std::int32_t version);
  // The queue as (identifier, "stamp.version") pairs in queue order.
  std::vector<std::pair<std::string, std::string>> Queue() const;

  // The first entry older than ten seconds (the difference of the two
  // "YYYYMMDDHHNNSS" numbers above 10); it stays queued. False when none is due.
  bool TakeNext(std::string& tableId, std::string& value, std::int32_t& version, std::string& tableName);
  // Runs the copy procedure into the memory table; raises EAssertionFailed
  // "TABSMemoryCache.copyTableData: no CopyProc" without one.
  void CopyTableData(const std::string& tableId, TDataSet& memoryTable);
  // Moves the memory table's records into the database file in one
  // transaction and records the version; the database must be open in the
  // engine's default session.
  void SaveDataOntoDisk(TDataSet& memoryTable, const std::string& tableId, std::int32_t version);
  // Ends a write: the entry goes when its value is still the one taken
  // (after a failure it moves to the end of the queue); it stays when the
  // table changed again meanwhile.
  void Finish(const std::string& tableId, const std::string& value, bool written);
  // One pass of the write thread: takes the next due table, copies, writes
  // and finishes it. False when nothing was due.
  bool WritePass();

 private:
  void ThreadLoop();
  std::shared_ptr<TABSDatabase> CacheDatabase(const std::string& databaseName);

  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> queue_;
  TCopyProc copyProc_;
  std::unique_ptr<TABSSession> cacheSession_;
  std::mutex threadLock_;
  std::condition_variable wake_;
  bool terminated_ = false;
  std::thread thread_;
};

// The process-wide cache, made (with its running thread) on first use.
TABSMemoryCache& ABSMemoryCache();

}  // namespace vq

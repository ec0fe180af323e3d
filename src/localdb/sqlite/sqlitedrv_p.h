// Private to the SQLite drivers: the per-alias record and its registry, shared
// by the common driver and the engine kinds.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitelib.h"

namespace vq {

struct TSQliteTranInfo {
  std::int64_t TranSIFR = 0;
  std::string TranGUID;
  double TranFrom = 0;
  double TranTill = 0;
  // Names of the tables changed under the transaction; absent until the first change.
  std::unique_ptr<std::set<std::string>> Tables;
};

class TSQLiteBaseInfo : public IDBChecker,
                        public IDBActualTransaction,
                        public IDBVersionManager,
                        public std::enable_shared_from_this<TSQLiteBaseInfo> {
 public:
  TSQLiteBaseInfo(TVQDBIntfClass driver, std::string alias)
      : driver_(driver), alias_(std::move(alias)), queryDriver_(driver), queryAlias_(alias_) {}
  ~TSQLiteBaseInfo() override;

  // IDBChecker
  int RunCheck(std::string& message) override;
  void EnableCheck() override { checkerEnabled_ = true; }
  // IDBActualTransaction
  std::string ActualTransactionGUID() override;
  // IDBVersionManager
  void GetStructureVersion(const std::string& baseName, std::int32_t& number, std::int32_t& minCompatible) override;
  void SetStructureVersion(const std::string& baseName, std::int32_t number, std::int32_t minCompatible) override;
  std::int64_t ReadDataVersion(const std::string& baseName) override;
  std::string ReadTransactionGUID(const std::string& baseName) override;
  void WriteDataVersion(const std::string& baseName, std::int64_t version) override;
  void Retarget(TVQDBIntfClass driver, const std::string& alias) override;

  // Everything the engine drivers touch happens under this lock.
  std::recursive_mutex Lock;
  std::unique_ptr<TSQLite3Database> Connection;
  IVQDatabaseConfigPtr Config;
  IVQDBNotifyPtr Notify;
  bool ReadOnly = false;
  // Kept by DB synchronisation: changed tables are not recorded.
  bool SyncMode = false;

  // Frees the cached statements and the connection (the record stays).
  void Release();
  // The cached statement for exactly this text, nullptr when none.
  TSQLite3Statement* FindStatement(const std::string& sql);
  // Caches a newly prepared statement; the oldest beyond ten is freed.
  TSQLite3Statement* AddStatement(const std::string& sql, std::unique_ptr<TSQLite3Statement> stmt);
  int CachedStatementCount() const { return static_cast<int>(cache_.size()); }
  // The statement for sql taken out of the cache (prepared when none is
  // cached) for a read that runs other statements while it steps, which
  // could otherwise push it out of the cache or reset it.
  std::unique_ptr<TSQLite3Statement> TakeStatement(const std::string& sql);
  // Caches a taken statement again, unless another one for sql took its place
  // or the connection it was prepared on is gone.
  void ReturnStatement(const std::string& sql, std::unique_ptr<TSQLite3Statement> stmt,
                       const TSQLite3Database* preparedOn);
  // Loads the journal of data transactions from TRANSACTIONS.
  void LoadJournal();
  // Called by the update hook.
  void RowChanged(const char* schema, const char* table, int kind, std::int64_t rowId);
  // Installs the update hook of the current connection with this record as context.
  void InstallUpdateHook();
  const std::string& Alias() const { return alias_; }
  TVQDBIntfClass Driver() const { return driver_; }

  static constexpr size_t kStatementCacheSize = 10;

 private:
  void CheckWritable() const;
  void SaveTran(const TSQliteTranInfo& tran);
  int SaveTranTables(const TSQliteTranInfo& tran);
  void LoadTableCodes();
  // Whether the current transaction record still serves (guid: its GUID);
  // false when a new one is due.
  bool CurrentTransactionServesLocked(std::string& guid);

  TVQDBIntfClass driver_;
  std::string alias_;
  TVQDBIntfClass queryDriver_;
  std::string queryAlias_;
  std::vector<std::unique_ptr<TSQliteTranInfo>> transactions_;
  TSQliteTranInfo* current_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<TSQLite3Statement>> cache_;
  std::deque<std::string> cacheOrder_;
  std::map<std::string, std::int64_t> tableCodes_;
  bool checkerEnabled_ = false;
};
using TSQLiteBaseInfoPtr = std::shared_ptr<TSQLiteBaseInfo>;

// Statement helpers shared with the other engines over SQLite connections:
// parameters bound by position, result fields from the declared types, and a
// column's value in its field's kind.
void SQLiteBindParams(TSQLite3Statement& stmt, const TArrayOfConst& params);
TFieldDefs SQLiteResultFieldDefs(const TSQLite3Statement& stmt);
Variant SQLiteColumnValue(const TSQLite3Statement& stmt, int col, const TFieldDef& def);

// The alias's record, nullptr when there is none.
TSQLiteBaseInfoPtr FindBaseInfo(const std::string& alias);
// The alias's record with an open connection; raises EvqdbIOintf
// "Unable to find data base with name '%S'" otherwise.
TSQLiteBaseInfoPtr GetOpenBaseInfo(const std::string& alias);
// Raises as GetOpenBaseInfo does when the record, locked by the caller, lost
// its connection: the alias may name a newer record by then, so it is not
// looked up again.
void RequireConnection(const TSQLiteBaseInfo& info, const std::string& alias);
// Makes a new record for the alias, keeping the configuration of the one it replaces.
TSQLiteBaseInfoPtr ReplaceBaseInfo(TVQDBIntfClass driver, const std::string& alias, const IVQDatabaseConfigPtr& config);
// The record for the alias, created without connection when missing.
TSQLiteBaseInfoPtr EnsureBaseInfo(TVQDBIntfClass driver, const std::string& alias);

}  // namespace vq

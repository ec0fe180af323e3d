// TdbLink: a driver class and an alias bound together for the SQL save and
// load of reference collections. Driver failures behind a link come out as
// EDBLinkException naming the alias; the link also counts database jobs in
// the connection's TRANLOCKLIST table. Immutable; safe to share.
#pragma once

#include <memory>
#include <string>

#include "localdb/base/dbintf.h"

namespace vq {

class EDBLinkException : public Exception {
 public:
  EDBLinkException(std::string message, TVQDBIntfClass driver, std::string alias)
      : Exception(std::move(message)), Driver(driver), Alias(std::move(alias)) {}
  const char* ClassName() const noexcept override { return "EDBLinkException"; }
  TVQDBIntfClass Driver;
  std::string Alias;
};

class TdbLink {
 public:
  TdbLink(TVQDBIntfClass driver, std::string alias) : driver_(driver), alias_(std::move(alias)) {}

  TVQDBIntfClass Driver() const { return driver_; }
  const std::string& Alias() const { return alias_; }

  // The result rows; a driver failure raises EDBLinkException "<class>: <message>".
  std::unique_ptr<TDataSet> OpenQuery(const TStrings& sql, const TArrayOfConst& params) const;
  // Runs a script of batches separated by "GO" lines; the last batch's changed rows.
  int ExecuteScript(const TStrings& sql, const TArrayOfConst& params) const;
  // Runs one statement; the rows it changed.
  int ExecuteCommand(const TStrings& sql, const TArrayOfConst& params) const;
  // Runs one statement given as one joined text with lean parameters; see
  // TVQDBIntf::executeBoundCommand for keyConflictIsNoChange.
  int ExecuteBound(const std::string& sql, std::span<const TdbParam> params, bool keyConflictIsNoChange = false) const;
  // Clears names, then fills it with the statement's parameter names; their count.
  int QueryParamNames(const TStrings& sql, TStrings& names) const;
  // The rows in memory, or nullptr when the driver keeps no row store.
  IVarRecStoragePtr QueryToStorage(const TStrings& sql, const TArrayOfConst& params) const;
  // The rows handed to sink as they are stepped (see
  // TVQDBIntf::executeQueryRows); false when the driver does not step rows
  // to a sink or the statement has no result columns. A failure of the sink
  // propagates as it is; a driver's, including one in reading a cell, as
  // EDBLinkException.
  bool QueryRows(const TStrings& sql, const TArrayOfConst& params, IdbRowSink& sink, IVarRecStoragePtr& rest) const;
  // The identifier of the alias's running data transaction; a read-only
  // alias (or a driver without journal) raises "Alias %s is read only".
  std::string GetActualTranGUID() const;
  // Counts a database job up and down in TRANLOCKLIST; both raise
  // EvqdbIOintf when the row count is not exactly 1.
  int dbTaskInit(const std::string& jobName) const;
  int dbTaskDone(const std::string& jobName) const;
  IDBTransactionManagerPtr TransactionManager() const { return driver_->getTransactionManager(alias_); }
  IDBCheckerPtr DataBaseChecker() const { return driver_->getDataBaseChecker(alias_); }

 private:
  [[noreturn]] void Rethrow(const std::exception& e) const;
  TVQDBIntfClass driver_;
  std::string alias_;
};

}  // namespace vq

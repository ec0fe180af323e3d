// The driver of the local-database interface for files of the embedded
// single-file engine (format "abs"): a reading driver that opens files, runs
// queries, lists tables, keeps structure-version records, finds keys through
// each table's sort index and runs transactions; backups and the
// data-version operations are refused. Also the key search findKeyLikeQDB and
// the structure copier between two files of the engine. The engine is an
// SQLite database behind the signature "ABS0LUTEDATABASE"; files written by
// any other engine of that kind cannot be read. Safe for concurrent use per
// alias as dbintf.h says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localdb/base/dbintf.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EABSUtilsException, Exception);

// A table of the engine as a data set: Open reads its records, in the order
// of its current index (the sort index once IndexName is "QDBSortIndex",
// else the table's own order). Records change only through SQL statements:
// the editing operations raise EDatabaseError.
class TABSTable : public TDataSet {
 public:
  TABSTable(std::string alias, std::string tableName);
  const std::string& Alias() const { return alias_; }
  const std::string& TableName() const { return Name(); }
  void SetIndexName(const std::string& name);
  const std::string& IndexName() const { return indexName_; }
  // The fields of the current index, in index order (after Open).
  const std::vector<std::string>& IndexFieldNames() const { return indexFields_; }
  void Open() override;
  // Puts the cursor on record row (0-based) of the open table.
  void GoTo(int row);
  void Append() override;
  void Edit() override;
  void Delete() override;

 private:
  std::string alias_;
  std::string indexName_;
  std::vector<std::string> indexFields_;
};

class TvqdbABS : public TVQDBIntf {
 public:
  static const TvqdbABS& Class();
  const char* ClassName() const override { return "TvqdbABS"; }
  TVQDBIntfClass ClassParent() const override { return &TVQDBIntf::Class(); }
  using TVQDBIntf::executeCommand;
  using TVQDBIntf::executeQuery;

  int executeCommand(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const override;
  // The configuration's file name is "path[,option...]"; the option
  // "multiusers" opens the file with shared locking, else exclusive. An
  // alias already open stays as it is.
  void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  bool freeVQDataBase(const std::string& alias) const override;
  void InternalStartTransaction(const std::string& alias) const override;
  void InternalCommit(const std::string& alias) const override;
  void InternalRollback(const std::string& alias) const override;
  bool InternalIsInTransaction(const std::string& alias) const override;
  IVQDatabaseConfigPtr getDatabaseConfig(const std::string& alias) const override;
  void setDatabaseConfig(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  // The file is longer than 16 bytes and starts with the signature.
  bool isVQDBFormat(const std::string& fileName) const override;
  void createVQDataBase(const std::string& fileName, const std::string& password) const override;
  void createVQTable(const std::string& alias, const std::string& tableName, const TFieldDefs& defs) const override;
  void setTableIndexFields(const std::string& alias, TDataSet& dataSet, const TStrings& fieldNames) const override;
  void getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const override;
  void vqDataBaseInfo(const std::string& alias, TStrings& info) const override;
  IDBVersionManagerPtr getVersionManager(const std::string& alias) const override;
  void backupDataBase(const std::string& alias, const std::string& targetFileName) const override;
  std::unique_ptr<TDataSet> executeQuery(const std::string& alias, const TStrings& sql,
                                         const TArrayOfConst& params) const override;
  void findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const override;
  // A TABSTable, not opened.
  std::unique_ptr<TDataSet> getDataSet(const std::string& alias, const std::string& tableName) const override;
  bool findKey(const std::string& alias, TDataSet& dataSet, const TArrayOfConst& keyValues) const override;

 protected:
  TvqdbABS() = default;
};

// The structure versions of one alias of the embedded engine; the
// data-version operations are refused.
class TvqdbABSVersionManager : public IDBVersionManager {
 public:
  explicit TvqdbABSVersionManager(std::string alias) : alias_(std::move(alias)) {}
  // (-1, 0) when the base name has no row; minimum 0 for a file whose
  // VERSION table has no MINCOMPATIBLE column.
  void GetStructureVersion(const std::string& baseName, std::int32_t& number, std::int32_t& minCompatible) override;
  void SetStructureVersion(const std::string& baseName, std::int32_t number, std::int32_t minCompatible) override;
  std::int64_t ReadDataVersion(const std::string& baseName) override;
  std::string ReadTransactionGUID(const std::string& baseName) override;
  void WriteDataVersion(const std::string& baseName, std::int64_t version) override;
  void Retarget(TVQDBIntfClass driver, const std::string& alias) override;

 private:
  std::string alias_;
};

// Positions the open table, through its current index, on the first record
// whose first fields (in table order) equal the keys; false when there is
// none. Index fields beyond the keys must be small integers or integers.
// Raises EABSUtilsException for more keys than index fields or an index
// field that has no smallest value.
bool findKeyLikeQDB(TABSTable& table, const std::vector<std::int32_t>& keys);

// Copies a file of the engine over another one, keeping the target's
// structure: tables, columns (added, dropped, or changed by rebuilding the
// table in one transaction) and an emptied UPDATEVERSIONS. False, and the
// target untouched, when the two files' indexes differ or a step fails.
class TVQDBCopier4ABS : public TVQDBCopier {
 public:
  bool copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
            const std::string& targetPassword, const std::string& targetFile) override;
};

// Registers "abs" in the format registry and its copier (idempotent); called
// by InitLocalDatabases.
void RegisterABSDriver();

}  // namespace vq

// The in-memory driver of the local-database interface (format "memdx"): a
// "database" is a named list of memory tables with field definitions and
// simple per-field indexes; nothing reaches a disk and there is no SQL. Its
// file recognition always answers false, so callers name the class itself.
// Safe for concurrent use: both registries are locked; a table itself is
// used by one task at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "localdb/base/dbintf.h"

namespace vq {

// A memory table: the records of the data-set layer plus the field names of
// its memory indexes, one field each, in the order they were added.
class TMemDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  std::vector<std::string>& IndexFieldNames() { return indexes_; }

 private:
  std::vector<std::string> indexes_;
};

class TvqdbMemViaDevEx : public TVQDBIntf {
 public:
  static const TvqdbMemViaDevEx& Class();
  const char* ClassName() const override { return "TvqdbMemViaDevEx"; }
  TVQDBIntfClass ClassParent() const override { return &TVQDBIntf::Class(); }
  using TVQDBIntf::executeQuery;

  // Records the name; a password is refused (no file is written).
  void createVQDataBase(const std::string& fileName, const std::string& password) const override;
  // Opens the alias over a created name, with no tables; an alias opened
  // twice has two entries.
  void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  // Frees the alias's tables (its first entry).
  bool freeVQDataBase(const std::string& alias) const override;
  void createVQTable(const std::string& alias, const std::string& tableName, const TFieldDefs& defs) const override;
  void setTableIndexFields(const std::string& alias, TDataSet& dataSet, const TStrings& fieldNames) const override;
  // Appends the field of every memory index (the list is not cleared).
  void getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const override;
  void findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const override;
  // A data set over the alias's table of that name (case-insensitive): its
  // records are the table's. nullptr for an unknown name.
  std::unique_ptr<TDataSet> getDataSet(const std::string& alias, const std::string& tableName) const override;
  std::unique_ptr<TDataSet> executeQuery(const std::string& alias, const TStrings& sql,
                                         const TArrayOfConst& params) const override;
  bool isVQDBFormat(const std::string& fileName) const override;
  IVQDatabaseConfigPtr getDatabaseConfig(const std::string& alias) const override;
  void setDatabaseConfig(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;

 protected:
  TvqdbMemViaDevEx() = default;
};

// Registers "memdx" in the format registry (idempotent); called by InitLocalDatabases.
void RegisterMemDriver();
// Frees both registries, as the end of the process does: every created name
// and every open alias with its tables.
void FreeMemDatabases();

}  // namespace vq

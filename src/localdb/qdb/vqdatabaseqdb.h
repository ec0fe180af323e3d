// The local-database driver for QDB files, registered as format "qdb" ahead
// of the others: it opens QDB files for reading, hands out a table as a data
// set, and creates a new file from a text description through a creation
// request (createVQDataBase, openVQDataBase, executeQuery, freeVQDataBase).
// The driver's registries are guarded; a database is used by one thread.
#pragma once

#include "localdb/base/dbintf.h"

namespace vq {

class TvqdbQDB : public TVQDBIntf {
 public:
  static const TvqdbQDB& Class();
  const char* ClassName() const override { return "TvqdbQDB"; }
  using TVQDBIntf::executeQuery;

  // Notes a creation request for the file; nothing is written yet.
  void createVQDataBase(const std::string& fileName, const std::string& password) const override;
  // Completes a creation request for the configuration's file (the password
  // must match), else opens the file under the alias.
  void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  // Only for a creation request: the statement text is the description.
  std::unique_ptr<TDataSet> executeQuery(const std::string& alias, const TStrings& sql,
                                         const TArrayOfConst& params) const override;
  bool freeVQDataBase(const std::string& alias) const override;
  bool isVQDBFormat(const std::string& fileName) const override;
  // The table's records as a data set (read when asked for).
  std::unique_ptr<TDataSet> getDataSet(const std::string& alias, const std::string& tableName) const override;
  void getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const override;
  // Moves the data set to the first record with the leading key values.
  bool findKey(const std::string& alias, TDataSet& dataSet, const TArrayOfConst& keyValues) const override;
  void findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const override;
  IDBVersionManagerPtr getVersionManager(const std::string& alias) const override;
};

// Registers the driver as the first format (program start-up).
void RegisterQdbDriver();

}  // namespace vq

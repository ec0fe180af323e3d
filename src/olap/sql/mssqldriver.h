// The MS SQL Server reporting-database driver: catalogue probes, logins and
// users, native error classes, metadata-only reads, a bigint-to-datetime
// column conversion, and the bulk copy of a data set through the external
// bulk-copy tool.
#pragma once

#include "olap/sql/sqlsupp.h"

namespace vq {

class TVQ7dbMSSQLServer : public TVQ7dbSQL {
 public:
  bool IsConnectionLostError(const std::exception& e) const override;
  bool AlterColumnSpecial(const TSQLTableDef& source, TDataSet& existing, TSQLLines& statements,
                          const TSQLFieldDef& field, const TFieldDef& existingField) override;
  // A metadata-only read (efPrepare) runs between "SET FMTONLY ON;" and "SET FMTONLY OFF;".
  std::unique_ptr<TDataSet> ExecuteSingleQuery(const TSQLLines& sql, int flags, const TSQLRunArgs& args) override;
  uint8_t ClassifyNativeError(TDataSet* dataSet, int index) override;
  bool DataBaseObjectExists(int kind, const std::string& name) override;
  int CreateLogin(const std::string& name, const std::string& password) override;
  int CreateUser(const std::string& name, const std::string& login) override;
  uint8_t GetServerKind() const override { return 2; }
  // Copies the rows into the table of the data set's name through the tool
  // and a temporary table; false when the caller must copy them itself.
  bool FastDataCopy(TDataSet& dataSet) override;

 protected:
  bool FindCommonSQLObject(int kind, const std::string& name);
};

// Waits between two looks at the running bulk-copy tool (100 ms): a
// kernel-aware sleep in a task, so other tasks keep running.
void DefaultBcpIdle();

}  // namespace vq

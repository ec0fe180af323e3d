// The PostgreSQL reporting-database driver: lower-case quoted names, its own
// catalogue probes, table alteration and keys in one anonymous code block,
// CASCADE drops, and a retry when the server ended the session.
#pragma once

#include "olap/sql/sqlsupp.h"

namespace vq {

class TVQ7dbPostgres : public TVQ7dbSQL {
 public:
  bool IsConnectionLostError(const std::exception& e) const override;
  void AlterTable(const TSQLTableDef& source, int flags) override;
  void intDropDataBaseObject(int kind, const std::string& name) override;
  void CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) override;
  uint8_t ClassifyNativeError(TDataSet* dataSet, int index) override;
  bool DataBaseObjectExists(int kind, const std::string& name) override;
  std::string AddNamePrefix(const std::string& name) const override;
  int CreateLogin(const std::string& name, const std::string& password) override;
  std::string QuoteName(const std::string& name, int options = 0) const override;
  std::unique_ptr<TDataSet> OpenTableStructure(const std::string& name) override;
  uint8_t GetServerKind() const override { return 4; }
};

}  // namespace vq

// The Oracle, Firebird and Jet/dBase reporting-database drivers: what each
// server names, creates, alters and probes differently from the base.
#pragma once

#include "olap/sql/sqlsupp.h"

namespace vq {

class TVQ7dbOracleServer : public TVQ7dbSQL {
 public:
  TVQ7dbOracleServer() { PrefixName = "vq7_"; }
  std::string BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                  const std::vector<int>& sizes, const std::vector<TFieldType>& types) override;
  void AlterTable(const TSQLTableDef& source, int flags) override;
  void CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) override;
  uint8_t ClassifyNativeError(TDataSet* dataSet, int index) override;
  bool DataBaseObjectExists(int kind, const std::string& name) override;
  void SetRoleMember(int kind, const std::string& name, int memberKind, const std::string& member, bool add) override;
  std::string AddNamePrefix(const std::string& name) const override;
  void PutFieldValue(std::vector<Variant>& values, const Variant& value, int index, TFieldType type) const override;
  // The password goes between double quotes, which it therefore may not hold.
  int CreateLogin(const std::string& name, const std::string& password) override;
  int CreateUser(const std::string&, const std::string&) override { return 0; }
  uint8_t GetServerKind() const override { return 1; }
};

class TVQ7dbFirebirdServer : public TVQ7dbSQL {
 public:
  TVQ7dbFirebirdServer() { PrefixName = "VQ7_"; }
  std::string BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                  const std::vector<int>& sizes, const std::vector<TFieldType>& types) override;
  void AlterTable(const TSQLTableDef& source, int flags) override;
  void ClearTable(const std::string& name) override;
  void CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns) override;
  uint8_t ClassifyNativeError(TDataSet* dataSet, int index) override;
  bool DataBaseObjectExists(int kind, const std::string& name) override;
  void SetRoleMember(int, const std::string&, int, const std::string&, bool) override {}
  std::string AddNamePrefix(const std::string& name) const override;
  void PutFieldValue(std::vector<Variant>& values, const Variant& value, int index, TFieldType type) const override;
  int CreateLogin(const std::string&, const std::string&) override { return 0; }
  int CreateUser(const std::string&, const std::string&) override { return 0; }
  std::string QuoteName(const std::string& name, int options = 0) const override;
  // Every statement goes to the server upper-cased.
  std::unique_ptr<TDataSet> ExecuteSQLWithParams(const std::string& text, int flags, const TSQLRunArgs& args) override;
  std::vector<std::string> GetViewsByMask(const std::string& mask) override;
  std::vector<std::string> GetDependentViews(const std::string& table) override;
  void GetDependencies(const std::string& table, int kind, std::vector<std::string>& list) override;
  bool ProcedureExists(const std::string& name) override;
  uint8_t GetServerKind() const override { return 3; }
  int GetSizeLimit() const override { return 10000; }
  // The engine's major version, asked once; 2 when the server cannot say
  // (versions before 2.1). From 3 on system tables refuse writes.
  int ServerMajorVersion();

 private:
  std::vector<std::string> Column(const std::string& query);
  int majorVersion_ = 0;
};

class TVQ7dbJetDBFServer : public TVQ7dbSQL {
 public:
  TVQ7dbJetDBFServer() { PrefixName = "vq7"; }
  void CreateKeys(const std::string&, int, const std::vector<std::string>&) override {}
  // Tables are ".dbf" files in the folder of "Data Source".
  bool DataBaseObjectExists(int kind, const std::string& name) override;
  int GetFieldNameSize() const override { return FieldNameSZ - 2; }
  // Names become "X" + name + "_" unless all but RECID already are.
  void MakeFieldNames(const std::vector<std::string>& source, std::vector<std::string>& dest) override;
};

}  // namespace vq

// The common driver of every SQLite-based local database: one record per
// open alias with its connection, lock and statement cache, the journal of
// data transactions kept in the bookkeeping tables, the version records,
// row-change notifications and the integrity check. The engine-specific
// operations are added by the plain and enciphered kinds (sqlitekinds.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "localdb/base/dataset.h"
#include "localdb/base/dbintf.h"
#include "rtl/datetime.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EvqdbIOintf, Exception);
VQ_DECLARE_EXCEPTION(EvqSQLLiteError, Exception);

class TvqdbSQLite : public TVQDBIntf {
 public:
  static const TvqdbSQLite& Class();
  const char* ClassName() const override { return "TvqdbSQLite"; }
  using TVQDBIntf::executeWrite;
  TVQDBIntfClass ClassParent() const override { return &TVQDBIntf::Class(); }

  // Runs the part of the open common to all kinds, after the kind has
  // connected: the temporary TRANLOCKLIST table and the journal load.
  void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  // Closes the connection; the record (and its configuration) stays.
  bool freeVQDataBase(const std::string& alias) const override;
  IVQDatabaseConfigPtr getDatabaseConfig(const std::string& alias) const override;
  void setDatabaseConfig(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  void createVQTable(const std::string& alias, const std::string& tableName, const TFieldDefs& defs) const override;
  void setTableIndexFields(const std::string& alias, TDataSet& dataSet, const TStrings& fieldNames) const override;
  void getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const override;
  // 0 when "pragma quick_check" answers ok, 1000 when the file cannot be
  // opened, else the number of problem lines.
  int checkVQDataBase(const IVQDatabaseConfigPtr& config, const std::string& alias) const override;
  IDBVersionManagerPtr getVersionManager(const std::string& alias) const override;
  // nullptr for a read-only alias.
  IDBActualTransactionPtr getActualTransaction(const std::string& alias) const override;
  IDBCheckerPtr getDataBaseChecker(const std::string& alias) const override;
  int executeWrite(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const override;
  // Table names of the main schema, or of an attached schema known to the connection.
  void findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const override;
  std::unique_ptr<TDataSet> getDataSet(const std::string& alias, const std::string& tableName) const override;
  void setDBNotify(const std::string& alias, const IVQDBNotifyPtr& receiver) const override;
  void setReadOnly(const std::string& alias, bool readOnly) const override;
  void setSyncMode(const std::string& alias, bool on) const override;

 protected:
  TvqdbSQLite() = default;
  // The quick check of checkVQDataBase on an alias just opened; closes it.
  int CheckOpenDataBase(const std::string& alias) const;
};

// The field a result column becomes, from its declared type: a fixed list
// compared case-insensitively, else prefixes compared case-sensitively.
TFieldDef SQLiteFieldDefFromDeclType(const std::string& columnName, const std::string& declType);

// The declared type for a column of a field type: every text kind gets a
// type with text affinity that maps back to a string of that size.
std::string SQLiteDeclTypeForField(TFieldType type, int size);

// "YYYY-MM-DDTHH:NN:SS.ZZZ"; with dateOnly "YYYY-MM-DD"; with timeOnly "HH:NN:SS.ZZZ".
std::string SQLiteDateTimeToText(TDateTime dateTime, bool dateOnly = false, bool timeOnly = false);
// Reads a date, a date with "T" and a time, or a time alone ("HH:NN:SS.ZZZ",
// giving a time on day 0); an impossible date or time raises EvqSQLLiteError.
// The journal reads its "now" from the runtime's Now.
TDateTime SQLiteTextToDateTime(std::string_view text);

// A new GUID in its 38-character braced form.
std::string CreateGUIDString();

}  // namespace vq

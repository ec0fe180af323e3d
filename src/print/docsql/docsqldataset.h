// The SQL query object of graphic documents: the datasets of a print
// document, registered under the object's TablesGUID as a data source's text,
// become tables of an in-memory SQLite database, one per dataset and named
// like it, and the object's SQL runs over them as a dataset the document's
// bands walk. The connection only reads: ATTACH and extension loading are
// refused. GUI thread (the registry is safe for concurrent use).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/graph/graphreport.h"
#include "rtl/sysutils.h"

struct sqlite3;

namespace vq {

class TPDDataSet;
class TPDDataSource;

// Document data texts by TablesGUID; it lives as long as the program.
class TfrxVQ7DocSQLDataSource {
 public:
  // Stores or replaces the entry.
  static void Register(const std::string& key, std::string dataText);
  // The entry's text; none for an unknown key.
  static std::optional<std::string> Find(const std::string& key);
};

VQ_DECLARE_EXCEPTION(EDocSQLError, Exception);

class TfrxVQ7DocSQLDataSet : public TGraphObject, public IGraphDataSet {
 public:
  // A new object takes a new braced GUID; one loaded from a stored text keeps
  // its own.
  TfrxVQ7DocSQLDataSet();
  ~TfrxVQ7DocSQLDataSet() override;
  const char* ClassName() const override { return "TfrxVQ7DocSQLDataSet"; }

  std::string TablesGUID() const { return Property("TablesGUID"); }
  void SetTablesGUID(const std::string& guid) { SetProperty("TablesGUID", guid); }
  // The query's text, lines split by "\n".
  std::string SQL() const { return Property("SQL"); }
  void SetSQL(const std::string& sql) { SetProperty("SQL", sql); }

  // Rebuilds the tables from the registry's entry for TablesGUID; nothing
  // without one.
  void LoadTables();
  // One table per dataset of the data text (stream version 2), rows copied
  // through the read-only table in one transaction; an empty text gives no
  // tables. A row that cannot be stored raises EDocSQLError "Table copy
  // error (tableName: %S): %S (%S)".
  void RebuildTables(const std::string& dataText);
  // The same from a data source already loaded; its datasets stay as they are.
  void BuildTables(TPDDataSource& source);
  // The dataset names the tables carry, in order.
  std::vector<std::string> TableNames() const;

  // LoadTables, then the query runs (what a report that starts using the
  // object does). SQLite's refusal or error raises EDocSQLError with
  // SQLite's own message.
  void Prepare();
  // Runs the SQL over the current tables into the rows this dataset walks.
  void Open();
  const std::vector<std::string>& Fields() const { return fields_; }
  size_t RowCount() const { return rows_.size(); }

  void First() override;
  void Next() override { ++row_; }
  void Prior() override {
    if (row_ > 0) --row_;
  }
  bool Eof() override { return row_ >= rows_.size(); }
  bool FieldValue(const std::string& field, TGraphValue& value) override;

 private:
  std::string Property(const std::string& name) const;
  void SetProperty(const std::string& name, const std::string& value);
  sqlite3* Connection();
  void CopyTable(const std::string& name, TPDDataSet& dataSet);

  struct TDatabase;
  std::unique_ptr<TDatabase> db_;
  std::vector<std::string> tables_;
  std::vector<std::string> fields_;
  std::vector<std::vector<TGraphValue>> rows_;
  size_t row_ = 0;
  bool open_ = false;
};

// The SQL objects of a document, in document order.
std::vector<TfrxVQ7DocSQLDataSet*> DocSQLDataSets(const TGraphReport& report);

// Prepares each SQL object of the document over the data text (a print
// document's stored form, version 2) and registers it with the report as a
// dataset under its name.
void PrepareDocSQLDataSets(TGraphReport& report, const std::string& dataText);

// Adds the object to the classes a stored document may name; at start-up.
void RegisterDocSQLDataSet();

}  // namespace vq

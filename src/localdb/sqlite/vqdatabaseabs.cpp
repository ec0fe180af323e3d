#include "localdb/sqlite/vqdatabaseabs.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "localdb/sqlite/absengine_p.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitelib.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace absdriver {
namespace {

TABSDatabasePtr FindDatabase(const std::string& alias) { return ABSDefaultSession().Find(alias); }

// The engine's own refusal for a statement on a database that is not open.
TABSDatabasePtr OpenDatabase(const std::string& alias) {
  TABSDatabasePtr db = FindDatabase(alias);
  if (!db) throw EVQDBIntfError("Database '" + alias + "' is not open");
  return db;
}

TABSDatabasePtr DatabaseOrAssert(const std::string& alias, const char* operation) {
  TABSDatabasePtr db = FindDatabase(alias);
  if (!db) AssertFailed(std::string("TvqdbABS.") + operation + ": database not found", __FILE__, __LINE__);
  return db;
}

// "path[,option...]": the path and whether "multiusers" is among the options.
std::pair<std::string, bool> SplitFileName(const std::string& fileName) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = fileName.find(',', start);
    parts.push_back(fileName.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  bool multi = false;
  for (size_t i = 1; i < parts.size(); ++i)
    if (SameText(vq::Trim(parts[i]), "multiusers")) multi = true;
  return {parts[0], multi};
}

TABSTable& TableOrAssert(TDataSet& dataSet, const char* operation) {
  auto* table = dynamic_cast<TABSTable*>(&dataSet);
  if (!table) AssertFailed(std::string("TvqdbABS.") + operation + ": invalid dataset type", __FILE__, __LINE__);
  return *table;
}

[[noreturn]] void NotImplemented() { AssertFailed("Not implemented; use SQLite databases", __FILE__, __LINE__); }

}  // namespace
}  // namespace absdriver

using namespace absdriver;

// ---- the table data set

TABSTable::TABSTable(std::string alias, std::string tableName)
    : TDataSet(std::move(tableName)), alias_(std::move(alias)) {}

void TABSTable::SetIndexName(const std::string& name) {
  if (name == indexName_) return;
  indexName_ = name;
  if (Active()) {
    Close();
    Open();
  }
}

void TABSTable::Open() {
  if (Active()) return;
  TABSDatabasePtr db = OpenDatabase(alias_);
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  TFieldDefs defs = ABSTableFields(*db, Name());
  if (defs.empty()) throw EDatabaseError("Table '" + Name() + "' does not exist");
  indexFields_.clear();
  if (SameText(indexName_, "QDBSortIndex")) indexFields_ = ABSSortIndexFields(*db, Name());
  std::string order;
  for (const auto& f : indexFields_) order += (order.empty() ? "" : ", ") + ABSQuoteName(f);
  if (order.empty()) order = "rowid";
  std::unique_ptr<TDataSet> rows = db->Query("SELECT * FROM " + ABSQuoteName(Name()) + " ORDER BY " + order);
  FieldDefs() = defs;
  TDataSet::Open();
  const int columns = FieldCount();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    Variant* record = AppendLoaded();
    for (int c = 0; c < columns; ++c) record[c] = rows->Fields(c).Value();
  }
  First();
}

void TABSTable::GoTo(int row) {
  CheckBrowse();
  if (row < 0 || row >= RecordCount()) throw EDatabaseError("Record " + std::to_string(row) + " out of range");
  SetCursor(row, RecordCount(), false);
}

void TABSTable::Append() { throw EDatabaseError("TABSTable " + Name() + ": records change through SQL only"); }
void TABSTable::Edit() { throw EDatabaseError("TABSTable " + Name() + ": records change through SQL only"); }
void TABSTable::Delete() { throw EDatabaseError("TABSTable " + Name() + ": records change through SQL only"); }

// ---- the driver

const TvqdbABS& TvqdbABS::Class() {
  static const TvqdbABS instance;
  return instance;
}

int TvqdbABS::executeCommand(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const {
  return OpenDatabase(alias)->Execute(JoinSQLLines(sql), params);
}

void TvqdbABS::openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const {
  if (FindDatabase(alias)) return;
  auto [path, multi] = SplitFileName(config->FileName());
  ABSDefaultSession().Add(OpenABSDatabase(alias, path, config->Password(), multi));
}

bool TvqdbABS::freeVQDataBase(const std::string& alias) const { return ABSDefaultSession().Remove(alias); }

void TvqdbABS::InternalStartTransaction(const std::string& alias) const {
  TABSDatabasePtr db = DatabaseOrAssert(alias, "InternalStartTransaction");
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  db->Connection->BeginTransaction();
}

void TvqdbABS::InternalCommit(const std::string& alias) const {
  TABSDatabasePtr db = DatabaseOrAssert(alias, "InternalCommit");
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  db->Connection->Commit();
}

void TvqdbABS::InternalRollback(const std::string& alias) const {
  TABSDatabasePtr db = DatabaseOrAssert(alias, "InternalRollback");
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  db->Connection->Rollback();
}

bool TvqdbABS::InternalIsInTransaction(const std::string& alias) const {
  TABSDatabasePtr db = DatabaseOrAssert(alias, "InternalIsInTransaction");
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  return db->Connection->InTransaction();
}

IVQDatabaseConfigPtr TvqdbABS::getDatabaseConfig(const std::string&) const { return nullptr; }
void TvqdbABS::setDatabaseConfig(const std::string&, const IVQDatabaseConfigPtr&) const {}

bool TvqdbABS::isVQDBFormat(const std::string& fileName) const {
  std::error_code ec;
  auto size = std::filesystem::file_size(fileName, ec);
  if (ec || size <= static_cast<std::uintmax_t>(kABSSignatureSize)) return false;
  return checkFileSignature(fileName, std::string(kABSSignature, kABSSignatureSize));
}

void TvqdbABS::createVQDataBase(const std::string& fileName, const std::string& password) const {
  TABSDatabasePtr db = OpenABSDatabase(fileName, fileName, password, false);
  // The engine writes its pages only on the first change: write them now so
  // the new file is recognised by its signature.
  db->Execute("PRAGMA user_version=0");
}

void TvqdbABS::createVQTable(const std::string& alias, const std::string& tableName, const TFieldDefs& defs) const {
  std::string sql = "CREATE TABLE " + ABSQuoteName(tableName) + " (";
  for (size_t i = 0; i < defs.size(); ++i)
    sql += (i ? ", " : "") + ABSQuoteName(defs[i].Name) + " " + SQLiteDeclTypeForField(defs[i].DataType, defs[i].Size);
  OpenDatabase(alias)->Execute(sql + ")");
}

void TvqdbABS::setTableIndexFields(const std::string& alias, TDataSet& dataSet, const TStrings& fieldNames) const {
  TABSTable& table = TableOrAssert(dataSet, "setTableIndexFields");
  table.Open();
  if (fieldNames.Count() == 0) return;
  std::string fields;
  for (int i = 0; i < fieldNames.Count(); ++i) fields += (i ? ", " : "") + ABSQuoteName(fieldNames.Get(i));
  TABSDatabasePtr db = OpenDatabase(alias);
  const std::string index = ABSQuoteName(ABSSortIndexName(table.TableName()));
  db->Execute("DROP INDEX IF EXISTS " + index);
  db->Execute("CREATE INDEX " + index + " ON " + ABSQuoteName(table.TableName()) + " (" + fields + ")");
}

void TvqdbABS::getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const {
  TABSTable& table = TableOrAssert(dataSet, "getTableIndex");
  fieldNames.Clear();
  table.Open();
  for (const auto& f : ABSSortIndexFields(*OpenDatabase(alias), table.TableName())) fieldNames.Add(f);
}

void TvqdbABS::vqDataBaseInfo(const std::string& alias, TStrings& info) const {
  TABSDatabasePtr db = FindDatabase(alias);
  if (!db) throw Exception("TvqdbABS.vqDataBaseInfo: unable to find database (" + alias + ")");
  info.SetValues("filename", db->FileName);
  info.SetValues("password", db->Password);
  info.SetValues("multiusr", db->MultiUser ? "-1" : "0");
}

IDBVersionManagerPtr TvqdbABS::getVersionManager(const std::string& alias) const {
  return std::make_shared<TvqdbABSVersionManager>(alias);
}

void TvqdbABS::backupDataBase(const std::string& alias, const std::string&) const {
  throw Exception("TvqdbABS.backupDataBase(" + alias + "): not implemented ");
}

std::unique_ptr<TDataSet> TvqdbABS::executeQuery(const std::string& alias, const TStrings& sql,
                                                 const TArrayOfConst& params) const {
  return OpenDatabase(alias)->Query(JoinSQLLines(sql), params);
}

void TvqdbABS::findTablesList(const std::string& alias, const std::string&, TStrings& names) const {
  names.Clear();
  TABSDatabasePtr db = FindDatabase(alias);
  if (!db) return;
  auto rows = db->Query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "ORDER BY name");
  for (rows->First(); !rows->Eof(); rows->Next()) names.Add(rows->Fields(0).AsString());
}

std::unique_ptr<TDataSet> TvqdbABS::getDataSet(const std::string& alias, const std::string& tableName) const {
  return std::make_unique<TABSTable>(alias, tableName);
}

bool TvqdbABS::findKey(const std::string&, TDataSet& dataSet, const TArrayOfConst& keyValues) const {
  TABSTable& table = TableOrAssert(dataSet, "findKey");
  table.SetIndexName("QDBSortIndex");
  table.Open();
  std::vector<std::int32_t> keys;
  for (const TVarRec& v : keyValues)
    keys.push_back(v.VType == vtInt64 ? static_cast<std::int32_t>(v.VInt64()) : v.VInteger());
  return findKeyLikeQDB(table, keys);
}

// ---- versions

void TvqdbABSVersionManager::GetStructureVersion(const std::string& baseName, std::int32_t& number,
                                                 std::int32_t& minCompatible) {
  number = -1;
  minCompatible = 0;
  const TArrayOfConst params{TVarRec(UpperCase(baseName))};
  std::unique_ptr<TDataSet> rows;
  bool withMinimum = true;
  try {
    rows = TvqdbABS::Class().executeQuery(
        alias_, std::string_view("SELECT NUMBER,MINCOMPATIBLE FROM VERSION WHERE upper(QDBNAME) = :QDBNAME"), params);
  } catch (const std::exception&) {
    // Older files have no MINCOMPATIBLE column.
    withMinimum = false;
    rows = TvqdbABS::Class().executeQuery(
        alias_, std::string_view("SELECT NUMBER FROM VERSION WHERE upper(QDBNAME) = :QDBNAME"), params);
  }
  if (!rows || rows->IsEmpty()) return;
  rows->First();
  number = static_cast<std::int32_t>(rows->Fields(0).AsLargeInt());
  if (withMinimum) minCompatible = static_cast<std::int32_t>(rows->Fields(1).AsLargeInt());
}

void TvqdbABSVersionManager::SetStructureVersion(const std::string& baseName, std::int32_t number,
                                                 std::int32_t minCompatible) {
  TABSDatabasePtr db = OpenDatabase(alias_);
  std::lock_guard<std::recursive_mutex> g(db->Lock);
  // The row of the base name, else a new row unless the last row has no
  // name, which is taken over.
  auto rows = db->Query("SELECT rowid, QDBNAME FROM VERSION ORDER BY rowid");
  std::int64_t target = -1, last = -1;
  std::string lastName;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    last = rows->Fields(0).AsLargeInt();
    lastName = rows->Fields(1).AsString();
    if (SameText(lastName, baseName)) {
      target = last;
      break;
    }
  }
  if (target < 0 && last >= 0 && lastName.empty()) target = last;
  if (target < 0) {
    db->Execute("INSERT INTO VERSION (QDBNAME, NUMBER) VALUES (?, ?)", {TVarRec(baseName), TVarRec(number)});
    target = sqlite3_last_insert_rowid(db->Handle);
  } else {
    db->Execute("UPDATE VERSION SET QDBNAME = ?, NUMBER = ? WHERE rowid = ?",
                {TVarRec(baseName), TVarRec(number), TVarRec(static_cast<long long>(target))});
  }
  try {
    db->Execute("UPDATE VERSION SET MINCOMPATIBLE = ? WHERE rowid = ?",
                {TVarRec(minCompatible), TVarRec(static_cast<long long>(target))});
  } catch (const std::exception&) {
    // A file without the column keeps the number alone.
  }
}

std::int64_t TvqdbABSVersionManager::ReadDataVersion(const std::string&) { NotImplemented(); }
std::string TvqdbABSVersionManager::ReadTransactionGUID(const std::string&) { NotImplemented(); }
void TvqdbABSVersionManager::WriteDataVersion(const std::string&, std::int64_t) { NotImplemented(); }
void TvqdbABSVersionManager::Retarget(TVQDBIntfClass, const std::string&) { NotImplemented(); }

// ---- key search

bool findKeyLikeQDB(TABSTable& table, const std::vector<std::int32_t>& keys) {
  if (!table.Active()) table.Open();
  if (table.IsEmpty()) return false;
  const std::vector<std::string>& index = table.IndexFieldNames();
  if (index.size() < keys.size())
    throw EABSUtilsException("findKeyLikeQDB(" + table.TableName() +
                             "): Values count and IndexFieldCount does not match");
  std::vector<Variant> full;
  std::vector<int> indexColumns;
  for (size_t i = 0; i < index.size(); ++i) {
    TField& f = table.FieldByName(index[i]);
    indexColumns.push_back(f.Index());
    if (i < keys.size()) {
      full.emplace_back(keys[i]);
    } else if (f.DataType() == TFieldType::ftSmallint) {
      full.emplace_back(-32768);
    } else if (f.DataType() == TFieldType::ftInteger) {
      full.emplace_back(static_cast<int>(INT_MIN));
    } else {
      throw EABSUtilsException("Index field \"" + table.TableName() + "." + index[i] + "\": no minValue specified");
    }
  }
  // The records are in index order: the first one at or after the full key.
  auto compareAt = [&](int row) {
    table.GoTo(row);
    for (size_t i = 0; i < full.size(); ++i) {
      const Variant& v = table.Fields(indexColumns[i]).Value();
      auto c = v <=> full[i];
      if (c < 0) return -1;
      if (c > 0) return 1;
    }
    return 0;
  };
  int lo = 0, hi = table.RecordCount();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compareAt(mid) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  const bool exact = lo < table.RecordCount() && compareAt(lo) == 0;
  auto leadingEqual = [&](int row) {
    table.GoTo(row);
    for (size_t i = 0; i < keys.size(); ++i)
      if (table.Fields(static_cast<int>(i)).AsLargeInt() != keys[i]) return false;
    return true;
  };
  bool found = exact;
  if (!exact && lo < table.RecordCount() && !keys.empty()) {
    found = leadingEqual(lo);
    if (found) return true;
  }
  // Back to the first record that still matches the keys.
  int row = std::min(lo, table.RecordCount() - 1);
  while (row >= 0 && leadingEqual(row)) --row;
  if (row < 0)
    table.First();
  else
    table.GoTo(std::min(row + 1, table.RecordCount() - 1));
  return found;
}

// ---- structure copier

namespace abscopier {
namespace {

struct TableShape {
  std::vector<std::pair<std::string, std::string>> Columns;  // name, upper-cased type text
  std::map<std::string, std::string> Indexes;                // upper-cased name -> fields
};

std::map<std::string, TableShape> ReadShapes(TABSDatabase& db) {
  std::map<std::string, TableShape> shapes;
  TStringList tables;
  TvqdbABS::Class().findTablesList(db.Name, "", tables);
  for (int t = 0; t < tables.Count(); ++t) {
    const std::string table = tables.Get(t);
    TableShape& shape = shapes[UpperCase(table)];
    auto cols = db.Query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {TVarRec(table)});
    for (cols->First(); !cols->Eof(); cols->Next())
      shape.Columns.emplace_back(cols->Fields(0).AsString(), UpperCase(cols->Fields(1).AsString()));
    auto indexes = db.Query("SELECT name FROM pragma_index_list(?)", {TVarRec(table)});
    for (indexes->First(); !indexes->Eof(); indexes->Next()) {
      const std::string name = indexes->Fields(0).AsString();
      std::string fields;
      auto info = db.Query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {TVarRec(name)});
      for (info->First(); !info->Eof(); info->Next()) fields += UpperCase(info->Fields(0).AsString()) + ";";
      shape.Indexes[UpperCase(name)] = fields;
    }
  }
  return shapes;
}

// The statements that make a table and its indexes as the database has them.
std::vector<std::string> CreationSQL(TABSDatabase& db, const std::string& table) {
  std::vector<std::string> sql;
  auto rows =
      db.Query("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL ORDER BY type = 'index', rowid",
               {TVarRec(table)});
  for (rows->First(); !rows->Eof(); rows->Next()) sql.push_back(rows->Fields(0).AsString());
  return sql;
}

const std::string* TypeOf(const TableShape& shape, const std::string& column) {
  for (const auto& [name, type] : shape.Columns)
    if (SameText(name, column)) return &type;
  return nullptr;
}

// The copy's table rebuilt in the target's structure, keeping the columns
// both have, in one transaction.
void RebuildTable(TABSDatabase& copy, TABSDatabase& target, const std::string& table, const TableShape& shape) {
  std::string common;
  for (const auto& [name, type] : shape.Columns) common += (common.empty() ? "" : ", ") + ABSQuoteName(name);
  const std::string old = ABSQuoteName(table + "$old");
  std::lock_guard<std::recursive_mutex> g(copy.Lock);
  copy.Connection->BeginTransaction();
  ScopeExit rollback([&] {
    if (copy.Connection->InTransaction()) copy.Connection->Rollback();
  });
  copy.Execute("ALTER TABLE " + ABSQuoteName(table) + " RENAME TO " + old);
  std::vector<std::string> creation = CreationSQL(target, table);
  copy.Execute(creation.at(0));
  copy.Execute("INSERT INTO " + ABSQuoteName(table) + " (" + common + ") SELECT " + common + " FROM " + old);
  copy.Execute("DROP TABLE " + old);
  for (size_t i = 1; i < creation.size(); ++i) copy.Execute(creation[i]);
  copy.Connection->Commit();
}

bool MatchStructure(TABSDatabase& copy, TABSDatabase& target) {
  std::map<std::string, TableShape> targetShapes = ReadShapes(target);
  std::map<std::string, TableShape> copyShapes = ReadShapes(copy);
  TStringList targetTables, copyTables;
  TvqdbABS::Class().findTablesList(target.Name, "", targetTables);
  TvqdbABS::Class().findTablesList(copy.Name, "", copyTables);
  for (int i = 0; i < targetTables.Count(); ++i)
    if (!copyShapes.count(UpperCase(targetTables.Get(i))))
      for (const std::string& sql : CreationSQL(target, targetTables.Get(i))) copy.Execute(sql);
  for (int i = 0; i < copyTables.Count(); ++i)
    if (!targetShapes.count(UpperCase(copyTables.Get(i))))
      copy.Execute("DROP TABLE " + ABSQuoteName(copyTables.Get(i)));
  copyShapes = ReadShapes(copy);
  for (const auto& [table, shape] : targetShapes)
    if (copyShapes.at(table).Indexes != shape.Indexes) return false;
  for (int i = 0; i < targetTables.Count(); ++i) {
    const std::string table = targetTables.Get(i);
    const TableShape& want = targetShapes.at(UpperCase(table));
    const TableShape& have = copyShapes.at(UpperCase(table));
    bool changed = false;
    for (const auto& [name, type] : have.Columns)
      if (!TypeOf(want, name))
        copy.Execute("ALTER TABLE " + ABSQuoteName(table) + " DROP COLUMN " + ABSQuoteName(name));
    for (const auto& [name, type] : want.Columns) {
      const std::string* had = TypeOf(have, name);
      if (!had)
        copy.Execute("ALTER TABLE " + ABSQuoteName(table) + " ADD COLUMN " + ABSQuoteName(name) + " " + type);
      else if (*had != type)
        changed = true;
    }
    if (changed) RebuildTable(copy, target, table, want);
    if (SameText(table, "UPDATEVERSIONS")) copy.Execute("DELETE FROM " + ABSQuoteName(table));
  }
  return true;
}

}  // namespace
}  // namespace abscopier

bool TVQDBCopier4ABS::copy(const std::string& sourceFile, const std::string&, const TStrings* options,
                           const std::string& targetPassword, const std::string& targetFile) {
  namespace fs = std::filesystem;
  if (options) return false;
  const std::string temp = fs::path(targetFile).replace_extension(".tmp").string();
  fs::copy_file(sourceFile, temp, fs::copy_options::overwrite_existing);
  const TvqdbABS& driver = TvqdbABS::Class();
  bool keep = false;
  {
    ScopeExit close([&] {
      driver.freeVQDataBase(temp);
      driver.freeVQDataBase(targetFile);
    });
    try {
      driver.openVQDataBase(temp, MakeDatabaseConfig(temp, targetPassword, "", 0));
      driver.openVQDataBase(targetFile, MakeDatabaseConfig(targetFile, targetPassword, "", 0));
      keep = abscopier::MatchStructure(*ABSDefaultSession().Find(temp), *ABSDefaultSession().Find(targetFile));
    } catch (const std::exception&) {
      keep = false;
    }
  }
  std::error_code ec;
  if (keep) fs::copy_file(temp, targetFile, fs::copy_options::overwrite_existing);
  fs::remove(temp, ec);
  return keep;
}

// ---- registration

void RegisterABSDriver() {
  static std::once_flag once;
  std::call_once(once, [] {
    TVQDBIntf::registerDBIntfClass("abs", &TvqdbABS::Class());
    TVQDBIntf::registerDBCopierClass(&TvqdbABS::Class(), &TvqdbABS::Class(),
                                     [] { return std::make_unique<TVQDBCopier4ABS>(); });
  });
}

}  // namespace vq

#include "refserv/refservdb.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "domain/model/blobnames.h"
#include "localdb/base/dataset.h"
#include "localdb/base/localdatas.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/refdbconfig.h"
#include "refload/refloader.h"
#include "refload/sqlcustprp.h"
#include "refload/sqltemplates.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

const TVQDBIntf& Driver() { return TvqdbSQLiteCMN::Class(); }

// Generators from 10,000 on hand out the table's highest ident + 1.
constexpr std::int32_t kTableGenerators = 10000;

std::set<std::string> ExistingTables() {
  std::set<std::string> names;
  auto rows =
      Driver().executeQuery(TRefsBaseIntf::GetAlias(), "SELECT [name] FROM [sqlite_master] WHERE [type] = 'table'", {});
  for (rows->First(); !rows->Eof(); rows->Next()) names.insert(UpperCase(rows->Fields(0).AsString()));
  return names;
}

// The table an item class's loader template reads, and the key columns it
// writes beside the properties: the table the class's collection needs.
struct TTemplateTable {
  std::string Table;
  std::vector<std::string> Columns;
  // The one column the select reads the ident from, empty when the ident is
  // computed from several (the link table's) or is SIFR itself.
  std::string Key;
  // The insert writes SIFR from the ident (a number the rows may share).
  bool WritesSifr = false;
};

std::string Unbracket(std::string name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '[')) name.erase(0, 1);
  while (!name.empty() && (name.back() == ' ' || name.back() == ']')) name.pop_back();
  return name;
}

// The names of a comma-separated list, placeholders and expressions left out.
void AddListNames(const std::string& list, std::vector<std::string>& out) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = Unbracket(list.substr(start, end - start));
    if (!name.empty() && IsPlainSQLName(name)) out.push_back(UpperCase(name));
    start = end + 1;
  }
}

std::optional<TTemplateTable> TemplateTableOf(TClass itemClass) {
  for (const TLoaderSQLTemplate& t : LoaderSQLTemplates()) {
    TClass cls = GetClass(t.ItemClass);
    if (cls == nullptr || !itemClass->InheritsFrom(cls)) continue;
    TTemplateTable out;
    const std::string select = t.Select, insert = t.Insert;
    const std::size_t from = select.find("FROM [");
    if (from == std::string::npos) return std::nullopt;
    out.Table = UpperCase(select.substr(from + 6, select.find(']', from) - from - 6));
    AddListNames(select.substr(6, from - 6), out.Columns);
    const std::size_t as = select.find(" AS DATABASEITEMID");
    if (as != std::string::npos) {
      // "[TABLE].[IDENT]+0": the column without its table and the "+ 0"
      // that keeps the value out of the column's affinity.
      std::string key = select.substr(6, as - 6);
      if (const std::size_t plus = key.rfind('+'); plus != std::string::npos && Unbracket(key.substr(plus + 1)) == "0")
        key.erase(plus);
      key = Unbracket(key);
      // An expression (the link table's TABLE * 256 + NUMINTABLE) keys by no one column.
      if (key.find_first_of(" *+-/()") != std::string::npos) key.clear();
      if (const std::size_t dot = key.find("]."); dot != std::string::npos) key.erase(0, dot + 2);
      key = UpperCase(Unbracket(key));
      if (IsPlainSQLName(key) && key != "SIFR") out.Key = key;
    }
    const std::size_t open = insert.find('('), close = insert.find(')');
    if (open != std::string::npos && close != std::string::npos) {
      std::vector<std::string> written;
      AddListNames(insert.substr(open + 1, close - open - 1), written);
      out.WritesSifr = std::find(written.begin(), written.end(), "SIFR") != written.end();
      out.Columns.insert(out.Columns.end(), written.begin(), written.end());
    }
    return out;
  }
  return std::nullopt;
}

std::string ExtraColumnType(const std::string& name) {
  if (name.size() > 3 && name.compare(name.size() - 3, 3, "BLB") == 0) return "BLOB";
  if (name == "FILENAME" || (name.size() > 3 && name.compare(name.size() - 3, 3, "STR") == 0)) return "CHARACTER(4000)";
  if (name == "RECSTAMP") return "CHARACTER(38)";
  return "INT32";
}

std::set<std::string> ColumnsOf(const std::string& table) {
  std::set<std::string> names;
  auto rows = Driver().executeQuery(TRefsBaseIntf::GetAlias(), "PRAGMA table_info(" + QuoteSQLName(table) + ")", {});
  for (rows->First(); !rows->Eof(); rows->Next()) names.insert(UpperCase(rows->FieldByName("name").AsString()));
  return names;
}

// A table an older build keyed by SIFR while its rows share SIFR (the
// classifications and their categories): rebuilt with the same columns,
// keyed by its own key column, rows kept. The old table goes only once the
// copy is complete.
bool RekeyTable(const std::string& table, const std::string& key) {
  auto info = Driver().executeQuery(TRefsBaseIntf::GetAlias(), "PRAGMA table_info(" + QuoteSQLName(table) + ")", {});
  std::string columns, ddl;
  bool sifrKey = false;
  for (info->First(); !info->Eof(); info->Next()) {
    const std::string name = info->FieldByName("name").AsString();
    const bool primary = info->FieldByName("pk").AsInteger() != 0;
    if (!IsPlainSQLName(name)) return false;
    sifrKey = sifrKey || (primary && SameText(name, "SIFR"));
    std::string type = info->FieldByName("type").AsString();
    if (!std::all_of(type.begin(), type.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '(' || c == ')'; }))
      return false;
    columns += (columns.empty() ? "" : ", ") + QuoteSQLName(name);
    ddl += (ddl.empty() ? "" : ", ") + QuoteSQLName(name) + " " + type + (SameText(name, key) ? " PRIMARY KEY" : "");
  }
  if (!sifrKey) return false;
  const std::string fresh = table + "_REKEYED";
  Driver().executeCommand(TRefsBaseIntf::GetAlias(), "DROP TABLE IF EXISTS " + QuoteSQLName(fresh), {});
  Driver().executeCommand(TRefsBaseIntf::GetAlias(), "CREATE TABLE " + QuoteSQLName(fresh) + " (" + ddl + ")", {});
  Driver().executeCommand(
      TRefsBaseIntf::GetAlias(),
      "INSERT INTO " + QuoteSQLName(fresh) + " (" + columns + ") SELECT " + columns + " FROM " + QuoteSQLName(table),
      {});
  Driver().executeCommand(TRefsBaseIntf::GetAlias(), "DROP TABLE " + QuoteSQLName(table), {});
  Driver().executeCommand(TRefsBaseIntf::GetAlias(),
                          "ALTER TABLE " + QuoteSQLName(fresh) + " RENAME TO " + QuoteSQLName(table), {});
  return true;
}

}  // namespace

TRefServDatabase::~TRefServDatabase() { Close(); }

void TRefServDatabase::Open() {
  if (!std::filesystem::exists(file_)) Driver().createVQDataBase(file_, "");
  Driver().OpenDBAlias(file_, "", TRefsBaseIntf::GetAlias());
  open_ = true;
  for (const auto& ddl : BookkeepingDDL()) Driver().executeCommand(TRefsBaseIntf::GetAlias(), ddl, {});
  // A folder made before the row had its one name kept the data version
  // under the alias: it moves over, so the journal numbering goes on.
  Driver().executeCommand(TRefsBaseIntf::GetAlias(),
                          "UPDATE [VERSION] SET [QDBNAME] = :N WHERE [QDBNAME] = :OLD COLLATE NOCASE AND NOT EXISTS "
                          "(SELECT 1 FROM [VERSION] WHERE [QDBNAME] = :N2 COLLATE NOCASE)",
                          {kRefsBaseName, TRefsBaseIntf::GetAlias(), kRefsBaseName});
  // The structure the stations' copies are checked against, beside the
  // data version the journals move (the one row of the references).
  Driver()
      .getVersionManager(TRefsBaseIntf::GetAlias())
      ->SetStructureVersion(kRefsBaseName, kRefsStructureVersion, kRefsStructureVersion);
  TRefsBaseIntf::SetDBIntfClass(&Driver());
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
}

void TRefServDatabase::EnsureTables() {
  // The templates tell the tables keyed by IDENT rather than SIFR.
  RegisterLoaderSQLTemplates();
  const std::set<std::string> existing = ExistingTables();
  std::vector<TSchemaTable> missing;
  std::set<std::string> planned;
  // Every table's columns beside those its DDL made: the key columns of the
  // special tables, and in a table that existed already (a bookkeeping
  // table of the same name, an older database) the stamps and properties
  // it lacks.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> columns;
  std::vector<std::string> nestedDdl;
  // Columns an older build made for objects without a column form.
  std::map<std::string, std::vector<std::string>> stale;
  std::map<std::string, std::string> rekey;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    TSchemaTable t;
    t.TableName = UpperCase(c->GetTableName());
    t.ItemClass = c->GetItemClass();
    if (t.ItemClass == nullptr || t.TableName.empty()) continue;
    // Objects without a column form (the stations' configurations) are kept
    // by stores of their own; a column for them would fail every row save.
    t.SkipProperties = PropertiesWithoutColumnForm(t.ItemClass);
    std::optional<TTemplateTable> special = TemplateTableOf(t.ItemClass);
    if (special) t.TableName = special->Table;
    if (!planned.insert(t.TableName).second) continue;
    // Rows that share SIFR are keyed by the column the ident is read from.
    if (special && special->WritesSifr) t.KeyColumn = special->Key;
    if (!t.KeyColumn.empty() && existing.count(t.TableName)) rekey[t.TableName] = t.KeyColumn;
    if (special)
      for (const std::string& column : special->Columns)
        columns[t.TableName].emplace_back(column, ExtraColumnType(column));
    t.BlobNames = WholeBlobNames(c->GetRefID());
    if (existing.count(t.TableName)) {
      for (const std::string& name : t.SkipProperties)
        if (std::none_of(t.BlobNames.begin(), t.BlobNames.end(),
                         [&](const std::string& b) { return SameText(b, name); }))
          stale[t.TableName].push_back(name);
      // CreateSchema makes the nested tables of new tables; these are an
      // existing table's.
      for (const TNestedSchemaTable& nested : NestedTables(c)) {
        t.SkipProperties.push_back(nested.Property);
        if (!existing.count(nested.TableName) && planned.insert(nested.TableName).second)
          nestedDdl.push_back(nested.DDL);
      }
      auto& wanted = columns[t.TableName];
      wanted.emplace_back("RECSTAMP", "CHARACTER(38)");
      wanted.emplace_back("DBSTATUS", "INT32");
      for (const std::string& blob : t.BlobNames) wanted.emplace_back(UpperCase(blob), "BLOB");
      for (const TPropInfo* prop : t.ItemClass->Properties()) {
        const std::string type = SchemaColumnType(prop);
        bool skipped = false;
        for (const auto& name : t.SkipProperties) skipped = skipped || SameText(name, prop->Name);
        if (!type.empty() && !skipped) wanted.emplace_back(UpperCase(prop->Name), type);
      }
      continue;
    }
    t.Collection = c;
    t.RefNo = c->GetRefID();
    t.Generator = t.RefNo > 0 ? kTableGenerators + t.RefNo : 0;
    missing.push_back(std::move(t));
  }
  if (!missing.empty()) CreateSchema(Driver(), TRefsBaseIntf::GetAlias(), missing, "", kRefsStructureVersion);
  for (const std::string& ddl : nestedDdl) Driver().executeCommand(TRefsBaseIntf::GetAlias(), ddl, {});
  // The tables of the data some items keep outside their own rows.
  for (const std::string& ddl : CustomPropertyTablesDDL()) Driver().executeCommand(TRefsBaseIntf::GetAlias(), ddl, {});
  created_ += static_cast<int>(missing.size() + nestedDdl.size());
  for (const auto& [table, wanted] : columns) {
    std::set<std::string> have = ColumnsOf(table);
    for (const auto& [column, type] : wanted)
      if (have.insert(column).second)
        Driver().executeCommand(
            TRefsBaseIntf::GetAlias(),
            "ALTER TABLE " + QuoteSQLName(table) + " ADD COLUMN " + QuoteSQLName(column) + " " + type, {});
  }
  // After the columns above: the key column exists in the old table then.
  for (const auto& [table, key] : rekey) RekeyTable(table, key);
  for (const auto& [table, names] : stale) {
    const std::set<std::string> have = ColumnsOf(table);
    for (const std::string& name : names)
      if (have.count(UpperCase(name)))
        Driver().executeCommand(TRefsBaseIntf::GetAlias(),
                                "ALTER TABLE " + QuoteSQLName(table) + " DROP COLUMN " + QuoteSQLName(name), {});
  }
}

int EnsureLocalDataTables(const std::string& alias) {
  std::set<std::string> existing;
  auto rows = Driver().executeQuery(alias, "SELECT [name] FROM [sqlite_master] WHERE [type] = 'table'", {});
  for (rows->First(); !rows->Eof(); rows->Next()) existing.insert(UpperCase(rows->Fields(0).AsString()));
  std::vector<TSchemaTable> missing;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (c == nullptr || !IsLocalDataCollection(c->GetRefID()) || c->GetItemClass() == nullptr) continue;
    TSchemaTable t;
    t.TableName = UpperCase(c->GetTableName());
    if (t.TableName.empty() || !existing.insert(t.TableName).second) continue;
    t.ItemClass = c->GetItemClass();
    t.SkipProperties = PropertiesWithoutColumnForm(t.ItemClass);
    t.BlobNames = WholeBlobNames(c->GetRefID());
    t.Collection = c;
    t.RefNo = c->GetRefID();
    t.Generator = t.RefNo > 0 ? kTableGenerators + t.RefNo : 0;
    missing.push_back(std::move(t));
  }
  if (!missing.empty()) CreateSchema(Driver(), alias, missing, "", kLocalDataStructureVersion);
  return static_cast<int>(missing.size());
}

void TRefServDatabase::Close() {
  if (!open_) return;
  open_ = false;
  TRefsBaseIntf::Reset();
  Driver().CloseDBAlias(TRefsBaseIntf::GetAlias());
}

std::string RefServDatabaseText(const std::string& file) {
  return "SQLite " + std::filesystem::path(file).filename().string() + ", structure " +
         std::to_string(kRefsStructureVersion);
}

}  // namespace vq

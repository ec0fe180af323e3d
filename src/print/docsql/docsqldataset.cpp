#include "print/docsql/docsqldataset.h"

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <mutex>

#include "core/values/rttiutls.h"
#include "print/graph/pddatatable.h"
#include "print/pddb.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

// The data text's stream version.
constexpr int32_t kDataTextVersion = 2;

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string>& Registry() {
  static std::map<std::string, std::string> entries;
  return entries;
}

std::string QuotedName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

const char* ColumnType(TPDFieldType type) {
  switch (type) {
    case TPDFieldType::String:
      return "TEXT";
    case TPDFieldType::Integer:
    case TPDFieldType::Boolean:
      return "INTEGER";
    case TPDFieldType::Float:
      return "REAL";
    case TPDFieldType::DateTime:
      return "DATETIME";
    case TPDFieldType::Unknown:
      break;
  }
  return "";
}

// While the user's statement is prepared only reading is allowed; the
// tables themselves are built by this unit's own statements.
int Authorize(void* userStatement, int action, const char*, const char* arg2, const char*, const char*) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (action == SQLITE_FUNCTION && arg2 && sqlite3_stricmp(arg2, "load_extension") == 0) return SQLITE_DENY;
  if (!*static_cast<bool*>(userStatement)) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

struct Statement {
  sqlite3_stmt* Handle = nullptr;
  ~Statement() { sqlite3_finalize(Handle); }
};

}  // namespace

struct TfrxVQ7DocSQLDataSet::TDatabase {
  sqlite3* Handle = nullptr;
  bool UserStatement = false;
  ~TDatabase() { sqlite3_close(Handle); }

  [[noreturn]] void Fail() const { throw EDocSQLError(sqlite3_errmsg(Handle)); }
  void Exec(const std::string& sql) const {
    if (sqlite3_exec(Handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
};

void TfrxVQ7DocSQLDataSource::Register(const std::string& key, std::string dataText) {
  std::lock_guard lock(RegistryMutex());
  Registry()[key] = std::move(dataText);
}

std::optional<std::string> TfrxVQ7DocSQLDataSource::Find(const std::string& key) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(key);
  if (it == Registry().end()) return std::nullopt;
  return it->second;
}

TfrxVQ7DocSQLDataSet::TfrxVQ7DocSQLDataSet() { SetTablesGUID(NewGUIDString()); }

TfrxVQ7DocSQLDataSet::~TfrxVQ7DocSQLDataSet() = default;

std::string TfrxVQ7DocSQLDataSet::Property(const std::string& name) const {
  auto it = Extra.find(name);
  return it == Extra.end() ? std::string() : GraphUnquotedText(it->second);
}

void TfrxVQ7DocSQLDataSet::SetProperty(const std::string& name, const std::string& value) {
  if (value.empty())
    Extra.erase(name);
  else
    Extra[name] = GraphQuotedText(value);
}

sqlite3* TfrxVQ7DocSQLDataSet::Connection() {
  if (db_) return db_->Handle;
  auto db = std::make_unique<TDatabase>();
  if (sqlite3_open_v2(":memory:", &db->Handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string message = db->Handle ? sqlite3_errmsg(db->Handle) : "out of memory";
    throw EDocSQLError(message);
  }
  sqlite3_db_config(db->Handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db->Handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_limit(db->Handle, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db->Handle, &Authorize, &db->UserStatement);
  db_ = std::move(db);
  return db_->Handle;
}

void TfrxVQ7DocSQLDataSet::LoadTables() {
  if (auto text = TfrxVQ7DocSQLDataSource::Find(TablesGUID())) RebuildTables(*text);
}

void TfrxVQ7DocSQLDataSet::RebuildTables(const std::string& dataText) {
  RegisterPDDataClasses();
  TPDDataSource source;
  source.LoadFromString(dataText, kDataTextVersion);
  BuildTables(source);
}

void TfrxVQ7DocSQLDataSet::BuildTables(TPDDataSource& source) {
  // A fresh database holds only the tables of this source.
  open_ = false;
  rows_.clear();
  fields_.clear();
  tables_.clear();
  db_.reset();
  Connection();
  std::vector<std::string> tables;
  for (int i = 0; i < source.GetDataSetCount(); ++i) {
    TPDDataSet* dataSet = source.GetDataSet(i);
    if (!dataSet) continue;
    CopyTable(dataSet->Name(), *dataSet);
    tables.push_back(dataSet->Name());
  }
  tables_ = std::move(tables);
}

void TfrxVQ7DocSQLDataSet::CopyTable(const std::string& name, TPDDataSet& dataSet) {
  TPDDataTable table;
  table.SetPDDataSet(&dataSet);
  const std::vector<TPDTableField>& fields = table.Fields();
  std::string create = "CREATE TABLE " + QuotedName(name) + " (";
  std::string insert = "INSERT INTO " + QuotedName(name) + " VALUES (";
  for (size_t k = 0; k < fields.size(); ++k) {
    create += (k ? ", " : "") + QuotedName(fields[k].Name) + " " + ColumnType(fields[k].Type);
    insert += k ? ", ?" : "?";
  }
  if (fields.empty()) create += "\"\"";
  create += ")";
  insert += fields.empty() ? "NULL)" : ")";
  db_->Exec("DROP TABLE IF EXISTS " + QuotedName(name));
  db_->Exec(create);

  db_->Exec("BEGIN");
  ScopeFail rollback([this] { sqlite3_exec(db_->Handle, "ROLLBACK", nullptr, nullptr, nullptr); });
  try {
    Statement statement;
    if (sqlite3_prepare_v2(db_->Handle, insert.c_str(), -1, &statement.Handle, nullptr) != SQLITE_OK) db_->Fail();
    std::vector<uint8_t> cell(TPDDataTable::kStringSize + 1);
    table.First();
    while (table.GetRecord(TPDGetMode::Next) == TPDGetResult::Ok) {
      for (size_t k = 0; k < fields.size(); ++k) {
        const TPDTableField& field = fields[k];
        const int column = static_cast<int>(k) + 1;
        std::fill(cell.begin(), cell.end(), 0);
        table.GetFieldData(field, cell.data());
        switch (field.Type) {
          case TPDFieldType::String: {
            const auto* text = reinterpret_cast<const char*>(cell.data());
            sqlite3_bind_text(statement.Handle, column, text,
                              static_cast<int>(strnlen(text, static_cast<size_t>(field.Size))), SQLITE_TRANSIENT);
            break;
          }
          case TPDFieldType::Integer:
          case TPDFieldType::Boolean: {
            int32_t v = 0;
            std::memcpy(&v, cell.data(), sizeof v);
            sqlite3_bind_int(statement.Handle, column, field.Type == TPDFieldType::Boolean ? (v & 0xFF) != 0 : v);
            break;
          }
          case TPDFieldType::Float:
          case TPDFieldType::DateTime: {
            double v = 0;
            std::memcpy(&v, cell.data(), sizeof v);
            sqlite3_bind_double(statement.Handle, column, v);
            break;
          }
          case TPDFieldType::Unknown:
            sqlite3_bind_null(statement.Handle, column);
        }
      }
      if (sqlite3_step(statement.Handle) != SQLITE_DONE) db_->Fail();
      sqlite3_reset(statement.Handle);
    }
  } catch (const Exception& e) {
    throw EDocSQLError(Format("Table copy error (tableName: %S): %S (%S)",
                              {TVarRec(name), TVarRec(e.Message()), TVarRec(e.ClassName())}));
  }
  db_->Exec("COMMIT");
}

std::vector<std::string> TfrxVQ7DocSQLDataSet::TableNames() const { return tables_; }

void TfrxVQ7DocSQLDataSet::Prepare() {
  LoadTables();
  Open();
}

void TfrxVQ7DocSQLDataSet::Open() {
  open_ = false;
  rows_.clear();
  fields_.clear();
  row_ = 0;
  sqlite3* handle = Connection();
  const std::string sql = SQL();
  Statement statement;
  const char* tail = nullptr;
  {
    RestoreOnExit user(db_->UserStatement, true);
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement.Handle, &tail) != SQLITE_OK)
      db_->Fail();
  }
  if (!statement.Handle) throw EDocSQLError("The query has no statement");
  if (tail && !Trim(std::string(tail)).empty()) throw EDocSQLError("The query holds more than one statement");
  if (!sqlite3_stmt_readonly(statement.Handle)) throw EDocSQLError("The query may only read");
  const int columns = sqlite3_column_count(statement.Handle);
  for (int c = 0; c < columns; ++c) fields_.emplace_back(sqlite3_column_name(statement.Handle, c));
  for (;;) {
    const int step = sqlite3_step(statement.Handle);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) db_->Fail();
    std::vector<TGraphValue> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement.Handle, c)) {
        case SQLITE_INTEGER:
          row[size_t(c)] = TGraphValue::Of(static_cast<double>(sqlite3_column_int64(statement.Handle, c)));
          break;
        case SQLITE_FLOAT:
          row[size_t(c)] = TGraphValue::Of(sqlite3_column_double(statement.Handle, c));
          break;
        case SQLITE_NULL:
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.Handle, c));
          row[size_t(c)] = TGraphValue::Of(
              std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement.Handle, c))));
        }
      }
    }
    rows_.push_back(std::move(row));
  }
  open_ = true;
}

void TfrxVQ7DocSQLDataSet::First() {
  if (!open_) Open();
  row_ = 0;
}

bool TfrxVQ7DocSQLDataSet::FieldValue(const std::string& field, TGraphValue& value) {
  for (size_t c = 0; c < fields_.size(); ++c) {
    if (!SameText(fields_[c], field)) continue;
    value = row_ < rows_.size() ? rows_[row_][c] : TGraphValue{};
    return true;
  }
  return false;
}

std::vector<TfrxVQ7DocSQLDataSet*> DocSQLDataSets(const TGraphReport& report) {
  std::vector<TfrxVQ7DocSQLDataSet*> found;
  for (const auto& page : report.Pages)
    for (const auto& band : page->Bands)
      for (const auto& object : band->Objects)
        if (auto* sql = dynamic_cast<TfrxVQ7DocSQLDataSet*>(object.get())) found.push_back(sql);
  return found;
}

void PrepareDocSQLDataSets(TGraphReport& report, const std::string& dataText) {
  for (TfrxVQ7DocSQLDataSet* query : DocSQLDataSets(report)) {
    TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), dataText);
    query->Prepare();
    report.RegisterDataSet(query->Name, query);
  }
}

void RegisterDocSQLDataSet() {
  RegisterGraphObjectClass("TfrxVQ7DocSQLDataSet", [] { return std::make_unique<TfrxVQ7DocSQLDataSet>(); });
}

}  // namespace vq

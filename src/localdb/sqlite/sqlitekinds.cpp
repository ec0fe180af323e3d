#include "localdb/sqlite/sqlitekinds.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/system/tasks.h"
#include "localdb/base/dbvalue.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sqlitedrv_p.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/variant.h"

namespace vq {

namespace {

std::mutex& SettingsLock() {
  static std::mutex m;
  return m;
}
TSQLiteOpenSettings& Settings() {
  static TSQLiteOpenSettings s;
  return s;
}

// ---- SQL functions registered on every connection

bool ArgAsDateTime(sqlite3_context* ctx, sqlite3_value* arg, double& out) {
  const int type = sqlite3_value_type(arg);
  if (type == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return false;
  }
  if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
    // A bound number is taken as it is, not through its text.
    out = sqlite3_value_double(arg);
    return true;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(arg));
  size_t len = text ? std::strlen(text) : 0;
  auto res = std::from_chars(text, text + len, out);
  if (len == 0 || res.ec != std::errc()) {
    sqlite3_result_error(ctx, "date-time value expected", -1);
    return false;
  }
  return true;
}

void FnDateTimeToTXT(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double v;
  if (!ArgAsDateTime(ctx, argv[0], v)) return;
  std::string s = SQLiteDateTimeToText(TDateTime(v));
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnDateOnlyToTXT(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double v;
  if (!ArgAsDateTime(ctx, argv[0], v)) return;
  std::string s = SQLiteDateTimeToText(TDateTime(v), true);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnTimeOnlyToTXT(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double v;
  if (!ArgAsDateTime(ctx, argv[0], v)) return;
  std::string s = SQLiteDateTimeToText(TDateTime(v), false, true);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnStrValueToBlob(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const unsigned char* t = sqlite3_value_text(argv[0]);
  sqlite3_result_text(ctx, reinterpret_cast<const char*>(t), sqlite3_value_bytes(argv[0]), SQLITE_TRANSIENT);
}

void FnGenerateGUID(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string s = CreateGUIDString();
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void RegisterFunctions(TSQLite3Database& db) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  };
  static const Fn fns[] = {
      {"TDateTimeToTXT", 1, FnDateTimeToTXT, true}, {"TDateOnlyToTXT", 1, FnDateOnlyToTXT, true},
      {"TTimeOnlyToTXT", 1, FnTimeOnlyToTXT, true}, {"StrValueToBlob", 1, FnStrValueToBlob, true},
      {"DBGenerateGUID", 0, FnGenerateGUID, false},
  };
  for (const auto& f : fns)
    db.Check(sqlite3_create_function_v2(db.Handle(), f.name, f.args,
                                        SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr, f.fn,
                                        nullptr, nullptr, nullptr),
             f.name);
}

// ---- parameters

void BindParams(TSQLite3Statement& stmt, const TArrayOfConst& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const TVarRec& v = params[i];
    int index = static_cast<int>(i) + 1;
    switch (v.VType) {
      case vtString:
      case vtPChar:
      case vtAnsiString:
        stmt.BindText(index, v.VString());
        break;
      case vtWideChar:
      case vtPWideChar:
      case vtWideString:
        stmt.BindText(index, VarRecText(v));
        break;
      case vtInteger:
        stmt.BindInt(index, v.VInteger());
        break;
      case vtInt64:
        stmt.BindInt64(index, v.VInt64());
        break;
      case vtExtended:
        stmt.BindDouble(index, static_cast<double>(v.VExtended()));
        break;
      case vtInterface:
        if (!v.VInterface()) {
          stmt.BindNull(index);
        } else if (IBlobValuePtr blob = VarRecBlob(v)) {
          stmt.BindBlob(index, blob->Data(), blob->Length());
        } else {
          throw EvqdbSQLiteError("TvqdbSQLite.saveStatementParam: unknown interface kind at param " +
                                 std::to_string(i));
        }
        break;
      case vtPointer:
        // nil arrives as a nil pointer.
        if (!v.VPointer()) {
          stmt.BindNull(index);
          break;
        }
        [[fallthrough]];
      default:
        throw EvqdbSQLiteError("TvqdbSQLite.saveStatementParam: unknown param type (" + std::to_string(v.VType) + ")");
    }
  }
}

// ---- result rows

bool IsIntegerField(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

// An integer column that holds a REAL, TEXT or BLOB value: its text with one
// trailing ".0" removed must be an integer. Null for an empty text.
Variant IntegerFromText(const TSQLite3Statement& stmt, int col, const TFieldDef& def) {
  std::string text = stmt.ColumnText(col);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text.empty()) return Variant::Null();
  std::int64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.find('.') != std::string::npos || res.ec != std::errc() || res.ptr != text.data() + text.size())
    throw EvqdbSQLiteError("TvqdbSQLite.loadStatement2Data: invalid integer data (" + def.Name + ", " + text + ")");
  if (def.DataType != TFieldType::ftLargeint && (v < INT32_MIN || v > INT32_MAX))
    throw EvqdbSQLiteError("TvqdbSQLite.loadStatement2Data: invalid integer data (" + def.Name + ", " + text + ")");
  return def.DataType == TFieldType::ftLargeint ? Variant(static_cast<long long>(v))
                                                : Variant(static_cast<std::int32_t>(v));
}

// The column's text as SQLite keeps it, valid until the next step.
std::string_view ColumnView(const TSQLite3Statement& stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.Handle(), col));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt.Handle(), col)))
              : std::string_view();
}

// The value of a non-NULL column for a field of the given definition.
Variant ColumnValue(const TSQLite3Statement& stmt, int col, const TFieldDef& def) {
  int storage = stmt.ColumnType(col);
  switch (def.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftWideString:
      if (storage == SQLITE_BLOB) {
        const char* p = static_cast<const char*>(stmt.ColumnBlob(col));
        return Variant(std::string(p ? p : "", static_cast<size_t>(stmt.ColumnBytes(col))));
      }
      return Variant(stmt.ColumnText(col));
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      if (storage == SQLITE_INTEGER) {
        std::int64_t v = stmt.ColumnInt64(col);
        if (def.DataType == TFieldType::ftLargeint) return Variant(static_cast<long long>(v));
        if (v < INT32_MIN || v > INT32_MAX)
          throw EvqdbSQLiteError("TvqdbSQLite.loadStatement2Data: invalid integer data (" + def.Name + ", " +
                                 std::to_string(v) + ")");
        return Variant(static_cast<std::int32_t>(v));
      }
      if (storage == SQLITE_FLOAT || storage == SQLITE_TEXT || storage == SQLITE_BLOB)
        return IntegerFromText(stmt, col, def);
      throw EvqdbSQLiteError("TvqdbSQLite.loadStatement2Data: unsupported column " + def.Name + " type " +
                             std::to_string(storage) + " (" + stmt.ColumnText(col) + ")");
    case TFieldType::ftFloat:
      return Variant(stmt.ColumnDouble(col));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      // A number is already a date-time; texts are parsed.
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return Variant::FromDate(stmt.ColumnDouble(col));
      return Variant::FromDate(SQLiteTextToDateTime(ColumnView(stmt, col)).Value());
    default:
      throw EvqdbSQLiteError("TvqdbSQLite.loadStatement2Data: unsupported field " + def.Name + " type " +
                             std::to_string(static_cast<int>(def.DataType)) + " (" + stmt.ColumnText(col) + ")");
  }
}

TFieldDefs ResultFieldDefs(const TSQLite3Statement& stmt) {
  TFieldDefs defs;
  for (int c = 0; c < stmt.ColumnCount(); ++c)
    defs.push_back(SQLiteFieldDefFromDeclType(stmt.ColumnName(c), stmt.ColumnDeclType(c)));
  return defs;
}

void CheckStep(TSQLite3Database& db, int rc, const std::string& context) {
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) db.Check(rc, context);
}

// At most this many parameters are described in a statement's error.
constexpr size_t kDescribedStatementParams = 16;

// One parameter as a failed statement's error shows it: numbers, dates and
// nulls by value, texts and blobs only by their kind and length, since a
// row's texts may be passwords or other secrets that must not reach a log.
std::string StatementParamShape(const TVarRec& v) {
  switch (v.VType) {
    case vtInteger:
    case vtInt64:
    case vtBoolean:
    case vtExtended:
    case vtCurrency:
      return VarRecText(v);
    case vtVariant: {
      const Variant& value = v.VVariant();
      if (VarIsClear(value)) return "null";
      const std::string text = VarToStr(value);
      const TVarType type = VarType(value);
      const bool isText = type == varString || type == varUString || type == varOleStr;
      return isText ? "text(" + std::to_string(text.size()) + ")" : text;
    }
    case vtInterface:
      if (IBlobValuePtr blob = VarRecBlob(v)) return "blob(" + std::to_string(blob->Length()) + ")";
      return v.VInterface() ? "interface" : "null";
    case vtPointer:
      return v.VPointer() ? "pointer" : "null";
    case vtObject:
    case vtClass:
      return "object";
    default:
      return "text(" + std::to_string(VarRecText(v).size()) + ")";
  }
}

// The parameters of a failed statement, bounded in number and safe to log.
std::string StatementParamsShape(const TArrayOfConst& params) {
  std::string out = "Params: " + std::to_string(params.size());
  const size_t shown = std::min(params.size(), kDescribedStatementParams);
  for (size_t i = 0; i < shown; ++i) out += (i ? ", " : " (") + StatementParamShape(params[i]);
  if (params.size() > shown) out += ", ...";
  if (shown) out += ")";
  return out;
}

// The exception raised when a statement fails on an alias.
[[noreturn]] void RaiseStatementError(int rc, const Exception& e, const std::string& alias, const std::string& sql,
                                      const std::string& paramsText) {
  throw EvqdbIOintf("Unable (" + std::to_string(rc) + ", " + e.ClassName() + ": " + e.Message() +
                    ") to execute queries on DB " + alias + ":\r\n" + sql + "\r\n" + paramsText);
}

// The alias's statement for sql from its cache (prepared and cached on first
// use), reset when the scope ends; the caller holds the record's lock.
class TCachedStatement {
 public:
  TCachedStatement(TSQLiteBaseInfo& info, const std::string& sql, size_t boundParams) {
    stmt_ = info.FindStatement(sql);
    if (!stmt_) {
      stmt_ = info.AddStatement(sql, info.Connection->Prepare(sql));
    } else if (boundParams < static_cast<size_t>(stmt_->BindParameterCount())) {
      stmt_->ClearBindings();
    }
  }
  ~TCachedStatement() { stmt_->Reset(); }
  TCachedStatement(const TCachedStatement&) = delete;
  TCachedStatement& operator=(const TCachedStatement&) = delete;
  TSQLite3Statement* operator->() const { return stmt_; }
  TSQLite3Statement& operator*() const { return *stmt_; }

 private:
  TSQLite3Statement* stmt_;
};

// The current row of a result: each cell read on demand in the form a row
// store keeps it (integers checked against their column's width, dates as
// numbers, wide strings as elements), texts borrowed from the statement or
// from a per-column buffer until the next step.
class TResultRow final : public IdbRowReader {
 public:
  // Takes the first step before the columns are described: a statement
  // prepared before a change of the table is prepared again by it.
  explicit TResultRow(TSQLite3Statement& stmt)
      : stmt_(stmt),
        rc_(stmt.Step()),
        defs_(ResultFieldDefs(stmt)),
        texts_(defs_.size()),
        values_(defs_.size()),
        types_(defs_.size(), kUnread) {
    for (const auto& d : defs_) {
      names_.push_back(d.Name);
      for (char& ch : names_.back()) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
  }
  const std::vector<std::string>& Names() const { return names_; }
  bool Step() {
    if (!firstPending_) rc_ = stmt_.Step();
    firstPending_ = false;
    std::fill(types_.begin(), types_.end(), kUnread);
    return rc_ == SQLITE_ROW;
  }
  int LastStep() const { return rc_; }
  // Stores the rows from the next step to the end.
  void StoreRest(IVarRecStorage& storage) {
    const int columns = static_cast<int>(defs_.size());
    TdbParam cell;
    while (Step()) {
      const int row = storage.AddRow();
      for (int c = 0; c < columns; ++c) {
        if (!ReadCell(c, cell)) {
          storage.SetValue(row, c, Element(c));
          continue;
        }
        switch (cell.Kind) {
          case TdbParam::pkInteger:
            storage.SetInteger(row, c, static_cast<std::int32_t>(cell.Int));
            break;
          case TdbParam::pkInt64:
            storage.SetInt64(row, c, cell.Int);
            break;
          case TdbParam::pkFloat:
            storage.SetFloat(row, c, cell.Float);
            break;
          default:
            storage.SetBytes(row, c, cell.Bytes);
        }
      }
    }
  }

  bool ReadCell(int c, TdbParam& value) const override {
    const TFieldDef& def = defs_[static_cast<size_t>(c)];
    const int type = ColumnType(c);
    const bool null = type == SQLITE_NULL;
    if (IsIntegerField(def.DataType)) {
      // A stored integer is read as it is; other storage goes the checked way.
      const bool large = def.DataType == TFieldType::ftLargeint;
      std::int64_t v = 0;
      if (type == SQLITE_INTEGER) {
        v = sqlite3_value_int64(values_[static_cast<size_t>(c)]);
        if (!large && (v < INT32_MIN || v > INT32_MAX)) ColumnValue(stmt_, c, def);  // raises
      } else if (!null) {
        const Variant read = ColumnValue(stmt_, c, def);
        v = read.IsNull() ? 0 : (large ? read.AsInt64() : read.AsInteger());
      }
      value = large ? TdbParam::Int64(v) : TdbParam::Integer(static_cast<std::int32_t>(v));
      return true;
    }
    switch (def.DataType) {
      case TFieldType::ftFloat:
        value = TdbParam::Double(null ? 0.0 : sqlite3_value_double(values_[static_cast<size_t>(c)]));
        return true;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
        // A number is already a date-time; texts are parsed.
        value = TdbParam::Double(null ? 0.0
                                 : type == SQLITE_INTEGER || type == SQLITE_FLOAT
                                     ? sqlite3_value_double(values_[static_cast<size_t>(c)])
                                     : SQLiteTextToDateTime(ColumnView(stmt_, c)).Value());
        return true;
      case TFieldType::ftWideString:
        return false;
      default:
        break;
    }
    if (null) {
      value = TdbParam::Text({});
    } else if (type == SQLITE_BLOB) {
      // The bytes as stored.
      sqlite3_value* cell = values_[static_cast<size_t>(c)];
      const char* p = static_cast<const char*>(sqlite3_value_blob(cell));
      value = TdbParam::Text(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(cell))));
    } else if (def.DataType == TFieldType::ftString || def.DataType == TFieldType::ftBytes ||
               def.DataType == TFieldType::ftBlob) {
      // Stored text as it is; a number as its text.
      sqlite3_value* cell = values_[static_cast<size_t>(c)];
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(cell));
      value =
          TdbParam::Text(p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(cell))) : std::string_view());
    } else {
      std::string& text = texts_[static_cast<size_t>(c)];
      text = ColumnValue(stmt_, c, def).AsString();
      value = TdbParam::Text(text);
    }
    return true;
  }

  TVarRec Element(int c) const override {
    const TFieldDef& def = defs_[static_cast<size_t>(c)];
    if (def.DataType == TFieldType::ftWideString) {
      const bool null = ColumnType(c) == SQLITE_NULL;
      return TVarRec(Utf8ToWide(null ? std::string() : ColumnValue(stmt_, c, def).AsString()));
    }
    TdbParam cell;
    ReadCell(c, cell);
    switch (cell.Kind) {
      case TdbParam::pkInteger:
        return TVarRec(static_cast<std::int32_t>(cell.Int));
      case TdbParam::pkInt64:
        return TVarRec(static_cast<long long>(cell.Int));
      case TdbParam::pkFloat:
        return TVarRec(static_cast<long double>(cell.Float));
      default:
        return TVarRec(cell.Bytes);
    }
  }

 private:
  static constexpr int kUnread = -1;
  // The cell's value and storage class as the step left them, taken once per
  // row (before a conversion of the cell could change the class). The values
  // are read without the engine's own lock: the alias's lock, held for the
  // whole read, keeps every other user of the connection out.
  int ColumnType(int c) const {
    const auto i = static_cast<size_t>(c);
    if (types_[i] == kUnread) {
      values_[i] = sqlite3_column_value(stmt_.Handle(), c);
      types_[i] = sqlite3_value_type(values_[i]);
    }
    return types_[i];
  }

  TSQLite3Statement& stmt_;
  int rc_;
  bool firstPending_ = true;
  TFieldDefs defs_;
  std::vector<std::string> names_;
  mutable std::vector<std::string> texts_;
  mutable std::vector<sqlite3_value*> values_;
  mutable std::vector<int> types_;
};

}  // namespace

void SQLiteBindParams(TSQLite3Statement& stmt, const TArrayOfConst& params) { BindParams(stmt, params); }
TFieldDefs SQLiteResultFieldDefs(const TSQLite3Statement& stmt) { return ResultFieldDefs(stmt); }
Variant SQLiteColumnValue(const TSQLite3Statement& stmt, int col, const TFieldDef& def) {
  return ColumnValue(stmt, col, def);
}

void SetSQLiteOpenSettings(const TSQLiteOpenSettings& settings) {
  std::lock_guard<std::mutex> g(SettingsLock());
  Settings() = settings;
}

TSQLiteOpenSettings GetSQLiteOpenSettings() {
  std::lock_guard<std::mutex> g(SettingsLock());
  return Settings();
}

void RegisterSQLiteKinds() {
  TVQDBIntf::registerDBIntfClass("sql", &TvqdbSQLiteCMN::Class());
  TVQDBIntf::registerDBIntfClass("sqle", &TvqdbSQLiteENC::Class());
  TVQDBIntf::registerDBIntfClass("vq7", &TvqdbSQLiteOvalis::Class());
}

const TvqdbSQLiteOvalis& TvqdbSQLiteOvalis::Class() {
  static const TvqdbSQLiteOvalis instance;
  return instance;
}

namespace {

std::mutex& Vq7KeyLock() {
  static std::mutex m;
  return m;
}

std::string& Vq7ConfiguredKey() {
  static std::string key;
  return key;
}

}  // namespace

std::string GetVq7DatabaseKey() {
  std::lock_guard<std::mutex> g(Vq7KeyLock());
  if (!Vq7ConfiguredKey().empty()) return Vq7ConfiguredKey();
  return "2f8e6a4c0b9d1e7f3a5c8b2e6d0f4a9c";
}

void SetVq7DatabaseKey(const std::string& key) {
  std::lock_guard<std::mutex> g(Vq7KeyLock());
  Vq7ConfiguredKey() = key;
}

namespace {

// The first line of the key file an ini key names (relative to folder); empty
// when the key names none.
std::string ReadKeyFile(const TCustomIniFile& ini, const std::string& name, const std::string& folder) {
  const std::string keyFile = ini.ReadString("LocalDB", name, "");
  if (keyFile.empty()) return {};
  const std::filesystem::path path = std::filesystem::path(folder) / keyFile;
  std::ifstream in(path);
  std::string key;
  if (!in || !std::getline(in, key) || key.empty())
    throw Exception("The local database key file " + path.string() + " cannot be read");
  if (!key.empty() && key.back() == '\r') key.pop_back();
  return key;
}

}  // namespace

void ReadLocalDBKeySetting(const TCustomIniFile& ini, const std::string& folder) {
  SetLocalDBKey(ReadKeyFile(ini, "KeyFile", folder));
  SetVq7DatabaseKey(ReadKeyFile(ini, "Vq7KeyFile", folder));
}

bool TvqdbSQLiteOvalis::isVQDBFormat(const std::string& fileName) const { return checkFileSignature(fileName, "7DB3"); }

std::unique_ptr<TSQLite3Database> TvqdbSQLiteOvalis::createConnection(const std::string&) const {
  return TSQLite3Database::Enciphered(GetVq7DatabaseKey());
}

int TvqdbSQLiteOvalis::executeBoundCommand(const std::string& alias, const std::string& sql,
                                           std::span<const TdbParam> params, bool keyConflictIsNoChange) const {
  // Lean parameters reach the library unconverted: their texts are made
  // 8-bit text first.
  std::vector<std::string> texts;
  texts.reserve(params.size());
  std::vector<TdbParam> converted(params.begin(), params.end());
  for (TdbParam& p : converted)
    if (p.Kind == TdbParam::pkText) p.Bytes = texts.emplace_back(ToSystemCodePageText(std::string(p.Bytes)));
  return TvqdbSQLiteCMN::executeBoundCommand(alias, sql, converted, keyConflictIsNoChange);
}

IVarRecStoragePtr TvqdbSQLiteOvalis::executeQueryToStorage(const std::string& alias, const TStrings& sql,
                                                           const TArrayOfConst& params) const {
  return TVQDBIntf::executeQueryToStorage(alias, sql, params);
}

bool TvqdbSQLiteOvalis::executeQueryRows(const std::string& alias, const TStrings& sql, const TArrayOfConst& params,
                                         IdbRowSink& sink, IVarRecStoragePtr& rest) const {
  return TVQDBIntf::executeQueryRows(alias, sql, params, sink, rest);
}

int TvqdbSQLiteOvalis::checkVQDataBase(const IVQDatabaseConfigPtr& config, const std::string& alias) const {
  openVQDataBase(alias, config);
  return CheckOpenDataBase(alias);
}

const TvqdbSQLiteCMN& TvqdbSQLiteCMN::Class() {
  static const TvqdbSQLiteCMN instance;
  return instance;
}

const TvqdbSQLiteENC& TvqdbSQLiteENC::Class() {
  static const TvqdbSQLiteENC instance;
  return instance;
}

std::unique_ptr<TSQLite3Database> TvqdbSQLiteCMN::createConnection(const std::string&) const {
  return std::make_unique<TSQLite3Database>();
}

std::unique_ptr<TSQLite3Database> TvqdbSQLiteENC::createConnection(const std::string& password) const {
  return std::make_unique<TSQLite3Database>(password);
}

bool TvqdbSQLiteCMN::isVQDBFormat(const std::string& fileName) const {
  return checkFileSignature(fileName, "SQLite format 3");
}

bool TvqdbSQLiteENC::isVQDBFormat(const std::string& fileName) const {
  return checkFileSignature(fileName, "SQLeet format 3");
}

void TvqdbSQLiteCMN::openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const {
  std::unique_ptr<TSQLite3Database> db = createConnection(config->Password());
  int mode = sqlite3_threadsafe();
  if (mode == 0)
    throw Exception(std::string("Invalid version sqlite3.dll (") + sqlite3_libversion() +
                    "): multi-threading not supported");
  if (mode != 1 && mode != 2) throw Exception("Unknown threadsafe mode sqlite3.dll " + std::to_string(mode));
  db->OpenWithFlags(config->FileName(), sqlite_codes::kOpenFlags);
  RegisterFunctions(*db);
  TSQLiteBaseInfoPtr info = ReplaceBaseInfo(this, alias, config);
  {
    ScopeFail undo([&] {
      std::lock_guard<std::recursive_mutex> g(info->Lock);
      info->Release();
    });
    {
      std::lock_guard<std::recursive_mutex> g(info->Lock);
      info->Connection = std::move(db);
      info->InstallUpdateHook();
    }
    TSQLiteOpenSettings s = GetSQLiteOpenSettings();
    executeCommand(alias, "PRAGMA busy_timeout=" + std::to_string(s.BusyTimeoutMs) + ";", {});
    if (s.FastUnsafePragmas) {
      executeCommand(alias, "PRAGMA synchronous=OFF;", {});
      executeCommand(alias, "PRAGMA journal_mode=MEMORY;", {});
    } else {
      executeCommand(alias, "PRAGMA journal_mode=WAL;", {});
      executeCommand(alias, "PRAGMA synchronous=NORMAL;", {});
    }
  }
  TvqdbSQLite::openVQDataBase(alias, config);
}

namespace {

bool IsKeyConflict(sqlite3* h, int rc) {
  if ((rc & 0xFF) != SQLITE_CONSTRAINT) return false;
  const int ext = sqlite3_extended_errcode(h);
  return ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE;
}

// Runs one statement of the alias (prepared once, then from the cache): bind
// fills its parameters, describe gives their text for an error. Returns the
// rows changed; a key conflict answers 0 when tolerated.
template <class Bind, class Describe>
int RunStatement(const std::string& alias, const std::string& sql, size_t paramCount, bool keyConflictIsNoChange,
                 Bind&& bind, Describe&& describe) {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  TSQLite3Database& db = *info->Connection;
  TSQLite3Statement* stmt = info->FindStatement(sql);
  std::unique_ptr<TSQLite3Statement> fresh;
  if (!stmt) {
    fresh = db.Prepare(sql);
    stmt = fresh.get();
  } else if (paramCount < static_cast<size_t>(stmt->BindParameterCount())) {
    // Parameters not rebound below must not keep the previous call's values.
    stmt->ClearBindings();
  }
  ScopeExit resetter([&] { stmt->Reset(); });
  bind(*stmt);
  sqlite3* h = db.Handle();
  sqlite3_int64 before = sqlite3_total_changes64(h);
  int rc = stmt->Step();
  if (keyConflictIsNoChange && IsKeyConflict(h, rc)) {
    if (fresh) {
      stmt->Reset();
      info->AddStatement(sql, std::move(fresh));
    }
    return 0;
  }
  try {
    CheckStep(db, rc, sql);
  } catch (const ESQLite3Error& e) {
    RaiseStatementError(rc, e, alias, sql, describe());
  }
  // sqlite3_changes keeps the count of the last statement that changed rows.
  int changed = sqlite3_total_changes64(h) == before ? 0 : sqlite3_changes(h);
  if (fresh) {
    stmt->Reset();
    info->AddStatement(sql, std::move(fresh));
  }
  return changed;
}

// Binds lean parameters; texts and blobs are bound without a copy: they stay
// alive for the statement's one step, and every later use rebinds or clears.
void BindLean(TSQLite3Statement& stmt, std::span<const TdbParam> params) {
  sqlite3_stmt* s = stmt.Handle();
  for (size_t i = 0; i < params.size(); ++i) {
    const TdbParam& p = params[i];
    const int index = static_cast<int>(i) + 1;
    int rc;
    switch (p.Kind) {
      case TdbParam::pkInteger:
      case TdbParam::pkInt64:
        rc = sqlite3_bind_int64(s, index, p.Int);
        break;
      case TdbParam::pkFloat:
        rc = sqlite3_bind_double(s, index, p.Float);
        break;
      case TdbParam::pkText:
        rc = sqlite3_bind_text64(s, index, p.Bytes.data() ? p.Bytes.data() : "", p.Bytes.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
      case TdbParam::pkBlob:
        rc = sqlite3_bind_blob64(s, index, p.Bytes.data() ? p.Bytes.data() : "", p.Bytes.size(), SQLITE_STATIC);
        break;
      default:
        rc = sqlite3_bind_null(s, index);
    }
    if (rc != SQLITE_OK) [[unlikely]]
      throw EvqdbSQLiteError("TvqdbSQLite.saveStatementParam: binding param " + std::to_string(i) + " failed (" +
                             std::to_string(rc) + ")");
  }
}

}  // namespace

int TvqdbSQLiteCMN::executeCommand(const std::string& alias, const TStrings& lines, const TArrayOfConst& params) const {
  const std::string sql = JoinSQLLines(lines);
  return RunStatement(
      alias, sql, params.size(), false, [&](TSQLite3Statement& stmt) { BindParams(stmt, params); },
      [&] { return StatementParamsShape(params); });
}

int TvqdbSQLiteCMN::executeBoundCommand(const std::string& alias, const std::string& sql,
                                        std::span<const TdbParam> params, bool keyConflictIsNoChange) const {
  return RunStatement(
      alias, sql, params.size(), keyConflictIsNoChange, [&](TSQLite3Statement& stmt) { BindLean(stmt, params); },
      [&] {
        std::vector<IBlobValuePtr> keep;
        return StatementParamsShape(ToArrayOfConst(params, keep));
      });
}

int TvqdbSQLiteCMN::getQueryParamNames(const std::string& alias, const TStrings& lines, TStrings& names) const {
  const std::string sql = JoinSQLLines(lines);
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  TSQLite3Statement* stmt = info->FindStatement(sql);
  if (!stmt) stmt = info->AddStatement(sql, info->Connection->Prepare(sql));
  int count = stmt->BindParameterCount();
  for (int i = 1; i <= count; ++i) {
    std::string name = stmt->BindParameterName(i);
    names.Add(name.empty() ? name : name.substr(1));
  }
  return count;
}

void TvqdbSQLiteCMN::InternalStartTransaction(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  info->Connection->BeginTransaction();
}

void TvqdbSQLiteCMN::InternalCommit(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  info->Connection->Commit();
}

void TvqdbSQLiteCMN::InternalRollback(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  info->Connection->Rollback();
}

bool TvqdbSQLiteCMN::InternalIsInTransaction(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  return info->Connection && info->Connection->InTransaction();
}

void TvqdbSQLiteCMN::createVQDataBase(const std::string& fileName, const std::string& password) const {
  std::unique_ptr<TSQLite3Database> db = createConnection(password);
  db->Open(fileName);
  // SQLite writes nothing until the first write; write the header now so the
  // new file is recognised by its signature.
  db->Execute("PRAGMA user_version=0;");
  db->Close();
}

void TvqdbSQLiteCMN::backupDataBase(const std::string& alias, const std::string& target) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  namespace fs = std::filesystem;
  // Stale journal files of an earlier target would be applied to the copy.
  for (const std::string& f : {target, target + "-wal", target + "-shm", target + "-journal"}) {
    std::error_code ec;
    fs::remove(f, ec);
    if (ec) throw EvqdbSQLiteError("Can not delete file " + f + " due to error " + ec.message());
  }
  std::unique_ptr<TSQLite3Database> dest;
  sqlite3_backup* backup = nullptr;
  auto start = [&] {
    std::lock_guard<std::recursive_mutex> g(info->Lock);
    RequireConnection(*info, alias);
    dest = info->Connection->CloneConnection();
    dest->Open(target);
    backup = sqlite3_backup_init(dest->Handle(), "main", info->Connection->Handle(), "main");
    if (!backup) dest->Check(sqlite3_errcode(dest->Handle()), "backup " + target);
  };
  auto finish = [&] {
    std::lock_guard<std::recursive_mutex> g(info->Lock);
    int rc = sqlite3_backup_finish(backup);
    backup = nullptr;
    if (rc != SQLITE_OK) dest->Check(rc, "backup " + target);
    dest->Close();
  };
  if (sqlite3_threadsafe() == 0) {
    std::lock_guard<std::recursive_mutex> g(info->Lock);
    start();
    sqlite3_backup_step(backup, -1);
    finish();
    return;
  }
  start();
  ScopeExit cleanup([&] { finish(); });
  int errors = 0;
  for (;;) {
    int rc = sqlite3_backup_step(backup, 100);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) {
      errors = 0;
      continue;
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      // A writer holds the lock; back off briefly instead of spinning.
      errors = 0;
      TaskSleep(5);
      continue;
    }
    if (++errors > 10)
      throw EvqdbSQLiteError("TvqdbSQLiteCMN.backupDataBase: sqlite3_backup_step error " + std::to_string(rc));
    TaskSleep(GetSQLiteOpenSettings().BackupErrorPauseMs);
  }
}

void TvqdbSQLiteCMN::restoreDataBase(const std::string& alias, const std::string& source) const {
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  if (info->Connection->InTransaction())
    throw EvqdbSQLiteError("TvqdbSQLiteCMN.restoreDataBase: " + alias + " is inside a transaction");
  std::unique_ptr<TSQLite3Database> from = info->Connection->CloneConnection();
  from->OpenWithFlags(source, SQLITE_OPEN_READONLY);
  sqlite3_backup* backup = sqlite3_backup_init(info->Connection->Handle(), "main", from->Handle(), "main");
  if (!backup) info->Connection->Check(sqlite3_errcode(info->Connection->Handle()), "restore " + source);
  const int step = sqlite3_backup_step(backup, -1);
  const int rc = sqlite3_backup_finish(backup);
  from->Close();
  if (step != SQLITE_DONE)
    throw EvqdbSQLiteError("TvqdbSQLiteCMN.restoreDataBase: sqlite3_backup_step error " + std::to_string(step));
  info->Connection->Check(rc, "restore " + source);
}

std::unique_ptr<TDataSet> TvqdbSQLiteCMN::executeQuery(const std::string& alias, const TStrings& lines,
                                                       const TArrayOfConst& params) const {
  const std::string sql = JoinSQLLines(lines);
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  TSQLite3Database& db = *info->Connection;
  TCachedStatement stmt(*info, sql, params.size());
  BindParams(*stmt, params);
  if (stmt->ColumnCount() == 0) return nullptr;
  // The first step comes before the columns are described: a statement
  // prepared before a change of the table is prepared again by it.
  int rc = stmt->Step();
  auto ds = std::make_unique<TDataSet>("SomeUniqueName");
  ds->FieldDefs() = ResultFieldDefs(*stmt);
  ds->Open();
  const TFieldDefs& defs = ds->FieldDefs();
  const int columns = static_cast<int>(defs.size());
  for (; rc == SQLITE_ROW; rc = stmt->Step()) {
    // Values are made in each field's own kind and moved into the record.
    Variant* record = ds->AppendLoaded();
    for (int c = 0; c < columns; ++c) {
      if (stmt->ColumnType(c) == SQLITE_NULL) continue;
      record[c] = ColumnValue(*stmt, c, defs[c]);
    }
  }
  CheckStep(db, rc, sql);
  ds->First();
  return ds;
}

IVarRecStoragePtr TvqdbSQLiteCMN::executeQueryToStorage(const std::string& alias, const TStrings& lines,
                                                        const TArrayOfConst& params) const {
  const std::string sql = JoinSQLLines(lines);
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  TSQLite3Database& db = *info->Connection;
  TCachedStatement stmt(*info, sql, params.size());
  BindParams(*stmt, params);
  if (stmt->ColumnCount() == 0) return nullptr;
  TResultRow row(*stmt);
  IVarRecStoragePtr storage = MakeVarRecStorage(row.Names());
  row.StoreRest(*storage);
  CheckStep(db, row.LastStep(), sql);
  return storage;
}

bool TvqdbSQLiteCMN::executeQueryRows(const std::string& alias, const TStrings& lines, const TArrayOfConst& params,
                                      IdbRowSink& sink, IVarRecStoragePtr& rest) const {
  rest.reset();
  const std::string sql = JoinSQLLines(lines);
  TSQLiteBaseInfoPtr info = GetOpenBaseInfo(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  TSQLite3Database& db = *info->Connection;
  // The sink may run statements of its own meanwhile: this one is kept apart.
  std::unique_ptr<TSQLite3Statement> stmt = info->TakeStatement(sql);
  ScopeExit giveBack([&] {
    stmt->Reset();
    info->ReturnStatement(sql, std::move(stmt), &db);
  });
  if (params.size() < static_cast<size_t>(stmt->BindParameterCount())) stmt->ClearBindings();
  BindParams(*stmt, params);
  if (stmt->ColumnCount() == 0) return false;
  TResultRow row(*stmt);
  sink.Columns(row.Names());
  while (row.Step()) {
    if (sink.Row(row)) continue;
    rest = MakeVarRecStorage(row.Names());
    row.StoreRest(*rest);
    break;
  }
  CheckStep(db, row.LastStep(), sql);
  return true;
}

}  // namespace vq

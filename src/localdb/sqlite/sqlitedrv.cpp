#include "localdb/sqlite/sqlitedrv.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/system/errors.h"
#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/dbchecklib.h"
#include "localdb/sqlite/sqlitedrv_p.h"
#include "rtl/scopeguard.h"

namespace vq {

// ---------------------------------------------------------------- date-time

namespace {

// Writes value as exactly width digits (the caller checks the range).
char* PutDigits(char* out, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

std::string SQLiteDateTimeToText(TDateTime dateTime, bool dateOnly, bool timeOnly) {
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(dateTime, y, m, d, hh, nn, ss, zzz);
  const bool plain = y >= 0 && y <= 9999 && m >= 0 && m <= 99 && d >= 0 && d <= 99 && hh >= 0 && hh <= 99 && nn >= 0 &&
                     nn <= 99 && ss >= 0 && ss <= 99 && zzz >= 0 && zzz <= 999;
  if (plain) {
    // Every save of a date column runs through here: digits by hand, no format parsing.
    char buf[32];
    char* p = buf;
    if (!timeOnly) {
      p = PutDigits(p, y, 4);
      *p++ = '-';
      p = PutDigits(p, m, 2);
      *p++ = '-';
      p = PutDigits(p, d, 2);
      if (!dateOnly) *p++ = 'T';
    }
    if (timeOnly || !dateOnly) {
      p = PutDigits(p, hh, 2);
      *p++ = ':';
      p = PutDigits(p, nn, 2);
      *p++ = ':';
      p = PutDigits(p, ss, 2);
      *p++ = '.';
      p = PutDigits(p, zzz, 3);
    }
    return std::string(buf, p);
  }
  char buf[64];
  if (dateOnly)
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", y, m, d);
  else if (timeOnly)
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.3d", hh, nn, ss, zzz);
  else
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", y, m, d, hh, nn, ss, zzz);
  return buf;
}

TDateTime SQLiteTextToDateTime(std::string_view text) {
  size_t pos = 0;
  bool ended = false;
  auto read = [&](char sep) -> int {
    if (ended) return 0;
    long v = 0;
    size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 9)
      v = v * 10 + (text[pos++] - '0');
    if (pos < text.size() && text[pos] == sep)
      ++pos;
    else
      ended = true;
    return static_cast<int>(v);
  };
  size_t firstSep = text.find_first_not_of("0123456789");
  bool timeOnly = firstSep != std::string::npos && text[firstSep] == ':';
  int y = 0, mo = 0, d = 0;
  if (!timeOnly) {
    y = read('-');
    mo = read('-');
    d = read('T');
  }
  int h = read(':'), mi = read(':'), s = read('.'), ms = read('-');
  TDateTime date, time;
  if (y != 0 && !TryEncodeDate(y, mo, d, date))
    throw EvqSQLLiteError("Invalid date-time text '" + std::string(text) + "'");
  if (!TryEncodeTime(h, mi, s, ms, time)) throw EvqSQLLiteError("Invalid date-time text '" + std::string(text) + "'");
  return TDateTime(date.Value() + time.Value());
}

std::string CreateGUIDString() {
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  std::uint64_t a = gen(), b = gen();
  // Version 4, variant 1.
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%.8X-%.4X-%.4X-%.4X-%.12llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return buf;
}

// ---------------------------------------------------------------- type mapping

TFieldDef SQLiteFieldDefFromDeclType(const std::string& columnName, const std::string& declType) {
  static const std::pair<const char*, TFieldType> fixed[] = {
      {"INT16", TFieldType::ftSmallint},    {"INT32", TFieldType::ftInteger}, {"INT64", TFieldType::ftLargeint},
      {"BLOB", TFieldType::ftBlob},         {"DATE", TFieldType::ftDate},     {"TIME", TFieldType::ftTime},
      {"DATETIME", TFieldType::ftDateTime}, {"FLOAT", TFieldType::ftFloat},
  };
  for (const auto& [name, type] : fixed)
    if (strcasecmp(declType.c_str(), name) == 0) return {columnName, type, 0};
  static const std::pair<std::string, TFieldType> prefixes[] = {
      {"CHARACTER", TFieldType::ftString},
      {"STRING", TFieldType::ftWideString},
      {"BINARY VARYING", TFieldType::ftBytes},
  };
  for (const auto& [prefix, type] : prefixes) {
    if (declType.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest;
    for (char c : declType.substr(prefix.size()))
      if (c != '(' && c != ')' && c != ' ') rest += c;
    int size = 0;
    if (!rest.empty()) {
      bool digits = rest.size() < 9;
      for (char c : rest) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      size = digits ? std::stoi(rest) : 0;
    }
    return {columnName, type, size};
  }
  return {columnName, TFieldType::ftString, 256};
}

std::string SQLiteDeclTypeForField(TFieldType type, int size) {
  switch (type) {
    case TFieldType::ftSmallint:
      return "INT16";
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
      return "INT32";
    case TFieldType::ftLargeint:
      return "INT64";
    case TFieldType::ftBlob:
      return "BLOB";
    case TFieldType::ftDate:
      return "DATE";
    case TFieldType::ftTime:
      return "TIME";
    case TFieldType::ftDateTime:
      return "DATETIME";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      return "FLOAT";
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return "BINARY VARYING(" + std::to_string(size) + ")";
    default:
      // "STRING(n)" would give numeric affinity and turn '0012' into 12.
      return "CHARACTER(" + std::to_string(size > 0 ? size : 256) + ")";
  }
}

// ---------------------------------------------------------------- records

namespace {

tErrorDescr eNoTableCode{.Code = 21, .NoLastError = 1, .Format = "TSQLiteBaseInfo: no TRANDBSTRUCT code for table %s"};

// The registry's lock is taken last: queries run under a record's Lock look
// their alias up here, so no code may wait for a record's Lock while holding it.
struct RecordRegistry {
  std::mutex lock;
  std::map<std::string, TSQLiteBaseInfoPtr> records;
};

RecordRegistry& Records() {
  static RecordRegistry r;
  return r;
}

[[noreturn]] void NoDataBase(const std::string& alias) {
  throw EvqdbIOintf("Unable to find data base with name '" + alias + "'");
}

void UpdateHook(void* context, int op, const char* schema, const char* table, sqlite3_int64 rowId) {
  int kind = op == SQLITE_INSERT ? 1 : op == SQLITE_UPDATE ? 2 : op == SQLITE_DELETE ? 3 : 0;
  static_cast<TSQLiteBaseInfo*>(context)->RowChanged(schema, table, kind, rowId);
}

}  // namespace

TSQLiteBaseInfoPtr FindBaseInfo(const std::string& alias) {
  std::lock_guard<std::mutex> g(Records().lock);
  auto it = Records().records.find(alias);
  return it == Records().records.end() ? nullptr : it->second;
}

TSQLiteBaseInfoPtr GetOpenBaseInfo(const std::string& alias) {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  RequireConnection(*info, alias);
  return info;
}

void RequireConnection(const TSQLiteBaseInfo& info, const std::string& alias) {
  if (!info.Connection) NoDataBase(alias);
}

TSQLiteBaseInfoPtr ReplaceBaseInfo(TVQDBIntfClass driver, const std::string& alias,
                                   const IVQDatabaseConfigPtr& config) {
  auto info = std::make_shared<TSQLiteBaseInfo>(driver, alias);
  for (;;) {
    // The record replaced is locked before the registry, in the order every
    // query takes them; its Lock held to the end keeps a configuration set on
    // it meanwhile from getting lost.
    TSQLiteBaseInfoPtr old = FindBaseInfo(alias);
    std::unique_lock<std::recursive_mutex> oldLock;
    if (old) oldLock = std::unique_lock<std::recursive_mutex>(old->Lock);
    {
      std::lock_guard<std::mutex> g(Records().lock);
      auto& slot = Records().records[alias];
      // Replaced by another thread between the look-up and the lock: again.
      if (slot != old) continue;
      info->Config = config ? config : (old ? old->Config : nullptr);
      slot = info;
    }
    if (old) old->Release();
    return info;
  }
}

TSQLiteBaseInfoPtr EnsureBaseInfo(TVQDBIntfClass driver, const std::string& alias) {
  std::lock_guard<std::mutex> g(Records().lock);
  auto& slot = Records().records[alias];
  if (!slot) slot = std::make_shared<TSQLiteBaseInfo>(driver, alias);
  return slot;
}

TSQLiteBaseInfo::~TSQLiteBaseInfo() { Release(); }

void TSQLiteBaseInfo::Release() {
  cache_.clear();
  cacheOrder_.clear();
  if (Connection) Connection->Close();
  Connection.reset();
}

TSQLite3Statement* TSQLiteBaseInfo::FindStatement(const std::string& sql) {
  auto it = cache_.find(sql);
  return it == cache_.end() ? nullptr : it->second.get();
}

TSQLite3Statement* TSQLiteBaseInfo::AddStatement(const std::string& sql, std::unique_ptr<TSQLite3Statement> stmt) {
  TSQLite3Statement* raw = stmt.get();
  auto [it, inserted] = cache_.emplace(sql, std::move(stmt));
  if (!inserted) AssertFailed("TBaseInfo.setLastStatement: fail", __FILE__, __LINE__);
  cacheOrder_.push_back(sql);
  while (cache_.size() > kStatementCacheSize) {
    cache_.erase(cacheOrder_.front());
    cacheOrder_.pop_front();
  }
  return raw;
}

std::unique_ptr<TSQLite3Statement> TSQLiteBaseInfo::TakeStatement(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) return Connection->Prepare(sql);
  std::unique_ptr<TSQLite3Statement> stmt = std::move(it->second);
  cache_.erase(it);
  cacheOrder_.erase(std::find(cacheOrder_.begin(), cacheOrder_.end(), sql));
  return stmt;
}

void TSQLiteBaseInfo::ReturnStatement(const std::string& sql, std::unique_ptr<TSQLite3Statement> stmt,
                                      const TSQLite3Database* preparedOn) {
  if (Connection.get() != preparedOn || cache_.count(sql)) return;
  AddStatement(sql, std::move(stmt));
}

void TSQLiteBaseInfo::InstallUpdateHook() { sqlite3_update_hook(Connection->Handle(), &UpdateHook, this); }

void TSQLiteBaseInfo::RowChanged(const char* schema, const char* table, int kind, std::int64_t rowId) {
  bool mainSchema = std::strcmp(schema, "main") == 0;
  IVQDBNotifyPtr notify;
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (mainSchema && !ReadOnly && !SyncMode && strcasecmp(table, "TRANDBTABLES") != 0 &&
        strcasecmp(table, "TRANDBSTRUCT") != 0 && current_) {
      if (!current_->Tables) current_->Tables = std::make_unique<std::set<std::string>>();
      current_->Tables->insert(table);
    }
    notify = Notify;
  }
  if (notify && mainSchema) {
    TStringList names;
    names.Add("rowid");
    notify->RowChanged(table, kind, {TVarRec(static_cast<long long>(rowId))}, names);
  }
}

void TSQLiteBaseInfo::LoadJournal() {
  std::lock_guard<std::recursive_mutex> g(Lock);
  current_ = nullptr;
  transactions_.clear();
  TStringList tables;
  driver_->findTablesList(alias_, "", tables);
  bool found = false;
  for (int i = 0; i < tables.Count(); ++i) found = found || strcasecmp(tables[i].c_str(), "TRANSACTIONS") == 0;
  if (!found) return;
  auto ds = driver_->executeQuery(alias_, "SELECT * FROM [TRANSACTIONS] WHERE IFNULL([DBSTATUS], 0) <> -1", {});
  if (!ds) return;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    auto tran = std::make_unique<TSQliteTranInfo>();
    tran->TranSIFR = ds->FieldByName("TRANSIFR").AsInteger();
    tran->TranGUID = ds->FieldByName("TRANGUID").AsString();
    TField& till = ds->FieldByName("TRANTILL");
    bool dateField = till.DataType() == TFieldType::ftDate || till.DataType() == TFieldType::ftTime ||
                     till.DataType() == TFieldType::ftDateTime;
    tran->TranTill =
        till.IsNull() ? 0 : (dateField ? till.AsDateTime() : SQLiteTextToDateTime(till.AsString())).Value();
    transactions_.push_back(std::move(tran));
  }
  if (!transactions_.empty()) current_ = transactions_.back().get();
}

void TSQLiteBaseInfo::CheckWritable() const {
  if (ReadOnly) AssertFailed("TSQLiteBaseInfo.saveTranDBTablesLst: Database is read only", __FILE__, __LINE__);
}

void TSQLiteBaseInfo::SaveTran(const TSQliteTranInfo& tran) {
  CheckWritable();
  int tables = tran.Tables ? static_cast<int>(tran.Tables->size()) : -1;
  int changed = driver_->executeCommand(
      alias_,
      "UPDATE TRANSACTIONS SET TRANGUID = :TRANGUID, TRANTILL = TDateTimeToTXT(:TRANTILL), DBTABLES = :DBTABLES "
      "WHERE TRANSIFR = :TRANSIFR",
      {tran.TranGUID, tran.TranTill, tables, static_cast<long long>(tran.TranSIFR)});
  if (changed == 0)
    driver_->executeCommand(alias_,
                            "INSERT INTO TRANSACTIONS ( TRANSIFR, TRANGUID, TRANTILL,                   DBTABLES) "
                            "VALUES (:TRANSIFR,:TRANGUID, TDateTimeToTXT(:TRANTILL), :DBTABLES)",
                            {static_cast<long long>(tran.TranSIFR), tran.TranGUID, tran.TranTill, tables});
}

void TSQLiteBaseInfo::LoadTableCodes() {
  auto load = [&] {
    auto ds = driver_->executeQuery(
        alias_, "SELECT [TABLESCODE], [TABLESNAME] FROM [TRANDBSTRUCT] WHERE [STRUCTVERS] = :STRUCTVERS", {0});
    if (!ds) return;
    for (ds->First(); !ds->Eof(); ds->Next()) tableCodes_[ds->Fields(1).AsString()] = ds->Fields(0).AsLargeInt();
  };
  load();
  if (!tableCodes_.empty()) return;
  TStringList script;
  for (const char* line : {"INSERT INTO [TRANDBSTRUCT] (STRUCTVERS, TABLESCODE, TABLESNAME)",
                           "SELECT 0 AS [STRUCTVERS], ROWID AS [TABLESCODE], NAME AS [TABLESNAME]",
                           "FROM SQLITE_MASTER", "WHERE TYPE='table'"})
    script.Add(line);
  int inserted = driver_->executeScript(alias_, script, {});
  if (inserted <= 0) throw EvqdbIOintf("Unable to save TRANDBSTRUCT data");
  load();
}

int TSQLiteBaseInfo::SaveTranTables(const TSQliteTranInfo& tran) {
  CheckWritable();
  if (!tran.Tables) return 0;
  if (tableCodes_.empty()) LoadTableCodes();
  int rows = 0;
  for (const auto& name : *tran.Tables) {
    auto it = tableCodes_.find(name);
    if (it == tableCodes_.end()) {
      // A table created after TRANDBSTRUCT was filled has no code to record.
      ProcessErrorDescr(eNoTableCode, {name});
      continue;
    }
    rows += driver_->executeCommand(
        alias_,
        "INSERT INTO [TRANDBTABLES] ([TRANDBCODE], [STRUCTVERS], [TABLESCODE]) VALUES (:TRANDBCODE, 0, :TABLESCODE)",
        {static_cast<long long>(tran.TranSIFR), static_cast<long long>(it->second)});
  }
  return rows;
}

std::string TSQLiteBaseInfo::ActualTransactionGUID() {
  std::string guid;
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (CurrentTransactionServesLocked(guid)) return guid;
  }
  // A new record is written in a transaction of its own. The transaction
  // manager's lock comes before this Lock (a start holds the manager's and
  // calls the engine, which takes this one), so the scope begins and ends
  // outside it.
  for (;;) {
    TTransactionScope scope(driver_->getTransactionManager(alias_), "TSQLiteBaseInfo.dbActualTransaction");
    TSQliteTranInfo* made = nullptr;
    TSQliteTranInfo* previous = nullptr;
    // The record stays only once its transaction has committed.
    ScopeFail undo([&] {
      std::lock_guard<std::recursive_mutex> g(Lock);
      if (made == nullptr || current_ != made) return;
      transactions_.pop_back();
      current_ = previous;
    });
    {
      std::lock_guard<std::recursive_mutex> g(Lock);
      // Another thread may have made one meanwhile.
      if (CurrentTransactionServesLocked(guid)) {
        scope.Commit();
        return guid;
      }
      const TDateTime now = Now();
      if (current_) {
        current_->TranTill = now.Value();
        SaveTran(*current_);
        SaveTranTables(*current_);
      }
      auto tran = std::make_unique<TSQliteTranInfo>();
      tran->TranSIFR = transactions_.empty() ? 0 : transactions_.back()->TranSIFR + 1;
      tran->TranGUID = CreateGUIDString();
      tran->TranFrom = now.Value();
      previous = current_;
      current_ = made = tran.get();
      transactions_.push_back(std::move(tran));
      SaveTran(*current_);
      guid = current_->TranGUID;
    }
    scope.Commit();
    // Transaction 0 only marks the start of the journal: the work gets the next.
    if (made->TranSIFR != 0) return guid;
  }
}

bool TSQLiteBaseInfo::CurrentTransactionServesLocked(std::string& guid) {
  if (ReadOnly) {
    guid = current_ ? current_->TranGUID : std::string();
    return true;
  }
  if (!current_ || current_->TranSIFR == 0) return false;
  const TDateTime now = Now();
  // Whole minutes, as the journal counts them.
  auto minutes = static_cast<std::int64_t>(std::floor(std::fabs(now.Value() - current_->TranFrom) * 1440.0 + 1e-7));
  guid = current_->TranGUID;
  if (minutes < 15000) return true;
  const auto* t = current_->Tables.get();
  bool onlyBookkeeping =
      !t || t->empty() || (t->size() <= 2 && std::all_of(t->begin(), t->end(), [](const auto& n) {
                             return strcasecmp(n.c_str(), "TRANSACTIONS") == 0 || strcasecmp(n.c_str(), "VERSION") == 0;
                           }));
  if (!onlyBookkeeping) return false;
  current_->TranFrom = now.Value();
  return true;
}

int TSQLiteBaseInfo::RunCheck(std::string& message) {
  std::lock_guard<std::recursive_mutex> g(Lock);
  return RunExternalDatabaseCheck(Config, Connection ? Connection->Handle() : nullptr, checkerEnabled_, message);
}

void TSQLiteBaseInfo::GetStructureVersion(const std::string& baseName, std::int32_t& number,
                                          std::int32_t& minCompatible) {
  number = 0;
  minCompatible = 0;
  std::string key = baseName;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::unique_ptr<TDataSet> ds;
  try {
    ds = queryDriver_->executeQuery(
        queryAlias_, "SELECT NUMBER, MINCOMPATIBLE FROM VERSION WHERE UPPER(QDBNAME) like :BASENAME", {key});
    if (ds && !ds->IsEmpty()) {
      ds->First();
      number = ds->Fields(0).AsInteger();
      minCompatible = ds->Fields(1).AsInteger();
    }
  } catch (const Exception&) {
    // Older files have no MINCOMPATIBLE column.
    ds = queryDriver_->executeQuery(queryAlias_, "SELECT NUMBER FROM VERSION WHERE UPPER(QDBNAME) like :BASENAME",
                                    {key});
    if (ds && !ds->IsEmpty()) {
      ds->First();
      number = ds->Fields(0).AsInteger();
    }
  }
}

void TSQLiteBaseInfo::SetStructureVersion(const std::string& baseName, std::int32_t number,
                                          std::int32_t minCompatible) {
  std::string key = baseName;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int changed = queryDriver_->executeScript(
      queryAlias_,
      SQLLines(
          "UPDATE [VERSION] SET NUMBER = :BASEVERS,MINCOMPATIBLE = :MINCOMPVERS WHERE UPPER([QDBNAME]) = :BASENAME"),
      {number, minCompatible, key});
  if (changed <= 0)
    changed = queryDriver_->executeScript(
        queryAlias_,
        SQLLines("INSERT INTO [VERSION] (NUMBER, MINCOMPATIBLE, QDBNAME) VALUES (:BASEVERS, :MINCOMPVERS, :BASENAME)"),
        {number, minCompatible, baseName});
  if (changed <= 0)
    throw EvqSQLLiteError("setRefsDataBaseFileVersion: unable to save db versions (" + queryAlias_ + ", " + baseName +
                          ")");
}

std::int64_t TSQLiteBaseInfo::ReadDataVersion(const std::string& baseName) {
  auto ds = queryDriver_->executeQuery(queryAlias_, "select DataVersion from Version where QDBName like :DataBase",
                                       {baseName});
  if (!ds || ds->IsEmpty()) return 0;
  ds->First();
  TField& f = ds->Fields(0);
  if (f.IsNull()) return 0;
  return f.DataType() == TFieldType::ftLargeint ? f.AsLargeInt() : f.AsInteger();
}

std::string TSQLiteBaseInfo::ReadTransactionGUID(const std::string& baseName) {
  auto ds = queryDriver_->executeQuery(queryAlias_, "select TransactionGUID from Version where QDBName like :DataBase",
                                       {baseName});
  if (!ds || ds->IsEmpty()) return {};
  ds->First();
  return ds->Fields(0).AsString();
}

void TSQLiteBaseInfo::WriteDataVersion(const std::string& baseName, std::int64_t version) {
  std::string guid = CreateGUIDString();
  int changed = queryDriver_->executeCommand(queryAlias_,
                                             "update Version set DataVersion = :TransactionIdent, TransactionGUID = "
                                             ":TransactionGUID where QDBName like :DataBase",
                                             {static_cast<long long>(version), guid, baseName});
  if (changed < 1)
    changed = queryDriver_->executeCommand(queryAlias_,
                                           "insert into Version (DataVersion, TransactionGUID, QDBName) values "
                                           "(:TransactionIdent, :TransactionGUID, :DataBase)",
                                           {static_cast<long long>(version), guid, baseName});
  if (changed < 1) throw EvqSQLLiteError("Can not write transaction ident for " + baseName);
}

void TSQLiteBaseInfo::Retarget(TVQDBIntfClass driver, const std::string& alias) {
  std::lock_guard<std::recursive_mutex> g(Lock);
  queryDriver_ = driver;
  queryAlias_ = alias;
}

// ---------------------------------------------------------------- driver

const TvqdbSQLite& TvqdbSQLite::Class() {
  static const TvqdbSQLite instance;
  return instance;
}

void TvqdbSQLite::openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr&) const {
  executeCommand(alias, "CREATE TEMP TABLE [TRANLOCKLIST] ([DBJOB] CHARACTER(38) PRIMARY KEY, [TASKS] INT32);", {});
  GetOpenBaseInfo(alias)->LoadJournal();
}

bool TvqdbSQLite::freeVQDataBase(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) return false;
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  info->Release();
  return true;
}

IVQDatabaseConfigPtr TvqdbSQLite::getDatabaseConfig(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) return nullptr;
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  return info->Config;
}

void TvqdbSQLite::setDatabaseConfig(const std::string& alias, const IVQDatabaseConfigPtr& config) const {
  TSQLiteBaseInfoPtr info = EnsureBaseInfo(this, alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  info->Config = config;
}

void TvqdbSQLite::createVQTable(const std::string&, const std::string&, const TFieldDefs&) const {}
void TvqdbSQLite::setTableIndexFields(const std::string&, TDataSet&, const TStrings&) const {}
void TvqdbSQLite::getTableIndex(const std::string&, TDataSet&, TStrings&) const {}

int TvqdbSQLite::checkVQDataBase(const IVQDatabaseConfigPtr& config, const std::string& alias) const {
  try {
    openVQDataBase(alias, config);
  } catch (const ESQLite3Error&) {
    return 1000;
  }
  ScopeExit closer([&] { freeVQDataBase(alias); });
  auto ds = executeQuery(alias, "pragma quick_check;", {});
  if (!ds || ds->IsEmpty()) AssertFailed("TvqdbSQLite.checkVQDataBase: empty quick_check result", __FILE__, __LINE__);
  ds->First();
  std::string text = ds->Fields(0).AsString();
  if (strcasecmp(text.c_str(), "ok") == 0) return 0;
  int lines = 0;
  for (; !ds->Eof(); ds->Next()) {
    std::string t = ds->Fields(0).AsString();
    lines += 1 + static_cast<int>(std::count(t.begin(), t.end(), '\n'));
  }
  return lines;
}

IDBVersionManagerPtr TvqdbSQLite::getVersionManager(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  return info;
}

IDBActualTransactionPtr TvqdbSQLite::getActualTransaction(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  if (info->ReadOnly) return nullptr;
  return info;
}

IDBCheckerPtr TvqdbSQLite::getDataBaseChecker(const std::string& alias) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  return info;
}

int TvqdbSQLite::executeWrite(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const {
  return executeCommand(alias, sql, params);
}

void TvqdbSQLite::findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const {
  names.Clear();
  std::string sql = "SELECT * FROM sqlite_master WHERE type = 'table'";
  if (!schema.empty()) {
    // The schema name comes from callers: accept only a schema the connection knows, quoted.
    auto list = executeQuery(alias, "PRAGMA database_list", {});
    bool known = false;
    if (list)
      for (list->First(); !list->Eof(); list->Next()) known = known || list->FieldByName("name").AsString() == schema;
    if (!known) throw EvqdbIOintf("Unknown schema '" + schema + "' in data base '" + alias + "'");
    std::string quoted = "\"";
    for (char c : schema) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    sql = "SELECT * FROM " + quoted + "\".sqlite_master WHERE type = 'table'";
  }
  auto ds = executeQuery(alias, sql, {});
  if (!ds) return;
  for (ds->First(); !ds->Eof(); ds->Next()) names.Add(ds->FieldByName("name").AsString());
}

std::unique_ptr<TDataSet> TvqdbSQLite::getDataSet(const std::string&, const std::string&) const {
  AssertFailed("TvqdbSQLite.getDataSet: no getDataSet", __FILE__, __LINE__);
}

void TvqdbSQLite::setDBNotify(const std::string& alias, const IVQDBNotifyPtr& receiver) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) return;
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  // Installed again (after its alias was reopened): it must not become its own next one.
  if (receiver && receiver == info->Notify) return;
  if (receiver && info->Notify) receiver->SetNextNotify(info->Notify);
  info->Notify = receiver;
}

void TvqdbSQLite::setReadOnly(const std::string& alias, bool readOnly) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  info->ReadOnly = readOnly;
}

void TvqdbSQLite::setSyncMode(const std::string& alias, bool on) const {
  TSQLiteBaseInfoPtr info = FindBaseInfo(alias);
  if (!info) NoDataBase(alias);
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  info->SyncMode = on;
}

}  // namespace vq

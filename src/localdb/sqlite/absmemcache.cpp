#include "localdb/sqlite/absmemcache.h"

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <set>

#include "core/system/errors.h"
#include "localdb/base/dataset.h"
#include "localdb/sqlite/absengine_p.h"
#include "localdb/sqlite/sqlitelib.h"
#include "rtl/clockwait.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace absmemcache {
namespace {

tErrorDescr eCacheTrace{.Code = 28, .NoLastError = 1, .Format = "%s"};
tErrorDescr eCopyFail{
    .Code = 7232, .NoLastError = 1, .Format = "MemoryCache: table data copy fail (tableid: %s), message: %s (%s)"};
tErrorDescr eSaveFail{
    .Code = 7234, .NoLastError = 1, .Format = "MemoryCache: saveDataOntoDisk, table: %s, exception: %s (%s)"};
tErrorDescr eThreadFail{.Code = 7235, .NoLastError = 1, .Format = "MemoryCache: TCacheWriteThread, exception: %s (%s)"};
tErrorDescr eVersionFail{
    .Code = 7237, .NoLastError = 1, .Format = "MemoryCache: setTableVersion, table: %s, exception: %s (%s)"};

constexpr std::int64_t kPollMs = 250;
constexpr std::int64_t kDueAfter = 10;

void Trace(const std::string& text) { ProcessErrorDescr(eCacheTrace, {TVarRec(text)}); }

std::string ClassOf(const std::exception& e) {
  const auto* ours = dynamic_cast<const Exception*>(&e);
  return ours ? ours->ClassName() : "Exception";
}
std::string MessageOf(const std::exception& e) {
  const auto* ours = dynamic_cast<const Exception*>(&e);
  return ours ? ours->Message() : e.what();
}

std::int64_t ToNumber(std::string_view text, bool& ok) {
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  ok = !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
  return ok ? v : 0;
}

// A record's value as a statement parameter.
TVarRec ParamOf(const Variant& v) {
  if (VarIsClear(v)) return TVarRec(nullptr);
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varInt64:
      return TVarRec(static_cast<long long>(v.AsInt64()));
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return TVarRec(v.AsDouble());
    default:
      return TVarRec(v.AsString());
  }
}

std::string StampNow() { return FormatDateTime("yyyymmddhhnnss", Now()); }

}  // namespace
}  // namespace absmemcache

using namespace absmemcache;

TABSMemoryCache::TABSMemoryCache(bool startThread) : cacheSession_(std::make_unique<TABSSession>()) {
  if (startThread) thread_ = std::thread([this] { ThreadLoop(); });
}

TABSMemoryCache::~TABSMemoryCache() {
  {
    std::lock_guard<std::mutex> g(threadLock_);
    terminated_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TABSMemoryCache::SetCopyProc(TCopyProc proc) {
  std::lock_guard<std::mutex> g(lock_);
  copyProc_ = std::move(proc);
}

void TABSMemoryCache::Enqueue(const std::string& tableId, std::int32_t version) {
  const std::string value = StampNow() + "." + std::to_string(version);
  std::lock_guard<std::mutex> g(lock_);
  for (auto& entry : queue_)
    if (SameText(entry.first, tableId)) {
      entry.second = value;
      return;
    }
  queue_.emplace_back(tableId, value);
}

std::vector<std::pair<std::string, std::string>> TABSMemoryCache::Queue() const {
  std::lock_guard<std::mutex> g(lock_);
  return queue_;
}

bool TABSMemoryCache::TakeNext(std::string& tableId, std::string& value, std::int32_t& version,
                               std::string& tableName) {
  bool ok = false;
  const std::int64_t now = ToNumber(StampNow(), ok);
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& [id, v] : queue_) {
    const size_t dot = v.find('.');
    if (dot == std::string::npos || v.find('.', dot + 1) != std::string::npos) continue;
    bool stampOk = false, versionOk = false;
    const std::int64_t stamp = ToNumber(std::string_view(v).substr(0, dot), stampOk);
    if (!stampOk || now - stamp <= kDueAfter) continue;
    const std::int64_t ver = ToNumber(std::string_view(v).substr(dot + 1), versionOk);
    tableId = id;
    value = v;
    version = versionOk ? static_cast<std::int32_t>(ver) : 0;
    const size_t tableDot = id.find('.');
    tableName = tableDot == std::string::npos ? std::string() : id.substr(tableDot + 1);
    Trace("TABSMemoryCache: found changes (table " + id + ", stamp: " + v +
          "), queue size: " + std::to_string(queue_.size()));
    return true;
  }
  return false;
}

void TABSMemoryCache::CopyTableData(const std::string& tableId, TDataSet& memoryTable) {
  TCopyProc proc;
  {
    std::lock_guard<std::mutex> g(lock_);
    proc = copyProc_;
  }
  if (!proc) AssertFailed("TABSMemoryCache.copyTableData: no CopyProc", __FILE__, __LINE__);
  try {
    proc(tableId, memoryTable);
  } catch (const std::exception& e) {
    ProcessErrorDescr(eCopyFail, {TVarRec(tableId), TVarRec(MessageOf(e)), TVarRec(ClassOf(e))});
    throw;
  }
  Trace("TABSMemoryCache.copyTableData: table data copy done (tableid: " + tableId +
        ", recordCount: " + std::to_string(memoryTable.RecordCount()) + ")");
}

std::shared_ptr<TABSDatabase> TABSMemoryCache::CacheDatabase(const std::string& databaseName) {
  const std::string name = "ABSMemoryCache" + databaseName;
  if (TABSDatabasePtr db = cacheSession_->Find(name)) return db;
  TABSDatabasePtr main = ABSDefaultSession().Find(databaseName);
  if (!main) AssertFailed("TABSMemoryCache.initCacheSession: no db!", __FILE__, __LINE__);
  TABSDatabasePtr db = OpenABSDatabase(name, main->FileName, main->Password, true);
  cacheSession_->Add(db);
  return db;
}

void TABSMemoryCache::SaveDataOntoDisk(TDataSet& memoryTable, const std::string& tableId, std::int32_t version) {
  const size_t dot = tableId.find('.');
  const std::string databaseName = tableId.substr(0, dot);
  const std::string table = dot == std::string::npos ? std::string() : tableId.substr(dot + 1);
  Trace("TABSMemoryCache.saveDataOntoDisk, table: " + table + ", tableVersion: " + std::to_string(version) +
        ", recordCount: " + std::to_string(memoryTable.RecordCount()));
  const auto started = std::chrono::steady_clock::now();
  TABSDatabasePtr db;
  try {
    db = CacheDatabase(databaseName);
    std::lock_guard<std::recursive_mutex> g(db->Lock);
    // The memory table's columns that the disk table has; records match on the sort index.
    TFieldDefs diskFields = ABSTableFields(*db, table);
    std::vector<int> columns;
    std::vector<std::string> names;
    for (int i = 0; i < memoryTable.FieldCount(); ++i)
      for (const auto& d : diskFields)
        if (SameText(d.Name, memoryTable.Fields(i).FieldName())) {
          columns.push_back(i);
          names.push_back(d.Name);
        }
    std::vector<std::string> keys = ABSSortIndexFields(*db, table);
    if (keys.empty()) throw EDatabaseError("Table " + table + " has no QDBSortIndex");
    std::vector<int> keyColumns;
    for (const auto& k : keys) keyColumns.push_back(memoryTable.FieldByName(k).Index());
    std::string where, sets, cols, marks;
    for (const auto& k : keys) where += (where.empty() ? "" : " AND ") + ABSQuoteName(k) + " = ?";
    for (const auto& n : names) {
      sets += (sets.empty() ? "" : ", ") + ABSQuoteName(n) + " = ?";
      cols += (cols.empty() ? "" : ", ") + ABSQuoteName(n);
      marks += marks.empty() ? "?" : ", ?";
    }
    const std::string quoted = ABSQuoteName(table);
    db->Connection->BeginTransaction();
    ScopeExit rollback([&] {
      if (db->Connection->InTransaction()) db->Connection->Rollback();
    });
    std::set<std::vector<std::string>> present;
    auto param = [](const Variant& v) { return ParamOf(v); };
    for (memoryTable.First(); !memoryTable.Eof(); memoryTable.Next()) {
      TArrayOfConst values, keyValues;
      std::vector<std::string> keyText;
      for (int c : columns) values.push_back(param(memoryTable.Fields(c).Value()));
      for (int c : keyColumns) {
        keyValues.push_back(param(memoryTable.Fields(c).Value()));
        keyText.push_back(memoryTable.Fields(c).AsString());
      }
      present.insert(keyText);
      TArrayOfConst update = values;
      update.insert(update.end(), keyValues.begin(), keyValues.end());
      if (db->Execute("UPDATE " + quoted + " SET " + sets + " WHERE " + where, update) == 0)
        db->Execute("INSERT INTO " + quoted + " (" + cols + ") VALUES (" + marks + ")", values);
    }
    std::string keyCols;
    for (const auto& k : keys) keyCols += (keyCols.empty() ? "" : ", ") + ABSQuoteName(k);
    auto disk = db->Query("SELECT " + keyCols + " FROM " + quoted);
    for (disk->First(); !disk->Eof(); disk->Next()) {
      std::vector<std::string> keyText;
      TArrayOfConst keyValues;
      for (int c = 0; c < disk->FieldCount(); ++c) {
        keyText.push_back(disk->Fields(c).AsString());
        keyValues.push_back(param(disk->Fields(c).Value()));
      }
      if (!present.count(keyText)) db->Execute("DELETE FROM " + quoted + " WHERE " + where, keyValues);
    }
    db->Connection->Commit();
  } catch (const std::exception& e) {
    ProcessErrorDescr(eSaveFail, {TVarRec(tableId), TVarRec(MessageOf(e)), TVarRec(ClassOf(e))});
    throw;
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  try {
    const TArrayOfConst params{TVarRec(version), TVarRec(table)};
    if (db->Execute("UPDATE UPDATEVERSIONS SET TABLEVERS = (?) WHERE UPPER(TABLENAME) = UPPER(?)", params) == 0)
      db->Execute("INSERT INTO UPDATEVERSIONS (TABLENAME, TABLEVERS) VALUES (?, ?)",
                  {TVarRec(table), TVarRec(version)});
  } catch (const std::exception& e) {
    ProcessErrorDescr(eVersionFail, {TVarRec(table), TVarRec(MessageOf(e)), TVarRec(ClassOf(e))});
  }
  Trace("TABSMemoryCache.saveDataOntoDisk, table: " + table + ", overallTime: " + std::to_string(elapsed));
}

void TABSMemoryCache::Finish(const std::string& tableId, const std::string& value, bool written) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (!SameText(it->first, tableId)) continue;
    if (it->second != value) {
      Trace(std::string("TABSMemoryCache: table ") + tableId + (written ? " written" : " write fail") +
            ", subsequent changes exists (" + it->second + ")");
      return;
    }
    auto entry = *it;
    queue_.erase(it);
    if (written) {
      Trace("TABSMemoryCache: table " + tableId + " written, no subsequent changes");
    } else {
      queue_.push_back(entry);
      Trace("TABSMemoryCache: table " + tableId + " write fail, moved to queue tail");
    }
    return;
  }
}

bool TABSMemoryCache::WritePass() {
  std::string tableId, value, tableName;
  std::int32_t version = 0;
  if (!TakeNext(tableId, value, version, tableName)) return false;
  bool written = false;
  try {
    TDataSet memoryTable("memCache" + tableName);
    CopyTableData(tableId, memoryTable);
    SaveDataOntoDisk(memoryTable, tableId, version);
    written = true;
  } catch (const std::exception&) {
    // Reported where it failed; the entry is tried again when due.
  }
  Finish(tableId, value, written);
  return true;
}

void TABSMemoryCache::ThreadLoop() {
  // The thread's name, cut to what the system keeps.
  pthread_setname_np(pthread_self(), "TCacheWriteThre");
  for (;;) {
    {
      std::unique_lock<std::mutex> g(threadLock_);
      if (ClockWait(g, wake_, kPollMs, [this] { return terminated_; })) return;
    }
    try {
      WritePass();
    } catch (const std::exception& e) {
      ProcessErrorDescr(eThreadFail, {TVarRec(MessageOf(e)), TVarRec(ClassOf(e))});
    }
  }
}

TABSMemoryCache& ABSMemoryCache() {
  static TABSMemoryCache cache;
  return cache;
}

}  // namespace vq

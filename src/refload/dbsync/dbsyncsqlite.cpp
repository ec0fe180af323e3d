#include "refload/dbsync/dbsyncsqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "core/data/memstream.h"
#include "localdb/sqlite/sqlitelib.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

constexpr const char* kTable = "DBSYNCSTORAGE";
constexpr const char* kFilling = "FILLING";
constexpr std::int64_t kChunkSize = 262144;

std::atomic<bool> gFastPragmas{false};

bool IsIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

struct TCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// The shared database of one alias: its connection, its prepared statements
// and the flag columns known to exist. Lock() serialises every operation.
class tDBSyncStorageDB {
 public:
  explicit tDBSyncStorageDB(std::string alias) : alias_(std::move(alias)) {}

  const std::string& GetDBName() const { return alias_; }
  TSQLite3Database& GetDatabase() { return db_; }
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(lock_); }

  void OpenStorageFile(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) RaiseLastOSError(ec.value());
    db_.OpenWithFlags(fileName, sqlite_codes::kOpenFlags);
    if (gFastPragmas.load()) {
      db_.Execute("PRAGMA synchronous=OFF;");
      db_.Execute("PRAGMA journal_mode=MEMORY;");
    } else {
      db_.Execute("PRAGMA journal_mode=WAL;");
      db_.Execute("PRAGMA synchronous=NORMAL;");
    }
    db_.Execute("PRAGMA busy_timeout=10000;");
    AddFlagField(kFilling);
  }

  void AddFlagField(const std::string& column) {
    auto lock = Lock();
    if (known_.count(column)) return;
    bool present = false;
    {
      TSQLite3Statement info(db_, Format("PRAGMA table_info(%s)", {kTable}));
      int nameColumn = -1;
      for (int i = 0; i < info.ColumnCount(); ++i)
        if (SameText(info.ColumnName(i), "name")) nameColumn = i;
      if (nameColumn < 0) AssertFailed("PRAGMA table_info has no name column", __FILE__, __LINE__);
      while (info.Step() == sqlite_codes::kRow)
        if (SameText(info.ColumnText(nameColumn), column)) present = true;
    }
    if (!present) {
      if (column == kFilling)
        db_.Execute(Format("CREATE TABLE %s (%s INTEGER PRIMARY KEY, %s BLOB, %s INTEGER, %s REAL)",
                           {kTable, "ID", "FILEDATA", kFilling, "ACCESSDT"}));
      else
        db_.Execute(Format("ALTER TABLE %s ADD %s INTEGER", {kTable, column}));
    }
    known_.insert(column);
    if (column != kFilling) flags_.push_back(column);
  }

  // A cached statement, reset; the caller holds Lock().
  TSQLite3Statement& Prepare(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, db_.Prepare(sql)).first;
    it->second->Reset();
    it->second->ClearBindings();
    return *it->second;
  }

  // Runs sql with the version as its only parameter; answers the rows changed.
  int ExecuteForVersion(const std::string& sql, std::int64_t version) {
    auto lock = Lock();
    TSQLite3Statement& st = Prepare(sql);
    st.BindInt64(1, version);
    int rc = st.Step();
    st.Reset();
    CheckResult(rc, "tDBSyncStorageDB.ProcessRecordOperation: " + sql);
    return sqlite3_changes(db_.Handle());
  }

  void CheckResult(int rc, const std::string& context) {
    if (rc != sqlite_codes::kOk && rc != sqlite_codes::kRow && rc != sqlite_codes::kDone) db_.Check(rc, context);
  }

  // A row goes once no storage holds it; a column without a value holds
  // nothing (rows replaced by a put have no value in the other columns).
  std::string DeleteCondition() {
    if (flags_.empty()) throw EDBSyncSQLiteError("tDBSyncStorageDB.DeleteCondition: fFlagFields is empty");
    std::string condition;
    for (const std::string& f : flags_) condition += Format(" AND IFNULL(%s,0)=0", {f});
    return condition;
  }

  void InsertEmptyFile(std::int64_t size, std::int64_t version) {
    TSQLite3Statement& st = Prepare(Format("INSERT OR REPLACE INTO %s (%s,%s,%s,%s) VALUES (?,zeroblob(?),1,?)",
                                           {kTable, "ID", "FILEDATA", kFilling, "ACCESSDT"}));
    st.BindInt64(1, version);
    st.BindInt64(2, size);
    st.BindDouble(3, Now().Value());
    int rc = st.Step();
    st.Reset();
    CheckResult(rc, "tDBSyncStorageDB.InsertEmptyFile");
  }

 private:
  std::string alias_;
  TSQLite3Database db_;
  std::recursive_mutex lock_;
  std::map<std::string, std::unique_ptr<TSQLite3Statement>> statements_;
  std::set<std::string, TCaseLess> known_;
  std::vector<std::string> flags_;
};

std::mutex gDatabasesLock;
std::map<std::string, std::shared_ptr<tDBSyncStorageDB>, TCaseLess> gDatabases;

class tDBSyncSQLiteStorage final : public IDBSyncSimpleStorage {
 public:
  tDBSyncSQLiteStorage(std::shared_ptr<tDBSyncStorageDB> db, std::string flag, bool grouped, std::string format)
      : db_(std::move(db)), flag_(std::move(flag)), grouped_(grouped), format_(std::move(format)) {}

  tDBSyncStorageDB* Database() const { return db_.get(); }
  const std::string& Flag() const { return flag_; }

  bool FileExists(std::int64_t version) override {
    auto lock = db_->Lock();
    TSQLite3Statement& st = db_->Prepare(Format("SELECT %s FROM %s WHERE %s=? AND %s=1", {"ID", kTable, "ID", flag_}));
    st.BindInt64(1, version);
    int rc = st.Step();
    st.Reset();
    db_->CheckResult(rc, "tDBSyncSQLiteStorage.FileExists");
    return rc == sqlite_codes::kRow;
  }

  // The row is copied out under the lock into a stream of its own (memory,
  // spilling to a temporary file), so no blob handle outlives the lock.
  std::unique_ptr<TStream> OpenFile(std::int64_t version) override {
    auto lock = db_->Lock();
    if (!FileExists(version)) throw EDBSyncSQLiteError(GetExternalFileName(version) + " is not found");
    auto out = std::make_unique<TTempOwnFileCacheStream>("DBSyncStorage");
    auto blob = db_->GetDatabase().OpenBlobHandler(kTable, "FILEDATA", version, false);
    const int size = blob->BlobSize();
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunkSize)));
    for (int offset = 0; offset < size;) {
      int n = static_cast<int>(std::min<std::int64_t>(kChunkSize, size - offset));
      blob->BlobRead(chunk.data(), n, offset);
      out->WriteBuffer(chunk.data(), n);
      offset += n;
    }
    out->SetPosition(0);
    return out;
  }

  void PutFile(TStream& stream, std::int64_t version) override {
    const std::int64_t size = stream.Size();
    if (size > INT32_MAX)
      throw EDBSyncSQLiteError(Format("tDBSyncSQLiteStorage.PutFile: %s is larger than %d bytes",
                                      {GetExternalFileName(version), INT32_MAX}));
    auto lock = db_->Lock();
    TSQLite3Database& db = db_->GetDatabase();
    db.BeginTransaction();
    ScopeFail rollback([&] { db.Rollback(); });
    db_->InsertEmptyFile(size, version);
    {
      auto blob = db.OpenBlobHandler(kTable, "FILEDATA", version, true);
      if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        if (size > 0) blob->BlobWrite(memory->Memory(), static_cast<int>(size), 0);
      } else {
        stream.SetPosition(0);
        std::vector<char> chunk(
            static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(size, 1), kChunkSize)));
        for (std::int64_t offset = 0; offset < size;) {
          int n = static_cast<int>(std::min<std::int64_t>(kChunkSize, size - offset));
          stream.ReadBuffer(chunk.data(), n);
          blob->BlobWrite(chunk.data(), n, static_cast<int>(offset));
          offset += n;
        }
      }
    }
    db_->ExecuteForVersion(Format("UPDATE %s SET %s=0, %s=1 WHERE %s=?", {kTable, kFilling, flag_, "ID"}), version);
    db.Commit();
  }

  void DeleteFile(std::int64_t version) override {
    auto lock = db_->Lock();
    int changed =
        db_->ExecuteForVersion(Format("UPDATE %s SET %s=0 WHERE %s=? AND %s=1", {kTable, flag_, "ID", flag_}), version);
    if (changed == 0)
      throw EDBSyncSQLiteError("tDBSyncSQLiteStorage.DeleteFile: " + GetExternalFileName(version) + " is not found");
    db_->ExecuteForVersion(Format("DELETE FROM %s WHERE %s=?%s", {kTable, "ID", db_->DeleteCondition()}), version);
  }

  void DeleteUpTo(std::int64_t version) override {
    auto lock = db_->Lock();
    db_->ExecuteForVersion(Format("UPDATE %s SET %s=0 WHERE %s<=?", {kTable, flag_, "ID"}), version);
    db_->ExecuteForVersion(Format("DELETE FROM %s WHERE %s<=?%s", {kTable, "ID", db_->DeleteCondition()}), version);
  }

  TDBSyncFileInfoArray CreateFileList(std::int64_t fromVersion, std::int64_t toVersion) override {
    auto lock = db_->Lock();
    TSQLite3Statement& st =
        db_->Prepare(Format("SELECT %s,%s,Length(%s) FROM %s WHERE %s>=? AND %s<=? AND %s=1 ORDER BY %s",
                            {"ID", "ACCESSDT", "FILEDATA", kTable, "ID", "ID", flag_, "ID"}));
    st.BindInt64(1, fromVersion);
    st.BindInt64(2, toVersion);
    TDBSyncFileInfoArray result;
    int rc;
    while ((rc = st.Step()) == sqlite_codes::kRow) {
      std::int64_t v = st.ColumnInt64(0);
      result.push_back({v, st.ColumnInt64(2), false, TDateTime(st.ColumnDouble(1)), Format(format_, {v})});
    }
    st.Reset();
    db_->CheckResult(rc, "tDBSyncSQLiteStorage.CreateFileList");
    return result;
  }

  TDBSyncFileInfoArray GetDirInfos() override {
    TDBSyncFileInfoArray result;
    if (!grouped_) return result;
    auto lock = db_->Lock();
    TSQLite3Statement& st =
        db_->Prepare(Format("SELECT distinct %s/1000 FROM %s WHERE %s=1 ORDER BY 1", {"ID", kTable, flag_}));
    int rc;
    while ((rc = st.Step()) == sqlite_codes::kRow) {
      std::int64_t group = st.ColumnInt64(0);
      result.push_back({group * 1000, 0, true, TDateTime{}, Format("%.16d", {group})});
    }
    st.Reset();
    db_->CheckResult(rc, "tDBSyncSQLiteStorage.GetDirInfos");
    return result;
  }

  std::int64_t GetSizeOfFile(std::int64_t version) override {
    auto lock = db_->Lock();
    TSQLite3Statement& st =
        db_->Prepare(Format("SELECT length(%s) FROM %s WHERE %s=? AND %s=1", {"FILEDATA", kTable, "ID", flag_}));
    st.BindInt64(1, version);
    int rc = st.Step();
    std::int64_t size = rc == sqlite_codes::kRow ? st.ColumnInt64(0) : -1;
    st.Reset();
    db_->CheckResult(rc, "tDBSyncSQLiteStorage.GetSizeOfFile");
    if (rc != sqlite_codes::kRow)
      throw EDBSyncSQLiteError(
          Format("tDBSyncSQLiteStorage.GetSizeOfFile: %s is not found", {GetExternalFileName(version)}));
    return size;
  }

  std::int64_t LastTransactionVersionInFileNames() override {
    auto lock = db_->Lock();
    TSQLite3Statement& st = db_->Prepare(Format("SELECT max(%s) FROM %s WHERE %s=1", {"ID", kTable, flag_}));
    int rc = st.Step();
    std::int64_t v = rc == sqlite_codes::kRow && st.ColumnType(0) != SQLITE_NULL ? st.ColumnInt64(0) : -1;
    st.Reset();
    db_->CheckResult(rc, "tDBSyncSQLiteStorage.LastTransactionVersionInFileNames");
    return v;
  }

  void CopyFrom(IDBSyncSimpleStorage& source, std::int64_t version) override {
    auto* other = dynamic_cast<tDBSyncSQLiteStorage*>(&source);
    if (other && other->Database() == Database()) {
      auto lock = db_->Lock();
      int changed = db_->ExecuteForVersion(
          Format("UPDATE %s SET %s=1 WHERE %s=? AND %s=1", {kTable, flag_, "ID", other->Flag()}), version);
      if (changed == 0) throw EDBSyncSQLiteError(source.GetExternalFileName(version) + " is not found");
      return;
    }
    std::unique_ptr<TStream> in = source.OpenFile(version);
    PutFile(*in, version);
  }

  void MoveFrom(IDBSyncSimpleStorage& source, std::int64_t version) override {
    auto* other = dynamic_cast<tDBSyncSQLiteStorage*>(&source);
    if (other && other->Database() == Database()) {
      auto lock = db_->Lock();
      int changed = db_->ExecuteForVersion(
          Format("UPDATE %s SET %s=0, %s=1 WHERE %s=? AND %s=1", {kTable, other->Flag(), flag_, "ID", other->Flag()}),
          version);
      if (changed == 0) throw EDBSyncSQLiteError(source.GetExternalFileName(version) + " is not found");
      return;
    }
    CopyFrom(source, version);
    ScopeFail undo([&] { DeleteFile(version); });
    source.DeleteFile(version);
  }

  bool IsEqual(IDBSyncSimpleStorage& other, std::int64_t version) override {
    auto* sqlite = dynamic_cast<tDBSyncSQLiteStorage*>(&other);
    if (sqlite && sqlite->Database() == Database()) return true;
    std::unique_ptr<TStream> a = OpenFile(version);
    std::unique_ptr<TStream> b = other.OpenFile(version);
    return DBSyncStreamsEqual(*a, *b);
  }

  std::string GetExternalFileName(std::int64_t version) override {
    return Format("%s.%s[%d]", {db_->GetDBName(), kTable, version});
  }

  void Reset() override {}

 private:
  std::shared_ptr<tDBSyncStorageDB> db_;
  std::string flag_;
  bool grouped_;
  std::string format_;
};

}  // namespace

void SetDBSyncStorageFastPragmas(bool fast) { gFastPragmas.store(fast); }

IDBSyncSimpleStoragePtr CreateSQLiteStorage(const std::string& alias, const std::string& fileName,
                                            const std::string& flagColumn, const std::string& fileNameFormat,
                                            bool grouped) {
  if (!IsIdentifier(flagColumn) || SameText(flagColumn, "ID") || SameText(flagColumn, "FILEDATA") ||
      SameText(flagColumn, kFilling) || SameText(flagColumn, "ACCESSDT"))
    throw EDBSyncSQLiteError("CreateSQLiteStorage: bad storage column \"" + flagColumn + "\"");
  std::lock_guard lock(gDatabasesLock);
  std::shared_ptr<tDBSyncStorageDB>& db = gDatabases[alias];
  if (!db) {
    auto opened = std::make_shared<tDBSyncStorageDB>(alias);
    opened->OpenStorageFile(fileName);
    db = opened;
  }
  db->AddFlagField(flagColumn);
  return std::make_shared<tDBSyncSQLiteStorage>(db, flagColumn, grouped, fileNameFormat);
}

void ReleaseDBSyncStorageDatabases() {
  std::lock_guard lock(gDatabasesLock);
  for (auto it = gDatabases.begin(); it != gDatabases.end();)
    it = it->second.use_count() == 1 ? gDatabases.erase(it) : std::next(it);
}

}  // namespace vq

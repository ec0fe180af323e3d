#include "localdb/sqlite/absengine_p.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "localdb/sqlite/sqlitedrv_p.h"
#include "localdb/sqlite/sqlitelib.h"

namespace vq {

namespace absengine {
namespace {

// The main database file of a connection is shifted past the signature;
// journals, WAL and temporary files pass through unchanged.
struct ShiftedFile {
  sqlite3_file base;  // first: SQLite sees this struct as its file
  sqlite3_file* real = nullptr;
  bool shifted = false;
};

sqlite3_vfs* Underlying() { return sqlite3_vfs_find(nullptr); }
ShiftedFile* Of(sqlite3_file* f) { return reinterpret_cast<ShiftedFile*>(f); }
sqlite3_int64 Shift(const ShiftedFile* f) { return f->shifted ? kABSSignatureSize : 0; }

int FileClose(sqlite3_file* f) {
  ShiftedFile* s = Of(f);
  int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
  sqlite3_free(s->real);
  s->real = nullptr;
  return rc;
}
int FileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  return Of(f)->real->pMethods->xRead(Of(f)->real, out, amount, offset + Shift(Of(f)));
}
int FileWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
  return Of(f)->real->pMethods->xWrite(Of(f)->real, in, amount, offset + Shift(Of(f)));
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return Of(f)->real->pMethods->xTruncate(Of(f)->real, size + Shift(Of(f)));
}
int FileSync(sqlite3_file* f, int flags) { return Of(f)->real->pMethods->xSync(Of(f)->real, flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  int rc = Of(f)->real->pMethods->xFileSize(Of(f)->real, size);
  if (rc == SQLITE_OK) *size = *size > Shift(Of(f)) ? *size - Shift(Of(f)) : 0;
  return rc;
}
int FileLock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }
int FileUnlock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, level); }
int FileCheckReservedLock(sqlite3_file* f, int* out) {
  return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  if (op == SQLITE_FCNTL_SIZE_HINT && Of(f)->shifted) *static_cast<sqlite3_int64*>(arg) += kABSSignatureSize;
  return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int FileSectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
int FileDeviceCharacteristics(sqlite3_file* f) { return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real); }
int FileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Of(f)->real->pMethods->xShmMap(Of(f)->real, page, size, extend, out);
}
int FileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}
void FileShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
int FileShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag); }

// Version 2: shared memory for WAL, but no memory mapping, which would read
// the file without the shift.
const sqlite3_io_methods kShiftedMethods = {
    2,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileSize,
    FileLock,
    FileUnlock,
    FileCheckReservedLock,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    FileShmMap,
    FileShmLock,
    FileShmBarrier,
    FileShmUnmap,
    nullptr,
    nullptr,
};

int VfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  ShiftedFile* s = Of(file);
  s->base.pMethods = nullptr;
  sqlite3_vfs* under = Underlying();
  s->real = static_cast<sqlite3_file*>(sqlite3_malloc(under->szOsFile));
  if (!s->real) return SQLITE_NOMEM;
  std::memset(s->real, 0, under->szOsFile);
  s->shifted = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  int rc = under->xOpen(under, name, s->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    sqlite3_free(s->real);
    s->real = nullptr;
    return rc;
  }
  s->base.pMethods = &kShiftedMethods;
  if (!s->shifted) return SQLITE_OK;
  // A new file gets its signature at once; an existing one must carry it.
  sqlite3_int64 size = 0;
  rc = s->real->pMethods->xFileSize(s->real, &size);
  char head[kABSSignatureSize];
  if (rc == SQLITE_OK && size == 0 && (flags & SQLITE_OPEN_READWRITE))
    rc = s->real->pMethods->xWrite(s->real, kABSSignature, kABSSignatureSize, 0);
  else if (rc == SQLITE_OK &&
           (size < kABSSignatureSize || s->real->pMethods->xRead(s->real, head, kABSSignatureSize, 0) != SQLITE_OK ||
            std::memcmp(head, kABSSignature, kABSSignatureSize) != 0))
    rc = SQLITE_NOTADB;
  if (rc != SQLITE_OK) {
    FileClose(file);
    s->base.pMethods = nullptr;
  }
  return rc;
}

}  // namespace
}  // namespace absengine

const char* ABSVFSName() {
  static std::once_flag once;
  static sqlite3_vfs vfs;
  std::call_once(once, [] {
    vfs = *absengine::Underlying();
    vfs.szOsFile = sizeof(absengine::ShiftedFile);
    vfs.zName = "vqabs";
    vfs.pNext = nullptr;
    vfs.xOpen = absengine::VfsOpen;
    sqlite3_vfs_register(&vfs, 0);
  });
  return "vqabs";
}

TABSDatabase::~TABSDatabase() {
  if (Connection) Connection->Close();
  Connection.reset();
  if (Handle) sqlite3_close_v2(Handle);
}

int TABSDatabase::Execute(const std::string& sql, const TArrayOfConst& params) {
  std::lock_guard<std::recursive_mutex> g(Lock);
  const sqlite3_int64 before = sqlite3_total_changes64(Handle);
  TSQLite3Statement stmt(*Connection, sql);
  SQLiteBindParams(stmt, params);
  int rc;
  do rc = stmt.Step();
  while (rc == SQLITE_ROW);
  if (rc != SQLITE_DONE) Connection->Check(rc, sql);
  // The connection's total moves only for this statement's own changes.
  return sqlite3_total_changes64(Handle) == before ? 0 : sqlite3_changes(Handle);
}

std::unique_ptr<TDataSet> TABSDatabase::Query(const std::string& sql, const TArrayOfConst& params) {
  std::lock_guard<std::recursive_mutex> g(Lock);
  TSQLite3Statement stmt(*Connection, sql);
  SQLiteBindParams(stmt, params);
  int rc = stmt.Step();
  auto ds = std::make_unique<TDataSet>("ABSQuery");
  ds->FieldDefs() = SQLiteResultFieldDefs(stmt);
  ds->Open();
  const TFieldDefs& defs = ds->FieldDefs();
  for (; rc == SQLITE_ROW; rc = stmt.Step()) {
    Variant* record = ds->AppendLoaded();
    for (size_t c = 0; c < defs.size(); ++c)
      if (stmt.ColumnType(static_cast<int>(c)) != SQLITE_NULL)
        record[c] = SQLiteColumnValue(stmt, static_cast<int>(c), defs[c]);
  }
  if (rc != SQLITE_DONE) Connection->Check(rc, sql);
  ds->First();
  return ds;
}

TABSDatabasePtr OpenABSDatabase(const std::string& name, const std::string& fileName, const std::string& password,
                                bool multiUser) {
  auto db = std::make_shared<TABSDatabase>();
  db->Name = name;
  db->FileName = fileName;
  db->Password = password;
  db->MultiUser = multiUser;
  int rc = sqlite3_open_v2(fileName.c_str(), &db->Handle, sqlite_codes::kOpenFlags, ABSVFSName());
  db->Connection = std::make_unique<TSQLite3Database>(std::string(), db->Handle);
  db->Connection->Check(rc, "open " + fileName);
  sqlite3_busy_timeout(db->Handle, gABSBusyTimeoutMs);
  // Reading the schema is the first access: a file without the signature fails here.
  db->Connection->Execute(multiUser ? "PRAGMA locking_mode=NORMAL" : "PRAGMA locking_mode=EXCLUSIVE");
  db->Connection->Execute("PRAGMA journal_mode=WAL");
  db->Connection->Execute("PRAGMA synchronous=NORMAL");
  return db;
}

TABSDatabasePtr TABSSession::Find(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& db : databases_)
    if (strcasecmp(db->Name.c_str(), name.c_str()) == 0) return db;
  return nullptr;
}

void TABSSession::Add(TABSDatabasePtr db) {
  std::lock_guard<std::mutex> g(lock_);
  databases_.push_back(std::move(db));
}

bool TABSSession::Remove(const std::string& name) {
  TABSDatabasePtr gone;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = databases_.begin(); it != databases_.end(); ++it)
      if (strcasecmp((*it)->Name.c_str(), name.c_str()) == 0) {
        gone = *it;
        databases_.erase(it);
        break;
      }
  }
  return gone != nullptr;
}

std::vector<std::string> TABSSession::Names() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> names;
  for (const auto& db : databases_) names.push_back(db->Name);
  return names;
}

TABSSession& ABSDefaultSession() {
  static TABSSession session;
  return session;
}

std::string ABSSortIndexName(const std::string& tableName) { return "QDBSortIndex$" + tableName; }

std::string ABSQuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> ABSSortIndexFields(TABSDatabase& db, const std::string& tableName) {
  std::lock_guard<std::recursive_mutex> g(db.Lock);
  std::vector<std::string> fields;
  const std::string wanted = ABSSortIndexName(tableName);
  auto list = db.Query("SELECT name FROM pragma_index_list(?)", {TVarRec(tableName)});
  std::string found;
  // The last index of that name counts.
  for (list->First(); !list->Eof(); list->Next())
    if (strcasecmp(list->Fields(0).AsString().c_str(), wanted.c_str()) == 0) found = list->Fields(0).AsString();
  if (found.empty()) return fields;
  auto info = db.Query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {TVarRec(found)});
  for (info->First(); !info->Eof(); info->Next()) fields.push_back(info->Fields(0).AsString());
  return fields;
}

TFieldDefs ABSTableFields(TABSDatabase& db, const std::string& tableName) {
  std::lock_guard<std::recursive_mutex> g(db.Lock);
  TFieldDefs defs;
  auto info = db.Query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {TVarRec(tableName)});
  for (info->First(); !info->Eof(); info->Next())
    defs.push_back(SQLiteFieldDefFromDeclType(info->Fields(0).AsString(), info->Fields(1).AsString()));
  return defs;
}

}  // namespace vq

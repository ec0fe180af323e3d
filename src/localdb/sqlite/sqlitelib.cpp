#include "localdb/sqlite/sqlitelib.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "core/text/utf8.h"
#include "localdb/sqlite/sqlitecipher_p.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::string ErrMsg(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

}  // namespace

TSQLite3Database::TSQLite3Database(std::string password, sqlite3* handle)
    : handle_(handle), password_(std::move(password)), borrowed_(handle != nullptr) {}

TSQLite3Database::~TSQLite3Database() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close already released what it could.
  }
}

std::unique_ptr<TSQLite3Database> TSQLite3Database::Enciphered(std::string key) {
  auto db = std::make_unique<TSQLite3Database>(std::move(key));
  db->enciphered_ = true;
  return db;
}

std::unique_ptr<TSQLite3Database> TSQLite3Database::CloneConnection(sqlite3* handle) const {
  auto db = std::make_unique<TSQLite3Database>(password_, handle);
  db->enciphered_ = enciphered_;
  return db;
}

namespace {
// The Windows character set that stands for the system code page.
constexpr int kSystemCharset = 1;

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
}  // namespace

std::string ToSystemCodePageText(const std::string& text) {
  // Bytes that are no UTF-8 text of the program pass as they are.
  if (IsAscii(text) || !IsValidUtf8(text)) return text;
  return Utf8ToAnsiCharset(text, kSystemCharset);
}

std::string FromSystemCodePageText(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return AnsiCharsetToUtf8(text, kSystemCharset);
}

std::string TSQLite3Database::ToLibraryText(const std::string& text) const {
  return enciphered_ ? ToSystemCodePageText(text) : text;
}

std::string TSQLite3Database::FromLibraryText(std::string_view text) const {
  return enciphered_ ? FromSystemCodePageText(text) : std::string(text);
}

void TSQLite3Database::AfterOpen(int rc, const std::string& fileName) {
  if (rc != SQLITE_OK) {
    ScopeFail undo([&] {
      sqlite3_close_v2(handle_);
      handle_ = nullptr;
    });
    Check(rc, fileName);
  }
  if (enciphered_) {
    ApplyPragmaKey();
  } else if (!password_.empty()) {
    ApplyKey();
  }
}

void TSQLite3Database::Open(const std::string& fileName) {
  OpenWithFlags(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void TSQLite3Database::OpenWithFlags(const std::string& fileName, int flags) {
  Close();
  borrowed_ = false;
  // Keyed databases go through the cipher layer.
  const bool keyed = enciphered_ || !password_.empty();
  int rc = sqlite3_open_v2(fileName.c_str(), &handle_, flags, keyed ? CipherVFSName() : nullptr);
  AfterOpen(rc, fileName);
}

void TSQLite3Database::ApplyPragmaKey() {
  ScopeFail undo([&] {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  });
  std::string quoted;
  for (char c : password_) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  std::string sql = "pragma key = '" + quoted + "'";
  const int rc = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
  std::fill(sql.begin(), sql.end(), '\0');
  std::fill(quoted.begin(), quoted.end(), '\0');
  Check(rc, "Autorization error");
  ReserveCipherBytes(handle_);
}

void TSQLite3Database::ApplyKey() {
  int rc = ApplyCipherKey(handle_, password_);
  ScopeFail undo([&] {
    // A connection whose key was refused must not be used unkeyed.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  });
  if (rc == SQLITE_NOTFOUND) throw ESQLite3Error("Bad SQLite3.dll. Use DBMS for crypted database.");
  Check(rc, "");
}

void TSQLite3Database::Close() {
  if (!handle_) return;
  if (inTransaction_) {
    sqlite3_exec(handle_, "ROLLBACK;", nullptr, nullptr, nullptr);
    inTransaction_ = false;
  }
  {
    std::lock_guard<std::mutex> g(listLock_);
    for (TSQLite3Statement* s : statements_) {
      s->Finalize();
      s->owner_ = nullptr;
    }
    statements_.clear();
    for (TSQLite3BlobHandler* b : blobs_) {
      b->CloseBlob();
      b->owner_ = nullptr;
    }
    blobs_.clear();
  }
  if (!borrowed_) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

void TSQLite3Database::CheckConnected() const {
  if (!handle_) throw ESQLite3Error("SQLite3 error: database is not connected.");
}

void TSQLite3Database::Execute(const std::string& sql) {
  CheckConnected();
  Check(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

std::unique_ptr<TSQLite3Statement> TSQLite3Database::Prepare(const std::string& sql) {
  return std::make_unique<TSQLite3Statement>(*this, sql);
}

void TSQLite3Database::BeginTransaction() {
  if (inTransaction_) throw ESQLite3Error("Transaction is already opened.");
  Execute("BEGIN TRANSACTION;");
  inTransaction_ = true;
}

void TSQLite3Database::Commit() {
  if (!inTransaction_) throw ESQLite3Error("No transaction is open");
  Execute("COMMIT;");
  inTransaction_ = false;
}

void TSQLite3Database::Rollback() {
  if (!inTransaction_) throw ESQLite3Error("No transaction is open");
  inTransaction_ = false;
  Execute("ROLLBACK;");
}

void TSQLite3Database::Check(int code, const std::string& context) const {
  if (code == SQLITE_OK) return;
  // A wrong key shows up as "not a database"; the authorisation code is the
  // key step's own refusal.
  if (!enciphered_ && (code == SQLITE_AUTH || ((code & 0xff) == SQLITE_NOTADB && !password_.empty())))
    throw ESQLite3Error("Invalid database password");
  int extended = handle_ ? sqlite3_extended_errcode(handle_) : code;
  std::string msg = handle_ ? ErrMsg(handle_) : sqlite3_errstr(code);
  throw ESQLite3Error("SQLite3 error: " + std::to_string(code) + " (" + std::to_string(extended) + "), " + msg + ". " +
                      context);
}

std::unique_ptr<TSQLite3BlobHandler> TSQLite3Database::OpenBlobHandler(const std::string& table,
                                                                       const std::string& column, std::int64_t rowId,
                                                                       bool writable) {
  return std::make_unique<TSQLite3BlobHandler>(*this, table, column, rowId, writable);
}

int TSQLite3Database::StatementCount() const {
  std::lock_guard<std::mutex> g(listLock_);
  return static_cast<int>(statements_.size());
}

TSQLite3Statement::TSQLite3Statement(TSQLite3Database& owner, const std::string& sql) : owner_(&owner) {
  owner.CheckConnected();
  owner.Check(sqlite3_prepare_v2(owner.handle_, owner.ToLibraryText(sql).c_str(), -1, &stmt_, nullptr), sql);
  std::lock_guard<std::mutex> g(owner.listLock_);
  owner.statements_.insert(this);
}

TSQLite3Statement::~TSQLite3Statement() {
  if (owner_) {
    std::lock_guard<std::mutex> g(owner_->listLock_);
    owner_->statements_.erase(this);
  }
  Finalize();
}

void TSQLite3Statement::Finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

void TSQLite3Statement::CheckLive() const {
  if (!stmt_ || !owner_) throw ESQLite3Error("SQLite3 error: database is not connected.");
}

void TSQLite3Statement::BindBlob(int index, const void* data, std::int64_t size) {
  CheckLive();
  const int rc =
      sqlite3_bind_blob64(stmt_, index, data ? data : "", static_cast<sqlite3_uint64>(size), SQLITE_TRANSIENT);
  // The message is built only for a failure: binding is on every save's path.
  if (rc != SQLITE_OK) owner_->Check(rc, "BindBlob " + std::to_string(index) + " (" + std::to_string(size) + " b)");
}

void TSQLite3Statement::BindDouble(int index, double value) {
  CheckLive();
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "BindDouble %d (%g)", index, value);
    owner_->Check(rc, buf);
  }
}

void TSQLite3Statement::BindInt(int index, std::int32_t value) {
  CheckLive();
  int rc = sqlite3_bind_int(stmt_, index, value);
  if (rc != SQLITE_OK) owner_->Check(rc, "BindInt " + std::to_string(index) + " (" + std::to_string(value) + ")");
}

void TSQLite3Statement::BindInt64(int index, std::int64_t value) {
  CheckLive();
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) owner_->Check(rc, "BindInt64 " + std::to_string(index) + " (" + std::to_string(value) + ")");
}

void TSQLite3Statement::BindNull(int index) {
  CheckLive();
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) owner_->Check(rc, "BindNull " + std::to_string(index));
}

void TSQLite3Statement::BindText(int index, const std::string& text) {
  CheckLive();
  // The enciphered kind binds 8-bit text; SQLite keeps its bytes as they are.
  const std::string converted = owner_->enciphered_ ? owner_->ToLibraryText(text) : std::string();
  const std::string& bytes = owner_->enciphered_ ? converted : text;
  int rc = sqlite3_bind_text64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) owner_->Check(rc, "BindText " + std::to_string(index) + " (" + text + ")");
}

int TSQLite3Statement::BindParameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }

std::string TSQLite3Statement::BindParameterName(int index) const {
  const char* n = stmt_ ? sqlite3_bind_parameter_name(stmt_, index) : nullptr;
  return n ? n : "";
}

const void* TSQLite3Statement::ColumnBlob(int col) const { return sqlite3_column_blob(stmt_, col); }
int TSQLite3Statement::ColumnBytes(int col) const { return sqlite3_column_bytes(stmt_, col); }
int TSQLite3Statement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
double TSQLite3Statement::ColumnDouble(int col) const { return sqlite3_column_double(stmt_, col); }
std::int32_t TSQLite3Statement::ColumnInt(int col) const { return sqlite3_column_int(stmt_, col); }
std::int64_t TSQLite3Statement::ColumnInt64(int col) const { return sqlite3_column_int64(stmt_, col); }
int TSQLite3Statement::ColumnType(int col) const { return sqlite3_column_type(stmt_, col); }

std::string TSQLite3Statement::ColumnName(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  if (!n) return "";
  return owner_ ? owner_->FromLibraryText(n) : std::string(n);
}

std::string TSQLite3Statement::ColumnText(int col) const {
  const unsigned char* t = sqlite3_column_text(stmt_, col);
  if (!t) return {};
  std::string_view text(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
  return owner_ ? owner_->FromLibraryText(text) : std::string(text);
}

std::string TSQLite3Statement::ColumnDeclType(int col) const {
  const char* d = sqlite3_column_decltype(stmt_, col);
  return d ? d : "";
}

int TSQLite3Statement::Step() {
  CheckLive();
  return sqlite3_step(stmt_);
}

int TSQLite3Statement::Reset() { return stmt_ ? sqlite3_reset(stmt_) : SQLITE_MISUSE; }

int TSQLite3Statement::StepAndReset() {
  int rc = Step();
  Reset();
  return rc;
}

void TSQLite3Statement::ClearBindings() {
  if (stmt_) sqlite3_clear_bindings(stmt_);
}

TSQLite3BlobHandler::TSQLite3BlobHandler(TSQLite3Database& owner, const std::string& table, const std::string& column,
                                         std::int64_t rowId, bool writable)
    : owner_(&owner) {
  owner.CheckConnected();
  owner.Check(sqlite3_blob_open(owner.handle_, "main", table.c_str(), column.c_str(), rowId, writable ? 1 : 0, &blob_),
              table + "." + column);
  std::lock_guard<std::mutex> g(owner.listLock_);
  owner.blobs_.insert(this);
}

TSQLite3BlobHandler::~TSQLite3BlobHandler() {
  if (owner_) {
    std::lock_guard<std::mutex> g(owner_->listLock_);
    owner_->blobs_.erase(this);
  }
  CloseBlob();
}

void TSQLite3BlobHandler::CloseBlob() {
  if (blob_) sqlite3_blob_close(blob_);
  blob_ = nullptr;
}

void TSQLite3BlobHandler::CheckLive() const {
  if (!blob_ || !owner_) throw ESQLite3Error("SQLite3 error: database is not connected.");
}

int TSQLite3BlobHandler::BlobSize() const {
  CheckLive();
  return sqlite3_blob_bytes(blob_);
}

void TSQLite3BlobHandler::BlobRead(void* buffer, int count, int offset) {
  CheckLive();
  owner_->Check(sqlite3_blob_read(blob_, buffer, count, offset), "BlobRead");
}

void TSQLite3BlobHandler::BlobWrite(const void* buffer, int count, int offset) {
  CheckLive();
  owner_->Check(sqlite3_blob_write(blob_, buffer, count, offset), "BlobWrite");
}

// A handler opened read-only refuses writes itself (SQLite's own check).
TSQLite3BlobStream::TSQLite3BlobStream(TSQLite3BlobHandler& handler, bool /*writable*/)
    : handler_(&handler), size_(handler.BlobSize()) {}

TSQLite3BlobStream::TSQLite3BlobStream(TSQLite3Database& db, const std::string& table, const std::string& column,
                                       std::int64_t rowId, bool writable)
    : owned_(db.OpenBlobHandler(table, column, rowId, writable)), handler_(owned_.get()), size_(owned_->BlobSize()) {}

std::int64_t TSQLite3BlobStream::Read(void* buffer, std::int64_t count) {
  std::int64_t n = std::min(count, size_ - position_);
  if (n <= 0) return 0;
  handler_->BlobRead(buffer, static_cast<int>(n), static_cast<int>(position_));
  position_ += n;
  return n;
}

std::int64_t TSQLite3BlobStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t n = std::min(count, size_ - position_);
  if (n <= 0) return 0;
  handler_->BlobWrite(buffer, static_cast<int>(n), static_cast<int>(position_));
  position_ += n;
  return n;
}

std::int64_t TSQLite3BlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning:
      position_ = offset;
      break;
    case soCurrent:
      position_ += offset;
      break;
    case soEnd:
      position_ = size_ + offset;
      break;
  }
  return position_;
}

void TSQLite3BlobStream::SetSize(std::int64_t) {
  throw ESQLite3Error("TSQLite3BlobStream.SetSize: can not change size from BLOB functions, use SQL.");
}

}  // namespace vq

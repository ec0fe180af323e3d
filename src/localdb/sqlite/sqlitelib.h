// A thin object layer over the SQLite C interface: connections, prepared
// statements and incremental blob access. Every call that returns a result
// code is checked and a failure raises ESQLite3Error with a uniform message.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

namespace vq {

VQ_DECLARE_EXCEPTION(ESQLite3Error, Exception);

class TSQLite3Statement;
class TSQLite3BlobHandler;

// Result codes the callers test.
namespace sqlite_codes {
constexpr int kOk = 0;
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kAuth = 23;
constexpr int kNotADB = 26;
constexpr int kRow = 100;
constexpr int kDone = 101;
// READWRITE | CREATE | FULLMUTEX.
constexpr int kOpenFlags = 65542;
}  // namespace sqlite_codes

// UTF-8 text of the program as 8-bit text in the system code page and back;
// bytes that are no UTF-8 text pass unchanged.
std::string ToSystemCodePageText(const std::string& text);
std::string FromSystemCodePageText(std::string_view text);

// One SQLite connection. A password, when set, is applied as the database key
// after every open. A borrowed connection wraps a handle opened elsewhere and
// never closes it.
class TSQLite3Database {
 public:
  // handle nullptr: an unconnected object that owns what it opens later.
  explicit TSQLite3Database(std::string password = {}, sqlite3* handle = nullptr);
  ~TSQLite3Database();
  TSQLite3Database(const TSQLite3Database&) = delete;
  TSQLite3Database& operator=(const TSQLite3Database&) = delete;

  // An unconnected connection of the pragma-keyed enciphered kind: every open
  // keys the file with "pragma key" and key (a new file gets that kind's
  // signature), and texts cross the library as 8-bit text in the system code
  // page (statements, parameters, column texts and names).
  static std::unique_ptr<TSQLite3Database> Enciphered(std::string key);

  // A new object of the same kind and key on the given handle (nullptr: unconnected).
  std::unique_ptr<TSQLite3Database> CloneConnection(sqlite3* handle = nullptr) const;

  // Closes first, opens, then applies the key.
  void Open(const std::string& fileName);
  void OpenWithFlags(const std::string& fileName, int flags);
  // Rolls back an open transaction, frees forgotten statements and blob
  // handlers, closes the handle unless borrowed.
  void Close();
  void Execute(const std::string& sql);
  std::unique_ptr<TSQLite3Statement> Prepare(const std::string& sql);
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }
  // Nothing for 0; otherwise raises ESQLite3Error for the code.
  void Check(int code, const std::string& context) const;
  void CheckConnected() const;
  std::unique_ptr<TSQLite3BlobHandler> OpenBlobHandler(const std::string& table, const std::string& column,
                                                       std::int64_t rowId, bool writable);

  sqlite3* Handle() const { return handle_; }
  const std::string& Password() const { return password_; }
  int StatementCount() const;
  bool IsEnciphered() const { return enciphered_; }
  // A text of the program as the library gets it, and back.
  std::string ToLibraryText(const std::string& text) const;
  std::string FromLibraryText(std::string_view text) const;

 private:
  friend class TSQLite3Statement;
  friend class TSQLite3BlobHandler;
  void ApplyKey();
  void ApplyPragmaKey();
  void AfterOpen(int rc, const std::string& fileName);

  sqlite3* handle_ = nullptr;
  std::string password_;
  bool borrowed_ = false;
  bool enciphered_ = false;
  bool inTransaction_ = false;
  mutable std::mutex listLock_;
  std::set<TSQLite3Statement*> statements_;
  std::set<TSQLite3BlobHandler*> blobs_;
};

// A prepared statement. Parameter indexes count from 1, column indexes from 0.
// Freed with its connection's Close when the owner forgot it; the owner's
// pointer then answers Handle() == nullptr.
class TSQLite3Statement {
 public:
  TSQLite3Statement(TSQLite3Database& owner, const std::string& sql);
  ~TSQLite3Statement();
  TSQLite3Statement(const TSQLite3Statement&) = delete;
  TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

  void BindBlob(int index, const void* data, std::int64_t size);
  void BindDouble(int index, double value);
  void BindInt(int index, std::int32_t value);
  void BindInt64(int index, std::int64_t value);
  void BindNull(int index);
  void BindText(int index, const std::string& text);
  int BindParameterCount() const;
  // The parameter's name with its marker, empty for a nameless one.
  std::string BindParameterName(int index) const;

  const void* ColumnBlob(int col) const;
  int ColumnBytes(int col) const;
  int ColumnCount() const;
  double ColumnDouble(int col) const;
  std::int32_t ColumnInt(int col) const;
  std::int64_t ColumnInt64(int col) const;
  int ColumnType(int col) const;
  std::string ColumnName(int col) const;
  std::string ColumnText(int col) const;
  // The declared type of a result column; empty for an expression.
  std::string ColumnDeclType(int col) const;

  int Step();
  int Reset();
  int StepAndReset();
  void ClearBindings();

  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  friend class TSQLite3Database;
  void Finalize();
  void CheckLive() const;
  TSQLite3Database* owner_;
  sqlite3_stmt* stmt_ = nullptr;
};

// An open blob of one row; freed with its connection's Close when forgotten.
class TSQLite3BlobHandler {
 public:
  TSQLite3BlobHandler(TSQLite3Database& owner, const std::string& table, const std::string& column, std::int64_t rowId,
                      bool writable);
  ~TSQLite3BlobHandler();
  TSQLite3BlobHandler(const TSQLite3BlobHandler&) = delete;
  TSQLite3BlobHandler& operator=(const TSQLite3BlobHandler&) = delete;

  int BlobSize() const;
  void BlobRead(void* buffer, int count, int offset);
  void BlobWrite(const void* buffer, int count, int offset);

 private:
  friend class TSQLite3Database;
  void CloseBlob();
  void CheckLive() const;
  TSQLite3Database* owner_;
  sqlite3_blob* blob_ = nullptr;
};

// A stream over a blob. Reads and writes are clipped to the blob's size,
// which SQL alone can change.
class TSQLite3BlobStream {
 public:
  enum TSeekOrigin { soBeginning, soCurrent, soEnd };
  // Over an existing handler, not owned.
  explicit TSQLite3BlobStream(TSQLite3BlobHandler& handler, bool writable = false);
  // Opens and owns a new handler.
  TSQLite3BlobStream(TSQLite3Database& db, const std::string& table, const std::string& column, std::int64_t rowId,
                     bool writable);

  std::int64_t Read(void* buffer, std::int64_t count);
  std::int64_t Write(const void* buffer, std::int64_t count);
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  std::int64_t Size() const { return size_; }
  std::int64_t Position() const { return position_; }
  // Always raises: the size of a blob changes only through SQL.
  void SetSize(std::int64_t newSize);

 private:
  std::unique_ptr<TSQLite3BlobHandler> owned_;
  TSQLite3BlobHandler* handler_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace vq

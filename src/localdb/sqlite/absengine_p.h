// Private to the embedded-database driver and its memory cache: the engine
// that stands in for the embedded single-file SQL engine. Its files are
// SQLite databases behind a plain 16-byte signature, read and written through
// a VFS that shifts every page past the signature; the session keeps one
// connection per database name. Safe for concurrent use: the session is
// locked, and each database's connection is held under its own lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "localdb/base/dataset.h"
#include "rtl/varrec.h"

struct sqlite3;

namespace vq {

class TSQLite3Database;

// The signature in front of the pages of every file of this engine.
inline constexpr char kABSSignature[] = "ABS0LUTEDATABASE";
inline constexpr int kABSSignatureSize = 16;

// The name of the VFS to open the engine's files with; registers it on first use.
const char* ABSVFSName();

// One open database of a session.
struct TABSDatabase {
  std::string Name;
  std::string FileName;
  std::string Password;
  bool MultiUser = false;
  std::recursive_mutex Lock;
  std::unique_ptr<TSQLite3Database> Connection;
  sqlite3* Handle = nullptr;

  ~TABSDatabase();
  // Runs one statement with positional parameters; the rows it changed
  // (0 for a statement that changes nothing).
  int Execute(const std::string& sql, const TArrayOfConst& params = {});
  // The result rows of a statement as a data set (fields from the declared types).
  std::unique_ptr<TDataSet> Query(const std::string& sql, const TArrayOfConst& params = {});
};
using TABSDatabasePtr = std::shared_ptr<TABSDatabase>;

// Opens (creating when missing) a file of the engine: shared locking when
// multiUser, else exclusive. A file that exists without the signature is
// refused with EvqdbSQLiteError-like ESQLite3Error (not a database).
// How long a statement waits for another opener's lock before it fails.
inline std::atomic<int> gABSBusyTimeoutMs{5000};

TABSDatabasePtr OpenABSDatabase(const std::string& name, const std::string& fileName, const std::string& password,
                                bool multiUser);

// A session: open databases by name (case-insensitive).
class TABSSession {
 public:
  TABSDatabasePtr Find(const std::string& name) const;
  void Add(TABSDatabasePtr db);
  // Closes and forgets the database; false when there was none.
  bool Remove(const std::string& name);
  std::vector<std::string> Names() const;

 private:
  mutable std::mutex lock_;
  std::vector<TABSDatabasePtr> databases_;
};

// The engine's default session, shared by the process.
TABSSession& ABSDefaultSession();

// The physical name of a table's sort index: index names are schema-wide,
// so each table's "QDBSortIndex" gets a name of its own.
std::string ABSSortIndexName(const std::string& tableName);
// The fields of the table's sort index in index order; empty when it has none.
std::vector<std::string> ABSSortIndexFields(TABSDatabase& db, const std::string& tableName);
// The table's columns with their declared types, in table order.
TFieldDefs ABSTableFields(TABSDatabase& db, const std::string& tableName);
// A name as a quoted SQL identifier.
std::string ABSQuoteName(const std::string& name);

}  // namespace vq

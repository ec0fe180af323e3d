// The SQLite kinds that open files through the ordinary library: the plain
// kind ("sql", signature "SQLite format 3"), the default local database, and
// the enciphered kind ("sqle", signature "SQLeet format 3") whose connections
// carry the configuration's password as the database key. Each alias's
// connection is held for one statement at a time (see dbintf.h), so any task
// may use an alias; the open settings are read when a connection opens.
#pragma once

#include <memory>

#include "localdb/sqlite/sqlitedrv.h"

namespace vq {

class TCustomIniFile;

class TSQLite3Database;

VQ_DECLARE_EXCEPTION(EvqdbSQLiteError, Exception);

// How new connections set up durability. The default keeps the file sound
// when the process dies mid-commit (WAL, synchronous=NORMAL); the fast
// settings (synchronous=OFF, journal in memory) trade that away for speed.
struct TSQLiteOpenSettings {
  bool FastUnsafePragmas = false;
  int BusyTimeoutMs = 5000;
  // Pause between backup steps that failed for a reason other than busy/locked.
  int BackupErrorPauseMs = 1000;
};
void SetSQLiteOpenSettings(const TSQLiteOpenSettings& settings);
TSQLiteOpenSettings GetSQLiteOpenSettings();

class TvqdbSQLiteCMN : public TvqdbSQLite {
 public:
  static const TvqdbSQLiteCMN& Class();
  const char* ClassName() const override { return "TvqdbSQLiteCMN"; }
  TVQDBIntfClass ClassParent() const override { return &TvqdbSQLite::Class(); }
  using TVQDBIntf::executeCommand;
  using TVQDBIntf::executeQuery;
  using TVQDBIntf::executeQueryToStorage;
  using TVQDBIntf::getQueryParamNames;

  // Runs one statement (statements stay prepared, ten per alias) and returns
  // the rows it changed, 0 for a statement that changes nothing.
  int executeCommand(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const override;
  int executeBoundCommand(const std::string& alias, const std::string& sql, std::span<const TdbParam> params,
                          bool keyConflictIsNoChange) const override;
  int getQueryParamNames(const std::string& alias, const TStrings& sql, TStrings& names) const override;
  // Connects, registers the SQL functions and the update hook, sets the
  // pragmas, then runs the common open; a failure leaves no usable record.
  void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const override;
  void InternalStartTransaction(const std::string& alias) const override;
  void InternalCommit(const std::string& alias) const override;
  void InternalRollback(const std::string& alias) const override;
  bool InternalIsInTransaction(const std::string& alias) const override;
  bool isVQDBFormat(const std::string& fileName) const override;
  void createVQDataBase(const std::string& fileName, const std::string& password) const override;
  // Copies the open database page by page onto the target, replacing it.
  void backupDataBase(const std::string& alias, const std::string& targetFileName) const override;
  // Replaces the open database's content with that of sourceFileName, through
  // the alias's own connection, in one step: its readers see the old or the
  // new content, never a mix. The caller keeps writers out meanwhile.
  void restoreDataBase(const std::string& alias, const std::string& sourceFileName) const;
  std::unique_ptr<TDataSet> executeQuery(const std::string& alias, const TStrings& sql,
                                         const TArrayOfConst& params) const override;
  IVarRecStoragePtr executeQueryToStorage(const std::string& alias, const TStrings& sql,
                                          const TArrayOfConst& params) const override;
  // The rows go to the sink as they are stepped, with the same cells as the
  // row store; the statement is kept out of the cache during the read.
  bool executeQueryRows(const std::string& alias, const TStrings& sql, const TArrayOfConst& params, IdbRowSink& sink,
                        IVarRecStoragePtr& rest) const override;

  // A new unconnected connection; the plain kind ignores the password.
  virtual std::unique_ptr<TSQLite3Database> createConnection(const std::string& password) const;

 protected:
  TvqdbSQLiteCMN() = default;
};

class TvqdbSQLiteENC : public TvqdbSQLiteCMN {
 public:
  static const TvqdbSQLiteENC& Class();
  const char* ClassName() const override { return "TvqdbSQLiteENC"; }
  TVQDBIntfClass ClassParent() const override { return &TvqdbSQLiteCMN::Class(); }
  bool isVQDBFormat(const std::string& fileName) const override;
  std::unique_ptr<TSQLite3Database> createConnection(const std::string& password) const override;

 protected:
  TvqdbSQLiteENC() = default;
};

// The enciphered kind "vq7" (signature "7DB3"): a twin of the plain kind, not
// its descendant, whose connections are keyed with the kind's own key (never
// the configuration's password) and keep their texts as 8-bit text in the
// system code page. It keeps no row store: queries answer data sets.
class TvqdbSQLiteOvalis : public TvqdbSQLiteCMN {
 public:
  static const TvqdbSQLiteOvalis& Class();
  const char* ClassName() const override { return "TvqdbSQLiteOvalis"; }
  TVQDBIntfClass ClassParent() const override { return &TvqdbSQLite::Class(); }
  using TVQDBIntf::executeQueryToStorage;
  bool isVQDBFormat(const std::string& fileName) const override;
  std::unique_ptr<TSQLite3Database> createConnection(const std::string& password) const override;
  int executeBoundCommand(const std::string& alias, const std::string& sql, std::span<const TdbParam> params,
                          bool keyConflictIsNoChange) const override;
  IVarRecStoragePtr executeQueryToStorage(const std::string& alias, const TStrings& sql,
                                          const TArrayOfConst& params) const override;
  bool executeQueryRows(const std::string& alias, const TStrings& sql, const TArrayOfConst& params, IdbRowSink& sink,
                        IVarRecStoragePtr& rest) const override;
  // A file this kind cannot open raises; it is not counted as 1000.
  int checkVQDataBase(const IVQDatabaseConfigPtr& config, const std::string& alias) const override;

 protected:
  TvqdbSQLiteOvalis() = default;
};

// The key of the "vq7" kind: the configured one, or the built-in one when
// none is configured. Never logged.
std::string GetVq7DatabaseKey();
// Configures it (program start-up); an empty text restores the built-in one.
void SetVq7DatabaseKey(const std::string& key);
// The key settings of a program's ini: "[LocalDB] KeyFile" names a file
// (relative to folder) whose first line is the key; without it the built-in
// key applies. "[LocalDB] Vq7KeyFile" likewise gives the key of the "vq7"
// database kind. A file that cannot be read raises an error naming the file.
void ReadLocalDBKeySetting(const TCustomIniFile& ini, const std::string& folder);

// Registers "sql", "sqle" and "vq7" in the format registry (idempotent);
// called by InitLocalDatabases.
void RegisterSQLiteKinds();

}  // namespace vq

// The base of every reporting-database driver: its configuration (SQL type
// names, size limits, value formats, quoting and prefixes), the execution
// pipeline over the process-wide SQL callbacks (batches, query log, locks,
// retries after a lost connection, the asynchronous worker) and the base
// forms of the schema statements. Drivers override the virtual operations.
// One driver runs one query at a time; it may be called from the GUI
// thread, kernel tasks and other threads (see beginSQLExecuting).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "domain/meta/stationenums.h"
#include "localdb/base/sqlcallbacks.h"
#include "olap/sql/sqlnames.h"
#include "olap/sql/sqlvalueformatter.h"

namespace vq {

class TDataSet;
struct TFieldDef;
struct tTaskCriticalSection;
class TSQLAsyncThread;

// Flags handled by the driver itself (the others are the callbacks').
inline constexpr int efNoRaise = 8;  // a failure is not raised; nothing is returned
inline constexpr int efQuiet = 16;   // a failure is logged only with ltAll

// Which report queries are logged: the domain's setting type (TQueryLoggingType).

// Reporting-database object kinds.
enum TSQLObjectKind : uint8_t {
  okTable = 1,
  okView = 2,
  okRole = 3,
  okLogin = 4,
  okUser = 5,
  okDatabase = 6,
  okServerRole = 7,
  okProcedure = 9,
};

inline constexpr int kDimModifierCount = 14;
using TDimModifier2DimFmt = std::array<std::string, kDimModifierCount>;
// The dimension modifier names "dm_none" ... "dm_user" in their order.
const std::array<const char*, kDimModifierCount>& DimModifierNames();

// One column of a source table: what CREATE TABLE and its alteration read of
// a data set's field definitions (InKey: the field belongs to the key).
struct TSQLFieldDef {
  std::string Name;
  TFieldType DataType{};
  int Size = 0;
  bool InKey = false;
};
struct TSQLTableDef {
  std::string Name;
  std::vector<TSQLFieldDef> Fields;
};

// What a run carries besides its text: properties (element 0 the time-out in
// seconds), parameters, and optionally a query made earlier that is run
// again and stays the caller's (never freed here).
struct TSQLRunArgs {
  std::vector<int> Props;
  const TSQLParams* Params = nullptr;
  TDataSet* Query = nullptr;
};

using TSQLLines = std::vector<std::string>;

class TVQ7dbSQL;
class TBaseDialect;
using TSQLExecuteEvent = std::function<void(TVQ7dbSQL& sender, int connection, const TSQLLines& sql, int queryNo)>;

class TVQ7dbSQL {
 public:
  TVQ7dbSQL();
  virtual ~TVQ7dbSQL();
  TVQ7dbSQL(const TVQ7dbSQL&) = delete;
  TVQ7dbSQL& operator=(const TVQ7dbSQL&) = delete;

  // Configuration. The map setters read "name=value" lines; their getters
  // answer an empty text, as the stored form does.
  std::string BaseParams;
  int SQLTimeout = 0;
  std::string BatchDelim;
  void SetSQLTypeMap(const std::string& text);
  void SetSQLDatePartKind(const std::string& text);
  void SetSQLMaxSizes(const std::string& text);
  void SetSQLValueMap(const std::string& text);
  void SetDimFormats(const std::string& text);
  std::string SQLRefDBScript, SQLLogDBScript, SQLDBScript;
  int FieldNameSZ = 0;
  std::string QualifierCH;
  std::string SQLConnInit;
  // The option flags by index: 0 UpcaseNames, 1 ForbidInt64, 2 UseAsyncSQL,
  // 3 AsyncLocked; an index above 7 reads false and writes nothing.
  bool GetOption(int index) const;
  void SetOption(int index, bool value);
  TQueryLoggingType QueryLoggingType = TQueryLoggingType::ltNone;
  // The folder is created with its parents; the text keeps a trailing "/".
  void SetQueryLoggingPath(const std::string& path);
  const std::string& QueryLoggingPath() const { return queryLoggingPath_; }
  // "name=value" pairs, comma-separated.
  void SetQueryFieldValueSubstitutes(const std::string& commaText);
  std::string QueryFieldValueSubstitutes() const;
  std::string PrefixName;
  int FastDataCopySize = 100;
  std::string BCPPath;
  std::string ExportLowImportDataExe;  // at most 100 characters
  int ConfigIdent = -1;
  // The dialect item (collection 179) the statements are written for; not owned.
  TBaseDialect* BaseDialect = nullptr;
  TSQLExecuteEvent OnBeforeExecute, OnAfterExecute, OnExecuteStart;

  std::string GetSQLTypeName(TFieldType type) const;
  int GetSQLMaxSize(TFieldType type) const;
  std::string GetDatePartKind(int modifier) const;
  std::string GetDimFormat(int modifier) const;
  std::string NameCase(const std::string& name) const;
  // The type text of a field type, formatted with size when it holds "%d".
  std::string TypeText(TFieldType type, int size) const;

  // Connection.
  void InitConnectionData();
  int Connection() const { return connection_; }
  // BaseParams followed by ";name=value" per extra parameter. Never logged.
  std::string GetConnectionString() const;
  // Replaces the value of an extra parameter (name without regard to case)
  // or appends the pair.
  void SetConnectionParam(const std::string& name, const std::string& value);
  // Opens the connection and the table; with an empty name only connects
  // (a connection test).
  std::unique_ptr<TDataSet> OpenTable(const std::string& name);
  void StartTransaction();
  void CommitTransaction();
  void RollbackTransaction();

  // The value formatter's text, then the value substitutes (not for dates).
  std::string FormatQueryFieldValue(TFieldType type, const TVarRec& value) const;
  // Runs the text and answers whether the result has no records.
  bool IsQueryEmpty(const std::string& text);
  void DropDataBaseObject(int kind, const std::string& name) { intDropDataBaseObject(kind, name); }

  // The native errors of the last failed query (from the callbacks).
  const TSQLNativeErrors& NativeErrors() const { return nativeErrors_; }
  // The file of the last query log entry and its text.
  const std::string& LastLogFile() const { return lastLogFile_; }

  // The virtual operations, in slot order.
  virtual bool IsConnectionLostError(const std::exception& e) const;
  virtual std::unique_ptr<TDataSet> ExecuteQuerySync(int connection, const TSQLLines& sql, int flags,
                                                     const TSQLRunArgs& args);
  virtual std::unique_ptr<TDataSet> ExecuteQueryAsync(int connection, const TSQLLines& sql, int flags,
                                                      const TSQLRunArgs& args);
  virtual std::unique_ptr<TDataSet> DoExecuteQuery(int connection, const TSQLLines& sql, int flags,
                                                   const TSQLRunArgs& args, int tries);
  virtual std::string BuildCreateTableSQL(const std::string& table, const std::vector<std::string>& names,
                                          const std::vector<int>& sizes, const std::vector<TFieldType>& types);
  virtual bool AlterColumnSpecial(const TSQLTableDef& source, TDataSet& existing, TSQLLines& statements,
                                  const TSQLFieldDef& field, const TFieldDef& existingField);
  virtual void AlterTable(const TSQLTableDef& source, int flags);
  virtual std::unique_ptr<TDataSet> ExecuteSingleQuery(const TSQLLines& sql, int flags, const TSQLRunArgs& args);
  virtual std::unique_ptr<TDataSet> ExecuteScript(const std::string& text, int flags, const TSQLRunArgs& args);
  // flags: 1 alter an existing table, 4 only add missing columns.
  virtual std::unique_ptr<TDataSet> CreateTable(const TSQLTableDef& source, int flags);
  virtual void intDropDataBaseObject(int kind, const std::string& name);
  virtual std::unique_ptr<TDataSet> GetTableObject(const std::string& name);
  virtual void ClearTable(const std::string& name);
  // keyKind 1: primary key over columns; 2: foreign key, columns = column,
  // referenced table, referenced column.
  virtual void CreateKeys(const std::string& table, int keyKind, const std::vector<std::string>& columns);
  virtual int GetNativeErrorCount(TDataSet* dataSet);
  // 0 outside the native errors; 3 duplicate key, 2 statement ended, 1 other.
  virtual uint8_t ClassifyNativeError(TDataSet* dataSet, int index);
  virtual int ClearNativeErrors(TDataSet* dataSet);
  virtual bool DataBaseObjectExists(int kind, const std::string& name);
  // privilege: 0 ALTER ... 10 VIEW DEFINITION; action: 0 GRANT, 1 REVOKE, 2 DENY.
  virtual void GrantPrivilege(const std::string& grantee, int kind, const std::string& object, int privilege,
                              int action);
  virtual void SetRoleMember(int kind, const std::string& name, int memberKind, const std::string& member, bool add);
  virtual std::string AddNamePrefix(const std::string& name) const;
  virtual void PutFieldValue(std::vector<Variant>& values, const Variant& value, int index, TFieldType type) const;
  virtual int GetFieldNameSize() const;
  virtual int CreateLogin(const std::string& name, const std::string& password);
  virtual int CreateUser(const std::string& name, const std::string& login);
  virtual std::string QuoteName(const std::string& name, int options = 0) const;
  virtual std::unique_ptr<TDataSet> ExecuteSQLWithParams(const std::string& text, int flags, const TSQLRunArgs& args);
  virtual std::unique_ptr<TDataSet> ExecuteSQLWithProps(const std::string& text, int flags,
                                                        const std::vector<int>& props);
  virtual std::unique_ptr<TDataSet> ExecuteSQL(const std::string& text, int flags);
  virtual std::unique_ptr<TDataSet> OpenTableStructure(const std::string& name);
  // okView: args = column list (may be empty) then the SELECT lines;
  // okRole, okDatabase: no args. Answers 0.
  virtual int CreateDataBaseObject(int kind, const std::string& name, const std::vector<std::string>& args);
  virtual void MakeFieldNames(const std::vector<std::string>& source, std::vector<std::string>& dest);
  virtual std::vector<std::string> GetViewsByMask(const std::string& mask);
  virtual std::vector<std::string> GetDependentViews(const std::string& table);
  virtual void GetDependencies(const std::string& table, int kind, std::vector<std::string>& list);
  virtual bool ProcedureExists(const std::string& name);
  virtual uint8_t GetServerKind() const;
  virtual int GetSizeLimit() const;
  virtual bool FastDataCopy(TDataSet& dataSet);

  // The execution lock (see the header's first lines).
  void beginSQLExecuting();
  void endSQLExecuting();

  // The wait slice of the asynchronous worker for a time-out in seconds:
  // twice the time-out, never below 1,000 ms.
  static int AsyncWaitSlice(int timeOutSeconds);

 protected:
  // Writes the query to the query log when its kind (failed or not) is
  // taken; answers whether it was, with the file name ("N/A" when not).
  bool LogQueryText(const TSQLLines& sql, bool failed, std::string& fileName);
  // Runs a list of statements, each ended by a BatchDelim line, as one script.
  void RunLines(const TSQLLines& lines, int flags, const std::vector<int>& props = {});
  // The error 681 report for table with the exception being handled.
  [[noreturn]] void RaiseAlterError(const std::string& table, const std::exception& e);
  // The key columns and name of the table's primary key.
  void ReadPrimaryKey(const std::string& query, std::vector<std::string>& columns, std::string& name);

 private:
  friend class TSQLAsyncThread;
  std::unique_ptr<TDataSet> RunWithRetries(int connection, const TSQLLines& sql, int flags, const TSQLRunArgs& args,
                                           int tries);

  int connection_ = -1;
  bool connInitDone_ = false;
  TFieldType2SomeStr typeNames_;
  TDimModifier2DimFmt datePartKinds_, dimFormats_;
  std::array<int, kFieldTypeCount> maxSizes_;
  int queryCounter_ = 0;
  int currentQuery_ = 0;
  TSQLValueFormatter formatter_;
  std::unique_ptr<TSQLAsyncThread> asyncThread_;
  std::unique_ptr<tTaskCriticalSection> taskLock_;
  std::recursive_mutex threadLock_;
  int executionDepth_ = 0;
  uint8_t options_ = 0;
  std::vector<std::pair<std::string, std::string>> extraParams_;
  std::vector<std::pair<std::string, std::string>> substitutes_;
  std::string queryLoggingPath_;
  std::string lastLoggedText_, lastLogFile_;
  TSQLNativeErrors nativeErrors_;
};

// Writes "SQLDEBUG(hh:mm:ss):" + text as a level-1 line of the program log.
void WriteSQLDebug(const std::string& text);

}  // namespace vq

// The local database interface: the abstract driver every local database is
// reached through, the format registry that recognises files by their
// signature, aliases with their transaction managers, and the small value
// classes (configurations, row storages) that cross the interface.
// Safe for concurrent use: the registries are locked, and a driver holds an
// alias (a recursive lock) for one statement or one row read, during which
// the caller must not wait for other tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/base/dataset.h"
#include "localdb/base/dbvalue.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EVQDBIntfError, Exception);
VQ_DECLARE_EXCEPTION(ETransactionException, EVQDBIntfError);
VQ_DECLARE_EXCEPTION(EOtherTransactionExists, ETransactionException);
VQ_DECLARE_EXCEPTION(EVQDBIntfUnsupportedDbFormat, EVQDBIntfError);
VQ_DECLARE_EXCEPTION(EVQDBIntfCannotOpenDbFile, EVQDBIntfError);
// An operation a driver does not provide.
VQ_DECLARE_EXCEPTION(EVQDBAbstractError, EVQDBIntfError);

class TVQDBIntf;
using TVQDBIntfClass = const TVQDBIntf*;
class IDBTransactionManager;
using IDBTransactionManagerPtr = std::shared_ptr<IDBTransactionManager>;

// Statement and script texts are lists of lines; a statement is sent as its
// lines joined with CR LF.
std::string JoinSQLLines(const TStrings& lines);
// A one-statement list: the text split at its line breaks.
TStringList SQLLines(std::string_view text);

// One statement parameter in the lean form a save binds: a kind and a value,
// with text and blob bytes borrowed (they must outlive the call that binds
// them). No counted wrapper, no owned copy.
struct TdbParam {
  enum TKind : std::uint8_t { pkNull, pkInteger, pkInt64, pkFloat, pkText, pkBlob };
  TKind Kind = pkNull;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Bytes;

  static TdbParam Integer(std::int32_t v) { return {pkInteger, v, 0, {}}; }
  static TdbParam Int64(std::int64_t v) { return {pkInt64, v, 0, {}}; }
  static TdbParam Double(double v) { return {pkFloat, 0, v, {}}; }
  static TdbParam Text(std::string_view v) { return {pkText, 0, 0, v}; }
  static TdbParam Blob(std::string_view v) { return {pkBlob, 0, 0, v}; }
};

// The parameters as argument-list elements (texts as strings, blobs as blob
// values kept in keep).
TArrayOfConst ToArrayOfConst(std::span<const TdbParam> params, std::vector<IBlobValuePtr>& keep);

// What a driver needs to open a database. Immutable.
class IVQDatabaseConfig {
 public:
  virtual ~IVQDatabaseConfig() = default;
  virtual const std::string& FileName() const = 0;
  virtual const std::string& Password() const = 0;
  virtual std::int32_t Tag() const = 0;
  virtual const std::string& BaseName() const = 0;
};
using IVQDatabaseConfigPtr = std::shared_ptr<const IVQDatabaseConfig>;

class TVQDatabaseConfig : public IVQDatabaseConfig {
 public:
  TVQDatabaseConfig(std::string fileName, std::string password, std::string baseName, std::int32_t tag)
      : fileName_(std::move(fileName)), password_(std::move(password)), baseName_(std::move(baseName)), tag_(tag) {}
  const std::string& FileName() const override { return fileName_; }
  const std::string& Password() const override { return password_; }
  std::int32_t Tag() const override { return tag_; }
  const std::string& BaseName() const override { return baseName_; }

 private:
  std::string fileName_, password_, baseName_;
  std::int32_t tag_;
};

IVQDatabaseConfigPtr MakeDatabaseConfig(std::string fileName, std::string password, std::string baseName,
                                        std::int32_t tag);

// Query rows as arrays of values under named (upper-cased) columns.
class IVarRecStorage {
 public:
  virtual ~IVarRecStorage() = default;
  // Column name by index, empty outside the range.
  virtual std::string ColumnName(int index) const = 0;
  // Column index by name, case-insensitive; -1 when absent.
  virtual int ColumnIndex(const std::string& name) const = 0;
  // The row; an index outside 0..Count-1 raises ERangeError-like EVQDBIntfError.
  // The span stays valid until the next call of Row (one reader at a time).
  virtual std::span<const TVarRec> Row(int index) const = 0;
  virtual int Count() const = 0;
  // Appends a row of nil values and returns its index.
  virtual int AddRow() = 0;
  // Reserved; raises EAssertionFailed "not implemented".
  virtual void DeleteRow(int index) = 0;
  // Copies one element into a cell; indexes outside the ranges raise.
  virtual void SetValue(int row, int column, TVarRec value) = 0;
  // The same for the kinds a query result fills, without an element between.
  virtual void SetInteger(int row, int column, std::int32_t value) { SetValue(row, column, TVarRec(value)); }
  virtual void SetInt64(int row, int column, std::int64_t value) {
    SetValue(row, column, TVarRec(static_cast<long long>(value)));
  }
  virtual void SetFloat(int row, int column, double value) { SetValue(row, column, TVarRec(value)); }
  virtual void SetText(int row, int column, std::string value) { SetValue(row, column, TVarRec(std::move(value))); }
  // A text cell from bytes the caller keeps (the storage copies them).
  virtual void SetBytes(int row, int column, std::string_view value) { SetText(row, column, std::string(value)); }
  // The cell as a lean value when it is an integer, an Int64, a float or a
  // text (the text borrowed from the storage while it lives); false for any
  // other cell, which Row gives as an element. Indexes as for Row.
  virtual bool ReadCell(int, int, TdbParam&) const { return false; }
};
using IVarRecStoragePtr = std::shared_ptr<IVarRecStorage>;

IVarRecStoragePtr MakeVarRecStorage(const std::vector<std::string>& columnNames);

// One result row while the statement stands on it: its cells as a row store
// gives them. Texts are borrowed until the next row.
class IdbRowReader {
 public:
  // As IVarRecStorage::ReadCell; false for a cell of any other kind.
  virtual bool ReadCell(int column, TdbParam& value) const = 0;
  // The cell as an element (every kind).
  virtual TVarRec Element(int column) const = 0;

 protected:
  ~IdbRowReader() = default;
};

// Takes a query's rows one at a time as the statement steps them, so that no
// row is kept once it was used.
class IdbRowSink {
 public:
  // The result's column names, upper-cased as a row store keeps them; before any row.
  virtual void Columns(const std::vector<std::string>& names) = 0;
  // False stops the stepping: the rows not yet given then come back as a row store.
  virtual bool Row(const IdbRowReader& row) = 0;

 protected:
  ~IdbRowSink() = default;
};

// Receives row changes; receivers form a chain and each passes a
// notification on to its next receiver.
class IVQDBNotify {
 public:
  virtual ~IVQDBNotify() = default;
  virtual void SetNextNotify(std::shared_ptr<IVQDBNotify> next) = 0;
  // kind: 1 insert, 2 update, 3 delete.
  virtual void RowChanged(const std::string& tableName, int kind, const TArrayOfConst& keyValues,
                          const TStrings& keyNames) = 0;
};
using IVQDBNotifyPtr = std::shared_ptr<IVQDBNotify>;

// The version records of a database (the VERSION table).
class IDBVersionManager {
 public:
  virtual ~IDBVersionManager() = default;
  // (number, minimum compatible number) of a base name; 0 when there is no row.
  virtual void GetStructureVersion(const std::string& baseName, std::int32_t& number, std::int32_t& minCompatible) = 0;
  // Stores both numbers; raises EvqSQLLiteError when no row could be written.
  virtual void SetStructureVersion(const std::string& baseName, std::int32_t number, std::int32_t minCompatible) = 0;
  // The data version; 0 when there is no row or it is NULL.
  virtual std::int64_t ReadDataVersion(const std::string& baseName) = 0;
  // The GUID of the last data-version write; empty when none.
  virtual std::string ReadTransactionGUID(const std::string& baseName) = 0;
  // Stores the data version with a new GUID.
  virtual void WriteDataVersion(const std::string& baseName, std::int64_t version) = 0;
  // Makes the manager's queries run through another driver class and alias.
  virtual void Retarget(TVQDBIntfClass driver, const std::string& alias) = 0;
};
using IDBVersionManagerPtr = std::shared_ptr<IDBVersionManager>;

// The GUID of the data transaction under which changes are recorded now.
class IDBActualTransaction {
 public:
  virtual ~IDBActualTransaction() = default;
  virtual std::string ActualTransactionGUID() = 0;
};
using IDBActualTransactionPtr = std::shared_ptr<IDBActualTransaction>;

class IDBChecker {
 public:
  virtual ~IDBChecker() = default;
  // Runs the external check; the result code and its message.
  virtual int RunCheck(std::string& message) = 0;
  virtual void EnableCheck() = 0;
};
using IDBCheckerPtr = std::shared_ptr<IDBChecker>;

// Base of database copiers; the QDB and embedded drivers supply descendants.
class TVQDBCopier {
 public:
  virtual ~TVQDBCopier() = default;
  // Copies the source database into the target file; options (nullptr for
  // none) are the copier's own. False when the copy was not made.
  virtual bool copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
                    const std::string& targetPassword, const std::string& targetFile) = 0;
};
using TVQDBCopierFactory = std::function<std::unique_ptr<TVQDBCopier>()>;

// A driver class. Never instantiated by callers: each driver has exactly one
// immutable object (its class record), reached through its Class() accessor,
// and every operation is called on that object with an alias. State of open
// databases lives in the drivers' per-alias registries.
class TVQDBIntf {
 public:
  virtual ~TVQDBIntf() = default;
  static const TVQDBIntf& Class();
  virtual const char* ClassName() const { return "TVQDBIntf"; }
  // The class this one derives from; nullptr for the base.
  virtual TVQDBIntfClass ClassParent() const { return nullptr; }

  // --- Virtual class operations, in their fixed order ---
  // Runs one statement; the rows it changed.
  virtual int executeCommand(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const;
  // The same for a statement given as one joined text with lean parameters.
  // keyConflictIsNoChange: a statement refused by a primary-key or unique
  // constraint changes nothing and answers 0 instead of raising (an insert
  // then falls back to an update). The base converts and calls
  // executeCommand, which raises on a conflict.
  virtual int executeBoundCommand(const std::string& alias, const std::string& sql, std::span<const TdbParam> params,
                                  bool keyConflictIsNoChange) const;
  // Fills names with the statement's parameter names; their count.
  virtual int getQueryParamNames(const std::string& alias, const TStrings& sql, TStrings& names) const;
  virtual void openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const;
  // True when an open database of that alias was closed.
  virtual bool freeVQDataBase(const std::string& alias) const;
  // Creates the alias's transaction manager for this class, replacing any earlier one.
  virtual IDBTransactionManagerPtr registerTransactionManager(const std::string& alias) const;
  // True when the file starts with exactly these bytes; an open failure raises.
  virtual bool checkFileSignature(const std::string& fileName, const std::string& signature) const;
  virtual void InternalStartTransaction(const std::string& alias) const;
  virtual void InternalCommit(const std::string& alias) const;
  virtual void InternalRollback(const std::string& alias) const;
  virtual bool InternalIsInTransaction(const std::string& alias) const;
  virtual IVQDatabaseConfigPtr getDatabaseConfig(const std::string& alias) const;
  virtual void setDatabaseConfig(const std::string& alias, const IVQDatabaseConfigPtr& config) const;
  virtual bool isVQDBFormat(const std::string& fileName) const;
  virtual void createVQDataBase(const std::string& fileName, const std::string& password) const;
  virtual void createVQTable(const std::string& alias, const std::string& tableName, const TFieldDefs& defs) const;
  virtual void setTableIndexFields(const std::string& alias, TDataSet& dataSet, const TStrings& fieldNames) const;
  virtual void getTableIndex(const std::string& alias, TDataSet& dataSet, TStrings& fieldNames) const;
  // The number of problems found; 0 = sound.
  virtual int checkVQDataBase(const IVQDatabaseConfigPtr& config, const std::string& alias) const;
  // Fills info with name=value lines.
  virtual void vqDataBaseInfo(const std::string& alias, TStrings& info) const;
  virtual IDBVersionManagerPtr getVersionManager(const std::string& alias) const;
  virtual void backupDataBase(const std::string& alias, const std::string& targetFileName) const;
  virtual IDBActualTransactionPtr getActualTransaction(const std::string& alias) const;
  virtual IDBCheckerPtr getDataBaseChecker(const std::string& alias) const;
  // The result rows, nullptr for a statement without result columns.
  virtual std::unique_ptr<TDataSet> executeQuery(const std::string& alias, const TStrings& sql,
                                                 const TArrayOfConst& params) const;
  virtual IVarRecStoragePtr executeQueryToStorage(const std::string& alias, const TStrings& sql,
                                                  const TArrayOfConst& params) const;
  // The rows handed to sink while they are stepped, with the statement's
  // alias held for the whole read (the sink may run other statements on it,
  // but must not wait for other tasks). False for a statement without result
  // columns. When the sink stops, rest gets the rows not yet given, else null.
  virtual bool executeQueryRows(const std::string& alias, const TStrings& sql, const TArrayOfConst& params,
                                IdbRowSink& sink, IVarRecStoragePtr& rest) const;
  virtual int executeWrite(const std::string& alias, const TStrings& sql, const TArrayOfConst& params) const;
  // Fills names (cleared first) with the schema's table names.
  virtual void findTablesList(const std::string& alias, const std::string& schema, TStrings& names) const;
  virtual std::unique_ptr<TDataSet> getDataSet(const std::string& alias, const std::string& tableName) const;
  virtual bool findKey(const std::string& alias, TDataSet& dataSet, const TArrayOfConst& keyValues) const;
  // True when this class is cls or descends from it.
  virtual bool isDriverKindOf(TVQDBIntfClass cls) const;
  virtual void setDBNotify(const std::string& alias, const IVQDBNotifyPtr& receiver) const;
  virtual void setReadOnly(const std::string& alias, bool readOnly) const;
  // Marks the alias's database as kept by DB synchronisation: its changes
  // come from applied journals, so the driver stops recording them as the
  // station's own transactions. Drivers without such records ignore it.
  virtual void setSyncMode(const std::string& alias, bool on) const;

  // --- Class operations besides the virtual ones ---
  static void registerDBIntfClass(const std::string& formatName, TVQDBIntfClass driver);
  static void registerDBCopierClass(TVQDBIntfClass source, TVQDBIntfClass target, TVQDBCopierFactory copier);
  // The copier registered for source->target, empty when none.
  static TVQDBCopierFactory findDBCopierClass(TVQDBIntfClass source, TVQDBIntfClass target);
  // The registered formats in registration order.
  static std::vector<std::pair<std::string, TVQDBIntfClass>> registeredFormats();
  // The first registered class that recognises the file; raises
  // EVQDBIntfUnsupportedDbFormat when none does.
  static TVQDBIntfClass findVQDBFormat(const std::string& fileName);
  // Registers the alias's manager and opens the file; an open failure raises
  // EVQDBIntfCannotOpenDbFile with the driver's message.
  void OpenDBAlias(const std::string& fileName, const std::string& password, const std::string& alias) const;
  bool CloseDBAlias(const std::string& alias) const;
  // The data version of a database file, -1 when it cannot be read.
  std::int64_t GetDatabaseVersionByFile(const IVQDatabaseConfigPtr& config) const;
  // Runs the script in batches separated by "GO" lines; the last batch's result, -1 when none ran.
  int executeScript(const std::string& alias, const TStrings& script, const TArrayOfConst& params) const;

  // The statement operations for a statement given as one text (see SQLLines).
  int executeCommand(const std::string& alias, std::string_view sql, const TArrayOfConst& params) const {
    return executeCommand(alias, SQLLines(sql), params);
  }
  int getQueryParamNames(const std::string& alias, std::string_view sql, TStrings& names) const {
    return getQueryParamNames(alias, SQLLines(sql), names);
  }
  std::unique_ptr<TDataSet> executeQuery(const std::string& alias, std::string_view sql,
                                         const TArrayOfConst& params) const {
    return executeQuery(alias, SQLLines(sql), params);
  }
  IVarRecStoragePtr executeQueryToStorage(const std::string& alias, std::string_view sql,
                                          const TArrayOfConst& params) const {
    return executeQueryToStorage(alias, SQLLines(sql), params);
  }
  int executeWrite(const std::string& alias, std::string_view sql, const TArrayOfConst& params) const {
    return executeWrite(alias, SQLLines(sql), params);
  }
  // The alias's manager; raises when there is none or it belongs to another class.
  IDBTransactionManagerPtr getTransactionManager(const std::string& alias) const;
  static void unregisterTransactionManager(const std::string& alias);
  static void queryParamToParamsCollection(const TArrayOfConst& params, TParams& target);

 protected:
  TVQDBIntf() = default;
  [[noreturn]] void Abstract(const char* operation) const;
};

}  // namespace vq

// The SQL callbacks through which the reporting layer reaches external
// reporting databases: numbered connections, statements with named
// parameters, transactions and the provider's native error numbers. One
// process-wide implementation is installed; the ODBC one lives in odbcsql.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

class TDataSet;
class Variant;
enum class TFieldType : int;

enum class TSQLConnConfigData { cdFreeParams = 0, cdDisconnect = 1 };
using TSQLNativeErrors = std::vector<int>;

// Flags of a statement run, as the reporting layer passes them.
enum : int {
  efPrepare = 1,             // open, fetch at most one record
  efExec = 2,                // run without a result set
  efFree = 4,                // free the query when the run ends
  efTypesFromComments = 32,  // with prepare: "--param name type" comments type untyped parameters
  efNoRecords = 64,          // with efExec: the provider returns no records
  efNoParamScan = 128,       // the statement is passed without scanning for ":name"
};

// Raised by the callbacks when the link to the server is gone (the server
// ended the session or the network failed); a caller may reopen and retry.
VQ_DECLARE_EXCEPTION(ESQLConnectionLost, Exception);

// Native error number the callbacks report for a unique-key violation,
// whatever the server's own code.
inline constexpr int kSQLDuplicateKeyError = 2627;

// The statement with every password literal (after PASSWORD, PASSWORD = or
// IDENTIFIED BY, in any case) shown as '******' in its own quotes, so log
// lines and error texts never carry the secret.
std::string MaskSQLSecrets(const std::string& statement);

// Parameters of a run: names, values and (optionally) data types, by position.
struct TSQLParams {
  std::vector<std::string> Names;
  std::vector<Variant> Values;
  std::vector<TFieldType> Types;
  TSQLParams();
  ~TSQLParams();
};

class ISQLCallbacks {
 public:
  virtual ~ISQLCallbacks() = default;
  // Opens a connection; answers its index. The string is never logged.
  virtual int OpenConnection(const std::string& connectionString) = 0;
  virtual void SQLConfConnection(int index, TSQLConnConfigData kind) = 0;
  // An open table of that name, or nullptr (after checking the index) for an empty name.
  virtual std::unique_ptr<TDataSet> GetTable(int index, const std::string& name) = 0;
  // query: a query made here earlier, or empty (then one is made and handed
  // back, and freed again with efFree). options[0], when given, is the time-out in seconds.
  virtual void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int index, const TSQLParams* params,
                               const std::vector<int>& options, int flags, const std::string& statement) = 0;
  virtual int BeginTrans(int index) = 0;
  virtual void CommitTrans(int index) = 0;
  virtual void RollbackTrans(int index) = 0;
  // The native error numbers of the data set's connection when it is a query
  // made here, else of the index; answers their count.
  virtual int GetNativeErrors(int index, TDataSet* dataSet, TSQLNativeErrors& errors) = 0;
  virtual void ClearNativeErrors(int index, TDataSet* dataSet) = 0;
  virtual int DebugLevelUp() = 0;
  virtual int DebugLevelDown() = 0;
};

// The process-wide callbacks (the ODBC interface unless replaced).
ISQLCallbacks& SQLCallbacks();
void SetSQLCallbacks(std::shared_ptr<ISQLCallbacks> callbacks);
// Wraps the ODBC callbacks the process makes with its configured drivers
// (made anew after a change of drivers), for example to route other
// providers elsewhere.
using TSQLCallbacksDecorator = std::function<std::shared_ptr<ISQLCallbacks>(std::shared_ptr<ISQLCallbacks>)>;
void SetSQLCallbacksDecorator(TSQLCallbacksDecorator decorator);
bool SQLCallbacksDecorated();

}  // namespace vq

// The SQL callbacks over ODBC (unixODBC): connection strings in the form
// callers build are mapped to ODBC keywords, ":name" parameters to markers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "localdb/base/dataset.h"
#include "localdb/base/sqlcallbacks.h"

namespace vq {

class TCustomIniFile;

// Provider name (case-insensitive) to ODBC driver name.
using TOdbcProviderDrivers = std::map<std::string, std::string>;

// "Data Source", "Initial Catalog", "User ID", "Password" and "Provider" (to the
// driver the map gives it) become SERVER, DATABASE, UID, PWD and DRIVER; other
// pairs pass as they are. A string with DRIVER, DSN or FILEDSN is already ODBC and passes unchanged.
std::string MapConnectionString(const std::string& connectionString, const TOdbcProviderDrivers& drivers);

// The statement with each ":name" outside quotes, dollar-quoted bodies and
// comments replaced by "?", and the names in marker order ("::" casts are
// left alone).
struct TScannedStatement {
  std::string Sql;
  std::vector<std::string> Names;
};
TScannedStatement ScanNamedParams(const std::string& statement);

// The type a "--param name type" comment gives the parameter: the first such
// comment, the text up to the next carriage return or line feed; ftUnknown
// when there is none or no line end follows.
TFieldType TypeFromParamComment(const std::string& statement, const std::string& name);

// A query made by the ODBC callbacks: the fetched rows, its parameters and the
// index of its connection.
class TOdbcQuery : public TDataSet {
 public:
  explicit TOdbcQuery(int connection) : connection_(connection) {}
  int Connection() const { return connection_; }
  std::string& SQL() { return sql_; }
  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name);
  bool ScanParams = true;
  int CommandTimeout = 30;
  // Asks the driver for a keyset cursor, which drivers keep on the server
  // rather than sending the whole result at once (tables opened by name).
  bool ServerCursor = false;

 private:
  int connection_;
  std::string sql_;
  TParams params_;
};

// The drivers the process's callbacks start with: PostgreSQL, and the two MS
// SQL providers through FreeTDS.
TOdbcProviderDrivers DefaultOdbcProviderDrivers();
// The defaults overlaid by the pairs of the ini's "ODBCDrivers" section
// (provider=driver; an empty driver drops that provider).
TOdbcProviderDrivers ReadOdbcProviderDrivers(const TCustomIniFile& ini);
// The drivers the process's callbacks use from now on; callbacks made with
// the earlier drivers (and their connections) are dropped. For start-up.
void SetOdbcProviderDrivers(TOdbcProviderDrivers drivers);

using TSQLTrace = std::function<void(const std::string&)>;
// trace gets the trace lines (the SQL debug log when empty).
std::shared_ptr<ISQLCallbacks> MakeOdbcSQLInterface(TOdbcProviderDrivers drivers, TSQLTrace trace = {});

}  // namespace vq

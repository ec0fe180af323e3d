// A back end of the SQL callbacks over the Firebird client library (there is
// no Firebird ODBC driver here), and the callbacks that route a connection
// to it by "Provider=Firebird" and every other one to the ODBC interface.
// Connection strings: "Data Source" is the database (a file path opens the
// embedded engine), "User ID" and "Password" the login. Safe for
// concurrent use; each connection is serialised by its own lock.
#pragma once

#include <memory>
#include <string>

#include "localdb/base/sqlcallbacks.h"

namespace vq {

std::shared_ptr<ISQLCallbacks> MakeFirebirdSQLInterface();
// Connections whose provider is "Firebird" go to firebird, the others to other.
std::shared_ptr<ISQLCallbacks> MakeRoutingSQLInterface(std::shared_ptr<ISQLCallbacks> other,
                                                       std::shared_ptr<ISQLCallbacks> firebird);
// Creates an empty UTF-8 database file (embedded engine, user SYSDBA).
void CreateFirebirdDatabase(const std::string& path);

}  // namespace vq

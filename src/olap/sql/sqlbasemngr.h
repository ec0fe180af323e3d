// The driver manager: creates the driver an external base configuration
// (collection 147) names, by class name, and copies the configuration's
// settings and the query-log settings into it. Drivers register by name.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "olap/sql/sqlsupp.h"
#include "rtl/hook.h"

namespace vq {

using TSQLDriverFactory = std::function<std::unique_ptr<TVQ7dbSQL>()>;
// Registers (or replaces) the driver class of that name.
void RegisterSQLDriverClass(const std::string& name, TSQLDriverFactory factory);
// A driver of the class of that name (case-insensitive); TVQ7dbSQL for an
// unknown one. The built-in drivers are registered on first use.
std::unique_ptr<TVQ7dbSQL> CreateSQLDriver(const std::string& className);

// Installs the program's SQL callbacks: Firebird connections through the
// client library, every other one through ODBC. Called by the program's
// start-up before the first driver connects.
void InitSQLDrivers();

// The folder the query-log folder "SQLDebug" is made in: the program's data
// folder (by default the folder of the program file).
std::string DefaultSQLDataFolder();
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::string()> SQLDataFolderHook{&DefaultSQLDataFolder};

// A new driver for configuration configIdent, owned by the caller: its class
// from AnyDBSQLClass along BasedOnConf, BaseParams from baseParams or the
// configuration, the settings and inherited texts, the hook that keeps
// asynchronous queries off while the task kernel is in no-switch mode, the
// query log from system parameter 197 into "SQLDebug", and the root
// configuration's ident. Raises when the configuration is missing.
std::unique_ptr<TVQ7dbSQL> CreateSQLBase(int configIdent, const std::string& baseParams = {});

}  // namespace vq

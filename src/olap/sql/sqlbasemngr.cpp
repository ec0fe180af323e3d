#include "olap/sql/sqlbasemngr.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "domain/olap/extbases.h"
#include "domain/settings/parameters.h"
#include "kernel/taskkernel.h"
#include "localdb/base/odbcsql.h"
#include "olap/sql/dialects.h"
#include "olap/sql/fbsql.h"
#include "olap/sql/mssqldriver.h"
#include "olap/sql/pgdriver.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

constexpr int32_t kQueryLoggingParameter = 197;

struct TDriverRegistry {
  std::mutex lock;
  std::map<std::string, TSQLDriverFactory> factories;  // upper-cased names
  bool builtInsDone = false;
};

TDriverRegistry& Registry() {
  static TDriverRegistry registry;
  return registry;
}

void RegisterBuiltIns(TDriverRegistry& r) {
  if (r.builtInsDone) return;
  r.builtInsDone = true;
  r.factories.emplace("TVQ7DBSQL", [] { return std::make_unique<TVQ7dbSQL>(); });
  r.factories.emplace("TVQ7DBPOSTGRES", [] { return std::make_unique<TVQ7dbPostgres>(); });
  r.factories.emplace("TVQ7DBMSSQLSERVER", [] { return std::make_unique<TVQ7dbMSSQLServer>(); });
  r.factories.emplace("TVQ7DBORACLESERVER", [] { return std::make_unique<TVQ7dbOracleServer>(); });
  r.factories.emplace("TVQ7DBFIREBIRDSERVER", [] { return std::make_unique<TVQ7dbFirebirdServer>(); });
  r.factories.emplace("TVQ7DBJETDBFSERVER", [] { return std::make_unique<TVQ7dbJetDBFServer>(); });
}

}  // namespace

void RegisterSQLDriverClass(const std::string& name, TSQLDriverFactory factory) {
  TDriverRegistry& r = Registry();
  std::lock_guard g(r.lock);
  RegisterBuiltIns(r);
  r.factories[UpperCase(name)] = std::move(factory);
}

std::unique_ptr<TVQ7dbSQL> CreateSQLDriver(const std::string& className) {
  TSQLDriverFactory factory;
  {
    TDriverRegistry& r = Registry();
    std::lock_guard g(r.lock);
    RegisterBuiltIns(r);
    auto at = r.factories.find(UpperCase(className));
    if (at != r.factories.end()) factory = at->second;
  }
  return factory ? factory() : std::make_unique<TVQ7dbSQL>();
}

void InitSQLDrivers() {
  // Firebird goes to its client library; the others through ODBC with the drivers configured at login.
  SetSQLCallbacksDecorator([](std::shared_ptr<ISQLCallbacks> odbc) {
    return MakeRoutingSQLInterface(std::move(odbc), MakeFirebirdSQLInterface());
  });
}

std::string DefaultSQLDataFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::unique_ptr<TVQ7dbSQL> CreateSQLBase(int configIdent, const std::string& baseParams) {
  auto* config = dynamic_cast<TExtBaseConfig*>(FindItemByRefNo(kExtBaseConfigsRefNo, configIdent, true));
  if (!config) throw ESQLSuppException("No external base configuration " + std::to_string(configIdent));
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLDriver(config->GetAnyText(ebtDBSQLClass));
  db->BaseParams = baseParams.empty() ? config->FBaseParams.Value() : baseParams;
  db->FieldNameSZ = config->FFieldNameSZ;
  db->SQLTimeout = config->FSQLTimeout;
  db->SetOption(0, config->FUpcaseNames);
  db->SetOption(1, config->FForbidInt64);
  db->SetOption(2, config->FUseAsyncSQL);
  db->QualifierCH = config->FQualifierCH;
  db->FastDataCopySize = config->FFastCopyDataSize;
  db->BCPPath = config->FBCPPath;
  db->SetSQLMaxSizes(config->GetAnyText(ebtSQLMaxSizes));
  db->SetSQLTypeMap(config->GetAnyText(ebtSQLTypeMap));
  db->SetSQLDatePartKind(config->GetAnyText(ebtSQLDatePartKind));
  db->SetSQLValueMap(config->GetAnyText(ebtSQLValueMap));
  db->SQLRefDBScript = config->GetAnyText(ebtSQLRefDBScript);
  db->SQLLogDBScript = config->GetAnyText(ebtSQLLogDBScript);
  db->SQLDBScript = config->GetAnyText(ebtSQLDBScript);
  db->BatchDelim = config->GetAnyText(ebtBatchDelim);
  db->SQLConnInit = config->GetAnyText(ebtSQLConnInit);
  db->ExportLowImportDataExe = config->GetAnyText(ebtLowImportData).substr(0, 100);
  // A query begun in no-switch mode must not hand the baton to the worker.
  db->OnBeforeExecute = [](TVQ7dbSQL& sender, int, const TSQLLines&, int) { sender.SetOption(3, GetNoSwitchMode()); };
  int logging = GetParameterShortValue(kQueryLoggingParameter, 0);
  db->QueryLoggingType = logging == 1   ? TQueryLoggingType::ltAll
                         : logging == 2 ? TQueryLoggingType::ltErroneous
                                        : TQueryLoggingType::ltNone;
  std::filesystem::path folder = std::filesystem::path(SQLDataFolderHook()) / "SQLDebug";
  if (db->QueryLoggingType != TQueryLoggingType::ltNone) db->SetQueryLoggingPath(folder.string());
  db->ConfigIdent = config->GetRoot()->GetIdent();
  return db;
}

}  // namespace vq

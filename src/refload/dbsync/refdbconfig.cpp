#include "refload/dbsync/refdbconfig.h"

#include <strings.h>
#include <filesystem>
#include <memory>

#include "core/data/resources.h"
#include "core/system/errors.h"
#include "refload/dbsync/dbsyncerrors.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/streams.h"

namespace vq {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

IVQDatabaseConfigPtr TvqRefDatabaseConfig::ReadRefConfigFromIni(const TCustomIniFile& ini, const std::string& section,
                                                                const std::string& fallbackSection,
                                                                const IVQDatabaseConfigPtr& defaults) {
  if (!defaults) throw Exception("TvqRefDatabaseConfig.ReadRefConfigFromIni: No default config");
  std::string file = defaults->FileName();
  if (!fallbackSection.empty()) file = ini.ReadString(fallbackSection, "QDBFILE", file);
  file = ini.ReadString(section, "QDBFILE", file);
  file = std::filesystem::absolute(file).lexically_normal().string();
  if (EndsWithNoCase(defaults->FileName(), ".qdb.SQLite") && EndsWithNoCase(file, ".qdb")) file += ".SQLite";
  // A program built for one chain carries its check library's name; the ini
  // cannot change it then.
  std::string library;
  TStringStream fixed("");
  if (LoadResourceToStream(HInstance, RT_RCDATA, "VQ7FIXEDCHECKDATABASEDLL", fixed) && !fixed.DataString().empty()) {
    library = fixed.DataString();
    ProcessErrorMsg(33, "External Check Library Name: " + library + ". Loaded from resources.");
    return std::make_shared<TvqRefDatabaseConfig>(file, defaults->Password(), defaults->BaseName(), defaults->Tag(),
                                                  library);
  }
  if (!fallbackSection.empty()) library = ini.ReadString(fallbackSection, "ExternalCheckLib", "");
  library = ini.ReadString(section, "ExternalCheckLib", library);
  if (!library.empty()) ProcessErrorMsg(33, "External Check Library Name: " + library + ". Loaded from ini.");
  return std::make_shared<TvqRefDatabaseConfig>(file, defaults->Password(), defaults->BaseName(), defaults->Tag(),
                                                library);
}

void CheckRefsDataVersion(const TVQDBIntf& driver, const std::string& file, const std::string& password,
                          const std::string& alias, const std::string& serverName, bool syncMode) {
  driver.OpenDBAlias(file, password, alias);
  driver.setSyncMode(alias, syncMode);
  std::int32_t number = 0, minCompatible = 0;
  driver.getVersionManager(alias)->GetStructureVersion(kRefsBaseName, number, minCompatible);
  if (number < kRefsStructureVersion)
    ProcessErrorDescr(eCannotContinue, {"InitBase", serverName,
                                        Format("Database \"%s\" have structure version %d, but server needs %d",
                                               {file, number, kRefsStructureVersion})});
  if (IDBCheckerPtr checker = driver.getDataBaseChecker(alias)) checker->EnableCheck();
}

}  // namespace vq

// The reference database's configuration read from the manager's ini (which
// file, which external check library) and the check that an existing
// reference database has the structure the server requires.
#pragma once

#include <cstdint>
#include <string>

#include "localdb/base/dbintf.h"
#include "localdb/sqlite/dbchecklib.h"

namespace vq {

class TCustomIniFile;

// Structure versions the login works with.
inline constexpr std::int32_t kRefsStructureVersion = 765000081;
inline constexpr std::int32_t kLocalDbStructureVersion = 806050010;
// The reference database's row in its VERSION table: the structure version
// and the data version with its transaction GUID, which the server's
// journals move and a station's copy checks. The server, its backups and
// every station keep this one row, so a backup installed on a station is
// checked under the same name the journals then advance.
inline constexpr const char* kRefsBaseName = "refsdata.qdb";

class TvqRefDatabaseConfig final : public TVQDatabaseConfig, public IDBCheckLibConfig {
 public:
  TvqRefDatabaseConfig(std::string fileName, std::string password, std::string baseName, std::int32_t structure,
                       std::string checkLibrary)
      : TVQDatabaseConfig(std::move(fileName), std::move(password), std::move(baseName), structure),
        checkLibrary_(std::move(checkLibrary)) {}
  std::string CheckLibraryName() const override { return checkLibrary_; }

  // QDBFILE and ExternalCheckLib from section (the fallback section first
  // when given); the rest from defaults. Raises without defaults.
  static IVQDatabaseConfigPtr ReadRefConfigFromIni(const TCustomIniFile& ini, const std::string& section,
                                                   const std::string& fallbackSection,
                                                   const IVQDatabaseConfigPtr& defaults);

 private:
  std::string checkLibrary_;
};

// Opens file under alias (left open) in the given synchronisation mode
// (on: DB synchronisation keeps it) and raises 2042 with "InitBase" when the
// structure it records under kRefsBaseName is below the references'; then
// switches the external check on for the alias.
void CheckRefsDataVersion(const TVQDBIntf& driver, const std::string& file, const std::string& password,
                          const std::string& alias, const std::string& serverName, bool syncMode);

}  // namespace vq

#include "refload/dbsync/dbsyncbackup.h"

#include <filesystem>
#include <system_error>
#include <typeinfo>

#include "core/errors.h"
#include "localdb/dbintf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

tErrorDescr eBackupFailed{2039, 0, 0, 0, 1, 0, "Exception %s(%s) on backup"};

constexpr const char* kCheckAlias = "tempbackupdb";

void RemoveWithCompanions(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
}

}  // namespace

bool DBSyncBackupDue(std::int64_t journalBytesSinceBackup, std::int64_t lastBackupSize, std::int32_t sizeMultiplier,
                     std::int64_t currentVersion, std::int64_t lastBackupVersion, std::int32_t versionsDelta,
                     bool atStart) {
  if (atStart && lastBackupVersion <= 0) return true;
  if (journalBytesSinceBackup > lastBackupSize * sizeMultiplier / 100) return true;
  return currentVersion - lastBackupVersion > versionsDelta;
}

std::int64_t MakeDBSyncBackup(const TVQDBIntf& driver, const std::string& alias, const std::string& baseName,
                              const std::string& workFolder, IDBSyncSimpleStorage& backups) {
  const std::string tmp = DBSyncPathWithDelimiter(workFolder) + "backup.tmp";
  try {
    std::filesystem::create_directories(DBSyncPathWithDelimiter(workFolder));
    RemoveWithCompanions(tmp);
    driver.backupDataBase(alias, tmp);
    std::int64_t version = -1;
    {
      driver.OpenDBAlias(tmp, "", kCheckAlias);
      bool open = true;
      ScopeExit close([&] {
        if (open) driver.CloseDBAlias(kCheckAlias);
      });
      auto check = driver.executeQuery(kCheckAlias, "PRAGMA integrity_check", {});
      std::string verdict;
      if (check && !check->IsEmpty()) {
        check->First();
        verdict = check->Fields(0).AsString();
      }
      if (verdict != "ok") {
        driver.CloseDBAlias(kCheckAlias);
        open = false;
        RemoveWithCompanions(tmp + ".bad");
        std::filesystem::rename(tmp, tmp + ".bad");
        throw EDBSyncStorageError("Malformed backup created: renamed to " + tmp + ".bad");
      }
      auto rows = driver.executeQuery(
          kCheckAlias, SQLLines("SELECT [DataVersion] FROM [VERSION] WHERE [QDBNAME] = ? COLLATE NOCASE"), {baseName});
      if (rows && !rows->IsEmpty()) {
        rows->First();
        version = rows->Fields(0).AsLargeInt();
      }
    }
    if (version < 0) throw EDBSyncStorageError("The backup holds no data version of " + baseName);
    {
      TFileStream in(tmp, fmOpenRead | fmShareDenyWrite);
      backups.PutFile(in, version);
    }
    RemoveWithCompanions(tmp);
    return version;
  } catch (const std::exception& e) {
    ProcessErrorDescr(eBackupFailed, {TVarRec(std::string(typeid(e).name())), TVarRec(std::string(e.what()))});
    throw;
  }
}

}  // namespace vq

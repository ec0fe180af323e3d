// Backups of a synchronised database in its outgoing backup storage: a copy
// of the live database, checked before it is named after the data version
// it holds, so followers can start from it and then apply the journals.
#pragma once

#include <cstdint>
#include <string>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class TVQDBIntf;

// Whether a fresh backup is due: more journal bytes since the last backup
// than sizeMultiplier percent of its size, or more than versionsDelta
// versions after it; at start also when there is no backup yet.
bool DBSyncBackupDue(std::int64_t journalBytesSinceBackup, std::int64_t lastBackupSize, std::int32_t sizeMultiplier,
                     std::int64_t currentVersion, std::int64_t lastBackupVersion, std::int32_t versionsDelta,
                     bool atStart);

// Copies the alias's database into workFolder + "backup.tmp", checks its
// integrity (a damaged copy is renamed to "backup.tmp.bad" and 2039 is
// raised), reads its data version under baseName and hands the copy to
// backups under that version. Returns the version. The copy's "-wal" and
// "-shm" files never travel: the copy is complete without them.
std::int64_t MakeDBSyncBackup(const TVQDBIntf& driver, const std::string& alias, const std::string& baseName,
                              const std::string& workFolder, IDBSyncSimpleStorage& backups);

}  // namespace vq

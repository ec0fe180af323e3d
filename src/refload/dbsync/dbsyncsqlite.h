// Journals kept as rows of one SQLite table per alias instead of files: each
// storage (incoming, bad, outgoing) is a flag column of the shared table, so
// a move between two of them is one UPDATE. All storages of an alias share
// one connection; every operation runs alone under its lock, so the storages
// are safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

// The storage of flag column flagColumn in the SQLite file of alias (the file
// is opened by the alias's first storage; later ones share it). grouped
// presents files in groups of 1,000 versions. fileNameFormat formats a
// version into a name (e.g. "%.19d.dat"). A column name that is not a plain
// identifier raises EDBSyncSQLiteError.
IDBSyncSimpleStoragePtr CreateSQLiteStorage(const std::string& alias, const std::string& fileName,
                                            const std::string& flagColumn, const std::string& fileNameFormat,
                                            bool grouped);

// Closes every storage database nobody holds any more (program end, tests).
void ReleaseDBSyncStorageDatabases();

// The file runs in WAL with synchronous=NORMAL; set, it runs with
// synchronous=OFF and the rollback journal in memory, faster and unsafe on
// a crash. Read when a database is opened.
void SetDBSyncStorageFastPragmas(bool fast);

}  // namespace vq

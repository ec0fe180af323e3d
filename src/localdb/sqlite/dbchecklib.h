// The external check-database library: a shared library of the system that
// verifies an open SQLite database beyond SQLite's own check. Its bare file
// name comes from the database's configuration and it is loaded only from
// the program's library folders (SetLibraryFolders), once per process.
#pragma once

#include <string>

#include "localdb/base/dbintf.h"

struct sqlite3;

namespace vq {

// A database configuration that names a check library (the reference
// database's, from the ini key "ExternalCheckLib").
class IDBCheckLibConfig {
 public:
  virtual ~IDBCheckLibConfig() = default;
  virtual std::string CheckLibraryName() const = 0;
};

// The entry the library exports: 0 when the database is sound.
using TCheckDatabaseByHandle = int (*)(sqlite3* db, const char* options, int* index, const char** message,
                                       const char** sql);

// Loads the library (a bare file name) from the library folders; false when
// no folder has it or it lacks the entry.
bool LoadCheckLibrary(const std::string& fileName);
bool CheckLibraryLoaded();
// Unloads it (tests).
void UnloadCheckLibrary();

// The check of one connection: 0 with an empty message when not enabled or
// no library is configured; "No error" when the library answers 0; other
// answers raise the error protocol's exception (353), as does a library that
// cannot be loaded (657).
int RunExternalDatabaseCheck(const IVQDatabaseConfigPtr& config, sqlite3* db, bool enabled, std::string& message);

}  // namespace vq

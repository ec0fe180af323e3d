// The seven storages of a synchronised alias (incoming and outgoing journals
// and backups, bad journals, their archive, the filter file), built from the
// configuration: folders of files, or with JournalInDB the journal storages
// as columns of one SQLite file. Safe for concurrent use.
#pragma once

#include <memory>
#include <string>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class IDBSyncConf;

class IDBSyncStorages {
 public:
  virtual ~IDBSyncStorages() = default;
  // Each is null when its side is not configured.
  virtual IDBSyncSimpleStoragePtr GetIncomingJournals() const = 0;
  virtual IDBSyncSimpleStoragePtr GetOutgoingJournals() const = 0;
  virtual IDBSyncSimpleStoragePtr GetIncomingBackups() const = 0;
  virtual IDBSyncSimpleStoragePtr GetOutgoingBackups() const = 0;
  virtual IDBSyncSimpleStoragePtr GetBadJournals() const = 0;
  virtual IDBSyncSimpleStoragePtr GetBadJournalArchive() const = 0;
  virtual IDBSyncSimpleStoragePtr GetFilter() const = 0;
  // Deletes every item of every storage.
  virtual void ClearAll() = 0;
  virtual void ResetAll() = 0;
};
using IDBSyncStoragesPtr = std::shared_ptr<IDBSyncStorages>;

IDBSyncStoragesPtr CreateDBSyncStorages(const std::string& alias, IDBSyncConf& conf);

// The SQLite file of an alias's journal storages; empty when there is none
// (no output path, and no input path with RemoveProcessed).
std::string DBSyncStorageFileName(const std::string& alias, IDBSyncConf& conf);

}  // namespace vq

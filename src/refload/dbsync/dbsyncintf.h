// Declarations every part of DB synchronisation shares: its exception classes,
// the stored-file record and the storage interface that folder and SQLite
// storages implement, so callers never depend on where a journal lies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vq {

class TStream;

VQ_DECLARE_EXCEPTION(EDBSyncStorageError, Exception);
VQ_DECLARE_EXCEPTION(EDBSyncSQLiteError, EDBSyncStorageError);
VQ_DECLARE_EXCEPTION(EDBSyncApplierError, Exception);
VQ_DECLARE_EXCEPTION(EDBSyncDowloaderError, Exception);
VQ_DECLARE_EXCEPTION(ENoConnection, Exception);
// Raised by the folder storages.
VQ_DECLARE_EXCEPTION(EDBSyncFilesError, Exception);

// One stored item: a file, or a thousand-subfolder (Version is then the first
// version it can hold, Size 0 and FileDate unset).
struct TDBSyncFileInfo {
  std::int64_t Version = 0;
  std::int64_t Size = 0;
  bool IsFolder = false;
  TDateTime FileDate{};
  std::string Name;
};
using TDBSyncFileInfoArray = std::vector<TDBSyncFileInfo>;

// A set of files keyed by version. The downloader, the applier and the backup
// manager use one storage from their own threads: every implementation is safe
// for concurrent use.
class IDBSyncSimpleStorage {
 public:
  virtual ~IDBSyncSimpleStorage() = default;

  virtual bool FileExists(std::int64_t version) = 0;
  // A stream reading the item from its start; the caller owns it.
  virtual std::unique_ptr<TStream> OpenFile(std::int64_t version) = 0;
  // Stores the whole stream (from its start) as the item; the item appears
  // only when complete.
  virtual void PutFile(TStream& stream, std::int64_t version) = 0;
  // Raises when the item is not stored.
  virtual void DeleteFile(std::int64_t version) = 0;
  // Deletes every item from 0 up to version.
  virtual void DeleteUpTo(std::int64_t version) = 0;
  // Items with versions in [fromVersion, toVersion], by ascending version.
  virtual TDBSyncFileInfoArray CreateFileList(std::int64_t fromVersion, std::int64_t toVersion) = 0;
  // The thousand-subfolders (groups), by ascending version.
  virtual TDBSyncFileInfoArray GetDirInfos() = 0;
  virtual std::int64_t GetSizeOfFile(std::int64_t version) = 0;
  // The greatest stored version; -1 when there is none.
  virtual std::int64_t LastTransactionVersionInFileNames() = 0;
  // Takes the item over from source, which no longer holds it afterwards.
  virtual void MoveFrom(IDBSyncSimpleStorage& source, std::int64_t version) = 0;
  virtual void CopyFrom(IDBSyncSimpleStorage& source, std::int64_t version) = 0;
  // Whether both storages hold the same bytes for the item.
  virtual bool IsEqual(IDBSyncSimpleStorage& other, std::int64_t version) = 0;
  // The item's full name for messages (a path for folder storages).
  virtual std::string GetExternalFileName(std::int64_t version) = 0;
  // Forgets which folders were created.
  virtual void Reset() = 0;
};
using IDBSyncSimpleStoragePtr = std::shared_ptr<IDBSyncSimpleStorage>;

// Offered by storages whose items are plain files.
class IDBSyncFilePath {
 public:
  virtual ~IDBSyncFilePath() = default;
  virtual std::string GetFilePath(std::int64_t version) = 0;
};

}  // namespace vq

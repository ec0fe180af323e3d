// Folder storages of DB-sync files: tFiles keeps files named by version
// (optionally in thousand-subfolders), tFixedFiles a fixed list of names
// addressed by index. Both are safe for concurrent use by the downloader,
// the applier and the backup manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class tCommonFiles : public IDBSyncSimpleStorage, public IDBSyncFilePath {
 public:
  bool FileExists(std::int64_t version) override;
  std::unique_ptr<TStream> OpenFile(std::int64_t version) override;
  void PutFile(TStream& stream, std::int64_t version) override;
  void DeleteFile(std::int64_t version) override;
  void DeleteUpTo(std::int64_t version) override;
  TDBSyncFileInfoArray CreateFileList(std::int64_t fromVersion, std::int64_t toVersion) override;
  TDBSyncFileInfoArray GetDirInfos() override;
  std::int64_t GetSizeOfFile(std::int64_t version) override;
  void MoveFrom(IDBSyncSimpleStorage& source, std::int64_t version) override;
  void CopyFrom(IDBSyncSimpleStorage& source, std::int64_t version) override;
  bool IsEqual(IDBSyncSimpleStorage& other, std::int64_t version) override;
  std::string GetExternalFileName(std::int64_t version) override { return GenerateExternalFileName(version); }
  void Reset() override { FolderCreated.store(false); }
  std::string GetFilePath(std::int64_t version) override { return GenerateExternalFileName(version); }

  const std::string& GetFolder() const { return Folder; }

 protected:
  struct tFileInfo {
    std::int64_t Version;
    std::int64_t Size;
    std::int64_t ModifiedSeconds;  // since the epoch
  };
  struct tDirInfo {
    std::string Path;
    std::int64_t Version;
  };

  tCommonFiles(const std::string& folder, bool useTempFiles);

  virtual std::string GenerateExternalFileName(std::int64_t version) = 0;
  virtual void Enumerate(std::vector<tDirInfo>* dirList, bool onlyDirs, std::int64_t fromVersion,
                         std::int64_t toVersion, std::vector<tFileInfo>& files) = 0;
  virtual std::string GenerateFileName(std::int64_t version) = 0;
  virtual void ForceFolder(std::int64_t version);
  // Called once the subfolders of a DeleteUpTo are gone.
  virtual void FoldersRemoved() { FolderCreated.store(false); }

  std::string Folder;
  bool UseTempFiles;
  std::atomic<bool> FolderCreated{false};

 private:
  // Writers share it; removing folders takes it alone, so a file is never
  // written into a folder being removed.
  std::shared_mutex foldersLock_;
  // Puts are serialised: two puts of one version would share a work file.
  std::mutex putLock_;
};

class tFiles : public tCommonFiles {
 public:
  tFiles(const std::string& folder, const std::string& extension, bool useTempFiles, bool useSubfolders);

  std::int64_t LastTransactionVersionInFileNames() override;
  void Reset() override;

 protected:
  std::string GenerateExternalFileName(std::int64_t version) override;
  void Enumerate(std::vector<tDirInfo>* dirList, bool onlyDirs, std::int64_t fromVersion, std::int64_t toVersion,
                 std::vector<tFileInfo>& files) override;
  std::string GenerateFileName(std::int64_t version) override;
  void ForceFolder(std::int64_t version) override;
  void FoldersRemoved() override;

 private:
  bool UseSubfolders;
  std::string Extension;
  std::atomic<std::int64_t> LastSubfolder{-1};
};

class tFixedFiles final : public tCommonFiles {
 public:
  tFixedFiles(const std::string& folder, std::vector<std::string> fileNames, bool useTempFiles);

  // Raises EDBSyncFilesError: fixed names carry no version.
  std::int64_t LastTransactionVersionInFileNames() override;

 protected:
  std::string GenerateExternalFileName(std::int64_t version) override;
  void Enumerate(std::vector<tDirInfo>* dirList, bool onlyDirs, std::int64_t fromVersion, std::int64_t toVersion,
                 std::vector<tFileInfo>& files) override;
  std::string GenerateFileName(std::int64_t version) override;

 private:
  std::vector<std::string> FileNames;
};

// Compares two streams from their current positions in blocks of 4,096 bytes.
bool DBSyncStreamsEqual(TStream& a, TStream& b);

}  // namespace vq

// The collection file cache: with REFEDIT CollFileCache on, each reference
// collection keeps its whole serialised data in a file of its own, its blobs
// in `.blb` folders, and two alternating control files record the data
// version and CRC-32 of every collection in each set of files. Collections
// load from the current set when their versions are current; a background
// task writes changed collections into the other set a few seconds after
// the changes stop, so that a crash mid-write leaves the last complete set.
// Runs on kernel tasks: the module's state changes only between task
// switches, as the task kernel guarantees.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "localdb/caches/fileblobs.h"

namespace vq {

class TReferentCollection;
namespace filecache {
class TDataBlobInfo;
}

// The provider of one collection (reference number 1..255, the first
// constructor parameter). Loads whole, never record by record.
class TFileCacheDataProvider : public tFileBlobDataProvider {
 public:
  explicit TFileCacheDataProvider(std::initializer_list<int32_t> params);
  ~TFileCacheDataProvider() override;

  // Open while at least one provider is open: the first opens the cache.
  bool GetActive() override;
  // Opening checks the number (2283 "Illegal RefID %d", logged; the provider
  // stays closed), takes the recorded version and registers the blob
  // folders; closing closes the cache with the last provider.
  void SetActive(bool active) override;
  // Records the version and ends the change (the writer is scheduled).
  void SetVersion(uint32_t version) override;
  // 0 while no control file is open.
  uint32_t GetVersion() override;
  // The current set's data, checked by CRC-32 and repaired from the other set
  // when that holds the same version; 2287 (raised) when it cannot be, after
  // the collection's version was reset so the next load asks the server.
  bool GetCollectionData(std::string& data) override;
  // One value: the current control index.
  void GetRecordKeys(std::vector<int32_t>& keys) override;
  bool First() override { return false; }
  bool Next() override { return false; }
  bool IsRecordBased() override { return false; }
  // Changes: each marks the collection changing; EndUpdate schedules the write.
  void MarkModified() override;
  void BeginUpdate() override { MarkModified(); }
  void EndUpdate() override;
  bool DeleteRecord() override;
  void PostItem(TObject* item, bool isNew, const std::function<void()>& write) override;
  void internalAppendRecordWithInstance(TObject* item, TProviderKeys keys) override;
  void SetInt64Field(std::string_view fieldName, int64_t value) override;
  bool WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                     std::string_view blobName) override;
  void ForceCollectionWrite(bool discardLocalData) override;
  // Empty data in the current file, every blob file deleted.
  void ZapData() override;
  // Registers the blob name's folder (a single path component only).
  void OpenBlob(std::string_view blobName, TObject* collection) override;

  int32_t RefNo() const { return refNo_; }
  // Open, and its recorded version differs from its own or a write is forced.
  bool NeedsWriting() const;
  bool Changing() const { return changing_; }
  const std::string& CollectionFolder() const { return folder_; }

 private:
  friend struct TFileCacheAccess;
  friend void WriteCollectionData(TFileCacheDataProvider&, const std::string&, const std::string&);
  int32_t refNo_ = 0;
  uint32_t version_ = 0;
  bool active_ = false;
  bool changing_ = false;
  bool force_ = false;
  uint32_t changeStart_ = 0;
  std::string folder_;
  std::unique_ptr<filecache::TDataBlobInfo> data_;
};

// The cache root: CacheDataPath (a trailing separator added) followed by the
// reference server's name and a separator. Set before providers open.
void SetCollFileCacheRoot(const std::string& cacheDataPath, const std::string& serverName);
std::string CollFileCacheRoot();

// Makes the writer run at once and waits until it is done (kernel tasks only).
void WriteAllNow(bool onlyChanged, bool performOnce);

// The CRC-32 of data as the control files keep it: zlib's polynomial and value.
std::uint32_t FileCacheCRC32(const std::string& data);

}  // namespace vq

// Blobs kept one per file: the `.blb` format (blocks of a 16-bit check word
// and 65,518 scrambled bytes, then an optional trailer), whole and part-wise
// reads and writes (a part-wise write grows in a `.tmp` beside the `.blb`
// and replaces it at the last part), and the data-provider base that gives a
// collection its blob folders. Not safe for concurrent use: callers write a
// blob from one task at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "refs/storage/dataprovider.h"

namespace vq {

class TBaseScrambler;

// Part flags of WriteBlob.
enum : std::uint8_t { kBlobFirstPart = 1, kBlobLastPart = 2, kBlobTruncate = 4, kBlobWhole = 7 };

inline constexpr int kBlobBlockSize = 65518;
inline constexpr int kBlobBlockStride = 65520;
// Writes longer than this from a kernel task run in a pooled thread.
inline constexpr std::int64_t kBigBlobThreshold = 131072;

// One folder of blob files. With a scrambler the files are `.blb` blocks,
// without one the plain bytes; TrailerSize bytes at the end are not data.
class TFileBlobInfo {
 public:
  // Creates the folder with its parents unless the caller knows it exists;
  // the scrambler (or none) is owned.
  TFileBlobInfo(std::string folder, std::unique_ptr<TBaseScrambler> scrambler, bool makeFolder = true);
  virtual ~TFileBlobInfo();

  // The folder, each key value as 8 upper-case hexadecimal digits, ".blb".
  virtual std::string GetFileName(TProviderKeys keys) const;
  std::string GetTempFileName(TProviderKeys keys) const;
  std::string GetBackupFileName(TProviderKeys keys) const;

  // Reads length bytes (-1: to the end) from the logical offset; more tells
  // whether data follow. A missing file (396 "No file %s") or an offset
  // beyond the data (396 "Empty blob file %s") gives empty data, raised
  // when raiseIfMissing. A block whose check word does not match is logged
  // (397) and returned as read.
  void ReadBlob(TProviderKeys keys, std::string& data, std::int64_t length, std::int64_t offset, bool& more,
                bool raiseIfMissing);
  // Writes data at the logical offset with part flags (kBlob...). Parts go
  // to the `.tmp`, which the last part renames over the `.blb` (a failed
  // rename is logged as 386 and leaves the previous content in `.bak`).
  void WriteBlob(TProviderKeys keys, const std::string& data, std::uint8_t flags, std::int64_t offset);
  // The logical size; 0 for a missing file. Sets Exists.
  std::int64_t GetDataSize(TProviderKeys keys);
  // Deletes every file (not sub-folders) of the folder.
  void DeleteFolderFiles();

  const std::string& Folder() const { return folder_; }
  bool Scrambled() const { return scrambler_ != nullptr; }
  int TrailerSize = 0;
  bool Exists = false;

  // Logical size of P file bytes before the trailer, and the file offset of a
  // block-aligned logical offset.
  std::int64_t LogicalSize(std::int64_t physical) const;
  std::int64_t PhysicalOffset(std::int64_t logical) const;

 private:
  void WriteFile(const std::string& target, const std::string& data, std::uint8_t flags, std::int64_t offset);
  std::string folder_;
  std::unique_ptr<TBaseScrambler> scrambler_;
};

// Deletes the files of folder whose names match mask (* and ?); how many.
int DeleteMatchingFiles(const std::string& folder, const std::string& mask);

// A data provider whose blobs live in folders of `.blb` files, one folder per
// blob name.
class tFileBlobDataProvider : public TDataProvider {
 public:
  using TDataProvider::TDataProvider;
  ~tFileBlobDataProvider() override;

  // Registers (or replaces) the folder of a blob name. Without a scrambler a
  // non-empty key text makes one (pass-through under the "aqtime" switch),
  // keyed with the text cut to 255 characters; with neither, files are plain.
  void AddBlobFolder(const std::string& blobName, const std::string& folder, std::unique_ptr<TBaseScrambler> scrambler,
                     const std::string& keyText);
  void ClearBlobFolders();
  bool HasBlobFolder(const std::string& blobName) const;
  TFileBlobInfo* BlobFolder(const std::string& blobName) const;

  void ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset, bool& more,
                    std::string_view blobName) override;
  int64_t GetBlobSize(TProviderKeys keys, bool& found, std::string_view blobName) override;
  bool WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                     std::string_view blobName) override;
  void EnumBlobNames(TStrings& names) override;

 protected:
  // Blob names sorted without regard to case.
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::map<std::string, std::unique_ptr<TFileBlobInfo>, NoCase> blobFolders_;
};

// A local copy of a server-side blob per item, stamped with the blob's
// version: `.blb` files under a never-keyed scrambler with an 8-byte
// trailer holding the stamp (XOR the data's file length) twice.
class TBlobCacheManager {
 public:
  // Reads the item's server blob from offset in parts of partSize bytes:
  // the part and whether more parts follow.
  using TBlobPartSource =
      std::function<void(std::int64_t offset, std::int32_t partSize, std::string& part, bool& more)>;
  static constexpr std::int32_t kPartSize = 524288;

  TBlobCacheManager(const std::string& folder, std::string blobName);
  // The stamp of the item's file; 0 when it is missing, shorter than the
  // trailer or its two trailer values differ.
  std::uint32_t GetStamp(std::int32_t ident);
  // Fetches the blob part by part into the item's file and stamps it; any
  // failure deletes the file and re-raises. With LogEmpty, no data at all is
  // such a failure: 365 "Empty data received for \"%s\"" with itemName.
  void Download(std::int32_t ident, const std::string& itemName, std::uint32_t stamp, const TBlobPartSource& source);
  // Writes the cached data into a plain file; a failure deletes it and re-raises.
  void ExtractToFile(std::int32_t ident, const std::string& fileName);
  std::string GetCacheFileName(std::int32_t ident) const;
  void Clear();

  const std::string& BlobName() const { return blobName_; }
  std::string ServerName;
  bool LogEmpty = false;

 private:
  std::string blobName_;
  std::unique_ptr<TFileBlobInfo> info_;
};

}  // namespace vq

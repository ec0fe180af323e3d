// TBlobFile: many variable-length blobs in one ".bls" file of fixed-size
// blocks, each blob a chain of blocks named by its first block. Blocks are
// masked per block; the 144-byte head is plain with a check value. The file
// is opened exclusively. Failures raise EBlobException. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

class EBlobException : public Exception {
 public:
  EBlobException(int code, const std::string& text, const std::string& fileName)
      : Exception(text + " " + fileName), Code(code) {}
  const char* ClassName() const noexcept override { return "EBlobException"; }
  int Code;
};

class TBlobFile {
 public:
  static constexpr std::uint32_t kMagic = 0xBDB3B0BD;
  static constexpr int kHeadSize = 144;
  static constexpr int kWriteSlots = 32;

  TBlobFile() = default;
  ~TBlobFile();
  TBlobFile(const TBlobFile&) = delete;
  TBlobFile& operator=(const TBlobFile&) = delete;

  // A new file with max(initialBlocks, 1) free blocks; left closed.
  void CreateFile(const std::string& name, std::uint32_t blockSize, std::uint32_t initialBlocks);
  // Opens exclusively; repairs a torn last block and deletes the blobs of
  // write slots left by an interrupted writer.
  void Open(const std::string& name);
  void Close();
  void Flush();
  bool IsOpen() const { return fd_ >= 0; }
  std::uint32_t BlockCount() const { return blockCount_; }
  std::uint32_t BlockSize() const { return blockSize_; }
  int LastError() const { return lastError_; }
  const std::string& FileName() const { return fileName_; }

  // A new empty blob, opened; with useSlot it holds a write slot until closed.
  std::uint32_t BlobCreate(bool useSlot);
  // Opens blob n at position 0 and answers its size.
  std::uint32_t BlobOpen(std::uint32_t n);
  void BlobClose(std::uint32_t n);
  std::uint32_t BlobRead(std::uint32_t n, void* buffer, std::uint32_t length);
  void BlobWrite(std::uint32_t n, const void* data, std::uint32_t length);
  void BlobSeek(std::uint32_t n, std::uint32_t position);
  std::uint32_t BlobSize(std::uint32_t n);
  // The size becomes the position; the blocks after it are freed.
  void SetEOF(std::uint32_t n);
  void BlobDelete(std::uint32_t n);
  // Copies the source (opened and closed here) into the open target.
  void BlobCopy(std::uint32_t source, std::uint32_t target);
  std::uint32_t GetNextBlockNum(std::uint32_t n);
  // The free-list head and the write slots, for checks.
  std::uint32_t FreeHead() const { return freeHead_; }
  std::uint32_t WriteSlot(int i) const { return slots_[i]; }

  // The per-block masking; applying it twice restores the bytes.
  static void MaskBlock(std::uint8_t* block, std::uint32_t size, std::uint32_t blockNumber);

 private:
  struct OpenBlob {
    std::uint32_t current;  // block holding position (or the last one reached)
    std::uint32_t index;    // that block's place in the chain
    std::uint32_t position;
    std::uint32_t size;
  };
  [[noreturn]] void Fail(int code, const std::string& text);
  void CheckOpen() const;
  OpenBlob& Blob(std::uint32_t n);
  void ReadBlock(std::uint32_t n);
  void WriteBlock(std::uint32_t n);
  void WriteHead();
  void AppendBlocks(std::uint32_t k);
  std::uint32_t TakeBlock();
  // The block of the blob's position, taking and linking a new one when the
  // chain ends exactly there and extend is set; 0 when the chain ends.
  std::uint32_t Locate(std::uint32_t first, OpenBlob& b, bool extend);
  void FreeChain(std::uint32_t first);
  void RepairTornBlock(std::uint64_t length);
  std::uint32_t Data() const { return blockSize_ - 8; }

  int fd_ = -1;
  std::string fileName_;
  int lastError_ = 0;
  std::uint32_t blockSize_ = 0, blockCount_ = 0, freeHead_ = 0;
  std::uint32_t slots_[kWriteSlots] = {};
  std::vector<std::uint8_t> block_;
  std::map<std::uint32_t, OpenBlob> open_;
  std::uint32_t fillState_ = 1;  // generator state of the filler bytes
};

}  // namespace vq

// TRefBlobStream, a stream over one blob of one reference item, buffered or
// not, that writes its parts through the item's blob write protocol; and the
// part flags and size of that protocol. The item's own blob operations are
// declared with the item (referent.h) and built in itemblobs.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "refs/items/referent.h"
#include "rtl/intf.h"
#include "rtl/streams.h"

namespace vq {

// The largest part one call moves.
inline constexpr int32_t BlobPartSize = 524288;

// Part flags: first part (the blob is replaced from 0), last part (the write
// is complete), truncate after the part; a whole value at once is 7.
enum : uint8_t { bfFirst = 1, bfLast = 2, bfTruncate = 4, bfWhole = 7 };

class TRefBlobStream : public TStream {
  VQ_OBJECT(TRefBlobStream, TStream)

 public:
  TRefBlobStream(TReferentItem* item, bool buffered, std::string blobName);
  // Close, with a failure logged and swallowed.
  ~TRefBlobStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override;
  // The final flush and the release of a record lock the writes took; a
  // failure raises. Nothing happens at destruction after a close.
  void Close();

 private:
  // Reads from the item at Position on, at most count bytes.
  int64_t ReadFromItem(char* buffer, int64_t count);
  // Writes count bytes at offset to the item in parts.
  void WriteToItem(const char* data, int64_t count, int64_t offset, bool truncate, bool last);
  void Flush(bool final);

  IPtr<IInterface> itemRef_;  // keeps the item alive
  TReferentItem* item_;
  std::string blobName_;
  int64_t position_ = 0;
  int64_t size_ = -1;
  int64_t bufferStart_ = -1;
  std::string buffer_;
  bool buffered_;
  bool lockTaken_ = false;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace vq

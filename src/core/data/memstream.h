// The streams that object streams, collections, caches and designers build
// their data in: memory streams on the heap and on movable global blocks, a
// stream over a caller's buffer, an overwriting string stream, and a file
// stream with a 1 MiB window that, as a temporary stream, stays in memory
// until it outgrows the window and only then spills to a temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/stdtypes.h"
#include "rtl/streams.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EReallocException, EStreamError);
VQ_DECLARE_EXCEPTION(csError, Exception);

// A stream's own Read, Write, 32-bit Seek and SetSize as an
// ITransportStream. Counting references does nothing: the stream lives as
// long as its owner keeps it.
class TStreamTransport : public ITransportStream {
 public:
  explicit TStreamTransport(TStream& stream) : stream_(stream) {}
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Positions beyond 32 bits raise ERangeError.
  std::int32_t Seek(std::int32_t offset, std::uint16_t origin) override;
  void SetSize(std::int32_t newSize) override;

 private:
  TStream& stream_;
};

// A memory stream reachable as an ITransportStream.
class TToolMemoryStream : public TMemoryStream {
 public:
  ~TToolMemoryStream() override { Clear(); }
  // The first Size bytes.
  std::string DataString() const { return std::string(static_cast<const char*>(Memory()), size_t(size_)); }
  ITransportStream* Transport() { return &transport_; }

 private:
  TStreamTransport transport_{*this};
};

// A movable global memory block: what clipboard-style consumers take over.
struct TGlobalBlock;
using TGlobalHandle = TGlobalBlock*;
// Size in bytes of a block; frees a block a caller owns.
std::int64_t GlobalBlockSize(TGlobalHandle handle);
void* GlobalBlockData(TGlobalHandle handle);
void GlobalBlockFree(TGlobalHandle handle);

// A memory stream over a global block that grows by at least half and
// shrinks below two thirds, in 16 KiB steps.
class TMemStream : public TToolMemoryStream {
 public:
  TMemStream() = default;
  ~TMemStream() override;
  // Takes over a block: its size becomes the stream's, then size when it is
  // 0 or more.
  static std::unique_ptr<TMemStream> CreateOnHandle(TGlobalHandle handle, std::int64_t size);
  // Frees the stream and hands its block to the caller; 0 for no stream.
  static TGlobalHandle ReleaseHandle(std::unique_ptr<TMemStream> stream);
  void* MemoryAtPosition() const { return static_cast<std::uint8_t*>(Memory()) + position_; }
  TGlobalHandle Handle() const { return handle_; }

 protected:
  void* Realloc(std::int64_t& newCapacity) override;

 private:
  TGlobalHandle handle_ = nullptr;
  bool attached_ = false;
};

// A memory stream on the heap whose capacities stay 4 bytes below a multiple
// of 16 KiB, grow by at least half and never shrink except to 0.
class tHeapMemStream : public TToolMemoryStream {
 public:
  ~tHeapMemStream() override { Clear(); }

 protected:
  void* Realloc(std::int64_t& newCapacity) override;
};

// A stream over a caller's fixed buffer (not owned): writing past its end
// and any sizing raise Exception "Fixed stream does not allow sizing".
class tFixedMemStream : public TToolMemoryStream {
 public:
  // size must not be negative (EAssertionFailed).
  tFixedMemStream(void* buffer, std::int64_t size);
  ~tFixedMemStream() override { Clear(); }
  // Points the stream at another buffer and rewinds it.
  void SetBuffer(void* buffer, std::int64_t size);
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void SetSize(std::int64_t newSize) override;

 protected:
  void* Realloc(std::int64_t& newCapacity) override;

 private:
  std::int64_t bufferSize_ = 0;
};

// A string stream that overwrites in place within the string.
class tStringStream : public TStringStream {
 public:
  using TStringStream::TStringStream;
};

// A stream over an open file descriptor (not closed by the stream) that
// keeps one 1 MiB window of the file in memory and moves data in whole
// windows. Call FlushWindow before relying on the file: the destructor
// flushes too but cannot report a failure.
class TCacheStream : public THandleStream {
 public:
  static constexpr std::int64_t WindowSize = 1048576;

  TCacheStream(int handle, std::int64_t size);
  ~TCacheStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override { SetSize64(newSize); }
  std::int64_t Size() override { return FileSize; }

  // Writes the window back when it is dirty; csError on failure.
  void FlushWindow();
  // Drops the window without writing it, sets the size and rewinds.
  void Reset(std::int64_t newSize);
  virtual void SetSize64(std::int64_t newSize);
  // origin 0 start, 1 current, 2 end; answers the position, or the size when
  // the position lies beyond it.
  virtual std::int64_t Seek64(int origin, std::int64_t offset);

  ITransportStream* Transport() { return &transport_; }
  std::int64_t GetWindowStart() const { return WindowStart; }
  bool HasFile() const { return handle_ >= 0; }

 protected:
  virtual void ReadWindowAt(std::int64_t pos);
  virtual void WriteWindowAt(std::int64_t pos);
  virtual std::int64_t FileSeek(int origin, std::int64_t offset);
  void LoadWindow(std::int64_t pos);
  void DropWindow();

  bool Dirty = false;
  std::int64_t WindowStart = -WindowSize;
  std::unique_ptr<std::uint8_t[]> Buffer;
  std::int64_t FileSize = 0;
  std::int64_t FilePos = 0;

 private:
  TStreamTransport transport_{*this};
};

// A temporary cache stream: no file until a window has to be written, then
// a file in the "vq7streams" subfolder of the temporary folder that is
// removed from the folder at once and vanishes when the stream closes it.
// Until then sizing works on the window and unwritten bytes read as zeros.
class TTempOwnFileCacheStream : public TCacheStream {
 public:
  explicit TTempOwnFileCacheStream(std::string namePrefix);
  ~TTempOwnFileCacheStream() override;

 protected:
  void ReadWindowAt(std::int64_t pos) override;
  void WriteWindowAt(std::int64_t pos) override;
  std::int64_t FileSeek(int origin, std::int64_t offset) override;

 private:
  std::string NamePrefix;
};

// A length byte and that many bytes; empty for no stream or at its end.
void ReadShortStr(TStream* stream, std::string& s);
// Size equals position.
bool StreamAtEnd(TStream& stream);

}  // namespace vq

// The stream family of the runtime: TStream with its checked transfers, file
// handle and file streams, and the memory-backed streams (memory, string,
// bytes). The object streams, caches and file utilities build on these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Where a seek lands. The size is asked only for a seek from the end: some
// streams find it slowly, and Position() seeks from the current place.
template <class SizeOf>
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, SizeOf&& size) {
  switch (origin) {
    case soBeginning:
      return offset;
    case soCurrent:
      return position + offset;
    case soEnd:
      return size() + offset;
  }
  return position;
}

class TStream : public TObject {
  VQ_OBJECT(TStream, TObject)

 public:
  ~TStream() override = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to `count` bytes; answers how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to `count` bytes; answers how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; answers the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Truncates or extends the stream.
  virtual void SetSize(int64_t newSize) = 0;
  // The size, by default found by seeking to the end and back.
  virtual int64_t Size();

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }

  // Reads exactly `count` bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly `count` bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from the source's position; count 0 copies the
  // whole source from its start. Answers the bytes copied; a short source
  // raises EReadError.
  int64_t CopyFrom(TStream& source, int64_t count);

 protected:
  TStream() = default;
};

// A stream over an open POSIX file descriptor, which it does not close.
class THandleStream : public TStream {
  VQ_OBJECT(THandleStream, TStream)

 public:
  explicit THandleStream(int handle) : handle_(handle) {}
  int Handle() const { return handle_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Raises EStreamError with the system's message when the file cannot be
  // resized.
  void SetSize(int64_t newSize) override;

 protected:
  int handle_;
};

// Open modes: one access mode, or fmCreate, combined with a share mode.
// Share modes are accepted and not enforced (POSIX has no mandatory locks).
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A file opened by name; closed with the stream.
class TFileStream : public THandleStream {
  VQ_OBJECT(TFileStream, THandleStream)

 public:
  // fmCreate creates or truncates the file for reading and writing (EFCreateError
  // "Cannot create file \"%s\". %s"); other modes open an existing file
  // (EFOpenError "Cannot open file \"%s\". %s"), the last part being the
  // system's message.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// A stream over a block of memory it does not size itself.
class TCustomMemoryStream : public TStream {
  VQ_OBJECT(TCustomMemoryStream, TStream)

 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void* Memory() const { return memory_; }
  // Writes the whole content to a stream or a file.
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

 protected:
  TCustomMemoryStream() = default;
  void SetPointer(void* memory, int64_t size);

  void* memory_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// A growable memory stream. Capacity changes go through Realloc, which a
// descendant overrides to change the growth rule or the memory it uses; such
// a descendant calls Clear() in its own destructor.
class TMemoryStream : public TCustomMemoryStream {
  VQ_OBJECT(TMemoryStream, TCustomMemoryStream)

 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Write(const void* buffer, int64_t count) override;
  void SetSize(int64_t newSize) override;
  int64_t Capacity() const { return capacity_; }
  // Sets the capacity through Realloc (which may round it).
  void SetCapacity(int64_t newCapacity);
  // Frees the memory; size, position and capacity become 0.
  void Clear();
  // Replaces the content with the whole of a stream or a file.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);

 protected:
  // Resizes the memory to `newCapacity` (0 frees it), which it may round up
  // (the base rounds to 8 KiB), and answers the memory. Raises EStreamError
  // "Out of memory while expanding memory stream" when memory cannot be had.
  virtual void* Realloc(int64_t& newCapacity);

 private:
  int64_t capacity_ = 0;
};

// A memory stream whose memory is a byte vector of capacity length.
class TBytesStream : public TMemoryStream {
  VQ_OBJECT(TBytesStream, TMemoryStream)

 public:
  TBytesStream() = default;
  explicit TBytesStream(std::vector<uint8_t> bytes);
  ~TBytesStream() override;
  // The underlying bytes: Capacity() of them, the first Size() valid.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 protected:
  void* Realloc(int64_t& newCapacity) override;

 private:
  std::vector<uint8_t> bytes_;
};

// A stream over a byte string. Writing overwrites in place and extends the
// string at its end; the rest of the string is kept.
class TStringStream : public TStream {
  VQ_OBJECT(TStringStream, TStream)

 public:
  explicit TStringStream(std::string data = {}) : data_(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  const std::string& DataString() const { return data_; }
  // Up to `count` bytes from the position.
  std::string ReadString(int64_t count);
  void WriteString(std::string_view text);

 private:
  std::string data_;
  int64_t position_ = 0;
};

}  // namespace vq

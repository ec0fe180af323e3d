#include "rtl/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vq {

VQ_BEGIN_CLASS(TStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(THandleStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TFileStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TCustomMemoryStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TMemoryStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TBytesStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TStringStream)
VQ_END_CLASS

namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

// Block size of CopyFrom.
constexpr int64_t kCopyBlock = 61440;
// Capacity granularity of TMemoryStream.
constexpr int64_t kMemoryDelta = 0x2000;

}  // namespace

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = Read(p, count);
    if (n <= 0) throw EReadError("Stream read error");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = Write(p, count);
    if (n <= 0) throw EWriteError("Stream write error");
    p += n;
    count -= n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  const int64_t total = count;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBlock)));
  while (count > 0) {
    const int64_t n = std::min(count, kCopyBlock);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return total;
}

int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do n = ::read(handle_, buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do n = ::write(handle_, buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(handle_, offset, whence);
  return r < 0 ? -1 : r;
}

void THandleStream::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(handle_, newSize) != 0)
    throw EStreamError(SystemMessage(newSize < 0 ? EINVAL : errno));
  if (Position() > newSize) Seek(newSize, soBeginning);
}

namespace {
int OpenFile(const std::string& fileName, uint16_t mode) {
  if (mode >= fmCreate) {
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemMessage(errno));
    return fd;
  }
  const int access = mode & 3;
  const int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemMessage(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemMessage(EISDIR));
  }
  return fd;
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFile(fileName, mode)), fileName_(fileName) {}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
  memory_ = memory;
  size_ = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, static_cast<uint8_t*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = SeekTarget(offset, origin, position_, [&] { return size_; });
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  if (size_ > 0) stream.WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

TMemoryStream::~TMemoryStream() { Clear(); }

void* TMemoryStream::Realloc(int64_t& newCapacity) {
  if (newCapacity > 0 && newCapacity != size_) newCapacity = (newCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  if (newCapacity == capacity_) return memory_;
  if (newCapacity == 0) {
    std::free(memory_);
    return nullptr;
  }
  void* p = std::realloc(memory_, static_cast<size_t>(newCapacity));
  if (!p) throw EStreamError("Out of memory while expanding memory stream");
  return p;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
  if (newCapacity < 0) throw EStreamError("Out of memory while expanding memory stream");
  void* p = Realloc(newCapacity);
  SetPointer(p, size_);
  capacity_ = newCapacity;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::SetSize(int64_t newSize) {
  const int64_t oldPosition = position_;
  SetCapacity(newSize);
  size_ = newSize;
  if (oldPosition > newSize) Seek(0, soEnd);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (position_ < 0 || count <= 0) return 0;
  int64_t end;
  if (__builtin_add_overflow(position_, count, &end)) return 0;
  if (end > size_) {
    if (end > capacity_) SetCapacity(end);
    if (position_ > size_)  // bytes skipped by a seek past the end read as zeros
      std::memset(static_cast<uint8_t*>(memory_) + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = end;
  }
  std::memcpy(static_cast<uint8_t*>(memory_) + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t count = stream.Size();
  SetSize(count);
  if (count > 0) stream.ReadBuffer(memory_, count);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

TBytesStream::TBytesStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  const int64_t n = static_cast<int64_t>(bytes_.size());
  SetPointer(bytes_.data(), n);
  // The vector is already the memory: adopt it without reallocating.
  int64_t capacity = n;
  TMemoryStream::SetCapacity(capacity);
}

TBytesStream::~TBytesStream() { Clear(); }

void* TBytesStream::Realloc(int64_t& newCapacity) {
  if (newCapacity > 0 && newCapacity != Size()) newCapacity = (newCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  try {
    bytes_.resize(static_cast<size_t>(newCapacity));
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
  return bytes_.empty() ? nullptr : bytes_.data();
}

int64_t TStringStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  if (count <= 0 || position_ < 0 || position_ >= size) return 0;
  const int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
  if (position_ < 0 || count <= 0) return 0;
  int64_t end;
  if (__builtin_add_overflow(position_, count, &end)) return 0;
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  position_ = SeekTarget(offset, origin, position_, [&] { return Size(); });
  position_ = std::clamp<int64_t>(position_, 0, Size());
  return position_;
}

void TStringStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  data_.resize(static_cast<size_t>(newSize));
  if (position_ > newSize) position_ = newSize;
}

std::string TStringStream::ReadString(int64_t count) {
  const int64_t n = std::clamp<int64_t>(std::min(count, Size() - position_), 0, Size());
  std::string s = data_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
  position_ += n;
  return s;
}

void TStringStream::WriteString(std::string_view text) { WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }

}  // namespace vq

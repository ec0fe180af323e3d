#include "core/data/memstream.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/data/fileutils.h"
#include "rtl/checkedint.h"

namespace vq {
namespace {

constexpr const char* kMemStreamSource = "STANDART/MMSTREAM";
constexpr std::int64_t kStep = 16384;

std::int64_t RoundUp(std::int64_t n, std::int64_t step) { return CheckedAdd(n, step - 1) / step * step; }
std::int64_t RoundDown(std::int64_t n, std::int64_t step) { return n / step * step; }

// Available and occupied virtual memory, for allocation failure texts.
void MemoryFigures(std::int64_t& avail, std::int64_t& occupied) {
  const long page = sysconf(_SC_PAGESIZE);
  avail = std::int64_t(sysconf(_SC_AVPHYS_PAGES)) * page;
  occupied = std::int64_t(sysconf(_SC_PHYS_PAGES)) * page - avail;
}

}  // namespace

// ---- TStreamTransport ----

std::int32_t TStreamTransport::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == ITransportStream::IID || iid == IInterface::IID) {
    *obj = static_cast<ITransportStream*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}
std::int32_t TStreamTransport::Read(void* buffer, std::int32_t count) {
  return std::int32_t(stream_.Read(buffer, count));
}
std::int32_t TStreamTransport::Write(const void* buffer, std::int32_t count) {
  return std::int32_t(stream_.Write(buffer, count));
}
std::int32_t TStreamTransport::Seek(std::int32_t offset, std::uint16_t origin) {
  return RangeCheckInt32(stream_.Seek(offset, TSeekOrigin(origin)));
}
void TStreamTransport::SetSize(std::int32_t newSize) { stream_.SetSize(newSize); }

// ---- global blocks ----

struct TGlobalBlock {
  void* data = nullptr;
  std::int64_t size = 0;
};

std::int64_t GlobalBlockSize(TGlobalHandle handle) { return handle ? handle->size : 0; }
void* GlobalBlockData(TGlobalHandle handle) { return handle ? handle->data : nullptr; }
void GlobalBlockFree(TGlobalHandle handle) {
  if (handle == nullptr) return;
  std::free(handle->data);
  delete handle;
}

// ---- TMemStream ----

TMemStream::~TMemStream() { Clear(); }

std::unique_ptr<TMemStream> TMemStream::CreateOnHandle(TGlobalHandle handle, std::int64_t size) {
  auto stream = std::make_unique<TMemStream>();
  stream->handle_ = handle;
  stream->attached_ = true;
  stream->SetSize(GlobalBlockSize(handle));
  if (size >= 0) stream->SetSize(size);
  return stream;
}

TGlobalHandle TMemStream::ReleaseHandle(std::unique_ptr<TMemStream> stream) {
  if (!stream) return nullptr;
  TGlobalHandle handle = std::exchange(stream->handle_, nullptr);
  // The stream forgets the block, so its destruction frees nothing.
  stream->SetPointer(nullptr, 0);
  stream->attached_ = true;
  return handle;
}

void* TMemStream::Realloc(std::int64_t& n) {
  if (attached_) {
    // Freshly attached (or released) block: take it as it is.
    attached_ = false;
    return GlobalBlockData(handle_);
  }
  if (n < 0) AssertFailed("TMemStream.Realloc: negative capacity", kMemStreamSource, __LINE__);
  if (n == 0) {
    GlobalBlockFree(std::exchange(handle_, nullptr));
    return nullptr;
  }
  const std::int64_t c = Capacity();
  const std::int64_t g = RoundDown(CheckedAdd(n, n / 2), kStep);
  n = RoundUp(n, kStep);
  if (n > c || (g < c && n < c)) {
    if (handle_ == nullptr) {
      void* p = std::malloc(size_t(n));
      if (p == nullptr) {
        std::int64_t avail, occupied;
        MemoryFigures(avail, occupied);
        throw EReallocException("Stream Memory alloc (" + std::to_string(n) + ") Error=" + std::to_string(ENOMEM) +
                                ", AvailVirtual=" + std::to_string(avail) +
                                ", VirtualOccupied=" + std::to_string(occupied));
      }
      handle_ = new TGlobalBlock{p, n};
      return p;
    }
    if (n > c && g > n) n = g;
    void* p = std::realloc(handle_->data, size_t(n));
    if (p == nullptr) {
      std::int64_t avail, occupied;
      MemoryFigures(avail, occupied);
      throw EReallocException("Stream Memory realloc (from " + std::to_string(c) + " to " + std::to_string(n) +
                              ") Error=" + std::to_string(ENOMEM) + ", AvailVirtual=" + std::to_string(avail) +
                              ", VirtualOccupied=" + std::to_string(occupied));
    }
    handle_->data = p;
    handle_->size = n;
    return p;
  }
  n = c;
  return Memory();
}

// ---- tHeapMemStream ----

void* tHeapMemStream::Realloc(std::int64_t& n) {
  const std::int64_t c = Capacity();
  if (n > c) {
    n = RoundUp(CheckedAdd(n, 4), kStep) - 4;
    const std::int64_t atLeast = RoundDown(c + c / 2 + 4, kStep) - 4;
    if (c > 0 && n < atLeast) n = atLeast;
  } else if (n > 0) {
    n = c;
  }
  if (n == c) return Memory();
  if (n == 0) {
    std::free(memory_);
    return nullptr;
  }
  void* p = std::realloc(memory_, size_t(n));
  if (p == nullptr) {
    std::int64_t avail, occupied;
    MemoryFigures(avail, occupied);
    const struct mallinfo2 heap = mallinfo2();
    const std::string figures = ", AvailVirtual=" + std::to_string(avail) +
                                ", VirtualOccupied=" + std::to_string(occupied) +
                                ", Heap Allocated=" + std::to_string(heap.uordblks) +
                                ", Heap AddrSpace=" + std::to_string(heap.arena + heap.hblkhd);
    const std::string error = "Error=\"Out of memory\"";
    if (c == 0) throw EReallocException("tHeapMemStream memory alloc (" + std::to_string(n) + ") " + error + figures);
    throw EReallocException("tHeapMemStream memory realloc (from " + std::to_string(c) + " to " + std::to_string(n) +
                            ") " + error + figures);
  }
  return p;
}

// ---- tFixedMemStream ----

namespace {
constexpr const char* kFixedSizing = "Fixed stream does not allow sizing";
}

tFixedMemStream::tFixedMemStream(void* buffer, std::int64_t size) { SetBuffer(buffer, size); }

void tFixedMemStream::SetBuffer(void* buffer, std::int64_t size) {
  if (size < 0) AssertFailed("tFixedMemStream: negative buffer size", kMemStreamSource, __LINE__);
  SetPointer(buffer, size);
  bufferSize_ = size;
  position_ = 0;
}

void* tFixedMemStream::Realloc(std::int64_t& n) {
  if (n == 0) return nullptr;  // the buffer is the caller's: nothing to free
  if (n > bufferSize_) throw Exception(kFixedSizing);
  return Memory();
}

void tFixedMemStream::SetSize(std::int64_t) { throw Exception(kFixedSizing); }

std::int64_t tFixedMemStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  if (position_ < 0 || position_ + count > bufferSize_) throw Exception(kFixedSizing);
  std::memcpy(static_cast<std::uint8_t*>(Memory()) + position_, buffer, size_t(count));
  position_ += count;
  return count;
}

// ---- TCacheStream ----

TCacheStream::TCacheStream(int handle, std::int64_t size)
    : THandleStream(handle), Buffer(new std::uint8_t[WindowSize]), FileSize(size) {}

TCacheStream::~TCacheStream() {
  try {
    FlushWindow();
  } catch (...) {
    // A destructor cannot report; callers that care flush first.
  }
}

std::int64_t TCacheStream::FileSeek(int origin, std::int64_t offset) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  return ::lseek(handle_, offset, whence);
}

void TCacheStream::ReadWindowAt(std::int64_t pos) {
  const std::int64_t count = std::min(FileSize - pos, WindowSize);
  if (FileSeek(0, pos) != pos) throw csError("Can not read cached file. Win err=" + std::to_string(errno));
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(handle_, Buffer.get() + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw csError("Can not read cached file. Win err=" + std::to_string(errno));
    done += n;
  }
  std::memset(Buffer.get() + count, 0, size_t(WindowSize - count));
}

void TCacheStream::WriteWindowAt(std::int64_t pos) {
  const std::int64_t count = std::min(FileSize - pos, WindowSize);
  if (count <= 0) return;
  if (FileSeek(0, pos) != pos) throw csError("Can not write cached file. Win err=" + std::to_string(errno));
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle_, Buffer.get() + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw csError("Can not write cached file. Win err=" + std::to_string(errno));
    done += n;
  }
}

void TCacheStream::FlushWindow() {
  if (!Dirty) return;
  WriteWindowAt(WindowStart);
  Dirty = false;
}

void TCacheStream::DropWindow() {
  Dirty = false;
  WindowStart = -WindowSize;
}

void TCacheStream::LoadWindow(std::int64_t pos) {
  FlushWindow();
  if (pos < FileSize) {
    // A failed read leaves no window rather than a half-loaded one.
    WindowStart = -WindowSize;
    ReadWindowAt(pos);
  } else {
    std::memset(Buffer.get(), 0, size_t(WindowSize));
  }
  WindowStart = pos;
}

void TCacheStream::Reset(std::int64_t newSize) {
  DropWindow();
  FileSize = newSize;
  FilePos = 0;
}

std::int64_t TCacheStream::Read(void* buffer, std::int64_t count) {
  if (FilePos >= FileSize || count <= 0) return 0;
  count = std::min(count, FileSize - FilePos);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (FilePos < WindowStart || FilePos >= WindowStart + WindowSize) LoadWindow(RoundDown(FilePos, WindowSize));
    const std::int64_t n = std::min(count - done, WindowStart + WindowSize - FilePos);
    std::memcpy(out + done, Buffer.get() + (FilePos - WindowStart), size_t(n));
    done += n;
    FilePos += n;
  }
  return done;
}

std::int64_t TCacheStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (FilePos < WindowStart || FilePos >= WindowStart + WindowSize) LoadWindow(RoundDown(FilePos, WindowSize));
    const std::int64_t n = std::min(count - done, WindowStart + WindowSize - FilePos);
    std::memcpy(Buffer.get() + (FilePos - WindowStart), in + done, size_t(n));
    Dirty = true;
    done += n;
    FilePos += n;
    if (FilePos > FileSize) FileSize = FilePos;
  }
  return count;
}

std::int64_t TCacheStream::Seek64(int origin, std::int64_t offset) {
  if (origin == 0)
    FilePos = offset;
  else if (origin == 1)
    FilePos = CheckedAdd(FilePos, offset);
  else
    FilePos = CheckedAdd(FileSize, offset);
  if (FilePos < 0) FilePos = 0;
  return FilePos > FileSize ? FileSize : FilePos;
}

std::int64_t TCacheStream::Seek(std::int64_t offset, TSeekOrigin origin) { return Seek64(int(origin), offset); }

void TCacheStream::SetSize64(std::int64_t newSize) {
  const std::int64_t size = FileSeek(0, newSize);
  FileSize = size < 0 ? 0 : size;
  if (WindowStart >= FileSize) DropWindow();
  if (handle_ >= 0 && ::ftruncate(handle_, FileSize) != 0)
    throw EStreamError(std::string("Cannot resize file. ") + std::strerror(errno));
  if (FilePos > FileSize) FilePos = FileSize;
}

// ---- TTempOwnFileCacheStream ----

TTempOwnFileCacheStream::TTempOwnFileCacheStream(std::string namePrefix)
    : TCacheStream(-1, 0), NamePrefix(std::move(namePrefix)) {}

TTempOwnFileCacheStream::~TTempOwnFileCacheStream() {
  DropWindow();  // nothing of a temporary stream outlives it
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

void TTempOwnFileCacheStream::ReadWindowAt(std::int64_t pos) {
  if (handle_ < 0) {
    // Nothing was ever written out: the bytes there were never written.
    std::memset(Buffer.get(), 0, size_t(WindowSize));
    return;
  }
  TCacheStream::ReadWindowAt(pos);
}

void TTempOwnFileCacheStream::WriteWindowAt(std::int64_t pos) {
  if (handle_ < 0) {
    const std::string name = CreateTempFileName("", "vq7streams", NamePrefix);
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    const int openError = errno;
    // Removed from the folder at once: the file vanishes when it is closed,
    // also when the process dies.
    ::unlink(name.c_str());
    if (fd < 0) throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(openError));
    handle_ = fd;
    // A size set while the stream had no file is backed by the file now.
    if (::ftruncate(handle_, FileSize) != 0)
      throw csError("Can not write cached file. Win err=" + std::to_string(errno));
  }
  TCacheStream::WriteWindowAt(pos);
}

std::int64_t TTempOwnFileCacheStream::FileSeek(int origin, std::int64_t offset) {
  // Without a file the logical size stands for the file's, so sizing a
  // stream that lives in its window keeps its data.
  if (handle_ < 0) return origin == 0 ? offset : (origin == 1 ? FilePos + offset : FileSize + offset);
  return TCacheStream::FileSeek(origin, offset);
}

// ---- helpers ----

void ReadShortStr(TStream* stream, std::string& s) {
  s.clear();
  if (stream == nullptr || StreamAtEnd(*stream)) return;
  std::uint8_t length = 0;
  stream->ReadBuffer(&length, 1);
  s.resize(length);
  if (length > 0) stream->ReadBuffer(s.data(), length);
}

bool StreamAtEnd(TStream& stream) { return stream.Size() == stream.Position(); }

}  // namespace vq

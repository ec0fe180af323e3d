#include "localdb/qdb/blobfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "localdb/qdb/qdbformat.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

using qdbformat::Get32;
using qdbformat::Put32;

namespace {

constexpr std::uint32_t kCheckTag = 0x424C4F42;  // "BLOB"
constexpr std::uint32_t kMaskSeed = 0x5EED0B15;  // fixed: changing it makes every file unreadable
constexpr std::uint32_t kFreed = 0xFFFFFFFE;     // -2 at offset 4 of a freed block
constexpr off_t kExclusiveByte = off_t(1) << 60;

// The run-time library's generator: state * 134775813 + 1; a value below m
// is (state * m) >> 32 of the new state.
std::uint32_t Next(std::uint32_t& state, std::uint32_t m) {
  state = state * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * m) >> 32);
}

const std::array<std::uint8_t, 256>& MaskTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    std::uint32_t state = kMaskSeed;
    for (auto& v : t) v = static_cast<std::uint8_t>(Next(state, 255));
    return t;
  }();
  return table;
}

}  // namespace

void TBlobFile::MaskBlock(std::uint8_t* block, std::uint32_t size, std::uint32_t blockNumber) {
  std::uint32_t state = 2 * blockNumber;
  const auto k = static_cast<std::uint8_t>(Next(state, 256));
  const auto& table = MaskTable();
  for (std::uint32_t q = 0; q < size; ++q) block[q] ^= k ^ table[q % 256];
}

TBlobFile::~TBlobFile() { Close(); }

void TBlobFile::Fail(int code, const std::string& text) {
  lastError_ = code;
  throw EBlobException(code, text, fileName_);
}

void TBlobFile::CheckOpen() const {
  if (fd_ < 0) const_cast<TBlobFile*>(this)->Fail(5, "File was not opened");
}

void TBlobFile::ReadBlock(std::uint32_t n) {
  const off_t at = kHeadSize + static_cast<off_t>(n - 1) * blockSize_;
  if (n < 1 || n > blockCount_ || pread(fd_, block_.data(), blockSize_, at) != static_cast<ssize_t>(blockSize_))
    Fail(4, "Error reading file");
  MaskBlock(block_.data(), blockSize_, n);
}

void TBlobFile::WriteBlock(std::uint32_t n) {
  const off_t at = kHeadSize + static_cast<off_t>(n - 1) * blockSize_;
  MaskBlock(block_.data(), blockSize_, n);
  const bool ok = pwrite(fd_, block_.data(), blockSize_, at) == static_cast<ssize_t>(blockSize_);
  MaskBlock(block_.data(), blockSize_, n);
  if (!ok) Fail(4, "Error writing file");
}

void TBlobFile::WriteHead() {
  std::uint8_t h[kHeadSize] = {};
  Put32(h, kMagic);
  Put32(h + 4, blockSize_);
  Put32(h + 8, freeHead_);
  Put32(h + 12, blockSize_ ^ freeHead_ ^ kCheckTag);
  for (int i = 0; i < kWriteSlots; ++i) Put32(h + 16 + 4 * i, slots_[i]);
  if (pwrite(fd_, h, kHeadSize, 0) != kHeadSize) Fail(4, "Error writing file");
}

void TBlobFile::AppendBlocks(std::uint32_t k) {
  for (std::uint32_t i = 1; i <= k; ++i) {
    const std::uint32_t n = blockCount_ + i;
    Put32(block_.data(), i < k ? n + 1 : 0);
    Put32(block_.data() + 4, kFreed);
    for (std::uint32_t q = 8; q < blockSize_; ++q) block_[q] = static_cast<std::uint8_t>(Next(fillState_, 256));
    const std::uint32_t saved = blockCount_;
    blockCount_ = n;  // WriteBlock writes only known blocks
    WriteBlock(n);
    blockCount_ = saved;
  }
  freeHead_ = blockCount_ + 1;
  blockCount_ += k;
  WriteHead();
}

std::uint32_t TBlobFile::TakeBlock() {
  if (freeHead_ == 0 || freeHead_ > blockCount_) {
    freeHead_ = 0;
    AppendBlocks(10);
  }
  const std::uint32_t n = freeHead_;
  ReadBlock(n);
  const std::uint32_t next = Get32(block_.data());
  freeHead_ = next <= blockCount_ ? next : 0;
  WriteHead();
  return n;
}

void TBlobFile::CreateFile(const std::string& name, std::uint32_t blockSize, std::uint32_t initialBlocks) {
  Close();
  fileName_ = name;
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) Fail(1, "File alredy exists");
  if (blockSize < 10 || blockSize > 65536) Fail(3, "Bad block size");
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(4, "Error create file");
  {
    // A file that could not be made whole is not left behind.
    ScopeFail remove([&] {
      Close();
      ::unlink(name.c_str());
    });
    blockSize_ = blockSize;
    blockCount_ = 0;
    freeHead_ = 0;
    std::fill(std::begin(slots_), std::end(slots_), 0);
    block_.assign(blockSize_, 0);
    WriteHead();
    AppendBlocks(std::max<std::uint32_t>(initialBlocks, 1));
  }
  Close();
}

void TBlobFile::Open(const std::string& name) {
  Close();
  fileName_ = name;
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) Fail(2, "File not found");
  fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) Fail(4, "Error open file");
  {
    // A file that fails to open is closed again, its lock with it.
    ScopeFail closeAgain([this] {
      ::close(fd_);
      fd_ = -1;
      open_.clear();
    });
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kExclusiveByte;
    fl.l_len = 1;
    if (fcntl(fd_, F_OFD_SETLK, &fl) != 0) Fail(4, "Error open file");
    fstat(fd_, &st);
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t h[kHeadSize];
    if (length < kHeadSize) Fail(7, "Bad File format");
    if (pread(fd_, h, kHeadSize, 0) != kHeadSize) Fail(4, "Error read file");
    if (Get32(h) != kMagic) Fail(7, "Bad File format");
    blockSize_ = Get32(h + 4);
    if (blockSize_ < 10 || blockSize_ > 65536) Fail(7, "Bad File format");
    freeHead_ = Get32(h + 8);
    for (int i = 0; i < kWriteSlots; ++i) slots_[i] = Get32(h + 16 + 4 * i);
    block_.assign(blockSize_, 0);
    blockCount_ = static_cast<std::uint32_t>((length - kHeadSize) / blockSize_);
    if (Get32(h + 12) != (blockSize_ ^ freeHead_ ^ kCheckTag)) Fail(6, "Check Sum error");
    if ((length - kHeadSize) % blockSize_ != 0) {
      try {
        RepairTornBlock(length);
      } catch (const EBlobException&) {
        Fail(7, "Bad File format");
      }
    }
    if (freeHead_ > blockCount_) freeHead_ = 0;
    for (int i = 0; i < kWriteSlots; ++i) {
      if (slots_[i] == 0) continue;
      try {
        BlobDelete(slots_[i]);
      } catch (const EBlobException&) {
        slots_[i] = 0;
        WriteHead();
      }
    }
  }
}

void TBlobFile::RepairTornBlock(std::uint64_t length) {
  const std::uint32_t t = static_cast<std::uint32_t>((length - kHeadSize) / blockSize_) + 1;
  blockCount_ = t;
  std::fill(block_.begin(), block_.end(), 0);
  Put32(block_.data() + 4, kFreed);
  WriteBlock(t);
  const bool freeStartedAtT = freeHead_ == t;
  if (freeHead_ > t) freeHead_ = t;
  for (auto& s : slots_) {
    if (s > t) s = 0;
  }
  WriteHead();
  if (freeStartedAtT) return;
  for (std::uint32_t i = 1; i < t; ++i) {
    ReadBlock(i);
    if (static_cast<std::int32_t>(Get32(block_.data() + 4)) < 0) continue;
    // Follow the blob's chain; one that reaches t or beyond is cut there and
    // the blob deleted.
    std::uint32_t prev = i, cur = Get32(block_.data());
    bool bad = false;
    for (std::uint32_t steps = 0; cur != 0; ++steps) {
      if (cur >= t || steps > blockCount_) {
        bad = true;
        break;
      }
      prev = cur;
      ReadBlock(cur);
      cur = Get32(block_.data());
    }
    if (!bad) continue;
    ReadBlock(prev);
    Put32(block_.data(), 0);
    WriteBlock(prev);
    BlobDelete(i);
  }
}

void TBlobFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  open_.clear();
  block_.clear();
  block_.shrink_to_fit();
}

void TBlobFile::Flush() {
  CheckOpen();
  fdatasync(fd_);
}

TBlobFile::OpenBlob& TBlobFile::Blob(std::uint32_t n) {
  CheckOpen();
  auto it = open_.find(n);
  if (it == open_.end()) Fail(10, "Blob was not opened");
  return it->second;
}

std::uint32_t TBlobFile::BlobCreate(bool useSlot) {
  CheckOpen();
  const std::uint32_t n = TakeBlock();
  std::fill(block_.begin(), block_.end(), 0);
  WriteBlock(n);
  open_[n] = OpenBlob{n, 0, 0, 0};
  if (useSlot) {
    for (auto& s : slots_) {
      if (s == 0) {
        s = n;
        WriteHead();
        break;
      }
    }
  }
  return n;
}

std::uint32_t TBlobFile::BlobOpen(std::uint32_t n) {
  CheckOpen();
  if (n < 1 || n > blockCount_)
    Fail(8, Format("BlobOpen: invalid block number %d (out of range [%d - %d])",
                   {static_cast<int>(n), 1, static_cast<int>(blockCount_)}));
  ReadBlock(n);
  const auto size = static_cast<std::int32_t>(Get32(block_.data() + 4));
  if (size < 0)
    Fail(8, Format("BlobOpen: invalid block number %d (negative field size %d)", {static_cast<int>(n), size}));
  if (open_.count(n)) Fail(9, "Field was locked");
  open_[n] = OpenBlob{n, 0, 0, static_cast<std::uint32_t>(size)};
  return static_cast<std::uint32_t>(size);
}

void TBlobFile::BlobClose(std::uint32_t n) {
  Blob(n);
  open_.erase(n);
  bool changed = false;
  for (auto& s : slots_) {
    if (s == n) {
      s = 0;
      changed = true;
    }
  }
  if (changed) WriteHead();
}

std::uint32_t TBlobFile::BlobSize(std::uint32_t n) { return Blob(n).size; }

std::uint32_t TBlobFile::Locate(std::uint32_t first, OpenBlob& b, bool extend) {
  const std::uint32_t want = b.position / Data();
  // No chain is longer than the file: a longer walk is a damaged chain.
  if (!extend && want >= blockCount_) return 0;
  if (want < b.index) {
    b.current = first;
    b.index = 0;
  }
  while (b.index < want) {
    ReadBlock(b.current);
    std::uint32_t next = Get32(block_.data());
    if (next == 0 || next > blockCount_) {
      if (!extend) return 0;
      next = TakeBlock();
      std::fill(block_.begin(), block_.end(), 0);
      WriteBlock(next);
      ReadBlock(b.current);
      Put32(block_.data(), next);
      WriteBlock(b.current);
    }
    b.current = next;
    ++b.index;
  }
  return b.current;
}

std::uint32_t TBlobFile::BlobRead(std::uint32_t n, void* buffer, std::uint32_t length) {
  OpenBlob& b = Blob(n);
  if (b.position >= b.size) return 0;
  length = std::min(length, b.size - b.position);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < length) {
    const std::uint32_t blk = Locate(n, b, false);
    if (blk == 0) Fail(12, "Invalid blob field");
    ReadBlock(blk);
    const std::uint32_t off = b.position % Data();
    const std::uint32_t take = std::min(length - done, Data() - off);
    std::memcpy(out + done, block_.data() + 8 + off, take);
    done += take;
    b.position += take;
  }
  return done;
}

void TBlobFile::BlobWrite(std::uint32_t n, const void* data, std::uint32_t length) {
  OpenBlob& b = Blob(n);
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::uint32_t done = 0;
  while (done < length) {
    const std::uint32_t blk = Locate(n, b, true);
    ReadBlock(blk);
    const std::uint32_t off = b.position % Data();
    const std::uint32_t take = std::min(length - done, Data() - off);
    std::memcpy(block_.data() + 8 + off, in + done, take);
    WriteBlock(blk);
    done += take;
    b.position += take;
    // A chain always has a block for the position after its last byte.
    if (b.position % Data() == 0) Locate(n, b, true);
  }
  if (b.position > b.size) {
    b.size = b.position;
    ReadBlock(n);
    Put32(block_.data() + 4, b.size);
    WriteBlock(n);
  }
}

void TBlobFile::BlobSeek(std::uint32_t n, std::uint32_t position) {
  OpenBlob& b = Blob(n);
  if (position > b.size + 1) Fail(11, "Invalid seek parameter");
  b.position = position;
}

void TBlobFile::FreeChain(std::uint32_t first) {
  if (first == 0) return;
  std::uint32_t last = first;
  for (std::uint32_t steps = 0;; ++steps) {
    ReadBlock(last);
    const std::uint32_t next = Get32(block_.data());
    if (next == 0 || next > blockCount_ || steps > blockCount_) break;
    last = next;
  }
  Put32(block_.data(), freeHead_);
  WriteBlock(last);
  ReadBlock(first);
  Put32(block_.data() + 4, kFreed);
  WriteBlock(first);
  freeHead_ = first;
}

void TBlobFile::SetEOF(std::uint32_t n) {
  OpenBlob& b = Blob(n);
  const std::uint32_t blk = Locate(n, b, true);
  ReadBlock(blk);
  const std::uint32_t rest = Get32(block_.data());
  Put32(block_.data(), 0);
  WriteBlock(blk);
  if (rest != 0 && rest <= blockCount_) FreeChain(rest);
  b.size = b.position;
  ReadBlock(n);
  Put32(block_.data() + 4, b.size);
  WriteBlock(n);
  WriteHead();
}

void TBlobFile::BlobDelete(std::uint32_t n) {
  CheckOpen();
  if (!open_.count(n)) BlobOpen(n);
  FreeChain(n);
  for (auto& s : slots_) {
    if (s == n) s = 0;
  }
  WriteHead();
  open_.erase(n);
}

void TBlobFile::BlobCopy(std::uint32_t source, std::uint32_t target) {
  BlobOpen(source);
  BlobSeek(source, 0);
  std::vector<std::uint8_t> chunk(32768);
  for (;;) {
    const std::uint32_t got = BlobRead(source, chunk.data(), 32768);
    if (got == 0) break;
    BlobWrite(target, chunk.data(), got);
  }
  BlobClose(source);
}

std::uint32_t TBlobFile::GetNextBlockNum(std::uint32_t n) {
  CheckOpen();
  if (n > blockCount_)
    Fail(8, Format("GetNextBlockNum: invalid block number %d (out of range [%d - %d])",
                   {static_cast<int>(n), 0, static_cast<int>(blockCount_)}));
  if (n == 0) return 0;
  ReadBlock(n);
  return Get32(block_.data());
}

}  // namespace vq

#include "localdb/caches/fileblobs.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "localdb/caches/sharedopen.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace fileblobs {
namespace {

namespace fs = std::filesystem;

tErrorDescr eNoFile{.Code = 396, .Raise = 1, .NoLastError = 1, .Format = "No file %s"};
tErrorDescr eEmptyFile{.Code = 396, .Raise = 1, .NoLastError = 1, .Format = "Empty blob file %s"};
tErrorDescr eChecksum{.Code = 397, .NoLastError = 1, .Format = "Check sum error in blob file %s"};
tErrorDescr eRename{.Code = 386, .NoLastError = 1, .Format = "Can not rename temp file %s to %s for item "};
tErrorDescr eEmptyDownload{.Code = 365, .NoLastError = 1, .Format = "Empty data received for \"%s\""};

void Report(tErrorDescr& descr, bool raise, std::initializer_list<TVarRec> args) {
  ProcessErrorOverride(descr, raise, 0, std::span<const TVarRec>(args.begin(), args.size()), nullptr);
}

[[noreturn]] void RaiseIO(const std::string& what, const std::string& file) {
  throw EFCreateError(what + " " + file + ": " + std::strerror(errno));
}

void ReadAt(int fd, char* buf, std::int64_t count, std::int64_t offset, std::int64_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd, buf + got, size_t(count - got), off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError(std::string("Read error: ") + std::strerror(errno));
    if (n == 0) break;
    got += n;
  }
}

// One block: its two check bytes into head, its data into bytes; the bytes
// read, head included (short only at the end of the file).
std::int64_t ReadBlockAt(int fd, std::uint8_t* head, std::uint8_t* bytes, std::int64_t count, std::int64_t offset) {
  std::int64_t got = 0;
  while (got < count) {
    iovec parts[2];
    int n = 0;
    if (got < 2) parts[n++] = {head + got, size_t(2 - got)};
    const std::int64_t at = std::max<std::int64_t>(got - 2, 0);
    parts[n++] = {bytes + at, size_t(count - 2 - at)};
    const ssize_t r = ::preadv(fd, parts, n, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EReadError(std::string("Read error: ") + std::strerror(errno));
    if (r == 0) break;
    got += r;
  }
  return got;
}

void WriteAt(int fd, const char* buf, std::int64_t count, std::int64_t offset) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, buf + done, size_t(count - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EWriteError(std::string("Write error: ") + std::strerror(errno));
    done += n;
  }
}

std::string WithExtension(const std::string& name, const char* ext) { return name.substr(0, name.size() - 4) + ext; }

}  // namespace
}  // namespace fileblobs

using namespace fileblobs;

TFileBlobInfo::TFileBlobInfo(std::string folder, std::unique_ptr<TBaseScrambler> scrambler, bool makeFolder)
    : folder_(std::move(folder)), scrambler_(std::move(scrambler)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  std::error_code ec;
  if (makeFolder) fs::create_directories(folder_, ec);
}

TFileBlobInfo::~TFileBlobInfo() = default;

std::string TFileBlobInfo::GetFileName(TProviderKeys keys) const {
  std::string name = folder_;
  char hex[9];
  for (std::int32_t k : keys) {
    std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(k));
    name += hex;
  }
  return name + ".blb";
}

std::string TFileBlobInfo::GetTempFileName(TProviderKeys keys) const {
  return WithExtension(GetFileName(keys), ".tmp");
}
std::string TFileBlobInfo::GetBackupFileName(TProviderKeys keys) const {
  return WithExtension(GetFileName(keys), ".bak");
}

std::int64_t TFileBlobInfo::LogicalSize(std::int64_t physical) const {
  if (!scrambler_ || physical <= 0) return std::max<std::int64_t>(physical, 0);
  const std::int64_t blocks = (physical + kBlobBlockStride - 1) / kBlobBlockStride;
  // A last block shorter than its check word holds nothing.
  return std::max<std::int64_t>(physical - 2 * blocks, 0);
}

std::int64_t TFileBlobInfo::PhysicalOffset(std::int64_t logical) const {
  if (!scrambler_) return logical;
  return logical / kBlobBlockSize * kBlobBlockStride + logical % kBlobBlockSize;
}

std::int64_t TFileBlobInfo::GetDataSize(TProviderKeys keys) {
  struct stat st;
  Exists = ::stat(GetFileName(keys).c_str(), &st) == 0;
  if (!Exists) return 0;
  return LogicalSize(std::int64_t(st.st_size) - TrailerSize);
}

void TFileBlobInfo::ReadBlob(TProviderKeys keys, std::string& data, std::int64_t length, std::int64_t offset,
                             bool& more, bool raiseIfMissing) {
  const std::string name = GetFileName(keys);
  more = false;
  data.clear();
  // Readers let others read and keep writers out.
  TOwnedFd file{OpenShared(name, O_RDONLY, TShareDeny::Write)};
  if (file.fd < 0 && errno == EBUSY) RaiseIO("Can not read", name);
  if (file.fd < 0) {
    Report(eNoFile, raiseIfMissing, {TVarRec(name)});
    return;
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) RaiseIO("Can not read", name);
  const std::int64_t dataEnd = std::int64_t(st.st_size) - TrailerSize;
  const std::int64_t rest = scrambler_ ? offset % kBlobBlockSize : 0;
  const std::int64_t start = offset - rest;
  const std::int64_t available = LogicalSize(dataEnd) - start;
  std::int64_t count = available;
  if (length >= 0 && length + rest < available) {
    count = length + rest;
    more = true;
  }
  if (count < rest || count < 0) {
    more = false;
    Report(eEmptyFile, raiseIfMissing, {TVarRec(name)});
    return;
  }
  if (!scrambler_) {
    data.resize(size_t(count));
    std::int64_t got = 0;
    ReadAt(file.fd, data.data(), count, start, got);
    data.resize(size_t(got));
  } else {
    std::int64_t done = 0, position = PhysicalOffset(start);
    bool damaged = false;
    // Past the first block, the kernel reads the rest ahead while the first decodes.
    if (dataEnd - position > kBlobBlockStride)
      ::posix_fadvise(file.fd, off_t(position), off_t(dataEnd - position), POSIX_FADV_WILLNEED);
    // Each block's data lands in place and decodes there: whole blocks, so
    // room up to the end of the last block touched.
    const std::int64_t room =
        std::min<std::int64_t>(available, (count + kBlobBlockSize - 1) / kBlobBlockSize * std::int64_t(kBlobBlockSize));
    data.resize(size_t(std::max(room, count)));
    while (done < count) {
      // A block that reaches the trailer counts only its data bytes.
      const std::int64_t blockBytes = std::min<std::int64_t>(kBlobBlockSize + 2, dataEnd - position);
      if (blockBytes <= 2) break;
      std::uint8_t head[2];
      auto* bytes = reinterpret_cast<std::uint8_t*>(data.data() + done);
      const std::int64_t got = ReadBlockAt(file.fd, head, bytes, blockBytes, position);
      if (got <= 2) break;
      const auto plain = static_cast<std::uint16_t>(got - 2);
      scrambler_->Decode(bytes, plain, 0);
      const auto stored = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
      if (scrambler_->Checksum(bytes, plain, 0) != stored) damaged = true;
      done += std::min<std::int64_t>(plain, count - done);
      position += kBlobBlockStride;
    }
    data.resize(size_t(done));
    if (damaged) Report(eChecksum, false, {TVarRec(name)});
  }
  data.erase(0, size_t(std::min<std::int64_t>(rest, std::int64_t(data.size()))));
}

void TFileBlobInfo::WriteFile(const std::string& target, const std::string& data, std::uint8_t flags,
                              std::int64_t offset) {
  // A writer lets others read.
  TOwnedFd file{OpenShared(target, O_RDWR | O_CREAT, TShareDeny::None)};
  if (file.fd < 0 && errno == ENOENT) {
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    file.fd = OpenShared(target, O_RDWR | O_CREAT, TShareDeny::None);
  }
  if (file.fd < 0) RaiseIO("Can not create", target);
  std::int64_t end = 0;
  if (!scrambler_) {
    WriteAt(file.fd, data.data(), std::int64_t(data.size()), offset);
    end = offset + std::int64_t(data.size());
  } else {
    // The short last block of the previous part starts the data again.
    const std::int64_t rest = offset % kBlobBlockSize;
    std::string bytes;
    if (rest > 0) {
      bytes.resize(size_t(rest));
      std::int64_t got = 0;
      ReadAt(file.fd, bytes.data(), rest, PhysicalOffset(offset - rest) + 2, got);
      scrambler_->Decode(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint16_t>(got), 0);
    }
    bytes += data;
    std::int64_t position = PhysicalOffset(offset - rest);
    std::string block;
    for (std::size_t at = 0; at < bytes.size(); at += kBlobBlockSize) {
      const std::size_t piece = std::min<std::size_t>(kBlobBlockSize, bytes.size() - at);
      block.assign(2, '\0');
      block.append(bytes, at, piece);
      auto* plain = reinterpret_cast<std::uint8_t*>(block.data() + 2);
      const std::uint16_t sum = scrambler_->Checksum(plain, static_cast<std::uint16_t>(piece), 0);
      block[0] = static_cast<char>(sum & 0xFF);
      block[1] = static_cast<char>(sum >> 8);
      scrambler_->Encode(plain, static_cast<std::uint16_t>(piece), 0);
      WriteAt(file.fd, block.data(), std::int64_t(block.size()), position);
      position += std::int64_t(block.size());
    }
    end = position;
  }
  if ((flags & kBlobTruncate) && ::ftruncate(file.fd, off_t(end)) != 0) RaiseIO("Can not truncate", target);
}

void TFileBlobInfo::WriteBlob(TProviderKeys keys, const std::string& data, std::uint8_t flags, std::int64_t offset) {
  // A long write leaves the kernel's tasks running: a pooled thread writes
  // while the calling task waits (and gets its error).
  thread_local bool inPooledThread = false;
  if (std::int64_t(data.size()) > kBigBlobThreshold && IsTrustedThread() && !inPooledThread) {
    const std::vector<std::int32_t> copiedKeys(keys.begin(), keys.end());
    RunInIndependentThread({}, [&](TTaskParams&) {
      inPooledThread = true;
      ScopeExit back([] { inPooledThread = false; });
      WriteBlob(copiedKeys, data, flags, offset);
    });
    return;
  }
  const std::string blb = GetFileName(keys), tmp = GetTempFileName(keys), bak = GetBackupFileName(keys);
  std::error_code ec;
  const bool whole = (flags & 3) == 3;
  const std::string& target = whole ? blb : tmp;
  if ((flags & 3) == kBlobFirstPart && fs::exists(blb, ec) && (!(flags & kBlobTruncate) || offset > 0))
    fs::copy_file(blb, tmp, fs::copy_options::overwrite_existing);
  if (!data.empty() || offset == 0 || (flags & kBlobTruncate)) WriteFile(target, data, flags, offset);
  if ((flags & 3) == kBlobLastPart) {
    fs::remove(bak, ec);
    fs::rename(blb, bak, ec);
    fs::rename(tmp, blb, ec);
    if (!ec) {
      fs::remove(bak, ec);
    } else if (fs::exists(tmp)) {
      Report(eRename, false, {TVarRec(tmp), TVarRec(blb)});
    }
  }
}

void TFileBlobInfo::DeleteFolderFiles() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
}

int DeleteMatchingFiles(const std::string& folder, const std::string& mask) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && fnmatch(mask.c_str(), entry.path().filename().c_str(), 0) == 0) {
      fs::remove(entry.path(), ec);
      ++count;
    }
  return count;
}

// ---- the provider

bool tFileBlobDataProvider::NoCase::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

tFileBlobDataProvider::~tFileBlobDataProvider() = default;

void tFileBlobDataProvider::AddBlobFolder(const std::string& blobName, const std::string& folder,
                                          std::unique_ptr<TBaseScrambler> scrambler, const std::string& keyText) {
  if (!scrambler && !keyText.empty()) {
    scrambler = CreateScrambler();
    scrambler->SetKey(keyText.substr(0, 255));
  }
  blobFolders_[blobName] = std::make_unique<TFileBlobInfo>(folder, std::move(scrambler));
}

void tFileBlobDataProvider::ClearBlobFolders() { blobFolders_.clear(); }

bool tFileBlobDataProvider::HasBlobFolder(const std::string& blobName) const {
  return blobFolders_.count(blobName) != 0;
}

TFileBlobInfo* tFileBlobDataProvider::BlobFolder(const std::string& blobName) const {
  auto it = blobFolders_.find(blobName);
  return it == blobFolders_.end() ? nullptr : it->second.get();
}

void tFileBlobDataProvider::ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length,
                                         int64_t offset, bool& more, std::string_view blobName) {
  TFileBlobInfo* info = BlobFolder(std::string(blobName));
  found = info != nullptr;
  more = false;
  data.clear();
  if (info) info->ReadBlob(keys.first(std::min<size_t>(1, keys.size())), data, length, offset, more, false);
}

int64_t tFileBlobDataProvider::GetBlobSize(TProviderKeys keys, bool& found, std::string_view blobName) {
  TFileBlobInfo* info = BlobFolder(std::string(blobName));
  found = info != nullptr;
  return info ? info->GetDataSize(keys.first(std::min<size_t>(1, keys.size()))) : 0;
}

bool tFileBlobDataProvider::WriteBlobPart(TProviderKeys keys, int32_t flags, int64_t offset, std::string_view data,
                                          std::string_view blobName) {
  TFileBlobInfo* info = BlobFolder(std::string(blobName));
  if (!info) return false;
  info->WriteBlob(keys.first(std::min<size_t>(1, keys.size())), std::string(data), static_cast<std::uint8_t>(flags),
                  offset);
  return true;
}

void tFileBlobDataProvider::EnumBlobNames(TStrings& names) {
  for (const auto& [name, info] : blobFolders_) names.Add(name);
}

// ---- the blob cache manager

TBlobCacheManager::TBlobCacheManager(const std::string& folder, std::string blobName) : blobName_(std::move(blobName)) {
  std::error_code ec;
  const std::string full = fs::absolute(folder, ec).string();
  // Never keyed: the scrambler's all-zero key.
  info_ = std::make_unique<TFileBlobInfo>(full.empty() ? folder : full, std::make_unique<TScrambler>());
  info_->TrailerSize = 8;
}

std::string TBlobCacheManager::GetCacheFileName(std::int32_t ident) const {
  const std::int32_t key[] = {ident};
  return info_->GetFileName(key);
}

std::uint32_t TBlobCacheManager::GetStamp(std::int32_t ident) {
  TOwnedFd file{::open(GetCacheFileName(ident).c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || st.st_size < 8) return 0;
  unsigned char trailer[8];
  std::int64_t got = 0;
  ReadAt(file.fd, reinterpret_cast<char*>(trailer), 8, std::int64_t(st.st_size) - 8, got);
  if (got != 8) return 0;
  auto le = [&](int at) {
    return std::uint32_t(trailer[at]) | (std::uint32_t(trailer[at + 1]) << 8) | (std::uint32_t(trailer[at + 2]) << 16) |
           (std::uint32_t(trailer[at + 3]) << 24);
  };
  if (le(0) != le(4)) return 0;
  return le(0) ^ static_cast<std::uint32_t>(st.st_size - 8);
}

void TBlobCacheManager::Download(std::int32_t ident, const std::string& itemName, std::uint32_t stamp,
                                 const TBlobPartSource& source) {
  const std::int32_t key[] = {ident};
  const std::string name = GetCacheFileName(ident);
  info_->TrailerSize = 0;
  ScopeFail cleanup([&] {
    info_->TrailerSize = 8;
    std::error_code ec;
    fs::remove(name, ec);
    fs::remove(info_->GetTempFileName(key), ec);
  });
  std::uint8_t flags = kBlobFirstPart | kBlobTruncate;
  std::int64_t offset = 0;
  bool more = true;
  while (more) {
    std::string part;
    source(offset, kPartSize, part, more);
    if (!more) {
      flags |= kBlobLastPart;
      // Callers that check for empty data take an empty answer as a failure:
      // nothing is cached, and the next fetch asks again.
      if (offset == 0 && part.empty() && LogEmpty) Report(eEmptyDownload, true, {TVarRec(itemName)});
    }
    info_->WriteBlob(key, part, flags, offset);
    offset += std::int64_t(part.size());
    flags = 0;
  }
  info_->TrailerSize = 8;
  TOwnedFd file{::open(name.c_str(), O_WRONLY | O_CLOEXEC)};
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) RaiseIO("Can not stamp", name);
  const std::uint32_t value = stamp ^ static_cast<std::uint32_t>(st.st_size);
  unsigned char trailer[8];
  for (int i = 0; i < 8; ++i) trailer[i] = static_cast<unsigned char>(value >> (8 * (i % 4)));
  WriteAt(file.fd, reinterpret_cast<const char*>(trailer), 8, std::int64_t(st.st_size));
}

void TBlobCacheManager::ExtractToFile(std::int32_t ident, const std::string& fileName) {
  const std::int32_t key[] = {ident};
  ScopeFail cleanup([&] {
    std::error_code ec;
    fs::remove(fileName, ec);
  });
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) RaiseIO("Can not create", fileName);
  std::int64_t offset = 0;
  bool more = true;
  while (more) {
    std::string part;
    info_->ReadBlob(key, part, kBlobBlockSize, offset, more, false);
    out.write(part.data(), std::streamsize(part.size()));
    offset += std::int64_t(part.size());
    if (part.empty()) break;
  }
  out.close();  // a failed flush counts too
  if (!out) RaiseIO("Can not write", fileName);
}

void TBlobCacheManager::Clear() { info_->DeleteFolderFiles(); }

}  // namespace vq

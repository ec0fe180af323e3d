#include "localdb/caches/blobrwcache.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/data/fileutils.h"
#include "core/system/errors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/server/refhandlers.h"
#include "refs/storage/itemblobs.h"
#include "refs/storage/pendingblobs.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

struct TBlobCacheFile {
  std::string Collection;
  std::int32_t Ident = 0;
  std::string BlobName;
  int Handle = -1;
  std::int64_t LastUse = 0;
  bool WriteMode = false;
  std::uint32_t Sequence = 0;
  std::string Writer;
  std::uint64_t Token = 0;
  ~TBlobCacheFile() {
    if (Handle >= 0) ::close(Handle);
  }
  bool SameBlob(const std::string& collection, const std::string& blobName, std::int32_t ident) const {
    return Ident == ident && strcasecmp(BlobName.c_str(), blobName.c_str()) == 0 &&
           strcasecmp(Collection.c_str(), collection.c_str()) == 0;
  }
};

namespace blobrwcache {
namespace {

tErrorDescr eExpired{.Code = 361, .Raise = 1, .NoLastError = 1, .Format = "Blob cache %s expired for %d in %s"};
tErrorDescr eWriteExpired{.Code = 361,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "Blob cache was expired or new blob %s is writing for %d in %s"};

// A file that exists only while it is open: made in folder, unlinked at once.
int CreateTemporaryFile(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/blbXXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) RaiseLastOSError(errno);
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace
}  // namespace blobrwcache

using namespace blobrwcache;

tBlobCacheStream::tBlobCacheStream(std::shared_ptr<TBlobCacheFile> file)
    : THandleStream(file->Handle), file_(std::move(file)) {}

tBlobCacheStream::~tBlobCacheStream() = default;

std::uint64_t tBlobCacheStream::Token() const { return file_->Token; }

TBlobReadWriteCache::TBlobReadWriteCache(std::string folder, Clock* clock) : folder_(std::move(folder)), clock_(clock) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // The copies are the station's business alone.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
}

TBlobReadWriteCache::~TBlobReadWriteCache() = default;

std::int64_t TBlobReadWriteCache::Now() const { return (clock_ ? *clock_ : CurrentClock()).NowMs(); }

void TBlobReadWriteCache::MoveToEnd(size_t index) {
  auto entry = slots_[index];
  slots_.erase(slots_.begin() + std::ptrdiff_t(index));
  // The last slot is the most recently used; empty slots stay at the end.
  size_t at = slots_.size();
  while (at > 0 && !slots_[at - 1]) --at;
  slots_.insert(slots_.begin() + std::ptrdiff_t(at), entry);
  if (slots_.size() > size_t(kSlots) && !slots_.back()) slots_.pop_back();
  entry->LastUse = Now();
}

void TBlobReadWriteCache::MakeRoom() {
  if (slots_.size() < size_t(kSlots)) slots_.resize(kSlots);
  // A free slot: nothing to evict.
  for (const auto& s : slots_)
    if (!s) return;
  const std::shared_ptr<TBlobCacheFile>& first = slots_.front();
  bool remove = Now() - first->LastUse > kExpiryMs;
  if (remove && !first->WriteMode)
    for (size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i] && !slots_[i]->WriteMode && slots_[i]->SameBlob(first->Collection, first->BlobName, first->Ident) &&
          slots_[i]->Sequence < first->Sequence)
        remove = false;  // the first slot holds the newest copy of its blob
  if (remove) slots_.erase(slots_.begin());
  slots_.emplace_back();
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::Find(const std::string& collection, const std::string& blobName,
                                                            const std::string& writer, std::int32_t ident, bool write,
                                                            const TBlobFillProc* fill, bool fresh) {
  std::unique_lock<std::mutex> g(lock_);
  if (fresh && write)
    for (auto& e : slots_)
      if (e && e->WriteMode && e->SameBlob(collection, blobName, ident)) e.reset();
  int best = -1;
  for (size_t i = 0; i < slots_.size() && !fresh; ++i) {
    const auto& e = slots_[i];
    if (!e || e->WriteMode != write || !e->SameBlob(collection, blobName, ident)) continue;
    if (write && e->Writer != writer) {
      // A new write discards another writer's copy of the same blob; a late
      // part of a replaced writer leaves the current writer's copy alone.
      if (!fill) continue;
      slots_.erase(slots_.begin() + std::ptrdiff_t(i));
      break;
    }
    if (best < 0 || e->Sequence > slots_[size_t(best)]->Sequence) best = int(i);
  }
  if (best >= 0) {
    auto entry = slots_[size_t(best)];
    MoveToEnd(size_t(best));
    return std::make_unique<tBlobCacheStream>(entry);
  }
  if (!fill) {
    ProcessErrorDescr(eWriteExpired, {TVarRec(blobName), TVarRec(ident), TVarRec(collection)});
    return nullptr;
  }
  MakeRoom();
  auto entry = std::make_shared<TBlobCacheFile>();
  entry->Collection = collection;
  entry->Ident = ident;
  entry->BlobName = blobName;
  entry->WriteMode = write;
  entry->Writer = write ? writer : std::string();
  entry->Handle = CreateTemporaryFile(folder_);
  entry->Token = nextToken_++;
  entry->LastUse = Now();
  // Entered before it is filled; its sequence number comes after the fill,
  // so a copy still filling is never the newest.
  size_t at = slots_.size();
  while (at > 0 && !slots_[at - 1]) --at;
  slots_[at] = entry;
  g.unlock();
  auto stream = std::make_unique<tBlobCacheStream>(entry);
  {
    ScopeFail cleanup([&] {
      std::lock_guard<std::mutex> again(lock_);
      for (auto& s : slots_)
        if (s == entry) s.reset();
    });
    (*fill)(*stream);
    stream->Seek(0, soBeginning);
  }
  std::lock_guard<std::mutex> again(lock_);
  entry->Sequence = ++sequence_;
  return stream;
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::OpenForRead(const std::string& collection,
                                                                   const std::string& blobName, std::int32_t ident,
                                                                   const TBlobFillProc& fill) {
  return Find(collection, blobName, "", ident, false, &fill);
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::OpenNewForRead(const std::string& collection,
                                                                      const std::string& blobName, std::int32_t ident,
                                                                      const TBlobFillProc& fill) {
  return Find(collection, blobName, "", ident, false, &fill, true);
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::OpenForWrite(const std::string& collection,
                                                                    const std::string& blobName,
                                                                    const std::string& writer, std::int32_t ident,
                                                                    const TBlobFillProc& fill) {
  return Find(collection, blobName, writer, ident, true, &fill);
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::OpenNewForWrite(const std::string& collection,
                                                                       const std::string& blobName,
                                                                       const std::string& writer, std::int32_t ident,
                                                                       const TBlobFillProc& fill) {
  return Find(collection, blobName, writer, ident, true, &fill, true);
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::ContinueWrite(const std::string& collection,
                                                                     const std::string& blobName,
                                                                     const std::string& writer, std::int32_t ident) {
  return Find(collection, blobName, writer, ident, true, nullptr);
}

std::unique_ptr<tBlobCacheStream> TBlobReadWriteCache::Reopen(std::uint64_t token, const std::string& blobName,
                                                              std::int32_t ident, const std::string& collection) {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    const auto& e = slots_[i];
    if (e && e->Token == token && e->SameBlob(collection, blobName, ident)) {
      auto entry = e;
      MoveToEnd(i);
      return std::make_unique<tBlobCacheStream>(entry);
    }
  }
  ProcessErrorDescr(eExpired, {TVarRec(blobName), TVarRec(ident), TVarRec(collection)});
  return nullptr;
}

void TBlobReadWriteCache::Release(const tBlobCacheStream& stream) {
  std::lock_guard<std::mutex> g(lock_);
  stream.file_->WriteMode = false;
  stream.file_->Writer.clear();
  stream.file_->Sequence = ++sequence_;
}

void TBlobReadWriteCache::DropWrites(const std::string& writer) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& e : slots_)
    if (e && e->WriteMode && strcasecmp(e->Writer.c_str(), writer.c_str()) == 0) e.reset();
}

int TBlobReadWriteCache::SlotCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(slots_.size());
}

int TBlobReadWriteCache::Copies() const {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (const auto& s : slots_) n += s ? 1 : 0;
  return n;
}

void TBlobReadWriteCache::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  slots_.clear();
}

TBlobReadWriteCache& BlobReadWriteCache() {
  static TBlobReadWriteCache cache(GetTempDir() + "vq7blobs", nullptr);
  return cache;
}

namespace {

// Unfinished part-wise writes in write copies of the process's cache; the
// end of what each has written is kept beside it, since a copy filled from
// the item's blob may be longer.
class TCachedPendingBlobParts final : public IPendingBlobParts {
 public:
  bool Put(TReferentItem* item, const std::string& station, const std::string& name, std::string_view part,
           std::uint8_t flags, std::int32_t offset, const std::function<void(TStream&)>& store) override {
    TBlobReadWriteCache& cache = BlobReadWriteCache();
    const std::string collection = item->GetCollection()->GetNameText();
    const std::int32_t ident = item->GetIdent();
    const std::string key = Key(collection, station, name, ident);
    if (offset < 0) {
      Forget(key);
      return false;
    }
    std::unique_ptr<tBlobCacheStream> copy;
    if (flags & bfFirst) {
      // A first part from 0 that cuts after itself replaces the whole blob:
      // the item's blob need not be read.
      const bool replaces = offset == 0 && (flags & bfTruncate);
      copy = cache.OpenNewForWrite(collection, name, station, ident, [&](TStream& target) {
        if (replaces) return;
        std::string value;
        item->ReadWholeBlob(nullptr, name, value);
        target.Write(value.data(), std::int64_t(value.size()));
      });
    } else {
      copy = cache.ContinueWrite(collection, name, station, ident);
    }
    const std::int64_t end = std::int64_t(offset) + std::int64_t(part.size());
    copy->Seek(offset, soBeginning);
    copy->WriteBuffer(part.data(), std::int64_t(part.size()));
    if (flags & bfTruncate) copy->SetSize(end);
    if (!(flags & bfLast)) {
      std::lock_guard<std::mutex> g(lock_);
      ends_[key] = end;
      return true;
    }
    Forget(key);
    copy->Seek(0, soBeginning);
    store(*copy);
    cache.Release(*copy);
    return true;
  }
  std::int64_t Size(TReferentItem* item, const std::string& station, const std::string& name) override {
    std::lock_guard<std::mutex> g(lock_);
    auto it = ends_.find(Key(item->GetCollection()->GetNameText(), station, name, item->GetIdent()));
    return it == ends_.end() ? -1 : it->second;
  }
  void Drop(const std::string& station) override {
    BlobReadWriteCache().DropWrites(station);
    const std::string mark = "\x01" + UpperCase(station) + "\x01";
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = ends_.begin(); it != ends_.end();)
      it = it->first.find(mark) != std::string::npos ? ends_.erase(it) : std::next(it);
  }

 private:
  static std::string Key(const std::string& collection, const std::string& station, const std::string& name,
                         std::int32_t ident) {
    return UpperCase(collection) + "\x01" + UpperCase(station) + "\x01" + UpperCase(name) + "\x01" +
           std::to_string(ident);
  }
  void Forget(const std::string& key) {
    std::lock_guard<std::mutex> g(lock_);
    ends_.erase(key);
  }
  std::mutex lock_;
  std::map<std::string, std::int64_t> ends_;
};

}  // namespace

void InstallBlobReadWriteCache() {
  SetPendingBlobParts(std::make_shared<TCachedPendingBlobParts>());
  BlobPartReadHook.Set([](TReferentItem* item, const std::string& collection, const std::string& blobName,
                          int32_t position, int32_t length, int32_t& handle, bool& more, std::string& part) {
    TBlobReadWriteCache& cache = BlobReadWriteCache();
    const std::int32_t ident = item->GetIdent();
    std::unique_ptr<tBlobCacheStream> copy =
        handle != 0 ? cache.Reopen(std::uint32_t(handle), blobName, ident, collection)
                    : cache.OpenNewForRead(collection, blobName, ident, [&](TStream& target) {
                        std::string value;
                        item->ReadWholeBlob(nullptr, blobName, value);
                        target.Write(value.data(), std::int64_t(value.size()));
                      });
    const std::int64_t size = copy->Size();
    const std::int64_t start = std::min<std::int64_t>(std::max(position, 0), size);
    part.resize(size_t(std::min<std::int64_t>(std::max(length, 0), size - start)));
    copy->Seek(start, soBeginning);
    part.resize(size_t(copy->Read(part.data(), std::int64_t(part.size()))));
    more = start + std::int64_t(part.size()) < size;
    handle = static_cast<std::int32_t>(copy->Token());
  });
}

}  // namespace vq

// The blob read and write cache of the serving side: a blob read or written
// in parts is kept in an unlinked temporary file of a private "vq7blobs"
// folder, so that the item's blob is read (or stored) once per transfer, not
// once per part. Readers share the newest read copy; a writer has a copy of
// its own until its last part is stored. A peer continues a read with an
// opaque token that is never reused, and a reopen must also name the same
// blob, ident and collection. Copies idle for ten minutes are evicted when
// the table of 50 is full. Safe for concurrent use: one lock guards the table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/streams.h"

namespace vq {

class Clock;
struct TBlobCacheFile;

// Fills a new copy with the item's current blob (the stream is the copy's,
// at position 0; it is rewound afterwards).
using TBlobFillProc = std::function<void(TStream& target)>;

// A stream over one cached copy. The copy's file stays open while a stream
// holds it, even once the table has evicted it.
class tBlobCacheStream : public THandleStream {
 public:
  explicit tBlobCacheStream(std::shared_ptr<TBlobCacheFile> file);
  ~tBlobCacheStream() override;
  // The token a peer passes back to reopen this copy.
  std::uint64_t Token() const;

 private:
  friend class TBlobReadWriteCache;
  std::shared_ptr<TBlobCacheFile> file_;
};

class TBlobReadWriteCache {
 public:
  static constexpr int kSlots = 50;
  static constexpr std::int64_t kExpiryMs = 600000;

  // Copies live in folder (created when missing); the clock (nullptr: the
  // current clock) times their idleness.
  TBlobReadWriteCache(std::string folder, Clock* clock);
  ~TBlobReadWriteCache();

  // The newest read copy of the blob, or a new one filled by fill.
  std::unique_ptr<tBlobCacheStream> OpenForRead(const std::string& collection, const std::string& blobName,
                                                std::int32_t ident, const TBlobFillProc& fill);
  // A new read copy filled by fill, newer than every other copy of the blob:
  // for a reader whose blob may have changed outside the cache.
  std::unique_ptr<tBlobCacheStream> OpenNewForRead(const std::string& collection, const std::string& blobName,
                                                   std::int32_t ident, const TBlobFillProc& fill);
  // The writer's copy, or a new one filled by fill; another writer's copy of
  // the same blob is discarded.
  std::unique_ptr<tBlobCacheStream> OpenForWrite(const std::string& collection, const std::string& blobName,
                                                 const std::string& writer, std::int32_t ident,
                                                 const TBlobFillProc& fill);
  // The copy of the token when it still exists for that blob; else error 361
  // "Blob cache %s expired for %d in %s" (raised).
  std::unique_ptr<tBlobCacheStream> Reopen(std::uint64_t token, const std::string& blobName, std::int32_t ident,
                                           const std::string& collection);
  // A new write copy filled by fill; every earlier write copy of the blob
  // (this writer's too) is discarded: for a write that starts over.
  std::unique_ptr<tBlobCacheStream> OpenNewForWrite(const std::string& collection, const std::string& blobName,
                                                    const std::string& writer, std::int32_t ident,
                                                    const TBlobFillProc& fill);
  // The writer's existing copy; else error 361 "Blob cache was expired or new
  // blob %s is writing for %d in %s" (raised).
  std::unique_ptr<tBlobCacheStream> ContinueWrite(const std::string& collection, const std::string& blobName,
                                                  const std::string& writer, std::int32_t ident);
  // After the last part was stored: the copy becomes the newest read copy.
  void Release(const tBlobCacheStream& stream);
  // Discards the write copies of writer (its connection went).
  void DropWrites(const std::string& writer);
  // Slots of the table (occupied or not).
  int SlotCount() const;
  int Copies() const;
  // Frees every copy.
  void Clear();

 private:
  std::unique_ptr<tBlobCacheStream> Find(const std::string& collection, const std::string& blobName,
                                         const std::string& writer, std::int32_t ident, bool write,
                                         const TBlobFillProc* fill, bool fresh = false);
  void MoveToEnd(size_t index);
  void MakeRoom();
  std::int64_t Now() const;

  std::string folder_;
  Clock* clock_;
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<TBlobCacheFile>> slots_;
  std::uint32_t sequence_ = 0;
  std::uint64_t nextToken_ = 1;
};

// The process's cache in "vq7blobs" under the system's temporary folder.
TBlobReadWriteCache& BlobReadWriteCache();

// Serves the reference manager's part-wise blob reads from the process's
// cache (BlobPartReadHook): a handle of 0 opens a new read copy, filled from
// the item's whole blob (the item's blob may have been written without the
// cache meanwhile); another handle reopens its copy. Part-wise writes of
// local collections keep their parts in a write copy of the same cache
// until the last part stores it into the item (PendingBlobParts).
void InstallBlobReadWriteCache();

}  // namespace vq

// The unfinished multi-part blob writes of local collections, which the
// server's blob handler checks and a lost connection drops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vq {

class TReferentItem;
class TStream;

// Keeps a multi-part blob write between its first and its last part. The
// default holds the parts in memory; the local databases install their blob
// read/write cache, which keeps them in a temporary file.
class IPendingBlobParts {
 public:
  virtual ~IPendingBlobParts() = default;
  // Places part at offset (bfFirst starts the write of station over,
  // bfTruncate cuts the blob after the part); with bfLast, store gets the
  // whole blob at position 0 and the write is forgotten. False for a
  // negative offset (the write is forgotten); a later part without a write
  // under way raises.
  virtual bool Put(TReferentItem* item, const std::string& station, const std::string& name, std::string_view part,
                   std::uint8_t flags, std::int32_t offset, const std::function<void(TStream&)>& store) = 0;
  // The bytes written so far (where the next part must start); -1 when no
  // write is under way.
  virtual std::int64_t Size(TReferentItem* item, const std::string& station, const std::string& name) = 0;
  // Forgets the unfinished writes of station (its connection went).
  virtual void Drop(const std::string& station) = 0;
};

// The process's store of unfinished writes; nullptr restores the in-memory one.
IPendingBlobParts& PendingBlobParts();
void SetPendingBlobParts(std::shared_ptr<IPendingBlobParts> parts);

// The bytes a multi-part blob write holds so far for station (where its next
// part must start); -1 when none is under way.
int64_t PendingBlobPartsSize(TReferentItem* item, const std::string& station, const std::string& name);
// Forgets the unfinished multi-part blob writes of station (its connection went).
void DropPendingBlobParts(const std::string& station);

}  // namespace vq

// The framing of reference change events between stations: an event block is
// the network kernel's 44-byte header followed by the payload, a signature
// byte 0x5E, the collection name as a short string and the event record's
// byte form. Senders build blocks here; the reference-manager task and the
// polling task take them apart here before the collection applies the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/netframe.h"
#include "refs/sync/eventrecord.h"

namespace vq {

// The event record of network synchronisers: item data are written by the
// collection-data cache so that the program versions of the connected
// clients (kinds 1, 2 and 5) can read them; without a cache as the base does.
class TNETRefEventUserInfo : public TRefEventUserInfo {
  VQ_OBJECT(TNETRefEventUserInfo, TRefEventUserInfo)

 public:
  void WriteItemData(TReferentItem* item, TStream& stream) override;
  bool WritesPlainItemData() const override;
};

inline constexpr uint8_t kRefEventSignature = 0x5E;
// Collection events use the numbers 200..999,999; the kernel's own are 2, 4 and 7.
inline constexpr int32_t kFirstCollectionEvent = 200;
inline constexpr int32_t kLastCollectionEvent = 999999;

inline bool IsCollectionEventNumber(int32_t eventNo) {
  return eventNo >= kFirstCollectionEvent && eventNo <= kLastCollectionEvent;
}

// The payload of a collection's event: signature, name (at most 255 bytes,
// else ERangeError), record bytes.
std::string BuildEventPayload(std::string_view collectionName, std::string_view recordBytes);
// A block of 44 + payload bytes carrying eventNumber.
TNetBytes BuildEventBlock(std::string_view collectionName, std::string_view recordBytes, int32_t eventNumber);

// A received block taken apart; Record views the block's bytes.
struct TRefEventPayload {
  std::string CollectionName;
  std::string_view Record;
};
// Raises EBaseReferentException "Illegal referent synchronization event
// signature: %x" for another first byte (also for an empty payload) and
// EReadError for a name running past the block.
TRefEventPayload ParseEventPayload(const TNetBytes& block);

// The event record a block carries, of the record class of its collection's
// synchroniser (TNETRefEventUserInfo for a network synchroniser). Raises as
// ParseEventPayload, "Reference collection %s is not found." (405, after
// waiting for the load) and 387 for a collection without synchroniser; a
// record cut short raises EReadError. Collections of other synchronisers
// read the base record.
std::unique_ptr<TRefEventUserInfo> ReadSyncEvent(const TNetBytes& block);

// Reads one event block and lets its collection apply it (ProcessEvent with
// the block's sender). An event for an unregistered collection is dropped
// silently; a collection still loading is waited for, at most
// RefWaitTimeouts[0] (then the wait's error raises and the event is dropped:
// the load brings current data). A signalled event (polled false) counts
// only under the collection's ServerEventNumber; a polled one only when its
// data version is above the collection's. A block without sender comes from
// defaultSender (a polled server's own cached events). Answers whether it
// was applied.
bool DispatchSyncEvent(const TNetBytes& block, bool polled, const std::string& defaultSender = std::string());

}  // namespace vq

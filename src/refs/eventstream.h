// The framing of reference change events between stations: an event block is
// the network kernel's 44-byte header followed by the payload, a signature
// byte 0x5E, the collection name as a short string and the event record's
// byte form. Senders build blocks here; the reference-manager task and the
// polling task take them apart here before the collection applies the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/netframe.h"

namespace vq {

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

}  // namespace vq

#include "refs/sync/eventstream.h"

#include <cstdio>

#include "core/data/memstream.h"
#include "core/system/rpc.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/regconnections.h"
#include "refs/storage/coldatacache.h"
#include "refs/sync/netsync.h"
#include "rtl/sysutils.h"

namespace vq {

void TNETRefEventUserInfo::WriteItemData(TReferentItem* item, TStream& stream) {
  std::vector<std::string> versions;
  GetRegisteredConnects().CollectClientVersions(versions);
  if (TCollectionDatasCache* cache = GetCollectionDatasCache())
    cache->WriteItemForClients(item, stream, versions);
  else
    TRefEventUserInfo::WriteItemData(item, stream);
}

// Without a datas cache every client gets the plain form.
bool TNETRefEventUserInfo::WritesPlainItemData() const { return GetCollectionDatasCache() == nullptr; }

VQ_BEGIN_CLASS(TNETRefEventUserInfo)
VQ_END_CLASS

std::string BuildEventPayload(std::string_view collectionName, std::string_view recordBytes) {
  if (collectionName.size() > 255)
    throw ERangeError("Collection name of " + std::to_string(collectionName.size()) + " bytes in an event");
  std::string payload;
  payload.reserve(2 + collectionName.size() + recordBytes.size());
  payload += static_cast<char>(kRefEventSignature);
  payload += static_cast<char>(collectionName.size());
  payload += collectionName;
  payload += recordBytes;
  return payload;
}

TNetBytes BuildEventBlock(std::string_view collectionName, std::string_view recordBytes, int32_t eventNumber) {
  std::string payload = BuildEventPayload(collectionName, recordBytes);
  if (payload.size() > 0xFFFFFFFFu - kNetEventHeaderSize)
    throw ERangeError("Event payload of " + std::to_string(payload.size()) + " bytes");
  return NewEventData(eventNumber, payload.size(), payload.data());
}

TRefEventPayload ParseEventPayload(const TNetBytes& block) {
  std::size_t size = EventDataSize(block);
  // A block no longer than its header has no payload to point into.
  const std::uint8_t* p = size > 0 ? block.data() + kNetEventHeaderSize : nullptr;
  uint8_t signature = size > 0 ? p[0] : 0;
  if (size == 0 || signature != kRefEventSignature) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", signature);
    throw EBaseReferentException(std::string("Illegal referent synchronization event signature: ") + hex);
  }
  if (size < 2 || p[1] > size - 2) throw EReadError("Stream read error");
  TRefEventPayload out;
  out.CollectionName.assign(reinterpret_cast<const char*>(p + 2), p[1]);
  std::size_t at = 2u + p[1];
  out.Record = std::string_view(reinterpret_cast<const char*>(p + at), size - at);
  return out;
}

std::unique_ptr<TRefEventUserInfo> ReadSyncEvent(const TNetBytes& block) {
  TRefEventPayload payload = ParseEventPayload(block);
  TReferentCollection* collection = GetSynchronizedCollection(payload.CollectionName);
  auto* net = dynamic_cast<TNetSynchronizer*>(collection->GetSynchronizerObject());
  auto record = TRefEventUserInfo::NewOfClass(net ? net->EventInfoClass() : TRefEventUserInfo::StaticClass());
  record->Init(collection);
  // Only read: the fixed stream never writes to the block.
  tFixedMemStream stream(const_cast<char*>(payload.Record.data()), static_cast<std::int64_t>(payload.Record.size()));
  record->ReadFromStream(stream);
  return record;
}

bool DispatchSyncEvent(const TNetBytes& block, bool polled, const std::string& defaultSender) {
  const std::string name = ParseEventPayload(block).CollectionName;
  if (FindCollectionByName(name, false, false) == nullptr) return false;
  std::unique_ptr<TRefEventUserInfo> record = ReadSyncEvent(block);
  // The wait for the load may have seen the collection go.
  TReferentCollection* collection = FindCollectionByName(name, false, false);
  if (collection == nullptr || !collection->IsLoaded()) return false;
  auto* net = dynamic_cast<TNetSynchronizer*>(collection->GetSynchronizerObject());
  if (net == nullptr) return false;
  if (polled) {
    if (static_cast<uint32_t>(record->DataVersion) <= collection->GetVersionValue()) return false;
  } else if (EventNumber(block) != net->ServerEventNumber) {
    return false;
  }
  const std::string sender = EventSender(block);
  collection->ProcessEvent(sender.empty() ? defaultSender : sender, *record);
  return true;
}

}  // namespace vq

// The server event record and its byte form.
#include "refs/sync/eventrecord.h"

#include <array>
#include <cstring>

#include "refs/items/refcollection.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsecrets.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TRefEventUserInfo)
VQ_END_CLASS

namespace {

constexpr std::array<const char*, 18> kTypeNames = {"seCollectionLoaded",    "seCollectionDestroied",
                                                    "seCollectionRunProc",   "seCollectionModified",
                                                    "seCollectionReserved0", "seCollectionReserved1",
                                                    "seCollectionReserved2", "seItemModifiedWithProps",
                                                    "seItemModified",        "seItemDeleted",
                                                    "seItemChildAdded",      "seItemChildDeleted",
                                                    "seItemChildsChanged",   "seItemBlobModified",
                                                    "seItemOtherModified",   "sePriorityOrderChanged",
                                                    "seUserEvent",           "seNOP"};

void WriteInt32(TStream& stream, int32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
  stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(bytes[i]) << (8 * i);
  return int32_t(value);
}

bool BytesRemain(TStream& stream) { return stream.Position() < stream.Size(); }

}  // namespace

std::string SynchroEventTypeName(uint8_t type) {
  return type < kTypeNames.size() ? kTypeNames[type] : std::to_string(type);
}

bool IsChildEventType(uint8_t type) {
  return type == seItemChildAdded || type == seItemChildDeleted || type == sePriorityOrderChanged;
}

void TRefEventUserInfo::WriteItemData(TReferentItem* item, TStream& stream) {
  WriteObjectToNetStream(item, nullptr, stream, "*");
}

void TRefEventUserInfo::ReadFromStream(TStream& stream) {
  uint8_t length = 0;
  stream.ReadBuffer(&length, 1);
  Source.assign(length, '\0');
  if (length > 0) stream.ReadBuffer(Source.data(), length);
  stream.ReadBuffer(&EventType, 1);
  DataVersion = ReadInt32(stream);
  Ident = 0;
  ChildIdent = 0;
  ProcNo = 0;
  ClearData();
  if (!BytesRemain(stream)) return;
  Ident = ReadInt32(stream);
  if (!BytesRemain(stream)) return;
  if (EventType == seCollectionRunProc) {
    uint8_t bytes[2];
    stream.ReadBuffer(bytes, 2);
    ProcNo = uint16_t(bytes[0] | (bytes[1] << 8));
  } else if (IsChildEventType(EventType)) {
    ChildIdent = ReadInt32(stream);
  }
  if (!BytesRemain(stream)) return;
  const int32_t size = ReadInt32(stream);
  if (size == 0) return;
  // The size comes from the sender: it must fit what the record holds.
  if (size < 0 || int64_t(size) > stream.Size() - stream.Position()) throw EReadError("Stream read error");
  std::string data(size_t(size), '\0');
  stream.ReadBuffer(data.data(), size);
  Data = std::move(data);
  DataSize = size;
}

void TRefEventUserInfo::WriteToStream(TStream& stream) const {
  const uint8_t length = uint8_t(std::min<size_t>(Source.size(), 255));
  stream.WriteBuffer(&length, 1);
  if (length > 0) stream.WriteBuffer(Source.data(), length);
  stream.WriteBuffer(&EventType, 1);
  WriteInt32(stream, DataVersion);
  WriteInt32(stream, Ident);
  if (EventType == seCollectionRunProc) {
    const uint8_t bytes[2] = {uint8_t(ProcNo), uint8_t(ProcNo >> 8)};
    stream.WriteBuffer(bytes, 2);
  } else if (IsChildEventType(EventType) && ChildIdent != 0) {
    WriteInt32(stream, ChildIdent);
  }
  if (DataSize > 0) {
    WriteInt32(stream, DataSize);
    stream.WriteBuffer(Data.data(), DataSize);
  }
}

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] void TRefEventUserInfo::ResetFields(TReferentCollection* collection) {
  EventType = seCollectionLoaded;
  Ident = 0;
  ChildIdent = 0;
  ProcNo = 0;
  ClearData();
  // Assigned in place, and only where it differs: a commit's records are
  // taken again with their buffers, mostly for one collection.
  const std::string_view name =
      collection != nullptr ? std::string_view(collection->GetNameText()) : std::string_view();
  if (!EqualBytes(CollectionName, name)) CollectionName.assign(name);
  DataVersion = collection ? int32_t(collection->GetVersionValue()) : 0;
}

void TRefEventUserInfo::Init(TReferentCollection* collection) {
  ResetFields(collection);
  Source.clear();
}

void TRefEventUserInfo::InitEvent(TReferentCollection* collection, uint8_t type, std::string_view source, int32_t ident,
                                  int32_t childIdent) {
  Init(collection);
  Source.assign(source.substr(0, 255));
  EventType = type;
  Ident = ident;
  ChildIdent = childIdent;
}

[[gnu::hot]] void TRefEventUserInfo::ReinitEvent(TReferentCollection* collection, uint8_t type, std::string_view source,
                                                 int32_t ident, int32_t childIdent) {
  ResetFields(collection);
  // A commit's records mostly come from one station: its name stays in place.
  source = source.substr(0, 255);
  if (!EqualBytes(Source, source)) Source.assign(source);
  EventType = type;
  Ident = ident;
  ChildIdent = childIdent;
}

void TRefEventUserInfo::InitBlobEvent(TReferentCollection* collection, std::string_view source, int32_t ident,
                                      std::string_view blobName) {
  Init(collection);
  Source = std::string(source.substr(0, 255));
  EventType = seItemBlobModified;
  Ident = ident;
  SetData(blobName.data(), int32_t(blobName.size()));
}

void TRefEventUserInfo::InitProcEvent(TReferentCollection* collection, uint16_t procNo, std::string_view source,
                                      int32_t ident, const void* data, int32_t size) {
  InitEvent(collection, seCollectionRunProc, source, ident, 0);
  ProcNo = procNo;
  if (size > 0) SetData(data, size);
}

std::unique_ptr<TRefEventUserInfo> TRefEventUserInfo::NewOfClass(TClass cls) {
  if (cls == nullptr) return std::make_unique<TRefEventUserInfo>();
  if (!cls->InheritsFrom(StaticClass())) throw EClassError(cls->ClassName() + " is no event record class");
  std::unique_ptr<TObject> obj = cls->Create();
  return std::unique_ptr<TRefEventUserInfo>(static_cast<TRefEventUserInfo*>(obj.release()));
}

std::unique_ptr<TRefEventUserInfo> TRefEventUserInfo::Create(TClass cls, TReferentCollection* collection) {
  auto record = NewOfClass(cls);
  record->Init(collection);
  return record;
}

std::unique_ptr<TRefEventUserInfo> TRefEventUserInfo::CreateEvent(TClass cls, TReferentCollection* collection,
                                                                  uint8_t type, std::string_view source, int32_t ident,
                                                                  int32_t childIdent) {
  auto record = NewOfClass(cls);
  record->InitEvent(collection, type, source, ident, childIdent);
  return record;
}

std::unique_ptr<TRefEventUserInfo> TRefEventUserInfo::CreateBlobEvent(TClass cls, TReferentCollection* collection,
                                                                      std::string_view source, int32_t ident,
                                                                      std::string_view blobName) {
  auto record = NewOfClass(cls);
  record->InitBlobEvent(collection, source, ident, blobName);
  return record;
}

std::unique_ptr<TRefEventUserInfo> TRefEventUserInfo::CreateProcEvent(TClass cls, TReferentCollection* collection,
                                                                      uint16_t procNo, std::string_view source,
                                                                      int32_t ident, const void* data, int32_t size) {
  auto record = NewOfClass(cls);
  record->InitProcEvent(collection, procNo, source, ident, data, size);
  return record;
}

void TRefEventUserInfo::SetData(const void* data, int32_t length) {
  if (length < 1) return;
  Data.assign(static_cast<const char*>(data), size_t(length));
  DataSize = length;
}

[[gnu::hot]] void TRefEventUserInfo::ClearData() {
  Data.clear();
  DataSize = 0;
}

namespace {

// Out of line, the stream and its secret scope: a commit's records mostly
// take the plain path, which stays short.
[[gnu::noinline]] void SetMaskedItemData(TRefEventUserInfo& record, TReferentItem* item,
                                         std::vector<std::string>& secrets) {
  TMemoryStream stream;
  const TNetSecretScope masked(stream, std::move(secrets));
  record.WriteItemData(item, stream);
  record.SetData(stream.Memory(), int32_t(stream.Size()));
}

}  // namespace

// Every registered station gets the same event data: its secrets go masked,
// and a station whose user may see them reads them with RefReadRecord.
[[gnu::hot]] void TRefEventUserInfo::SetItemData(TReferentItem* item) {
  std::vector<std::string> secrets;
  CollectItemSecrets(item, secrets);
  if (!secrets.empty()) std::erase_if(secrets, [](const std::string& s) { return s.empty(); });
  if (!secrets.empty() || !WritesPlainItemData()) [[unlikely]]
    return SetMaskedItemData(*this, item, secrets);
  // Every commit sends one of these per written item: the station's own
  // image while the item holds just that, else one written in place.
  if (const std::string* image = AppliedImageOf(item))
    Data = *image;
  else
    ObjectToNetString(item, Data);
  DataSize = int32_t(Data.size());
}

}  // namespace vq

// TRefEventUserInfo, the record of one server event: which collection, what
// kind of change, which item, which station caused it, at which data version,
// and an optional data block (item values, a blob name, procedure data). The
// collection builds and applies it; the synchroniser sends it inside the
// event stream, which carries the collection name in its framing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/object.h"

namespace vq {

class TStream;
class TReferentCollection;
class TReferentItem;

// One byte on the wire.
enum TSynchroEventType : uint8_t {
  seCollectionLoaded = 0,
  seCollectionDestroied = 1,
  seCollectionRunProc = 2,
  seCollectionModified = 3,
  seCollectionReserved0 = 4,
  seCollectionReserved1 = 5,
  seCollectionReserved2 = 6,
  seItemModifiedWithProps = 7,
  seItemModified = 8,
  seItemDeleted = 9,
  seItemChildAdded = 10,
  seItemChildDeleted = 11,
  seItemChildsChanged = 12,
  seItemBlobModified = 13,
  seItemOtherModified = 14,
  sePriorityOrderChanged = 15,
  seUserEvent = 16,
  seNOP = 17,
};

// "seItemModified" and so on; the number for a value beyond seNOP.
std::string SynchroEventTypeName(uint8_t type);
// The kinds that carry a child ident on the wire.
bool IsChildEventType(uint8_t type);

class TRefEventUserInfo : public TObject {
  VQ_OBJECT(TRefEventUserInfo, TObject)

 public:
  TRefEventUserInfo() = default;
  ~TRefEventUserInfo() override = default;

  // The item as event data: the net object stream with every property.
  virtual void WriteItemData(TReferentItem* item, TStream& stream);
  // Whether WriteItemData writes what ObjectToNetString does, so that an item
  // without secrets is written straight into the record's data.
  virtual bool WritesPlainItemData() const { return true; }
  // Fields 1..3 always, the rest while bytes remain. A data size below 0 or
  // beyond the bytes that remain raises EReadError before anything is
  // allocated; a record cut inside a field raises EReadError too, and the
  // caller discards it.
  virtual void ReadFromStream(TStream& stream);
  virtual void WriteToStream(TStream& stream) const;
  // The constructors' steps, virtual so that a synchroniser's record class
  // can extend them. Init: collection name and current data version, all
  // else zero.
  virtual void Init(TReferentCollection* collection);
  // Init, then the source (cut to 255 bytes), kind, ident and child ident.
  virtual void InitEvent(TReferentCollection* collection, uint8_t type, std::string_view source, int32_t ident,
                         int32_t childIdent);
  // InitEvent's fields for a record of exactly this class taken again with
  // its buffers: the same values, the texts assigned only where they differ.
  void ReinitEvent(TReferentCollection* collection, uint8_t type, std::string_view source, int32_t ident,
                   int32_t childIdent);
  // A seItemBlobModified record whose data is the blob name.
  virtual void InitBlobEvent(TReferentCollection* collection, std::string_view source, int32_t ident,
                             std::string_view blobName);
  // A seCollectionRunProc record with a copy of size bytes of data.
  virtual void InitProcEvent(TReferentCollection* collection, uint16_t procNo, std::string_view source, int32_t ident,
                             const void* data, int32_t size);

  // Records of a given class (TRefEventUserInfo or a descendant; null means
  // this class), made through the class's constructor and then initialised.
  static std::unique_ptr<TRefEventUserInfo> Create(TClass cls, TReferentCollection* collection);
  static std::unique_ptr<TRefEventUserInfo> CreateEvent(TClass cls, TReferentCollection* collection, uint8_t type,
                                                        std::string_view source, int32_t ident, int32_t childIdent);
  static std::unique_ptr<TRefEventUserInfo> CreateBlobEvent(TClass cls, TReferentCollection* collection,
                                                            std::string_view source, int32_t ident,
                                                            std::string_view blobName);
  static std::unique_ptr<TRefEventUserInfo> CreateProcEvent(TClass cls, TReferentCollection* collection,
                                                            uint16_t procNo, std::string_view source, int32_t ident,
                                                            const void* data, int32_t size);
  // A blank record of the class, to be read from a stream.
  static std::unique_ptr<TRefEventUserInfo> NewOfClass(TClass cls);

  // Nothing for a length below 1; otherwise a copy of the bytes.
  void SetData(const void* data, int32_t length);
  void ClearData();
  // The data as bytes; empty without data.
  std::string GetDataString() const { return Data; }
  // The item's data as WriteItemData writes it (with its secrets masked).
  void SetItemData(TReferentItem* item);

  std::string Source;
  uint8_t EventType = seCollectionLoaded;
  int32_t DataVersion = 0;
  int32_t Ident = 0;
  int32_t ChildIdent = 0;
  uint16_t ProcNo = 0;
  int32_t DataSize = 0;
  std::string Data;  // DataSize bytes
  // In memory only: the event stream carries the name in its framing.
  std::string CollectionName;

 private:
  // Init's fields but the source: the collection's name and data version,
  // all else zero.
  void ResetFields(TReferentCollection* collection);
};

}  // namespace vq

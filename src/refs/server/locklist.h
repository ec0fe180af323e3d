// Record and weak locks of the reference server. A TLockList holds one
// station's locks in one collection; all station lists of a collection keep
// one collection-wide list (TReferentCollection::LockItems) in step, whose
// entry per ident holds the combined state: a record lock belongs to exactly
// one station, weak locks are counted over all stations. Not locked: used by
// kernel tasks, which switch only at kernel calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/data/sortcollection.h"

namespace vq {

class TReferentCollection;

// One locked ident: Kind 0 record lock, 1 weak lock.
class TLockItem : public TIntegerID {
  VQ_OBJECT(TLockItem, TIntegerID)

 public:
  enum : uint8_t { lkRecord = 0, lkWeak = 1 };
  TLockItem() = default;
  TLockItem(int32_t ident, uint8_t kind) : TIntegerID(ident), Kind(kind) {}
  uint8_t Kind = lkRecord;
  int32_t WeakCount = 0;
};

// A sorted collection of TLockItem by ident, duplicates refused, owning its
// entries: the shape of both the station lists and the collection-wide list.
class TLockItems : public TSortCollection {
  VQ_OBJECT(TLockItems, TSortCollection)

 public:
  TLockItems();
  ~TLockItems() override;
  using TSortCollection::Find;
  TLockItem* Find(int32_t ident) { return static_cast<TLockItem*>(FindItem(ident)); }
  TLockItem* AddEntry(int32_t ident, uint8_t kind);
};

// One station's locks in one collection.
class TLockList : public TLockItems {
  VQ_OBJECT(TLockList, TLockItems)

 public:
  explicit TLockList(TReferentCollection* collection = nullptr);
  ~TLockList() override;

  // Takes the record lock; false when another station holds a lock on the
  // item (record, or weak locks this station does not hold all of). wasFree:
  // no station held a record lock before.
  bool AddRecordLock(int32_t ident, bool& wasFree);
  // Counts a weak lock; false while another station holds the record lock.
  bool AddWeakLock(int32_t ident);
  bool IsRecordWriteLock(int32_t ident);
  bool IsRecordWeakLock(int32_t ident);
  // Drops this station's record lock (kept as a weak lock while it counts
  // weak locks); false when it holds none.
  bool UnlockRecord(int32_t ident);
  // Drops one weak lock; false when this station counts none.
  bool UnlockWeak(int32_t ident);
  // Frees a station entry and takes its share out of the collection-wide one.
  void FreeItem(void* entry) override;

  TReferentCollection* Collection = nullptr;

 private:
  TLockItems& Shared();
  // Removes and frees this station's entry of ident.
  void Remove(TLockItem* entry);
};

}  // namespace vq

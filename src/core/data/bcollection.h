// The growable array of untyped item pointers under every keyed collection:
// ordering comes from a virtual Compare, ownership from a virtual FreeItem,
// and descendants speak its protocol (At, AtInsert, Search, InsertSorted...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/classes.h"

namespace vq {

class TBCollection : public TPersistent {
  VQ_OBJECT(TBCollection, TPersistent)

 public:
  // The largest capacity, in slots.
  static constexpr int32_t MaxLimit = 0x1FFFFFFC;

  // Sets Delta (at least 1), then the capacity by SetLimit.
  TBCollection(int32_t aLimit, int32_t aDelta);
  // Frees the items through TBCollection::FreeItem (a no-op): a descendant
  // that owns its items calls FreeAll in its own destructor.
  ~TBCollection() override;

  int32_t GetCount() const { return Count; }
  int32_t GetLimit() const { return Limit; }
  int32_t GetDelta() const { return Delta; }

  // The item at index, or nullptr outside 0..Count-1.
  void* At(int32_t index) const { return (index >= 0 && index < Count) ? Items[std::size_t(index)] : nullptr; }
  // Replaces the item at index; an index outside 0..Count-1 is ignored.
  void AtPut(int32_t index, void* item);
  // Inserts before index (Count appends); an index outside 0..Count is
  // ignored. Grows by Limit*6/5 or Limit+Delta; raises EListError when the
  // capacity is at its maximum.
  virtual void AtInsert(int32_t index, void* item);
  // AtInsert at Count; true. A sorted descendant answers false when it
  // refuses the item (a duplicate): the item then stays the caller's.
  virtual bool Insert(void* item);
  // Removes the slot without freeing the item; out-of-range is ignored.
  virtual void AtDelete(int32_t index);
  // AtDelete, then FreeItem of the item that was there.
  void AtFree(int32_t index);
  // Frees one item; the base owns nothing.
  virtual void FreeItem(void* item);
  // FreeItem of every item, last first, swallowing the failure of any one
  // item; then DeleteAll.
  virtual void FreeAll();
  // Count := 0; nothing is freed.
  void DeleteAll() { SetCount(0); }

  // Capacity clamped to Count..MaxLimit; new slots are nullptr.
  void SetLimit(int32_t n);
  // Growth step, at least 1.
  void SetDelta(int32_t n) { Delta = n < 1 ? 1 : n; }
  // Grows the capacity when needed; shrinking drops items without freeing.
  void SetCount(int32_t n);

  // Position of that very pointer, or -1.
  int32_t IndexOf(const void* item) const;
  void Exchange(int32_t i, int32_t j);

  // key1 - key2 as signed 32-bit integers (EIntOverflow when it overflows);
  // descendants compare their items' keys.
  virtual int Compare(const void* key1, const void* key2);
  // Linear scan for the first item comparing equal; not found gives Count.
  virtual bool IndexOfKey(const void* key, int32_t& index);
  virtual bool FindKey(const void* key, void*& item);
  // Lower-bound binary search over items in Compare order: index is the
  // first item not less than key; true when that item equals it.
  virtual bool Search(const void* key, int32_t& index);
  virtual bool Find(const void* key, void*& item);
  // Inserts in front of equal items; returns the index.
  virtual int32_t InsertSorted(void* item);
  // Sorts all items by Compare (not stable).
  virtual void Sort();
  void QuickSort(int32_t first, int32_t last);

 protected:
  // Grows the capacity by one step for AtInsert when Count reached Limit.
  void Grow();
  // Turns on the key mirror: Keys[i] holds ItemKey(Items[i]) for every item,
  // kept by every change of the slots (also by calls that name this class),
  // so searches read keys from one contiguous array without a virtual call
  // per step. A descendant turns it on in its constructor, before any item.
  void MirrorKeys() { keyed_ = true; }
  bool KeysMirrored() const { return keyed_; }
  // The key of an item for the mirror; 0 in the base.
  virtual int32_t ItemKey(const void* item) const;
  // Recomputes the mirror from the items (after an in-place re-sort).
  void RebuildKeys();
  // The lower-bound search itself, for descendants that guard it.
  bool SearchNoLock(const void* key, int32_t& index);

  std::vector<void*> Items;  // Limit slots; 0..Count-1 hold the items
  int32_t Limit = 0;
  int32_t Delta = 1;
  int32_t Count = 0;
  std::vector<int32_t> Keys;  // Count keys when mirrored, else empty

 private:
  void SortRange(int32_t first, int32_t last);

  bool keyed_ = false;
};

}  // namespace vq

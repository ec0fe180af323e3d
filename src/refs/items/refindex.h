// Additional sorted views of a reference collection's items. A
// TRefCollectionIndex orders the items by a short byte key it computes per
// item (compared byte-wise, the shorter first on a common prefix) and holds
// at most one item per key; a TSecondaryOrder takes its keys from the items
// for a numbered order type. The collection owns its indexes and keeps them
// in step (refcollection.h); every search, insertion and rebuild runs under
// the collection's own re-entrant lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/bcollection.h"
#include "rtl/intf.h"

namespace vq {

class TReferentCollection;
class TReferentItem;

class TRefCollectionIndex : public TBCollection {
  VQ_OBJECT(TRefCollectionIndex, TBCollection)
  friend class TRefCollectionIndexList;

 public:
  // Registers itself with the collection, which then owns it. Keys come from
  // the concrete class, so its constructor ends with Rebuild when the
  // collection is already loaded (as TSecondaryOrder's does).
  explicit TRefCollectionIndex(TReferentCollection* collection);
  // An index the collection does not own leaves the collection's list here.
  ~TRefCollectionIndex() override;

  // -1, 0 or 1: byte order over the common length, then the shorter first.
  static int CompareKeys(std::string_view key1, std::string_view key2);

  // The two items' keys compared.
  int Compare(const void* item1, const void* item2) override;
  // Lower-bound search for the item's key.
  bool Search(const void* item, int32_t& position) override;
  // Inserts an accepted item by its key; an equal key held by another item
  // logs 400 and hands the slot to this item. Answers the position.
  int32_t InsertSorted(void* item) override;
  void AtInsert(int32_t index, void* item) override;
  void AtDelete(int32_t index) override;

  // Refills from the collection: every accepted item not in edit state
  // (unless KeysFollowItems), sorted by key. Equal keys are left for
  // CheckOrder to report.
  virtual void Rebuild();
  // Inserts the item when missing. Where KeysFollowItems, also takes it out
  // of a stale position (a value written behind the index) or drops it when
  // no longer accepted.
  virtual void Place(TReferentItem* item);
  virtual bool AcceptsItem(TReferentItem* item) { return true; }
  virtual void GetItemKey(TReferentItem* item, std::string& key) = 0;
  virtual std::string GetName() const;
  // True for the name of a property whose values the index keeps per item.
  virtual bool ServesProperty(std::string_view name) { return false; }
  // Stores a property value through the index that serves it; the base
  // serves none: value := default, then an assertion.
  virtual void ModifyProperty(TReferentItem* item, int32_t& value, int32_t defaultValue);

  // The first position whose key is not smaller than key; true when equal.
  using TBCollection::Find;
  bool Find(std::string_view key, int32_t& position);
  bool FindItem(std::string_view key, TReferentItem*& item);
  TReferentItem* ItemAt(int32_t position) const { return static_cast<TReferentItem*>(At(position)); }
  // The key stored for the entry at position (empty outside the range).
  std::string KeyAt(int32_t position) const;
  TReferentCollection* GetCollection() const { return Collection; }
  // Logs 400 for every entry whose key equals its predecessor's.
  void CheckOrder();
  // Drops every entry.
  virtual void Clear();
  // Takes the item out; false when it was not there.
  virtual bool RemoveItem(TReferentItem* item);
  // The item's position, -1 when absent: by pointer, or first by its key
  // where KeysFollowItems.
  int32_t PositionOf(TReferentItem* item);

 protected:
  // True for an index whose keys follow every change of an item (through
  // ModifyProperty) and are cheap and safe to compute at any time: an item
  // is looked up at its key and keeps its place while edited, so Rebuild
  // takes edited items too. Other indexes only compute keys of items being
  // inserted (a key may need data an item being freed no longer has).
  virtual bool KeysFollowItems() const { return false; }
  // Registers with collection without handing it the ownership; the
  // collection forgets the index when it goes first (Collection := null).
  void RegisterUnowned(TReferentCollection* collection);

  TReferentCollection* Collection;

 private:
  // A stored key: its first 8 bytes as a big-endian number (zero-padded) in
  // heads_, so keys of up to 8 bytes (numeric ones) compare as one integer
  // with no string, and searches run over a dense array of them; its size,
  // and for a longer key the index of its whole bytes in longKeys_, in
  // tails_ at the same position.
  struct TKeyTail {
    uint32_t Size;
    uint32_t Long;
  };
  static uint64_t KeyHead(std::string_view key);
  TKeyTail StoreKey(std::string_view key);
  void ReleaseKey(const TKeyTail& tail);
  void InsertKey(int32_t position, std::string_view key);
  std::string_view LongKey(const TKeyTail& tail) const { return longKeys_[tail.Long]; }
  // The stored key at position against the sought one (its head given), in
  // byte order: -1, 0 or 1.
  int CompareAt(int32_t position, uint64_t head, std::string_view key) const;
  void ClearKeys();

  void ReportDuplicate(TReferentItem* item, TReferentItem* other);
  // Keys of the entries, position for position, so searches compute no key
  // but the one sought.
  std::vector<uint64_t> heads_;
  std::vector<TKeyTail> tails_;
  std::vector<std::string> longKeys_;
  std::vector<uint32_t> freeLongKeys_;
  std::string pendingKey_;
  bool ownedByCollection_ = true;
};

class TSecondaryOrder : public TRefCollectionIndex {
  VQ_OBJECT(TSecondaryOrder, TRefCollectionIndex)

 public:
  TSecondaryOrder(TReferentCollection* collection, int32_t orderType, std::string orderName = {});
  bool AcceptsItem(TReferentItem* item) override;
  void GetItemKey(TReferentItem* item, std::string& key) override;
  // OrderName, or "TSecondaryOrder (<type>)" without one.
  std::string GetName() const override;

  int32_t OrderType;
  std::string OrderName;
};

// The index part of a collection: its indexes and secondary orders in the
// order they were added, kept in step with its items. Owned, but for those
// registered unowned (child helpers, owned by their classifiers), which are
// only told that the collection goes. The collection holds one for its life
// (refindexes.cpp).
class TRefCollectionIndexList {
 public:
  explicit TRefCollectionIndexList(TReferentCollection& owner) : owner_(owner) {}
  ~TRefCollectionIndexList() { FreeAll(); }
  TRefCollectionIndexList(const TRefCollectionIndexList&) = delete;
  TRefCollectionIndexList& operator=(const TRefCollectionIndexList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(list_.size()); }
  TRefCollectionIndex* At(int32_t position) const {
    return position >= 0 && position < Count() ? list_[size_t(position)] : nullptr;
  }
  // An index registers itself (its constructor); the list is in use from then on.
  void Add(TRefCollectionIndex* index) {
    list_.push_back(index);
    used_ = true;
  }
  // Frees the index at position (when owned) and drops it.
  void FreeAt(int32_t position);
  // Drops the index without freeing it.
  void Remove(TRefCollectionIndex* index);
  // Frees the owned indexes, lets the others go; not in use again until the
  // next index registers.
  void FreeAll();
  // An index registered since the list was made or last freed: only then do
  // the collection's insertions reach the indexes.
  bool Used() const { return used_; }

  // --- keeping the indexes in step with the items
  // Empties every index (its items go, or a load refills them).
  void ClearAll();
  // Inserts the item into every index that does not hold it yet.
  void Place(TReferentItem* item);
  // Takes the item out of every secondary order, or with all of every index.
  void RemoveItem(TReferentItem* item, bool all);
  void RebuildAll();
  // Logs neighbouring equal keys of every secondary order (400).
  void CheckOrders();

  // --- secondary orders
  // Holds secondary orders of the types 0..count-1: creates the missing,
  // frees those of higher types. A negative count is an assertion.
  void SetSecondaryOrderCount(int32_t count);
  void SetSecondaryOrderNames(const std::vector<std::string>& names);
  TSecondaryOrder* GetSecondaryOrder(int32_t orderType) const;
  int32_t GetSecondaryOrderCount() const;

  // The first index that serves the property; null, or with mustExist an
  // assertion, when none.
  TRefCollectionIndex* ForProperty(std::string_view name, bool mustExist) const;
  // Logs (441) every item whose parent link into classifier finds no parent.
  void CheckParentLinks(TReferentCollection* classifier) const;

 private:
  TReferentCollection& owner_;
  std::vector<TRefCollectionIndex*> list_;
  bool used_ = false;
};

inline TRefCollectionIndex* IndexListAt(const TRefCollectionIndexList& list, int32_t position) {
  return list.At(position);
}

// False at or past the index's end; else whether the key of the item at
// position begins with prefix (a walk over the keys that share a prefix).
bool IndexKeyHasPrefix(TRefCollectionIndex& index, std::string_view prefix, int32_t position);

// The index of a collection that knows the classifier its parent links point
// into, for checking them after the classifier loaded. Its GUID is its own:
// the child-collection helper's GUID names a different C++ interface, and one
// GUID answered with two interface types would hand callers the wrong one.
class IIndexWithClassifier : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{3FCC9C60-F8C7-4C01-88E9-54C8973F4CF8}");
  virtual TReferentCollection* GetClassifier() = 0;
  // The parent link of item: its ident (0: none) and the parent found for it.
  virtual int32_t GetParentLink(TReferentItem* item, TReferentItem*& parent) = 0;

 protected:
  ~IIndexWithClassifier() = default;
};

}  // namespace vq

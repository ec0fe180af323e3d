// Keyed items and the owning, self-locking collection that keeps them in
// ident order: the base of the reference items and collections. FindItem is
// the hottest lookup of the program. Also TIntValuesList, a sorted list of
// small integer rows with a compact byte form.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/bcollection.h"

namespace vq {

class TSortCollection;

// An item with an integer key. A descendant whose GetOwnerCollection answers
// a collection calls UnlinkOnDestroy in its own destructor (C++ cannot reach
// the descendant's owner from this destructor).
class TIdentItem {
 public:
  TIdentItem() = default;
  explicit TIdentItem(int32_t /*ident*/) {}
  virtual ~TIdentItem() = default;
  TIdentItem(const TIdentItem&) = delete;
  TIdentItem& operator=(const TIdentItem&) = delete;

  virtual const char* ClassName() const { return "TIdentItem"; }
  virtual int32_t GetIdent() const = 0;
  // The collection this item lives in; none in the base.
  virtual TSortCollection* GetOwnerCollection() const { return nullptr; }
  // Unlinks the item's own slot from its owner collection (not freed).
  virtual void RemoveFromCollection();
  // Class name + " #" + ident.
  virtual std::string GetDebugName() const;
  // Whether the item may be written into target; true in the base.
  virtual bool CheckCanTransfer(TSortCollection* target, void* writer) { return true; }
  // "<owner path>[ident]" inside a collection, "<class>(ident)" outside.
  std::string GetNamePath() const;
  // Position of the first item with this key in the owner, or -1.
  int32_t IndexInOwner() const;

 protected:
  // RemoveFromCollection unless there is no owner or it is clearing; never
  // throws, for destructors.
  void UnlinkOnDestroy() noexcept;
};

// The item keyed by a 32-bit ident.
class TIntegerID : public TIdentItem {
 public:
  explicit TIntegerID(int32_t ident = 0) : Ident(ident) {}
  const char* ClassName() const override { return "TIntegerID"; }
  int32_t GetIdent() const override { return Ident; }
  // Changes the key and re-sorts the item in its owner: taken out and put
  // back under the owner's lock, so the owner's order always holds.
  virtual void SetIdent(int32_t value);

 protected:
  int32_t Ident;
};

// Makes a new item of a collection's item class for an ident.
using TIdentItemClass = TIdentItem* (*)(int32_t ident);

// An owning collection of TIdentItem in ident order; searches, insertions
// and deletions take the collection's own re-entrant lock.
class TSortCollection : public TBCollection {
 public:
  // What an insertion does with a key that is already present.
  enum : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

  TSortCollection();
  ~TSortCollection() override;

  virtual const char* ClassName() const { return "TSortCollection"; }
  virtual std::string GetNamePath() const { return ClassName(); }

  uint8_t Duplicates = dupAccept;

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

  TIdentItem* GetItem(int32_t index) const { return static_cast<TIdentItem*>(At(index)); }
  // Lower-bound search by ident under the lock.
  bool SearchIdent(int32_t ident, int32_t& index);
  // The first item with that ident, or nullptr.
  TIdentItem* FindItem(int32_t ident);
  // The last position holding ident (linear, from the end), or -1.
  virtual int32_t IndexOfIdent(int32_t ident) const;

  virtual void SetItemClass(TIdentItemClass itemClass) { ItemClass = itemClass; }
  TIdentItemClass GetItemClass() const { return ItemClass; }
  // A new item of the item class inserted by its ident (appended without a
  // search when it is above the last ident); nullptr without an item class
  // or when a duplicate is ignored. A refused duplicate frees the item and
  // raises EListError.
  virtual TIdentItem* CreateItem(int32_t ident);
  // Unlinks this very item without freeing it.
  void Delete(TIdentItem* item);
  // Removes every item with item's key, frees the others and then item.
  void DeleteAndFree(TIdentItem* item);
  // Deletes and frees the items with ident while BeforeItemChange allows.
  virtual void DeleteByIdent(int32_t ident);
  // Raises EListError "Item with key <key> already exists in collection <name>".
  [[noreturn]] virtual void DuplicateError(int32_t key);

  virtual void ItemInserted(TIdentItem* item) {}
  virtual bool IsLoadedRemote() const { return false; }
  virtual bool IsReadOnly() const { return false; }
  virtual void ItemModified(TIdentItem* item) {}
  // change: 0 change, 1 deletion; false refuses.
  virtual bool BeforeItemChange(TIdentItem*& item, int change) { return true; }
  // Ends a bulk update done by updater, which removed removedCount items.
  virtual void EndUpdate(void* updater, int32_t removedCount) { Updating = false; }
  virtual std::string GetCollectionName() const { return ClassName(); }
  // "<collection name>(<count> items)".
  virtual std::string GetDebugName() const;
  // Copies ItemClass and Duplicates.
  virtual void AssignSettings(const TSortCollection& other);

  bool IsClearing() const { return Clearing; }
  bool IsUpdating() const { return Updating; }
  bool IsStreaming() const { return StreamingDepth > 0; }

  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;
  void AtInsert(int32_t index, void* item) override;
  void FreeAll() override;
  void Insert(void* item) override { InsertSorted(item); }
  // Not found at 0 while clearing; keys are TIdentItem.
  bool Search(const void* key, int32_t& index) override;
  // -1 when a duplicate is ignored.
  int32_t InsertSorted(void* item) override;

 protected:
  TIdentItemClass ItemClass = nullptr;
  bool Clearing = false;
  bool Updating = false;
  int32_t StreamingDepth = 0;

 private:
  // Index of this very item, or -1; under the lock.
  int32_t SlotOf(const TIdentItem* item);

  std::recursive_mutex lock_;
};

// Rows of Columns 32-bit integers in ascending order (one column by value,
// several lexicographically); one-column rows live in the slots themselves.
class TIntValuesList : public TBCollection {
 public:
  explicit TIntValuesList(int32_t columns);
  ~TIntValuesList() override;

  int32_t GetColumns() const { return Columns; }
  // Inserts the row in order unless it is present; values are cut to or
  // padded with zeros to Columns. No values raise ERangeError.
  void AddValues(std::span<const int32_t> values);
  // Appends the row without looking for order or duplicates.
  void AppendValues(std::span<const int32_t> values);
  // Lower-bound search for the row made of values.
  bool Find(std::span<const int32_t> values, int32_t& index);
  using TBCollection::Find;
  // Need at least Columns values (ERangeError otherwise).
  bool Contains(std::span<const int32_t> values);
  void Remove(std::span<const int32_t> values);
  // 0 outside the list.
  int32_t GetValue(int32_t column, int32_t row) const;
  // Fills values from the row's columns, 0 beyond them.
  void GetRowValues(int32_t row, std::span<int32_t> values) const;
  // Count * Columns little-endian 32-bit integers.
  std::string SaveToString() const;
  // Replaces the rows by the whole rows of bytes, in the stored order.
  void LoadFromString(std::string_view bytes);
  // LoadFromString of the other's SaveToString (Columns is not copied).
  void Assign(const TIntValuesList& other) { LoadFromString(other.SaveToString()); }

  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;

 protected:
  int32_t Columns;

 private:
  void* MakeRow(std::span<const int32_t> values) const;
  const int32_t* Row(int32_t index) const;
};

}  // namespace vq

// Keyed items and the owning, self-locking collection that keeps them in
// ident order: the base of the reference items and collections. FindItem is
// the hottest lookup of the program. Also TIntValuesList, a sorted list of
// small integer rows with a compact byte form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/data/bcollection.h"
#include "core/system/tasks.h"

namespace vq {

class TSortCollection;
class TStrings;

// An item with an integer key that copies and compares itself property by
// property. Free items with Free(): an item with an owner collection leaves
// it in BeforeDestruction, while the object is still whole.
class TIdentItem : public TPersistent {
  VQ_OBJECT(TIdentItem, TPersistent)

 public:
  virtual int32_t GetIdent() const = 0;
  // The virtual constructor's ident: called right after a class record made
  // the item. The base ignores it.
  virtual void Create(int32_t ident) {}
  // The collection this item lives in; none in the base.
  virtual TSortCollection* GetOwnerCollection() const { return nullptr; }
  // Unlinks the item's own slot from its owner collection (not freed).
  virtual void RemoveFromCollection();
  // Class name + " #" + ident.
  virtual std::string GetDebugName() const;
  // Whether the item may be written into target; true in the base.
  virtual bool CheckCanTransfer(TSortCollection* target, TObject* writer) { return true; }
  // Copies one published property from source when it has a setter (or is
  // class-typed) and source stores it.
  virtual void AssignProperty(TPersistent* source, const TPropInfo* prop);
  // PropertiesDiffer of the two items.
  virtual bool IsDifferent(TIdentItem* other);

  // From another TIdentItem: AssignProps without a filter.
  void Assign(TPersistent* source) override;
  // Copies the published properties of the common ancestor class (all, or
  // those named in names); unrelated classes go to TPersistent::Assign.
  void AssignProps(TPersistent* source, const TStrings* names = nullptr);
  TPersistent* GetOwner() const override;
  // "<owner path>[ident]" inside a collection, "<class>(ident)" outside.
  std::string GetNamePath() const override;
  // Position of the first item with this key in the owner, or -1.
  int32_t IndexInOwner() const;
  void BeforeDestruction() override;
};

// True when the classes differ or a published ordinal, Int64, string or
// object property differs (floats, methods and variants are not compared).
bool PropertiesDiffer(TPersistent* a, TPersistent* b);

// The item keyed by a 32-bit ident.
class TIntegerID : public TIdentItem {
  VQ_OBJECT(TIntegerID, TIdentItem)

 public:
  TIntegerID() = default;
  explicit TIntegerID(int32_t ident) : Ident(ident) {}
  int32_t GetIdent() const override { return Ident; }
  void Create(int32_t ident) override { Ident = ident; }
  // Changes the key and re-sorts the item in its owner: taken out and put
  // back under the owner's lock, so the owner's order always holds.
  virtual void SetIdent(int32_t value);

 protected:
  int32_t Ident = 0;
};

// An owning collection of TIdentItem in ident order; searches, insertions
// and deletions take the collection's own re-entrant lock. The idents are
// mirrored in one contiguous array (an item's ident must not change while it
// is in the collection except through SetIdent), so a search makes no virtual
// call per step; Compare overrides must keep ident order.
class TSortCollection : public TBCollection {
  VQ_OBJECT(TSortCollection, TBCollection)

 public:
  // What an insertion does with a key that is already present.
  enum : uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

  TSortCollection();
  ~TSortCollection() override;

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

  // The class (a TIdentItem descendant) CreateItem makes; null: none.
  virtual void SetItemClass(TClass itemClass) { ItemClass = itemClass; }
  TClass GetItemClass() const { return ItemClass; }
  std::string GetItemClassName() const;
  // Sets the registered class of that name when it descends from
  // TIdentItem; an unknown name raises EClassNotFound.
  void SetItemClassName(std::string_view name);
  // A new item of the item class inserted by its ident (appended without a
  // search when it is above the last ident); nullptr without an item class
  // or when a duplicate is ignored. A refused duplicate frees the item and
  // raises EListError.
  virtual TIdentItem* CreateItem(int32_t ident);
  // CreateItem making an item of cls, which must descend from the item class
  // (EInvalidCast otherwise).
  TIdentItem* CreateItemOfClass(int32_t ident, TClass cls);
  // Unlinks this very item without freeing it.
  void Delete(TIdentItem* item);
  // Removes every item with item's key, frees the others and then item.
  void DeleteAndFree(TIdentItem* item);
  // Deletes and frees the items with ident while BeforeItemChange allows.
  virtual void DeleteByIdent(int32_t ident);
  // Raises EListError "Item with key <key> already exists in collection <name>".
  // A descendant may return instead: the insertion then reports -1.
  virtual void DuplicateError(int32_t key);

  virtual void ItemInserted(TIdentItem* item) {}
  virtual bool IsLoadedRemote() const { return false; }
  virtual bool IsReadOnly() const { return false; }
  virtual void ItemModified(TIdentItem* item) {}
  // change: 0 change, 1 deletion; false refuses.
  virtual bool BeforeItemChange(TIdentItem*& item, int change) { return true; }
  // Ends a bulk update done by updater, which removed removedCount items.
  virtual void EndUpdate(TObject* updater, int32_t removedCount) { Updating = false; }
  virtual std::string GetCollectionName() const { return ClassName(); }
  // "<collection name>(<count> items)".
  virtual std::string GetDebugName() const;
  // Copies ItemClass and Duplicates.
  virtual void AssignSettings(TSortCollection* other);
  // Different published properties, counts, or items at the same position.
  virtual bool IsDifferent(TSortCollection* other);
  // From another sorted collection: its settings and a copy of every item;
  // from null: no item class and no items.
  void Assign(TPersistent* source) override;

  bool IsClearing() const { return Clearing; }
  bool IsUpdating() const { return Updating; }
  bool IsStreaming() const { return StreamingDepth > 0; }
  // Object-stream writers count themselves in while they write the items.
  void BeginStreaming() { ++StreamingDepth; }
  void EndStreaming() { --StreamingDepth; }

  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;
  void AtInsert(int32_t index, void* item) override;
  void FreeAll() override;
  // InsertSorted; false when a duplicate was ignored or refused by a
  // DuplicateError that returned: the item was not inserted and stays the
  // caller's to free. A refused duplicate raises EListError otherwise.
  [[nodiscard]] bool Insert(void* item) override { return InsertSorted(item) >= 0; }
  // Not found at 0 while clearing; keys are TIdentItem.
  bool Search(const void* key, int32_t& index) override;
  // -1 when a duplicate is ignored.
  int32_t InsertSorted(void* item) override;

 protected:
  int32_t ItemKey(const void* item) const override;
  // Lower-bound search of the mirrored idents; the caller holds the lock.
  bool SearchIdentNoLock(int32_t ident, int32_t& index) const;

  TClass ItemClass = nullptr;
  bool Clearing = false;
  bool Updating = false;
  int32_t StreamingDepth = 0;

 private:
  // Index of this very item, or -1; under the lock.
  int32_t SlotOf(const TIdentItem* item);

  // Task-aware: a task may hold it across kernel waits without stalling the
  // tasks that want it next.
  TTaskLock lock_;
  // Where FindItem last found an item; checked against Keys before use.
  int32_t lastFound_ = 0;
};

// Rows of Columns 32-bit integers in ascending order (one column by value,
// several lexicographically); one-column rows live in the slots themselves.
class TIntValuesList : public TBCollection {
  VQ_OBJECT(TIntValuesList, TBCollection)

 public:
  explicit TIntValuesList(int32_t columns = 1);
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
  virtual std::string SaveToString() const;
  // Replaces the rows by the whole rows of bytes, in the stored order.
  virtual void LoadFromString(std::string_view bytes);
  // From another TIntValuesList: LoadFromString of its SaveToString
  // (Columns is not copied).
  void Assign(TPersistent* source) override;
  // Streams the rows as the defined property "Data": a string holding the
  // SaveToString bytes; reading applies LoadFromString.
  void DefineProperties(TFiler& filer) override;

  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;

 protected:
  int32_t Columns;

 private:
  void ReadData(TReader& reader);
  void WriteData(TWriter& writer);
  void* MakeRow(std::span<const int32_t> values) const;
  const int32_t* Row(int32_t index) const;
};

}  // namespace vq

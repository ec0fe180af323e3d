// Child collections of a classifier: every child item carries its parent's
// ident in an integer property (PARENT as a rule), and a child helper turns
// that property into an index keyed by (parent ident, child ident), through
// which the classifier counts, lists and tests children. The flat-tree
// helper of leafcollections.h serves the same interface without a property.
// Helpers run on the thread that owns the collections.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refs/items/refindex.h"
#include "refs/items/refnotify.h"
#include "rtl/classes.h"
#include "rtl/varrec.h"

namespace vq {

class TClassifier;
class TReferentCollection;
class TReferentItem;

// (data, parent, child, var stop, arguments): one child of a ForEachChild walk.
using TChildCallback = void (*)(void* data, TReferentItem* parent, TReferentItem* child, bool& stop,
                                std::span<const TVarRec> args);

// What a classifier asks of each of its child collections. Not counted:
// adding and releasing references answer 1.
class IChildCollectionHelper : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{7255794D-E886-456E-8CB8-2E621FDA38EF}");
  virtual int32_t GetChildCount(TReferentItem* parent) = 0;
  // The child at a position among the parent's children, or null.
  virtual TReferentItem* GetChildAt(TReferentItem* parent, int32_t index) = 0;
  // Calls back for every child (listed first, so callbacks may change the
  // tree) until one sets stop.
  virtual void ForEachChild(TReferentItem* parent, std::span<const TVarRec> args, bool& stop, TChildCallback callback,
                            void* data) = 0;
  virtual bool IsChildOf(TReferentItem* parent, TReferentItem* child) = 0;
  // Whether this helper serves that collection.
  virtual bool IsOwnCollection(TReferentCollection* collection) = 0;
  virtual void ClearChildParent(TReferentItem* parent, TReferentItem* child, bool alreadyEditing) = 0;
  virtual void SetChildParent(TReferentItem* parent, TReferentItem* child) = 0;
  virtual void DetachClassifier() = 0;
  // The classifier served, null after detaching.
  virtual TClassifier* GetClassifierIntf() = 0;
  virtual void GetParent(TReferentItem* child, int32_t& parentIdent, TReferentItem*& parent) = 0;

 protected:
  ~IChildCollectionHelper() = default;
};

// S(v): the value with its sign bit inverted, so that unsigned order is
// signed order (and big-endian bytes compare as the values do).
constexpr uint32_t SortableInt(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
// S(parent) + S(child) as one number: byte-wise order of the 8-byte key.
constexpr uint64_t MakePriorityKey(int32_t a, int32_t b) { return (uint64_t{SortableInt(a)} << 32) | SortableInt(b); }

// An index over one child collection keyed by (parent ident, child ident):
// 8 bytes, S(parent) then S(child), most significant byte first. Only items
// with an ident above 0 are indexed. It is one of the collection's indexes
// (not owned by it: the classifier or the caller owns the helper), so the
// collection keeps it in step as items enter, leave, are posted or re-read;
// the parent property's writes reach it through ModifyProperty. While the
// collection loads or fills in bulk, and after Invalidate, the next query
// rebuilds it instead. Run on the thread that owns the collection.
class TCustomChildReferentCollectionHelper : public TRefCollectionIndex,
                                             public IChildCollectionHelper,
                                             public IIndexWithClassifier {
  VQ_OBJECT(TCustomChildReferentCollectionHelper, TRefCollectionIndex)

 public:
  // Registers with the collection's indexes and appends the helper to the
  // classifier's helper list.
  TCustomChildReferentCollectionHelper(TClassifier* classifier, TReferentCollection* collection);
  // Leaves the classifier's helper list when still attached.
  ~TCustomChildReferentCollectionHelper() override;

  // The parent ident an item is indexed under.
  virtual int32_t GetParentIdent(TReferentItem* item) = 0;
  bool AcceptsItem(TReferentItem* item) override;
  // S(parent ident) + S(child ident).
  void GetItemKey(TReferentItem* item, std::string& key) override;
  static std::string ChildKey(int32_t parentIdent, int32_t childIdent);
  // Maps an index entry to the child handed out; the entry itself here.
  virtual TReferentItem* ChildToItem(TReferentItem* entry) { return entry; }
  // Lower-bound position of the parent's first child; found when one exists.
  bool FindFirstChild(int32_t parentIdent, int32_t& position);
  // For parent values the index cannot see change (plain fields): the next
  // query rebuilds the index.
  void Invalidate() { stale_ = true; }

  void Rebuild() override;
  // Keyed on the next query: an item arriving in the collection may have
  // its parent field set right after (as loaders and copies do).
  void Place(TReferentItem* item) override;
  bool RemoveItem(TReferentItem* item) override;
  // Emptied by the collection (a reload starts, its items go): the next
  // query takes the items the collection has then.
  void Clear() override;

  // --- IChildCollectionHelper
  int32_t GetChildCount(TReferentItem* parent) override;
  TReferentItem* GetChildAt(TReferentItem* parent, int32_t index) override;
  void ForEachChild(TReferentItem* parent, std::span<const TVarRec> args, bool& stop, TChildCallback callback,
                    void* data) override;
  // The index holds (parent ident, child ident).
  bool IsChildOf(TReferentItem* parent, TReferentItem* child) override;
  void DetachClassifier() override { Classifier = nullptr; }
  TClassifier* GetClassifierIntf() override { return Classifier; }
  void GetParent(TReferentItem* child, int32_t& parentIdent, TReferentItem*& parent) override {
    parentIdent = 0;
    parent = nullptr;
  }

  // --- IIndexWithClassifier: the collection checks the parent links
  // through it once the classifier loaded.
  TReferentCollection* GetClassifier() override;
  int32_t GetParentLink(TReferentItem* item, TReferentItem*& parent) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  // The index's search by key, and the registry's item lookup that its name
  // would otherwise hide from descendants (which map entries to items).
  using TRefCollectionIndex::FindItem;
  static TReferentItem* FindItem(TReferentCollection* collection, int32_t ident, bool raise);

 protected:
  // The parent value follows every write, so an edited child keeps its place.
  bool KeysFollowItems() const override { return true; }
  // Moves child from its entry under oldParent to one under newParent.
  void Rekey(TReferentItem* child, int32_t oldParent, int32_t newParent);
  // Rebuilds when the entries may not be current.
  void EnsureIndex();

  TClassifier* Classifier;

 private:
  // True when the entries may not match the collection: after Invalidate,
  // or while the collection loads or fills in bulk and its items changed.
  bool NeedsRebuild() const;
  // [first, last) of the parent's entries.
  void ParentRange(int32_t parentIdent, int32_t& first, int32_t& last);

  bool stale_ = true;
  uint64_t builtStamp_ = 0;
  // Items to place before the next query.
  std::vector<TReferentItem*> pending_;
};

// The helper that reads the parent from a named published integer property,
// keeps the index current when the property changes, sends the tree's
// add and remove hooks and changes a child's parent on request.
class TChildReferentCollectionHelper : public TCustomChildReferentCollectionHelper {
  VQ_OBJECT(TChildReferentCollectionHelper, TCustomChildReferentCollectionHelper)

 public:
  // The classifier's leaf child mode must be 2 unless collection is the
  // classifier itself, and the item class must publish parentPropName;
  // EAssertionFailed otherwise (the text names the item class).
  TChildReferentCollectionHelper(TClassifier* classifier, std::string_view parentPropName,
                                 TReferentCollection* collection);

  // The class name, ", childs of " and the classifier's name.
  std::string GetName() const override;
  int32_t GetParentIdent(TReferentItem* item) override;
  // Case-sensitive: the parent property's own name.
  bool ServesProperty(std::string_view name) override;
  // The parent property of child is written from stored to newValue.
  // Raises 410 when the child would become its own parent in a loaded
  // collection (reports 464 and keeps the value while loading); otherwise
  // sends the tree's before-hooks, stores the value, re-keys the child and,
  // in a loaded classifier, sends the after-hooks.
  void ModifyProperty(TReferentItem* child, int32_t& stored, int32_t newValue) override;

  void GetParent(TReferentItem* child, int32_t& parentIdent, TReferentItem*& parent) override;
  // The child's parent property equals the parent's ident.
  bool IsChildOf(TReferentItem* parent, TReferentItem* child) override;
  bool IsOwnCollection(TReferentCollection* collection) override { return collection == Collection; }
  // Writes the parent's ident (0) through the property's setter; fails the
  // assertion "No setter for <property> in class <class>" when the setter
  // never reached ModifyProperty.
  void SetChildParent(TReferentItem* parent, TReferentItem* child) override;
  void ClearChildParent(TReferentItem* parent, TReferentItem* child, bool alreadyEditing) override;

  const TPropInfo* GetParentPropInfo() const { return ParentPropInfo; }
  bool IsLeafHelper = false;

 private:
  void WriteParent(TReferentItem* child, int32_t value, bool direct);

  bool SetterReached = false;
  const TPropInfo* ParentPropInfo = nullptr;
};

// The parent setter of a child item: routes the write of the property
// propName through every index of the item's collection that serves it
// (the child helpers of its own classifier and of the classifiers that use
// it as a leaf), or stores it directly when none does. Item classes call it
// from the setter of their parent property.
void SetParentPropValue(TReferentItem* item, std::string_view propName, int32_t& stored, int32_t value);

}  // namespace vq

// The leaf collections of a classifier (the collections whose items hang
// under its nodes) and the flat-tree helper, which makes every item of a
// collection a child of the classifier's root so that a plain list can be
// handled as a one-level tree. Used on the thread that owns the collections.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "refs/items/childreferent.h"

namespace vq {

class TClassifier;
class TReferentCollection;

// The classifier's list of leaf collections; it does not own them. Adding
// wires a collection to the classifier (and, in leaf child mode 2, gives it
// a child helper over the classifier's parent property); deleting unwires it.
class TLeafCollections {
 public:
  explicit TLeafCollections(TClassifier* classifier) : Classifier(classifier) {}

  int32_t Count() const { return static_cast<int32_t>(list_.size()); }
  // Null outside the list.
  TReferentCollection* GetCollection(int32_t index) const;
  // The first collection numbered refNo or refNo + 1000.
  TReferentCollection* FindByRefNo(int32_t refNo) const;
  // The index of the collection, appended (and wired) when it is new. A
  // null collection fails the assertion.
  int32_t AddCollection(TReferentCollection* collection);
  int32_t IndexOf(const TReferentCollection* collection) const;
  // Removes and unwires the entry.
  void Delete(int32_t index);
  // Removes the entry without unwiring.
  TReferentCollection* Extract(int32_t index);
  // Deletes every entry, last first.
  void Clear();

  TClassifier* Classifier;
  // Set while a collection is taken out.
  bool Removing = false;

 private:
  void Added(TReferentCollection* collection);
  void Removed(TReferentCollection* collection);

  std::vector<TReferentCollection*> list_;
};

// Every item of Collection is a child of the classifier's root (ident 0),
// except the root itself when Collection is the classifier, and the item
// with ident -1 of the collection class named "TCashesList".
class TFlatTreeClassifierHelper : public TObject, public IChildCollectionHelper {
  VQ_OBJECT(TFlatTreeClassifierHelper, TObject)

 public:
  // Computes SkipCount and puts the helper at the front of the helper list.
  TFlatTreeClassifierHelper(TReferentCollection* collection, TClassifier* classifier);
  ~TFlatTreeClassifierHelper() override;

  int32_t GetChildCount(TReferentItem* parent) override;
  TReferentItem* GetChildAt(TReferentItem* parent, int32_t index) override;
  void ForEachChild(TReferentItem* parent, std::span<const TVarRec> args, bool& stop, TChildCallback callback,
                    void* data) override;
  bool IsChildOf(TReferentItem* parent, TReferentItem* child) override;
  bool IsOwnCollection(TReferentCollection* collection) override { return collection == Collection; }
  // Items of a flat tree cannot leave the root: always fails the assertion.
  void ClearChildParent(TReferentItem* parent, TReferentItem* child, bool alreadyEditing) override;
  // Only under the root (assertion otherwise); stores nothing, sends the
  // root's add hooks.
  void SetChildParent(TReferentItem* parent, TReferentItem* child) override;
  void DetachClassifier() override { Classifier = nullptr; }
  TClassifier* GetClassifierIntf() override { return Classifier; }
  void GetParent(TReferentItem* child, int32_t& parentIdent, TReferentItem*& parent) override {
    parentIdent = 0;
    parent = nullptr;
  }

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  TReferentCollection* Collection;
  TClassifier* Classifier;
  int32_t SkipCount = 0;

 private:
  bool IsCashesList() const;
  [[noreturn]] void Refuse(int32_t parentIdent, int32_t childIdent, int line) const;
};

}  // namespace vq

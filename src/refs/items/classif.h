// Classifier trees: a TClassifier is a reference collection whose items,
// TClassifierItems, are the nodes of a tree, and which hangs the items of
// its leaf collections under those nodes. The parent of an item is never
// stored in the parent: each child carries its parent's ident in an integer
// property, and the classifier sees children through its child helpers
// (childreferent.h), one per child collection. Tree operations run on the
// thread that owns the collections.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "refs/items/childreferent.h"
#include "refs/items/refcollection.h"
#include "refs/items/referentitemslist.h"
#include "refs/items/specialitems.h"
#include "refs/streams/childswriter.h"

namespace vq {

class TFlatTreeClassifierHelper;
class TLeafCollections;
class TClassifier;
class TClassifierItem;

// The tree reading interface of a node; its IReferentItem is reached
// through QueryInterface of the same object.
class IClassifierItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{CF4EC32A-0A0D-47CF-9543-B8B0AC751278}");
  // The child at that position, or null.
  virtual TReferentItem* GetChildIntf(int32_t index) = 0;
  virtual int32_t GetChildCountIntf() = 0;
  // The child belongs to another collection than the node.
  virtual bool IsLeafChild(TReferentItem* child) = 0;
  virtual bool IsLeafChildAt(int32_t index) = 0;
  virtual bool HasChildIntf(TReferentItem* child) = 0;
  virtual bool HasDescendantIntf(TReferentItem* child) = 0;

 protected:
  ~IClassifierItem() = default;
};

// A node of a classifier.
class TClassifierItem : public TRestrictedReferentItem, public IClassifierItem {
  VQ_OBJECT(TClassifierItem, TRestrictedReferentItem)

 public:
  using TRestrictedReferentItem::TRestrictedReferentItem;

  // Published AssignChildsOnServer: answers false, ignores writes and is not
  // stored here; descendants that keep it override the three.
  virtual bool IsAssignChildsOnServerStored() const { return false; }
  virtual bool GetAssignChildsOnServer() const { return false; }
  virtual void SetAssignChildsOnServer(bool value) {}
  // Copies each listed child of source under this node, as a copy made in
  // the child's collection (counting as pasting there): the item class's
  // AfterCopy with this node, a new item with a generated ident (a node
  // copies its own children in turn), the child's values with a post, then
  // AddChild. A child whose copy fails is reported (360) with its copy
  // withdrawn, and the next child follows.
  virtual void ServerAssignChild(TReferentItem* source, uint8_t origin, const std::string& station,
                                 const std::vector<TReferentItem*>& list);
  // The base copy; then, when the node assigns its children on the server
  // and source is a node of this classifier's kind, the children of source
  // that are not deleted go to ServerAssignChild.
  void AssignFrom(TReferentItem* source, uint8_t origin, bool withRefProps, const std::string& station) override;
  // The name of the class's parent property; "PARENT" here.
  virtual std::string GetParentFieldName() const { return "PARENT"; }
  // Hooks sent by the child helpers around a change of a child's parent.
  // Asserts that a child is given; afterwards the child is told where it is
  // placed (PlacedUnderParent) when the classifier is loaded or the change
  // came from outside (origin not 0).
  virtual void BeforeAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin);
  virtual void AfterAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin);
  // Around a removal: the classifier's notifications of kind; afterwards
  // the child-deleted event as for an addition.
  virtual void BeforeRemoveChild(TReferentItem* child, int32_t kind, int32_t origin);
  virtual void AfterRemoveChild(TReferentItem* child, int32_t kind, int32_t origin);
  // The tree's change events (seItemChildAdded, seItemChildDeleted) for this
  // node and child: only from a loaded classifier with a synchroniser that
  // is not server-synchronised; the classifier steps its version first. The
  // event's child value has bit 31 set for a child of the node's own collection.
  void PostChildAdded(TReferentItem* child);
  void PostChildDeleted(TReferentItem* child);
  // The same for a child that may be gone already, known by ident and collection.
  void PostChildDeleted(int32_t childIdent, const TReferentCollection* childCollection);
  // Puts child under this node: 364 for a negative child ident; mode 0
  // checks for a parent loop (Exception "Can not add item %d as child of
  // item %d, parent loop in collection %s!"); a new child from a collection
  // that is not a leaf reports 450; then the helper of the child's
  // collection stores the link (EAssertionFailed when there is none).
  virtual void AddChild(TReferentItem* child, int32_t mode);
  // Detaches child when it is a child of this node.
  virtual void RemoveChild(TReferentItem* child, bool alreadyEditing);

  // The classifier the node lives in, or null.
  TClassifier* GetClassifier() const;
  // An item that is its classifier's root is unset as root first.
  void RemoveFromCollection() override;
  // True with the classifier's name when the node has children.
  bool HasChilds(std::string& collectionName) override;

  // --- IClassifierItem
  TReferentItem* GetChildIntf(int32_t index) override;
  int32_t GetChildCountIntf() override;
  bool IsLeafChild(TReferentItem* child) override;
  bool IsLeafChildAt(int32_t index) override;
  bool HasChildIntf(TReferentItem* child) override;
  bool HasDescendantIntf(TReferentItem* child) override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TReferentItem::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TReferentItem::_AddRef(); }
  int32_t _Release() override { return TReferentItem::_Release(); }

  // The helper of the child's collection stores (clears) the link; a
  // missing helper fails the assertion with the two debug names. A silent
  // abort (EAbortSafe) of the child's setter leaves the link as it was.
  void LinkChild(TReferentItem* child);
  void UnlinkChild(TReferentItem* child, bool alreadyEditing);

  // The pseudo-property "Childs": a reader always takes it; a writer writes
  // it while the node's collection is being streamed and the writer offers
  // a children writer (IChildsWriter).
  void DefineProperties(TFiler& filer) override;

 private:
  void ReadChilds(TReader& reader);
  void WriteChilds(TWriter& writer);
  // A change event is due after every reference is loaded, for a child that
  // is not new, unless a server-synchronised classifier got it from outside.
  bool ChildEventDue(TReferentItem* child, int32_t origin) const;
  int32_t ChildEventValue(int32_t childIdent, const TReferentCollection* childCollection) const;
  void PostChildEvent(int32_t childIdent, const TReferentCollection* childCollection, uint8_t eventType);
  // One child of ServerAssignChild; a failing step withdraws the copy.
  void CopyChildUnder(TReferentItem* source);
};

// A child link remembered between the before- and after-notification of a
// leaf item's removal. The child is matched by collection and ident, so the
// after-step never reads an item that is gone.
struct TRefItemLink {
  TClassifierItem* Node = nullptr;
  TReferentItem* Child = nullptr;
  const TReferentCollection* ChildCollection = nullptr;
  int32_t ChildIdent = 0;
};

// One streamed child of a node: its ident and whether it belongs to a leaf
// collection. Keyed by the ident, with bit 31 set for a child of the
// classifier's own tree.
class TChildInfo : public TIdentItem {
  VQ_OBJECT(TChildInfo, TIdentItem)

 public:
  TChildInfo() = default;
  TChildInfo(bool isLeaf, int32_t ident) : IsLeaf(isLeaf), ChildIdent(ident) {}
  // Made by key (a stream's item ident): bit 31 marks a child of the own tree.
  void Create(int32_t ident) override {
    IsLeaf = ident >= 0;
    ChildIdent = static_cast<int32_t>(static_cast<uint32_t>(ident) & 0x7FFFFFFFu);
  }
  int32_t GetIdent() const override {
    return IsLeaf ? ChildIdent : static_cast<int32_t>(static_cast<uint32_t>(ChildIdent) | 0x80000000u);
  }

  bool IsLeaf = false;
  int32_t ChildIdent = 0;
};

// The children of one node as they travel in a stream. Entries are never
// deleted one by one (EAssertionFailed naming the classifier).
class tChildCollection : public TSortCollection {
  VQ_OBJECT(tChildCollection, TSortCollection)

 public:
  tChildCollection();
  ~tChildCollection() override;

  // "Childs of <name>(<code>) from <collection>" (translated) with a node;
  // when the node's name cannot be read, 4144 is reported and
  // "<class>(<ident>)" stands for it.
  std::string GetCollectionName() const override;
  void AtDelete(int32_t index) override;

  TClassifierItem* Item = nullptr;
};

// The reading interface of a classifier for other modules.
class IClassifierCollection : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{D0E28A8F-C2F1-46F4-8ED0-30740709A9CE}");
  // False only for a node this classifier holds.
  virtual bool IsLeafItem(TReferentItem* item) = 0;
  virtual TClassifierItem* GetParentIntf(TReferentItem* item) = 0;
  // The node at a position of the ident order (the root counts), or null.
  virtual TClassifierItem* GetItemIntf(int32_t index) = 0;
  // The number of nodes, less one for the root.
  virtual int32_t GetItemCount() = 0;

 protected:
  ~IClassifierCollection() = default;
};

class TClassifier : public TReferentCollection, public IClassifierCollection {
  VQ_OBJECT(TClassifier, TReferentCollection)

 public:
  TClassifier();
  TClassifier(TClass itemClass, int32_t capacity, int32_t delta);
  ~TClassifier() override;

  // --- the tree
  TClassifierItem* GetRoot() const { return Root; }
  // Stores the root; in a flat tree with own child mode 0 makes (or, when
  // cleared, frees) the flat-tree helper over the classifier itself.
  void SetRoot(TClassifierItem* node);
  // The item with ident 0 becomes the root; without one, a classifier with
  // own child mode 2 or a flat tree creates it.
  void FindRoot();
  // The first node, in ident order, that has item as a child; null for the
  // root, for nil and for items of classes the tree does not hold.
  TClassifierItem* GetParentItem(TReferentItem* item);
  // Mode 2: the classifier's own items hang under one another through the
  // parent property the item class names (which must be a node class).
  void SetChildMode(uint8_t mode);
  // The parent property of the classifier's own items; computed once.
  const TPropInfo* GetParentPropInfo();
  // Classifiers whose items form a single level answer true.
  virtual bool IsFlat() { return false; }

  // --- helpers and leaves
  std::vector<IChildCollectionHelper*>& GetHelpers() { return Helpers; }
  TLeafCollections& GetLeafCollections() { return *LeafCollections; }
  int32_t GetLeafCollectionCount() const;
  // Makes a TChildReferentCollectionHelper that the classifier owns.
  TChildReferentCollectionHelper* CreateOwnedHelper(std::string_view propName, TReferentCollection* collection);
  // Frees an owned helper (after taking it out of the helper list).
  void FreeOwnedHelper(TCustomChildReferentCollectionHelper* helper);
  TFlatTreeClassifierHelper* GetFlatTreeHelper() const { return FlatTreeHelper.get(); }
  // The list "Childs" is read into (made on first use): it holds the
  // children of the node read last until the next node's are read.
  tChildCollection& GetChildList();

  // --- server-side child handlers
  // The node must exist (EAssertionFailed). A child already under it is
  // skipped with a trace; anything else fails the assertion.
  void InternalRefAddChild(int32_t nodeIdent, const std::string& station, int32_t childIdent);
  // The node must exist. A child under it is unlinked; an absent one traced (33).
  void InternalRefDelChild(int32_t nodeIdent, const std::string& station, int32_t childIdent);

  // --- overrides
  // seItemChildAdded and seItemChildDeleted move the data version (a
  // deferred copy is read again instead) and go on to this station's
  // clients; seItemChildsChanged fails the assertion "Not implemented".
  void ProcessSyncEvent(const std::string& server, TRefEventUserInfo& event) override;
  // A node's child changed: when node holds child, the classifier steps its
  // version and sends seItemChildAdded for them (bit 31 of the child value
  // for a child of the own tree).
  void SendChildModifiedEvent(TReferentItem* node, TReferentItem* child) override;
  void RemoveLeafCollection(TReferentCollection* collection) override;
  // Loading: the leaf collections load first (those not loaded yet), so that
  // a classifier loads the leaves no one loads on their own; then the
  // classifier's own items and its root (item 0).
  void InternalLoadFromProvider(bool wasLoaded) override;
  void InternalLoadFromServer(bool& cleared, bool force) override;
  // After the base: every leaf collection must be loaded (EAssertionFailed;
  // not after a failed load, mode 3) and logs its items whose parent names
  // no node of this classifier.
  void EndLoading(int mode) override;
  // The tree's part of the change notifications (after the base): before a
  // node other than the root is updated, deleted or gets a new blob, each of
  // its children is told nParentChanged in its own collection; before a leaf
  // item goes (nLeafRemoved), the classifier announces nLeafChildRemoved once
  // per node that holds it, and remembers those links.
  void NotifyBefore(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                    TNotifyChangeType changeType) override;
  // Before the base: nParentChanged to the children after a node's update or
  // blob change, and, after a leaf item went, nLeafChildRemoved and the
  // child-deleted event per remembered link (last first). After the base, for
  // an added leaf item or an inserted own item: the inserted-item step (the
  // child-added events of the nodes holding it; in a flat tree an item no
  // node holds is linked under the root).
  void NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                   TNotifyChangeType changeType) override;
  // The nodes that hold item as a child, in ident order (through every
  // helper serving the item's collection).
  std::vector<TClassifierItem*> NodesHavingChild(TReferentItem* item);
  // Forgets the remembered removal links of node (a node leaving the tree).
  void DropPendingLinks(const TClassifierItem* node);
  // After the base: the root is unset, every helper detached (last first).
  void CheckExclusiveMode() override;
  // The root is cleared first.
  void FreeAll() override;
  // "%s {%s}": the base debug name and "Childs:" with the leaves' debug
  // names joined by ", ", or "no childs".
  std::string GetDebugName() const override;

  // --- IClassifierCollection
  bool IsLeafItem(TReferentItem* item) override;
  TClassifierItem* GetParentIntf(TReferentItem* item) override { return GetParentItem(item); }
  TClassifierItem* GetItemIntf(int32_t index) override;
  int32_t GetItemCount() override;
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TReferentCollection::QueryInterface(iid, obj);
  }
  int32_t _AddRef() override { return TReferentCollection::_AddRef(); }
  int32_t _Release() override { return TReferentCollection::_Release(); }

  // --- data
  uint8_t OwnChildMode = 0;
  uint8_t LeafChildMode = 2;
  // Bit 0 (inserted own items) and bit 1 (added leaf items): link under the
  // first parent only / link new leaf items of a flat tree under the root.
  uint8_t Options = 0;
  bool FlatTree = false;
  std::string ParentFieldName = "PARENT";

 private:
  void Init();
  // nParentChanged to every child of node, in the child's own collection.
  void NotifyChildrenOfNode(bool before, TReferentItem* node, uint8_t origin);
  void RememberLeafLinks(TReferentItem* item, uint8_t origin);
  void ReleaseLeafLinks(int32_t ident, TReferentItem* item, uint8_t origin);
  // Child events of an inserted (own) or added (leaf) item; see NotifyAfter.
  void ProcessInsertedItem(TReferentItem* item, uint8_t origin, TNotifyChangeType changeType);
  // Reading a collection's properties from a stream writes it: ignored.
  void SetLeafCollectionCount(int32_t) {}

  TClassifierItem* Root = nullptr;
  std::unique_ptr<TFlatTreeClassifierHelper> FlatTreeHelper;
  std::unique_ptr<TLeafCollections> LeafCollections;
  std::vector<IChildCollectionHelper*> Helpers;
  std::vector<std::unique_ptr<TCustomChildReferentCollectionHelper>> OwnedHelpers;
  const TPropInfo* ParentPropInfoCache = nullptr;
  bool ParentPropInfoKnown = false;
  std::vector<TRefItemLink> PendingLinks;
  std::unique_ptr<tChildCollection> ChildList;
};

// --- module operations of the tree
// The classifier of fixed number refNo (waiting for it; EAssertionFailed
// "classif.findParent4: illegal 'Collection' parameter" when it is none),
// then its GetParentItem.
TClassifierItem* findParent4(int32_t refNo, TReferentItem* item);
// Leaf classifiers first (recursively, in leaf order), then this one.
TClassifierItem* FindParentDeep(TClassifier* classifier, TReferentItem* item);
// Path options: 1 keeps a first entry with ident 0, 2 includes the item.
// The ancestors of item, the root first.
void GetItemPath(TClassifier* classifier, TReferentItem* item, std::vector<TReferentItem*>& list, int32_t options);
void GetItemPathByNumber(int32_t refNo, TReferentItem* item, std::vector<TReferentItem*>& list, int32_t options);
bool IsClassifierItem(TObject* object);
// Summed over the node's classifier's helpers; 0 outside a classifier.
int32_t GetChildCount(TReferentItem* node);
// Helpers in order, the index reduced by each helper's count; null outside.
TReferentItem* GetChildItem(TReferentItem* node, int32_t index);
using TChildItemProc = void (*)(void* self, TReferentItem* child, void* data);
void ForEachChildItem(TReferentItem* node, void* data, TChildItemProc proc, void* self);
void GetChildItemsList(TReferentItem* node, std::vector<TReferentItem*>& list);
TReferentItemsListPtr GetChildItemsIntf(TReferentItem* node);
// Every helper's ForEachChild in turn until one sets stop; the restricted
// form only over the helpers of the given collections (all when empty).
void ForEachChild(TReferentItem* node, std::span<const TVarRec> args, TChildCallback callback, void* data);
void ForEachChildIn(TReferentItem* node, std::span<const TVarRec> args,
                    std::span<TReferentCollection* const> collections, TChildCallback callback, void* data);
// The helper serving the child's collection answers IsChildOf.
bool HasChild(TReferentItem* node, TReferentItem* child);
bool ItemHasChild(TReferentItem* node, TReferentItem* child);
// HasChild, or HasDescendant of any child that is a node.
bool HasDescendant(TReferentItem* node, TReferentItem* child);
bool ItemsInDifferentCollections(TReferentItem* a, TReferentItem* b);
// The first item with that ident in the leaf collections, in order, that is
// a child of node.
TReferentItem* FindChildByIdent(TReferentItem* node, int32_t ident);
IChildCollectionHelper* GetHelperFor(TClassifier* classifier, TReferentCollection* collection);
TClassifierItem* GetClassifierRoot(TClassifier* classifier);
// Inserts (at the front or the end, never twice) / removes a helper.
void AddHelper(TClassifier* classifier, IChildCollectionHelper* helper, bool atFront);
void RemoveHelper(TClassifier* classifier, IChildCollectionHelper* helper);

}  // namespace vq

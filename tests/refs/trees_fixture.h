// Item and collection classes for the tree and priority tests: nodes and
// leaf items whose PARENT setter goes through the child helpers, and items
// with a priority and a group.
#pragma once

#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/prioritycol.h"
#include "refs_fixture.h"

namespace vq::test {

class TTreeNode : public TClassifierItem {
  VQ_OBJECT(TTreeNode, TClassifierItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
  int Placed = 0;
  void PlacedUnderParent(TReferentItem*, int32_t) override { ++Placed; }
};

// A node that keeps its source ident and, stored while it is new, whether it
// takes its source's children along, as the domain's named nodes do.
class TCopyNode : public TTreeNode {
  VQ_OBJECT(TCopyNode, TTreeNode)

 public:
  bool IsAssignChildsOnServerStored() const override { return HasFlag(rfNew); }
  bool GetAssignChildsOnServer() const override { return AssignChilds; }
  void SetAssignChildsOnServer(bool value) override { AssignChilds = value; }
  int32_t GetSourceIdent() const override { return Source; }
  void SetSourceIdent(int32_t value) override { Source = value; }
  bool IsSourceIdentStored() const override { return true; }
  // Marks the node new, as a station's item before its first post.
  void MarkNew() { SetFlag(rfNew, true); }
  bool AssignChilds = false;
  int32_t Source = 0;
};

class TTreeLeaf : public TReferentItem {
  VQ_OBJECT(TTreeLeaf, TReferentItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "PARENT", Parent, value); }
  int32_t Parent = 0;
};

// A leaf whose parent is a plain field: writes never reach the helper.
class TFieldLeaf : public TReferentItem {
  VQ_OBJECT(TFieldLeaf, TReferentItem)

 public:
  int32_t Parent = 0;
};

class TPrioItem : public TReferentItem {
  VQ_OBJECT(TPrioItem, TReferentItem)

 public:
  int32_t Priority = 0;
  int32_t Group = 0;
};

class TTreeClassifier : public TClassifier {
  VQ_OBJECT(TTreeClassifier, TClassifier)

 public:
  TTreeClassifier() : TClassifier(TTreeNode::StaticClass(), 16, 16) {}
  TTreeNode* Add(int32_t ident, int32_t parent = 0) {
    auto* node = static_cast<TTreeNode*>(CreateItem(ident));
    node->Parent = parent;
    AddToIndexes(node);  // arrives with its parent, as a loaded item does
    return node;
  }
};

// A tree of copy nodes under a root with ident 0.
class TCopyTree : public TClassifier {
  VQ_OBJECT(TCopyTree, TClassifier)

 public:
  TCopyTree() : TClassifier(TCopyNode::StaticClass(), 16, 16) {
    SetChildMode(2);
    FindRoot();
  }
  TCopyNode* Add(int32_t ident, int32_t parent = 0) {
    auto* node = static_cast<TCopyNode*>(CreateItem(ident));
    node->Parent = parent;
    AddToIndexes(node);
    return node;
  }
};

class TLeafCollection : public TReferentCollection {
  VQ_OBJECT(TLeafCollection, TReferentCollection)

 public:
  TLeafCollection() : TReferentCollection(TTreeLeaf::StaticClass(), 16, 16) {}
  TTreeLeaf* Add(int32_t ident, int32_t parent = 0) {
    auto* leaf = static_cast<TTreeLeaf*>(CreateItem(ident));
    leaf->Parent = parent;
    AddToIndexes(leaf);
    return leaf;
  }
};

class TPrioCollection : public TCustomPriorityCollection {
  VQ_OBJECT(TPrioCollection, TCustomPriorityCollection)

 public:
  TPrioCollection() : TCustomPriorityCollection(TPrioItem::StaticClass(), 16, 16) {}
  std::string ItemParentFieldName() const override { return Grouped ? "Group" : ""; }
  bool Grouped = false;
};

class TreesFixture : public RefsFixture {
 public:
  template <class C>
  C* Register(const std::string& name, bool loaded = true) {
    auto fresh = std::make_unique<C>();
    fresh->SetName(name);
    C* c = fresh.release();
    if (loaded) c->MarkLoaded();
    return c;
  }
};

}  // namespace vq::test

// The classifier tree of a reference editor window, headless: which items
// are listed (shared with the item list), the node registry that knows
// every item of the hierarchy while nodes are made only when a node is
// expanded or a search needs them, the node upkeep for added, changed and
// removed items, the tree order by arrange style, and the delay of a tree
// change that comes from the keyboard. The items are asked about through a
// source, so the tree never reads an item itself. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class TReferentItem;

// The arrange styles of the tree and the item view, with their command tags.
enum TvqArrangeStyle : uint8_t {
  asAuto = 0,
  asCustom = 1,
  asName = 2,
  asAltName = 3,
  asCode = 4,
  asStatus = 5,
  asNone = 6
};
// "Automatic", "Custom", "by Name", ... as shown in texts.
const char* ArrangeStyleName(TvqArrangeStyle style);

// What the tree and the list need to know about the classifier's items.
class ITreeSource {
 public:
  virtual ~ITreeSource() = default;
  // The classifier's root item, or null.
  virtual TReferentItem* Root() = 0;
  // Every item of the classifier in collection order (the flat tree).
  virtual void ClassifierItems(std::vector<TReferentItem*>& out) = 0;
  // The children of item in its child collections (all of them, or those
  // the window chose); null stands for the root.
  virtual void Children(TReferentItem* item, std::vector<TReferentItem*>& out) = 0;
  // The item's parent group in the classifier, or null.
  virtual TReferentItem* Parent(TReferentItem* item) = 0;
  // Depth of the item's collection below the classifier, -1 outside it.
  virtual int Level(TReferentItem* item) = 0;
  virtual TClass DeclaredClass(TReferentItem* item) = 0;
  // The item-access hook.
  virtual bool Allowed(TReferentItem* item) = 0;
  // Whether the item has a Status property, and whether it is rsDeleted.
  virtual bool HasStatus(TReferentItem* item) = 0;
  virtual bool StatusDeleted(TReferentItem* item) = 0;
  // Texts and keys of the orders.
  virtual std::string Caption(TReferentItem* item) = 0;
  virtual std::string Name(TReferentItem* item) = 0;
  virtual std::string AltName(TReferentItem* item) = 0;
  virtual int64_t Code(TReferentItem* item) = 0;
  virtual int Status(TReferentItem* item) = 0;

  // What the listing rule asks of every item, in one call: a tree rebuild
  // asks it of the whole hierarchy.
  struct TListingFacts {
    int Level = -1;
    bool Allowed = true;
    bool HasStatus = false;
    bool Deleted = false;  // rsDeleted (never without a Status)
  };
  virtual TListingFacts ListingFacts(TReferentItem* item) {
    const bool hasStatus = HasStatus(item);
    return {Level(item), Allowed(item), hasStatus, hasStatus && StatusDeleted(item)};
  }
};

// The settings of the listing rule.
struct TListingRule {
  std::vector<TClass> ItemClasses;
  std::unordered_set<const TReferentItem*> ItemsFilter;
  bool UseItemsFilter = false;
  int TreeDepth = 2;
  bool FlatTree = false;
  bool FlatAllLevels = false;
  bool RecycleBin = false;
};

// Compares two items for the arrange style: names with CompareTextNumeric,
// codes and statuses ascending with equal ones by caption; asCustom and
// asNone compare equal (the order stays).
int CompareByArrangeStyle(ITreeSource& source, TReferentItem* a, TReferentItem* b, TvqArrangeStyle style);

class TvqClassTree {
 public:
  // Extra filter of tree groups (AcceptItem of the window).
  using TAcceptItem = bool (*)(void* data, TReferentItem* item, TReferentItem* parent);

  struct TNode {
    TReferentItem* Item = nullptr;  // null: "All" (or "Others" in a flat tree)
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
    bool HasChildren = false;  // the has-children mark
    bool ChildrenMade = false;
    std::string Text;
  };

  explicit TvqClassTree(ITreeSource& source);
  ~TvqClassTree();

  TListingRule& Rule() { return rule_; }
  // An order of the window's own for sibling nodes (a less-than); it
  // replaces the arrange style's.
  bool (*NodeOrder)(const TNode& a, const TNode& b) = nullptr;
  // The position of a group in its priority classifier's sequence; set for
  // a classifier that keeps one. A flat tree of depth 2 over such a
  // classifier shows its groups in that sequence, whatever the arrange style.
  std::function<int64_t(TReferentItem*)> SequenceKey;
  bool SequenceOrdered() const { return SequenceKey && rule_.FlatTree && rule_.TreeDepth == 2; }
  // Sorts the nodes again (the sequence changed under them).
  void Resort();
  void SetAcceptItem(TAcceptItem accept, void* data) {
    accept_ = accept;
    acceptData_ = data;
  }
  // Takes effect with the next drawTreeItems.
  void SetShowRoot(bool on) { showRoot_ = on; }
  bool ShowRoot() const { return showRoot_; }
  // Whether the nodes were drawn with the root's node on top.
  bool RootNodeDrawn() const { return rootDrawn_; }

  // The listing rule for the tree (forList false) or the list.
  bool IsItemListed(TReferentItem* item, TReferentItem* parent, bool forList);

  // Rebuilds the tree: the registry knows the whole hierarchy, nodes exist
  // for the top level (and the root's children under a shown root).
  void drawTreeItems();
  // Makes the child nodes of node once (the first expansion).
  void Expand(TNode* node);
  // The node of item, made on demand with its ancestors' nodes; null when
  // the registry does not know the item.
  TNode* FindTreeNode(TReferentItem* item);
  // The node of item when it was made, without making any.
  TNode* NodeOf(TReferentItem* item) const;
  bool Registered(TReferentItem* item) const { return const_cast<TRegistry&>(registry_).Find(item) != nullptr; }
  size_t RegistrySize() const { return registry_.Size(); }
  size_t NodeCount() const { return nodeCount_; }
  // Counts the changes a view of the nodes cannot follow by itself: a
  // rebuild, and nodes added or removed by the upkeep.
  uint32_t Generation() const { return generation_; }
  const std::vector<std::unique_ptr<TNode>>& TopNodes() const { return top_; }

  // Node upkeep for an added or changed item, and for a removed node.
  void UpdateTreeNode(TReferentItem* item);
  void RemoveTreeNode(TNode* node);
  // Text and has-children mark of a node.
  void FillTreeNode(TNode* node);
  // The node stands for the whole classifier: the root item's node, or the
  // "All" ("Others") node of a classifier without root item.
  bool IsRootNode(const TNode* node) {
    return node != nullptr && (node->Item == nullptr || node->Item == source_.Root());
  }

  TvqArrangeStyle ArrangeStyle() const { return style_; }
  // Another style sorts the tree again.
  void SetArrangeStyle(TvqArrangeStyle style);
  // The items of the nodes depth first, the order a user sees when expanded.
  std::vector<TReferentItem*> VisibleOrder() const;

  // The groups the tree selects; SelectGroups makes their nodes first and
  // is false when one has none.
  bool SelectGroups(const std::vector<TReferentItem*>& groups);
  const std::vector<TReferentItem*>& SelectedGroups() const { return selected_; }
  // The group goes from the selection (it is about to be freed); its node
  // stays until the nodes are drawn again.
  void Unselect(const TReferentItem* group) { std::erase(selected_, group); }

  // The delay of a tree change: 175 ms from the keyboard without Ctrl.
  static int ChangeDelay(bool fromKeyboard, bool ctrl) { return fromKeyboard && !ctrl ? 175 : 0; }

 private:
  struct TEntry {
    TReferentItem* Parent = nullptr;
    TNode* Node = nullptr;
  };
  // The node registry: open addressing on the item's address, since a
  // rebuild registers the whole hierarchy and entries are never removed
  // one by one (only all at once). The table holds only the key and the
  // entry's index, so that a rebuild's probes stay in cache; the entries
  // lie in insertion order beside it. An entry's address holds until the
  // next insert.
  class TRegistry {
   public:
    TEntry* Find(const TReferentItem* item);
    // The entry of item; inserted is false when it was there already.
    TEntry& Insert(const TReferentItem* item, bool& inserted);
    void Clear();
    size_t Size() const { return entries_.size(); }

   private:
    // A slot is taken when its generation is the current one, so clearing
    // is one increment rather than a pass over the table.
    struct TSlot {
      const TReferentItem* Item = nullptr;
      uint32_t Index = 0;
      uint32_t Generation = 0;
    };
    void Grow();
    std::vector<TSlot> slots_;
    std::vector<TEntry> entries_;
    uint32_t generation_ = 1;
  };
  TNode* AddTreeNode(TNode* parent, TReferentItem* item, TReferentItem* parentItem);
  void RegisterChildren(TReferentItem* item);
  bool AnyListedChild(TReferentItem* item);
  // The list's deleted state: the item's own, else its parent group's or
  // (without a Status) any ancestor's. The tree asks only the item's own.
  bool Deleted(const ITreeSource::TListingFacts& facts, TReferentItem* item, TReferentItem* parent);
  void SortNodes(std::vector<std::unique_ptr<TNode>>& nodes, bool deep);
  void ForgetNodes(TNode* node);

  ITreeSource& source_;
  TListingRule rule_;
  TAcceptItem accept_ = nullptr;
  void* acceptData_ = nullptr;
  bool showRoot_ = false;
  bool rootDrawn_ = false;
  bool rebuilding_ = false;
  TReferentItem* rebuildRoot_ = nullptr;
  TvqArrangeStyle style_ = asAuto;
  TRegistry registry_;
  std::vector<std::unique_ptr<TNode>> top_;
  std::vector<TReferentItem*> selected_;
  size_t nodeCount_ = 0;
  uint32_t generation_ = 0;
};

// A change of the tree's selection waits for the change delay on the
// current clock; a new request replaces the waiting one.
class TTreeChangeDelay {
 public:
  void Request(bool fromKeyboard, bool ctrl);
  // True once when the waiting change is due.
  bool Due();
  bool Waiting() const { return waiting_; }

 private:
  bool waiting_ = false;
  uint32_t start_ = 0;
  int delay_ = 0;
};

}  // namespace vq

#include "refedit/tree/classtree.h"

#include <algorithm>

#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "rtl/clock.h"

namespace vq {

const char* ArrangeStyleName(TvqArrangeStyle style) {
  static const char* const kNames[] = {"Automatic", "Custom",    "by Name",   "by Alternative Name",
                                       "by Code",   "by Status", "no arrange"};
  return style <= asNone ? kNames[style] : "";
}

int CompareByArrangeStyle(ITreeSource& source, TReferentItem* a, TReferentItem* b, TvqArrangeStyle style) {
  switch (style) {
    case asAuto:
      return CompareTextNumeric(source.Caption(a), source.Caption(b));
    case asName:
      return CompareTextNumeric(source.Name(a), source.Name(b));
    case asAltName:
      return CompareTextNumeric(source.AltName(a), source.AltName(b));
    case asCode: {
      const int64_t ca = source.Code(a), cb = source.Code(b);
      if (ca != cb) return ca < cb ? -1 : 1;
      return CompareTextNumeric(source.Caption(a), source.Caption(b));
    }
    case asStatus: {
      const int sa = source.Status(a), sb = source.Status(b);
      if (sa != sb) return sa < sb ? -1 : 1;
      return CompareTextNumeric(source.Caption(a), source.Caption(b));
    }
    default:
      return 0;
  }
}

namespace {
// Item addresses are aligned: drop the low bits, then spread.
size_t TreeSlotOf(const TReferentItem* item, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(item) >> 4) * 0x9E3779B97F4A7C15ull >> 16) & mask;
}
}  // namespace

TvqClassTree::TEntry* TvqClassTree::TRegistry::Find(const TReferentItem* item) {
  if (slots_.empty() || item == nullptr) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = TreeSlotOf(item, mask);; i = (i + 1) & mask) {
    if (slots_[i].Generation != generation_) return nullptr;
    if (slots_[i].Item == item) return &entries_[slots_[i].Index];
  }
}

TvqClassTree::TEntry& TvqClassTree::TRegistry::Insert(const TReferentItem* item, bool& inserted) {
  // At most 70% full: short probe runs in a table half the size of a 50% one.
  if ((entries_.size() + 1) * 10 > slots_.size() * 7) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = TreeSlotOf(item, mask);
  for (;; i = (i + 1) & mask) {
    if (slots_[i].Generation != generation_) break;
    if (slots_[i].Item == item) {
      inserted = false;
      return entries_[slots_[i].Index];
    }
  }
  slots_[i] = TSlot{item, static_cast<uint32_t>(entries_.size()), generation_};
  entries_.emplace_back();
  inserted = true;
  return entries_.back();
}

void TvqClassTree::TRegistry::Grow() {
  std::vector<TSlot> old = std::move(slots_);
  const uint32_t oldGeneration = generation_;
  slots_.assign(old.empty() ? 64 : old.size() * 2, TSlot{});
  generation_ = 1;
  const size_t mask = slots_.size() - 1;
  for (const TSlot& slot : old) {
    if (slot.Generation != oldGeneration) continue;
    size_t i = TreeSlotOf(slot.Item, mask);
    while (slots_[i].Generation == generation_) i = (i + 1) & mask;
    slots_[i] = TSlot{slot.Item, slot.Index, generation_};
  }
}

void TvqClassTree::TRegistry::Clear() {
  // Keeps the table: the next rebuild registers about as many items.
  entries_.clear();
  if (++generation_ == 0) {  // wrapped: old stamps could match again
    std::fill(slots_.begin(), slots_.end(), TSlot{});
    generation_ = 1;
  }
}

TvqClassTree::TvqClassTree(ITreeSource& source) : source_(source) {}
TvqClassTree::~TvqClassTree() = default;

bool TvqClassTree::Deleted(const ITreeSource::TListingFacts& facts, TReferentItem* item, TReferentItem* parent) {
  if (facts.HasStatus) {
    if (facts.Deleted) return true;
    return parent != nullptr && source_.HasStatus(parent) && source_.StatusDeleted(parent);
  }
  // Without a status of its own an item is as deleted as its groups.
  for (TReferentItem* up = source_.Parent(item); up != nullptr; up = source_.Parent(up))
    if (source_.HasStatus(up) && source_.StatusDeleted(up)) return true;
  return false;
}

bool TvqClassTree::IsItemListed(TReferentItem* item, TReferentItem* parent, bool forList) {
  if (item == nullptr) return false;
  if (!rule_.ItemClasses.empty() && std::find(rule_.ItemClasses.begin(), rule_.ItemClasses.end(),
                                              source_.DeclaredClass(item)) == rule_.ItemClasses.end())
    return false;
  if (rule_.UseItemsFilter && rule_.ItemsFilter.count(item) == 0) return false;
  const ITreeSource::TListingFacts facts = source_.ListingFacts(item);
  if (!facts.Allowed) return false;
  // A rebuild asks for every item: the root is read once for all of them.
  TReferentItem* root = rebuilding_ ? rebuildRoot_ : source_.Root();
  if (item == root) return false;
  if (!forList && accept_ != nullptr && !accept_(acceptData_, item, parent)) return false;
  if (!forList && rule_.FlatTree && !rule_.FlatAllLevels && source_.Parent(item) != root) return false;
  const int depth = forList ? rule_.TreeDepth : (rule_.TreeDepth == 1 ? 1 : rule_.TreeDepth - 1);
  if (facts.Level >= 0 && facts.Level >= depth) return false;
  if (rule_.RecycleBin) return true;
  return forList ? !Deleted(facts, item, parent) : !facts.Deleted;
}

void TvqClassTree::RegisterChildren(TReferentItem* item) {
  // Iterative, so a deep hierarchy does not exhaust the stack; an item met
  // twice keeps its first parent.
  std::vector<TReferentItem*> pending{item};
  std::vector<TReferentItem*> children;
  while (!pending.empty()) {
    TReferentItem* group = pending.back();
    pending.pop_back();
    children.clear();
    source_.Children(group, children);
    for (TReferentItem* child : children) {
      if (!IsItemListed(child, group, false)) continue;
      bool inserted = false;
      TEntry& entry = registry_.Insert(child, inserted);
      if (!inserted) continue;
      entry.Parent = group;
      pending.push_back(child);
    }
  }
}

void TvqClassTree::ForgetNodes(TNode* node) {
  for (auto& child : node->Children) ForgetNodes(child.get());
  if (node->Item != nullptr) {
    TEntry* entry = registry_.Find(node->Item);
    if (entry != nullptr && entry->Node == node) entry->Node = nullptr;
  }
  --nodeCount_;
}

TvqClassTree::TNode* TvqClassTree::AddTreeNode(TNode* parent, TReferentItem* item, TReferentItem* parentItem) {
  auto node = std::make_unique<TNode>();
  node->Item = item;
  node->Parent = parent;
  TNode* made = node.get();
  (parent != nullptr ? parent->Children : top_).push_back(std::move(node));
  ++nodeCount_;
  if (item != nullptr) {
    bool inserted = false;
    registry_.Insert(item, inserted) = TEntry{parentItem, made};
  }
  FillTreeNode(made);
  return made;
}

bool TvqClassTree::AnyListedChild(TReferentItem* item) {
  std::vector<TReferentItem*> children;
  source_.Children(item, children);
  for (TReferentItem* child : children)
    if (IsItemListed(child, item, false)) return true;
  return false;
}

void TvqClassTree::FillTreeNode(TNode* node) {
  if (node == nullptr) return;
  if (!rebuilding_) ++generation_;  // a shown text may change
  TReferentItem* item = node->Item;
  if (!rootText_.empty() && IsRootNode(node))
    node->Text = rootText_;
  else if (item == nullptr)
    node->Text = Translate(rule_.FlatTree ? "Others" : "All");
  else
    node->Text = source_.Caption(item);
  node->HasChildren = AnyListedChild(item != nullptr ? item : source_.Root());
  if (!rebuilding_)
    for (auto& child : node->Children) FillTreeNode(child.get());
}

void TvqClassTree::drawTreeItems() {
  ++generation_;
  rebuilding_ = true;
  for (auto& node : top_) ForgetNodes(node.get());
  top_.clear();
  registry_.Clear();
  selected_.clear();
  nodeCount_ = 0;
  TReferentItem* root = source_.Root();
  rebuildRoot_ = root;
  TNode* rootNode = showRoot_ ? AddTreeNode(nullptr, root, nullptr) : nullptr;
  rootDrawn_ = rootNode != nullptr;
  if (rule_.FlatTree) {
    std::vector<TReferentItem*> items;
    source_.ClassifierItems(items);
    for (TReferentItem* item : items) {
      TReferentItem* parent = source_.Parent(item);
      if (registry_.Find(item) == nullptr && IsItemListed(item, parent, false)) AddTreeNode(nullptr, item, parent);
    }
  } else {
    if (root != nullptr) {
      bool inserted = false;
      registry_.Insert(root, inserted) = TEntry{nullptr, rootNode};
    }
    RegisterChildren(root);
    if (rootNode != nullptr) {
      Expand(rootNode);
    } else {
      std::vector<TReferentItem*> children;
      source_.Children(root, children);
      for (TReferentItem* child : children)
        if (NodeOf(child) == nullptr && IsItemListed(child, root, false)) AddTreeNode(nullptr, child, root);
    }
  }
  rebuilding_ = false;
  SortNodes(top_, true);
}

void TvqClassTree::Expand(TNode* node) {
  if (node == nullptr || node->ChildrenMade) return;
  node->ChildrenMade = true;
  TReferentItem* item = node->Item != nullptr ? node->Item : source_.Root();
  std::vector<TReferentItem*> children;
  source_.Children(item, children);
  for (TReferentItem* child : children) {
    if (!IsItemListed(child, item, false)) continue;
    TEntry* entry = registry_.Find(child);
    if (entry != nullptr && entry->Node != nullptr) continue;
    AddTreeNode(node, child, item);
  }
  SortNodes(node->Children, false);
}

TvqClassTree::TNode* TvqClassTree::NodeOf(TReferentItem* item) const {
  TEntry* entry = const_cast<TRegistry&>(registry_).Find(item);
  return entry == nullptr ? nullptr : entry->Node;
}

TvqClassTree::TNode* TvqClassTree::FindTreeNode(TReferentItem* item) {
  // Walk up to the nearest ancestor with a node, then expand down again.
  std::vector<TReferentItem*> path;
  TReferentItem* at = item;
  for (;;) {
    TEntry* entry = registry_.Find(at);
    if (entry == nullptr) return nullptr;
    if (entry->Node != nullptr) break;
    path.push_back(at);
    at = entry->Parent;
    if (at == nullptr || path.size() > registry_.Size()) return nullptr;
  }
  TNode* node = NodeOf(at);
  while (!path.empty()) {
    Expand(node);
    node = NodeOf(path.back());
    if (node == nullptr) return nullptr;
    path.pop_back();
  }
  return node;
}

void TvqClassTree::UpdateTreeNode(TReferentItem* item) {
  if (item == nullptr) return;
  ++generation_;
  TReferentItem* parent = source_.Parent(item);
  if (TNode* own = NodeOf(item)) {
    FillTreeNode(own);
  } else if (rule_.FlatTree) {
    if (IsItemListed(item, parent, false)) AddTreeNode(nullptr, item, parent);
  } else {
    TReferentItem* root = source_.Root();
    TReferentItem* holder = parent != nullptr ? parent : root;
    if (!IsItemListed(item, holder, false)) return;
    if (registry_.Find(holder) == nullptr) return;  // its group is not in the tree
    bool inserted = false;
    registry_.Insert(item, inserted).Parent = holder;
    RegisterChildren(item);
    TNode* holderNode = NodeOf(holder);
    const bool topLevel = holder == root && holderNode == nullptr;
    if (topLevel) {
      AddTreeNode(nullptr, item, root);
      SortNodes(top_, false);
    } else if (holderNode != nullptr) {
      if (holderNode->ChildrenMade) {
        AddTreeNode(holderNode, item, holder);
        SortNodes(holderNode->Children, false);
      } else {
        holderNode->HasChildren = true;  // children come on demand
      }
    }
  }
}

void TvqClassTree::RemoveTreeNode(TNode* node) {
  if (node == nullptr) return;
  ++generation_;
  TReferentItem* item = node->Item;
  TNode* parent = node->Parent;
  ForgetNodes(node);
  auto& siblings = parent != nullptr ? parent->Children : top_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; }),
                 siblings.end());
  selected_.erase(std::remove(selected_.begin(), selected_.end(), item), selected_.end());
  if (parent != nullptr) {
    TReferentItem* holder = parent->Item != nullptr ? parent->Item : source_.Root();
    parent->HasChildren = AnyListedChild(holder);
  }
}

void TvqClassTree::SortNodes(std::vector<std::unique_ptr<TNode>>& nodes, bool deep) {
  if (NodeOrder != nullptr) {
    std::stable_sort(nodes.begin(), nodes.end(), [this](const auto& a, const auto& b) { return NodeOrder(*a, *b); });
  } else if (SequenceOrdered()) {
    std::stable_sort(nodes.begin(), nodes.end(), [this](const auto& a, const auto& b) {
      if (a->Item == nullptr || b->Item == nullptr) return a->Item == nullptr && b->Item != nullptr;
      return SequenceKey(a->Item) < SequenceKey(b->Item);
    });
  } else if (style_ != asCustom && style_ != asNone) {
    std::stable_sort(nodes.begin(), nodes.end(), [this](const auto& a, const auto& b) {
      if (a->Item == nullptr || b->Item == nullptr) return a->Item == nullptr && b->Item != nullptr;
      return CompareByArrangeStyle(source_, a->Item, b->Item, style_) < 0;
    });
  }
  if (deep)
    for (auto& node : nodes) SortNodes(node->Children, true);
}

void TvqClassTree::Resort() {
  SortNodes(top_, true);
  // A view of the nodes shows them again in their new order.
  ++generation_;
}

void TvqClassTree::SetArrangeStyle(TvqArrangeStyle style) {
  if (style == style_) return;
  style_ = style;
  SortNodes(top_, true);
}

std::vector<TReferentItem*> TvqClassTree::VisibleOrder() const {
  std::vector<TReferentItem*> out;
  std::vector<const TNode*> stack;
  for (auto it = top_.rbegin(); it != top_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const TNode* node = stack.back();
    stack.pop_back();
    out.push_back(node->Item);
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

bool TvqClassTree::SelectGroups(const std::vector<TReferentItem*>& groups) {
  for (TReferentItem* group : groups)
    if (group != nullptr && FindTreeNode(group) == nullptr) return false;
  selected_ = groups;
  return true;
}

void TTreeChangeDelay::Request(bool fromKeyboard, bool ctrl) {
  waiting_ = true;
  start_ = GetTickCount();
  delay_ = TvqClassTree::ChangeDelay(fromKeyboard, ctrl);
}

bool TTreeChangeDelay::Due() {
  if (!waiting_ || TickCountDiff(start_, GetTickCount()) < delay_) return false;
  waiting_ = false;
  return true;
}

}  // namespace vq

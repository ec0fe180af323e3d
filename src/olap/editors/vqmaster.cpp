#include "olap/editors/vqmaster.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr int kSplitMargin = 15;

// Node blocks grow from the first to the largest size.
constexpr size_t kFirstNodeBlock = 32;
constexpr size_t kLargestNodeBlock = 1024;

void CollectAll(TMDNode* node, std::vector<TMDNode*>& out) {
  out.push_back(node);
  for (int i = 0; i < node->Count(); ++i) CollectAll(node->Child(i), out);
}

TMDNode* FindText(TMDNode* node, const std::string& text) {
  if (node->Text == text) return node;
  for (int i = 0; i < node->Count(); ++i)
    if (TMDNode* found = FindText(node->Child(i), text)) return found;
  return nullptr;
}

}  // namespace

TMDNode* TMDNodeList::at(size_t index) const {
  if (index >= size()) throw std::out_of_range("TMDNodeList::at");
  return begin()[index];
}

void TMDNodeList::insert(TMDNode* const* place, TMDNode* node) {
  const size_t index = size_t(place - begin());
  if (size() == 0) {
    one_ = node;
    return;
  }
  if (many_.empty()) {
    many_.push_back(one_);
    one_ = nullptr;
  }
  many_.insert(many_.begin() + ptrdiff_t(index), node);
}

int TMDNode::Level() const {
  int level = 0;
  for (const TMDNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

int TMDNode::Index() const {
  if (parent_ == nullptr) return -1;
  for (int i = 0; i < parent_->Count(); ++i)
    if (parent_->Child(i) == this) return i;
  return -1;
}

TvqMasterDetail::TvqMasterDetail() { SetSplit(width_ / 2); }

TvqMasterDetail::~TvqMasterDetail() {
  std::allocator<TMDNode> allocator;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const auto [nodes, room] = blocks_[b];
    std::destroy_n(nodes, b + 1 == blocks_.size() ? blockUsed_ : room);
    allocator.deallocate(nodes, room);
  }
}

void TvqMasterDetail::Changed() {
  if (OnChanged) OnChanged();
}

TMDNode* TvqMasterDetail::NewNode(TMDNode* parent, std::string_view text, void* data) {
  TMDNode* node;
  if (!free_.empty()) {
    node = free_.back();
    free_.pop_back();
  } else {
    if (blocks_.empty() || blockUsed_ == blocks_.back().second) {
      const size_t room = blocks_.empty() ? kFirstNodeBlock : std::min(blocks_.back().second * 2, kLargestNodeBlock);
      blocks_.reserve(blocks_.size() + 1);
      // Room for every node on the free list, so releasing never allocates.
      free_.reserve(madeNodes_ + room);
      blocks_.emplace_back(std::allocator<TMDNode>().allocate(room), room);
      blockUsed_ = 0;
    }
    // Default-initialised: the members' initialisers are all a node needs.
    node = ::new (static_cast<void*>(blocks_.back().first + blockUsed_)) TMDNode;
    ++blockUsed_;
    ++madeNodes_;
  }
  // A recycled node keeps its text's buffer.
  node->Text.assign(text);
  node->Data = data;
  node->parent_ = parent;
  return node;
}

void TvqMasterDetail::Release(TNodes& list, std::vector<void*>* collected) {
  for (TMDNode* node : list) {
    if (collected && node->Data) collected->push_back(node->Data);
    Release(node->children_, collected);
    node->Data = nullptr;
    node->StateIndex = msNone;
    node->Expanded = false;
    node->parent_ = nullptr;
    free_.push_back(node);
  }
  list.clear();
}

TMDNode* TvqMasterDetail::Append(TNodes& list, TMDNode* parent, std::string_view text, void* data) {
  TMDNode* node = NewNode(parent, text, data);
  (parent ? parent->children_ : list).push_back(node);
  return node;
}

void TvqMasterDetail::Sort(TNodes& list, const TCompare& compare) {
  std::stable_sort(list.begin(), list.end(), [&](const TMDNode* a, const TMDNode* b) {
    return compare ? compare(*a, *b) < 0 : a->Text < b->Text;
  });
  for (TMDNode* node : list) Sort(node->children_, compare);
}

TMDNode* TvqMasterDetail::AddMaster(TMDNode* parent, std::string_view text, void* data) {
  TMDNode* added = NewNode(parent, text, data);
  TNodes& siblings = parent ? parent->children_ : masters_;
  siblings.push_back(added);
  // The state may rename the node (the owner's captions), so it takes its
  // place after. The tree is kept sorted: the node goes after every sibling
  // that does not sort behind it, the end tried first as siblings mostly
  // come in order.
  UpdateMasterState(added, 0);
  auto before = [&](const TMDNode* a, const TMDNode* b) {
    return OnMasterCompare ? OnMasterCompare(*a, *b) < 0 : a->Text < b->Text;
  };
  TMDNode** last = siblings.end() - 1;
  if (last != siblings.begin() && before(added, *(last - 1)))
    std::rotate(std::upper_bound(siblings.begin(), last, added, before), last, siblings.end());
  Changed();
  return added;
}

TMDNode* TvqMasterDetail::AddStub(TMDNode* parent) {
  TMDNode* node = Append(masters_, parent, kStubNodeText, nullptr);
  Changed();
  return node;
}

bool TvqMasterDetail::IsStubbed(const TMDNode* node) const {
  if (node == nullptr) return false;
  const TMDNode* root = node;
  while (root->Parent()) root = root->Parent();
  const bool inMasters = std::find(masters_.begin(), masters_.end(), root) != masters_.end();
  return inMasters && node->Count() == 1 && node->Child(0)->Text == kStubNodeText;
}

bool TvqMasterDetail::RemoveStub(TMDNode* node) {
  const bool stubbed = IsStubbed(node);
  if (stubbed) {
    if (selectedMaster_ == node->Child(0)) selectedMaster_ = nullptr;
    Release(node->children_);
    Changed();
  }
  return stubbed;
}

void TvqMasterDetail::ClearMasters(bool freeData) {
  std::vector<void*> data;
  if (freeData) data.reserve(madeNodes_ - free_.size());
  Release(masters_, freeData ? &data : nullptr);
  selectedMaster_ = nullptr;
  MasterChanged();
  if (OnFreeData)
    for (void* d : data) OnFreeData(d);
}

TMDNode* TvqMasterDetail::FindMaster(const std::string& text) const {
  for (TMDNode* root : masters_)
    if (TMDNode* found = FindText(root, text)) return found;
  return nullptr;
}

void TvqMasterDetail::ExpandMaster(TMDNode* node) {
  if (node == nullptr) return;
  bool allow = true;
  if (OnMasterExpanding) OnMasterExpanding(node, allow);
  if (!allow) return;
  node->Expanded = true;
  Changed();
}

void TvqMasterDetail::SelectMaster(TMDNode* node) {
  selectedMaster_ = node;
  MasterChanged();
}

void TvqMasterDetail::RefreshDetails() {
  refreshing_ = true;
  ScopeExit done([this] { refreshing_ = false; });
  MasterChanged();
}

void TvqMasterDetail::MasterChanged() {
  ScopeExit shown([this] { Changed(); });
  selectedDetail_ = nullptr;
  pressedDetail_ = nullptr;
  Release(details_);
  if (selectedMaster_ == nullptr) return;
  if (OnFillDetails)
    OnFillDetails(selectedMaster_, [this](const std::string& group, const std::string& caption, void* data,
                                          bool checked) { AddDetail(group, caption, data, checked); });
  if (OnMasterChange) OnMasterChange(selectedMaster_);
  Sort(details_, OnDetailCompare);
  UpdateMasterState(selectedMaster_, usUpwards);
}

void TvqMasterDetail::AddDetail(const std::string& group, const std::string& caption, void* data, bool checked) {
  TMDNode* groupNode = nullptr;
  if (useGroups_) {
    const std::string name = group.empty() ? OtherGroup : group;
    for (TMDNode* node : details_)
      if (node->Text == name) {
        groupNode = node;
        break;
      }
    if (groupNode == nullptr) groupNode = Append(details_, nullptr, name, nullptr);
  }
  TMDNode* node = Append(details_, groupNode, caption, data);
  if (OnDetailSubProp) {
    subPropParent_ = node;
    ScopeExit done([this] { subPropParent_ = nullptr; });
    OnDetailSubProp(data, [this](const std::string& subCaption, void* subData, bool subChecked) {
      TMDNode* sub = Append(details_, subPropParent_, subCaption, subData);
      sub->StateIndex = subChecked ? msDetailChecked : msDetailEmpty;
    });
  }
  if (node->Count() == 0) node->StateIndex = checked ? msDetailChecked : msDetailEmpty;
  if (groupNode) groupNode->Expanded = true;
}

int TvqMasterDetail::DetailCount() const {
  std::vector<TMDNode*> all;
  for (TMDNode* root : details_) CollectAll(root, all);
  return int(all.size());
}

TMDNode* TvqMasterDetail::DetailNodes(int index) const {
  std::vector<TMDNode*> all;
  for (TMDNode* root : details_) CollectAll(root, all);
  return all.at(size_t(index));
}

void* TvqMasterDetail::SelectedDetailData() const {
  if (refreshing_ || selectedDetail_ == nullptr) return nullptr;
  return selectedDetail_->Data;
}

void TvqMasterDetail::SetDetailChecked(TMDNode* node, bool checked) {
  if (node == nullptr) return;
  node->StateIndex = checked ? msDetailChecked : msDetailEmpty;
  Changed();
}

void TvqMasterDetail::SetSelectedDetailText(const std::string& text) {
  if (selectedDetail_ == nullptr) return;
  selectedDetail_->Text = text;
  Changed();
}

void TvqMasterDetail::DetailMouseDown(TMDNode* node, TMDHit hit, bool leftButton) {
  pressedDetail_ = node;
  if (leftButton && node && node != selectedDetail_) {
    pressedDetail_ = nullptr;
    selectedDetail_ = node;
    Changed();
    return;
  }
  if (pressedDetail_ == nullptr) return;
  selectedDetail_ = pressedDetail_;
  pressedHit_ = hit;
  if (leftButton && hit == TMDHit::StateIcon) ToggleDetail(pressedDetail_);
}

void TvqMasterDetail::DetailDoubleClick() {
  if (pressedDetail_ && pressedHit_ == TMDHit::Label) ToggleDetail(pressedDetail_);
}

void TvqMasterDetail::DetailSpace() { ToggleDetail(selectedDetail_); }

void TvqMasterDetail::ToggleDetail(TMDNode* node) {
  if (!CheckDetails || node == nullptr || node->Count() > 0) return;
  const TMDNode* root = node;
  while (root->Parent()) root = root->Parent();
  if (std::find(details_.begin(), details_.end(), root) == details_.end()) return;
  const bool newChecked = node->StateIndex != msDetailChecked;
  bool allow = true;
  if (OnChangeDetailState) OnChangeDetailState(node, newChecked, allow);
  if (!allow) return;
  node->StateIndex = newChecked ? msDetailChecked : msDetailEmpty;
  UpdateGroupState(node->Parent());
  UpdateMasterState(selectedMaster_, usUpwards | usChildren);
  Changed();
}

void TvqMasterDetail::UpdateGroupState(TMDNode* node) {
  for (; node; node = node->Parent()) {
    bool any = false;
    for (int i = 0; i < node->Count() && !any; ++i) {
      const int state = node->Child(i)->StateIndex;
      any = state == msGroupChecked || state == msDetailChecked;
    }
    node->StateIndex = any ? msGroupChecked : msGroupEmpty;
  }
}

void TvqMasterDetail::UpdateMasterState(TMDNode* node, uint8_t flags) {
  for (; node; node = (flags & usUpwards) ? node->Parent() : nullptr) {
    auto compute = [this](TMDNode* n) {
      if (!OnMasterState) {
        n->StateIndex = msNone;
        return;
      }
      bool checked = false;
      OnMasterState(n, checked);
      n->StateIndex = checked ? msMasterChecked : msMasterEmpty;
    };
    compute(node);
    if (flags & usChildren)
      for (int i = 0; i < node->Count(); ++i) compute(node->Child(i));
  }
}

void TvqMasterDetail::UpdateAllMasterStates() {
  std::vector<TMDNode*> all;
  for (TMDNode* root : masters_) CollectAll(root, all);
  for (TMDNode* node : all) UpdateMasterState(node, 0);
  // New states may have renamed nodes; the tree stays sorted by what it shows.
  Sort(masters_, OnMasterCompare);
  Changed();
}

void TvqMasterDetail::SetUseGroups(bool value) {
  if (useGroups_ == value) return;
  useGroups_ = value;
  MasterChanged();
}

void TvqMasterDetail::SetSplit(int x) {
  if (x == split_) return;
  if (x < kSplitMargin) x = kSplitMargin;
  if (width_ - x < kSplitMargin) x = width_ - kSplitMargin;
  split_ = x;
  if (!resizing_) {
    leftShare_ = x;
    rightShare_ = width_ - x;
  }
  Changed();
}

void TvqMasterDetail::Resize(int width) {
  width_ = width;
  resizing_ = true;
  ScopeExit done([this] { resizing_ = false; });
  const int shares = leftShare_ + rightShare_;
  SetSplit(shares == 0 ? width / 2 : width * leftShare_ / shares);
}

void TvqMasterDetail::SetMasterRatio(double value) { SetSplit(int(std::lround(width_ * value))); }

void TvqMasterDetail::MouseDown(int x) {
  if (OnSplitter(x)) dragging_ = true;
}

void TvqMasterDetail::MouseMove(int x) {
  if (dragging_) SetSplit(x);
}

}  // namespace vq

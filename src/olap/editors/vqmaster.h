// The master-detail control of the cube fields editor, without widgets: a
// master tree its owner fills and expands on demand, the details of the
// selected master (optionally grouped) with check states, and the split
// between the two halves. TvqMasterDetailView shows it; tests drive it
// directly. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq {

// State images of both trees.
enum : int {
  msNone = -1,
  msMasterEmpty = 1,
  msMasterChecked = 2,
  msGroupEmpty = 3,
  msGroupChecked = 4,
  msDetailEmpty = 5,
  msDetailChecked = 6,
};

inline constexpr const char* kStubNodeText = "<STUB_NODE>";

class TMDNode;

// The children of a node (or the roots of a tree) in order. One child is
// held in place: most master nodes hold nothing but their stub.
class TMDNodeList {
 public:
  TMDNode** begin() { return many_.empty() ? &one_ : many_.data(); }
  TMDNode** end() { return begin() + size(); }
  TMDNode* const* begin() const { return many_.empty() ? &one_ : many_.data(); }
  TMDNode* const* end() const { return begin() + size(); }
  size_t size() const { return many_.empty() ? size_t(one_ != nullptr) : many_.size(); }
  bool empty() const { return size() == 0; }
  TMDNode* at(size_t index) const;
  void push_back(TMDNode* node) { insert(end(), node); }
  void insert(TMDNode* const* place, TMDNode* node);
  // Keeps the buffer for the next children.
  void clear() {
    one_ = nullptr;
    many_.clear();
  }

 private:
  TMDNode* one_ = nullptr;
  std::vector<TMDNode*> many_;
};

// One node of either tree. The control owns its nodes: a node stays valid
// until it or an ancestor is removed, or its tree is emptied. Data belongs
// to the owner.
class TMDNode {
 public:
  TMDNode* Parent() const { return parent_; }
  int Level() const;
  int Count() const { return int(children_.size()); }
  TMDNode* Child(int index) const { return children_.at(size_t(index)); }
  int Index() const;

  std::string Text;
  void* Data = nullptr;
  int StateIndex = msNone;
  bool Expanded = false;

 private:
  friend class TvqMasterDetail;
  TMDNode* parent_ = nullptr;
  TMDNodeList children_;
};

// Where a press on a detail landed.
enum class TMDHit : uint8_t { Nowhere, StateIcon, Label };

class TvqMasterDetail {
 public:
  using TGetDetailProc =
      std::function<void(const std::string& group, const std::string& caption, void* data, bool checked)>;
  using TDetailSubPropProc = std::function<void(const std::string& caption, void* data, bool checked)>;
  using TCompare = std::function<int(const TMDNode& a, const TMDNode& b)>;

  TvqMasterDetail();
  ~TvqMasterDetail();
  TvqMasterDetail(const TvqMasterDetail&) = delete;
  TvqMasterDetail& operator=(const TvqMasterDetail&) = delete;

  // --- trees
  // A master node under parent (at the top for null); its state is
  // computed, then it takes its place among its siblings in the sorted tree.
  TMDNode* AddMaster(TMDNode* parent, std::string_view text, void* data);
  TMDNode* AddStub(TMDNode* parent);
  // A master node whose only child is the stub.
  bool IsStubbed(const TMDNode* node) const;
  // Deletes the stub when there is one; answers whether there was.
  bool RemoveStub(TMDNode* node);
  // Empties the master tree; with freeData every non-null data goes to
  // OnFreeData once, after the tree is gone.
  void ClearMasters(bool freeData);
  int MasterRootCount() const { return int(masters_.size()); }
  TMDNode* MasterRoot(int index) const { return masters_.at(size_t(index)); }
  // The first master node in index order with exactly that text.
  TMDNode* FindMaster(const std::string& text) const;
  // Expanding asks OnMasterExpanding first (which may fill the node).
  void ExpandMaster(TMDNode* node);
  void CollapseMaster(TMDNode* node) { node->Expanded = false; }

  TMDNode* SelectedMaster() const { return selectedMaster_; }
  // Selects a master node and refills the details.
  void SelectMaster(TMDNode* node);
  // Refills the details of the selected master; meanwhile SelectedDetailData is null.
  void RefreshDetails();

  // Every detail node (groups, details, sub-properties) in index order.
  int DetailCount() const;
  TMDNode* DetailNodes(int index) const;
  int DetailRootCount() const { return int(details_.size()); }
  TMDNode* DetailRoot(int index) const { return details_.at(size_t(index)); }
  TMDNode* SelectedDetail() const { return selectedDetail_; }
  void SelectDetail(TMDNode* node) { selectedDetail_ = node; }
  void* SelectedDetailData() const;
  void SetDetailChecked(TMDNode* node, bool checked);
  void SetSelectedDetailText(const std::string& text);

  // --- input on the detail tree
  // A left press on an unselected node only selects it; on a selected
  // node's state icon it toggles.
  void DetailMouseDown(TMDNode* node, TMDHit hit, bool leftButton);
  // Toggles the remembered node when the last press hit its label.
  void DetailDoubleClick();
  // Space: toggles the selected detail.
  void DetailSpace();
  // Flips a childless detail's check, when OnChangeDetailState allows it.
  void ToggleDetail(TMDNode* node);

  // --- states
  void UpdateGroupState(TMDNode* node);
  enum : uint8_t { usChildren = 1, usUpwards = 2 };
  void UpdateMasterState(TMDNode* node, uint8_t flags);
  // Recomputes every master's state, then re-sorts the master tree.
  void UpdateAllMasterStates();

  // --- split
  int Width() const { return width_; }
  int Split() const { return split_; }
  // At least 15 from both edges, the left edge winning on a narrow control.
  void SetSplit(int x);
  // Keeps the left share of the width.
  void Resize(int width);
  double GetMasterRatio() const { return width_ == 0 ? 0.0 : double(split_) / width_; }
  void SetMasterRatio(double value);
  // The splitter strip is split-1 .. split (inclusive) over the whole height.
  bool OnSplitter(int x) const { return x >= split_ - 1 && x < split_ + 1; }
  void MouseDown(int x);
  void MouseMove(int x);
  void MouseUp() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

  // --- properties
  bool ShowCaptions = true;
  std::string CaptionMaster;
  std::string CaptionDetail;
  bool CheckDetails = false;
  bool GetUseGroups() const { return useGroups_; }
  // Refills the details.
  void SetUseGroups(bool value);
  std::string OtherGroup = "Other";

  // --- events
  std::function<void(TMDNode* master, const TGetDetailProc& addDetail)> OnFillDetails;
  std::function<void(TMDNode* master)> OnMasterChange;
  std::function<void(TMDNode* node, bool newChecked, bool& allowChange)> OnChangeDetailState;
  std::function<void(TMDNode* master, bool& checked)> OnMasterState;
  std::function<void(void* data, const TDetailSubPropProc& addSubProp)> OnDetailSubProp;
  std::function<void(TMDNode* node, bool& allowExpansion)> OnMasterExpanding;
  std::function<void(void* data)> OnFreeData;
  TCompare OnMasterCompare;
  TCompare OnDetailCompare;
  // After any change a view must show.
  std::function<void()> OnChanged;

 private:
  using TNodes = TMDNodeList;
  TMDNode* NewNode(TMDNode* parent, std::string_view text, void* data);
  // Returns the nodes of the list and their subtrees to the free list
  // (handing each non-null data to collected when given) and empties it.
  void Release(TNodes& list, std::vector<void*>* collected = nullptr);
  TMDNode* Append(TNodes& list, TMDNode* parent, std::string_view text, void* data);
  void Sort(TNodes& list, const TCompare& compare);
  void MasterChanged();
  void AddDetail(const std::string& group, const std::string& caption, void* data, bool checked);
  void Changed();

  // Nodes are made in blocks and recycled: a tree that is emptied and
  // filled again (every expansion of the editor's structure, every change
  // of the selected master) reuses the nodes with their text and child
  // buffers instead of allocating and freeing each one.
  // (storage, room): a block's nodes are made as they are first needed.
  std::vector<std::pair<TMDNode*, size_t>> blocks_;
  size_t blockUsed_ = 0;
  size_t madeNodes_ = 0;
  std::vector<TMDNode*> free_;
  TNodes masters_;
  TNodes details_;
  TMDNode* selectedMaster_ = nullptr;
  TMDNode* selectedDetail_ = nullptr;
  TMDNode* pressedDetail_ = nullptr;
  TMDHit pressedHit_ = TMDHit::Nowhere;
  TMDNode* subPropParent_ = nullptr;
  bool useGroups_ = false;
  bool refreshing_ = false;
  bool dragging_ = false;
  bool resizing_ = false;
  int width_ = 185;
  int split_ = 0;
  int leftShare_ = 0;
  int rightShare_ = 0;
};

}  // namespace vq

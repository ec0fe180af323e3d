#include "refedit/transfer/drops.h"

#include "core/text/localize.h"
#include "rtl/clock.h"
#include "rtl/format.h"

namespace vq {
namespace {

constexpr uint8_t kDropSameLevelLock = 0x04;
constexpr uint8_t kDropChildrenLock = 0x08;
constexpr uint8_t kDropNoCutLock = 0x20;

bool PriorityDrop(const TDropFacts& f) {
  return f.TabHasCollection && f.TabAllowAdd && f.ArrangeAuto && f.PriorityCollection && f.Dragged == 1 &&
         f.PriorityPair && !(f.DefaultsFixed && f.DefaultInvolved);
}

bool NewItemDrop(const TDropFacts& f) {
  if (!f.TabHasCollection || !f.TabAllowAdd || !f.HasTargetGroup) return false;
  if (f.TargetIsRoot || (f.TargetGroupLocks & kDropChildrenLock) != 0 || !f.LinkTab) return false;
  if (f.RefusesOwnClass && f.FirstOfOwnClass) return false;
  return f.AnyForTab;
}

bool MoveIntoGroup(const TDropFacts& f) {
  if (!f.MoveIntoGroup || (f.TargetGroupLocks & kDropChildrenLock) != 0) return false;
  if (f.TargetIsRoot && !f.AllowDropOnRoot) return false;
  bool allWrapping = true;
  bool anyChanges = false;
  for (const TDropMoveItem& item : f.Items) {
    if ((item.Locks & kDropNoCutLock) != 0) return false;
    allWrapping = allWrapping && item.WrappingGroup;
    if (!item.InTabCollection && !allWrapping) return false;
    if (!item.AllowMove) return false;
    if (item.Usable && !f.TargetIsRoot && !f.TargetGroupUsable && !f.ParentLevelInTarget) return false;
    anyChanges = anyChanges || item.ChangesParent;
  }
  return anyChanges;
}

bool MoveOntoGroup(const TDropFacts& f) {
  if (f.FlatTree || !f.TargetInTabCollection || f.TabPriorityCollection || f.TargetDragged) return false;
  if ((f.TargetGroupLocks & kDropSameLevelLock) != 0 || !f.NestingClassifier) return false;
  for (const TDropMoveItem& item : f.Items) {
    if (!item.InClassifier || item.TargetIsSelfOrBelow) return false;
    if ((item.ParentLocks & kDropSameLevelLock) != 0 || (item.Locks & kDropNoCutLock) != 0) return false;
    if (!item.AllowMove) return false;
  }
  return true;
}

bool MoveDrop(const TDropFacts& f) {
  if (!f.TabHasCollection || f.Dragged == 0 || f.Items.empty() || !f.HasTargetGroup) return false;
  if (f.Placement == 1) return MoveIntoGroup(f);
  if (f.Placement == 2) return MoveOntoGroup(f);
  return false;
}

bool LinkDrop(const TDropFacts& f) {
  return f.HasTargetObject && f.Dragged == 1 && f.LinkPropFound && !f.PropHidden && f.PropEditable && !f.PropReadOnly &&
         f.PropShown;
}

}  // namespace

int DropCursor(uint8_t kind) {
  static constexpr int kCursors[6] = {-3001, -3002, -3003, -3004, -3005, -3008};
  return kind < 6 ? kCursors[kind] : kCursors[0];
}

const char* EditorCursorName(int id) {
  static constexpr const char* kNames[8] = {"VQREF_NODRAG",   "VQREF_LINKOBJECT", "VQREF_NEWITEM",   "VQREF_MOVE",
                                            "VQREF_PRIORITY", "VQREF_MOVEKEY",    "VQREF_ASSIGNKEY", "VQREF_FILTER"};
  if (id > -3001 || id < -3008) return "";
  return kNames[-3001 - id];
}

uint8_t ComputeDropKind(const TDropFacts& f) {
  if (!f.HasSource) return dkNone;
  // Only the link-object drop works in the overview.
  if (!f.Overview) {
    if (PriorityDrop(f)) return dkPriority;
    if (NewItemDrop(f)) return dkNewItem;
    if (MoveDrop(f)) return dkMove;
  }
  if (LinkDrop(f)) return dkLinkObject;
  if (!f.Overview && f.AcceptsExternal) return dkExternal;
  return dkNone;
}

bool DropAccepted(const TDropFacts& f) {
  if (f.ReadOnly || f.RecycleBin || f.Dragged == 0) return false;
  return ComputeDropKind(f) != dkNone;
}

std::string MoveQuestion(int count, const std::string& itemCaption, const std::string& targetCaption) {
  if (count == 1)
    return Format(Translate("Are you sure you want to move '%S' to '%S'?"),
                  {TVarRec(itemCaption), TVarRec(targetCaption)});
  return Format(Translate("Are you sure you want to move %D items to '%S'?"),
                {TVarRec(int32_t(count)), TVarRec(targetCaption)});
}

void TDragTimers::TargetGroup(const void* group, bool onTree) {
  // Resting on the same node keeps the running wait.
  if (group == group_ && expandStart_ >= 0) return;
  group_ = group;
  expandStart_ = onTree && group != nullptr ? CurrentClock().NowMs() : -1;
}

const void* TDragTimers::ExpandDue() {
  if (expandStart_ < 0 || CurrentClock().NowMs() - expandStart_ < kExpandMs) return nullptr;
  expandStart_ = -1;
  return group_;
}

void TDragTimers::TabOver(int visibleIndex, const std::vector<bool>& visible, const std::vector<bool>& withCollection,
                          int current, bool moving) {
  if (!moving) {
    tabStart_ = -1;
    tab_ = -1;
    return;
  }
  // The index counts visible tabs only: skip the hidden ones.
  int index = -1;
  for (int i = 0, seen = 0; i < static_cast<int>(visible.size()); ++i) {
    if (!visible[size_t(i)]) continue;
    if (seen++ == visibleIndex) {
      index = i;
      break;
    }
  }
  if (index != tab_) tabStart_ = -1;
  tab_ = index;
  const bool runs =
      index >= 0 && index != current && size_t(index) < withCollection.size() && withCollection[size_t(index)];
  if (!runs)
    tabStart_ = -1;
  else if (tabStart_ < 0)
    tabStart_ = CurrentClock().NowMs();
}

int TDragTimers::TabDue() {
  if (tabStart_ < 0 || CurrentClock().NowMs() - tabStart_ < kTabMs) return -1;
  tabStart_ = -1;
  return tab_;
}

void TDragTimers::Stop() {
  group_ = nullptr;
  expandStart_ = -1;
  tab_ = -1;
  tabStart_ = -1;
}

}  // namespace vq

// What a drop on an editor window's tree, list or grid does, worked out
// from the dragged objects, the spot under the mouse and the tab that would
// receive them: nothing, a link written into the target, new link items, a
// move under another group, a new place in a priority order, or the form's
// own drop. Also the cursor each kind shows, the question before a move,
// and the two drag timers (expanding a tree node, switching tabs) on the
// program's clock. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QCursor;

namespace vq {

enum TDropKind : uint8_t {
  dkNone = 0,
  dkLinkObject = 1,
  dkNewItem = 2,
  dkMove = 3,
  dkPriority = 4,
  dkExternal = 5,
};

// The cursor number of a drop kind (-3001 for none or an unknown kind).
int DropCursor(uint8_t kind);
// The image name of an editor cursor number; empty outside -3008..-3001.
const char* EditorCursorName(int id);
// The editor cursor of a number from its bundled image, made once; the
// standard arrow for a number outside -3008..-3001 (cursors.cpp).
const QCursor& EditorCursor(int id);

// One dragged object as the move test sees it.
struct TDropMoveItem {
  uint8_t Locks = 0;
  // Its current parent's lock flags (for a group: the parent group's).
  uint8_t ParentLocks = 0;
  // Of the tab's collection, or a group of a classifier wrapping it.
  bool InTabCollection = true;
  bool WrappingGroup = false;
  bool Usable = true;
  // Its parent is not the target group and the target does not hold it.
  bool ChangesParent = true;
  // Of the tab's classifier (a group onto a group).
  bool InClassifier = true;
  // The target group is the object or lies below it.
  bool TargetIsSelfOrBelow = false;
  bool AllowMove = true;
};

struct TDropFacts {
  // The drag came from an editor control; the window takes drops at all
  // (not read-only, not the recycle bin, something dragged).
  bool HasSource = true;
  bool ReadOnly = false;
  bool RecycleBin = false;
  bool Overview = false;
  int Dragged = 1;
  bool TabHasCollection = true;
  bool TabAllowAdd = true;

  // --- priority (4)
  bool ArrangeAuto = true;
  bool PriorityCollection = false;
  // The dragged item and the target are present, distinct, both of the tab's collection.
  bool PriorityPair = true;
  bool DefaultsFixed = false;
  bool DefaultInvolved = false;

  // --- new item (2)
  bool HasTargetGroup = true;
  bool TargetIsRoot = false;
  uint8_t TargetGroupLocks = 0;
  bool LinkTab = false;
  bool RefusesOwnClass = false;
  bool FirstOfOwnClass = false;
  // A dragged object is linkable by the tab or of its collection.
  bool AnyForTab = false;

  // --- move (3): placement 1 into a group one level up, 2 a group onto a group of its level
  int Placement = 0;
  bool MoveIntoGroup = true;
  bool AllowDropOnRoot = true;
  bool TargetGroupUsable = true;
  // The items take their parents from a level of the target's classifier.
  bool ParentLevelInTarget = false;
  bool FlatTree = false;
  bool TargetInTabCollection = true;
  bool TabPriorityCollection = false;
  bool TargetDragged = false;
  bool NestingClassifier = true;
  std::vector<TDropMoveItem> Items;

  // --- link object (1)
  bool HasTargetObject = true;
  // A link property of the target's class to the dragged object's collection whose filter takes it.
  bool LinkPropFound = false;
  bool PropHidden = false;
  bool PropEditable = true;
  bool PropReadOnly = false;
  bool PropShown = true;

  // --- the form's own drop (5)
  bool AcceptsExternal = false;
};

// The kind of the drop: priority, new item, move, link object and the
// form's own drop are tried in that order, the first that holds wins.
uint8_t ComputeDropKind(const TDropFacts& f);
// Drag-over: refused in a read-only window, in the recycle bin and with
// nothing dragged; else whether the kind is not none.
bool DropAccepted(const TDropFacts& f);

// The question before a move with the confirm option (0x40): one item by
// its caption, several by their number.
std::string MoveQuestion(int count, const std::string& itemCaption, const std::string& targetCaption);

// The two timers of a drag on the program's clock: a tree node under the
// mouse expands after 1,000 ms (moving to another node starts again), a tab
// under the mouse becomes current after 500 ms.
class TDragTimers {
 public:
  static constexpr int64_t kExpandMs = 1000;
  static constexpr int64_t kTabMs = 500;

  // A drag-over found this target group (null: none), on the tree or not.
  void TargetGroup(const void* group, bool onTree);
  // The group whose node is due for expanding now (once), else null.
  const void* ExpandDue();
  // The mouse rests on tab visibleIndex (counting visible tabs only);
  // visible and withCollection describe every tab. Only a move drag of
  // something switches tabs.
  void TabOver(int visibleIndex, const std::vector<bool>& visible, const std::vector<bool>& withCollection, int current,
               bool moving);
  // The tab (an index over all tabs) due to become current now (once), else -1.
  int TabDue();
  // The drag ended or was cancelled.
  void Stop();
  bool Expanding() const { return expandStart_ >= 0; }
  bool Switching() const { return tabStart_ >= 0; }

 private:
  const void* group_ = nullptr;
  int64_t expandStart_ = -1;
  int tab_ = -1;
  int64_t tabStart_ = -1;
};

}  // namespace vq

// Drags out of an editor window and drops onto its tree or list: the
// window's state turned into the drop facts, the kind they give, and the
// drop carried out (a move under the target group saved at once, new link
// items, a new place in the priority order). The dragged items are the
// program's one drag list, so a drag from one window drops in another.
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "refedit/transfer/drops.h"

namespace vq {

class TReferentItem;
class TfmRefEdit;
struct TRefPropInfo;
struct TvqTab;

// Where the mouse is: on a tree node (its group) or on a list row (its item).
enum class TDropSpot : uint8_t { Tree, List };

struct TDropState {
  TReferentItem* TargetObject = nullptr;
  TReferentItem* TargetGroup = nullptr;
  TvqTab* Tab = nullptr;
  uint8_t Kind = dkNone;
  // A link drop: the target's link property to the dragged item's collection.
  const TRefPropInfo* LinkProp = nullptr;
  // What the drop acts on.
  std::vector<TReferentItem*> Result;
};

class TRefEditDrops {
 public:
  explicit TRefEditDrops(TfmRefEdit& window) : window_(window) {}

  // Starts a drag of items (of the window's tree with fromTree): the
  // pending edits go first (a failed send aborts the drag), then they fill
  // the drag list and the window becomes the drag's source.
  bool StartDrag(const std::vector<TReferentItem*>& items, bool fromTree = false);
  // The drop on target (a node's group, a row's item; null: none) as it
  // would happen now.
  TDropState Compute(TDropSpot spot, TReferentItem* target);
  // Drag-over: the drop is possible here.
  bool Accepts(TDropSpot spot, TReferentItem* target);
  // Carries the drop out; false when nothing was done (no drop, a No to
  // the question, a refused save). A link drop posts the target at once;
  // its failure cancels the target's edit and is shown. copy: the user
  // asked for a copy (the form's own drop reads it from GetDragSource).
  bool Drop(TDropSpot spot, TReferentItem* target, bool copy = false);
  // The drag ended or was cancelled: the drag list and its source empty.
  void EndDrag();

 private:
  TDropFacts Facts(TDropSpot spot, TDropState& state);
  void LinkFacts(TDropFacts& f, TDropState& state);
  bool DropLink(const TDropState& state);
  TfmRefEdit& window_;
};

}  // namespace vq

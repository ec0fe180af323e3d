// The design surface the screen designers share: a headless model over a
// root component's tree. It inserts the pending class at the next click,
// selects, moves and resizes by handles on a 2 x 2 grid, deletes, reorders
// and undoes its steps; each component may be limited to some actions, and
// the owner checks, names and hears of every step through the events below.
// Coordinates are the root's client coordinates. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cashscreen/bcomps.h"

namespace vq {

class TTimer;

// Actions a component may allow (bits).
enum TDesignAction : unsigned {
  daSelect = 1,
  daDelete = 2,
  daInsertInto = 4,
  daMove = 8,
  daResize = 16,
  daShow = 32,
  daEdit = 64,
  daAll = 127,
};

// Stands on the design surface for a timer of the root, which is no control:
// an icon-sized box that is selected, moved and deleted in the timer's stead.
// Its place is the timer's design position; it is not owned, so it is never
// streamed, and it forgets the timer when the timer goes.
class TTimerGlyph : public TVisualComponent {
 public:
  static constexpr std::int32_t kSize = 28;
  explicit TTimerGlyph(TTimer* timer);
  ~TTimerGlyph() override;
  TTimer* ShownTimer() const { return timer_; }
  // Keeps the icon's size and moves the timer's design position along.
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
  void PaintContent() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TTimer* timer_;
};

class TFormDesignSurface {
 public:
  // The grid step of moves and resizes.
  static constexpr std::int32_t kGrid = 2;
  // The side of a selection handle.
  static constexpr std::int32_t kHandleSize = 6;

  explicit TFormDesignSurface(TVisualComponent* root);

  TVisualComponent* Root() const { return root_; }
  // The value on the grid at or below v.
  static std::int32_t Snap(std::int32_t v);

  // Limits a component to the actions of allowed (all by default).
  void SetActionLimits(TComponent* component, unsigned allowed);
  bool Allowed(TComponent* component, TDesignAction action) const;

  // The class the next click inserts; empty for none. A timer goes onto the
  // root wherever the click is, shown by its glyph.
  const std::string& PendingClass() const { return pendingClass_; }
  void SetPendingClass(const std::string& className) { pendingClass_ = className; }

  const std::vector<TVisualComponent*>& Selection() const { return selection_; }
  // The selection as the components it stands for: a timer for its glyph.
  std::vector<TComponent*> SelectedComponents() const;
  // The glyph of a timer of the root, or null.
  TTimerGlyph* GlyphOf(const TComponent* timer) const;
  // Gives every timer the root owns a glyph at its design position and drops
  // the glyphs whose timer went (after the owner loaded another tree).
  void SyncGlyphs();
  void Select(TVisualComponent* component, bool add = false);
  void ClearSelection();
  void SelectAll();

  // The deepest visible component at the point (the root when no child is there).
  TVisualComponent* HitTest(std::int32_t x, std::int32_t y) const;
  // The bounds of the component in root coordinates.
  TScreenRect RootBounds(const TVisualComponent* component) const;
  // The handle (0 top-left, clockwise to 7 left) of the one selected component at the point; -1 for none.
  int HandleAt(std::int32_t x, std::int32_t y) const;
  TScreenRect HandleRect(const TVisualComponent* component, int handle) const;

  void MouseDown(std::int32_t x, std::int32_t y, bool addToSelection = false);
  void MouseMove(std::int32_t x, std::int32_t y);
  void MouseUp(std::int32_t x, std::int32_t y);
  bool Dragging() const { return drag_ != TDrag::None; }

  // Each frees or reorders the selected components that allow it; false when none did.
  bool DeleteSelection();
  bool BringToFront();
  bool SendToBack();
  // Takes back the last step (insert, move, resize, delete, reorder).
  bool CanUndo() const { return !undo_.empty(); }
  bool Undo();
  // Forgets every step (after the owner loads another tree).
  void ClearUndo() { undo_.clear(); }

  // The owner's text of the tree and its way back, for undo (both required
  // for it); moves and resizes keep only the bounds they change.
  std::function<std::string()> Snapshot;
  std::function<void(const std::string&)> Restore;
  // An extra check of each action (the read-only designer allows only selecting).
  std::function<bool(TComponent*, TDesignAction)> OnActionCheck;
  // The name of a component about to be inserted; false cancels the insertion.
  std::function<bool(const std::string& className, std::string& name)> OnInsertName;
  std::function<void(TVisualComponent*)> OnInserted;
  std::function<void(TVisualComponent*)> OnDeleting;
  std::function<void(TVisualComponent*)> OnSizeChanged;
  std::function<void()> OnSelectionChanged;
  // The root area to paint again.
  std::function<void(const TScreenRect&)> OnInvalidate;

 private:
  enum class TDrag { None, Move, Resize };
  void Checkpoint();
  std::vector<std::pair<std::string, TScreenRect>> BoundsOf(const std::vector<TVisualComponent*>& components) const;
  void Insert(std::int32_t x, std::int32_t y);
  void InsertTimer(const std::string& className, std::int32_t x, std::int32_t y);
  void Invalidate(const TScreenRect& r);
  TVisualComponent* HitIn(TVisualComponent* c, std::int32_t x, std::int32_t y) const;

  TVisualComponent* root_;
  std::map<const TComponent*, unsigned> limits_;
  std::string pendingClass_;
  std::vector<TVisualComponent*> selection_;
  // An undo step: the tree's text, or (for moves and resizes) the named components' bounds before.
  struct TUndoStep {
    std::string Text;
    std::vector<std::pair<std::string, TScreenRect>> Bounds;
  };
  std::vector<TUndoStep> undo_;
  std::vector<std::pair<std::string, TScreenRect>> boundsBefore_;
  TDrag drag_ = TDrag::None;
  int handle_ = -1;
  std::int32_t startX_ = 0, startY_ = 0;
  TScreenRect startBounds_;  // in parent coordinates
  std::map<TVisualComponent*, std::pair<std::int32_t, std::int32_t>> dragStart_;
  bool dragChanged_ = false;
};

}  // namespace vq

#include "designers/forms/formdesign.h"

#include <algorithm>

#include "cashscreen/screenio.h"
#include "cashscreen/timer.h"
#include "rtl/object.h"

namespace vq {

namespace {

TScreenRect Union(const TScreenRect& a, const TScreenRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Whether c lies inside (or is) ancestor.
bool Inside(const TVisualComponent* c, const TVisualComponent* ancestor) {
  for (; c; c = c->Parent())
    if (c == ancestor) return true;
  return false;
}

}  // namespace

TTimerGlyph::TTimerGlyph(TTimer* timer) : timer_(timer) {
  TVisualComponent::SetBounds(timer->DesignLeft(), timer->DesignTop(), kSize, kSize);
  timer->FreeNotification(this);
}

TTimerGlyph::~TTimerGlyph() {
  if (timer_) timer_->RemoveFreeNotification(this);
}

void TTimerGlyph::SetBounds(std::int32_t left, std::int32_t top, std::int32_t, std::int32_t) {
  TVisualComponent::SetBounds(left, top, kSize, kSize);
  if (timer_) timer_->SetDesignPosition(left, top);
}

void TTimerGlyph::PaintContent() {
  FillRectClipped(0, 0, kSize, kSize, 0xC0C0C0);
  Draw3DFrame(0, 0, kSize, kSize, 0xFFFFFF, 0x808080);
  // A clock face with its hands at three o'clock.
  DrawBorderRings(6, 6, kSize - 12, kSize - 12, 2, 0x000000);
  FillRectClipped(kSize / 2 - 1, 9, 2, kSize / 2 - 8, 0x000000);
  FillRectClipped(kSize / 2, kSize / 2 - 1, kSize / 2 - 9, 2, 0x000000);
}

void TTimerGlyph::Notification(TComponent* component, TOperation operation) {
  TVisualComponent::Notification(component, operation);
  if (operation == opRemove && component == timer_) timer_ = nullptr;
}

TFormDesignSurface::TFormDesignSurface(TVisualComponent* root) : root_(root) {}

std::int32_t TFormDesignSurface::Snap(std::int32_t v) {
  const std::int32_t r = v % kGrid;
  return r < 0 ? v - r - kGrid : v - r;
}

void TFormDesignSurface::SetActionLimits(TComponent* component, unsigned allowed) { limits_[component] = allowed; }

bool TFormDesignSurface::Allowed(TComponent* component, TDesignAction action) const {
  // A glyph keeps its size and holds nothing.
  if (dynamic_cast<TTimerGlyph*>(component) && (action == daResize || action == daInsertInto)) return false;
  const auto it = limits_.find(component);
  if (it != limits_.end() && (it->second & action) == 0) return false;
  return !OnActionCheck || OnActionCheck(component, action);
}

void TFormDesignSurface::Select(TVisualComponent* component, bool add) {
  if (!component || !Allowed(component, daSelect)) return;
  std::vector<TVisualComponent*> before = selection_;
  if (!add) selection_.clear();
  const auto it = std::find(selection_.begin(), selection_.end(), component);
  if (it == selection_.end())
    selection_.push_back(component);
  else if (add)
    selection_.erase(it);
  if (selection_ == before) return;
  for (TVisualComponent* c : before) Invalidate(RootBounds(c));
  for (TVisualComponent* c : selection_) Invalidate(RootBounds(c));
  if (OnSelectionChanged) OnSelectionChanged();
}

std::vector<TComponent*> TFormDesignSurface::SelectedComponents() const {
  std::vector<TComponent*> components;
  for (TVisualComponent* c : selection_) {
    auto* glyph = dynamic_cast<TTimerGlyph*>(c);
    if (!glyph) {
      components.push_back(c);
    } else if (glyph->ShownTimer()) {
      components.push_back(glyph->ShownTimer());
    }
  }
  return components;
}

TTimerGlyph* TFormDesignSurface::GlyphOf(const TComponent* timer) const {
  if (!timer) return nullptr;
  for (int i = 0; i < root_->ControlCount(); ++i)
    if (auto* glyph = dynamic_cast<TTimerGlyph*>(root_->Controls(i)); glyph && glyph->ShownTimer() == timer)
      return glyph;
  return nullptr;
}

void TFormDesignSurface::SyncGlyphs() {
  std::vector<TTimerGlyph*> orphans;
  for (int i = 0; i < root_->ControlCount(); ++i)
    if (auto* glyph = dynamic_cast<TTimerGlyph*>(root_->Controls(i)); glyph && !glyph->ShownTimer())
      orphans.push_back(glyph);
  for (TTimerGlyph* glyph : orphans) {
    std::erase(selection_, glyph);
    delete glyph;
  }
  for (int i = 0; i < root_->ComponentCount(); ++i)
    if (auto* timer = ObjectAs<TTimer>(root_->Components(i)); timer && !GlyphOf(timer)) {
      auto* glyph = new TTimerGlyph(timer);
      glyph->SetParent(root_);
      glyph->IncludeState(csDesigning);
    }
  Invalidate(RootBounds(root_));
}

void TFormDesignSurface::ClearSelection() {
  if (selection_.empty()) return;
  for (TVisualComponent* c : selection_) Invalidate(RootBounds(c));
  selection_.clear();
  if (OnSelectionChanged) OnSelectionChanged();
}

void TFormDesignSurface::SelectAll() {
  std::vector<TVisualComponent*> all;
  for (int i = 0; i < root_->ControlCount(); ++i)
    if (Allowed(root_->Controls(i), daSelect)) all.push_back(root_->Controls(i));
  if (all == selection_) return;
  selection_ = std::move(all);
  Invalidate(RootBounds(root_));
  if (OnSelectionChanged) OnSelectionChanged();
}

TScreenRect TFormDesignSurface::RootBounds(const TVisualComponent* component) const {
  std::int32_t x = 0, y = 0;
  if (component == root_) return TScreenRect::Bounds(0, 0, root_->Width(), root_->Height());
  for (const TVisualComponent* c = component; c && c != root_; c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  return TScreenRect::Bounds(x, y, component->Width(), component->Height());
}

TVisualComponent* TFormDesignSurface::HitIn(TVisualComponent* c, std::int32_t x, std::int32_t y) const {
  // The last control is on top.
  for (int i = c->ControlCount() - 1; i >= 0; --i) {
    TVisualComponent* child = c->Controls(i);
    if (!child->Visible() || !RootBounds(child).Contains(x, y)) continue;
    return HitIn(child, x, y);
  }
  return c;
}

TVisualComponent* TFormDesignSurface::HitTest(std::int32_t x, std::int32_t y) const { return HitIn(root_, x, y); }

TScreenRect TFormDesignSurface::HandleRect(const TVisualComponent* component, int handle) const {
  const TScreenRect r = RootBounds(component);
  const std::int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  static constexpr int kX[8] = {0, 1, 2, 2, 2, 1, 0, 0};
  static constexpr int kY[8] = {0, 0, 0, 1, 2, 2, 2, 1};
  const std::int32_t xs[3] = {r.Left, cx, r.Right}, ys[3] = {r.Top, cy, r.Bottom};
  const std::int32_t h = kHandleSize / 2;
  return TScreenRect::Bounds(xs[kX[handle]] - h, ys[kY[handle]] - h, kHandleSize, kHandleSize);
}

int TFormDesignSurface::HandleAt(std::int32_t x, std::int32_t y) const {
  if (selection_.size() != 1) return -1;
  for (int handle = 0; handle < 8; ++handle)
    if (HandleRect(selection_.front(), handle).Contains(x, y)) return handle;
  return -1;
}

void TFormDesignSurface::Invalidate(const TScreenRect& r) {
  if (OnInvalidate) {
    // The handles reach half their size beyond the bounds.
    const std::int32_t m = kHandleSize;
    OnInvalidate({r.Left - m, r.Top - m, r.Right + m, r.Bottom + m});
  }
}

void TFormDesignSurface::Checkpoint() {
  if (Snapshot && Restore) undo_.push_back({Snapshot(), {}});
}

std::vector<std::pair<std::string, TScreenRect>> TFormDesignSurface::BoundsOf(
    const std::vector<TVisualComponent*>& components) const {
  std::vector<std::pair<std::string, TScreenRect>> bounds;
  for (TVisualComponent* c : components) {
    // A glyph is found again by its timer's name.
    auto* glyph = dynamic_cast<TTimerGlyph*>(c);
    const TComponent* named = glyph ? static_cast<const TComponent*>(glyph->ShownTimer()) : c;
    // A component without a name can not be found again: the whole text is kept then.
    if (!named || named->Name().empty() || named->Owner() != root_) return {};
    bounds.emplace_back(named->Name(), TScreenRect::Bounds(c->Left(), c->Top(), c->Width(), c->Height()));
  }
  return bounds;
}

void TFormDesignSurface::Insert(std::int32_t x, std::int32_t y) {
  const std::string className = pendingClass_;
  if (IsNonVisualScreenClass(GetClass(className))) {
    InsertTimer(className, x, y);
    return;
  }
  TVisualComponent* container = HitTest(x, y);
  while (container && !container->AcceptsControls()) container = container->Parent();
  TClass cls = GetClass(className);
  if (!container || !cls || !cls->InheritsFrom(TVisualComponent::StaticClass()) || !cls->CanCreateOwned() ||
      !Allowed(container, daInsertInto))
    return;
  std::string name;
  if (OnInsertName && !OnInsertName(className, name)) {
    pendingClass_.clear();
    return;
  }
  Checkpoint();
  auto* c = static_cast<TVisualComponent*>(cls->CreateOwned(root_));
  if (!name.empty()) c->SetName(name);
  const TScreenRect at = RootBounds(container);
  c->SetParent(container);
  c->SetBounds(Snap(x - at.Left), Snap(y - at.Top), c->Width(), c->Height());
  pendingClass_.clear();
  Invalidate(RootBounds(c));
  if (OnInserted) OnInserted(c);
  Select(c);
}

void TFormDesignSurface::InsertTimer(const std::string& className, std::int32_t x, std::int32_t y) {
  if (!Allowed(root_, daInsertInto)) return;
  std::string name;
  if (OnInsertName && !OnInsertName(className, name)) {
    pendingClass_.clear();
    return;
  }
  Checkpoint();
  auto* timer = static_cast<TTimer*>(GetClass(className)->CreateOwned(root_));
  if (!name.empty()) timer->SetName(name);
  if (root_->Designing()) timer->IncludeState(csDesigning);
  timer->SetDesignPosition(Snap(x), Snap(y));
  auto* glyph = new TTimerGlyph(timer);
  glyph->SetParent(root_);
  pendingClass_.clear();
  Invalidate(RootBounds(glyph));
  if (OnInserted) OnInserted(glyph);
  Select(glyph);
}

void TFormDesignSurface::MouseDown(std::int32_t x, std::int32_t y, bool addToSelection) {
  drag_ = TDrag::None;
  if (!pendingClass_.empty()) {
    Insert(x, y);
    return;
  }
  startX_ = x;
  startY_ = y;
  dragChanged_ = false;
  if (const int handle = HandleAt(x, y); handle >= 0 && !addToSelection) {
    TVisualComponent* c = selection_.front();
    if (c != root_ && Allowed(c, daResize)) {
      drag_ = TDrag::Resize;
      handle_ = handle;
      startBounds_ = TScreenRect::Bounds(c->Left(), c->Top(), c->Width(), c->Height());
      boundsBefore_ = BoundsOf({c});
    }
    return;
  }
  TVisualComponent* hit = HitTest(x, y);
  const bool selected = std::find(selection_.begin(), selection_.end(), hit) != selection_.end();
  if (!selected || addToSelection) Select(hit, addToSelection);
  if (addToSelection || hit == root_ || selection_.empty()) return;
  if (std::none_of(selection_.begin(), selection_.end(), [&](TVisualComponent* c) { return Allowed(c, daMove); }))
    return;
  drag_ = TDrag::Move;
  boundsBefore_ = BoundsOf(selection_);
  for (TVisualComponent* c : selection_) dragStart_[c] = {c->Left(), c->Top()};
}

void TFormDesignSurface::MouseMove(std::int32_t x, std::int32_t y) {
  const std::int32_t dx = x - startX_, dy = y - startY_;
  if (drag_ == TDrag::Move) {
    for (TVisualComponent* c : selection_) {
      if (c == root_ || !Allowed(c, daMove)) continue;
      const auto [left, top] = dragStart_[c];
      const std::int32_t nl = Snap(left + dx), nt = Snap(top + dy);
      if (nl == c->Left() && nt == c->Top()) continue;
      const TScreenRect before = RootBounds(c);
      c->SetBounds(nl, nt, c->Width(), c->Height());
      dragChanged_ = true;
      Invalidate(Union(before, RootBounds(c)));
    }
  } else if (drag_ == TDrag::Resize) {
    TVisualComponent* c = selection_.front();
    TScreenRect r = startBounds_;
    static constexpr int kSide[8][4] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0},
                                        {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}};
    const int* side = kSide[handle_];
    if (side[0]) r.Left = std::min(Snap(r.Left + dx), r.Right);
    if (side[1]) r.Top = std::min(Snap(r.Top + dy), r.Bottom);
    if (side[2]) r.Right = std::max(Snap(r.Right + dx), r.Left);
    if (side[3]) r.Bottom = std::max(Snap(r.Bottom + dy), r.Top);
    if (r == TScreenRect::Bounds(c->Left(), c->Top(), c->Width(), c->Height())) return;
    const TScreenRect before = RootBounds(c);
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    dragChanged_ = true;
    Invalidate(Union(before, RootBounds(c)));
  }
}

void TFormDesignSurface::MouseUp(std::int32_t x, std::int32_t y) {
  if (drag_ == TDrag::None) return;
  MouseMove(x, y);
  const TDrag finished = drag_;
  drag_ = TDrag::None;
  dragStart_.clear();
  if (!dragChanged_) return;
  if (!boundsBefore_.empty()) {
    undo_.push_back({{}, std::move(boundsBefore_)});
  } else if (Snapshot && Restore) {
    // Unnamed components: the tree as it is now stands for the step (its bounds are lost).
    undo_.push_back({Snapshot(), {}});
  }
  if (!OnSizeChanged) return;
  if (finished == TDrag::Resize) {
    OnSizeChanged(selection_.front());
  } else {
    for (TVisualComponent* c : std::vector<TVisualComponent*>(selection_)) OnSizeChanged(c);
  }
}

bool TFormDesignSurface::DeleteSelection() {
  std::vector<TVisualComponent*> doomed;
  for (TVisualComponent* c : selection_)
    if (c != root_ && Allowed(c, daDelete)) doomed.push_back(c);
  // A component inside another doomed one goes with it.
  std::erase_if(doomed, [&](TVisualComponent* c) {
    return std::any_of(doomed.begin(), doomed.end(), [&](TVisualComponent* o) { return o != c && Inside(c, o); });
  });
  if (doomed.empty()) return false;
  Checkpoint();
  for (TVisualComponent* c : doomed) {
    Invalidate(RootBounds(c));
    if (OnDeleting) OnDeleting(c);
    // A glyph takes its timer along.
    auto* glyph = dynamic_cast<TTimerGlyph*>(c);
    TTimer* timer = glyph ? glyph->ShownTimer() : nullptr;
    delete c;
    delete timer;
  }
  std::erase_if(selection_, [&](TVisualComponent* c) {
    return std::any_of(doomed.begin(), doomed.end(), [&](TVisualComponent* o) { return Inside(c, o); });
  });
  // Whatever was inside a deleted component is gone as well; the selection above no longer names it.
  if (OnSelectionChanged) OnSelectionChanged();
  return true;
}

bool TFormDesignSurface::BringToFront() {
  std::vector<TVisualComponent*> moving;
  for (TVisualComponent* c : selection_)
    if (c != root_ && c->Parent() && Allowed(c, daMove)) moving.push_back(c);
  if (moving.empty()) return false;
  Checkpoint();
  for (TVisualComponent* c : moving) {
    TVisualComponent* parent = c->Parent();
    c->SetParent(nullptr);
    c->SetParent(parent);
    Invalidate(RootBounds(c));
  }
  return true;
}

bool TFormDesignSurface::SendToBack() {
  std::vector<TVisualComponent*> moving;
  for (TVisualComponent* c : selection_)
    if (c != root_ && c->Parent() && Allowed(c, daMove)) moving.push_back(c);
  if (moving.empty()) return false;
  Checkpoint();
  for (TVisualComponent* c : moving) {
    TVisualComponent* parent = c->Parent();
    // Every sibling behind goes to the front again, in its order: c ends first.
    std::vector<TVisualComponent*> others;
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (parent->Controls(i) != c) others.push_back(parent->Controls(i));
    for (TVisualComponent* o : others) {
      o->SetParent(nullptr);
      o->SetParent(parent);
    }
    Invalidate(RootBounds(parent));
  }
  return true;
}

bool TFormDesignSurface::Undo() {
  if (undo_.empty()) return false;
  TUndoStep step = std::move(undo_.back());
  undo_.pop_back();
  selection_.clear();
  if (!step.Bounds.empty()) {
    for (const auto& [name, r] : step.Bounds) {
      TComponent* named = root_->FindComponent(name);
      auto* c = ObjectAs<TVisualComponent>(named);
      if (!c) c = GlyphOf(named);
      if (c) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
  } else if (Restore) {
    Restore(step.Text);
  }
  Invalidate(RootBounds(root_));
  if (OnSelectionChanged) OnSelectionChanged();
  return true;
}

}  // namespace vq

#include "cashscreen/bcomps.h"

#include <algorithm>
#include <cmath>

#include <QByteArray>
#include <QImage>

#include "core/data/resources.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "ui/stdhooks.h"

namespace vq {

namespace {

struct TModuleState {
  std::string AltCode;
  bool Repainting = false;
  // The message being forwarded at the top of a chain and its forwarder.
  bool Forwarding = false;
  std::uint32_t FwdMsg = 0;
  std::int64_t FwdW = 0, FwdL = 0, FwdResult = 0;
  TVisualComponent* Forwarder = nullptr;
  // An arrow already turned into Up or Tab is not turned again on its way back up.
  bool MovingArrow = false;
  std::uint32_t LastActivity = 0;
};

TModuleState& State() {
  static TModuleState state;
  return state;
}

// Measures text for trees without a host or painter.
TRecordingCanvas& FixedCanvas() {
  static TRecordingCanvas canvas;
  canvas.Calls.clear();
  return canvas;
}

int Channel(TColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

}  // namespace

TColor ResolveColor(std::int32_t colour, std::int32_t def) {
  if (colour == static_cast<std::int32_t>(clNone) && def != static_cast<std::int32_t>(clNone)) colour = def;
  return ColorToRGB(static_cast<TColor>(colour));
}

bool LoadIconFromResource(std::string_view name, QImage& icon) {
  TMemoryStream data;
  if (!LoadResourceToStream(HInstance, RT_RCDATA, name, data)) return false;
  QImage loaded;
  if (!loaded.loadFromData(static_cast<const uchar*>(data.Memory()), static_cast<int>(data.Size()), "ICO"))
    return false;
  icon = std::move(loaded);
  return true;
}

TColor AddToChannels(TColor rgb, int delta) {
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<TColor>(std::clamp(Channel(rgb, shift) + delta, 0, 255)) << shift;
  return out;
}

TColor BlendColors(TColor from, TColor to, int step, int steps) {
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int f = Channel(from, shift), t = Channel(to, shift);
    const int v = f - static_cast<int>(std::lround(static_cast<double>(f - t) * step / steps));
    out |= static_cast<TColor>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

std::int64_t DispatchToActiveControl(TVisualComponent* component, TScreenMessage& message) {
  if (!component) return 0;
  TVisualComponent* root = component;
  while (root->Parent()) root = root->Parent();
  TScreenHost* host = root->Host();
  TVisualComponent* active = host ? host->ActiveControl() : nullptr;
  return (active ? active : root)->Perform(message);
}

std::int64_t SendToActiveControl(TVisualComponent* component, std::uint32_t msg, std::int64_t wParam,
                                 std::int64_t lParam) {
  TScreenMessage m{.Msg = msg, .WParam = wParam, .LParam = lParam};
  return DispatchToActiveControl(component, m);
}

void NoteUserActivity() {
  const std::uint32_t tick = GetTickCount();
  State().LastActivity = tick == 0 ? 0xFFFFFFFFu : tick;
}
std::uint32_t LastActivityTick() { return State().LastActivity; }
bool IsRepainting() { return State().Repainting; }
const std::string& AltCodeBuffer() { return State().AltCode; }
void ClearAltCodeBuffer() { State().AltCode.clear(); }

// --- TVisualComponent

TVisualComponent::TVisualComponent(TComponent* owner) : TComponent(owner) {}

void TVisualComponent::ReleaseDeferred() {
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    auto* c = ObjectAs<TVisualComponent>(Components(i));
    if (c && c->DeferDestruction()) RemoveComponent(c);
  }
  for (size_t i = controls_.size(); i-- > 0;) {
    TVisualComponent* c = controls_[i];
    if (c->DeferDestruction()) {
      if (TScreenHost* host = Host()) host->Forget(c);
      if (c->Owner() && c->Owner() != this) c->Owner()->RemoveComponent(c);
      c->parent_ = nullptr;
      controls_.erase(controls_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TVisualComponent::BeforeDestruction() {
  ReleaseDeferred();
  TComponent::BeforeDestruction();
}

TVisualComponent::~TVisualComponent() {
  ReleaseDeferred();
  if (TScreenHost* host = Host()) host->Forget(this);
  TModuleState& s = State();
  if (s.Forwarder == this) s.Forwarder = nullptr;
  // Child controls go with their parent.
  while (!controls_.empty()) delete controls_.back();
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_->Invalidate();
  }
}

void TVisualComponent::SetParent(TVisualComponent* parent) {
  if (parent == parent_) return;
  if (parent && !parent->acceptsControls_)
    throw EComponentError("Control '" + parent->Name() + "' cannot have children");
  for (TVisualComponent* p = parent; p; p = p->parent_)
    if (p == this) throw EComponentError("A control cannot be its own parent");
  if (parent_) {
    Invalidate();
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->controls_.push_back(this);
    Invalidate();
  }
}

bool TVisualComponent::LoadingOrReading() const {
  return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
}

TScreenHost* TVisualComponent::Host() const {
  const TVisualComponent* c = this;
  while (c->parent_) c = c->parent_;
  return c->host_;
}

void TVisualComponent::Origin(std::int32_t& x, std::int32_t& y) const {
  x = 0;
  y = 0;
  for (const TVisualComponent* c = this; c; c = c->parent_) {
    // The root stands at the host's origin.
    if (!c->parent_) break;
    x += c->left_;
    y += c->top_;
  }
}

bool TVisualComponent::IsVisibleChain() const {
  for (const TVisualComponent* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

TScreenCanvas& TVisualComponent::Canvas() const {
  if (paint_canvas_) return *paint_canvas_;
  if (TScreenHost* host = Host()) return host->MeasureCanvas();
  return FixedCanvas();
}

void TVisualComponent::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

void TVisualComponent::SetVisible(bool value) {
  if (value == visible_) return;
  if (!value) Invalidate();
  visible_ = value;
  if (value) Invalidate();
  if (parent_ == nullptr || parent_->IsVisibleChain()) ShowingChanged();
}

void TVisualComponent::ShowingChanged() { Perform(BCM_SHOWINGCHANGED, visible_ ? 1 : 0); }

void TVisualComponent::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (Host()) {
    const TScreenRect r = GetClientRect();
    InvalidateArea(r.Left, r.Top, r.Width(), r.Height());
  }
}

void TVisualComponent::SetColor(std::int32_t value) {
  if (value == color_) return;
  color_ = value;
  Repaint();
}

bool TVisualComponent::CanFocus(bool ignoreEnabled) const {
  for (const TVisualComponent* c = this; c; c = c->parent_)
    if (!c->visible_ || (!ignoreEnabled && !c->enabled_)) return false;
  return true;
}

TVisualComponent* TVisualComponent::PressAt(std::int32_t, std::int32_t, std::int32_t) { return this; }

void TVisualComponent::Invalidate() {
  TScreenHost* host = Host();
  if (!host || !IsVisibleChain()) return;
  host->InvalidateRect(ToHost(0, 0, width_, height_));
}

void TVisualComponent::Repaint() {
  TModuleState& s = State();
  if (s.Repainting || !Host() || LoadingOrReading()) return;
  RestoreOnExit<bool> guard(s.Repainting, true);
  Invalidate();
  for (TVisualComponent* child : controls_) child->Invalidate();
}

TScreenRect TVisualComponent::ToHost(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const {
  std::int32_t ox, oy;
  Origin(ox, oy);
  return TScreenRect::Bounds(ox + x, oy + y, w, h);
}

void TVisualComponent::PaintVisible(TScreenCanvas& canvas, const TScreenRegion& visible) {
  RestoreOnExit<const TScreenRegion*> rects(visible_rects_, &visible);
  RestoreOnExit<TScreenCanvas*> painter(paint_canvas_, &canvas);
  RestoreOnExit<bool> clip(clipped_, false);
  Paint();
}

// --- drawing helpers

TScreenRect TVisualComponent::Clipped(const TScreenRect& r, const TScreenRect& area) const {
  const TScreenRect piece = r.Intersect(area);
  return clipped_ ? piece.Intersect(clip_) : piece;
}

void TVisualComponent::ClipToClientRect() {
  const TScreenRect c = GetClientRect();
  clip_ = ToHost(c.Left, c.Top, c.Width(), c.Height());
  clipped_ = true;
}

void TVisualComponent::ClipToRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  ClipToClientRect();
  clip_ = clip_.Intersect(ToHost(x, y, w, h));
}

void TVisualComponent::FillRectClipped(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                       std::int32_t colour) {
  if (!visible_rects_ || w <= 0 || h <= 0) return;
  const TColor rgb = ResolveColor(colour);
  const TScreenRect area = ToHost(x, y, w, h);
  for (const TScreenRect& r : *visible_rects_) {
    const TScreenRect piece = Clipped(r, area);
    if (!piece.IsEmpty()) paint_canvas_->FillRect(piece, rgb);
  }
}

void TVisualComponent::FillRectPlain(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     std::int32_t colour) {
  if (w <= 0 || h <= 0) return;
  Canvas().FillRect(ToHost(x, y, w, h), ResolveColor(colour));
}

void TVisualComponent::Draw3DFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t topLeft,
                                   std::int32_t bottomRight) {
  FillRectClipped(x, y, w, 1, topLeft);
  FillRectClipped(x, y, 1, h, topLeft);
  FillRectClipped(x, y + h - 1, w, 1, bottomRight);
  FillRectClipped(x + w - 1, y, 1, h, bottomRight);
}

void TVisualComponent::DrawBorderRings(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int count,
                                       std::int32_t colour) {
  const TColor rgb = ResolveColor(colour);
  for (int i = 0; i < count; ++i) {
    // The i-th ring runs from (x+i, y+i) to (x+w-i, y+h-i), exclusive.
    const TScreenRect ring = ToHost(x + i, y + i, w - 2 * i, h - 2 * i);
    if (!ring.IsEmpty()) Canvas().FrameRect(ring, rgb);
  }
}

void TVisualComponent::DrawTextAligned(const TGFont& font, std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, int horAlign, int verAlign, const std::string& text) {
  const std::string shown = text.empty() ? std::string(" ") : text;
  TScreenCanvas& canvas = Canvas();
  const TScreenSize size = canvas.TextExtent(font, shown);
  std::int32_t tx = x, ty = y;
  if (horAlign == 1) tx = x + (w - size.Width) / 2;
  if (horAlign == 2) tx = x + w - size.Width - 1;
  if (verAlign == 1) ty = y + (h - size.Height) / 2;
  if (verAlign == 2) ty = y + h - size.Height;
  if (!visible_rects_) return;
  const TScreenRect area = ToHost(x, y, w, h);
  std::int32_t ox, oy;
  Origin(ox, oy);
  const TColor rgb = ResolveColor(font.ColorValue());
  for (const TScreenRect& r : *visible_rects_) {
    const TScreenRect piece = Clipped(r, area);
    if (!piece.IsEmpty()) canvas.TextOut(ox + tx, oy + ty, piece, shown, font, rgb);
  }
}

void TVisualComponent::FillGradientClipped(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                           std::int32_t start, std::int32_t end, int kind) {
  if (!visible_rects_ || w <= 0 || h <= 0) return;
  const TColor from = ResolveColor(start), to = ResolveColor(end);
  const TScreenRect area = ToHost(x, y, w, h);
  std::int32_t ox, oy;
  Origin(ox, oy);
  for (const TScreenRect& r : *visible_rects_) {
    const TScreenRect piece = Clipped(r, area);
    if (piece.IsEmpty()) continue;
    // The piece's end colours come from the blend over the whole area.
    const int steps = kind == 1 ? h : w;
    const int a = kind == 1 ? piece.Top - oy - y : piece.Left - ox - x;
    const int b = kind == 1 ? piece.Bottom - oy - y : piece.Right - ox - x;
    const TColor c1 = BlendColors(from, to, a, steps), c2 = BlendColors(from, to, b, steps);
    const std::int32_t px = piece.Left - ox, py = piece.Top - oy;
    FillGradient(px, py, piece.Width(), piece.Height(), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(c2),
                 kind);
  }
}

void TVisualComponent::FillGradient(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t start,
                                    std::int32_t end, int kind) {
  const int n = (kind == 1 ? h : w) - 1;
  if (n < 1) return;
  const TColor from = ResolveColor(start), to = ResolveColor(end);
  std::vector<TColor> stripes(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) stripes[static_cast<size_t>(i)] = BlendColors(from, to, i, n);
  Canvas().FillStripes(ToHost(x, y, w, h), stripes, kind == 1);
}

void TVisualComponent::ShadeWithColor(std::int32_t colour) {
  if (Designing() || !visible_rects_) return;
  const TColor rgb = ResolveColor(colour);
  const TScreenRect client = ToHost(0, 0, width_, height_);
  for (const TScreenRect& r : *visible_rects_) {
    const TScreenRect piece = Clipped(r, client);
    if (!piece.IsEmpty()) paint_canvas_->Checker(piece, rgb);
  }
}

void TVisualComponent::DrawPicture(std::int32_t x, std::int32_t y, tNewReusableBitmap& picture, bool transparent) {
  if (!visible_rects_) return;
  std::int32_t ox, oy;
  Origin(ox, oy);
  const TScreenRect client = ToHost(0, 0, width_, height_);
  for (const TScreenRect& r : *visible_rects_) {
    const TScreenRect piece = r.Intersect(client);
    if (!piece.IsEmpty()) paint_canvas_->DrawPicture(ox + x, oy + y, piece, picture, transparent);
  }
}

void TVisualComponent::InvalidateArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (TScreenHost* host = Host()) host->InvalidateRect(ToHost(x, y, w, h));
}

void TVisualComponent::ScrollClient(std::int32_t dy) {
  if (dy == 0) return;
  const TScreenRect r = GetClientRect();
  InvalidateArea(r.Left, r.Top, r.Width(), r.Height());
}

void TVisualComponent::VisibleRect(int i, TScreenRect& rect) const {
  if (i >= 0 && i < VisibleRectCount()) rect = (*visible_rects_)[static_cast<size_t>(i)];
}

// --- messages

std::int64_t TVisualComponent::Perform(TScreenMessage& message) {
  WndProc(message);
  return message.Result;
}

std::int64_t TVisualComponent::Perform(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam) {
  TScreenMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  return Perform(m);
}

void TVisualComponent::WndProc(TScreenMessage& message) {
  if (message.Msg == CM_LANGUAGECHANGED) {
    LanguageChanged();
    return;
  }
  DefaultHandler(message);
}

void TVisualComponent::DefaultHandler(TScreenMessage& m) {
  const bool routed = (m.Msg >= BCM_FIRST_ROUTED && m.Msg <= BCM_LAST_ROUTED) || m.Msg == CN_KEYDOWN;
  if (!routed) return;
  if (parent_) {
    parent_->WndProc(m);
    return;
  }
  TModuleState& s = State();
  const bool sameAsForwarded =
      s.Forwarding && s.FwdMsg == m.Msg && s.FwdW == m.WParam && s.FwdL == m.LParam && s.FwdResult == m.Result;
  if ((sameAsForwarded && s.Forwarder == this) || m.Result != 0) return;
  RestoreOnExit<bool> forwarding(s.Forwarding, true);
  RestoreOnExit<std::uint32_t> fm(s.FwdMsg, m.Msg);
  RestoreOnExit<std::int64_t> fw(s.FwdW, m.WParam);
  RestoreOnExit<std::int64_t> fl(s.FwdL, m.LParam);
  RestoreOnExit<std::int64_t> fr(s.FwdResult, m.Result);
  RestoreOnExit<TVisualComponent*> forwarder(s.Forwarder, this);
  TScreenHost* host = Host();
  TVisualComponent* active = host ? host->ActiveControl() : nullptr;
  if (m.Msg != BCM_GETFORWARDWINDOW && active) {
    TScreenMessage ask;
    ask.Msg = BCM_GETFORWARDWINDOW;
    ask.Forwarded = &m;
    active->Perform(ask);
    if (ask.Result != 0 && ask.Target) m.Result = ask.Target->Perform(m);
  }
  if (m.Result == 0 && m.Msg == CN_KEYDOWN && !(static_cast<std::uint32_t>(m.LParam) & kKeyDataAlt) && active &&
      !s.MovingArrow) {
    int key = 0;
    if (m.WParam == 37 || m.WParam == 38) key = 38;
    if (m.WParam == 39 || m.WParam == 40) key = 9;
    if (key != 0) {
      TScreenMessage moved;
      moved.Msg = CN_KEYDOWN;
      moved.WParam = key;
      moved.LParam = m.LParam;
      RestoreOnExit<bool> moving(s.MovingArrow, true);
      m.Result = active->Perform(moved);
    }
  }
}

std::int64_t TVisualComponent::KeyDown(int key, std::uint32_t keyData) {
  TScreenMessage m;
  m.Msg = CN_KEYDOWN;
  m.WParam = key;
  m.LParam = keyData;
  return Perform(m);
}

std::int64_t TVisualComponent::SysKeyDown(int key, std::uint32_t keyData) {
  TModuleState& s = State();
  const bool alt = keyData & kKeyDataAlt;
  const bool digit = (key >= 48 && key <= 57) || (key >= 96 && key <= 105);
  if (alt && digit && s.AltCode.size() < 9) {
    s.AltCode += static_cast<char>(key >= 96 ? key - 48 : key);
    return 1;
  }
  // A tenth digit is not collected: it is offered as a key like any other.
  if ((key >= 8 && key <= 13) || (key >= 27 && key <= 135)) return KeyDown(key, keyData);
  return 0;
}

std::int64_t TVisualComponent::KeyUp(int key, std::uint32_t keyData) {
  const bool digit = (key >= 48 && key <= 57) || (key >= 96 && key <= 105);
  if (digit && (keyData & kKeyDataAlt)) return 0;
  TModuleState& s = State();
  if (key == 18 && !s.AltCode.empty()) {
    const std::int64_t number = std::stoll(s.AltCode);
    s.AltCode.clear();
    Perform(BCM_ALTCODE, 0, number);
  }
  return 0;
}

void TVisualComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (TVisualComponent* c : controls_)
    if (c->Owner() == root) proc(c);
  // Components without a place among the controls (a timer) belong to the
  // stored tree only through the root that owns them.
  if (root != this) return;
  for (int i = 0; i < ComponentCount(); ++i)
    if (!ObjectAs<TVisualComponent>(Components(i))) proc(Components(i));
}

// --- the tree

namespace {

TScreenRect HostBounds(const TVisualComponent* c) {
  std::int32_t x, y;
  c->Origin(x, y);
  return TScreenRect::Bounds(x, y, c->Width(), c->Height());
}

void PaintNode(TVisualComponent* c, TScreenCanvas& canvas, const TScreenRegion& inherited) {
  if (!c->Visible()) return;
  TScreenRegion own = IntersectRegion(inherited, HostBounds(c));
  if (own.empty()) return;
  // Children of a component and its later siblings lie in front of it.
  TScreenRegion visible = own;
  for (int i = 0; i < c->ControlCount(); ++i)
    if (c->Controls(i)->Visible()) SubtractRect(visible, HostBounds(c->Controls(i)));
  if (!visible.empty()) c->PaintVisible(canvas, visible);
  for (int i = 0; i < c->ControlCount(); ++i) {
    // Cut to the child first: later siblings elsewhere then cost nothing.
    TScreenRegion childRegion = IntersectRegion(own, HostBounds(c->Controls(i)));
    for (int j = i + 1; j < c->ControlCount() && !childRegion.empty(); ++j)
      if (c->Controls(j)->Visible()) SubtractRect(childRegion, HostBounds(c->Controls(j)));
    PaintNode(c->Controls(i), canvas, childRegion);
  }
}

}  // namespace

void PaintScreenTree(TVisualComponent* root, TScreenCanvas& canvas, const TScreenRegion& region) {
  PaintNode(root, canvas, region);
}

TVisualComponent* ComponentAt(TVisualComponent* root, std::int32_t x, std::int32_t y) {
  if (!root->Visible() || !HostBounds(root).Contains(x, y)) return nullptr;
  for (int i = root->ControlCount() - 1; i >= 0; --i)
    if (TVisualComponent* hit = ComponentAt(root->Controls(i), x, y)) return hit;
  return root->Enabled() ? root : nullptr;
}

TVisualComponent* FindNextTabStop(TVisualComponent* container, TVisualComponent* from) {
  std::vector<TVisualComponent*> stops;
  std::function<void(TVisualComponent*)> collect = [&](TVisualComponent* c) {
    std::vector<TVisualComponent*> kids;
    for (int i = 0; i < c->ControlCount(); ++i) kids.push_back(c->Controls(i));
    std::stable_sort(kids.begin(), kids.end(),
                     [](TVisualComponent* a, TVisualComponent* b) { return a->TabOrder() < b->TabOrder(); });
    for (TVisualComponent* k : kids) {
      if (k->TabStop() && k->CanFocus()) stops.push_back(k);
      if (k->Visible() && k->Enabled()) collect(k);
    }
  };
  collect(container);
  if (stops.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), from);
  if (at == stops.end() || ++at == stops.end()) return stops.front();
  return *at;
}

VQ_BEGIN_CLASS(TVisualComponent)
VQ_END_CLASS

}  // namespace vq

// The root of every owner-drawn cash-screen component. A component is a
// headless TComponent with a small control layer (parent and child controls,
// bounds, visibility, tab order); one screen host (screenhost.h) shows a tree
// of them, hands each its visible rectangles while it paints, and feeds the
// mouse protocol and keys. Component messages (11025 to 11073) bubble up the
// chain of nested components and, at the top, are forwarded to the active
// control. GUI thread only: the module state below is not guarded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cashscreen/canvas.h"
#include "cashscreen/gfonts.h"
#include "rtl/classes.h"

class QImage;

namespace vq {

class TVisualComponent;

VQ_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom);
VQ_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom);
VQ_SET(TAnchors, TAnchorKind);

// Message numbers.
inline constexpr std::uint32_t BCM_FOCUSCHANGED = 11025;
inline constexpr std::uint32_t BCM_CHAR = 11031;
inline constexpr std::uint32_t BCM_ALTCODE = 11034;
inline constexpr std::uint32_t BCM_OPERATION = 11035;
inline constexpr std::uint32_t BCM_SHOWINGCHANGED = 11036;
inline constexpr std::uint32_t BCM_TRADEOBJECT = 11037;
inline constexpr std::uint32_t BCM_GETFORWARDWINDOW = 11041;
inline constexpr std::uint32_t BCM_APPENDNUMBER = 11046;
inline constexpr std::uint32_t BCM_PRESSCENTER = 11052;
inline constexpr std::uint32_t BCM_FIRST_ROUTED = 11026;
inline constexpr std::uint32_t BCM_LAST_ROUTED = 11073;
inline constexpr std::uint32_t CM_LANGUAGECHANGED = 9779;
inline constexpr std::uint32_t CN_KEYDOWN = 48384;
// The class library's deferred free: the receiver frees itself.
inline constexpr std::uint32_t CM_RELEASE = 45089;

// Key data: the repeat count in the low word, bit 29 while Alt is held.
inline constexpr std::uint32_t kKeyDataAlt = 1u << 29;
// Bits the host adds while Shift or Ctrl is held (unused bits of the key data).
inline constexpr std::uint32_t kKeyDataShift = 1u << 28;
inline constexpr std::uint32_t kKeyDataCtrl = 1u << 27;

// A component message. Payloads travel by value: Text and Object carry what
// a pointer parameter would; Forwarded and Target belong to 11041.
struct TScreenMessage {
  std::uint32_t Msg = 0;
  std::int64_t WParam = 0;
  std::int64_t LParam = 0;
  std::int64_t Result = 0;
  std::string Text{};
  TObject* Object = nullptr;
  const TScreenMessage* Forwarded = nullptr;
  TVisualComponent* Target = nullptr;
};

// What a component tree needs of the window that shows it.
class TScreenHost {
 public:
  virtual ~TScreenHost() = default;
  // Schedules a repaint of r (host coordinates).
  virtual void InvalidateRect(const TScreenRect& r) = 0;
  // The control that has the focus, or null.
  virtual TVisualComponent* ActiveControl() const = 0;
  // Moves the focus (exit and enter messages); false when it did not move there.
  virtual bool SetActiveControl(TVisualComponent* control) = 0;
  // Queues a message for the component; delivered from the event loop unless the component goes first.
  virtual void PostMessage(TVisualComponent* target, const TScreenMessage& message) = 0;
  // Timer id of the component fires every ms milliseconds of the kernel clock; starting it again restarts it.
  virtual void StartTimer(TVisualComponent* target, int id, int ms) = 0;
  virtual void StopTimer(TVisualComponent* target, int id) = 0;
  // The component is going: forget it (focus, capture, queue, timers).
  virtual void Forget(TVisualComponent* component) = 0;
  // The canvas that measures text outside painting.
  virtual TScreenCanvas& MeasureCanvas() = 0;
  // Shift and Ctrl as the keyboard holds them now (kKeyDataShift,
  // kKeyDataCtrl), whatever message is being handled; none without a keyboard.
  virtual std::uint32_t HeldModifiers() const { return 0; }
};

// clNone as the int the components keep their colours in.
inline constexpr std::int32_t kNoneColor = static_cast<std::int32_t>(clNone);

// Resolves a colour: clNone takes def (when def is not clNone), then the
// colour-to-RGB conversion (system and scheme colours become RGB).
TColor ResolveColor(std::int32_t colour, std::int32_t def = static_cast<std::int32_t>(clNone));
// Each channel plus delta, saturating at 0 and 255.
TColor AddToChannels(TColor rgb, int delta);
// Mixes two colours at step of steps (the colour blend of gradients).
TColor BlendColors(TColor from, TColor to, int step, int steps);

// The icon in the program's raw-data resource of that name; false (icon
// untouched) when there is none or it is not an icon.
bool LoadIconFromResource(std::string_view name, QImage& icon);

// Delivers message synchronously to the active control of the screen that
// shows component, or to the screen's root (the form) when no control is
// active, and answers its result; 0 when component is null.
std::int64_t DispatchToActiveControl(TVisualComponent* component, TScreenMessage& message);
std::int64_t SendToActiveControl(TVisualComponent* component, std::uint32_t msg, std::int64_t wParam,
                                 std::int64_t lParam);

// Process-wide module state.
void NoteUserActivity();
std::uint32_t LastActivityTick();
bool IsRepainting();
// The Alt-code digits collected so far (emptied by focus changes).
const std::string& AltCodeBuffer();
void ClearAltCodeBuffer();

class TVisualComponent : public TComponent, public IFontOwner {
  VQ_OBJECT(TVisualComponent, TComponent)

 public:
  explicit TVisualComponent(TComponent* owner = nullptr);
  ~TVisualComponent() override;

  // --- control layer
  TVisualComponent* Parent() const { return parent_; }
  // Moves the control into parent's child list (at the end, so in front);
  // raises EComponentError when parent does not accept controls.
  void SetParent(TVisualComponent* parent);
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TVisualComponent* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
  bool AcceptsControls() const { return acceptsControls_; }

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
  void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value) { align_ = value; }
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value) { anchors_ = value; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value) { tabStop_ = value; }
  std::int32_t TabOrder() const { return tabOrder_; }
  void SetTabOrder(std::int32_t value) { tabOrder_ = value; }
  const std::string& Hint() const { return hint_; }
  virtual void SetHint(const std::string& value) { hint_ = value; }
  // The class library's colour (the face colour of panels).
  std::int32_t ColorValue() const { return color_; }
  screen::TColor Color() const { return screen::TColor(color_); }
  void SetColorProp(screen::TColor value) { SetColor(value.Value()); }
  virtual void SetColor(std::int32_t value);
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool LoadingOrReading() const;

  // The host of the tree (set on the root only), or null.
  TScreenHost* Host() const;
  void SetHost(TScreenHost* host) { host_ = host; }
  // The component's top-left in host coordinates.
  void Origin(std::int32_t& x, std::int32_t& y) const;
  // True when it and all its ancestors are visible.
  bool IsVisibleChain() const;
  // The canvas painting or measuring now (the host's, a painter's, or a fixed-glyph one).
  TScreenCanvas& Canvas() const;

  // --- painting (virtual operations in the component's own order)
  virtual void PaintContent() {}
  virtual void PaintFrame() {}
  virtual TVisualComponent* PressAt(std::int32_t x, std::int32_t y, std::int32_t flags);
  virtual void Release(bool commit) {}
  virtual void DoMouseLeave(std::int32_t x, std::int32_t y) {}
  virtual void DoMouseDown(std::int32_t x, std::int32_t y) {}
  virtual void DoMouseMove(std::int32_t x, std::int32_t y) {}
  virtual void DoMouseUp(std::int32_t x, std::int32_t y) { Release(true); }
  virtual void LanguageChanged() {}
  virtual bool IsEmpty() const { return true; }
  // Frame, then content.
  void Paint() {
    PaintFrame();
    PaintContent();
  }
  // Paints with these visible rectangles (host coordinates) on canvas.
  void PaintVisible(TScreenCanvas& canvas, const TScreenRegion& visible);

  // Invalidates the component and its direct child components on the host;
  // nothing while repainting, without a host, or while loading or reading.
  virtual void Repaint();
  // Descendants shrink it by their frames; own coordinates.
  virtual TScreenRect GetClientRect() const { return {0, 0, width_, height_}; }
  std::int32_t GetClientWidth() const { return GetClientRect().Width(); }
  std::int32_t GetClientHeight() const { return GetClientRect().Height(); }

  // --- drawing helpers (own client coordinates; colours resolved with ResolveColor)
  void FillRectClipped(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t colour);
  void FillRectPlain(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t colour);
  void Draw3DFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t topLeft,
                   std::int32_t bottomRight);
  void DrawBorderRings(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int count, std::int32_t colour);
  void DrawTextAligned(const TGFont& font, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int horAlign,
                       int verAlign, const std::string& text);
  void FillGradientClipped(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t start,
                           std::int32_t end, int kind);
  void FillGradient(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t start,
                    std::int32_t end, int kind);
  // A 50 % checkerboard of the colour over the client area (inside the clip).
  void ShadeWithColor(std::int32_t colour);
  // Limits the clipped helpers to the client rectangle, or to a rectangle
  // inside it, until the paint ends.
  void ClipToClientRect();
  void ClipToRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void DrawPicture(std::int32_t x, std::int32_t y, tNewReusableBitmap& picture, bool transparent);
  void InvalidateArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  // Moves the content up (dy < 0) or down: the host repaints the client
  // area from the model, so the whole client rectangle is invalidated.
  void ScrollClient(std::int32_t dy);
  int VisibleRectCount() const { return visible_rects_ ? static_cast<int>(visible_rects_->size()) : 0; }
  // The i-th visible rectangle (host coordinates); an index out of range leaves rect alone.
  void VisibleRect(int i, TScreenRect& rect) const;

  // --- messages
  // Delivers a message synchronously and answers its result.
  std::int64_t Perform(TScreenMessage& message);
  std::int64_t Perform(std::uint32_t msg, std::int64_t wParam = 0, std::int64_t lParam = 0);
  // Keys from the host: a key press without Alt, with Alt, and a key release.
  std::int64_t KeyDown(int key, std::uint32_t keyData);
  std::int64_t SysKeyDown(int key, std::uint32_t keyData);
  std::int64_t KeyUp(int key, std::uint32_t keyData);
  // Sent by the host when the focus arrives or leaves.
  void DoEnter() { Perform(BCM_FOCUSCHANGED, 1); }
  void DoExit() { Perform(BCM_FOCUSCHANGED, 0); }
  // A timer started on the host fired.
  virtual void Timer(int id) {}
  // Whether it and its ancestors are visible and enabled (or ignoreEnabled).
  bool CanFocus(bool ignoreEnabled = false) const;

  // True when the component must outlive its owner's or parent's destruction
  // for now (its own press action is running); it then frees itself later.
  virtual bool DeferDestruction() { return false; }
  void BeforeDestruction() override;

  // Child controls owned by the root are streamed inside their parent; the
  // root then lists the components it owns that are not controls.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  void FontChanged() override {}

 protected:
  // The component's message handling; the base answers 9779 and hands the
  // rest to DefaultHandler.
  virtual void WndProc(TScreenMessage& message);
  // Routes 11026..11073 and CN_KEYDOWN up the chain, then to the active control.
  void DefaultHandler(TScreenMessage& message);
  void SetAcceptsControls(bool value) { acceptsControls_ = value; }
  // The control's own key handling of CN_KEYDOWN (the base answers 0).
  virtual void ShowingChanged();

 private:
  void Invalidate();
  // Lets go of owned components and child controls that defer their destruction.
  void ReleaseDeferred();
  TScreenRect ToHost(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;
  // The part of area (host coordinates) inside visible rectangle r and the clip.
  TScreenRect Clipped(const TScreenRect& r, const TScreenRect& area) const;

  TVisualComponent* parent_ = nullptr;
  std::vector<TVisualComponent*> controls_;
  TScreenHost* host_ = nullptr;
  std::int32_t left_ = 0, top_ = 0, width_ = 100, height_ = 50;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  bool tabStop_ = false;
  std::int32_t tabOrder_ = -1;
  std::string hint_;
  std::int32_t color_ = 0xC0C0C0;
  bool acceptsControls_ = false;
  const TScreenRegion* visible_rects_ = nullptr;
  TScreenCanvas* paint_canvas_ = nullptr;
  TScreenRect clip_;
  bool clipped_ = false;
};

// The visible rectangles of every component of the tree inside region (host
// coordinates): inside its parents, less the visible controls in front of it
// (its own children and later siblings of it and of its ancestors). Painting
// order: parents before children, earlier siblings first.
void PaintScreenTree(TVisualComponent* root, TScreenCanvas& canvas, const TScreenRegion& region);
// The deepest visible, enabled component at (x, y) in host coordinates, or null.
TVisualComponent* ComponentAt(TVisualComponent* root, std::int32_t x, std::int32_t y);
// The next control with tab stop inside container after from (tab order,
// wrapping), or null.
TVisualComponent* FindNextTabStop(TVisualComponent* container, TVisualComponent* from);

}  // namespace vq

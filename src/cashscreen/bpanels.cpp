#include "cashscreen/bpanels.h"

#include <algorithm>

#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr std::int32_t kClSilver = 0xC0C0C0;
constexpr std::int32_t kClGray = 0x808080;

TBCompsInPlaceDesigner*& DesignerSlot() {
  static TBCompsInPlaceDesigner* designer = nullptr;
  return designer;
}

std::int32_t AsValue(TColor rgb) { return static_cast<std::int32_t>(rgb); }

std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t p = a * b;
  // Rounds half away from zero, as the operating system's MulDiv does.
  const std::int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
  return (p < 0) != (c < 0) ? -q : q;
}

}  // namespace

TPanelDefaults& PanelDefaults() {
  static TPanelDefaults defaults;
  return defaults;
}

void SetupSchemeDefaults() {
  TPanelDefaults& d = PanelDefaults();
  d.HintColor = SchemeColorValue(106);
  d.BorderColor = SchemeColorValue(100);
  d.PanelColor = SchemeColorValue(102);
  d.ButtonPanelFontColor = SchemeColorValue(103);
  d.ButtonPanelBorderColor = SchemeColorValue(101);
  d.ButtonPanelGradColor = SchemeColorValue(105);
  d.ButtonPanelSelectedColor = SchemeColorValue(104);
  d.SheetBorderColor = SchemeColorValue(100);
  d.TabHighlightColor = SchemeColorValue(106);
}

TBCompsInPlaceDesigner* InPlaceDesigner() { return DesignerSlot(); }
void SetInPlaceDesigner(TBCompsInPlaceDesigner* designer) { DesignerSlot() = designer; }

// --- TBasePanel

TBasePanel::TBasePanel(TComponent* owner)
    : TVisualComponent(owner), borderColor_(PanelDefaults().BorderColor), gradColor_(PanelDefaults().PanelColor) {
  TVisualComponent::SetColor(PanelDefaults().PanelColor);
}

void TBasePanel::SetPanelStyle(TPanelStyle value) {
  if (value == panelStyle_) return;
  panelStyle_ = value;
  Repaint();
}

void TBasePanel::SetBorderColor(screen::TColor value) {
  if (value.Value() == borderColor_) return;
  borderColor_ = value.Value();
  RedrawBorder();
}

void TBasePanel::SetGradColor(screen::TColor value) {
  if (value.Value() == gradColor_) return;
  gradColor_ = value.Value();
  Repaint();
}

void TBasePanel::SetBackGroundColor(screen::TColor value) {
  if (value.Value() == backGroundColor_) return;
  backGroundColor_ = value.Value();
  Repaint();
}

void TBasePanel::SetBorderWidth(std::int32_t value) {
  if (value == borderWidth_) return;
  borderWidth_ = value;
  Repaint();
}

void TBasePanel::SetShadowWidth(std::int32_t value) {
  if (value == shadowWidth_) return;
  shadowWidth_ = value;
  Repaint();
}

void TBasePanel::SetShadowColor(std::int32_t value) {
  if (value == shadowColor_) return;
  shadowColor_ = value;
  Repaint();
}

void TBasePanel::SetColor(std::int32_t value) {
  TVisualComponent::SetColor(value);
  gradColor_ = value;
}

bool TBasePanel::HandleKey(std::int32_t& key, bool altHeld) {
  TBCompsInPlaceDesigner* designer = InPlaceDesigner();
  return designer && designer->HandleKey(this, key, altHeld);
}

void TBasePanel::DoShow() {
  if (OnShow) OnShow(this);
  if (OnShowScript) OnShowScript(this);
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* panel = ObjectAs<TBasePanel>(Controls(i)); panel && panel->Visible()) panel->DoShow();
}

void TBasePanel::DoHide() {
  if (OnHide) OnHide(this);
  if (OnHideScript) OnHideScript(this);
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* panel = ObjectAs<TBasePanel>(Controls(i)); panel && panel->Visible()) panel->DoHide();
}

void TBasePanel::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && repaintPending_) Repaint();
}

void TBasePanel::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  const auto left = MulDiv(Left(), mulX, divX), top = MulDiv(Top(), mulY, divY);
  const auto right = MulDiv(Left() + Width(), mulX, divX), bottom = MulDiv(Top() + Height(), mulY, divY);
  SetBounds(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top));
}

TBasePanel* TBasePanel::UpdatingPanel() {
  for (TVisualComponent* c = this; c; c = c->Parent()) {
    auto* panel = ObjectAs<TBasePanel>(c);
    if (!panel) break;
    if (panel->updateCount_ != 0) return panel;
  }
  return nullptr;
}

void TBasePanel::Repaint() {
  if (TBasePanel* updating = UpdatingPanel()) {
    updating->repaintPending_ = true;
    return;
  }
  TVisualComponent::Repaint();
  repaintPending_ = false;
}

void TBasePanel::RedrawBorder() {
  if (borderWidth_ <= 0) return;
  if (TBasePanel* updating = UpdatingPanel()) {
    updating->repaintPending_ = true;
    return;
  }
  if (Host()) InvalidateArea(0, 0, Width(), Height());
}

std::int32_t TBasePanel::FrameInset() const {
  switch (panelStyle_) {
    case ps3dGrad:
    case ps3dGradPressed:
      return borderWidth_ + 1;
    case psNormal:
    case psNumberPanel:
      return borderWidth_;
    default:
      return borderWidth_ + shadowWidth_;
  }
}

TScreenRect TBasePanel::GetClientRect() const {
  const std::int32_t i = FrameInset();
  return {i, i, Width() - i, Height() - i};
}

std::int32_t TBasePanel::TextWidthOf(const std::string& text, const TGFont& font) const {
  return Canvas().TextExtent(font, text).Width;
}

void TBasePanel::MeasureText(const TGFont& font, const std::string& text, std::int32_t& height,
                             std::int32_t& width) const {
  height = 0;
  width = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const TScreenSize s = Canvas().TextExtent(font, text.substr(start, end - start));
    height += s.Height;
    width = std::max(width, s.Width);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void TBasePanel::SetName(const std::string& name) {
  TComponent* owner = Owner();
  if (owner && owner->ComponentState().Contains(csLoading) && !name.empty()) {
    TComponent* same = owner->FindComponent(name);
    if (same && same != this) {
      TVisualComponent::SetName(name + "_1");
      return;
    }
  }
  TVisualComponent::SetName(name);
}

void TBasePanel::PaintFrame() {
  const std::int32_t W = Width(), H = Height(), BW = borderWidth_, SW = shadowWidth_;
  const TPanelStyle style = panelStyle_;
  const bool flared = style == psFlaredUp || style == psFlaredUpPressed;
  if (BW > 0) {
    const std::int32_t ring = backGroundColor_ != kNoneColor && flared ? backGroundColor_ : borderColor_;
    DrawBorderRings(0, 0, W, H, BW, AsValue(ResolveColor(ring, SchemeColorValue(101))));
  }
  const TColor C = ResolveColor(ColorValue(), SchemeColorValue(102));
  const TColor G = ResolveColor(gradColor_, SchemeColorValue(105));
  const std::int32_t S = shadowColor_;
  switch (style) {
    case ps3d:
    case ps3dPressed: {
      const auto L = AsValue(AddToChannels(C, 220));
      for (int i = BW; i < BW + SW; ++i) {
        if (style == ps3d)
          Draw3DFrame(i, i, W - 2 * i, H - 2 * i, L, S);
        else
          Draw3DFrame(i, i, W - 2 * i, H - 2 * i, S, L);
      }
      break;
    }
    case psButtonPressed:
      for (int i = BW; i < BW + SW; ++i) Draw3DFrame(i, i, W - 2 * i, H - 2 * i, S, ColorValue());
      break;
    case ps3dGrad: {
      const auto g = AsValue(ColorValue() == gradColor_ ? AddToChannels(C, 240) : G);
      FillGradientClipped(BW + 1, BW, W - 2 * BW - 2, H - 2 * BW, g, AsValue(C), 1);
      FillRectClipped(BW, BW, 1, H - 2 * BW, g);
      FillRectClipped(W - BW - 1, BW, 1, H - 2 * BW, ColorValue());
      break;
    }
    case ps3dGradPressed: {
      const auto g = AsValue(AddToChannels(G, 100));
      FillGradientClipped(BW, BW, W - 2 * BW - 2, H - 2 * BW, ColorValue(), g, 1);
      FillRectClipped(BW, BW, 1, H - 2 * BW, ColorValue());
      FillRectClipped(W - BW - 1, BW, 1, H - 2 * BW, g);
      break;
    }
    case psFlaredUp:
    case psFlaredUpPressed: {
      const auto F = AsValue(backGroundColor_ != kNoneColor ? ResolveColor(backGroundColor_)
                                                            : ResolveColor(borderColor_, SchemeColorValue(101)));
      FillRectClipped(BW, BW, W - 2 * BW, H - 2 * BW, F);
      std::int32_t E = AsValue(ResolveColor(borderColor_, SchemeColorValue(101)));
      if (E == F) E = S;
      if (style == psFlaredUp) {
        DrawRoundedFace(BW, BW, W - SW - BW, H - SW - BW, E, AsValue(C));
        if (SW > 0) DrawRoundedShadow(BW, BW, W - SW - BW, H - SW - BW, SW, S);
      } else {
        DrawRoundedFace(BW + SW, BW + SW, W - SW - BW, H - SW - BW, E, F);
        if (SW > 0) DrawRoundedShadow(BW + SW, BW + SW, W - SW - BW, H - SW - BW, -SW, E);
      }
      break;
    }
    default:
      break;
  }
  if (style == ps3d || style == ps3dPressed || style == psNormal || style == psNumberPanel ||
      style == psButtonPressed) {
    const std::int32_t I = FrameInset();
    FillRectClipped(I, I, W - 2 * I, H - 2 * I, AsValue(C));
  }
}

void TBasePanel::DrawRoundedFace(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t outline,
                                 std::int32_t fill) {
  FillRectClipped(x + 3, y, w - 6, h, fill);
  FillRectClipped(x, y + 3, w, h - 6, fill);
  FillRectClipped(x + 2, y + 2, w - 4, h - 4, fill);
  FillRectClipped(x + 3, y, w - 6, 1, outline);
  FillRectClipped(x + 3, y + h - 1, w - 6, 1, outline);
  FillRectClipped(x, y + 3, 1, h - 6, outline);
  FillRectClipped(x + w - 1, y + 3, 1, h - 6, outline);
  DrawDiagonal(x + 2, y + 1, x + 1, y + 2, outline);
  DrawDiagonal(x + 2, y + h - 2, x + 1, y + h - 3, outline);
  DrawDiagonal(x + w - 3, y, x + w - 2, y + 2, outline);
  DrawDiagonal(x + w - 3, y + h - 2, x + w - 2, y + h - 3, outline);
}

void TBasePanel::DrawDiagonal(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t colour) {
  while (true) {
    FillRectClipped(x1, y1, 1, 1, colour);
    if (x1 == x2 && y1 == y2) return;
    if (x1 != x2) x1 += x1 < x2 ? 1 : -1;
    if (y1 != y2) y1 += y1 < y2 ? 1 : -1;
  }
}

void TBasePanel::DrawRoundedShadow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int depth,
                                   std::int32_t colour) {
  if (depth == 0) return;
  const int d = std::abs(depth);
  for (int k = 1; k <= d; ++k) {
    if (depth > 0)
      FillRectClipped(x + 3 + k, y + h + k - 1, w - 6 - k, 1, colour);
    else
      FillRectClipped(x + 3, y - k, w - 6 - k, 1, colour);
  }
  for (int k = 1; k <= d - 1; ++k) {
    if (depth > 0)
      FillRectClipped(x + w + k - 1, y + 3 + 2 * k, 1, h - 6 - 2 * k, colour);
    else
      FillRectClipped(x - k, y + 3, 1, h - 6 - 2 * k, colour);
  }
  for (int k = 1; k <= d; ++k) {
    if (depth > 0)
      DrawDiagonal(x + w - 3, y + h - 2 + k, x + w - 2 + k, y + h - 3, colour);
    else
      DrawDiagonal(x + 2, y + 1 - k, x + 1 - k, y + 2, colour);
  }
}

void TBasePanel::DoMouseDown(std::int32_t x, std::int32_t y) {
  NoteUserActivity();
  if (OnClick) OnClick(this, x, y);
  if (OnClickScript) OnClickScript(this, x, y);
}

void TBasePanel::WndProc(TScreenMessage& m) {
  switch (m.Msg) {
    case BCM_FOCUSCHANGED:
      ClearAltCodeBuffer();
      TVisualComponent::WndProc(m);
      if (m.WParam == 1) {
        if (OnFocusScript) OnFocusScript(this);
        if (OnFocus) OnFocus(this);
      } else {
        if (OnLostFocus) OnLostFocus(this);
        if (OnLostFocusScript) OnLostFocusScript(this);
      }
      return;
    case BCM_SHOWINGCHANGED:
      if (m.WParam == 1) DoShow();
      if (m.WParam == 0) DoHide();
      return;
    case BCM_OPERATION: {
      const std::int64_t incoming = m.Result;
      std::int32_t res = static_cast<std::int32_t>(m.Result);
      if (OnOperation) OnOperation(this, static_cast<std::int32_t>(m.WParam), static_cast<std::int32_t>(m.LParam), res);
      if (OnOperationScript)
        OnOperationScript(this, static_cast<std::int32_t>(m.WParam), static_cast<std::int32_t>(m.LParam), res);
      m.Result = res;
      if (m.Result == 0 || incoming != 0) TVisualComponent::WndProc(m);
      return;
    }
    case BCM_TRADEOBJECT: {
      bool processed = static_cast<bool>(OnTradeObject);
      if (OnTradeObject) OnTradeObject(this, m.Text, m.Object, processed);
      if (OnTradeObjectScript) OnTradeObjectScript(this, m.Text, m.Object, processed);
      if (processed)
        m.Result = 1;
      else
        TVisualComponent::WndProc(m);
      return;
    }
    case BCM_PRESSCENTER:
      DoMouseDown(Width() / 2, Height() / 2);
      return;
    case CN_KEYDOWN:
      CNKeyDown(m);
      return;
    default:
      TVisualComponent::WndProc(m);
  }
}

void TBasePanel::CNKeyDown(TScreenMessage& m) {
  NoteUserActivity();
  const auto keyData = static_cast<std::uint32_t>(m.LParam);
  int repeat = static_cast<int>(keyData & 0xFFFF);
  std::int32_t key = static_cast<std::int32_t>(m.WParam);
  const bool alt = keyData & kKeyDataAlt;
  while (repeat > 0 && key != 0) {
    bool handled = HandleKey(key, alt);
    if (OnCNKeyDown) OnCNKeyDown(this, key, alt, handled);
    if (OnCNKeyDownScript) OnCNKeyDownScript(this, key, alt, handled);
    if (handled) {
      m.Result = 1;
      --repeat;
      continue;
    }
    // The class library's own key handling does nothing here; the key goes up the chain.
    if (m.Result == 0) DefaultHandler(m);
    break;
  }
}

// --- TGPanel

TGPanel::TGPanel(TComponent* owner) : TBasePanel(owner) { SetAcceptsControls(true); }

TGPanel::~TGPanel() {
  if (OnBeforeDestroy) OnBeforeDestroy(this);
  if (OnBeforeDestroy2) OnBeforeDestroy2(this);
}

void TGPanel::DoMouseDown(std::int32_t x, std::int32_t y) {
  pressed_ = true;
  TBasePanel::DoMouseDown(x, y);
}

void TGPanel::DoMouseLeave(std::int32_t x, std::int32_t y) {
  pressed_ = false;
  TBasePanel::DoMouseLeave(x, y);
}

void TGPanel::Release(bool commit) {
  TBasePanel::Release(commit);
  if (!pressed_) return;
  TScreenHost* host = Host();
  if (!host) return;
  for (TVisualComponent* c = host->ActiveControl(); c; c = c->Parent())
    if (c == this) return;
  if (TVisualComponent* next = FindNextTabStop(this, nullptr)) host->SetActiveControl(next);
}

void TGPanel::PostRelease() {
  TScreenMessage m;
  m.Msg = CM_RELEASE;
  if (TScreenHost* host = Host()) host->PostMessage(this, m);
}

void TGPanel::WndProc(TScreenMessage& m) {
  // A panel held by neither an owner nor a parent is a root whose holder frees it.
  if (m.Msg == CM_RELEASE && (Owner() || Parent())) {
    delete this;
    return;
  }
  TBasePanel::WndProc(m);
}

// --- TGFontPanel

TGFontPanel::TGFontPanel(TComponent* owner) : TBasePanel(owner), font_(std::make_unique<TGFont>(this)) {}

void TGFontPanel::SetFont(TGFont* value) {
  if (value) font_->AssignFont(*value);
  Repaint();
}

void TGFontPanel::SetHorAlign(TextHorAlign value) {
  horAlign_ = value;
  Repaint();
}

void TGFontPanel::SetVerAlign(TextVerAlign value) {
  verAlign_ = value;
  Repaint();
}

void TGFontPanel::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TBasePanel::ScaleBounds(divY, mulY, divX, mulX);
  font_->SetFontType(ScaleFontType(font_->FontType(), divY, mulY));
}

void TGFontPanel::FontChanged() {
  if (!IsRepainting()) Repaint();
}

// --- TGCustomLabel

TGCustomLabel::TGCustomLabel(TComponent* owner) : TGFontPanel(owner), hintColor_(PanelDefaults().HintColor) {}

void TGCustomLabel::SetCaption(const std::string& value) {
  if (value == caption_) return;
  SetCaptionText(value);
  Repaint();
}

bool TGCustomLabel::SetCaptionText(const std::string& text) {
  caption_ = text;
  hintMode_ = ComponentState().Contains(csReading) && text.empty();
  return hintMode_;
}

void TGCustomLabel::GetDisplayText(std::string& text) const { text = hintMode_ && !Hint().empty() ? Hint() : caption_; }

void TGCustomLabel::SetHintColor(screen::TColor value) {
  hintColor_ = value.Value();
  if (!ComponentState().Contains(csReading)) useGlobalHintColor_ = false;
}

void TGCustomLabel::SetHintMode(bool on) {
  if (on == hintMode_) return;
  hintMode_ = on;
  Repaint();
}

void TGCustomLabel::SetHint(const std::string& value) {
  TGFontPanel::SetHint(value);
  Repaint();
}

std::int32_t TGCustomLabel::TextColor() const {
  if (!Enabled()) return ColorValue() == kClGray ? kClSilver : kClGray;
  if (hintMode_ && !Hint().empty()) return useGlobalHintColor_ ? PanelDefaults().HintColor : hintColor_;
  return Font()->ColorValue();
}

void TGCustomLabel::PaintContent() {
  TGFont font;
  font.AssignFont(*Font());
  font.SetColor(screen::TColor(TextColor()));
  std::string text;
  GetDisplayText(text);
  const TScreenRect r = GetClientRect();
  if (IsAutoFontType(Font()->FontType())) {
    // From the largest type of the family down to the first that fits.
    font.SetFontType(LargestFontType(Font()->FontType()));
    const TFontType smallest = SmallestFontType(Font()->FontType());
    while (font.FontType() != smallest) {
      if (TextWidthOf(text, font) <= r.Width() && font.PixelHeight() + 1 <= r.Height()) break;
      font.SetFontType(static_cast<TFontType>(font.FontType() - 1));
    }
  }
  DrawTextAligned(font, r.Left, r.Top, r.Width(), r.Height(), horAlign_, verAlign_, text);
}

void TGCustomLabel::DoMouseDown(std::int32_t x, std::int32_t y) {
  TGFontPanel::DoMouseDown(x, y);
  if (associated_ && associated_->Visible() && associated_->Enabled())
    if (TScreenHost* host = Host()) host->SetActiveControl(associated_);
}

void TGCustomLabel::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_FOCUSCHANGED && m.WParam == 1 && hintMode_) {
    hintMode_ = false;
    Repaint();
  }
  TGFontPanel::WndProc(m);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TBasePanel)
VQ_PROP(Color, &TBasePanel::Color, &TBasePanel::SetColorProp);
VQ_PROP(BorderColor, &TBasePanel::BorderColor, &TBasePanel::SetBorderColor);
VQ_PROP(BackGroundColor, &TBasePanel::BackGroundColor, &TBasePanel::SetBackGroundColor)
    .Default(static_cast<std::int32_t>(clNone));
VQ_PROP(Left, &TBasePanel::Left, &TBasePanel::SetLeft);
VQ_PROP(Top, &TBasePanel::Top, &TBasePanel::SetTop);
VQ_PROP(Width, &TBasePanel::Width, &TBasePanel::SetWidth);
VQ_PROP(Height, &TBasePanel::Height, &TBasePanel::SetHeight);
VQ_PROP(ShadowWidth, &TBasePanel::ShadowWidth, &TBasePanel::SetShadowWidth);
VQ_PROP(OnClick, &TBasePanel::OnClick, &TBasePanel::OnClick);
VQ_PROP(OnClickScript, &TBasePanel::OnClickScript, &TBasePanel::OnClickScript);
VQ_PROP(BorderWidth, &TBasePanel::BorderWidth, &TBasePanel::SetBorderWidth);
VQ_PROP(OnShow, &TBasePanel::OnShow, &TBasePanel::OnShow);
VQ_PROP(OnShowScript, &TBasePanel::OnShowScript, &TBasePanel::OnShowScript);
VQ_PROP(OnHide, &TBasePanel::OnHide, &TBasePanel::OnHide);
VQ_PROP(OnHideScript, &TBasePanel::OnHideScript, &TBasePanel::OnHideScript);
VQ_PROP(OnFocus, &TBasePanel::OnFocus, &TBasePanel::OnFocus);
VQ_PROP(OnFocusScript, &TBasePanel::OnFocusScript, &TBasePanel::OnFocusScript);
VQ_PROP(OnLostFocus, &TBasePanel::OnLostFocus, &TBasePanel::OnLostFocus);
VQ_PROP(OnLostFocusScript, &TBasePanel::OnLostFocusScript, &TBasePanel::OnLostFocusScript);
VQ_PROP(OnCNKeyDown, &TBasePanel::OnCNKeyDown, &TBasePanel::OnCNKeyDown);
VQ_PROP(OnCNKeyDownScript, &TBasePanel::OnCNKeyDownScript, &TBasePanel::OnCNKeyDownScript);
VQ_PROP(OnOperation, &TBasePanel::OnOperation, &TBasePanel::OnOperation);
VQ_PROP(OnOperationScript, &TBasePanel::OnOperationScript, &TBasePanel::OnOperationScript);
VQ_PROP(Visible, &TBasePanel::Visible, &TBasePanel::SetVisible).Default(true);
VQ_PROP(Align, &TBasePanel::Align, &TBasePanel::SetAlign).Default(alNone);
VQ_PROP(Anchors, &TBasePanel::Anchors, &TBasePanel::SetAnchors).Default(TAnchors{akLeft, akTop});
VQ_PROP(TabStop, &TBasePanel::TabStop, &TBasePanel::SetTabStop).Default(false);
VQ_PROP(TabOrder, &TBasePanel::TabOrder, &TBasePanel::SetTabOrder).Default(-1);
VQ_PROP(Enabled, &TBasePanel::Enabled, &TBasePanel::SetEnabled).Default(true);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGPanel)
VQ_PROP(PanelStyle, &TGPanel::PanelStyle, &TGPanel::SetPanelStyle);
VQ_PROP(ShadowWidth, &TGPanel::ShadowWidth, &TGPanel::SetShadowWidth);
VQ_PROP(OnTradeObject, &TGPanel::OnTradeObject, &TGPanel::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &TGPanel::OnTradeObjectScript, &TGPanel::OnTradeObjectScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGFontPanel)
VQ_PROP(Font, &TGFontPanel::Font, &TGFontPanel::SetFont);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGCustomLabel)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGLabel)
VQ_PROP(HorAlign, &TGLabel::HorAlign, &TGLabel::SetHorAlign).Default(thLeft);
VQ_PROP(VerAlign, &TGLabel::VerAlign, &TGLabel::SetVerAlign).Default(tvTop);
VQ_PROP(Caption, &TGLabel::Caption, &TGLabel::SetCaption);
VQ_PROP(PanelStyle, &TGLabel::PanelStyle, &TGLabel::SetPanelStyle);
VQ_PROP(Hint, &TGLabel::Hint, &TGLabel::SetHint);
VQ_PROP(HintColor, &TGLabel::HintColor, &TGLabel::SetHintColor);
VQ_PROP(UseGlobalHintColor, &TGLabel::UseGlobalHintColor, &TGLabel::SetUseGlobalHintColor);
VQ_END_CLASS

}  // namespace vq

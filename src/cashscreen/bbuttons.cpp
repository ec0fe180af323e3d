#include "cashscreen/bbuttons.h"

#include <algorithm>

#include "rtl/scopeguard.h"

namespace vq {

// --- TGCustomBMPPanel

TGCustomBMPPanel::TGCustomBMPPanel(TComponent* owner) : TBasePanel(owner) {
  own_ = IPtr<TReusableBitmap>(new TReusableBitmap());
  displayed_ = IPtr<tNewReusableBitmap>(static_cast<tNewReusableBitmap*>(own_.Get()));
  creating_ = false;
}

TGCustomBMPPanel::~TGCustomBMPPanel() = default;

TBMP* TGCustomBMPPanel::Picture() const { return imageIndex_ != 0 ? nullptr : own_->GetBitmap(); }

void TGCustomBMPPanel::SetPicture(TBMP* value) {
  if (!value || value->Empty())
    own_->Clear();
  else
    own_->GetBitmap()->Assign(value);
  if (!own_->IsEmpty()) {
    if (!LoadingOrReading() && !inImageIndex_) imageIndex_ = 0;
    own_->GetBitmap()->SetTransparent(transparent_);
    displayed_ = IPtr<tNewReusableBitmap>(static_cast<tNewReusableBitmap*>(own_.Get()));
  }
  Repaint();
}

void TGCustomBMPPanel::SetImageIndex(std::int32_t value) {
  RestoreOnExit<bool> inside(inImageIndex_, true);
  if (value == imageIndex_) return;
  imageIndex_ = value;
  IPtr<tNewReusableBitmap> bitmap;
  ImageProvider(imageType_, value, bitmap);
  displayed_ = bitmap;
  Repaint();
}

void TGCustomBMPPanel::SetTransparent(bool value) {
  transparent_ = value;
  if (!own_->IsEmpty()) own_->GetBitmap()->SetTransparent(value);
  if (!creating_) Repaint();
}

void TGCustomBMPPanel::SetHorAlign(TextHorAlign value) {
  horAlign_ = value;
  Repaint();
}

void TGCustomBMPPanel::SetVerAlign(TextVerAlign value) {
  verAlign_ = value;
  Repaint();
}

void TGCustomBMPPanel::SetDisplayedPicture(IPtr<tNewReusableBitmap> bitmap) {
  displayed_ = std::move(bitmap);
  Repaint();
}

void TGCustomBMPPanel::PaintContent() {
  if (HasNoPicture()) return;
  tNewReusableBitmap* picture = displayed_.Get();
  const TScreenRect r = GetClientRect();
  const std::int32_t w = picture->GetWidth(), h = picture->GetHeight();
  std::int32_t x = r.Left, y = r.Top;
  if (horAlign_ == thCenter) x = r.Left + (r.Width() - w) / 2;
  if (horAlign_ == thRight) x = r.Right - w;
  if (verAlign_ == tvCenter) y = r.Top + (r.Height() - h) / 2;
  if (verAlign_ == tvBottom) y = r.Bottom - h;
  // The panel's own transparency applies to this drawing only: the bitmap may be shared.
  DrawPicture(x, y, *picture, transparent_);
}

// --- TButtonLabel

TButtonLabel::TButtonLabel() : font_(std::make_unique<TGFont>(this)) { bandHeight_ = std::abs(font_->PixelHeight()); }

void TButtonLabel::Changed() {
  bandHeight_ = std::abs(font_->PixelHeight());
  if (OnChange) OnChange();
}

void TButtonLabel::SetNumber(std::int32_t v) {
  number_ = v;
  Changed();
}
void TButtonLabel::SetFont(TGFont* v) {
  if (v) font_->AssignFont(*v);
  Changed();
}
void TButtonLabel::SetColor(screen::TColor v) {
  color_ = v.Value();
  Changed();
}
void TButtonLabel::SetWidth(std::int32_t v) {
  width_ = v;
  Changed();
}
void TButtonLabel::SetVisible(bool v) {
  visible_ = v;
  Changed();
}

void TButtonLabel::Assign(TPersistent* source) {
  auto* other = ObjectAs<TButtonLabel>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  font_->AssignFont(*other->font_);
  visible_ = other->visible_;
  color_ = other->color_;
  width_ = other->width_;
  bandHeight_ = other->bandHeight_;
  if (OnChange) OnChange();
}

// --- TGCustomButton

TGCustomButton::TGCustomButton(TComponent* owner) : TGCustomBMPPanel(owner), label_(std::make_unique<TButtonLabel>()) {
  SetPanelStyle(ps3d);
  SetShadowWidth(2);
  label_->OnChange = [this] { Repaint(); };
  textFont_.SetFontType(ftPropAuto);
  SetButtonStyle(bsPictureCenter);
}

TGCustomButton::~TGCustomButton() {
  label_->OnChange = nullptr;
  if (OnDestroy) OnDestroy(this);
  if (OnDestroyScript) OnDestroyScript(this);
}

void TGCustomButton::BeforeDestruction() {
  if (pressDepth_ > 0) throw EComponentError("Can not destroy button from PressButton");
  TGCustomBMPPanel::BeforeDestruction();
}

bool TGCustomButton::DeferDestruction() {
  if (pressDepth_ == 0) return false;
  destroyWhenReleased_ = true;
  return true;
}

void TGCustomButton::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  Repaint();
}

void TGCustomButton::SetButtonStyle(TButtonStyle value) {
  buttonStyle_ = value;
  switch (value) {
    case bsPictureTop:
      horAlign_ = thCenter;
      verAlign_ = tvTop;
      break;
    case bsPictureLeft:
    case bsBothLeft:
      horAlign_ = thLeft;
      verAlign_ = tvCenter;
      break;
    case bsPictureRight:
    case bsBothRight:
      horAlign_ = thRight;
      verAlign_ = tvCenter;
      break;
    case bsPictureBottom:
      horAlign_ = thCenter;
      verAlign_ = tvBottom;
      break;
    default:
      horAlign_ = thCenter;
      verAlign_ = tvCenter;
  }
  Repaint();
}

void TGCustomButton::SetButtonLayout(TButtonLayout value) {
  buttonLayout_ = value;
  if (RestoreRaisedStyle()) return;
  if (EffectiveLayout() == blFlat) SetPanelStyle(psNormal);
  if (EffectiveLayout() == blLabel) {
    SetPanelStyle(psNormal);
    SetShadowWidth(0);
    SetEnabled(false);
  }
}

bool TGCustomButton::RestoreRaisedStyle() {
  switch (EffectiveLayout()) {
    case bl3D:
      SetPanelStyle(ps3d);
      return true;
    case blGrad:
      SetPanelStyle(ps3dGrad);
      return true;
    case blFlaredUp:
      SetPanelStyle(psFlaredUp);
      return true;
    default:
      return false;
  }
}

void TGCustomButton::SetFontColor(screen::TColor value) {
  textFont_.SetColor(value.Value() == static_cast<std::int32_t>(clNone) ? screen::TColor(SchemeColorValue(103))
                                                                        : value);
  Repaint();
}

void TGCustomButton::SetFontType(TFontType value) {
  if (value == fontType_) return;
  textFont_.SetFontType(value);
  fontType_ = value;
  layoutWidth_ = -1;
  Repaint();
}

void TGCustomButton::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  SetPressedLook(value);
}

void TGCustomButton::SetButtonTag(std::int32_t value) {
  SetTag(value);
  if (objID_ == 0) objID_ = value;
}

void TGCustomButton::SetBLabel(TButtonLabel* value) {
  if (value) label_->Assign(value);
}

void TGCustomButton::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TGCustomBMPPanel::ScaleBounds(divY, mulY, divX, mulX);
  SetFontType(ScaleFontType(fontType_, divY, mulY));
}

void TGCustomButton::SetPressedLook(bool pressed) {
  if (pressed == pressedLook_) return;
  pressedLook_ = pressed;
  if (pressed) {
    if (PanelStyle() == ps3d) SetPanelStyle(psButtonPressed);
    if (PanelStyle() == ps3dGrad) SetPanelStyle(ps3dGradPressed);
    if (PanelStyle() == psFlaredUp) SetPanelStyle(psFlaredUpPressed);
  } else {
    RestoreRaisedStyle();
  }
  const std::int32_t shift = EffectiveLayout() == blGrad ? 1 : ShadowWidth();
  if (shift > 0) Repaint();
}

TScreenRect TGCustomButton::GetClientRect() const {
  TScreenRect r = TGCustomBMPPanel::GetClientRect();
  if (label_->Visible()) r.Top += label_->BandHeight();
  if (pressedLook_) {
    const std::int32_t shift = EffectiveLayout() == blGrad ? 1 : ShadowWidth();
    r = r.Offset(shift, shift);
  }
  return r;
}

void TGCustomButton::PressButton() {
  if (!Enabled()) return;
  ++pressDepth_;
  {
    ScopeExit lower([this] { --pressDepth_; });
    DoButtonPress();
  }
  // An owner that went during the press left the button to free itself now.
  if (pressDepth_ == 0 && destroyWhenReleased_) delete this;
}

void TGCustomButton::DoButtonPress() {
  if (OnButtonPress) OnButtonPress(this);
  if (OnButtonPressScript) OnButtonPressScript(this);
  if (OnButtonPressNotify) OnButtonPressNotify(this);
  if (OnButtonPressNotifyScript) OnButtonPressNotifyScript(this);
}

void TGCustomButton::DoLabelDraw(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (label_->Visible() && OnLabelDraw) OnLabelDraw(this, x, y, w, h);
}

void TGCustomButton::DoMouseDown(std::int32_t x, std::int32_t y) {
  if (!down_) SetPressedLook(true);
  TGCustomBMPPanel::DoMouseDown(x, y);
}

void TGCustomButton::DoMouseLeave(std::int32_t x, std::int32_t y) { Release(false); }

void TGCustomButton::Release(bool commit) {
  if (!pressedLook_) return;
  SetPressedLook(down_);
  if (TabStop()) {
    if (!IsVisibleChain()) return;
    TScreenHost* host = Host();
    if (!host || !host->SetActiveControl(this) || host->ActiveControl() != this) return;
  }
  if (commit) PressButton();
}

bool TGCustomButton::HandleKey(std::int32_t& key, bool altHeld) {
  if (key == 13 && pressDepth_ == 0) {
    PressButton();
    return true;
  }
  return TGCustomBMPPanel::HandleKey(key, altHeld);
}

void TGCustomButton::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_FOCUSCHANGED) {
    if (m.WParam == 1) {
      if (savedBorderWidth_ < 0) savedBorderWidth_ = BorderWidth();
      SetBorderWidth(BorderWidth() + 2);
    } else if (savedBorderWidth_ >= 0) {
      SetBorderWidth(std::exchange(savedBorderWidth_, -1));
    }
  }
  TGCustomBMPPanel::WndProc(m);
}

void TGCustomButton::PaintFrame() {
  TGCustomBMPPanel::PaintFrame();
  if (!label_->Visible()) return;
  const TScreenRect r = GetClientRect();
  const std::int32_t w = label_->Width() != 0 ? label_->Width() : r.Width();
  const std::int32_t x = r.Left + (r.Width() - w) / 2, y = r.Top - label_->BandHeight();
  if (label_->Color().Value() != static_cast<std::int32_t>(clNone))
    FillRectClipped(x, y, w, label_->BandHeight(), label_->Color().Value());
  DrawTextAligned(*label_->Font(), x, y, w, label_->BandHeight(), thCenter, tvCenter, std::to_string(label_->Number()));
  DoLabelDraw(x, y, w, label_->BandHeight());
}

void TGCustomButton::PaintContent() {
  TGCustomBMPPanel::PaintContent();
  TScreenRect t = GetClientRect();
  const bool picture = !HasNoPicture();
  if (picture) {
    tNewReusableBitmap* p = DisplayedPicture();
    switch (buttonStyle_) {
      case bsPictureTop:
        t.Top += p->GetHeight();
        break;
      case bsPictureLeft:
      case bsBothLeft:
        t.Left += p->GetWidth();
        break;
      case bsPictureRight:
      case bsBothRight:
        t.Right -= p->GetWidth();
        break;
      case bsPictureBottom:
        t.Bottom -= p->GetHeight();
        break;
      default:
        break;
    }
  }
  if (OnDraw && OnDraw(this, t.Left, t.Top, t.Width(), t.Height())) return;
  if (!text_.empty() && (buttonStyle_ != bsPictureCenter || !picture)) {
    if (t.Width() != layoutWidth_ || t.Height() != layoutHeight_ || text_ != layoutText_) {
      LayoutText(t.Width(), t.Height());
      layoutWidth_ = t.Width();
      layoutHeight_ = t.Height();
      layoutText_ = text_;
      // The tallest segment, once per layout.
      layoutLineHeight_ = 0;
      for (const TTextSegment& s : segments_) {
        std::int32_t h, w;
        MeasureText(textFont_, text_.substr(s.Start, s.Length), h, w);
        layoutLineHeight_ = std::max(layoutLineHeight_, h);
      }
    }
    if (segments_.empty()) return;
    const std::int32_t lineHeight = layoutLineHeight_;
    const auto count = static_cast<std::int32_t>(segments_.size());
    std::int32_t y = t.Top + (t.Height() - count * lineHeight) / 2;
    const int hor = buttonStyle_ == bsPictureLeft || buttonStyle_ == bsPictureRight ? thCenter : horAlign_;
    for (const TTextSegment& s : segments_) {
      DrawTextAligned(textFont_, t.Left, y, t.Width(), lineHeight, hor, tvCenter, text_.substr(s.Start, s.Length));
      y += lineHeight;
    }
  }
  if (!Enabled() && IsPressable()) ShadeWithColor(ColorValue());
}

// --- text layout

bool TGCustomButton::Fits(std::int32_t width, std::int32_t height) const {
  const auto lines = static_cast<std::int32_t>(segments_.size());
  if (lines * (RealisedPixelHeight(textFont_.FontType()) + 1) > height) return false;
  for (const TTextSegment& s : segments_)
    if (TextWidthOf(text_.substr(s.Start, s.Length), textFont_) >= width) return false;
  return true;
}

bool TGCustomButton::WordWrap(std::int32_t width, std::int32_t height) {
  segments_.clear();
  const std::string& s = text_;
  size_t at = 0;
  while (at <= s.size()) {
    // A paragraph ends at CR or LF; a CR LF or LF CR pair is one break.
    size_t end = s.find_first_of("\r\n", at);
    if (end == std::string::npos) end = s.size();
    const size_t first = s.find_first_not_of(" \t", at);
    if (first == std::string::npos || first >= end) {
      if (at < s.size() || segments_.empty()) segments_.push_back({at, 0});
    } else {
      size_t lineStart = std::string::npos, lineEnd = 0;
      size_t w = first;
      while (w < end) {
        size_t wordEnd = s.find(' ', w);
        if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
        if (lineStart == std::string::npos) {
          if (TextWidthOf(s.substr(w, wordEnd - w), textFont_) >= width) return false;
          lineStart = w;
          lineEnd = wordEnd;
        } else if (TextWidthOf(s.substr(lineStart, wordEnd - lineStart), textFont_) < width) {
          lineEnd = wordEnd;
        } else {
          segments_.push_back({lineStart, lineEnd - lineStart});
          if (segments_.size() > kMaxTextSegments) return false;
          lineStart = std::string::npos;
          continue;
        }
        w = s.find_first_not_of(' ', wordEnd);
        if (w == std::string::npos) w = end;
      }
      if (lineStart != std::string::npos) segments_.push_back({lineStart, lineEnd - lineStart});
    }
    if (segments_.size() > kMaxTextSegments) return false;
    if (end >= s.size()) break;
    at = end + 1;
    if (at < s.size() && (s[at] == '\r' || s[at] == '\n') && s[at] != s[end]) ++at;
  }
  return Fits(width, height);
}

bool TGCustomButton::BreakText(std::int32_t width) {
  segments_.clear();
  const std::string& s = text_;
  size_t at = 0;
  while (at < s.size()) {
    if (s[at] == '\r' || s[at] == '\n') {
      ++at;
      continue;
    }
    if (segments_.size() >= kMaxTextSegments) break;
    size_t len = 0;
    while (at + len < s.size() && s[at + len] != '\r' && s[at + len] != '\n') {
      size_t n = 1;
      while (at + len + n < s.size() && (static_cast<unsigned char>(s[at + len + n]) & 0xC0) == 0x80) ++n;
      if (TextWidthOf(s.substr(at, len + n), textFont_) >= width) break;
      len += n;
    }
    if (len == 0) break;  // a first character wider than the width ends the layout
    segments_.push_back({at, len});
    at += len;
  }
  return !segments_.empty();
}

void TGCustomButton::LayoutText(std::int32_t width, std::int32_t height) {
  segments_.clear();
  if (width <= 0 || height <= 0) return;
  if (!IsAutoFontType(fontType_)) {
    textFont_.SetFontType(fontType_);
    if (!WordWrap(width, height)) BreakText(width);
    return;
  }
  const TFontType smallest = SmallestFontType(fontType_);
  bool remembered = false;
  TFontType rememberedType = smallest;
  for (auto type = LargestFontType(fontType_);; type = static_cast<TFontType>(type - 1)) {
    textFont_.SetFontType(type);
    // Quick estimate: each line-feed-separated line takes (its width div width) + 1 lines.
    std::int32_t lines = 0;
    size_t at = 0;
    while (true) {
      const size_t end = text_.find('\n', at);
      lines += TextWidthOf(text_.substr(at, end - at), textFont_) / width + 1;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (lines * (RealisedPixelHeight(type) + 1) <= height) {
      if (!remembered) {
        remembered = true;
        rememberedType = type;
      }
      if (WordWrap(width, height)) return;
    }
    if (type == smallest) break;
  }
  textFont_.SetFontType(rememberedType);
  BreakText(width);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TGCustomBMPPanel)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGBMPPanel)
VQ_PROP(Picture, &TGBMPPanel::Picture, &TGBMPPanel::SetPicture);
VQ_PROP(Transparent, &TGBMPPanel::Transparent, &TGBMPPanel::SetTransparent);
VQ_PROP(HorAlign, &TGBMPPanel::HorAlign, &TGBMPPanel::SetHorAlign);
VQ_PROP(VerAlign, &TGBMPPanel::VerAlign, &TGBMPPanel::SetVerAlign);
VQ_PROP(PanelStyle, &TGBMPPanel::PanelStyle, &TGBMPPanel::SetPanelStyle);
VQ_PROP(ImageType, &TGBMPPanel::ImageType, &TGBMPPanel::SetImageType);
VQ_PROP(ImageIndex, &TGBMPPanel::ImageIndex, &TGBMPPanel::SetImageIndex);
VQ_PROP(OnTradeObject, &TGBMPPanel::OnTradeObject, &TGBMPPanel::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &TGBMPPanel::OnTradeObjectScript, &TGBMPPanel::OnTradeObjectScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(TButtonLabel)
VQ_PROP(Number, &TButtonLabel::Number, &TButtonLabel::SetNumber);
VQ_PROP(Font, &TButtonLabel::Font, &TButtonLabel::SetFont);
VQ_PROP(Color, &TButtonLabel::Color, &TButtonLabel::SetColor).Default(static_cast<std::int32_t>(clNone));
VQ_PROP(Width, &TButtonLabel::Width, &TButtonLabel::SetWidth);
VQ_PROP(Visible, &TButtonLabel::Visible, &TButtonLabel::SetVisible).Default(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGCustomButton)
VQ_PROP(Text, &TGCustomButton::Text, &TGCustomButton::SetText);
VQ_PROP(ButtonStyle, &TGCustomButton::ButtonStyle, &TGCustomButton::SetButtonStyle);
VQ_PROP(ButtonLayout, &TGCustomButton::ButtonLayout, &TGCustomButton::SetButtonLayout);
VQ_PROP(GradColor, &TGCustomButton::GradColorProp, &TGCustomButton::SetGradColorProp);
VQ_PROP(FontColor, &TGCustomButton::FontColor, &TGCustomButton::SetFontColor);
VQ_PROP(FontType, &TGCustomButton::FontType, &TGCustomButton::SetFontType);
VQ_PROP(Picture, &TGCustomButton::Picture, &TGCustomButton::SetPicture);
VQ_PROP(ImageIndex, &TGCustomButton::ImageIndex, &TGCustomButton::SetImageIndex);
VQ_PROP(Transparent, &TGCustomButton::Transparent, &TGCustomButton::SetTransparent);
VQ_PROP(Down, &TGCustomButton::Down, &TGCustomButton::SetDown).Default(false);
VQ_PROP(Tag, &TGCustomButton::ButtonTag, &TGCustomButton::SetButtonTag).Default(0);
VQ_PROP(ObjID, &TGCustomButton::ObjID, &TGCustomButton::SetObjID);
VQ_PROP(ObjectParam, &TGCustomButton::ObjectParam, &TGCustomButton::SetObjectParam);
VQ_PROP(OnButtonPress, &TGCustomButton::OnButtonPress, &TGCustomButton::OnButtonPress);
VQ_PROP(OnButtonPressScript, &TGCustomButton::OnButtonPressScript, &TGCustomButton::OnButtonPressScript);
VQ_PROP(OnDestroy, &TGCustomButton::OnDestroy, &TGCustomButton::OnDestroy);
VQ_PROP(OnDestroyScript, &TGCustomButton::OnDestroyScript, &TGCustomButton::OnDestroyScript);
VQ_PROP(OnButtonPressNotify, &TGCustomButton::OnButtonPressNotify, &TGCustomButton::OnButtonPressNotify);
VQ_PROP(OnButtonPressNotifyScript, &TGCustomButton::OnButtonPressNotifyScript,
        &TGCustomButton::OnButtonPressNotifyScript);
VQ_PROP(OnLabelDraw, &TGCustomButton::OnLabelDraw, &TGCustomButton::OnLabelDraw);
VQ_PROP(OnDraw, &TGCustomButton::OnDraw, &TGCustomButton::OnDraw);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGMNButton)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGButton)
VQ_PROP(BLabel, &TGButton::BLabel, &TGButton::SetBLabel);
VQ_END_CLASS

}  // namespace vq

// The bitmap panel (its own picture, or one the image provider shares by
// type and index) and the button: a bitmap panel with a text laid out in up
// to 25 lines, a number badge, a pressed look, and a press action that runs
// on release inside. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bitmaps.h"
#include "cashscreen/bpanels.h"
#include "domain/model/basetypes.h"

namespace vq {

class TGCustomButton;

VQ_ENUM(TButtonLayout, bl3D, blGrad, blFlat, blLabel, blFlaredUp, blDefault);
VQ_EVENT(TOnButtonPress, void(TGCustomButton* Sender));
VQ_EVENT(TOnLabelDraw, void(TGCustomButton* Sender, std::int32_t Xrect, std::int32_t Yrect, std::int32_t WidthRect,
                            std::int32_t HeightRect));
VQ_EVENT(TOnDraw, bool(TGCustomButton* Sender, std::int32_t Xrect, std::int32_t Yrect, std::int32_t WidthRect,
                       std::int32_t HeightRect));

class TGCustomBMPPanel : public TBasePanel {
  VQ_OBJECT(TGCustomBMPPanel, TBasePanel)

 public:
  explicit TGCustomBMPPanel(TComponent* owner = nullptr);
  ~TGCustomBMPPanel() override;

  // Null while ImageIndex is not 0, else the own bitmap (created on demand).
  TBMP* Picture() const;
  // A null or empty bitmap clears the own picture, else the own takes a copy.
  void SetPicture(TBMP* value);
  std::int32_t ImageIndex() const { return imageIndex_; }
  // Asks the image provider for (ImageType, index).
  void SetImageIndex(std::int32_t value);
  std::uint8_t ImageType() const { return imageType_; }
  // Takes effect at the next ImageIndex assignment.
  void SetImageType(std::uint8_t value) { imageType_ = value; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TextHorAlign HorAlign() const { return horAlign_; }
  void SetHorAlign(TextHorAlign value);
  TextVerAlign VerAlign() const { return verAlign_; }
  void SetVerAlign(TextVerAlign value);
  void SetDisplayedPicture(IPtr<tNewReusableBitmap> bitmap);
  bool HasNoPicture() const { return PictureIsEmpty(displayed_.Get()); }
  tNewReusableBitmap* DisplayedPicture() const { return displayed_.Get(); }
  void PaintContent() override;

 protected:
  TextHorAlign horAlign_ = thCenter;
  TextVerAlign verAlign_ = tvCenter;

 private:
  IPtr<TReusableBitmap> own_;
  IPtr<tNewReusableBitmap> displayed_;
  bool transparent_ = true;
  std::int32_t imageIndex_ = 0;
  std::uint8_t imageType_ = 0;
  bool inImageIndex_ = false;
  bool creating_ = true;
};

class TGBMPPanel : public TGCustomBMPPanel {
  VQ_OBJECT(TGBMPPanel, TGCustomBMPPanel)

 public:
  explicit TGBMPPanel(TComponent* owner = nullptr) : TGCustomBMPPanel(owner) {}
};

// The number badge of a button: a band above the client area.
class TButtonLabel : public TPersistent, public IFontOwner {
  VQ_OBJECT(TButtonLabel, TPersistent)

 public:
  TButtonLabel();
  std::int32_t Number() const { return number_; }
  void SetNumber(std::int32_t v);
  TGFont* Font() const { return font_.get(); }
  void SetFont(TGFont* v);
  screen::TColor Color() const { return screen::TColor(color_); }
  void SetColor(screen::TColor v);
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  std::int32_t BandHeight() const { return bandHeight_; }
  void Assign(TPersistent* source) override;
  void FontChanged() override { Changed(); }
  // Told after every change (the button's repaint).
  std::function<void()> OnChange;

 private:
  void Changed();
  std::int32_t number_ = 0;
  std::unique_ptr<TGFont> font_;
  std::int32_t color_ = static_cast<std::int32_t>(clNone);
  std::int32_t width_ = 0;
  bool visible_ = false;
  std::int32_t bandHeight_ = 0;
};

// One line of a laid-out button text: start and length in bytes of Text.
struct TTextSegment {
  std::size_t Start = 0;
  std::size_t Length = 0;
};
inline constexpr int kMaxTextSegments = 25;

class TGCustomButton : public TGCustomBMPPanel {
  VQ_OBJECT(TGCustomButton, TGCustomBMPPanel)

 public:
  explicit TGCustomButton(TComponent* owner = nullptr);
  ~TGCustomButton() override;
  // The explicit free during a press action raises "Can not destroy button from PressButton".
  void BeforeDestruction() override;

  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& value);
  TButtonStyle ButtonStyle() const { return buttonStyle_; }
  virtual void SetButtonStyle(TButtonStyle value);
  TButtonLayout ButtonLayout() const { return buttonLayout_; }
  void SetButtonLayout(TButtonLayout value);
  // blDefault acts as bl3D.
  TButtonLayout EffectiveLayout() const { return buttonLayout_ == blDefault ? bl3D : buttonLayout_; }
  screen::TColor FontColor() const { return screen::TColor(textFont_.ColorValue()); }
  // clNone becomes scheme colour 103.
  virtual void SetFontColor(screen::TColor value);
  TFontType FontType() const { return fontType_; }
  virtual void SetFontType(TFontType value);
  void SetTextCharSet(std::uint8_t value) { textFont_.SetCharSet(value); }
  void SetTextBold(bool value) {
    textFont_.SetBold(value);
    Repaint();
  }
  bool Down() const { return down_; }
  void SetDown(bool value);
  std::int32_t ObjID() const { return objID_; }
  void SetObjID(std::int32_t v) { objID_ = v; }
  const std::string& ObjectParam() const { return objectParam_; }
  void SetObjectParam(const std::string& v) { objectParam_ = v; }
  std::int32_t ButtonTag() const { return Tag(); }
  // Also sets ObjID while it is 0.
  void SetButtonTag(std::int32_t value);
  TButtonLabel* BLabel() const { return label_.get(); }
  void SetBLabel(TButtonLabel* value);
  screen::TColor GradColorProp() const { return GradColor(); }
  void SetGradColorProp(screen::TColor v) { SetGradColor(v); }
  virtual bool IsPressable() const { return EffectiveLayout() != blLabel; }
  bool PressedLook() const { return pressedLook_; }
  const TGFont& TextFont() const { return textFont_; }

  // How deep the button is inside its own press action (0 outside it).
  int PressDepth() const { return pressDepth_; }
  // Runs the press action unless disabled; the press depth is restored whatever it raises.
  void PressButton();
  virtual void DoButtonPress();
  virtual void DoLabelDraw(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  // Lays the text out in width x height (Algorithms of the button); the text
  // font ends at the type used.
  void LayoutText(std::int32_t width, std::int32_t height);
  const std::vector<TTextSegment>& Segments() const { return segments_; }

  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  TScreenRect GetClientRect() const override;
  void PaintFrame() override;
  void PaintContent() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;
  void Release(bool commit) override;
  bool HandleKey(std::int32_t& key, bool altHeld) override;
  bool DeferDestruction() override;

  TOnButtonPress OnButtonPress, OnButtonPressScript, OnButtonPressNotify, OnButtonPressNotifyScript;
  TOnLabelDraw OnLabelDraw;
  TOnDraw OnDraw;
  TNotifyEvent OnDestroy, OnDestroyScript;

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  void SetPressedLook(bool pressed);
  // The unpressed style of the raised layouts (3-D, gradient, flared); false for the others.
  bool RestoreRaisedStyle();
  bool WordWrap(std::int32_t width, std::int32_t height);
  bool BreakText(std::int32_t width);
  bool Fits(std::int32_t width, std::int32_t height) const;

  std::string text_;
  bool pressedLook_ = false;
  TButtonStyle buttonStyle_ = bsPictureCenter;
  TButtonLayout buttonLayout_ = blDefault;
  std::vector<TTextSegment> segments_;
  std::int32_t layoutWidth_ = -1, layoutHeight_ = -1, layoutLineHeight_ = 0;
  std::string layoutText_;
  std::unique_ptr<TButtonLabel> label_;
  TFontType fontType_ = ftPropAuto;
  std::int32_t savedBorderWidth_ = -1;
  std::int32_t objID_ = 0;
  std::string objectParam_;
  bool down_ = false;
  int pressDepth_ = 0;
  bool destroyWhenReleased_ = false;
  TGFont textFont_;
};

class TGMNButton : public TGCustomButton {
  VQ_OBJECT(TGMNButton, TGCustomButton)

 public:
  explicit TGMNButton(TComponent* owner = nullptr) : TGCustomButton(owner) {}
};

class TGButton : public TGCustomButton {
  VQ_OBJECT(TGButton, TGCustomButton)

 public:
  explicit TGButton(TComponent* owner = nullptr) : TGCustomButton(owner) {}
};

}  // namespace vq

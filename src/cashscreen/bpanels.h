// The base panel of every visible cash-screen element (look: colour, border
// rings, 3-D shadow lines, gradients, rounded faces; batched repaints;
// script-able events; answers to the component messages), the container
// panel, the font panel and the one-line label that shows its hint while it
// has no caption. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cashscreen/bcomps.h"
#include "core/text/textalign.h"

namespace vq {

class TBasePanel;

VQ_ENUM(TPanelStyle, ps3d, ps3dPressed, ps3dGrad, ps3dGradPressed, psNormal, psNumberPanel, psButtonPressed, psFlaredUp,
        psFlaredUpPressed);

VQ_EVENT(TOnMouse, void(TObject* Sender, std::int32_t XCoord, std::int32_t YCoord));
VQ_EVENT(TOnCNKeyDown, void(TBasePanel* Sender, std::int32_t& key, bool AltPressed, bool& KeyProcessed));
VQ_EVENT(TOnOperation, void(TBasePanel* Sender, std::int32_t Operation, std::int32_t Param, std::int32_t& res));
VQ_EVENT(tTradeObjectReceived, void(TBasePanel* Sender, const std::string& ObjParam, TObject* Obj, bool& processed));

// Colours a panel takes when it is made; the start-up replaces them by scheme
// colours (SetupSchemeDefaults).
struct TPanelDefaults {
  std::int32_t PanelColor = 0xC0C0C0;   // clSilver
  std::int32_t BorderColor = 0x808080;  // clGray
  std::int32_t HintColor = 0x808080;
  // Button-panel defaults: text, border, gradient and selection colours.
  std::int32_t ButtonPanelFontColor = 0;
  std::int32_t ButtonPanelBorderColor = 0xC0C0C0;
  std::int32_t ButtonPanelGradColor = 0x808080;
  std::int32_t ButtonPanelSelectedColor = 0x0000FF;
  // Tab pieces: a new sheet's border and a highlighted sheet's tab text.
  std::int32_t SheetBorderColor = 0x808080;
  std::int32_t TabHighlightColor = 0x808080;
};
TPanelDefaults& PanelDefaults();
// Scheme colour n (from 100) as a colour value: 0xFF000000 + n.
constexpr std::int32_t SchemeColorValue(int n) {
  return static_cast<std::int32_t>(0xFF000000u + static_cast<unsigned>(n));
}
// Sets the defaults to scheme entries: hint 106, border 100, panel 102, button
// panels 103, 101, 105, 104, sheet border 100 and tab highlight 106.
void SetupSchemeDefaults();

// Takes the keys of the components a screen designer edits.
class TBCompsInPlaceDesigner {
 public:
  virtual ~TBCompsInPlaceDesigner() = default;
  virtual bool HandleKey(TBasePanel* component, std::int32_t& key, bool altHeld) = 0;
};
// The installed designer (null when none); the designer owns itself.
TBCompsInPlaceDesigner* InPlaceDesigner();
void SetInPlaceDesigner(TBCompsInPlaceDesigner* designer);

class TBasePanel : public TVisualComponent {
  VQ_OBJECT(TBasePanel, TVisualComponent)

 public:
  explicit TBasePanel(TComponent* owner = nullptr);

  TPanelStyle PanelStyle() const { return panelStyle_; }
  void SetPanelStyle(TPanelStyle value);
  screen::TColor BorderColor() const { return screen::TColor(borderColor_); }
  void SetBorderColor(screen::TColor value);
  screen::TColor GradColor() const { return screen::TColor(gradColor_); }
  void SetGradColor(screen::TColor value);
  screen::TColor BackGroundColor() const { return screen::TColor(backGroundColor_); }
  void SetBackGroundColor(screen::TColor value);
  std::int32_t BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(std::int32_t value);
  std::int32_t ShadowWidth() const { return shadowWidth_; }
  virtual void SetShadowWidth(std::int32_t value);
  std::int32_t ShadowColor() const { return shadowColor_; }
  void SetShadowColor(std::int32_t value);
  // Also sets GradColor.
  void SetColor(std::int32_t value) override;

  // Key handling before the events: the in-place designer's, when installed.
  virtual bool HandleKey(std::int32_t& key, bool altHeld);
  virtual void DoShow();
  virtual void DoHide();
  void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  virtual void ScaleBounds(int divY, int mulY, int divX, int mulX);
  void Repaint() override;
  void RedrawBorder();
  // The frame's width on each side, by style.
  std::int32_t FrameInset() const;
  TScreenRect GetClientRect() const override;
  // Text extent in the font (on the canvas now painting or measuring).
  std::int32_t TextWidthOf(const std::string& text, const TGFont& font) const;
  // Lines split at line feeds: summed heights and the widest width.
  void MeasureText(const TGFont& font, const std::string& text, std::int32_t& height, std::int32_t& width) const;
  // A second clash while loading keeps the class library's duplicate-name error.
  void SetName(const std::string& name) override;

  void PaintFrame() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;

  TOnMouse OnClick, OnClickScript;
  TNotifyEvent OnFocus, OnFocusScript, OnLostFocus, OnLostFocusScript;
  TNotifyEvent OnShow, OnShowScript, OnHide, OnHideScript;
  tTradeObjectReceived OnTradeObject, OnTradeObjectScript;
  TOnCNKeyDown OnCNKeyDown, OnCNKeyDownScript;
  TOnOperation OnOperation, OnOperationScript;

 protected:
  void WndProc(TScreenMessage& message) override;
  // Draws the rounded face of the flared styles.
  void DrawRoundedFace(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t outline,
                       std::int32_t fill);
  void DrawDiagonal(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t colour);
  void DrawRoundedShadow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, int depth,
                         std::int32_t colour);

 private:
  void CNKeyDown(TScreenMessage& message);
  TBasePanel* UpdatingPanel();

  TPanelStyle panelStyle_ = psNormal;
  std::int32_t borderColor_;
  std::int32_t gradColor_;
  std::int32_t backGroundColor_ = static_cast<std::int32_t>(clNone);
  std::int32_t borderWidth_ = 0;
  std::int32_t shadowWidth_ = 0;
  bool repaintPending_ = false;
  std::int32_t shadowColor_ = 0;
  std::int32_t updateCount_ = 0;
};

// The container panel of a screen.
class TGPanel : public TBasePanel {
  VQ_OBJECT(TGPanel, TBasePanel)

 public:
  explicit TGPanel(TComponent* owner = nullptr);
  ~TGPanel() override;
  // Called in order at the start of destruction.
  TNotifyEvent OnBeforeDestroy, OnBeforeDestroy2;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;
  void Release(bool commit) override;
  // Frees the panel once the current event is over (posts CM_RELEASE to it).
  void PostRelease();

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  bool pressed_ = false;
};

class TGFontPanel : public TBasePanel {
  VQ_OBJECT(TGFontPanel, TBasePanel)

 public:
  explicit TGFontPanel(TComponent* owner = nullptr);
  TGFont* Font() const { return font_.get(); }
  // Copies the font.
  void SetFont(TGFont* value);
  TextHorAlign HorAlign() const { return horAlign_; }
  void SetHorAlign(TextHorAlign value);
  TextVerAlign VerAlign() const { return verAlign_; }
  void SetVerAlign(TextVerAlign value);
  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  void FontChanged() override;

 protected:
  TextHorAlign horAlign_ = thLeft;
  TextVerAlign verAlign_ = tvTop;

 private:
  std::unique_ptr<TGFont> font_;
};

class TGCustomLabel : public TGFontPanel {
  VQ_OBJECT(TGCustomLabel, TGFontPanel)

 public:
  explicit TGCustomLabel(TComponent* owner = nullptr);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  // Stores the caption; the hint mode goes on when read from a stream with an empty caption.
  virtual bool SetCaptionText(const std::string& text);
  // The hint while in hint mode with a hint, else the caption.
  virtual void GetDisplayText(std::string& text) const;
  screen::TColor HintColor() const { return screen::TColor(hintColor_); }
  void SetHintColor(screen::TColor value);
  bool UseGlobalHintColor() const { return useGlobalHintColor_; }
  void SetUseGlobalHintColor(bool value) { useGlobalHintColor_ = value; }
  bool HintMode() const { return hintMode_; }
  void SetHintMode(bool on);
  void SetHint(const std::string& value) override;
  TVisualComponent* AssociatedControl() const { return associated_; }
  void SetAssociatedControl(TVisualComponent* control) { associated_ = control; }

  void PaintContent() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;

 protected:
  void WndProc(TScreenMessage& message) override;
  // The colour the text takes now (hint, font or disabled colour).
  std::int32_t TextColor() const;

 private:
  std::int32_t hintColor_;
  bool hintMode_ = true;
  bool useGlobalHintColor_ = true;
  TVisualComponent* associated_ = nullptr;
  std::string caption_;
};

class TGLabel : public TGCustomLabel {
  VQ_OBJECT(TGLabel, TGCustomLabel)

 public:
  explicit TGLabel(TComponent* owner = nullptr) : TGCustomLabel(owner) {}
};

}  // namespace vq

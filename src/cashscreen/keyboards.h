// The on-screen keyboards of the cash-station screens: the text keyboard (63
// keys in 14 columns, 17 with the extra keys, by 5 rows, labelled from the
// layout of the language in use) and the numeric pad. Character keys send
// BCM_CHAR to the focused control, service keys send key codes; Caps, symbols
// and the language live in the process-wide keyboard state, so every
// keyboard follows. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "core/text/keyboard.h"

namespace vq {

class TVKeyboard;

// Relabels the numeric pad's decimal key (Text holds the caption).
inline constexpr std::uint32_t BCM_KEYCAPTION = 11048;
// The timer that ends a one-shot layout or a pending composition.
inline constexpr int kKeyboardSwitchTimer = 1;
inline constexpr int kOneShotLayoutMs = 5000;
inline constexpr int kComposeFlushMs = 2000;
// The smallest key side.
inline constexpr std::int32_t kMinKeySize = 12;

VQ_EVENT(TOnSwitchKBD, void(TVKeyboard* Sender, bool NewAlt, TGCustomButton* SwitchBtn, std::string& Layout));
VQ_EVENT(TOnSendMessage, void(TGCustomButton* Button, TScreenMessage& mes));

// Fits count keys of size with margins and gaps into total: keys shrink to
// fit but not below 12 pixels (then total grows); they never grow.
void ComputeKeySize(std::int32_t margin, std::int32_t count, std::int32_t interSize, std::int32_t& size,
                    std::int32_t& total);

class TVKeyboard : public TBasePanel {
  VQ_OBJECT(TVKeyboard, TBasePanel)

 public:
  explicit TVKeyboard(TComponent* owner = nullptr);
  ~TVKeyboard() override;

  std::int32_t InterSize() const { return interSize_; }
  void SetInterSize(std::int32_t value);
  std::int32_t LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(std::int32_t value);
  std::int32_t TopMargin() const { return topMargin_; }
  void SetTopMargin(std::int32_t value);
  TButtonLayout ButtonLayout() const { return buttonLayout_; }
  void SetButtonLayout(TButtonLayout value);
  TButtonLabel* ButtonLabel() const { return label_.get(); }
  void SetButtonLabel(TButtonLabel* value);
  std::int32_t ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(std::int32_t value);
  std::int32_t ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(std::int32_t value);
  screen::TColor ButtonColor() const { return screen::TColor(buttonColor_); }
  void SetButtonColor(screen::TColor value);
  screen::TColor ButtonBorderColor() const { return screen::TColor(buttonBorderColor_); }
  void SetButtonBorderColor(screen::TColor value);
  std::int32_t ButtonBorderWidth() const { return buttonBorderWidth_; }
  void SetButtonBorderWidth(std::int32_t value);
  std::int32_t ButtonShadowWidth() const { return buttonShadowWidth_; }
  void SetButtonShadowWidth(std::int32_t value);
  screen::TColor FontColor() const { return screen::TColor(fontColor_); }
  void SetFontColor(screen::TColor value);
  bool ExpButtons() const { return expButtons_; }
  void SetExpButtons(bool value);
  bool SendBackSpaceOnDel() const { return sendBackSpaceOnDel_; }
  void SetSendBackSpaceOnDel(bool value) { sendBackSpaceOnDel_ = value; }

  int KeyCount() const { return static_cast<int>(keys_.size()); }
  TGButton* Keys(int index) const { return keys_.at(static_cast<size_t>(index)); }
  std::int32_t KeyWidth() const { return keyWidth_; }
  std::int32_t KeyHeight() const { return keyHeight_; }
  int SwitchMode() const { return switchMode_; }
  const std::string& LatinName() const { return latinName_; }
  const std::string& NationalName() const { return nationalName_; }

  virtual void ShowExpButtons();
  virtual void BuildKeys(bool force);
  virtual void DeliverMessage(TGCustomButton* button, TScreenMessage& message);
  virtual std::uint8_t KeyColumnCount() const { return expButtons_ ? 17 : 14; }
  virtual std::uint8_t KeyRowCount() const { return 5; }
  virtual TGButton* CreateKey(int number);

  void ComputeKeyGrid();
  void ToggleCaps();
  void ToggleSymbols();
  void SwitchLanguage();
  void FlushCompose();
  void RefreshCaptions();

  void Loaded() override;
  void LanguageChanged() override { BuildKeys(false); }
  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
  void Timer(int id) override;

  TOnSwitchKBD OnSwitchKBD;
  TNotifyEvent OnSwitchCaps;
  TOnSendMessage OnSendMessage;

 protected:
  void PlaceKey(int index, int position, int row, int column);
  void SendKey(TGCustomButton* button);
  void TypeChar(TGCustomButton* button, unsigned char ch);
  void KeyPressed(TGCustomButton* button);
  void NotifySwitch();
  void ToggleCapsPress(TGCustomButton*) { ToggleCaps(); }
  void ToggleSymbolsPress(TGCustomButton*) { ToggleSymbols(); }
  void SwitchLanguagePress(TGCustomButton*) { SwitchLanguage(); }
  void CreateKeys(int count, int firstNumber);
  void ApplyToKeys();

  std::vector<TGButton*> keys_;
  tKeybLayout layout_;
  std::string latinName_, nationalName_;
  std::string compose_;
  int switchMode_ = 0;

 private:
  void LanguageKeyLook();
  std::int32_t buttonHeight_ = 40, keyHeight_ = 40, buttonWidth_ = 40, keyWidth_ = 40;
  bool sendBackSpaceOnDel_ = false;
  std::int32_t interSize_ = 2, leftMargin_ = 3, topMargin_ = 3;
  TButtonLayout buttonLayout_ = blDefault;
  bool layoutApplied_ = false;
  std::unique_ptr<TButtonLabel> label_;
  std::int32_t buttonColor_, buttonBorderColor_;
  std::int32_t fontColor_ = 0;
  bool expButtons_ = false;
  std::int32_t buttonBorderWidth_ = 1, buttonShadowWidth_ = 2;
};

class TNumberKeyboard : public TVKeyboard {
  VQ_OBJECT(TNumberKeyboard, TVKeyboard)

 public:
  explicit TNumberKeyboard(TComponent* owner = nullptr);
  bool CopeckMode() const { return copeckMode_; }
  void SetCopeckMode(bool value);

  void ShowExpButtons() override;
  void BuildKeys(bool force) override;
  std::uint8_t KeyColumnCount() const override { return 3; }
  std::uint8_t KeyRowCount() const override { return ExpButtons() ? 5 : 4; }

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  bool copeckMode_ = false;
};

}  // namespace vq

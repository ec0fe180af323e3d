#include "cashscreen/keyboards.h"

#include <algorithm>

#include "core/text/localize.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int kTextKeys = 63;
constexpr int kPadKeys = 13;
const char kPadLayout[] = "7894561230.";

// Key indexes of the text keyboard.
enum : int {
  kEnterKey = 50,
  kCapsKey = 51,
  kSpaceKey = 52,
  kLanguageKey = 53,
  kBackspaceKey = 54,
  kSymbolsKey = 55,
  kUpKey = 56,
  kLeftKey = 57,
  kDownKey = 58,
  kRightKey = 59,
  kEscKey = 60,
  kClearKey = 61,
  kDelKey = 62
};

std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t p = a * b;
  const std::int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
  return (p < 0) != (c < 0) ? -q : q;
}

// The caption of a layout entry: its text in the layout's code page, shown as UTF-8.
std::string EntryCaption(const tKeybLayout& layout, int position) {
  const std::string raw = layout.KeyText(position);
  if (layout.KeyTexts) return raw;
  std::string out;
  for (char c : raw) out += LayoutCharToUtf8(layout.Code, c);
  return out;
}

std::string DecimalSeparatorText() { return std::string(1, FormatSettings().DecimalSeparator); }

}  // namespace

void ComputeKeySize(std::int32_t margin, std::int32_t count, std::int32_t interSize, std::int32_t& size,
                    std::int32_t& total) {
  if (count <= 0) return;
  const std::int64_t needed =
      2 * std::int64_t{margin} + std::int64_t{count} * size + std::int64_t{count - 1} * interSize;
  // The smallest h >= 0 with needed - h x count <= total.
  std::int64_t h = needed <= total ? 0 : (needed - total + count - 1) / count;
  std::int64_t fitted = size - h;
  if (fitted < kMinKeySize) {
    size = kMinKeySize;
    total = static_cast<std::int32_t>(2 * std::int64_t{margin} + std::int64_t{count} * kMinKeySize +
                                      std::int64_t{count - 1} * interSize);
    return;
  }
  size = static_cast<std::int32_t>(fitted);
}

// --- TVKeyboard

TVKeyboard::TVKeyboard(TComponent* owner)
    : TBasePanel(owner),
      label_(std::make_unique<TButtonLabel>()),
      buttonColor_(PanelDefaults().PanelColor),
      buttonBorderColor_(kNoneColor) {
  label_->OnChange = [this] {
    for (TGButton* key : keys_) {
      const std::int32_t number = key->BLabel()->Number();
      key->BLabel()->Assign(label_.get());
      key->BLabel()->SetNumber(number);
    }
  };
  SetAcceptsControls(true);
  const int cols = KeyColumnCount(), rows = KeyRowCount();
  TBasePanel::SetBounds(Left(), Top(), cols * buttonWidth_ + 2 * leftMargin_ + (cols - 1) * interSize_,
                        rows * buttonHeight_ + 2 * topMargin_ + (rows - 1) * interSize_);
}

TVKeyboard::~TVKeyboard() {
  for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) delete *it;
  keys_.clear();
}

void TVKeyboard::SetInterSize(std::int32_t value) {
  if (value == interSize_) return;
  interSize_ = value;
  BuildKeys(false);
}

void TVKeyboard::SetLeftMargin(std::int32_t value) {
  if (value == leftMargin_) return;
  leftMargin_ = value;
  BuildKeys(false);
}

void TVKeyboard::SetTopMargin(std::int32_t value) {
  if (value == topMargin_) return;
  topMargin_ = value;
  BuildKeys(false);
}

void TVKeyboard::SetButtonWidth(std::int32_t value) {
  if (value == buttonWidth_) return;
  buttonWidth_ = value;
  SetWidth(Width());
}

void TVKeyboard::SetButtonHeight(std::int32_t value) {
  if (value == buttonHeight_) return;
  buttonHeight_ = value;
  SetHeight(Height());
}

void TVKeyboard::SetButtonLayout(TButtonLayout value) {
  if (value == buttonLayout_ && layoutApplied_) return;
  layoutApplied_ = true;
  buttonLayout_ = value == blLabel ? blFlat : value;
  for (TGButton* key : keys_) key->SetButtonLayout(buttonLayout_);
}

void TVKeyboard::SetButtonLabel(TButtonLabel* value) {
  if (value) label_->Assign(value);
}

void TVKeyboard::SetButtonColor(screen::TColor value) {
  if (value.Value() == buttonColor_) return;
  buttonColor_ = value.Value();
  ApplyToKeys();
}

void TVKeyboard::SetFontColor(screen::TColor value) {
  if (value.Value() == fontColor_) return;
  fontColor_ = value.Value();
  ApplyToKeys();
}

void TVKeyboard::SetButtonBorderWidth(std::int32_t value) {
  if (value == buttonBorderWidth_) return;
  buttonBorderWidth_ = value;
  ApplyToKeys();
}

void TVKeyboard::SetButtonShadowWidth(std::int32_t value) {
  if (value == buttonShadowWidth_) return;
  buttonShadowWidth_ = value;
  ApplyToKeys();
}

void TVKeyboard::SetButtonBorderColor(screen::TColor value) {
  if (value.Value() == buttonBorderColor_) return;
  buttonBorderColor_ = value.Value();
  ApplyToKeys();
}

void TVKeyboard::ApplyToKeys() {
  // A border in the face's own colour would vanish: black then.
  const bool same =
      ResolveColor(buttonColor_, SchemeColorValue(102)) == ResolveColor(buttonBorderColor_, SchemeColorValue(101));
  for (TGButton* key : keys_) {
    key->SetColor(buttonColor_);
    key->SetFontColor(screen::TColor(fontColor_));
    key->SetBorderWidth(buttonBorderWidth_);
    key->SetShadowWidth(buttonShadowWidth_);
    key->SetBorderColor(screen::TColor(same ? 0 : buttonBorderColor_));
  }
}

void TVKeyboard::SetExpButtons(bool value) {
  if (value == expButtons_) return;
  expButtons_ = value;
  ShowExpButtons();
  ComputeKeyGrid();
}

void TVKeyboard::ShowExpButtons() {
  for (int i = kUpKey; i <= kDelKey && i < KeyCount(); ++i) {
    keys_[static_cast<size_t>(i)]->SetEnabled(expButtons_ && !Designing());
    keys_[static_cast<size_t>(i)]->SetVisible(expButtons_);
  }
}

void TVKeyboard::ComputeKeyGrid() {
  std::int32_t w = buttonWidth_, total = Width();
  ComputeKeySize(leftMargin_, KeyColumnCount(), interSize_, w, total);
  keyWidth_ = w;
  std::int32_t h = buttonHeight_, totalH = Height();
  ComputeKeySize(topMargin_, KeyRowCount(), interSize_, h, totalH);
  keyHeight_ = h;
  TBasePanel::SetBounds(Left(), Top(), total, totalH);
}

TGButton* TVKeyboard::CreateKey(int number) {
  auto* key = new TGButton(nullptr);
  key->BLabel()->Assign(label_.get());
  key->BLabel()->SetNumber(number);
  key->SetParent(this);
  key->SetTextCharSet(1);
  key->SetButtonLayout(buttonLayout_);
  key->SetFontColor(screen::TColor(fontColor_));
  key->SetColor(buttonColor_);
  key->SetBorderColor(screen::TColor(buttonBorderColor_));
  key->SetBackGroundColor(screen::TColor(ColorValue()));
  key->SetBorderWidth(buttonBorderWidth_);
  key->SetShadowWidth(buttonShadowWidth_);
  key->SetTransparent(true);
  key->OnButtonPress = MethodOf<&TVKeyboard::SendKey>(this);
  key->SetEnabled(!Designing());
  return key;
}

void TVKeyboard::CreateKeys(int count, int firstNumber) {
  for (int i = 0; i < count; ++i) keys_.push_back(CreateKey(firstNumber + i));
}

void TVKeyboard::PlaceKey(int index, int position, int row, int column) {
  TGButton* key = keys_[static_cast<size_t>(index)];
  key->SetTextCharSet(1);
  if (position == 0) {
    key->SetText(" ");
  } else if (position > 0) {
    key->SetText(EntryCaption(layout_, position));
    key->SetTextCharSet(254);
  }
  key->SetEnabled(key->Text() != " " && !Designing());
  key->SetBounds(leftMargin_ + column * (keyWidth_ + interSize_), topMargin_ + row * (keyHeight_ + interSize_),
                 keyWidth_, keyHeight_);
  if (position > 0 && key->Text() != " ") {
    key->SetObjectParam(layout_.KeyText(position));
    key->OnButtonPress = MethodOf<&TVKeyboard::KeyPressed>(this);
  }
}

void TVKeyboard::LanguageKeyLook() {
  if (KeyCount() <= kSymbolsKey) return;
  TGButton* language = keys_[kLanguageKey];
  language->SetText(KeyboardState().FirstActive ? nationalName_ : latinName_);
  language->SetVisible(latinName_ != nationalName_ || (switchMode_ == 2 && !nationalName_.empty()));
  keys_[kSymbolsKey]->SetText(Translate(KeyboardState().SymbolsActive ? "ABC" : "!@#$"));
}

void TVKeyboard::BuildKeys(bool force) {
  if (LoadingOrReading() && !force) return;
  if (keys_.empty()) {
    ComputeKeyGrid();
    KeyboardState().GetLayoutCaptions(&layout_, latinName_, switchMode_, nationalName_);
    CreateKeys(kTextKeys, 1);
  }
  auto wide = [this](int n) { return n * keyWidth_ + (n - 1) * interSize_; };
  for (int i = 0; i < 12; ++i) PlaceKey(i, i + 1, 0, i);
  for (int i = 12; i < 24; ++i) PlaceKey(i, i + 1, 1, i - 11);
  for (int i = 24; i < 36; ++i) PlaceKey(i, i + 1, 2, i - 23);
  for (int i = 36; i < 46; ++i) PlaceKey(i, i + 1, 3, i - 34);
  PlaceKey(46, 0, 1, 0);
  PlaceKey(47, 0, 1, 13);
  PlaceKey(48, 0, 2, 0);
  PlaceKey(49, 0, 2, 13);
  struct TService {
    int Key, Row, Column, Width, Code;
    const char* Caption;
  };
  const bool pictures = buttonWidth_ > 31 && buttonHeight_ > 31;
  const TService services[] = {{kEnterKey, 3, 12, 2, 13, "Enter"},
                               {kCapsKey, 3, 0, 2, 0, "Caps"},
                               {kSpaceKey, 4, 2, 10, 0, nullptr},
                               {kLanguageKey, 4, 12, 2, 0, nullptr},
                               {kBackspaceKey, 0, 12, 2, 8, "Bkspace"},
                               {kSymbolsKey, 4, 0, 2, 0, nullptr},
                               {kUpKey, 2, 16, 1, 38, nullptr},
                               {kLeftKey, 3, 14, 1, 37, nullptr},
                               {kDownKey, 3, 15, 1, 40, nullptr},
                               {kRightKey, 3, 16, 1, 39, nullptr},
                               {kEscKey, 0, 14, 3, 27, "Esc"},
                               {kClearKey, 1, 16, 1, 45, "Clear"},
                               {kDelKey, 1, 14, 1, sendBackSpaceOnDel_ ? 8 : 46, "Del"}};
  for (const TService& s : services) {
    TGButton* key = keys_[static_cast<size_t>(s.Key)];
    PlaceKey(s.Key, -1, s.Row, s.Column);
    key->SetWidth(wide(s.Width));
    key->SetButtonTag(s.Code);
    key->OnButtonPress = MethodOf<&TVKeyboard::SendKey>(this);
    if (s.Caption) key->SetText(Translate(s.Caption));
    key->SetEnabled(!Designing());
  }
  for (int k : {kEnterKey, kBackspaceKey}) {
    TGButton* key = keys_[static_cast<size_t>(k)];
    key->SetTransparent(true);
    key->SetImageIndex(pictures ? (k == kEnterKey ? -1 : -2) : 0);
    key->SetButtonStyle(pictures ? bsPictureCenter : bsPictureLeft);
  }
  TGButton* space = keys_[kSpaceKey];
  space->SetText(" ");
  space->SetObjectParam(" ");
  space->OnButtonPress = MethodOf<&TVKeyboard::KeyPressed>(this);
  space->SetEnabled(!Designing());
  keys_[kCapsKey]->OnButtonPress = MethodOf<&TVKeyboard::ToggleCapsPress>(this);
  keys_[kSymbolsKey]->OnButtonPress = MethodOf<&TVKeyboard::ToggleSymbolsPress>(this);
  keys_[kLanguageKey]->OnButtonPress = MethodOf<&TVKeyboard::SwitchLanguagePress>(this);
  const int pictureOf[] = {-5, -3, -6, -4};
  for (int k = kUpKey; k <= kRightKey; ++k) {
    keys_[static_cast<size_t>(k)]->SetImageIndex(pictureOf[k - kUpKey]);
    keys_[static_cast<size_t>(k)]->SetButtonStyle(bsPictureCenter);
  }
  // The up key stands above the down key.
  keys_[kUpKey]->SetLeft(keys_[kUpKey]->Left() - keyWidth_ - interSize_);
  LanguageKeyLook();
  ShowExpButtons();
}

void TVKeyboard::SendKey(TGCustomButton* button) {
  if (button->ButtonTag() == 0) return;
  TScreenMessage m{.Msg = CN_KEYDOWN, .WParam = button->ButtonTag(), .LParam = 1};
  DeliverMessage(button, m);
}

void TVKeyboard::TypeChar(TGCustomButton* button, unsigned char ch) {
  if (ch < 32) return;
  TScreenMessage m{.Msg = BCM_CHAR, .LParam = ch};
  DeliverMessage(button, m);
}

void TVKeyboard::DeliverMessage(TGCustomButton* button, TScreenMessage& m) {
  m.Result = 0;
  if (OnSendMessage) OnSendMessage(button, m);
  if (m.Result != 0) return;
  DispatchToActiveControl(this, m);
}

void TVKeyboard::KeyPressed(TGCustomButton* button) {
  std::string text = button->ObjectParam();
  if (text.empty()) return;
  tVQ7KeyboardState& state = KeyboardState();
  const bool pending = state.SwitchPending;
  bool allowed = true;
  if (switchMode_ == 1 && state.IsLayoutKey(text, allowed)) {
    FlushCompose();
    return;
  }
  if (ObjectAs<TNumberKeyboard>(this) && (text == "." || text == ",")) text = DecimalSeparatorText();
  if (!allowed) compose_.clear();
  if (switchMode_ == 1 && pending != state.SwitchPending) FlushCompose();
  for (char c : text) TypeChar(button, static_cast<unsigned char>(c));
  // The alternate layout serves one character.
  if (!state.FirstActive && switchMode_ == 2) SwitchLanguage();
}

void TVKeyboard::ToggleCaps() {
  KeyboardState().UpperCase = !KeyboardState().UpperCase;
  std::string caption;
  KeyboardState().GetKeyChars(&layout_, caption);
  NotifySwitch();
  RefreshCaptions();
}

void TVKeyboard::ToggleSymbols() {
  KeyboardState().SymbolsActive = !KeyboardState().SymbolsActive;
  std::string caption;
  KeyboardState().GetKeyChars(&layout_, caption);
  NotifySwitch();
  RefreshCaptions();
}

void TVKeyboard::SwitchLanguage() {
  tVQ7KeyboardState& state = KeyboardState();
  state.SymbolsActive = false;
  state.SetFirstActive(!state.FirstActive);
  std::string caption;
  state.GetKeyChars(&layout_, caption);
  if (state.FirstActive) {
    compose_.clear();
    if (switchMode_ != 0 && Host()) Host()->StopTimer(this, kKeyboardSwitchTimer);
  } else if ((switchMode_ == 2 || (switchMode_ == 1 && state.SwitchPending)) && Host()) {
    Host()->StartTimer(this, kKeyboardSwitchTimer, kOneShotLayoutMs);
  }
  NotifySwitch();
  RefreshCaptions();
}

void TVKeyboard::FlushCompose() {
  tVQ7KeyboardState& state = KeyboardState();
  if (state.FirstActive) return;
  if (state.SwitchPending && switchMode_ == 1 && Host()) {
    Host()->StartTimer(this, kKeyboardSwitchTimer, kComposeFlushMs);
  } else {
    for (char c : compose_) TypeChar(nullptr, static_cast<unsigned char>(c));
    compose_.clear();
  }
  std::string caption;
  state.GetKeyChars(&layout_, caption);
  RefreshCaptions();
}

void TVKeyboard::Timer(int id) {
  if (id != kKeyboardSwitchTimer) return;
  if (Host()) Host()->StopTimer(this, kKeyboardSwitchTimer);
  tVQ7KeyboardState& state = KeyboardState();
  if (!state.FirstActive && switchMode_ == 2) {
    SwitchLanguage();
  } else if (!state.FirstActive && switchMode_ == 1 && state.SwitchPending) {
    state.SwitchPending = false;
    FlushCompose();
  }
}

void TVKeyboard::RefreshCaptions() {
  const int entries = std::min(layout_.KeyCount(), 46);
  for (int i = 0; i < entries && i < KeyCount(); ++i) {
    keys_[static_cast<size_t>(i)]->SetText(EntryCaption(layout_, i + 1));
    keys_[static_cast<size_t>(i)]->SetObjectParam(layout_.KeyText(i + 1));
  }
  LanguageKeyLook();
}

void TVKeyboard::NotifySwitch() {
  if (!OnSwitchKBD || keys_.size() <= kCapsKey) return;
  std::string layout = layout_.Row;
  OnSwitchKBD(this, KeyboardState().FirstActive, keys_[kCapsKey], layout);
  if (layout != layout_.Row) layout_.SetRow(layout_.Code, layout);
}

void TVKeyboard::Loaded() {
  BuildKeys(true);
  TBasePanel::Loaded();
}

void TVKeyboard::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TBasePanel::ScaleBounds(divY, mulY, divX, mulX);
  const auto a = static_cast<std::int32_t>(MulDivRound(buttonWidth_ + interSize_, mulX, divX));
  const auto b = static_cast<std::int32_t>(MulDivRound(buttonHeight_ + interSize_, mulY, divY));
  leftMargin_ = static_cast<std::int32_t>(MulDivRound(leftMargin_, mulX, divX));
  topMargin_ = static_cast<std::int32_t>(MulDivRound(topMargin_, mulY, divY));
  interSize_ = std::min(a - static_cast<std::int32_t>(MulDivRound(buttonWidth_, mulX, divX)),
                        b - static_cast<std::int32_t>(MulDivRound(buttonHeight_, mulY, divY)));
  buttonWidth_ = a - interSize_;
  buttonHeight_ = b - interSize_;
  if (!keys_.empty()) ComputeKeyGrid();
  BuildKeys(false);
}

void TVKeyboard::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  if (!keys_.empty() && (width != Width() || height != Height())) {
    std::int32_t w = buttonWidth_;
    ComputeKeySize(leftMargin_, KeyColumnCount(), interSize_, w, width);
    keyWidth_ = w;
    std::int32_t h = buttonHeight_;
    ComputeKeySize(topMargin_, KeyRowCount(), interSize_, h, height);
    keyHeight_ = h;
    TBasePanel::SetBounds(left, top, width, height);
    BuildKeys(false);
    return;
  }
  TBasePanel::SetBounds(left, top, width, height);
}

// --- TNumberKeyboard

TNumberKeyboard::TNumberKeyboard(TComponent* owner) : TVKeyboard(owner) {
  const int cols = KeyColumnCount(), rows = KeyRowCount();
  TBasePanel::SetBounds(Left(), Top(), cols * ButtonWidth() + 2 * LeftMargin() + (cols - 1) * InterSize(),
                        rows * ButtonHeight() + 2 * TopMargin() + (rows - 1) * InterSize());
  layout_.SetRow(0, kPadLayout);
}

void TNumberKeyboard::SetCopeckMode(bool value) {
  if (value == copeckMode_) return;
  copeckMode_ = value;
  BuildKeys(false);
}

void TNumberKeyboard::ShowExpButtons() {
  if (KeyCount() <= 12) return;
  keys_[12]->SetEnabled(ExpButtons() && !Designing());
  keys_[12]->SetVisible(ExpButtons());
}

void TNumberKeyboard::BuildKeys(bool force) {
  if (LoadingOrReading() && !force) return;
  if (keys_.empty()) {
    ComputeKeyGrid();
    CreateKeys(kPadKeys, 0);
  }
  for (int i = 0; i < 11; ++i) PlaceKey(i, i + 1, i / 3, i % 3);
  PlaceKey(11, -1, 3, 2);
  PlaceKey(12, -1, 4, 0);
  // The decimal key types the program's separator; in copeck mode it reads "00".
  TGButton* decimal = keys_[10];
  decimal->SetTextCharSet(1);
  decimal->SetText(copeckMode_ ? "00" : DecimalSeparatorText());
  decimal->SetObjectParam(copeckMode_ ? "00" : ".");
  TGButton* del = keys_[11];
  del->SetText(Translate("Del"));
  del->SetButtonTag(SendBackSpaceOnDel() ? 8 : 46);
  del->OnButtonPress = MethodOf<&TNumberKeyboard::SendKey>(this);
  del->SetEnabled(!Designing());
  TGButton* enter = keys_[12];
  enter->SetText(Translate("Enter"));
  enter->SetWidth(3 * KeyWidth() + 2 * InterSize());
  enter->SetButtonTag(13);
  enter->OnButtonPress = MethodOf<&TNumberKeyboard::SendKey>(this);
  ShowExpButtons();
}

void TNumberKeyboard::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_KEYCAPTION) {
    if (keys_.empty()) BuildKeys(true);
    const std::string separator = DecimalSeparatorText();
    for (TGButton* key : keys_) {
      const std::string& caption = key->Text();
      if (caption != separator && caption != "AM\\PM" && caption != "00") continue;
      const std::string text = m.Text == separator && copeckMode_ ? "00" : m.Text;
      key->SetText(text);
      key->SetObjectParam(text);
      break;
    }
    m.Result = 1;
    return;
  }
  TVKeyboard::WndProc(m);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TVKeyboard)
VQ_PROP(InterSize, &Self::InterSize, &Self::SetInterSize);
VQ_PROP(LeftMargin, &Self::LeftMargin, &Self::SetLeftMargin);
VQ_PROP(TopMargin, &Self::TopMargin, &Self::SetTopMargin);
VQ_PROP(ButtonLayout, &Self::ButtonLayout, &Self::SetButtonLayout);
VQ_PROP(ButtonLabel, &Self::ButtonLabel, &Self::SetButtonLabel);
VQ_PROP(ButtonHeight, &Self::ButtonHeight, &Self::SetButtonHeight);
VQ_PROP(ButtonWidth, &Self::ButtonWidth, &Self::SetButtonWidth);
VQ_PROP(ButtonColor, &Self::ButtonColor, &Self::SetButtonColor);
VQ_PROP(ButtonBorderColor, &Self::ButtonBorderColor, &Self::SetButtonBorderColor).Default(kNoneColor);
VQ_PROP(ButtonBorderWidth, &Self::ButtonBorderWidth, &Self::SetButtonBorderWidth).Default(1);
VQ_PROP(ButtonShadowWidth, &Self::ButtonShadowWidth, &Self::SetButtonShadowWidth).Default(2);
VQ_PROP(FontColor, &Self::FontColor, &Self::SetFontColor);
VQ_PROP(ExpButtons, &Self::ExpButtons, &Self::SetExpButtons);
VQ_PROP(OnSwitchKBD, &Self::OnSwitchKBD, &Self::OnSwitchKBD);
VQ_PROP(OnSwitchCaps, &Self::OnSwitchCaps, &Self::OnSwitchCaps);
VQ_PROP(OnSendMessage, &Self::OnSendMessage, &Self::OnSendMessage);
VQ_PROP(SendBackSpaceOnDel, &Self::SendBackSpaceOnDel, &Self::SetSendBackSpaceOnDel);
VQ_END_CLASS

VQ_BEGIN_CLASS(TNumberKeyboard)
VQ_PROP(CopeckMode, &Self::CopeckMode, &Self::SetCopeckMode);
VQ_END_CLASS

}  // namespace vq

#include "cashscreen/beditors.h"

#include <algorithm>
#include <cmath>

#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "core/text/charsets.h"
#include "core/text/keyboard.h"
#include "core/text/nationalcp.h"
#include "core/text/textproc.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::int32_t CharCount(const std::string& s) {
  std::int32_t n = 0;
  for (char c : s) n += !IsContinuation(c);
  return n;
}

// Byte offset of the character at 0-based index chars (the size when past the end).
std::size_t ByteOffset(const std::string& s, std::int32_t chars) {
  std::size_t at = 0;
  for (; chars > 0 && at < s.size(); --chars) {
    ++at;
    while (at < s.size() && IsContinuation(s[at])) ++at;
  }
  return at;
}

std::string Utf8Of(char32_t cp) {
  if (cp < 0x10000) return WideToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
  const char32_t v = cp - 0x10000;
  return WideToUtf8(
      std::u16string{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))});
}

char DecimalSeparator() { return FormatSettings().DecimalSeparator; }

bool IsSeparator(char32_t ch) { return ch == '.' || ch == static_cast<unsigned char>(DecimalSeparator()); }

// Whole minor units: the last two digits are always the decimals.
std::string CopeckText(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (IsSeparator(static_cast<unsigned char>(c))) continue;
    if (c < '0' || c > '9') throw EConvertError("'" + text + "' is not a valid integer value");
    digits += c;
  }
  while (digits.size() <= 2) digits.insert(0, "0");
  const std::string whole = digits.substr(0, digits.size() - 2);
  return std::to_string(StrToInt64(whole)) + DecimalSeparator() + digits.substr(digits.size() - 2);
}

// The processor's form of the text: code page 1258 with combining tone marks.
std::string ToProcessorText(const std::string& utf8) { return WideToVietCp1258(Utf8ToWide(utf8)); }
std::string FromProcessorText(const std::string& cp1258) { return WideToUtf8(VietCp1258ToWideStr(cp1258)); }

// The keyboard's text processor while Vietnamese is in use and it can hold
// the text; else null. A text with letters outside code page 1258 is edited
// plainly rather than losing them.
tTextProcessor* ProcessorFor(const std::string& text) {
  tTextProcessor* processor = KeyboardState().TextProcessor();
  if (processor && FromProcessorText(ToProcessorText(text)) != text) return nullptr;
  return processor;
}

// Positions in the text, in the processor's letters when one is active.
std::int32_t TextLength(const std::string& text) {
  tTextProcessor* processor = ProcessorFor(text);
  return processor ? processor->CharCount(ToProcessorText(text)) : CharCount(text);
}

// The text without the character at pos (1-based; outside the text: unchanged).
std::string DeleteAt(const std::string& text, std::int32_t pos) {
  if (tTextProcessor* processor = ProcessorFor(text)) {
    std::string cp = ToProcessorText(text);
    processor->DeleteChar(cp, pos);
    return FromProcessorText(cp);
  }
  if (pos < 1 || pos > CharCount(text)) return text;
  std::string changed = text;
  const std::size_t from = ByteOffset(text, pos - 1);
  changed.erase(from, ByteOffset(text, pos) - from);
  return changed;
}

TVisualComponent* RootOf(TVisualComponent* c) {
  while (c->Parent()) c = c->Parent();
  return c;
}

}  // namespace

// --- TCustomNumEditor

TCustomNumEditor::TCustomNumEditor(TComponent* owner) : TGCustomLabel(owner) {
  horAlign_ = thRight;
  verAlign_ = tvCenter;
  SetTabStop(true);
}

void TCustomNumEditor::SetText(const std::string& text) {
  if (text != Caption()) edited_ = false;
  UpdateText(text);
  modified_ = false;
}

void TCustomNumEditor::UpdateText(const std::string& text) {
  if (text != Caption()) {
    ChangeText(text);
    Repaint();
  } else if (HintMode() && !ComponentState().Contains(csReading)) {
    SetHintMode(false);
  }
}

void TCustomNumEditor::ChangeText(std::string text) {
  for (TOnChangeText* handler : {&OnChange, &OnChangeScript}) {
    if (!*handler || inChange_) continue;
    bool allow = true;
    inChange_ = true;
    ScopeExit guard([this] { inChange_ = false; });
    (*handler)(this, text, allow);
    if (!allow) return;
  }
  if (copeckMode_ && !text.empty()) text = CopeckText(text);
  if (maxLength_ >= 1) text.resize(ByteOffset(text, maxLength_));
  SetCaptionText(text);
  if (TTestSupp::TestMode()) {
    // The masked form, never the password itself.
    ProcessErrorFmt(76, "%s.%s.SetText(%s)", {std::string(ClassName()), Name(), MaskedText()});
  }
  if (OnChanged) OnChanged(this);
  if (OnChangedScript) OnChangedScript(this);
}

void TCustomNumEditor::DoShowList(bool second, bool& shown) {
  shown = false;
  TNotifyEvent& handler = second ? OnShowList2 : OnShowList;
  TNotifyEvent& script = second ? OnShowList2Script : OnShowListScript;
  for (TNotifyEvent* h : {&handler, &script}) {
    if (!*h) continue;
    (*h)(this);
    shown = true;
  }
}

std::string TCustomNumEditor::BaseText() const { return edited_ || !clearOnFirstChar_ ? Caption() : std::string(); }

bool TCustomNumEditor::InsertChar(char32_t ch) {
  if (!Enabled()) return false;
  const std::string base = BaseText();
  if (IsSeparator(ch)) {
    if (!editFloat_ || (Caption().find(DecimalSeparator()) != std::string::npos && !copeckMode_)) return false;
    SetText(base + DecimalSeparator());
    // The digits typed so far become whole units.
    if (copeckMode_) SetText(Caption() + "00");
  } else if (ch >= '0' && ch <= '9') {
    SetText(base + static_cast<char>(ch));
  } else {
    if (ch == 'D') {
      std::int32_t key = 8;
      HandleKey(key, false);
    }
    return false;
  }
  modified_ = true;
  return true;
}

bool TCustomNumEditor::TextIsEmpty() const { return Trim(Caption()).empty(); }

void TCustomNumEditor::SetMaxLength(std::int32_t value) {
  maxLength_ = value;
  if (value > 0 && CharCount(Caption()) > value) UpdateText(Caption().substr(0, ByteOffset(Caption(), value)));
}

void TCustomNumEditor::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  SetEnabled(!value);
}

void TCustomNumEditor::SetEditFloat(bool value) {
  if (!value && Caption().find(DecimalSeparator()) != std::string::npos) {
    double number = 0;
    UpdateText(TryStrToFloat(Caption(), number, FormatSettings()) ? std::to_string(std::llround(number)) : "");
  }
  editFloat_ = value;
}

void TCustomNumEditor::SetCopeckMode(bool value) {
  if (value == copeckMode_) return;
  copeckMode_ = value && editFloat_;
  UpdateText("");
}

void TCustomNumEditor::SetPasswordChar(char value) {
  passwordChar_ = value;
  Repaint();
}

std::string TCustomNumEditor::MaskedText() const {
  return MaskChar() ? std::string(static_cast<std::size_t>(CharCount(Caption())), MaskChar()) : Caption();
}

void TCustomNumEditor::GetDisplayText(std::string& text) const {
  TGCustomLabel::GetDisplayText(text);
  if (!Caption().empty()) text = MaskedText();
}

TScreenRect TCustomNumEditor::GetClientRect() const {
  TScreenRect r = TGCustomLabel::GetClientRect();
  // The focus rings do not move the text.
  if (savedBorderWidth_ >= 0) {
    const std::int32_t d = BorderWidth() - savedBorderWidth_;
    r = {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
  }
  return {r.Left + 5, r.Top, r.Right - 5, r.Bottom};
}

void TCustomNumEditor::DoMouseDown(std::int32_t x, std::int32_t y) {
  if (!TabStop()) return;
  TScreenHost* host = Host();
  if (host && host->ActiveControl() == this)
    edited_ = true;
  else if (host)
    host->SetActiveControl(this);
  TGCustomLabel::DoMouseDown(x, y);
}

void TCustomNumEditor::EnterKey() {
  bool goNext = true;
  if (OnEnterKey) OnEnterKey(this, goNext);
  if (OnEnterKeyScript) OnEnterKeyScript(this, goNext);
  if (!goNext) return;
  TScreenHost* host = Host();
  if (!host) return;
  if (TVisualComponent* next = FindNextTabStop(RootOf(this), this)) host->SetActiveControl(next);
}

bool TCustomNumEditor::HandleKey(std::int32_t& key, bool altHeld) {
  bool handled = true;
  if (altHeld && key != 122) return TGCustomLabel::HandleKey(key, altHeld);
  switch (key) {
    case 8:
      if (!readOnly_ && !Caption().empty()) {
        UpdateText(Caption().substr(0, ByteOffset(Caption(), CharCount(Caption()) - 1)));
        modified_ = true;
      }
      break;
    case 13:
      EnterKey();
      key = 0;
      break;
    case 45:
    case 46:
      if (!readOnly_) {
        UpdateText("");
        modified_ = true;
      }
      break;
    case 110:
    case 188:
    case 190:
      if (!readOnly_ && editFloat_) InsertChar(static_cast<unsigned char>(DecimalSeparator()));
      break;
    case 122: {
      bool shown = false;
      DoShowList(altHeld, shown);
      handled = shown;
      break;
    }
    default:
      if ((key >= 48 && key <= 57) || (key >= 96 && key <= 105)) {
        if (!readOnly_) InsertChar(static_cast<char32_t>(key >= 96 ? key - 48 : key));
      } else {
        return TGCustomLabel::HandleKey(key, altHeld);
      }
  }
  if (handled) edited_ = true;
  return handled;
}

void TCustomNumEditor::WndProc(TScreenMessage& m) {
  switch (m.Msg) {
    case BCM_CHAR:
      if (InsertChar(static_cast<char32_t>(m.LParam))) edited_ = modified_ = true;
      m.Result = 1;
      return;
    case BCM_APPENDNUMBER: {
      const std::string before = Caption();
      SetText(BaseText() + std::to_string(m.LParam));
      if (Caption() != before) edited_ = modified_ = true;
      m.Result = 1;
      return;
    }
    case BCM_FOCUSCHANGED:
      if (m.WParam == 1 && savedBorderWidth_ < 0) {
        if (ClearsEditedOnFocus()) edited_ = false;
        savedBorderWidth_ = BorderWidth();
        SetBorderWidth(savedBorderWidth_ + 2);
      } else if (m.WParam == 0) {
        if (Caption().empty() && !Hint().empty() && !HintMode()) SetHintMode(true);
        if (savedBorderWidth_ >= 0) {
          SetBorderWidth(savedBorderWidth_);
          savedBorderWidth_ = -1;
        }
      }
      TGCustomLabel::WndProc(m);
      RedrawBorder();
      return;
    default:
      TGCustomLabel::WndProc(m);
  }
}

// --- TGEditor

TGEditor::TGEditor(TComponent* owner) : TCustomNumEditor(owner) { horAlign_ = thLeft; }

bool TGEditor::HasFocus() const {
  TScreenHost* host = Host();
  return host && host->ActiveControl() == this;
}

void TGEditor::SetText(const std::string& text) {
  TCustomNumEditor::SetText(text);
  caretPos_ = 1;
  if (HasFocus()) {
    ResetProcessor();
    UpdateCaret();
  }
}

void TGEditor::ResetProcessor() {
  if (tTextProcessor* processor = KeyboardState().TextProcessor())
    processor->Reset(ToProcessorText(Caption()), caretPos_);
}

void TGEditor::MoveCaret(std::int32_t pos) {
  caretPos_ = std::clamp(pos, 1, TextLength(Caption()) + 1);
  ResetProcessor();
}

bool TGEditor::InsertChar(char32_t ch) {
  std::string text = BaseText();
  std::int32_t at = std::clamp(caretPos_, 1, TextLength(text) + 1);
  const std::string typed = Utf8Of(ch);
  tTextProcessor* processor = ProcessorFor(text + typed);
  const std::string typedCp = processor ? ToProcessorText(typed) : std::string();
  if (processor && typedCp.size() == 1) {
    // The processor may fold the key into the letters before the caret; at
    // becomes the position of the letter it produced.
    std::string cp = ToProcessorText(text);
    processor->InsertChar(typedCp[0], cp, at);
    text = FromProcessorText(cp);
  } else {
    text.insert(ByteOffset(text, at - 1), typed);
  }
  UpdateText(text);
  modified_ = true;
  caretPos_ = at;
  if (Caption() == text) ++caretPos_;
  UpdateCaret();
  return true;
}

bool TGEditor::EditKey(std::int32_t& key, bool altHeld) {
  if (altHeld) return false;
  bool handled = true;
  const std::string text = Caption();
  switch (key) {
    case 8:
      if (caretPos_ > 1) {
        const std::string changed = DeleteAt(text, caretPos_ - 1);
        UpdateText(changed);
        if (Caption() == changed && changed != text) --caretPos_;
      }
      modified_ = true;
      break;
    case 35:
      MoveCaret(TextLength(text) + 1);
      break;
    case 36:
      MoveCaret(1);
      break;
    case 37:
      MoveCaret(caretPos_ - 1);
      break;
    case 39:
      MoveCaret(caretPos_ + 1);
      break;
    case 46:
      caretPos_ = std::min(caretPos_, TextLength(text));
      if (caretPos_ >= 1) UpdateText(DeleteAt(text, caretPos_));
      modified_ = true;
      break;
    default: {
      const char c = KeyboardState().KeyToChar(key);
      if (static_cast<unsigned char>(c) < ' ') {
        handled = false;
        break;
      }
      // The layout's byte is in the code page of its language.
      const std::u16string wide = Utf8ToWide(LayoutCharToUtf8(KeyboardState().Layout.Code, c));
      const char32_t ch =
          static_cast<unsigned char>(c) < 0x80 || wide.empty() ? static_cast<unsigned char>(c) : wide[0];
      if (!ReadOnly()) InsertChar(ch);
    }
  }
  edited_ = edited_ || (handled && Enabled());
  return handled;
}

void TGEditor::UpdateCaret() {
  caretPos_ = std::clamp(caretPos_, 1, TextLength(Caption()) + 1);
  // A moved caret shows at once and blinks from there.
  if (HasFocus()) RestartBlink(true);
  Repaint();
}

void TGEditor::RestartBlink(bool on) {
  caretShown_ = on;
  TScreenHost* host = Host();
  if (!host) return;
  if (on)
    host->StartTimer(this, kCaretTimer, kCaretBlinkMs);
  else
    host->StopTimer(this, kCaretTimer);
}

void TGEditor::Timer(int id) {
  if (id != kCaretTimer) return TCustomNumEditor::Timer(id);
  const TScreenRect r = CaretRect();
  if (r.Width() <= 0) {
    // Hidden or unfocused: nothing to blink.
    RestartBlink(false);
    return;
  }
  caretShown_ = !caretShown_;
  InvalidateArea(r.Left, r.Top, r.Width(), r.Height());
}

TScreenRect TGEditor::CaretRect() const {
  if (!HasFocus() || !IsVisibleChain()) return {};
  std::string shown;
  GetDisplayText(shown);
  if (HintMode() && !Hint().empty()) shown.clear();
  const std::int32_t pos = std::clamp(caretPos_, 1, CharCount(shown) + 1);
  const std::size_t at = ByteOffset(shown, pos - 1);
  const std::string under = pos <= CharCount(shown) ? shown.substr(at, ByteOffset(shown, pos) - at) : "1";
  const std::int32_t x = TextWidthOf(shown.substr(0, at), *Font());
  const std::int32_t w = TextWidthOf(under, *Font());
  const TScreenRect r = GetClientRect();
  return TScreenRect::Bounds(r.Left + x, r.Bottom - 5, w, 2);
}

void TGEditor::DoMouseDown(std::int32_t x, std::int32_t y) {
  if (!TabStop()) return;
  TCustomNumEditor::DoMouseDown(x, y);
  std::string shown;
  GetDisplayText(shown);
  const std::int32_t px = x - GetClientRect().Left;
  const std::int32_t count = CharCount(shown);
  caretPos_ = count + 1;
  for (std::int32_t i = 1; i <= count; ++i)
    if (px <= 0 || TextWidthOf(shown.substr(0, ByteOffset(shown, i)), *Font()) >= px) {
      caretPos_ = i;
      break;
    }
  ResetProcessor();
  UpdateCaret();
}

void TGEditor::PaintContent() {
  TCustomNumEditor::PaintContent();
  if (!CaretShown()) return;
  const TScreenRect r = CaretRect();
  FillRectClipped(r.Left, r.Top, r.Width(), r.Height(), Font()->ColorValue());
}

void TGEditor::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_APPENDNUMBER) {
    // Appended in place: the caret moves on by the digits instead of going home.
    const std::string before = Caption(), digits = std::to_string(m.LParam);
    UpdateText(BaseText() + digits);
    if (Caption() != before) edited_ = modified_ = true;
    caretPos_ += static_cast<std::int32_t>(digits.size());
    UpdateCaret();
    m.Result = 1;
    return;
  }
  if (m.Msg == CN_KEYDOWN) {
    NoteUserActivity();
    const auto keyData = static_cast<std::uint32_t>(m.LParam);
    int repeat = static_cast<int>(keyData & 0xFFFF);
    std::int32_t key = static_cast<std::int32_t>(m.WParam);
    const bool alt = keyData & kKeyDataAlt;
    bool edited = false;
    while (repeat > 0 && key != 0 && EditKey(key, alt)) {
      m.Result = 1;
      edited = true;
      --repeat;
    }
    if (edited) UpdateCaret();
    if (repeat > 0 && key != 0 && m.Result == 0) {
      const std::string before = Caption();
      m.WParam = key;
      TCustomNumEditor::WndProc(m);
      if (Caption() != before) UpdateCaret();
    }
    return;
  }
  TCustomNumEditor::WndProc(m);
  if (m.Msg == BCM_FOCUSCHANGED) {
    if (m.WParam == 1) {
      caretPos_ = TextLength(Caption()) + 1;
      ResetProcessor();
    }
    RestartBlink(m.WParam == 1);
    Repaint();
  }
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TCustomNumEditor)
VQ_END_CLASS

VQ_BEGIN_CLASS(TNumEditor)
VQ_PROP(ReadOnly, &TNumEditor::ReadOnly, &TNumEditor::SetReadOnly);
VQ_PROP(MaxLength, &TNumEditor::MaxLength, &TNumEditor::SetMaxLength);
VQ_PROP(Text, &TNumEditor::Text, &TNumEditor::SetTextProp);
VQ_PROP(PanelStyle, &TNumEditor::PanelStyle, &TNumEditor::SetPanelStyle);
VQ_PROP(TabStop, &TNumEditor::TabStop, &TNumEditor::SetTabStop).Default(true);
VQ_PROP(EditFloat, &TNumEditor::EditFloat, &TNumEditor::SetEditFloat);
VQ_PROP(OnChange, &TNumEditor::OnChange, &TNumEditor::OnChange);
VQ_PROP(OnChangeScript, &TNumEditor::OnChangeScript, &TNumEditor::OnChangeScript);
VQ_PROP(OnChanged, &TNumEditor::OnChanged, &TNumEditor::OnChanged);
VQ_PROP(OnChangedScript, &TNumEditor::OnChangedScript, &TNumEditor::OnChangedScript);
VQ_PROP(OnShowList, &TNumEditor::OnShowList, &TNumEditor::OnShowList);
VQ_PROP(OnShowListScript, &TNumEditor::OnShowListScript, &TNumEditor::OnShowListScript);
VQ_PROP(OnShowList2, &TNumEditor::OnShowList2, &TNumEditor::OnShowList2);
VQ_PROP(OnShowList2Script, &TNumEditor::OnShowList2Script, &TNumEditor::OnShowList2Script);
VQ_PROP(OnEnterKey, &TNumEditor::OnEnterKey, &TNumEditor::OnEnterKey);
VQ_PROP(OnEnterKeyScript, &TNumEditor::OnEnterKeyScript, &TNumEditor::OnEnterKeyScript);
VQ_PROP(OnTradeObject, &TNumEditor::OnTradeObject, &TNumEditor::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &TNumEditor::OnTradeObjectScript, &TNumEditor::OnTradeObjectScript);
VQ_PROP(PasswordChar, &TNumEditor::PasswordChar, &TNumEditor::SetPasswordChar);
VQ_PROP(ClearOnFirstChar, &TNumEditor::ClearOnFirstChar, &TNumEditor::SetClearOnFirstChar);
VQ_PROP(CopeckMode, &TNumEditor::CopeckMode, &TNumEditor::SetCopeckMode).Default(false);
VQ_PROP(HorAlign, &TNumEditor::HorAlign, &TNumEditor::SetHorAlign).Default(thRight);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGEditor)
VQ_PROP(ReadOnly, &TGEditor::ReadOnly, &TGEditor::SetReadOnly);
VQ_PROP(MaxLength, &TGEditor::MaxLength, &TGEditor::SetMaxLength);
VQ_PROP(Text, &TGEditor::Text, &TGEditor::SetTextProp);
VQ_PROP(PanelStyle, &TGEditor::PanelStyle, &TGEditor::SetPanelStyle);
VQ_PROP(TabStop, &TGEditor::TabStop, &TGEditor::SetTabStop).Default(true);
VQ_PROP(OnChange, &TGEditor::OnChange, &TGEditor::OnChange);
VQ_PROP(OnChangeScript, &TGEditor::OnChangeScript, &TGEditor::OnChangeScript);
VQ_PROP(OnChanged, &TGEditor::OnChanged, &TGEditor::OnChanged);
VQ_PROP(OnChangedScript, &TGEditor::OnChangedScript, &TGEditor::OnChangedScript);
VQ_PROP(OnShowList, &TGEditor::OnShowList, &TGEditor::OnShowList);
VQ_PROP(OnShowListScript, &TGEditor::OnShowListScript, &TGEditor::OnShowListScript);
VQ_PROP(OnShowList2, &TGEditor::OnShowList2, &TGEditor::OnShowList2);
VQ_PROP(OnShowList2Script, &TGEditor::OnShowList2Script, &TGEditor::OnShowList2Script);
VQ_PROP(OnEnterKey, &TGEditor::OnEnterKey, &TGEditor::OnEnterKey);
VQ_PROP(OnEnterKeyScript, &TGEditor::OnEnterKeyScript, &TGEditor::OnEnterKeyScript);
VQ_PROP(OnTradeObject, &TGEditor::OnTradeObject, &TGEditor::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &TGEditor::OnTradeObjectScript, &TGEditor::OnTradeObjectScript);
VQ_PROP(PasswordChar, &TGEditor::PasswordChar, &TGEditor::SetPasswordChar);
VQ_PROP(Hint, &TGEditor::Hint, &TGEditor::SetHint);
VQ_PROP(HintColor, &TGEditor::HintColor, &TGEditor::SetHintColor);
VQ_PROP(UseGlobalHintColor, &TGEditor::UseGlobalHintColor, &TGEditor::SetUseGlobalHintColor);
VQ_PROP(ClearOnFirstChar, &TGEditor::ClearOnFirstChar, &TGEditor::SetClearOnFirstChar);
VQ_END_CLASS

}  // namespace vq

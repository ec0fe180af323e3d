#include "cashscreen/maskedit.h"

#include <cctype>

#include "cashscreen/vkeys.h"
#include "core/text/keyboard.h"
#include "core/text/localize.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Every occurrence of from (any case) replaced by to.
std::string ReplaceAllNoCase(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string result;
  const std::string upper = UpperCase(text), key = UpperCase(from);
  std::size_t at = 0;
  for (std::size_t found; (found = upper.find(key, at)) != std::string::npos; at = found + from.size())
    result += text.substr(at, found - at) + to;
  return result + text.substr(at);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

bool IsDigit(char32_t ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(char32_t ch) { return ch < 0x80 && std::isalpha(static_cast<int>(ch)); }
bool IsLetterOrDigit(char32_t ch) { return IsDigit(ch) || IsLetter(ch); }

}  // namespace

// --- TGMaskEditor

TGMaskEditor::TGMaskEditor(TComponent* owner) : TGEditor(owner) {}

void TGMaskEditor::SetEditMask(const std::string& value) {
  if (value == editMask_) return;
  editMask_ = value;
  blank_ = '_';
  saveLiterals_ = true;
  hasBang_ = value.find('!') != std::string::npos;
  Parse();
  ClearToTemplate();
}

void TGMaskEditor::Parse() {
  const int n = static_cast<int>(editMask_.size());
  classes_.assign(static_cast<std::size_t>(n), TMaskCharClass::Literal);
  std::vector<bool> escaped(static_cast<std::size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    if (i > 0 && editMask_[i - 1] == '\\' && !escaped[i - 1]) {
      escaped[i] = true;
      continue;
    }
    switch (editMask_[i]) {
      case '!':
      case '<':
      case '>':
      case '\\':
        classes_[i] = TMaskCharClass::Directive;
        break;
      case '0':
      case 'A':
      case 'C':
      case 'L':
        classes_[i] = TMaskCharClass::Required;
        break;
      case '9':
      case '#':
      case 'a':
      case 'c':
      case 'l':
        classes_[i] = TMaskCharClass::Optional;
        break;
      case '/':
      case ':':
        classes_[i] = TMaskCharClass::LocaleLiteral;
        break;
      default:
        break;
    }
  }
  // Field separators: a ";" among the last four characters; the character after it is the field.
  int separators = 0;
  for (int i = std::max(0, n - 4); n >= 4 && i < n; ++i) {
    if (editMask_[i] != ';' || escaped[i]) continue;
    classes_[i] = TMaskCharClass::FieldSeparator;
    const bool hasField = i + 1 < n && editMask_[i + 1] != ';' && !escaped[i + 1];
    if (hasField) classes_[i + 1] = TMaskCharClass::Field;
    ++separators;
    if (separators == 1 && hasField) saveLiterals_ = editMask_[i + 1] == '1';
    if (separators == 2 && hasField) blank_ = editMask_[i + 1];
    if (hasField) ++i;
  }
  shown_.clear();
  template_.clear();
  for (int i = 0; i < n; ++i) {
    switch (classes_[i]) {
      case TMaskCharClass::Literal:
        template_ += editMask_[i];
        break;
      case TMaskCharClass::LocaleLiteral:
        template_ += editMask_[i] == '/' ? FormatSettings().DateSeparator : FormatSettings().TimeSeparator;
        break;
      case TMaskCharClass::Required:
      case TMaskCharClass::Optional:
        template_ += blank_;
        break;
      default:
        continue;
    }
    shown_.push_back(i);
  }
}

TMaskCharClass TGMaskEditor::CharClass(int offset) const {
  return offset >= 0 && offset < static_cast<int>(classes_.size()) ? classes_[offset] : TMaskCharClass::None;
}

int TGMaskEditor::MaskOffset(int pos) const {
  return pos >= 1 && pos <= static_cast<int>(shown_.size()) ? shown_[pos - 1] : -1;
}

bool TGMaskEditor::IsPosition(int pos) const {
  const TMaskCharClass c = CharClass(MaskOffset(pos));
  return pos <= static_cast<int>(Caption().size()) && (c == TMaskCharClass::Required || c == TMaskCharClass::Optional);
}

int TGMaskEditor::CaseAt(int offset) const {
  int result = 0;
  for (int i = 0; i < offset && i < static_cast<int>(editMask_.size()); ++i) {
    if (CharClass(i) != TMaskCharClass::Directive) continue;
    if (editMask_[i] == '>') result = i > 0 && editMask_[i - 1] == '<' ? 0 : 1;
    if (editMask_[i] == '<') result = -1;
  }
  return result;
}

void TGMaskEditor::ClearToTemplate() {
  TGEditor::SetText(template_);
  edited_ = false;
  TScreenHost* host = Host();
  if (host && host->ActiveControl() == this) {
    SetCaretPos(0);
    MoveCursor(true);
  } else {
    SetCaretPos(1);
  }
}

bool TGMaskEditor::TextIsEmpty() const { return HasMask() ? Caption() == template_ : TGEditor::TextIsEmpty(); }

std::string TGMaskEditor::MaskText() const {
  if (!HasMask()) return Caption();
  std::string text;
  const std::string& caption = Caption();
  for (int pos = 1; pos <= static_cast<int>(caption.size()); ++pos) {
    const char ch = caption[pos - 1];
    switch (CharClass(MaskOffset(pos))) {
      case TMaskCharClass::Literal:
      case TMaskCharClass::LocaleLiteral:
        if (saveLiterals_) text += ch;
        break;
      case TMaskCharClass::Required:
      case TMaskCharClass::Optional:
        text += ch == blank_ ? ' ' : ch;
        break;
      default:
        break;
    }
  }
  if (!saveLiterals_) {
    if (hasBang_) {
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    } else {
      const std::size_t last = text.find_last_not_of(' ');
      text.erase(last == std::string::npos ? 0 : last + 1);
    }
  }
  return text;
}

void TGMaskEditor::SetMaskText(const std::string& value) {
  if (value.empty() && HasMask()) {
    ClearToTemplate();
    return;
  }
  if (!HasMask()) {
    TGEditor::SetText(value);
    return;
  }
  ClearToTemplate();
  for (const char ch : value) InsertChar(static_cast<unsigned char>(ch));
}

bool TGMaskEditor::FitsMask(char32_t ch, bool& literal) const {
  literal = false;
  const int offset = MaskOffset(CaretPos());
  if (offset < 0) return false;
  const char m = editMask_[offset];
  switch (CharClass(offset)) {
    case TMaskCharClass::Required:
    case TMaskCharClass::Optional:
      switch (m) {
        case '#':
          return IsDigit(ch) || ch == ' ' || ch == '+' || ch == '-';
        case '0':
        case '9':
          return IsDigit(ch);
        case 'A':
        case 'a':
          return IsLetterOrDigit(ch);
        case 'L':
        case 'l':
          return IsLetter(ch);
        default:
          return ch >= ' ' && ch < 0x80;
      }
    case TMaskCharClass::Literal:
    case TMaskCharClass::LocaleLiteral:
      literal = ch == static_cast<unsigned char>(template_[CaretPos() - 1]);
      return literal;
    default:
      return false;
  }
}

void TGMaskEditor::MoveCursor(bool forward, bool anyPosition) {
  if (!HasMask()) {
    SetCaretPos(CaretPos() + (forward ? 1 : -1));
    UpdateCaret();
    return;
  }
  const int length = static_cast<int>(Caption().size());
  for (int candidate = CaretPos() + (forward ? 1 : -1); candidate > 0 && candidate < length + 2;
       candidate += forward ? 1 : -1) {
    if (candidate == length + 1 || anyPosition || IsPosition(candidate)) {
      SetCaretPos(candidate);
      break;
    }
  }
  nextLiteral_ = 0;
  for (int pos = std::max(CaretPos(), 1); pos <= length; ++pos) {
    const TMaskCharClass c = CharClass(MaskOffset(pos));
    if (c == TMaskCharClass::Literal || c == TMaskCharClass::LocaleLiteral) {
      nextLiteral_ = Caption()[pos - 1];
      break;
    }
  }
  UpdateCaret();
}

void TGMaskEditor::RestoreFromTemplate(int pos) {
  if (pos < 1 || pos > static_cast<int>(Caption().size()) || pos > static_cast<int>(template_.size())) return;
  std::string text = Caption();
  text[pos - 1] = template_[pos - 1];
  UpdateText(text);
}

bool TGMaskEditor::InsertChar(char32_t ch) {
  if (!HasMask()) return TGEditor::InsertChar(ch);
  if (ReadOnly()) return false;
  bool literal = false;
  if (!FitsMask(ch, literal)) return false;
  const int pos = CaretPos();
  if (pos >= 1 && pos <= static_cast<int>(Caption().size())) {
    std::string text = Caption();
    text[pos - 1] = static_cast<char>(ch);
    UpdateText(text);
  }
  modified_ = true;
  if (literal) {
    SetCaretPos(pos + 1);
    UpdateCaret();
  } else {
    MoveCursor(true);
  }
  return true;
}

bool TGMaskEditor::EditKey(std::int32_t& key, bool altHeld) {
  if (!HasMask()) return TGEditor::EditKey(key, altHeld);
  if (altHeld) return false;
  switch (key) {
    case kVKBack:
      MoveCursor(false);
      RestoreFromTemplate(CaretPos());
      modified_ = true;
      return true;
    case kVKLeft:
    case kVKRight:
      MoveCursor(key == kVKRight);
      return true;
    case kVKDelete: {
      const int pos = CaretPos();
      if (pos > static_cast<int>(Caption().size()) || Caption()[pos - 1] == template_[pos - 1])
        ClearToTemplate();
      else
        RestoreFromTemplate(pos);
      modified_ = true;
      return true;
    }
    case kVKInsert:
      if (!ReadOnly()) ClearToTemplate();
      return true;
    default:
      break;
  }
  tVQ7KeyboardState& keyboard = KeyboardState();
  const bool upper = keyboard.UpperCase;
  const int forced = CaseAt(MaskOffset(CaretPos()));
  if (forced != 0) keyboard.UpperCase = forced > 0;
  char ch = keyboard.KeyToChar(key);
  keyboard.UpperCase = upper;
  if (key == kVKDecimal && ch == 0) ch = FormatSettings().DecimalSeparator;
  if (static_cast<unsigned char>(ch) < ' ') return false;
  if (ReadOnly()) return true;
  if (!InsertChar(static_cast<unsigned char>(ch))) {
    // Typing the separator that comes next skips to the field behind it.
    const char plain = key == kVKDecimal ? ch : keyboard.KeyToChar(key);
    if (plain != 0 && plain == nextLiteral_) {
      for (int pos = CaretPos(); pos <= static_cast<int>(Caption().size()); ++pos)
        if (Caption()[pos - 1] == nextLiteral_ && !IsPosition(pos)) {
          SetCaretPos(pos);
          MoveCursor(true);
          break;
        }
    }
  }
  edited_ = true;
  return true;
}

bool TGMaskEditor::IsValidText() const {
  if (TextIsEmpty()) return true;
  const std::string& caption = Caption();
  for (int pos = 1; pos <= static_cast<int>(caption.size()); ++pos) {
    const int offset = MaskOffset(pos);
    if (offset < 0) continue;
    const auto ch = static_cast<unsigned char>(caption[pos - 1]);
    switch (editMask_[offset]) {
      case '0':
        if (!IsDigit(ch)) return false;
        break;
      case 'A':
        if (!IsLetterOrDigit(ch)) return false;
        break;
      case 'C':
      case 'L':
        if (CharClass(offset) == TMaskCharClass::Required && !IsLetter(ch)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

void TGMaskEditor::CheckInput() {
  if (IsValidText()) return;
  if (TScreenHost* host = Host(); host && host->ActiveControl() != this) host->SetActiveControl(this);
  throw Exception(Format(Translate("Incorrect input value: \"%s\"."), {TVarRec(Caption())}));
}

void TGMaskEditor::WndProc(TScreenMessage& m) {
  if (m.Msg != BCM_FOCUSCHANGED || !HasMask()) {
    TGEditor::WndProc(m);
    return;
  }
  const int noted = CaretPos();
  TGEditor::WndProc(m);
  const bool gaining = m.WParam == 1;
  if (gaining || !autoCheck_) {
    if (TextIsEmpty())
      SetCaretPos(0);
    else if (noted > 0)
      SetCaretPos(noted - 1);
    MoveCursor(true);
  } else {
    CheckInput();
  }
}

// --- TGDateTimeEditor

TGDateTimeEditor::TGDateTimeEditor(TComponent* owner) : TGMaskEditor(owner) {
  SetEditMask(MaskFromFormat(KindFormat(), TDateTime(0.0)));
}

std::string TGDateTimeEditor::KindFormat() const {
  const TFormatSettings& f = FormatSettings();
  switch (kind_) {
    case dtkTime:
      return f.ShortTimeFormat;
    case dtkDate:
      return f.ShortDateFormat;
    default:
      return f.ShortDateFormat + " " + f.ShortTimeFormat;
  }
}

void TGDateTimeEditor::SetKind(TDateTimeKind value) {
  kind_ = value;
  SetEditMask(MaskFromFormat(KindFormat(), TDateTime(0.0)));
}

bool TGDateTimeEditor::HasAmPm() const {
  return EditMask().find("\\A\\M") != std::string::npos || EditMask().find("\\P\\M") != std::string::npos;
}

TDateTime TGDateTimeEditor::GetDateTime() const {
  if (TextIsEmpty()) return TDateTime(0.0);
  return StrToDateTime(Caption());
}

void TGDateTimeEditor::SetDateTime(TDateTime value) {
  if (value.Value() == 0) {
    ClearToTemplate();
    return;
  }
  const std::string format = KindFormat();
  SetEditMask(MaskFromFormat(format, value));
  SetMaskText(ValueTextFromFormat(format, value));
}

bool TGDateTimeEditor::InsertChar(char32_t ch) {
  if (ch != static_cast<unsigned char>(FormatSettings().DecimalSeparator) || kind_ == dtkDate || !HasAmPm())
    return TGMaskEditor::InsertChar(ch);
  const std::string text = MaskText();
  const bool am = EditMask().find("\\A\\M") != std::string::npos;
  SetEditMask(am ? ReplaceAll(EditMask(), "\\A\\M", "\\P\\M") : ReplaceAll(EditMask(), "\\P\\M", "\\A\\M"));
  SetMaskText(am ? ReplaceAll(text, "AM", "PM") : ReplaceAll(text, "PM", "AM"));
  return true;
}

void TGDateTimeEditor::WndProc(TScreenMessage& m) {
  if (m.Msg == BCM_FOCUSCHANGED && kind_ != dtkDate && HasAmPm()) {
    // The number keyboard's decimal key reads "AM\PM" while this editor has the focus.
    keyCaption_ = m.WParam == 1 ? std::string("AM\\PM") : std::string(1, FormatSettings().DecimalSeparator);
    TScreenHost* host = Host();
    if (TComponent* owner = Owner(); owner && host) {
      for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* panel = ObjectAs<TBasePanel>(owner->Components(i)); panel && panel != this) {
          TScreenMessage caption{.Msg = BCM_KEYCAPTION};
          caption.Text = keyCaption_;
          host->PostMessage(panel, caption);
        }
    }
  }
  TGMaskEditor::WndProc(m);
}

// --- formats

std::string MaskFromFormat(const std::string& format, TDateTime value) {
  std::string mask = ReplaceAllNoCase(format, "AMPM", "");
  for (const char* token : {"dddddd", "ddddd", "dddd", "ddd", "dd", "d", "mmmm", "mmm", "mm", "m", "hh", "h"})
    mask = ReplaceAllNoCase(mask, token, "00");
  for (char& ch : mask)
    if (std::string_view("DHMSY").find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch)))) !=
        std::string_view::npos)
      ch = '0';
  if (format.find("AMPM") != std::string::npos) {
    bool pm;
    if (value.Value() != 0)
      pm = FormatDateTime(format, value).find("AM") == std::string::npos;
    else
      pm = Time().Value() >= 0.5;
    mask += pm ? "\\P\\M" : "\\A\\M";
  }
  return mask;
}

std::string ValueTextFromFormat(const std::string& format, TDateTime value) {
  std::string f = ReplaceAllNoCase(format, "ampm", "pppp");
  for (const char* token : {"dddddd", "ddddd", "dddd", "ddd", "dd"}) f = ReplaceAllNoCase(f, token, "d");
  f = ReplaceAllNoCase(f, "d", "dd");
  for (const char* token : {"mmmm", "mmm", "mm"}) f = ReplaceAllNoCase(f, token, "m");
  f = ReplaceAllNoCase(f, "m", "mm");
  f = ReplaceAllNoCase(f, "hh", "h");
  f = ReplaceAllNoCase(f, "h", "hh");
  f = ReplaceAllNoCase(f, "pppp", "ampm");
  return FormatDateTime(f, value);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TGMaskEditor)
VQ_PROP(EditMask, &Self::EditMask, &Self::SetEditMask);
VQ_PROP(AutoCheck, &Self::AutoCheck, &Self::SetAutoCheck).Default(false);
VQ_PROP(Text, &Self::MaskText, &Self::SetMaskText);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGDateTimeEditor)
VQ_PROP(Kind, &Self::Kind, &Self::SetKind);
VQ_END_CLASS

void RegisterMaskEditorClasses() {
  RegisterClass(TGMaskEditor::StaticClass());
  RegisterClass(TGDateTimeEditor::StaticClass());
}

}  // namespace vq

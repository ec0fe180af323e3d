#include "inspector/editors/scalareditors.h"

#include <algorithm>

#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/meta/enumcaptions.h"
#include "inspector/base/propaliases.h"
#include "inspector/editors/editordialogs.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

template <class Base>
bool OnlyAttributes(Base* editor, int attribute, std::initializer_list<int> own) {
  if (attribute != paVolatileSubProps && editor->PropCount == 0) return false;
  return std::find(own.begin(), own.end(), attribute) != own.end();
}

constexpr const char* kUTF8Bom = "\xEF\xBB\xBF";

std::string& MemoFont() {
  static std::string font = "MS Sans Serif";
  return font;
}

}  // namespace

void SetUTF8MemoFont(const std::string& setting) { MemoFont() = setting.empty() ? "MS Sans Serif" : setting; }
const std::string& UTF8MemoFont() { return MemoFont(); }

bool ShowUTF8StringForm(TUserDialogs& dialogs, const std::string& caption, std::string& text, int maxLength,
                        const std::string& font, bool readOnly) {
  const bool bom = text.rfind(kUTF8Bom, 0) == 0;
  std::string shown = bom ? text.substr(3) : text;
  // The form never sees the mark.
  if (!dialogs.RunModal(&ExecUTF8StringForm, caption, shown, maxLength, font, readOnly) || readOnly) return false;
  text = bom ? kUTF8Bom + shown : shown;
  return true;
}

std::int32_t HexOrDecStrToInt(const std::string& text) {
  if (text.empty()) return 0;
  std::string s = UpperCase(text);
  bool hex = s.find_first_of("ABCDEF") != std::string::npos;
  if (s.rfind("0X", 0) == 0) {
    hex = true;
    s.erase(0, 2);
  } else if (s.rfind("$", 0) == 0) {
    hex = true;
    s.erase(0, 1);
  }
  const size_t h = s.find('H');
  if (h != std::string::npos && h + 1 == s.size()) {
    hex = true;
    s.pop_back();
  }
  return hex ? StrToInt("$" + s) : StrToInt(s);
}

// --- fixed point -------------------------------------------------------------

void TFloatInInt64Property::GetValueText(std::string& text) {
  std::int64_t v = GetValueAsInt64();
  if (ShowsAbsolute()) v = v < 0 ? -v : v;
  text = FixedToStr(v, Decimals(), Grouped(), rr1Cent);
}

void TFloatInInt64Property::internalSetValue(const std::string& value) {
  const std::int64_t v = ParsesAbsolute() ? StrToFixedPointAbs(value, Decimals()) : StrToFixedPoint(value, Decimals());
  // A 32-bit target refuses what it cannot hold rather than wrapping.
  const TTypeInfo* t = GetPropType();
  if (t && t->Kind == tkInteger && (v < t->MinValue || v > t->MaxValue))
    throw EvqPropertyError(Format(Translate("Value must be between %d and %d"), {t->MinValue, t->MaxValue}));
  SetValueAsInt64(v);
}

// --- user characters ---------------------------------------------------------

void TUserCharProperty::GetValueText(std::string& text) {
  const std::int64_t code = GetValueAsInt64();
  text = code == 0 ? std::string() : std::string(1, char(code));
}

void TUserCharProperty::internalSetValue(const std::string& value) {
  const std::string upper = UpperCase(value);
  SetOrdValue(upper.empty() ? 0 : std::uint8_t(upper[0]));
}

// --- user enumerations -------------------------------------------------------

bool TUserEnumProperty::GetAttribute(int attribute) {
  if (attribute != paVolatileSubProps && PropCount == 0) return false;
  if (attribute == paValueList || attribute == paMultiSelect || attribute == paSortList || attribute == paRevertable)
    return true;
  return TvqEnumProperty::GetAttribute(attribute);
}

void TUserEnumProperty::GetEditorKey(std::string& key) {
  const TTypeInfo* t = GetPropType();
  key = t ? t->Name : std::string();
}

bool TUserEnumProperty::SuitableIndex(std::int64_t ordinal) { return !IsEnumValueHidden(GetPropType(), ordinal); }

void TUserEnumProperty::GetValueText(std::string& text) {
  const TTypeInfo* t = GetPropType();
  const std::int64_t v = GetOrdValue();
  if (v < t->MinValue || v > t->MaxValue)
    text = Format(Translate("<Unknown: %d >"), {v});
  else
    text = GetEnumCaption(t, v);
}

void TUserEnumProperty::GetValues(const TvqGetValueProc& proc) {
  const TTypeInfo* t = GetPropType();
  for (std::int64_t v = t->MinValue; v <= t->MaxValue; ++v)
    if (SuitableIndex(v)) proc(GetEnumCaption(t, v), nullptr);
}

void TUserEnumProperty::internalSetValue(const std::string& value) {
  const TTypeInfo* t = GetPropType();
  const std::int64_t v = EnumValueByCaption(t, value);
  if (v < 0) return TvqEnumProperty::internalSetValue(value);
  if (!SuitableIndex(v)) return;
  SetOrdValue(v);
}

// --- user sets ---------------------------------------------------------------

bool TUserSetProperty::GetAttribute(int attribute) {
  return OnlyAttributes(this, attribute, {paSubProperties, paMultiSelect, paRevertable});
}

void TUserSetProperty::GetElementName(int element, std::string& name) {
  name = GetEnumCaption(GetSetElementType(GetPropType()), element);
}

bool TUserSetProperty::IsElementVisible(int element) {
  return !IsEnumValueHidden(GetSetElementType(GetPropType()), element);
}

void TUserSetProperty::GetValueText(std::string& text) {
  const std::uint32_t bits = std::uint32_t(GetOrdValue());
  text = "[";
  bool first = true;
  for (int i = 0; i < 32; ++i) {
    if (!(bits & (1u << i)) || !IsElementVisible(i)) continue;
    if (!first) text += ",";
    first = false;
    std::string name;
    GetElementName(i, name);
    text += name;
  }
  text += "]";
}

namespace {
// Whether caption stands in text as a whole entry: bounded by "[", "," or
// "]" (or the ends), blanks around it ignored.
bool HoldsEntry(const std::string& text, const std::string& caption) {
  if (caption.empty()) return false;
  for (size_t pos = text.find(caption); pos != std::string::npos; pos = text.find(caption, pos + 1)) {
    size_t before = pos;
    while (before > 0 && text[before - 1] == ' ') --before;
    size_t after = pos + caption.size();
    while (after < text.size() && text[after] == ' ') ++after;
    const bool startOk = before == 0 || text[before - 1] == '[' || text[before - 1] == ',';
    const bool endOk = after == text.size() || text[after] == ']' || text[after] == ',';
    if (startOk && endOk) return true;
  }
  return false;
}
}  // namespace

void TUserSetProperty::internalSetValue(const std::string& value) {
  const std::string upper = UpperCase(value);
  const TTypeInfo* element = GetSetElementType(GetPropType());
  std::uint32_t bits = std::uint32_t(GetOrdValue());
  for (std::int64_t e = element->MinValue; e <= element->MaxValue && e < 32; ++e) {
    if (!IsElementVisible(int(e))) continue;
    std::string name;
    GetElementName(int(e), name);
    if (HoldsEntry(upper, UpperCase(Trim(name))))
      bits |= 1u << e;
    else
      bits &= ~(1u << e);
  }
  SetOrdValue(bits);
}

TvqPropertyEditor* TUserSetProperty::NewElementEditor(TObject* owner, int element) {
  return new TUserSetElementProperty(owner, element, this, PropCount);
}

bool TUserSetElementProperty::GetAttribute(int attribute) {
  if (attribute == paHidden) {
    auto* set = static_cast<TUserSetProperty*>(Parent);
    return PropCount != 0 && set && !set->IsElementVisible(Element);
  }
  return TvqSetElementProperty::GetAttribute(attribute);
}

void TUserSetElementProperty::GetName(std::string& name) {
  if (auto* set = static_cast<TUserSetProperty*>(Parent))
    set->GetElementName(Element, name);
  else
    TvqSetElementProperty::GetName(name);
}

// --- long strings and UTF-8 --------------------------------------------------

void TLongStringProperty::ButtonClick(TEditInfo& /*info*/) {
  TObject* first = GetComponent(0);
  std::string caption = Name();
  if (auto* persistent = ObjectAs<TPersistent>(first)) caption = persistent->GetNamePath() + "." + Name();
  std::string text = Value();
  if (!Dialogs().RunModal(&ExecStringListDialog, caption, text)) return;
  SetValue(Trim(text));
}

bool TPropEditUTF8StringMemo::GetAttribute(int attribute) {
  if (attribute != paVolatileSubProps && PropCount == 0) return false;
  if (attribute == paDialog || attribute == paReadOnly) return true;
  return TvqStringProperty::GetAttribute(attribute);
}

void TPropEditUTF8StringMemo::GetValueText(std::string& text) {
  text = Translate("[Double-click to edit unicode text]");
}

void TPropEditUTF8StringMemo::ButtonClick(TEditInfo& /*info*/) {
  std::string caption;
  GetPropertyAliasCaption(GetComponent(0), Name(), caption);
  std::string text = GetStrValue();
  if (!ShowUTF8StringForm(Dialogs(), caption, text, GetEditLimit(), UTF8MemoFont(), false)) RaisePropertyUnchanged();
  SetStrValue(text);
}

// --- hex and character sets --------------------------------------------------

void THexProperty::GetValueText(std::string& text) { text = "$" + IntToHex(std::uint32_t(GetOrdValue()), 1); }

void THexProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  SetOrdValue(text.empty() ? 0 : StrToInt(text));
}

namespace {
struct TCharsetName {
  const char* Name;
  int Value;
};
constexpr TCharsetName kCharsets[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},      {"MAC_CHARSET", 77},       {"GB2312_CHARSET", 134},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},    {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"EASTEUROPE_CHARSET", 238}, {"MAINLANG_CHARSET", 254},
};
}  // namespace

bool TvqCharsetProperty::GetAttribute(int attribute) {
  return OnlyAttributes(this, attribute, {paValueList, paDialog, paMultiSelect});
}

void TvqCharsetProperty::GetValueText(std::string& text) {
  const std::int64_t v = GetOrdValue();
  text.clear();
  for (const TCharsetName& c : kCharsets)
    if (c.Value == v) text = c.Name;
}

void TvqCharsetProperty::GetValues(const TvqGetValueProc& proc) {
  for (const TCharsetName& c : kCharsets) proc(c.Name, nullptr);
}

void TvqCharsetProperty::internalSetValue(const std::string& value) {
  for (const TCharsetName& c : kCharsets)
    if (SameText(Trim(value), c.Name)) return SetOrdValue(c.Value);
}

// --- scripts -----------------------------------------------------------------

TStrings* TScriptProperty::ListAt(int index) const {
  const TPropInfo* p = GetPropInfoAt(index);
  TObject* instance = GetComponent(index);
  if (!p || !instance || p->Kind != tkClass) return nullptr;
  return ObjectAs<TStrings>(GetObjectProp(instance, p));
}

bool TScriptProperty::GetAttribute(int attribute) {
  return OnlyAttributes(this, attribute, {paDialog, paMultiSelect, paReadOnly, paRevertable});
}

bool TScriptProperty::AllEqual() {
  if (PropCount < 2 || !ListAt(0)) return true;
  const bool empty = ListAt(0)->Count() == 0;
  for (int i = 1; i < PropCount; ++i) {
    TStrings* list = ListAt(i);
    if (!list || (list->Count() == 0) != empty) return false;
  }
  return true;
}

void TScriptProperty::GetValueText(std::string& text) {
  TStrings* list = PropCount ? ListAt(0) : nullptr;
  if (!list)
    text = Translate("<Unknown>");
  else
    text = Translate(list->Count() == 0 ? "[None]" : "[Script]");
}

void TScriptProperty::ButtonClick(TEditInfo& /*info*/) { RaisePropertyUnchanged(); }

}  // namespace vq

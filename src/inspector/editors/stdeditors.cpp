#include "inspector/editors/stdeditors.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/meta/enumcaptions.h"
#include "inspector/base/inspectordata.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/editordialogs.h"
#include "kernel/programcontext.h"
#include "rtl/classes.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"
#include "rtl/variant.h"
#include "ui/propstore.h"

namespace vq {

TvqPropertyEditorClass ClassEditorClass() { return TvqClassProperty::StaticEditorClass(); }
TvqPropertyEditorClass OtherItemEditorClass() { return TvqOtherItemProperty::StaticEditorClass(); }

namespace {

// The answer of an editor that names its own attributes: true for those,
// the base algorithm for the rest when withBase, else false.
template <class Base>
bool OwnAttributes(Base* editor, int attribute, std::initializer_list<int> own, bool withBase) {
  if (attribute != paVolatileSubProps && editor->PropCount == 0) return false;
  if (std::find(own.begin(), own.end(), attribute) != own.end()) return true;
  return withBase && editor->Base::GetAttribute(attribute);
}

[[noreturn]] void RaiseRange(std::int64_t min, std::int64_t max, bool translate) {
  const std::string fmt = "Value must be between %d and %d";
  throw EvqPropertyError(Format(translate ? Translate(fmt) : fmt, {min, max}));
}

[[noreturn]] void RaiseInvalidValue() { throw EvqPropertyError(Translate("Invalid property value")); }

std::int64_t ParseInt64(const std::string& text) { return StrToInt64(Trim(text)); }

const TTypeInfo* EnumNamesType(const TTypeInfo* t) { return t && t->BaseType ? t->BaseType : t; }

}  // namespace

// --- multi -------------------------------------------------------------------

TvqMultiPropertyEditor::~TvqMultiPropertyEditor() {
  for (TvqPropertyEditor* e : editors_) delete e;
}

TvqPropertyEditor* TvqMultiPropertyEditor::AddEditor(TvqPropertyEditor* editor) {
  editors_.push_back(editor);
  return editor;
}

void TvqMultiPropertyEditor::GetValueText(std::string& text) {
  text.clear();
  for (std::size_t i = 0; i < editors_.size(); ++i) {
    TvqPropertyEditor* cell = editors_[i];
    if (i > 0) text += " - ";
    if (cell->PropCount > 0 && cell->AllEqual()) text += cell->Value();
  }
}

// --- ordinals ----------------------------------------------------------------

bool TvqOrdinalProperty::AllEqual() {
  if (PropCount < 2) return true;
  const std::int64_t first = GetValueAsInt64(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetValueAsInt64(i) != first) return false;
  return true;
}

int TvqOrdinalProperty::GetEditLimit() {
  switch (GetPropKind()) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
      return 31;
    case tkInt64:
      return 63;
    default:
      return 0;
  }
}

bool TvqOrdinalProperty::IsValueEmpty() { return GetValueAsInt64() == 0; }

std::int64_t TvqOrdinalProperty::GetValueAsInt64(int index) const {
  const TEntry& e = Entry(index);
  if (!e.Instance || !e.PropInfo) return 0;
  switch (e.PropInfo->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
    case tkInt64:
      return GetInt64Prop(e.Instance, e.PropInfo);
    case tkLString:
    case tkString:
    case tkWString: {
      std::int64_t v = 0;
      return TryStrToInt64(GetStrProp(e.Instance, e.PropInfo), v) ? v : 0;
    }
    default:
      return 0;
  }
}

void TvqOrdinalProperty::SetValueAsInt64(std::int64_t value) {
  for (int i = 0; i < PropCount; ++i) {
    const TEntry& e = Entry(i);
    switch (e.PropInfo->Kind) {
      case tkInteger:
      case tkChar:
      case tkEnumeration:
      case tkSet:
      case tkWChar:
      case tkInt64:
        SetInt64Prop(e.Instance, e.PropInfo, value);
        break;
      case tkLString:
      case tkString:
      case tkWString:
        SetStrProp(e.Instance, e.PropInfo, IntToStr(value));
        break;
      default:
        break;
    }
  }
}

void TvqOrdinalProperty::ApplyRangeParameters(std::int64_t& min, std::int64_t& max) {
  const std::string name = Name();
  for (int i = 0; i < PropCount; ++i) {
    TPropertyParameters params;
    InspectorData().PropertyParameters(name, Entry(i).Instance, params);
    if ((params.Flags & ppfMinValue) && params.MinValue > min) min = params.MinValue;
    if ((params.Flags & ppfMaxValue) && params.MaxValue < max) max = params.MaxValue;
  }
}

void TvqIntegerProperty::GetValueText(std::string& text) { text = IntToStr(GetValueAsInt64()); }

void TvqIntegerProperty::GetRange(std::int64_t& min, std::int64_t& max) {
  const TTypeInfo* t = GetPropType();
  min = t ? t->MinValue : INT32_MIN;
  max = t ? t->MaxValue : INT32_MAX;
  if (t && t->Kind != tkInt64 && t->OrdType != otULong) {
    min = std::int32_t(min);
    max = std::int32_t(max);
  }
  ApplyRangeParameters(min, max);
}

void TvqIntegerProperty::internalSetValue(const std::string& value) {
  const std::int64_t v = ParseInt64(value);
  std::int64_t min = 0, max = 0;
  GetRange(min, max);
  if (v < min || v > max) RaiseRange(min, max, true);
  SetValueAsInt64(v);
}

bool TvqIntegerAutoProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqIntegerProperty>(this, attribute, {paAutoUpdate}, true);
}

// --- colours -----------------------------------------------------------------

namespace {
struct TColourName {
  const char* Name;
  std::int32_t Value;
};
constexpr TColourName kColourNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};
constexpr const char* kCustomColoursSection = "Custom Colors";
}  // namespace

bool TvqColorProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqIntegerProperty>(this, attribute, {paValueList, paDialog, paMultiSelect}, false);
}

void TvqColorProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  // A name picked from the value list stands for its number.
  for (const TColourName& c : kColourNames)
    if (SameText(text, c.Name)) return TvqIntegerProperty::internalSetValue(IntToStr(c.Value));
  TvqIntegerProperty::internalSetValue(text.empty() ? "0" : text);
}

void TvqColorProperty::GetValues(const TvqGetValueProc& proc) {
  for (const TColourName& c : kColourNames) proc(c.Name, nullptr);
}

void TvqColorProperty::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex != 1) return;
  // The custom colours live in the user's settings file beside the windows'
  // stores; their shared image goes to disk first so neither writer loses
  // the other's values.
  const std::string file = StoreBaseFolder() + "/user.ini";
  std::vector<std::string> custom;
  {
    FlushSharedIniImage();
    TMemIniFile ini(file);
    for (char c = 'A'; c <= 'P'; ++c)
      custom.push_back(ini.ReadString(kCustomColoursSection, std::string("Color") + c, "FFFFFF"));
  }
  std::int32_t colour = std::int32_t(GetOrdValue());
  const bool ok = Dialogs().RunModal(&ExecColorDialog, colour, custom);
  {
    FlushSharedIniImage();
    TMemIniFile ini(file);
    for (size_t i = 0; i < custom.size() && i < 16; ++i)
      ini.WriteString(kCustomColoursSection, std::string("Color") + char('A' + i), custom[i]);
    ini.UpdateFile();
  }
  if (ok) SetValue(IntToStr(colour));
}

// --- characters --------------------------------------------------------------

void TvqCharProperty::GetValueText(std::string& text) {
  const std::int64_t code = GetValueAsInt64();
  if (code > 33)
    text = std::string(1, char(code));
  else
    text = Format("#%d", {code});
}

void TvqCharProperty::internalSetValue(const std::string& value) {
  std::int64_t code = 0;
  if (value.size() == 1)
    code = std::uint8_t(value[0]);
  else if (!value.empty()) {
    if (value[0] != '#' || !TryStrToInt64(value.substr(1), code)) RaiseInvalidValue();
  }
  const TTypeInfo* t = GetPropType();
  if (t && (code < t->MinValue || code > t->MaxValue)) RaiseRange(t->MinValue, t->MaxValue, false);
  SetOrdValue(code);
}

// --- enumerations ------------------------------------------------------------

bool TvqEnumProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqOrdinalProperty>(this, attribute, {paValueList, paMultiSelect, paSortList, paRevertable},
                                           true);
}

void TvqEnumProperty::GetValueText(std::string& text) {
  const TTypeInfo* t = GetPropType();
  std::int64_t v = GetOrdValue();
  if (v < t->MinValue || v > t->MaxValue) v = t->MaxValue;
  // A person reads the value's caption (its words when it has none).
  text = GetEnumCaption(t, v);
}

void TvqEnumProperty::internalSetValue(const std::string& value) {
  const TTypeInfo* t = GetPropType();
  const int64_t v = EnumValueByCaption(t, value);
  if (v < 0 || v < t->MinValue || v > t->MaxValue) RaiseInvalidValue();
  SetOrdValue(v);
}

void TvqEnumProperty::GetValues(const TvqGetValueProc& proc) {
  const TTypeInfo* t = GetPropType();
  for (std::int64_t v = t->MinValue; v <= t->MaxValue; ++v) proc(GetEnumCaption(t, v), nullptr);
}

void TvqBoolProperty::GetValueText(std::string& text) { text = GetOrdValue() != 0 ? "True" : "False"; }

void TvqBoolProperty::internalSetValue(const std::string& value) {
  if (SameText(value, "False"))
    SetBoolValue(false);
  else if (SameText(value, "True"))
    SetBoolValue(true);
  else
    SetBoolValue(StrToInt64(value) != 0);
}

void TvqBoolProperty::GetValues(const TvqGetValueProc& proc) {
  proc("False", nullptr);
  proc("True", nullptr);
}

// --- floats ------------------------------------------------------------------

bool TvqFloatProperty::AllEqual() {
  if (PropCount < 2) return true;
  const double first = GetFloatValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetFloatValueAt(i) != first) return false;
  return true;
}

int TvqFloatProperty::GetPrecision() {
  const TTypeInfo* t = GetPropType();
  if (!t) return 15;
  switch (t->FloatType) {
    case ftSingle:
      return 7;
    case ftDouble:
      return 15;
    default:
      return 18;
  }
}

std::string FloatToStrGeneral(double value, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", precision, value);
  std::string s = buf;
  // "1E+20" -> "1E20", "1E-05" -> "1E-5"; the locale's decimal separator.
  const size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    const bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  for (char& c : s)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return s;
}

void TvqFloatProperty::GetValueText(std::string& text) { text = FloatToStrGeneral(GetFloatValue(), GetPrecision()); }

void TvqFloatProperty::internalSetValue(const std::string& value) { SetFloatValue(StrToFloat(Trim(value))); }

// --- Int64 -------------------------------------------------------------------

bool TvqInt64Property::AllEqual() {
  if (PropCount < 2) return true;
  const std::int64_t first = GetInt64ValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetInt64ValueAt(i) != first) return false;
  return true;
}

void TvqInt64Property::GetValueText(std::string& text) { text = IntToStr(GetInt64Value()); }

void TvqInt64Property::internalSetValue(const std::string& value) { SetInt64Value(ParseInt64(value)); }

// --- strings -----------------------------------------------------------------

bool TvqStringProperty::GetAttribute(int attribute) {
  if (attribute != paVolatileSubProps && PropCount == 0) return false;
  if (attribute == paDialog && HasForm()) return true;
  if (attribute == paReadOnly && ViewOnly()) return true;
  return TvqPropertyEditor::GetAttribute(attribute);
}

bool TvqStringProperty::AllEqual() {
  if (PropCount < 2) return true;
  const std::string first = GetStrValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetStrValueAt(i) != first) return false;
  return true;
}

int TvqStringProperty::GetEditLimit() {
  const TTypeInfo* t = GetPropType();
  if (!t) return 255;
  if (t->Kind == tkString) return t->MaxLength;
  if (t->Kind != tkLString && t->Kind != tkWString) return 255;
  struct TLimit {
    const TTypeInfo* Type;
    int Limit;
  };
  static const TLimit limits[] = {
      {VQ_TYPEINFO(dynstr020), 20},
      {VQ_TYPEINFO(dynstr025), 25},
      {VQ_TYPEINFO(dynstr032), 32},
      {VQ_TYPEINFO(dynstr035), 35},
      {VQ_TYPEINFO(dynstr040), 40},
      {VQ_TYPEINFO(dynstr050), 50},
      {VQ_TYPEINFO(dynstr100), 100},
      {VQ_TYPEINFO(dynstr255), 255},
      {VQ_TYPEINFO(TGeneratedANSIPropValue), 1024},
      {VQ_TYPEINFO(TGeneratedWIDEPropValue), 1024},
      {VQ_TYPEINFO(TGeneratedUTF8PropValue), 1024},
  };
  for (const TLimit& l : limits)
    if (l.Type == t) return l.Limit;
  return 2147483647;
}

void TvqStringProperty::GetEditorKey(std::string& key) { key = "[" + IntToStr(GetEditLimit()) + "]"; }

void TvqStringProperty::GetValueText(std::string& text) { text = GetStrValue(); }

void TvqStringProperty::internalSetValue(const std::string& value) { SetStrValue(Trim(value)); }

void TPasswordProperty::GetValueText(std::string& text) { text = GetStrValue().empty() ? "" : "********"; }

void TvqStringProperty::ButtonClick(TEditInfo& info) {
  std::string text = Value();
  if (text.empty() && ViewOnly()) return;
  if (!Dialogs().RunModal(&ExecStringForm, info.Caption, text, GetEditLimit(), ViewOnly())) RaisePropertyUnchanged();
  SetValue(text);
}

bool TvqStringAutoProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqStringProperty>(this, attribute, {paAutoUpdate}, true);
}

bool TvqCaptionProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqStringProperty>(this, attribute, {paMultiSelect, paAutoUpdate, paRevertable}, false);
}

// --- masks -------------------------------------------------------------------

namespace {
// Runs "s/pattern/replacement/" over text with a bounded match; false when
// the pattern does not match (or cannot run).
bool ApplySubstitution(const std::string& mask, const std::string& text, std::string& result) {
  // "s/" pattern "/" replacement "/": the pattern ends at the first unescaped "/".
  size_t i = 2;
  std::string pattern;
  for (; i < mask.size() && mask[i] != '/'; ++i) {
    if (mask[i] == '\\' && i + 1 < mask.size()) pattern += mask[i++];
    pattern += mask[i];
  }
  if (i >= mask.size()) return false;
  std::string replacement = mask.substr(i + 1);
  if (!replacement.empty() && replacement.back() == '/') replacement.pop_back();

  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error, &offset, nullptr),
      pcre2_code_free);
  if (!code) return false;
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(pcre2_match_context_create(nullptr),
                                                                               pcre2_match_context_free);
  pcre2_set_match_limit(context.get(), 100000);
  pcre2_set_depth_limit(context.get(), 1000);
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  const int rc =
      pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), context.get());
  if (rc < 0) return false;
  std::string out(text.size() * 2 + replacement.size() + 64, '\0');
  PCRE2_SIZE outLength = out.size();
  int sub = pcre2_substitute(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                             PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, context.get(),
                             reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                             reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
  if (sub == PCRE2_ERROR_NOMEMORY) {
    out.resize(outLength);
    sub = pcre2_substitute(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, nullptr,
                           context.get(), reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                           reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
  }
  if (sub < 0) return false;
  out.resize(outLength);
  result = out;
  return true;
}
}  // namespace

bool TvqMaskEditProperty::GetAttribute(int attribute) {
  if (attribute == paDialog && PropCount != 0 && GetMask().empty()) return true;
  return TvqStringProperty::GetAttribute(attribute);
}

void TvqMaskEditProperty::internalSetValue(const std::string& value) {
  const std::string mask = GetMask();
  if (mask.rfind("s/", 0) == 0) {
    std::string result;
    if (!ApplySubstitution(mask, value, result)) throw EvqMaskEditException(Translate("Invalid value"));
    return SetStrValue(Trim(result));
  }
  SetStrValue(Trim(value));
}

// --- string select -----------------------------------------------------------

namespace {
std::vector<std::string> CommaList(const std::string& commaText) {
  TStringList list;
  list.SetCommaText(commaText);
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}
std::string CommaTextOf(const std::vector<std::string>& items) {
  TStringList list;
  for (const auto& s : items) list.Add(s);
  return list.CommaText();
}
}  // namespace

bool TStringSelectProperty::GetAttribute(int attribute) {
  if (attribute == paValueList && PropCount != 0) return true;
  return TvqStringProperty::GetAttribute(attribute);
}

void TStringSelectProperty::GetCurrentEntry(const TvqGetValueProc& proc) {
  std::string comma;
  GetSelectValues(comma);
  for (const auto& s : CommaList(comma)) proc(s, nullptr);
}

void TStringSelectProperty::FillValueList(TEditInfo& info) {
  std::string comma;
  GetSelectValues(comma);
  for (const auto& s : CommaList(comma)) CallGetValuesProc(info, s, nullptr);
}

void TMultiStringsSelectProperty::SetSelected(const std::vector<std::string>& selected) {
  SetStrValue(Trim(CommaTextOf(selected)));
}

std::vector<std::string> TMultiStringsSelectProperty::GetSelected() { return CommaList(GetStrValue()); }

void TMultiStringsSelectProperty::GetValueText(std::string& text) {
  text = ";";
  bool first = true;
  for (const auto& s : GetSelected()) {
    if (!first) text += ";";
    first = false;
    text += IntToStr(std::int64_t(s.size())) + ":" + s;
  }
}

void TMultiStringsSelectProperty::internalSetValue(const std::string& value) {
  std::vector<std::string> selected;
  if (value.size() > 1 && value[0] == ';') {
    size_t pos = 1;
    while (pos < value.size()) {
      const size_t colon = value.find(':', pos);
      if (colon == std::string::npos)
        AssertFailed("TMultiStringsSelectProperty: no colon found in the string data", __FILE__, __LINE__);
      std::int64_t length = 0;
      if (!TryStrToInt64(value.substr(pos, colon - pos), length) || length < 0 ||
          std::uint64_t(length) > value.size() - colon - 1)
        AssertFailed("TMultiStringsSelectProperty: item length exceeds the string data", __FILE__, __LINE__);
      selected.push_back(value.substr(colon + 1, size_t(length)));
      pos = colon + 1 + size_t(length);
      if (pos < value.size() && value[pos] == ';') ++pos;
    }
  }
  SetSelected(selected);
}

void TMultiStringsSelectProperty::ButtonClick(TEditInfo& info) {
  std::string comma;
  GetSelectValues(comma);
  const std::vector<std::string> offered = CommaList(comma);
  std::vector<std::string> result;
  if (info.ButtonIndex == 0) {
    result = offered;
  } else if (info.ButtonIndex == 2) {
    const std::vector<std::string> now = GetSelected();
    for (const auto& s : offered)
      if (std::find(now.begin(), now.end(), s) == now.end()) result.push_back(s);
  } else if (info.ButtonIndex != 1) {
    return;
  }
  SetSelected(result);
}

// --- sets --------------------------------------------------------------------

bool TvqSetProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqOrdinalProperty>(this, attribute, {paSubProperties, paMultiSelect, paReadOnly, paRevertable},
                                           false);
}

void TvqSetProperty::GetValueText(std::string& text) {
  const TTypeInfo* element = GetSetElementType(GetPropType());
  const std::uint32_t bits = std::uint32_t(GetOrdValue());
  text = "[";
  bool first = true;
  for (int i = 0; i < 32; ++i) {
    if (!(bits & (1u << i))) continue;
    if (!first) text += ",";
    first = false;
    const TTypeInfo* names = EnumNamesType(element);
    text += i >= names->MinValue && i <= names->MaxValue ? GetEnumCaption(names, i) : GetEnumName(names, i);
  }
  text += "]";
}

TvqPropertyEditor* TvqSetProperty::NewElementEditor(TObject* owner, int element) {
  return new TvqSetElementProperty(owner, element, this, PropCount);
}

void TvqSetProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  const TTypeInfo* element = GetSetElementType(GetPropType());
  for (std::int64_t e = element->MinValue; e <= element->MaxValue; ++e) {
    TvqPropertyEditor* editor = NewElementEditor(owner, int(e));
    for (int i = 0; i < PropCount; ++i) editor->SetPropEntry(i, Entry(i).Instance, Entry(i).PropInfo);
    proc(editor);
  }
}

TvqSetElementProperty::TvqSetElementProperty(TObject* owner, int element, TvqPropertyEditor* parentSet, int count)
    : TvqPropertyEditor(owner, count, parentSet), Element(element) {}

bool TvqSetElementProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqPropertyEditor>(this, attribute, {paMultiSelect}, false);
}

bool TvqSetElementProperty::BitAt(int index) const {
  const TEntry& e = Entry(index);
  if (Element >= 32 || !e.Instance || !e.PropInfo) return false;
  return (std::uint32_t(GetOrdProp(e.Instance, e.PropInfo)) >> Element) & 1u;
}

bool TvqSetElementProperty::AllEqual() {
  if (PropCount < 2) return true;
  const bool first = BitAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (BitAt(i) != first) return false;
  return true;
}

void TvqSetElementProperty::GetName(std::string& name) {
  const TTypeInfo* element = GetPropInfo() ? GetSetElementType(GetPropInfo()->PropType) : nullptr;
  name = element ? GetEnumName(EnumNamesType(element), Element) : std::string();
}

void TvqSetElementProperty::GetValueText(std::string& text) { text = BitAt(0) ? "True" : "False"; }

void TvqSetElementProperty::GetValues(const TvqGetValueProc& proc) {
  proc("False", nullptr);
  proc("True", nullptr);
}

bool TvqSetElementProperty::IsDefaultValue() {
  if (TvqPropertyEditor::IsDefaultValue()) return true;
  const TPropInfo* p = GetPropInfo();
  if (!p || !p->HasDefault() || Element >= 32) return false;
  return BitAt(0) == bool((std::uint32_t(p->Default) >> Element) & 1u);
}

void TvqSetElementProperty::internalSetValue(const std::string& value) {
  if (Element >= 32) return;
  const bool on = SameText(value, "True");
  const std::uint32_t bit = 1u << Element;
  // Each object keeps its own other elements.
  for (int i = 0; i < PropCount; ++i) {
    const TEntry& e = Entry(i);
    std::uint32_t bits = std::uint32_t(GetOrdProp(e.Instance, e.PropInfo));
    bits = on ? (bits | bit) : (bits & ~bit);
    SetOrdProp(e.Instance, e.PropInfo, bits);
  }
}

// --- classes -----------------------------------------------------------------

bool TvqClassProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqPropertyEditor>(this, attribute, {paSubProperties, paMultiSelect, paReadOnly}, false);
}

void TvqClassProperty::GetValueText(std::string& text) {
  const TTypeInfo* t = GetPropType();
  const std::string name = t ? t->Name : std::string();
  // A class with a caption of its own shows it instead of its name; any
  // other class its name as words: a person never reads a class name.
  const std::string caption = RegisteredClassCaption(name);
  text = Format("(%s)", {caption.empty() ? ReadableName(name) : caption});
}

void TvqClassProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TvqComponentList held;
  for (int i = 0; i < PropCount; ++i) {
    const TEntry& e = Entry(i);
    if (TObject* o = e.Instance ? GetObjectProp(e.Instance, e.PropInfo) : nullptr) held.Add(o);
  }
  TTypeKinds kinds = tkAny;
  kinds.Exclude(tkMethod);
  GetComponentProperties(owner, this, held, proc, kinds);
}

bool TvqStringsProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqClassProperty>(this, attribute, {paMultiSelect}, false);
}

void TvqStringsProperty::GetValueText(std::string& text) {
  auto* list = ObjectAs<TStrings>(Entry(0).Instance ? GetObjectProp(Entry(0).Instance, GetPropInfo()) : nullptr);
  text = list ? list->Text() : std::string();
}

void TvqStringsProperty::internalSetValue(const std::string& value) {
  for (int i = 0; i < PropCount; ++i)
    if (auto* list = ObjectAs<TStrings>(GetObjectProp(Entry(i).Instance, Entry(i).PropInfo))) list->SetText(value);
}

void TvqStringsProperty::Edit(bool /*readOnly*/) {
  auto* list = ObjectAs<TStrings>(GetObjectProp(Entry(0).Instance, GetPropInfo()));
  if (!list) return;
  std::string lines = list->Text();
  std::string caption = Entry(0).Instance->ClassName() + "." + Name();
  if (auto* persistent = ObjectAs<TPersistent>(Entry(0).Instance)) caption = persistent->GetNamePath() + "." + Name();
  if (!Dialogs().RunModal(&ExecStringListDialog, caption, lines)) RaisePropertyUnchanged();
  list->SetText(lines);
}

// --- dates and times ---------------------------------------------------------

bool TvqDateProperty::GetAttribute(int attribute) {
  return OwnAttributes<TvqFloatProperty>(this, attribute, {paMultiSelect, paRevertable}, PassesBase());
}

std::string TvqDateProperty::FormatValue(double value) { return DateToStr(TDateTime(value)); }
double TvqDateProperty::ParseText(const std::string& text) {
  double number = 0;
  if (TryStrToFloat(text, number)) return number;
  return StrToDate(text).Value();
}
std::string TvqDateTimeProperty::FormatValue(double value) { return DateTimeToStr(TDateTime(value)); }
double TvqDateTimeProperty::ParseText(const std::string& text) {
  double number = 0;
  if (TryStrToFloat(text, number)) return number;
  return StrToDateTime(text).Value();
}
std::string TvqTimeProperty::FormatValue(double value) { return TimeToStr(TDateTime(value)); }
double TvqTimeProperty::ParseText(const std::string& text) { return StrToTime(text).Value(); }

void TvqDateProperty::GetValueText(std::string& text) {
  const double v = GetDateValue();
  if (v == 0) {
    text.clear();
    return;
  }
  try {
    text = FormatValue(v);
  } catch (const Exception&) {
    text.clear();
  }
}

void TvqTimeProperty::GetValueText(std::string& text) {
  try {
    text = FormatValue(GetDateValue());
  } catch (const Exception&) {
    text.clear();
  }
}

void TvqDateProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  SetDateValue(text.empty() ? 0.0 : ParseText(text));
}

void TvqDateProperty::GetVarValue(Variant& value) {
  const double v = GetDateValue();
  value = v == 0 ? Variant() : Variant::FromDate(v);
}

void TvqDateProperty::SetVarValue(const Variant& value) {
  ShowPropertyMessages(true);
  double v = 0;
  if (value.IsNull() || value.IsEmpty())
    v = 0;
  else if (value.VarType() == varString) {
    const std::string text = Trim(value.AsString());
    v = text.empty() ? 0 : StrToDateTime(text).Value();
  } else {
    v = StrToFloat(value.AsString());
  }
  SetDateValue(v);
  ShowPropertyMessages(false);
}

// --- other item --------------------------------------------------------------

TvqOtherItemProperty::~TvqOtherItemProperty() {
  // Each child leaves the base's list of live children as it goes; one
  // deleted without its parent would stay there and be written to after.
  for (TvqPropertyEditor* child : std::exchange(children_, {})) delete child;
}

void TvqOtherItemProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqPropertyEditor::SetPropEntry(index, instance, propInfo);
  other_ = instance ? GetOtherItem(instance) : nullptr;
  if (!other_) return;
  for (TvqPropertyEditor* child : children_) {
    if (!child->GetPropInfo()) continue;
    const TPropInfo* p = child->GetPropInfo();
    child->SetPropCount(index + 1);
    child->SetPropEntry(index, other_, p);
  }
}

bool TvqOtherItemProperty::GetAttribute(int attribute) {
  if (attribute == paSubProperties) return other_ != nullptr && PropCount != 0;
  if (attribute == paHidden) return other_ == nullptr;
  if (attribute == paMultiSelect) return other_ == nullptr && TvqPropertyEditor::GetAttribute(attribute);
  return TvqPropertyEditor::GetAttribute(attribute);
}

bool TvqOtherItemProperty::ChildNotify(int message, TvqPropertyEditor* child, bool answer, int attribute) {
  if (message == cnChildDestroyed) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    return answer;
  }
  if (answer || attribute != paReadOnly) return answer;
  const std::string name = child->Name();
  return std::any_of(readOnly_.begin(), readOnly_.end(),
                     [&](const std::string& n) { return n == "*" || SameText(n, name); });
}

void TvqOtherItemProperty::GetValueText(std::string& text) {
  if (PropCount == 0) {
    text = "N/A";
    return;
  }
  text = Format("instance of %s", {other_ ? other_->ClassName() : std::string("nil")});
}

void TvqOtherItemProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  children_.clear();
  if (!other_) return;
  TvqComponentList objects;
  objects.Add(other_);
  TTypeKinds kinds = tkAny;
  kinds.Exclude(tkMethod);
  auto listed = [](const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
  };
  GetComponentProperties(
      owner, this, objects,
      [&](TvqPropertyEditor* editor) {
        const std::string name = editor->Name();
        if (listed(hidden_, name) || (hasShown_ && !listed(shown_, name))) {
          delete editor;
          return;
        }
        children_.push_back(editor);
        proc(editor);
      },
      kinds);
}

}  // namespace vq

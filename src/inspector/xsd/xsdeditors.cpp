#include "inspector/xsd/xsdeditors.h"

#include <QMessageBox>
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/text/localize.h"
#include "core/values/stdtypes.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Editors of text values compare the texts of all bound objects.
bool AllTextsEqual(TvqPropertyEditor& editor) {
  if (editor.PropCount <= 1) return true;
  const std::string first = editor.GetStrValueAt(0);
  for (int i = 1; i < editor.PropCount; ++i)
    if (editor.GetStrValueAt(i) != first) return false;
  return true;
}

IPropertyAttributes* AttributesOf(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? dynamic_cast<IPropertyAttributes*>(editor.GetComponent(0)) : nullptr;
}

// The object's attribute lines of the editor's property; false without any.
bool AttributeLines(TvqPropertyEditor& editor, TStringList& lines) {
  IPropertyAttributes* attributes = AttributesOf(editor);
  return attributes != nullptr && editor.GetPropInfo() != nullptr &&
         attributes->GetPropertyAttributes(editor.GetPropInfo()->Name, lines);
}

}  // namespace

// ---- ParseXmlDateTime

TDateTime ParseXmlDateTime(std::string_view text) {
  // year-month-dayThour:minute:second.millisecond- ; a field ends at its
  // separator, any other character stops the reading (later fields read 0).
  static constexpr char kSeparators[7] = {'-', '-', 'T', ':', ':', '.', '-'};
  int64_t fields[7] = {0, 0, 0, 0, 0, 0, 0};
  size_t pos = 0;
  bool stopped = false;
  for (int f = 0; f < 7; ++f) {
    if (f == 2 && fields[0] == 0) {
      // No year: the day is read from the first character, so "T10:20:30" is a time alone.
      pos = 0;
      stopped = false;
    }
    if (stopped) continue;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      if (value > INT32_MAX) throw ERangeError("Range check error");
      ++pos;
    }
    fields[f] = value;
    if (pos < text.size() && text[pos] == kSeparators[f])
      ++pos;
    else
      stopped = true;
  }
  for (int f = 3; f < 7; ++f)
    if (fields[f] > 65535) throw ERangeError("Range check error");
  double date = 0;
  if (fields[0] != 0) date = EncodeDate(int(fields[0]), int(fields[1]), int(fields[2])).Value();
  const double time = EncodeTime(int(fields[3]), int(fields[4]), int(fields[5]), int(fields[6])).Value();
  return TDateTime(date + time);
}

// ---- decimals

namespace {

// Rounds the digit string half up to keep digits; answers whether a carry
// added a digit in front.
bool RoundDigits(std::string& digits, size_t keep) {
  if (digits.size() <= keep) return false;
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

struct TDecimal {
  bool Negative = false;
  std::string Digits;  // significant digits, no leading zero
  int64_t Point = 0;   // digits before the decimal point (may be <= 0 or > size)
};

bool ParseDecimal(std::string_view text, TDecimal& d) {
  const std::string t = Trim(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.Negative = t[i++] == '-';
  std::string digits;
  int64_t point = 0;
  bool any = false, seenPoint = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits.empty() && c == '0') {
        if (seenPoint) --point;
        continue;
      }
      if (digits.size() < 64) {
        digits += c;
        if (!seenPoint) ++point;
      } else if (!seenPoint) {
        ++point;  // digits beyond the 64th only scale
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!any) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negExp = t[i++] == '-';
    int64_t exp = 0;
    bool expDigits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      expDigits = true;
      exp = std::min<int64_t>(exp * 10 + (t[i] - '0'), 100000);
    }
    if (!expDigits) return false;
    point += negExp ? -exp : exp;
  }
  if (i != t.size()) return false;
  if (point > 4932 || point < -4951) {
    // Beyond the range of the widest float: no number.
    if (!digits.empty()) return false;
  }
  d.Digits = digits;
  d.Point = digits.empty() ? 0 : point;
  return true;
}

}  // namespace

std::string XsDecimalText(std::string_view text, bool& isNumber) {
  TDecimal d;
  isNumber = ParseDecimal(text, d);
  if (!isNumber) d = TDecimal{};
  // 18 significant digits first, then 18 decimals.
  if (RoundDigits(d.Digits, 18)) ++d.Point;
  const int64_t fractionDigits = int64_t(d.Digits.size()) - d.Point;
  if (fractionDigits > 18) {
    const int64_t keep = d.Point + 18;
    if (keep < 0) {
      d.Digits.clear();
    } else if (RoundDigits(d.Digits, size_t(keep))) {
      ++d.Point;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0' && int64_t(d.Digits.size()) > d.Point) d.Digits.pop_back();
  std::string intPart, fraction;
  if (d.Digits.empty()) {
    intPart = "0";
  } else {
    for (int64_t k = 0; k < d.Point; ++k) intPart += k < int64_t(d.Digits.size()) ? d.Digits[size_t(k)] : '0';
    if (intPart.empty()) intPart = "0";
    for (int64_t k = d.Point; k < int64_t(d.Digits.size()); ++k) fraction += k < 0 ? '0' : d.Digits[size_t(k)];
  }
  fraction.resize(18, '0');
  const bool zero = d.Digits.empty();
  return (d.Negative && !zero ? "-" : "") + intPart + "." + fraction;
}

std::string XsDecimalDisplay(std::string_view text) {
  bool isNumber = false;
  std::string fixed = XsDecimalText(text, isNumber);
  while (fixed.back() == '0') fixed.pop_back();
  if (fixed.back() == '.') fixed.pop_back();
  return fixed;
}

// ---- Boolean

bool TxsBoolProperty::AllEqual() { return AllTextsEqual(*this); }

void TxsBoolProperty::GetValueText(std::string& text) { text = GetBoolValue() ? "True" : "False"; }

bool TxsBoolProperty::GetBoolValue() {
  const std::string text = GetStrValue();
  return SameText(text, "true") || text == "1";
}

void TxsBoolProperty::SetBoolValue(bool value) { SetStrValue(value ? "1" : "0"); }

// ---- decimal

bool TxsDecimalProperty::AllEqual() { return AllTextsEqual(*this); }

void TxsDecimalProperty::GetValueText(std::string& text) { text = XsDecimalDisplay(GetStrValue()); }

void TxsDecimalProperty::internalSetValue(const std::string& value) {
  bool isNumber = false;
  const std::string fixed = XsDecimalText(value, isNumber);
  if (!isNumber) throw EConvertError(Format(Translate("'%s' is not a valid floating point value"), {value}));
  SetStrValue(fixed);
}

// ---- integer

bool TxsIntegerProperty::AllEqual() { return AllTextsEqual(*this); }

void TxsIntegerProperty::GetValueText(std::string& text) { text = GetStrValue(); }

void TxsIntegerProperty::GetRange(std::int64_t& min, std::int64_t& max) {
  TStringList lines;
  if (!AttributesOf(*this)) {
    TvqIntegerProperty::GetRange(min, max);
    return;
  }
  AttributeLines(*this, lines);
  min = INT64_MIN;
  max = INT64_MAX;
  int64_t v = 0;
  if (lines.IndexOfName("minValue") >= 0 && TryStrToInt64(Trim(lines.Values("minValue")), v)) min = v;
  if (lines.IndexOfName("maxValue") >= 0 && TryStrToInt64(Trim(lines.Values("maxValue")), v)) max = v;
}

void TxsIntegerProperty::internalSetValue(const std::string& value) {
  const int64_t v = StrToInt64(Trim(value));
  int64_t min = 0, max = 0;
  GetRange(min, max);
  if (v < min || v > max) throw EvqPropertyError(Format(Translate("Value must be between %d and %d"), {min, max}));
  SetStrValue(IntToStr(v));
}

// ---- dates and times

bool TxsDateProperty::AllEqual() { return AllTextsEqual(*this); }
double TxsDateProperty::GetDateValue() { return ParseXmlDateTime(GetStrValue()).Value(); }
void TxsDateProperty::SetDateValue(double value) { SetStrValue(FormatDateTime("YYYY-MM-DD", TDateTime(value))); }

bool TxsTimeProperty::AllEqual() { return AllTextsEqual(*this); }
double TxsTimeProperty::GetDateValue() {
  return ParseXmlDateTime(FormatDateTime("YYYY-MM-DD", TDateTime(0)) + "T" + GetStrValue()).Value();
}
void TxsTimeProperty::SetDateValue(double value) { SetStrValue(FormatDateTime("hh:mm:ss", TDateTime(value))); }

bool TxsDateTimeProperty::AllEqual() { return AllTextsEqual(*this); }

double TxsDateTimeProperty::GetDateValue() {
  try {
    const double v = ParseXmlDateTime(GetStrValue()).Value();
    if (v != 0) return v;
  } catch (const Exception&) {
  }
  return Now().Value();
}

void TxsDateTimeProperty::GetValueText(std::string& text) {
  text = FormatDateTime(FormatSettings().ShortDateFormat, TDateTime(GetDateValue()));
}

void TxsDateTimeProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  double number = 0;
  if (text.empty())
    SetDateValue(Now().Value());
  else if (TryStrToFloat(text, number))
    SetDateValue(number);
  else
    SetDateValue(StrToDateTime(text).Value());
}

void TxsDateTimeProperty::SetDateValue(double value) {
  SetStrValue(FormatDateTime("yyyy-mm-dd", TDateTime(value)) + "T" + FormatDateTime("hh:mm:ss", TDateTime(value)));
}

// ---- list

namespace {

void SplitListLines(const std::string& stored, std::string& chosen, std::string& available) {
  TStringList lines;
  lines.SetText(stored);
  if (lines.Count() != 2)
    throw EAssertionFailed("TxsListProperty.fillAvailableNamesStrings: illegal value received", __FILE__, __LINE__);
  chosen = lines.Get(0);
  available = lines.Get(1);
}

void SplitNames(const std::string& line, TStringList& names) {
  names.SetDelimiter(' ');
  names.SetQuoteChar('"');
  names.SetDelimitedText(line);
}

}  // namespace

void TxsListProperty::GetAvailableValues(TStringList& strings) {
  std::string chosen, available;
  SplitListLines(GetStrValue(), chosen, available);
  TStringList names;
  SplitNames(available, names);
  for (int i = 0; i < names.Count(); ++i) strings.Add(names.Get(i) + "=" + names.Get(i));
}

void TxsListProperty::GetSelected(TStringList& strings) {
  std::string chosen, available;
  SplitListLines(GetStrValue(), chosen, available);
  SplitNames(chosen, strings);
}

void TxsListProperty::SetSelected(TStringList& strings) {
  std::string chosen, available;
  SplitListLines(GetStrValue(), chosen, available);
  TStringList names;
  names.SetDelimiter(' ');
  names.SetQuoteChar('"');
  for (int i = 0; i < strings.Count(); ++i) names.Add(strings.Get(i));
  // The available names stay, so the value reads back the same way.
  SetStrValue(names.DelimitedText() + "\n" + available);
}

void TxsListProperty::GetValueAccess(const std::string&, bool& readOnly, bool& hidden) {
  readOnly = false;
  hidden = false;
}

// ---- enumerations

std::vector<std::pair<std::string, std::string>> TxsEnumerationsProperty::Enumerations() {
  TStringList lines;
  std::vector<std::pair<std::string, std::string>> result;
  if (!AttributeLines(*this, lines)) return result;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string value = lines.Names(i);
    const bool known =
        std::any_of(result.begin(), result.end(), [&](const auto& e) { return SameText(e.first, value); });
    if (!known) result.emplace_back(value, lines.ValueFromIndex(i));
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  return result;
}

bool TxsEnumerationsProperty::GetAttribute(int attribute) {
  if (attribute == paValueList || attribute == paMultiSelect || attribute == paSortList || attribute == paRevertable)
    return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

void TxsEnumerationsProperty::GetValueText(std::string& text) {
  const std::string stored = GetStrValue();
  for (const auto& [value, caption] : Enumerations())
    if (value == stored) {
      text = caption;
      return;
    }
  text = stored;
}

void TxsEnumerationsProperty::GetValues(const TvqGetValueProc& proc) {
  for (const auto& e : Enumerations()) proc(e.second, nullptr);
}

void TxsEnumerationsProperty::internalSetValue(const std::string& value) {
  for (const auto& e : Enumerations())
    if (e.second == value) {
      SetStrValue(e.first);
      return;
    }
  throw EXMLEditorException(Format("Unable to load value (data: %s)", {value}));
}

// ---- message editors

bool TMessageDialogPropertyEditor::GetAttribute(int attribute) {
  if (attribute == paDialog) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

void TMessageDialogPropertyEditor::ButtonClick(TEditInfo& info) {
  if (info.ReadOnly) {
    TvqStringProperty::ButtonClick(info);
    return;
  }
  Dialogs().ShowMessage(TMessageKind::Information, GetMessage());
  RaisePropertyUnchanged();
}

std::string TMessageDialogPropertyEditor::PropertyName() {
  return PropCount > 0 && GetPropInfo() ? GetPropInfo()->Name : std::string("N/A");
}

std::string TMessageDialogPropertyEditor::PropertyTypeName() {
  if (PropCount == 0 || GetPropInfo() == nullptr) return "N/A";
  std::string name = GetPropInfo()->PropType ? GetPropInfo()->PropType->Name : std::string();
  if (auto* item = dynamic_cast<TSettingsItemXML*>(GetComponent(0))) {
    const int index = item->IndexOfParameter(GetPropInfo()->Name);
    if (index >= 0) name = item->ParameterAttribute(index, "type");
  }
  return name;
}

std::string TMissingEditorPropertyEditor::GetMessage() {
  return Format("There is no editor for property '%s' (propType: '%s')", {PropertyName(), PropertyTypeName()});
}

// ---- the finder

namespace {

std::unordered_map<std::string, TvqPropertyEditorClass>& NamedEditors() {
  static std::unordered_map<std::string, TvqPropertyEditorClass> editors;
  return editors;
}

}  // namespace

void RegisterXsdEditorClass(TvqPropertyEditorClass editorClass) {
  NamedEditors()[UpperCase(editorClass->Name)] = editorClass;
}

TvqPropertyEditorClass FindXsdEditorClass(std::string_view name) {
  auto it = NamedEditors().find(UpperCase(name));
  if (it == NamedEditors().end()) return nullptr;
  // Only descendants of the editor base are editors.
  return EditorInheritsFrom(it->second, TvqPropertyEditor::StaticEditorClass()) ? it->second : nullptr;
}

TvqPropertyEditorClass XsdEditorFinder(TObject* object, const TPropInfo* propInfo) {
  auto* attributes = dynamic_cast<IPropertyAttributes*>(object);
  if (attributes == nullptr || propInfo == nullptr) return nullptr;
  TStringList lines;
  if (!attributes->GetPropertyAttributes(propInfo->Name, lines)) return nullptr;
  const int at = lines.IndexOfName("vqeditor:type");
  const std::string v = at >= 0 ? lines.ValueFromIndex(at) : std::string();
  if (v.empty()) return nullptr;
  return FindXsdEditorClass("TXSD" + v + "Editor");
}

void RegisterXsdPropertyEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto reg = [](const TTypeInfo* type, TvqPropertyEditorClass editor, TvqEditPropertiesClass settings) {
      RegisterPropertyEditor(type, nullptr, "", editor);
      if (settings) RegisterEditPropertiesMapper(editor, settings);
    };
    reg(VQ_TYPEINFO(TxsBoolean), TxsBoolProperty::StaticEditorClass(), TvqCheckBoxProperties());
    reg(VQ_TYPEINFO(TxsString), TxsStringProperty::StaticEditorClass(), nullptr);
    reg(VQ_TYPEINFO(TxsNormStr), TxsNormStringProperty::StaticEditorClass(), nullptr);
    reg(VQ_TYPEINFO(TxsDecimal), TxsDecimalProperty::StaticEditorClass(), TvqFloatEditProperties());
    reg(VQ_TYPEINFO(TxsInteger), TxsIntegerProperty::StaticEditorClass(), TvqSpinEditProperties());
    reg(VQ_TYPEINFO(TxsDateTime), TxsDateTimeProperty::StaticEditorClass(), tvqDateTimeEditProperties());
    reg(VQ_TYPEINFO(TxsTime), TxsTimeProperty::StaticEditorClass(), TvqTimeEditProperties());
    reg(VQ_TYPEINFO(TxsDate), TxsDateProperty::StaticEditorClass(), TvqDateEditProperties());
    reg(VQ_TYPEINFO(TxsList), TxsListProperty::StaticEditorClass(), nullptr);
    reg(VQ_TYPEINFO(TxsEnum), TxsEnumerationsProperty::StaticEditorClass(), TvqComboBoxProperties());
    reg(VQ_TYPEINFO(TxsUnknown), TMissingEditorPropertyEditor::StaticEditorClass(), TvqButtonEditProperties());
    RegisterPropertyMapper(&XsdEditorFinder);
    RegisterSettingsItemXMLEnumerator();
  });
}

}  // namespace vq

#include "inspector/links/fieldnames.h"

#include <algorithm>

#include "core/values/vqclass.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

IFieldFormatObject* FormatOf(TObject* object) { return dynamic_cast<IFieldFormatObject*>(object); }

bool AnyKind(const TPropInfo*) { return true; }
bool ByteEnumeration(const TPropInfo* p) {
  return p->PropType->Kind == tkEnumeration && (p->PropType->OrdType == otUByte || p->PropType->OrdType == otSByte);
}
bool Integer(const TPropInfo* p) { return p->PropType->Kind == tkInteger; }
bool Text(const TPropInfo* p) { return tkStrings.Contains(p->PropType->Kind); }
bool Int64(const TPropInfo* p) { return p->PropType->Kind == tkInt64; }
bool IntegerOrEnumeration(const TPropInfo* p) { return Integer(p) || p->PropType->Kind == tkEnumeration; }

bool StartsWithText(const std::string& name, const std::string& typed) {
  return name.size() >= typed.size() && SameText(name.substr(0, typed.size()), typed);
}

}  // namespace

void TFieldNameProperty::Candidates(TObject* item, bool (*kind)(const TPropInfo*), std::vector<std::string>& names) {
  TClass cls = item->ClassType();
  for (const TPropInfo* p : cls->Properties())
    if (p->PropType != nullptr && kind(p) && FormatPropertyFilterHook(cls, p)) names.push_back(p->Name);
}

void TFieldNameProperty::FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) {
  Candidates(item, format.FormatKind() == IFieldFormatObject::fkImage ? &ByteEnumeration : &AnyKind, names);
}

const std::vector<std::string>& TFieldNameProperty::Names() {
  TObject* first = PropCount > 0 ? GetComponent(0) : nullptr;
  if (built_ && first == builtFor_) return names_;
  built_ = true;
  builtFor_ = first;
  names_.clear();
  IFieldFormatObject* format = FormatOf(first);
  TObject* item = format != nullptr ? format->FormatBoundItem() : nullptr;
  if (item == nullptr) return names_;
  FillNames(*format, item, names_);
  // A sorted list, as the names are offered.
  std::stable_sort(names_.begin(), names_.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return names_;
}

bool TFieldNameProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paValueList:
    case paMultiSelect:
    case paSortList:
    case paRevertable:
      return true;
    case paValueMissing: {
      const std::string value = GetStrValue();
      const auto& names = Names();
      return !value.empty() && std::find(names.begin(), names.end(), value) == names.end();
    }
    default:
      return false;
  }
}

void TFieldNameProperty::GetValues(const TvqGetValueProc& proc) {
  for (const std::string& name : Names()) proc(name, nullptr);
}

void TFieldNameProperty::internalSetValue(const std::string& value) {
  const std::string typed = Trim(value);
  if (typed.empty()) {
    SetStrValue(std::string());
    return;
  }
  for (const std::string& name : Names())
    if (StartsWithText(name, typed)) {
      SetStrValue(name);
      return;
    }
  if (StoresFreeText()) SetStrValue(typed);
}

void TImageIndexFieldNameProperty::FillNames(IFieldFormatObject& format, TObject* item,
                                             std::vector<std::string>& names) {
  const auto kind = format.FormatKind();
  if (kind == IFieldFormatObject::fkCustomImage || kind == IFieldFormatObject::fkImage)
    Candidates(item, &Integer, names);
}

void TImageFileNameProperty::FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) {
  if (format.FormatKind() == IFieldFormatObject::fkImage &&
      item->ClassType()->FindProperty(format.FormatFieldName()) != nullptr)
    Candidates(item, &Text, names);
}

void TInt64FieldNameProperty::FillNames(IFieldFormatObject&, TObject* item, std::vector<std::string>& names) {
  Candidates(item, &Int64, names);
}

void TFieldFormatProperty::FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) {
  if (format.FormatKind() != IFieldFormatObject::fkFieldFormat) return;
  const TPropInfo* field = item->ClassType()->FindProperty(format.FormatFieldName());
  if (field == nullptr || field->PropType == nullptr) return;
  const TTypeInfo* type = field->PropType;
  if (type == TypeInfo_TDateTime() || type->Name == "TDateTime") {
    names = {"Time", "Date", "DateTime"};
  } else if (IsMoneyTypeInfo(type)) {
    names = {"Signed", "Unsigned", "As basic currency"};
  } else if (type->Name == "TQuantity") {
    Candidates(item, &IntegerOrEnumeration, names);
  }
}

}  // namespace vq

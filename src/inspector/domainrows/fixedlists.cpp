#include "inspector/domainrows/fixedlists.h"

#include <cmath>
#include <mutex>
#include <set>

#include "core/text/localize.h"
#include "core/values/stdtypes.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/basetypes.h"
#include "domain/periphery/receipts.h"
#include "domain/stations/devices.h"
#include "inspector/base/propreg.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

// ---- UTC offsets

const std::vector<std::string>& UTCOffsetTexts() {
  static const std::vector<std::string> texts{
      "UTC-12:00", "UTC-11:00", "UTC-10:00", "UTC-09:00", "UTC-08:00", "UTC-07:00", "UTC-06:00",
      "UTC-05:00", "UTC-04:30", "UTC-04:00", "UTC-03:30", "UTC-03:00", "UTC-02:00", "UTC-01:00",
      "UTC",       "UTC+01:00", "UTC+02:00", "UTC+03:00", "UTC+03:30", "UTC+04:00", "UTC+04:30",
      "UTC+05:00", "UTC+05:30", "UTC+05:45", "UTC+06:00", "UTC+06:30", "UTC+07:00", "UTC+08:00",
      "UTC+09:00", "UTC+09:30", "UTC+10:00", "UTC+11:00", "UTC+12:00", "UTC+13:00"};
  return texts;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ParseUTCOffset(std::string_view text) {
  // "UTC(\-|\+)(\d\d):(\d\d)" without regard to case, anywhere in the text.
  for (size_t at = 0; at + 9 <= text.size(); ++at) {
    const std::string_view s = text.substr(at, 9);
    if (!SameText(s.substr(0, 3), "UTC") || (s[3] != '-' && s[3] != '+') || !IsDigit(s[4]) || !IsDigit(s[5]) ||
        s[6] != ':' || !IsDigit(s[7]) || !IsDigit(s[8]))
      continue;
    const int hours = (s[4] - '0') * 10 + (s[5] - '0');
    const int minutes = (s[7] - '0') * 10 + (s[8] - '0');
    const double days = (hours * 60 + minutes) / 1440.0;
    // The sign is the text's fourth character, as the editor always read it.
    return text.size() > 3 && text[3] == '-' ? -days : days;
  }
  return 0;
}

std::string UTCOffsetText(double days) {
  const double minutesTotal = std::round(std::fabs(days) * 1440.0);
  const int64_t whole = int64_t(minutesTotal);
  const int64_t hours = (whole / 60) % 24, minutes = whole % 60;
  if (hours == 0 && minutes == 0) return "UTC";
  return Format("UTC%S%.2d:%.2d", {std::string(days > 0 ? "+" : "-"), hours, minutes});
}

bool TPropEditUTCOffsets::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

bool TPropEditUTCOffsets::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (GetFloatValueAt(i) != GetFloatValueAt(0)) return false;
  return true;
}

void TPropEditUTCOffsets::GetValueText(std::string& text) { text = UTCOffsetText(GetFloatValue()); }

void TPropEditUTCOffsets::GetValues(const TvqGetValueProc& proc) {
  for (const std::string& text : UTCOffsetTexts()) proc(text, nullptr);
}

void TPropEditUTCOffsets::internalSetValue(const std::string& value) { SetFloatValue(ParseUTCOffset(value)); }

// ---- device types

namespace {

constexpr TDeviceType kPrinterTypes[] = {dtPrinter, dtCardVal, dtPager, dtCustomer};
constexpr TDeviceType kOtherTypes[] = {dtDrawer, dtTarif, dtInterface, dtDoser, dtScales};

int BitCount(int64_t bits) {
  int n = 0;
  for (; bits; bits &= bits - 1) ++n;
  return n;
}

bool IsPrinterType(int64_t type) {
  for (TDeviceType t : kPrinterTypes)
    if (t == type) return true;
  return false;
}

}  // namespace

bool TDeviceTypesEditor::HasAttribute(int attribute) {
  switch (attribute) {
    case paValueList:
    case paMultiSelect:
    case paRevertable:
      return true;
    case paReadOnly:
      return BitCount(GetOrdValue()) > 1;
    default:
      return false;
  }
}

bool TDeviceTypesEditor::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (GetOrdValueAt(i) != GetOrdValueAt(0)) return false;
  return true;
}

void TDeviceTypesEditor::GetValueText(std::string& text) {
  const int64_t bits = GetOrdValue();
  const int count = BitCount(bits);
  if (count > 1) {
    text = "[multitype]";
  } else if (count == 0) {
    text.clear();
  } else {
    int type = 0;
    while (!(bits & (int64_t(1) << type))) ++type;
    text = GetEnumCaption(VQ_TYPEINFO(TDeviceType), type);
  }
}

void TDeviceTypesEditor::GetValues(const TvqGetValueProc& proc) {
  proc("", nullptr);
  for (TDeviceType t : kPrinterTypes) proc(GetEnumCaption(VQ_TYPEINFO(TDeviceType), t), nullptr);
  if (!PrinterTypesOnly())
    for (TDeviceType t : kOtherTypes) proc(GetEnumCaption(VQ_TYPEINFO(TDeviceType), t), nullptr);
}

void TDeviceTypesEditor::internalSetValue(const std::string& value) {
  if (BitCount(GetOrdValue()) > 1) return;
  if (value.empty()) {
    SetOrdValue(0);
    return;
  }
  const int64_t type = EnumValueByCaption(VQ_TYPEINFO(TDeviceType), value);
  if (type < 0 || type > 31) return;
  if (PrinterTypesOnly() && !IsPrinterType(type)) return;
  SetOrdValue(int64_t(1) << type);
}

// ---- ports

void TPropEditHTTPPort::GetRange(std::int64_t& min, std::int64_t& max) {
  min = 0;
  max = 65535;
}

void TPropEditFTPPort::GetRange(std::int64_t& min, std::int64_t& max) {
  min = -1;
  max = 65535;
}

// ---- fixed enumeration lists

bool TPropEditStringsEnumList::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

std::vector<std::pair<std::string, std::string>> TPropEditStringsEnumList::Entries() {
  return {{"0", "Red"}, {"2", "Green"}, {"3", "Blue"}, {"4", "Orange"}};
}

void TPropEditStringsEnumList::GetValues(const TvqGetValueProc& proc) {
  for (const auto& e : Entries()) proc(e.first, nullptr);
}

void TRefColIDProperty::GetValueText(std::string& text) { text = IntToStr(GetOrdValue()); }

void TRefColIDProperty::internalSetValue(const std::string& value) { SetOrdValue(StrToInt(Trim(value))); }

std::vector<std::pair<std::string, std::string>> TRefColIDProperty::Entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    TClassInfoItem* info = c != nullptr ? FindClassInfo(c->GetItemClass()) : nullptr;
    if (info != nullptr && !info->FUserPlName.Value().empty())
      entries.emplace_back(IntToStr(c->GetRefID()), Translate(info->FUserPlName.Value()));
  }
  return entries;
}

std::vector<std::pair<int, std::string>> TPropEditIntegersEnumList::Entries() {
  return {{0, Translate("ANSI string")},
          {2, Translate("Unicode string")},
          {3, Translate("Integer value")},
          {4, Translate("Value list")},
          {5, Translate("Referent item (ident)")},
          {6, Translate("Boolean value")},
          {7, Translate("ANSI string with value list")},
          {8, Translate("Reverse boolean value")},
          {9, Translate("Date")}};
}

bool TPropEditIntegersEnumList::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqOrdinalProperty::GetAttribute(attribute);
}

void TPropEditIntegersEnumList::GetValueText(std::string& text) { text = IntToStr(GetOrdValue()); }

void TPropEditIntegersEnumList::GetValues(const TvqGetValueProc& proc) {
  for (const auto& e : Entries()) proc(IntToStr(e.first), nullptr);
}

void TPropEditIntegersEnumList::internalSetValue(const std::string& value) {
  int64_t number = 0;
  if (!TryStrToInt64(Trim(value), number)) number = 0;
  SetOrdValue(number);
}

// ---- colour mappings

bool ColourMappingExists(std::int64_t colour) {
  const auto bits = static_cast<std::uint32_t>(colour);
  if ((bits & kColourMappingBits) != kColourMappingBits) return false;
  return FindItemByRefNo(kColorMappingsRefNo, int32_t(bits & 0xFFFFFFu), false) != nullptr;
}

std::vector<std::pair<std::string, std::int64_t>> ColourMappingEntries() {
  std::vector<std::pair<std::string, std::int64_t>> entries;
  TReferentCollection* c = GetCollectionByRefNo(kColorMappingsRefNo, true, false);
  std::vector<TVQ7ColorMapping*> all;
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i)
    if (auto* m = ObjectAs<TVQ7ColorMapping>(static_cast<TObject*>(c->GetItem(i))); m && m->GetIdent() != 0)
      all.push_back(m);
  for (TVQ7ColorMapping* parent : all)
    for (TVQ7ColorMapping* child : all)
      if (child->FParent.Value() == parent->GetIdent() && child != parent)
        entries.emplace_back(parent->GetCaption(false) + ":" + child->GetCaption(false),
                             std::int64_t(std::int32_t(kColourMappingBits | std::uint32_t(child->GetIdent()))));
  return entries;
}

std::string EmptyColourText() { return Translate("Empty Color"); }

void TNamedColourProperty::GetValueText(std::string& text) {
  if (PropCount > 0 && std::int32_t(GetOrdValue()) == kEmptyColour)
    text = EmptyColourText();
  else
    TvqColorProperty::GetValueText(text);
}

void TNamedColourProperty::GetValues(const TvqGetValueProc& proc) {
  proc(EmptyColourText(), nullptr);
  TvqColorProperty::GetValues(proc);
}

void TNamedColourProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  if (SameText(text, EmptyColourText()) || SameText(text, "Empty Color"))
    return TvqColorProperty::internalSetValue(IntToStr(kEmptyColour));
  TvqColorProperty::internalSetValue(value);
}

void RegisterNamedColourType(const TTypeInfo* colourType) {
  static std::set<const TTypeInfo*> done;
  if (colourType == nullptr || !done.insert(colourType).second) return;
  RegisterPropertyEditor(colourType, nullptr, "", TNamedColourProperty::StaticEditorClass());
}

void TColourWithMappingsProperty::GetValues(const TvqGetValueProc& proc) {
  TNamedColourProperty::GetValues(proc);
  for (const auto& entry : ColourMappingEntries()) proc(entry.first, nullptr);
}

void TColourWithMappingsProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  for (const auto& [caption, colour] : ColourMappingEntries())
    if (caption == text) {
      SetOrdValue(colour);
      return;
    }
  int64_t number = 0;
  if (TryStrToInt64(text, number) && ColourMappingExists(number)) {
    SetOrdValue(int64_t(int32_t(uint32_t(number))));
    return;
  }
  TNamedColourProperty::internalSetValue(value);
}

void RegisterFixedListEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both colour types of the program below the inspector: the window
    // layer's and the reference items' (their visual colours).
    RegisterPropertyEditor(wintypes::TypeInfo_TColor(), nullptr, "", TColourWithMappingsProperty::StaticEditorClass());
    RegisterPropertyEditor(vcl::TypeInfo_TColor(), nullptr, "", TColourWithMappingsProperty::StaticEditorClass());
    RegisterPropertyEditor(TypeInfo_TDTInterval(), TVQ7RestaurantRegion::StaticClass(), "UTCOffsets",
                           TPropEditUTCOffsets::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditUTCOffsets::StaticEditorClass(), TvqComboBoxProperties());
    for (TClass owner : {TPrinterPurpose::StaticClass(), TMaketSchemeDetail::StaticClass()})
      RegisterPropertyEditor(VQ_TYPEINFO(TDeviceTypes), owner, "",
                             TPrinterPurposeDeviceTypesEditor::StaticEditorClass());
    RegisterEditPropertiesMapper(TDeviceTypesEditor::StaticEditorClass(), TvqComboBoxProperties());
    RegisterPropertyEditor(VQ_TYPEINFO(THTTPPort), nullptr, "", TPropEditHTTPPort::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TFTPPort), nullptr, "", TPropEditFTPPort::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TStrsEnum), nullptr, "", TPropEditStringsEnumList::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditStringsEnumList::StaticEditorClass(), TvqComboBoxProperties());
    RegisterPropertyEditor(TypeInfo_TLinkToRefColID(), nullptr, "", TRefColIDProperty::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TIntsEnum), nullptr, "", TPropEditIntegersEnumList::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditIntegersEnumList::StaticEditorClass(), TvqComboBoxProperties());
  });
}

}  // namespace vq

#include "check/custprops.h"

#include "core/text/charsets.h"
#include "domain/meta/enumregistry.h"
#include "domain/meta/generatedprops.h"
#include "domain/model/finders.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kUtf8Kind = 2;
constexpr int32_t kEnumValueKind = 4;
constexpr int32_t kRefItemKind = 5;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

TGeneratedPropType* TypeOf(int32_t ident) {
  TReferentCollection* types = ident != 0 ? CollectionByRefNo(kGeneratedPropTypesRefNo) : nullptr;
  return types ? ObjectAs<TGeneratedPropType>(types->FindItem(ident)) : nullptr;
}

}  // namespace

int32_t FindTypeIdent(const std::string& name) {
  if (!CollectionByRefNo(kGeneratedPropTypesRefNo)) return 0;
  if (TReferentItem* item = FindItemByGUID(kGeneratedPropTypesRefNo, name)) return item->GetIdent();
  if (TReferentItem* item = FindItemByStrPropAny(kGeneratedPropTypesRefNo, "VQTYPENAME", name, fsActiveOnly))
    return item->GetIdent();
  return 0;
}

// ---- TCustomProp

TGeneratedPropType* TCustomProp::GetPropType() {
  if (!FTypeLooked) {
    FTypeLooked = true;
    if (Sifr == 0) Sifr = FindTypeIdent(PropName);
    FPropType = TypeOf(Sifr);
  }
  return FPropType;
}

bool TCustomProp::IsOrderPropType() {
  TGeneratedPropType* type = GetPropType();
  if (!type) return false;
  TReferentCollection* groups = CollectionByRefNo(kGeneratedPropGroupsRefNo);
  auto* group = groups ? ObjectAs<TGeneratedPropGroup>(groups->FindItem(type->FParent)) : nullptr;
  return group && group->FGroupKind == gpkOrderProps;
}

bool TCustomProp::Matches(const std::string& name) {
  if (SameText(PropName, name)) return true;
  if (!IsOrderPropType()) return false;
  TGeneratedPropType* type = GetPropType();
  return SameText(type->GetGUIDString(), name) || SameText(type->FVQTypeName.Value(), name);
}

std::string TCustomProp::GetDisplayValue() {
  if (VQPropKind == kUtf8Kind) return Value_UTF8.starts_with(kUtf8Bom) ? Value_UTF8 : kUtf8Bom + Value_UTF8;
  if (VQPropKind == kRefItemKind) {
    TGeneratedPropType* type = GetPropType();
    int32_t ident = 0;
    if (!TryStrToInt(Value, ident)) ident = 0;
    return GetItemDisplayNameByRefNo(type ? type->FVQPropRefID.Value() : 0, ident);
  }
  if (VQPropKind == kEnumValueKind)
    if (TReferentItem* value = FindItemByGUID(kEnumDataInfosRefNo, Value)) return value->GetName();
  return Value;
}

// ---- TCustomProps

TCustomProps::TCustomProps() : TFieldedSortCollection(TCustomProp::StaticClass(), 10, 10) {}

TCustomProps::TCustomProps(const std::string& text) : TCustomProps() { LoadFromString(text); }

void TCustomProps::LoadFromString(const std::string& text) {
  if (text.empty()) {
    FreeAll();
    return;
  }
  NetStringToObject(*this, text);
}

std::string TCustomProps::SaveToString() { return ObjectToNetString(this); }

int32_t TCustomProps::IndexOf(const std::string& name) const {
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (GetProp(i)->Matches(name)) return i;
  return -1;
}

std::string TCustomProps::GetValue(const std::string& name) const {
  const int32_t index = IndexOf(name);
  return index >= 0 ? GetProp(index)->Value : std::string();
}

void TCustomProps::SetValueEx(const std::string& name, const std::string& value, bool isUtf8) {
  if (name.empty() || name == "0") return;
  const int32_t index = IndexOf(name);
  TCustomProp* prop = index >= 0 ? GetProp(index) : nullptr;
  if (!prop) {
    prop = static_cast<TCustomProp*>(CreateItem(GetCount() + 1));
    prop->Sifr = FindTypeIdent(name);
    prop->PropName = name;
    if (TGeneratedPropType* type = prop->GetPropType()) prop->VQPropKind = type->FVQPropKind.Value();
  }
  const bool typed = prop->GetPropType() != nullptr;
  if (isUtf8) {
    prop->Value = Utf8ToDataLangStr(value, 0);
    prop->Value_UTF8 = value;
    if (!typed) prop->VQPropKind = kUtf8Kind;
  } else {
    prop->Value = value;
    prop->Value_UTF8 = DataLangStrToUtf8(value, 0);
    if (!typed) prop->VQPropKind = 0;
  }
}

VQ_BEGIN_CLASS(TCustomProp)
VQ_PROP(Sifr, &Self::Sifr, &Self::Sifr);
VQ_PROP(UNI, &Self::GetUNI, &Self::SetUNI);
VQ_PROP(ExtSource, &Self::PropName, &Self::PropName);
VQ_PROP(ExtID, &Self::Value, &Self::Value);
VQ_PROP(PropName, &Self::PropName, &Self::PropName).Stored(false);
VQ_PROP(Value, &Self::Value, &Self::Value).Stored(false);
VQ_PROP(VQPropKind, &Self::VQPropKind, &Self::VQPropKind);
VQ_PROP(Value_UTF8, &Self::Value_UTF8, &Self::Value_UTF8);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomProps)
VQ_END_CLASS

}  // namespace vq

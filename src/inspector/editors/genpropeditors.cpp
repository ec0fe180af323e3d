#include "inspector/editors/genpropeditors.h"

#include "core/values/vqclass.h"
#include "domain/meta/enumregistry.h"
#include "domain/meta/generatedprops.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {
TGeneratedPropType* GeneratedTypeOf(const TvqPropertyEditor& editor) {
  const TPropInfo* prop = editor.GetPropInfo();
  return prop ? ObjectAs<TGeneratedPropType>(FindItemByRefNo(kGeneratedPropTypesRefNo, prop->Index, false)) : nullptr;
}
}  // namespace

std::string TPropEditCustomPropANSIString::GetMask() {
  TGeneratedPropType* type = GeneratedTypeOf(*this);
  return type ? type->FStringMask.Value() : std::string();
}

void TPropEditCustomPropANSIString::GetEditorKey(std::string& key) {
  TvqMaskEditProperty::GetEditorKey(key);
  TGeneratedPropType* type = GeneratedTypeOf(*this);
  if (type == nullptr || type->FStringMask.Value().empty()) return;
  key += "[" + std::to_string(type->FVQPropKind.Value()) + "][" + type->GetVQPropName().Value() + "]";
}

// --- a value chosen from an enumeration

int32_t TPropEditCustomPropLstValue::EnumIdent() {
  if (enum_ < 0) {
    TGeneratedPropType* type = GeneratedTypeOf(*this);
    enum_ = type != nullptr ? type->FVQEnumLink.Value() : 0;
  }
  return enum_;
}

int32_t TPropEditCustomPropLstValue::GetRefName() { return kEnumDataInfosRefNo; }

TClass TPropEditCustomPropLstValue::GetItemClass() { return TEnumDataInfo::StaticClass(); }

bool TPropEditCustomPropLstValue::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  auto* value = ObjectAs<TEnumDataInfo>(static_cast<TObject*>(info.Item));
  return value != nullptr && EnumIdent() != 0 && value->FParent == EnumIdent();
}

int32_t TPropEditCustomPropLstValue::GetValueAt(int index) {
  TReferentCollection* values = CollectionByRefNo(kEnumDataInfosRefNo);
  if (values == nullptr || EnumIdent() == 0) return 0;
  const std::string stored = GetStrValueAt(index);
  for (int32_t i = 0; i < values->GetCount(); ++i)
    if (auto* value = ObjectAs<TEnumDataInfo>(static_cast<TObject*>(values->Item(i))))
      if (value->FParent == EnumIdent() && value->FenumValue == stored) return value->GetIdent();
  return 0;
}

void TPropEditCustomPropLstValue::SetRefValue(int32_t value) {
  auto* chosen = value != 0 ? ObjectAs<TEnumDataInfo>(FindItemByRefNo(kEnumDataInfosRefNo, value, false)) : nullptr;
  SetStrValue(chosen != nullptr ? chosen->FenumValue : std::string());
}

void TPropEditCustomPropLstValue::GetEditorKey(std::string& key) {
  TRefProperty::GetEditorKey(key);
  key += "[" + std::to_string(EnumIdent()) + "]";
}

// --- values of a type whose kind decides the editor

TGENProperty::~TGENProperty() { delete inner_; }

TvqPropertyEditorClass TGENProperty::InnerClassForKind(int kind) {
  switch (kind) {
    case 1:
    case 2:
      return TPropEditUTF8StringMemo::StaticEditorClass();
    case 3:
    case 6:
    case 8:
      return TvqIntegerProperty::StaticEditorClass();
    case 4:
      return TPropEditCustomPropLstValue::StaticEditorClass();
    case 9:
      return TvqDateProperty::StaticEditorClass();
    default:
      return TvqStringPropertyWithFormEdit::StaticEditorClass();
  }
}

TvqPropertyEditor* TGENProperty::GetInnerEditor(bool create) {
  if (!create) return inner_;
  TGeneratedPropType* type = GeneratedTypeOf(*this);
  if (type == nullptr) return nullptr;
  TvqPropertyEditorClass cls = InnerClassForKind(type->FVQPropKind.Value());
  if (inner_ != nullptr && inner_->EditorClass() == cls) return inner_;
  delete inner_;
  inner_ = cls->Create(GetOwner(), PropCount, Parent);
  for (int i = 0; i < PropCount; ++i) inner_->SetPropEntry(i, GetComponent(i), GetPropInfoAt(i));
  return inner_;
}

bool TGENProperty::AllEqual() {
  if (PropCount == 1) return true;
  const std::string first = GetStrValueAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (GetStrValueAt(i) != first) return false;
  return true;
}

// Without a type the value is the plain text.
void TGENProperty::internalSetValue(const std::string& value) {
  if (Inner() != nullptr)
    TvqPolymorphProperty::internalSetValue(value);
  else
    SetStrValue(value);
}

void TGENProperty::GetValueText(std::string& text) {
  if (Inner() != nullptr)
    TvqPolymorphProperty::GetValueText(text);
  else
    text = GetStrValue();
}

void TGENProperty::GetValue(std::string& value) {
  if (Inner() != nullptr)
    TvqPolymorphProperty::GetValue(value);
  else
    GetValueText(value);
}

void RegisterGeneratedPropEditors() {
  RegisterPropertyEditor(TypeInfo_TGeneratedANSIPropValue(), TReferentItem::StaticClass(), "",
                         TPropEditCustomPropANSIString::StaticEditorClass());
  RegisterPropertyEditor(TypeInfo_TGeneratedUTF8PropValue(), nullptr, "", TPropEditUTF8StringMemo::StaticEditorClass());
  RegisterPropertyEditor(TypeInfo_TGeneratedLstPropValue(), nullptr, "", TGENProperty::StaticEditorClass());
}

}  // namespace vq

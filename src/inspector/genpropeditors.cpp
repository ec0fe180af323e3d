#include "inspector/genpropeditors.h"

#include "core/vqclass.h"
#include "domain/generatedprops.h"
#include "inspector/propreg.h"
#include "inspector/scalareditors.h"
#include "inspector/stdeditors.h"
#include "refs/referent.h"
#include "refs/refregistry.h"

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

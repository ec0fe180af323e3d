#include "inspector/genpropeditors.h"

#include "domain/generatedprops.h"
#include "inspector/propreg.h"
#include "inspector/scalareditors.h"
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

void RegisterGeneratedPropEditors() {
  RegisterPropertyEditor(TypeInfo_TGeneratedANSIPropValue(), TReferentItem::StaticClass(), "",
                         TPropEditCustomPropANSIString::StaticEditorClass());
  RegisterPropertyEditor(TypeInfo_TGeneratedUTF8PropValue(), nullptr, "", TPropEditUTF8StringMemo::StaticEditorClass());
}

}  // namespace vq

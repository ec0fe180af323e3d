#include "inspector/domainrows/smalldomain.h"

#include "core/values/fixedfmt.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/intfmodules.h"
#include "inspector/links/suitfilters.h"
#include "inspector/xsd/connstring.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {

void TPropEditCoordinates::GetValueText(std::string& text) {
  text = FixedToStr(GetInt64Value(), kCoordinateDecimals, false, TMoneyRoundRule(0));
}

void TPropEditCoordinates::internalSetValue(const std::string& value) {
  SetInt64Value(StrToFixedPoint(value, kCoordinateDecimals));
}

bool TPropEditStationType::SuitableIndex(int64_t ordinal) {
  switch (ordinal) {
    case sttCash:
    case sttWinPrint:
    case sttPocket:
      return true;
    case sttCrippledDelivery:
      return GetParamBool(kCrippledDeliveryParam, false);
    default:
      return false;
  }
}

TClass TPropEditLinkToScriptOfKind::GetItemClass() { return TVQ7PasScript::StaticClass(); }

bool TPropEditLinkToScriptOfKind::SuitableItem(const TSuitableItemInfo& info) {
  auto* script = ObjectAs<TVQ7PasScript>(info.Item);
  if (script == nullptr) return false;
  TCustomNamedClassifierItem* group = script->GetMainParent();
  return group != nullptr && group->GetIdent() == kScriptOfKindGroup;
}

bool TPropEditLinkToScriptOfKind::HasAttribute(int attribute) {
  return attribute != paMultiSelect && TRefProperty::HasAttribute(attribute);
}

TClass TPropEditLinkToSomeRestRoleItem::GetItemClass() { return TRole::StaticClass(); }

bool TPropEditLinkToSomeRestRoleItem::SuitableItem(const TSuitableItemInfo& info) {
  auto* role = ObjectAs<TRole>(info.Item);
  const TPropInfo* prop = PropCount > 0 ? GetPropInfo() : nullptr;
  if (role == nullptr || prop == nullptr || role->GetMainParentIdent() != prop->Index) return false;
  return TRefProperty::SuitableItem(info);
}

bool TPropEditLinkToSomeRestRoleItem::HasAttribute(int attribute) {
  return attribute != paMultiSelect && TRefProperty::HasAttribute(attribute);
}

TClass ClassInfoItemClass(TReferentItem* item) {
  auto* info = ObjectAs<TClassInfoItem>(item);
  if (info == nullptr) return nullptr;
  if (TClass cls = GetClass(info->FNameOfClass.Value())) return cls;
  TReferentCollection* described = info->GetIdent() > 0 ? CollectionByRefNo(info->GetRefNo()) : nullptr;
  return described != nullptr ? described->GetItemClass() : nullptr;
}

int32_t TPropEditEmployeeAwardObjectKind::GetRefName() { return kClassInfosRefNo; }

bool TPropEditEmployeeAwardObjectKind::SuitableItem(const TSuitableItemInfo& info) {
  auto* classInfo = ObjectAs<TClassInfoItem>(info.Item);
  if (classInfo == nullptr || classInfo->FConditionParameter != 0) return false;
  TClass cls = ClassInfoItemClass(classInfo);
  return cls != nullptr &&
         (cls->InheritsFrom(TCategory::StaticClass()) || cls->InheritsFrom(TVQ7MenuItemUsual::StaticClass()) ||
          cls->InheritsFrom(TVQ7MenuItemCombo::StaticClass()));
}

TClass TPropEditEmployeeAwardObject::GetItemClass() {
  auto* award = ObjectAs<TAwardsPenaltiesType>(PropCount > 0 ? GetComponent(0) : nullptr);
  if (award == nullptr) return nullptr;
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  auto* info = infos != nullptr ? infos->Find(award->FobjectKind.Value()) : nullptr;
  return ClassInfoItemClass(info);
}

bool TPropEditEmployeeAwardObject::HasAttribute(int attribute) {
  return attribute != paMultiSelect && TRefProperty::HasAttribute(attribute);
}

void RegisterSmallDomainEditors() {
  auto reg = [](const TTypeInfo* type, const char* owner, const char* name, TvqPropertyEditorClass editor) {
    TClass cls = owner != nullptr ? GetClass(owner) : nullptr;
    if (owner != nullptr && cls == nullptr) return;
    RegisterPropertyEditor(type, cls, name != nullptr ? name : "", editor);
  };
  reg(VQ_TYPEINFO(TCoordinate), nullptr, nullptr, TPropEditCoordinates::StaticEditorClass());
  reg(VQ_TYPEINFO(TADOConnectionString), nullptr, nullptr, TPropEditADOConnectionString::StaticEditorClass());
  reg(VQ_TYPEINFO(TInterfaceDLLProp), "TVQ7Device", nullptr, TInterfaceDLLEditor::StaticEditorClass());
  reg(TypeInfoOf<TSTType>(), "TCashStation", nullptr, TPropEditStationType::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToScriptOfKind), nullptr, nullptr, TPropEditLinkToScriptOfKind::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToSomeRestRoleItem), nullptr, nullptr, TPropEditLinkToSomeRestRoleItem::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToClassInfo), "TAwardsPenaltiesType", "objectKind",
      TPropEditEmployeeAwardObjectKind::StaticEditorClass());
  for (const char* name : {"objectID1", "objectID2", "objectID3"})
    reg(VQ_TYPEINFO(TLinkToSomeItem), "TAwardsPenaltiesType", name, TPropEditEmployeeAwardObject::StaticEditorClass());
}

}  // namespace vq

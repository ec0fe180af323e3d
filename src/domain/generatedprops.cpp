#include "domain/generatedprops.h"

#include <cstring>

#include "refs/childreferent.h"
#include "refs/refregistry.h"

namespace vq {

void TGeneratedPropGroup::SetParent(TLinkToGeneratedPropGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TGeneratedPropGroup)
VQ_PROP(GroupKind, &Self::FGroupKind, &Self::FGroupKind);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS

TGeneratedPropGroups::TGeneratedPropGroups() : TClassifier(TGeneratedPropGroup::StaticClass(), 16, 16) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

VQ_BEGIN_CLASS(TGeneratedPropGroups)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGeneratedPropTypeClassInfo)
VQ_END_CLASS

TGeneratedPropTypeClassInfos::TGeneratedPropTypeClassInfos()
    : TFieldedSortCollection(TGeneratedPropTypeClassInfo::StaticClass(), 4, 4) {
  Duplicates = dupIgnore;
}

std::string TGeneratedPropTypeClassInfos::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "CLASSINFOS", "VQPROPTYPE");
}

VQ_BEGIN_CLASS(TGeneratedPropTypeClassInfos)
VQ_END_CLASS

TGeneratedPropType::TGeneratedPropType() : TGeneratedPropType(0) {}
TGeneratedPropType::TGeneratedPropType(int32_t ident)
    : TCustomNamedClassifierItem(ident), FClassInfos(std::make_unique<TGeneratedPropTypeClassInfos>()) {}
TGeneratedPropType::~TGeneratedPropType() = default;

TClass TGeneratedPropType::GetRealClass() const {
  auto* group = ObjectAs<TGeneratedPropGroup>(FindItemByRefNo(kGeneratedPropGroupsRefNo, FParent, false));
  return group && group->FGroupKind == gpkOrderProps ? TOrderGeneratedPropType::StaticClass()
                                                     : TRefGeneratedPropType::StaticClass();
}

void TGeneratedPropType::SetParent(TLinkToGeneratedPropGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

dynstr020 TGeneratedPropType::GetVQPropName() const {
  return FName.Value().empty() ? FVQPropName : dynstr020(FName.Value());
}

VQ_BEGIN_CLASS(TGeneratedPropType)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(ClassInfos, &Self::GetClassInfos, &Self::SetClassInfos);
VQ_PROP(VQPropName, &Self::GetVQPropName, &Self::FVQPropName);
VQ_PROP(VQPropComm, &Self::FVQPropComm, &Self::FVQPropComm);
VQ_PROP(VQPropKind, &Self::FVQPropKind, &Self::FVQPropKind);
VQ_PROP(VQTypeName, &Self::FVQTypeName, &Self::FVQTypeName);
VQ_PROP(VQEnumLink, &Self::FVQEnumLink, &Self::FVQEnumLink);
VQ_PROP(VQPropRefID, &Self::FVQPropRefID, &Self::FVQPropRefID);
VQ_PROP(ShowOnForm, &Self::FShowOnForm, &Self::FShowOnForm);
VQ_PROP(ShowOnSearchForm, &Self::FShowOnSearchForm, &Self::FShowOnSearchForm);
VQ_PROP(AllowChangesAfterBill, &Self::FAllowChangesAfterBill, &Self::FAllowChangesAfterBill);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(StringMask, &Self::FStringMask, &Self::FStringMask);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRefGeneratedPropType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TOrderGeneratedPropType)
VQ_END_CLASS

TGeneratedPropTypes::TGeneratedPropTypes() : TReferentCollection(TRefGeneratedPropType::StaticClass(), 16, 16) {}

void TGeneratedPropTypes::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TRefGeneratedPropType::StaticClass());
  list.push_back(TOrderGeneratedPropType::StaticClass());
}

std::string TGeneratedPropTypes::GetFieldName(std::string_view propName) const {
  if (propName == "ClassInfos") return "GeneratedPropInfos";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TGeneratedPropTypes)
VQ_END_CLASS

std::string GeneratedPropDataKey(int32_t type, int16_t refNo, int32_t object) {
  std::string key(10, '\0');
  std::memcpy(key.data(), &type, 4);
  std::memcpy(key.data() + 4, &refNo, 2);
  std::memcpy(key.data() + 6, &object, 4);
  return key;
}

void TGeneratedPropData::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = GeneratedPropDataKey(FVQTypeIdent, FObjectRefNo, FObjectIdent);
}

VQ_BEGIN_CLASS(TGeneratedPropData)
VQ_PROP(VQTypeIdent, &Self::FVQTypeIdent, &Self::FVQTypeIdent);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP(PropertyVal, &Self::FPropertyVal, &Self::FPropertyVal);
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &Self::GetGUIDStringIfStored, &Self::SetGUIDString).Stored(false);
VQ_END_CLASS

TGeneratedPropDatas::TGeneratedPropDatas() : TReferentCollection(TGeneratedPropData::StaticClass(), 64, 64) {
  SetSecondaryOrderCount(1);
}

TGeneratedPropData* TGeneratedPropDatas::FindValue(int32_t type, int16_t refNo, int32_t object) {
  return ObjectAs<TGeneratedPropData>(FindBySecondaryKey(GeneratedPropDataKey(type, refNo, object), 0, INT32_MIN));
}

VQ_BEGIN_CLASS(TGeneratedPropDatas)
VQ_END_CLASS

}  // namespace vq

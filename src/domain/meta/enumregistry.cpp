#include "domain/meta/enumregistry.h"

#include <set>

#include "core/values/vqclass.h"
#include "domain/menu/accessors.h"
#include "domain/model/editstate.h"
#include "refs/items/childreferent.h"

namespace vq {

namespace {

constexpr int32_t kFiscalDeviceParamsRefNo = 142;

}  // namespace

void TEnumTypeInfo::SetParent(TLinkToEnumTypeInfo value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

uint8_t TEnumTypeInfo::GetPresetLockFlags(TvqPresetMode) {
  // The walk stops at a type met before, so a cycle of parents ends.
  std::set<const TEnumTypeInfo*> seen{this};
  const TEnumTypeInfo* top = this;
  while (top->FParent != 0 && top->Collection) {
    auto* parent = top->Collection->Find<TEnumTypeInfo>(top->FParent);
    if (!parent || !seen.insert(parent).second) break;
    top = parent;
  }
  if (top == this) return Ident == kExtendableEnumType ? 0x79 : lfPresetLocks;
  if (top->Ident == kExtendableEnumType) return 0x60;
  return FOvalisPreset == pmNone ? 0x64 : 0x75;
}

VQ_BEGIN_CLASS(TEnumTypeInfo)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(UseFRIndex, &Self::FUseFRIndex, &Self::FUseFRIndex);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TEnumTypeInfos::TEnumTypeInfos() : TClassifier(TEnumTypeInfo::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TEnumTypeInfos)
VQ_END_CLASS

void TEnumDataInfo::SetParent(TLinkToEnumTypeInfo value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

void TEnumDataInfo::SetStatus(TRecordStatus value) {
  if (value != rsInactive || value == FStatus) return inherited::SetStatus(value);
  if (InLoadedCollection()) ValidateDeactivation();
  FStatus = value;
}

int TEnumDataInfo::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(FiscalTypeEntry());
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TEnumDataInfo)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(enumValue, &Self::FenumValue, &Self::FenumValue);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TEnumDataInfos::TEnumDataInfos() : TReferentCollection(TEnumDataInfo::StaticClass(), 64, 64) {}

VQ_BEGIN_CLASS(TEnumDataInfos)
VQ_END_CLASS

}  // namespace vq

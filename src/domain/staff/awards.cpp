#include "domain/staff/awards.h"

#include "domain/model/editstate.h"
#include "refs/items/childreferent.h"

namespace vq {

uint8_t TAwardPenaltyGroup::GetPresetLockFlags(TvqPresetMode caller) {
  if (caller >= FOvalisPreset && Ident != 0) return 0;
  return FitemsKind.Value() != 0 ? uint8_t(lfPresetLocks & ~0x0C) : lfPresetLocks;
}

VQ_BEGIN_CLASS(TAwardPenaltyGroup)
VQ_PROP(itemsKind, &Self::FitemsKind, &Self::FitemsKind);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(editRight, &Self::FeditRight, &Self::FeditRight);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TAwardPenaltyGroups::TAwardPenaltyGroups() : TClassifier(TAwardPenaltyGroup::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TAwardPenaltyGroups)
VQ_END_CLASS

TClass TAwardsPenaltiesType::GetRealClass() const {
  if (FAPKind == apkAward) {
    switch (FCalcRule) {
      case apcrFixed:
        return TFixedAwardType::StaticClass();
      case apcrManual:
        return TManualAwardType::StaticClass();
      case apcrReceiptSum:
        return TReceiptSumAwardType::StaticClass();
      case apcrReceiptDishesQnt:
        return TReceiptDishesQntAwardType::StaticClass();
      case apcrWorkTime:
        return TWorkTimeAwardType::StaticClass();
      case apcrWorkTimeShift:
        return TWorkTimeShiftAwardType::StaticClass();
      case apcrReceiptCount:
        return TReceiptCountAwardType::StaticClass();
      default:
        break;
    }
  } else {
    switch (FCalcRule) {
      case apcrFixed:
        return TFixedPenaltyType::StaticClass();
      case apcrManual:
        return TManualPenaltyType::StaticClass();
      case apcrLateness:
        return TLatenessPenaltyType::StaticClass();
      case apcrWorkTime:
        return TWorkTimePenaltyType::StaticClass();
      default:
        break;
    }
  }
  return TAwardsPenaltiesType::StaticClass();
}

void TAwardsPenaltiesType::SetCalcRule(TAwardPenaltyCalcRule value) {
  if (value == FCalcRule) return;
  FCalcRule = value;
  const bool countsObjects = value == apcrReceiptSum || value == apcrReceiptDishesQnt || value == apcrReceiptCount;
  if (!countsObjects && IsEditedInteractively(this)) SetobjectKind(TLinkToClassInfo(0));
}

void TAwardsPenaltiesType::SetobjectKind(TLinkToClassInfo value) {
  if (value == FobjectKind) return;
  FobjectKind = value;
  if (!IsEditedInteractively(this)) return;
  FobjectID1 = TLinkToSomeItem(0);
  FobjectID2 = TLinkToSomeItem(0);
  FobjectID3 = TLinkToSomeItem(0);
}

void TAwardsPenaltiesType::SetAPFlag(int32_t bit, bool on) {
  if (on)
    FFlags.Include(TAwardPenaltyFlag(bit));
  else
    FFlags.Exclude(TAwardPenaltyFlag(bit));
}

void TAwardsPenaltiesType::SetParent(TLinkToAwardPenaltyGroup value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TAwardsPenaltiesType)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(APKind, &Self::FAPKind, &Self::FAPKind);
VQ_PROP(CalcRule, &Self::FCalcRule, &Self::SetCalcRule);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UseLimitExcees, &Self::GetAPFlag, &Self::SetAPFlag).Index(apfUseLimitExcees).Stored(false);
VQ_PROP(IgnoreDiscounts, &Self::GetAPFlag, &Self::SetAPFlag).Index(apfIgnoreDiscounts).Stored(false);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(ValueRatio, &Self::FValueRatio, &Self::FValueRatio);
VQ_PROP(MeasureUnit, &Self::FMeasureUnit, &Self::FMeasureUnit);
VQ_PROP(APMaxValue, &Self::FAPMaxValue, &Self::FAPMaxValue);
VQ_PROP(APMinLimit, &Self::FAPMinLimit, &Self::FAPMinLimit);
VQ_PROP(APMaxLimit, &Self::FAPMaxLimit, &Self::FAPMaxLimit);
VQ_PROP(APMinTimeLimit, &Self::FAPMinTimeLimit, &Self::FAPMinTimeLimit);
VQ_PROP(APMaxTimeLimit, &Self::FAPMaxTimeLimit, &Self::FAPMaxTimeLimit);
VQ_PROP(RoundRule, &Self::FRoundRule, &Self::FRoundRule);
VQ_PROP(CalcInterval, &Self::FCalcInterval, &Self::FCalcInterval);
VQ_PROP(RestrictManual, &Self::FRestrictManual, &Self::FRestrictManual);
VQ_PROP(ShowOnOrderForm, &Self::FShowOnOrderForm, &Self::FShowOnOrderForm);
VQ_PROP(ShowProgressBar, &Self::FShowProgressBar, &Self::FShowProgressBar).Default(true);
VQ_PROP(objectKind, &Self::FobjectKind, &Self::SetobjectKind);
VQ_PROP(objectID1, &Self::FobjectID1, &Self::FobjectID1);
VQ_PROP(objectID2, &Self::FobjectID2, &Self::FobjectID2);
VQ_PROP(objectID3, &Self::FobjectID3, &Self::FobjectID3);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEmployeeAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TEmployeePenaltyType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TFixedAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TManualAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TReceiptSumAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TReceiptDishesQntAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TWorkTimeAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TWorkTimeShiftAwardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TFixedPenaltyType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TManualPenaltyType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TLatenessPenaltyType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TWorkTimePenaltyType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TReceiptCountAwardType)
VQ_END_CLASS

TAwardsPenaltiesTypes::TAwardsPenaltiesTypes() : TReferentCollection(TAwardsPenaltiesType::StaticClass(), 16, 16) {}

void TAwardsPenaltiesTypes::CollectItemClasses(std::vector<TClass>& list) {
  for (TClass c : {TFixedAwardType::StaticClass(), TManualAwardType::StaticClass(), TReceiptSumAwardType::StaticClass(),
                   TReceiptDishesQntAwardType::StaticClass(), TWorkTimeAwardType::StaticClass(),
                   TWorkTimeShiftAwardType::StaticClass(), TFixedPenaltyType::StaticClass(),
                   TManualPenaltyType::StaticClass(), TLatenessPenaltyType::StaticClass(),
                   TWorkTimePenaltyType::StaticClass(), TReceiptCountAwardType::StaticClass()})
    list.push_back(c);
}

VQ_BEGIN_CLASS(TAwardsPenaltiesTypes)
VQ_END_CLASS

}  // namespace vq

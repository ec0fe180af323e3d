// Award and penalty types of employees (178) with their groups (185). The
// item class of a type follows its kind and calculation rule.
#pragma once

#include <cstdint>
#include <vector>

#include "core/values/numeric.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kAwardsPenaltiesTypesRefNo = 178;
inline constexpr int32_t kAwardPenaltyGroupsRefNo = 185;

VQ_ENUM(TAwardPenaltyKind, apkAward, apkPenalty);
VQ_ENUM(TAwardPenaltyCalcRule, apcrFixed, apcrManual, apcrReceiptSum, apcrReceiptDishesQnt, apcrLateness, apcrReserved6,
        apcrWorkTime, apcrWorkTimeShift, apcrReceiptCount);
VQ_ENUM(TAwardPenaltyFlag, apfUseLimitExcees, apfIgnoreDiscounts);
VQ_SET(TAwardPenaltyFlags, TAwardPenaltyFlag);
VQ_ENUM(TAwardPenaltyMeasureUnit, apmuMoney, apmuHours);
VQ_ENUM(TAwardCalcInterval, aciPerReceipt, aciPerShift, aciAvgPerReceipt);

class TAwardPenaltyGroup : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TAwardPenaltyGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  // None for a caller at the group's level or above (a group with an ident);
  // otherwise the common set, less bits 2 and 3 when itemsKind is set.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override;
  VQ_PRESET_ITEM_INTF

  TLinkToClassInfo FitemsKind{0};
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FeditRight = 0;
  TLinkToAwardPenaltyGroup FParent{0};
};

class TAwardPenaltyGroups : public TClassifier {
  VQ_OBJECT(TAwardPenaltyGroups, TClassifier)

 public:
  TAwardPenaltyGroups();
};

class TAwardsPenaltiesType : public TNamedClassifierItem {
  VQ_OBJECT(TAwardsPenaltiesType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // The class of the kind and rule; a combination without one is this class.
  TClass GetRealClass() const override;
  // Interactively, a rule that counts no objects clears objectKind.
  void SetCalcRule(TAwardPenaltyCalcRule value);
  // Interactively, a new kind clears the three objects.
  void SetobjectKind(TLinkToClassInfo value);
  bool GetAPFlag(int32_t bit) const { return FFlags.Contains(TAwardPenaltyFlag(bit)); }
  void SetAPFlag(int32_t bit, bool on);
  TLinkToAwardPenaltyGroup GetParent() const { return TLinkToAwardPenaltyGroup(FParent); }
  void SetParent(TLinkToAwardPenaltyGroup value);
  static int32_t ParentRefNo() { return kAwardPenaltyGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  int32_t FParent = 0;
  TAwardPenaltyKind FAPKind = apkAward;
  TAwardPenaltyCalcRule FCalcRule = apcrFixed;
  TAwardPenaltyFlags FFlags;
  TLinkToRightLevel FRightLvl{0};
  TQuantity FValueRatio{0};
  TAwardPenaltyMeasureUnit FMeasureUnit = apmuMoney;
  TMoney FAPMaxValue{0};
  TMoney FAPMinLimit{0};
  TMoney FAPMaxLimit{0};
  tIntTime FAPMinTimeLimit{0};
  tIntTime FAPMaxTimeLimit{0};
  TMoneyRoundRule FRoundRule = TMoneyRoundRule(0);
  TAwardCalcInterval FCalcInterval = aciPerReceipt;
  bool FRestrictManual = false;
  bool FShowOnOrderForm = false;
  bool FShowProgressBar = true;
  TLinkToClassInfo FobjectKind{0};
  TLinkToSomeItem FobjectID1{0};
  TLinkToSomeItem FobjectID2{0};
  TLinkToSomeItem FobjectID3{0};
};

// Awards: a new item is of kind apkAward.
class TEmployeeAwardType : public TAwardsPenaltiesType {
  VQ_OBJECT(TEmployeeAwardType, TAwardsPenaltiesType)

 public:
  explicit TEmployeeAwardType(int32_t ident = 0) : TAwardsPenaltiesType(ident) { FAPKind = apkAward; }
};

// Penalties: a new item is of kind apkPenalty.
class TEmployeePenaltyType : public TAwardsPenaltiesType {
  VQ_OBJECT(TEmployeePenaltyType, TAwardsPenaltiesType)

 public:
  explicit TEmployeePenaltyType(int32_t ident = 0) : TAwardsPenaltiesType(ident) { FAPKind = apkPenalty; }
};

// One class per (kind, rule): a new item takes its class's rule.
#define VQ_AWARD_KIND(Class, Base, Rule)                                  \
  class Class : public Base {                                             \
    VQ_OBJECT(Class, Base)                                                \
                                                                          \
   public:                                                                \
    explicit Class(int32_t ident = 0) : Base(ident) { FCalcRule = Rule; } \
  }

VQ_AWARD_KIND(TFixedAwardType, TEmployeeAwardType, apcrFixed);
VQ_AWARD_KIND(TManualAwardType, TEmployeeAwardType, apcrManual);
VQ_AWARD_KIND(TReceiptSumAwardType, TAwardsPenaltiesType, apcrReceiptSum);
VQ_AWARD_KIND(TReceiptDishesQntAwardType, TEmployeeAwardType, apcrReceiptDishesQnt);
VQ_AWARD_KIND(TWorkTimeAwardType, TEmployeeAwardType, apcrWorkTime);
VQ_AWARD_KIND(TWorkTimeShiftAwardType, TEmployeeAwardType, apcrWorkTimeShift);
VQ_AWARD_KIND(TFixedPenaltyType, TEmployeePenaltyType, apcrFixed);
VQ_AWARD_KIND(TManualPenaltyType, TEmployeePenaltyType, apcrManual);
VQ_AWARD_KIND(TLatenessPenaltyType, TEmployeePenaltyType, apcrLateness);
VQ_AWARD_KIND(TWorkTimePenaltyType, TEmployeePenaltyType, apcrWorkTime);
VQ_AWARD_KIND(TReceiptCountAwardType, TAwardsPenaltiesType, apcrReceiptCount);

#undef VQ_AWARD_KIND

class TAwardsPenaltiesTypes : public TReferentCollection {
  VQ_OBJECT(TAwardsPenaltiesTypes, TReferentCollection)

 public:
  TAwardsPenaltiesTypes();
  // The eleven kind classes in their fixed order.
  void CollectItemClasses(std::vector<TClass>& list) override;
};

}  // namespace vq

// Discounts and markups: discount types (64), the discounts in their four
// kinds (65), their details (66) with the sign convention (negative for a
// discount, positive for a markup), the compositions that let discounts
// combine on one order (67) and bonus types (58). The manager station edits
// and checks them; applying them at sale time is the cash station's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/numeric.h"
#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/menuitems.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

class TStringList;
class TDiscountDetail;
class TDiscountComposition;

// Refusals of this unit; codes 5430..5469 are their own.
extern tErrorDescr eRemoveDetailsFirst;      // 5430
extern tErrorDescr eTipChargeMarkup;         // 5431
extern tErrorDescr eExcludeFromComposition;  // 5432
extern tErrorDescr eDetailPercentAbove100;   // 5433
extern tErrorDescr eAssignSlotBefore;        // 5434
extern tErrorDescr eRemoveSlotBefore;        // 5435
extern tErrorDescr eMarkupInComposition;     // 5436
extern tErrorDescr eCombinedInComposition;   // 5437
extern tErrorDescr eMaxAmountZero;           // 5438
extern tErrorDescr eTipChargeMustCharge;     // 5439
extern tErrorDescr eCreateDetailsFirst;      // 5440
extern tErrorDescr eChooseArea;              // 5441
extern tErrorDescr eNoChargeMenuItem;        // 5442
extern tErrorDescr eExcessWithOnlyOne;       // 5443
extern tErrorDescr eLastDetail;              // 5444
extern tErrorDescr eSameDiscountTwice;       // 5445
extern tErrorDescr eSameDiscountSet;         // 5446
extern tErrorDescr eManyAnyDiscounts;        // 5447
extern tErrorDescr eCompositionUnreachable;  // 5448
extern tErrorDescr eCompositionCritical;     // 5449
extern tErrorDescr eAppliedAutomatically;    // 5450

// The application rule of usage conditions that applies a discount by itself.
inline constexpr int32_t kApplyAutomatically = 3;

inline constexpr int32_t kBonusTypesRefNo = 58;
inline constexpr int32_t kDiscountTypesRefNo = 64;
inline constexpr int32_t kDiscountsRefNo = 65;
inline constexpr int32_t kDiscountDetailsRefNo = 66;
inline constexpr int32_t kDiscountCompositionsRefNo = 67;
// A composition slot that stands for any discount.
inline constexpr int32_t kAnyDiscount = -1;
inline constexpr int32_t kCompositionSlots = 7;

VQ_ENUM(TDiscountFlag, dfOnDish, dfOnSeat, dfCountPlacesSeparately, dfActCharges, dfManualEnterMode, dfReserved00,
        dfExcludeFromEarnings, dfPrintZeroValue, dfCombineWithAnyDisc, dfUnfiscalOperation, dfReserved10, dfOnOrder,
        dfProhibitHand, dfUseMaxAmount, dfUseMaxPercent, dfAllTaxesIncluded, dfIgnoreCardExpireDate, dfNeedMan,
        dfAllowMultiple, dfZeroAct);
VQ_SET(TDiscountFlags, TDiscountFlag);
VQ_ENUM(TDiscountMode, dmDiscount, dmMarkup);
VQ_ENUM(TCountType, ctAmount, ctPercent);
VQ_ENUM(TMoneyDistributionMode, mdmNone, mdmByTaxes);
VQ_ENUM(TDiscountObjectType, dotNone, dotDiscount, dotMarkup, dotUndistrMarkup, dotPayAsDiscount);
VQ_ENUM(TUseQntType, qtEachFromQnt, qtAll, qtFromQntExcess, qtOnlyOne);
VQ_ENUM(TDiscountDetailFlag, ddfFromQnt, ddfFromAmount, ddfFromAmountEffectsExcess, ddfFromGuest, ddfToGuest);
VQ_SET(TDiscountDetailFlags, TDiscountDetailFlag);
VQ_ENUM(TOperationOption, ooScript, ooSumDiscounts, ooSeqDiscount, ooFollowingDisc, ooMaxDiscount);
VQ_ENUM(TDiscCompFlag, dcfMaxPercent);
VQ_SET(TDiscCompFlags, TDiscCompFlag);

class TDiscountType : public TSelectorLinkedItem {
  VQ_OBJECT(TDiscountType, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  TDiscountType* GetParentType();

  TLinkToDiscountType FParent{0};
  int32_t FEditRight = 0;
};

class TDiscount : public TVisualSalesClassifierItem {
  VQ_OBJECT(TDiscount, TVisualSalesClassifierItem)

 public:
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  TDiscount();
  explicit TDiscount(int32_t ident);
  ~TDiscount() override;

  bool IsMarkup() const { return FMode == dmMarkup; }
  bool GetDiscFlag(int32_t bit) const { return bit >= 0 && bit <= dfZeroAct && FFlags.Contains(TDiscountFlag(bit)); }
  // One flag with its coupled rules; see the source for each.
  void SetDiscFlag(int32_t bit, bool on);
  // Unchanged values are ignored; without UnfiscalOperation earnings are never excluded.
  void SetFlags(TDiscountFlags value);
  // Refused with details; see the source for the steps.
  void SetMode(TDiscountMode value);
  void SetCountType(TCountType value);
  void SetSurplusDistrMode(TMoneyDistributionMode value);
  void SetChargeMenuItem(TLinkToVQ7MenuItemUsual value);
  // The code check of discounts: above 99 an information box, stored anyway.
  void SetCode(int32_t value) override;
  // The names of the discount types from the top down to the parent, joined by "\".
  std::string GetTypePath();
  // The fiscal group of the charge menu item, 0 without one.
  int32_t GetTaxDishType();
  std::vector<TDiscountDetail*> GetDetails();
  // The card-reader algorithm bound to the discount (0: none); writing rebinds.
  int32_t GetMcrAlgorithm();
  void SetMcrAlgorithm(int32_t value);
  // Refused while an active currency uses the markup as its tip charge.
  void CheckTipCharge();
  // An undistributed markup is usable only with a charge menu item.
  bool IsUsable() override;
  void Validate() override;
  void SetStatus(TRecordStatus value) override;
  void ValidateActivation();
  TClass GetRealClass() const override;
  static int32_t ParentRefNo() { return kDiscountTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;

  TLinkToDiscountType FParent{0};
  TDiscountFlags FFlags;
  TDiscountMode FMode = dmDiscount;
  int32_t FMInterface = 0;
  std::string FScript;
  TMoney FMaxAmount{0};
  TPercent FMaxPercent{0};
  TCountType FCountType = ctPercent;
  int32_t FClassification = 0;
  TMoneyRoundRule FRoundRule = rr1Cent;
  int32_t FMagnCardType = 0;
  uint8_t FTransactionCode = 0;
  TMoney FTransactionValue{0};
  TMoneyDistributionMode FDiscountDistrMode = mdmNone;
  TMoneyDistributionMode FSurplusDistrMode = mdmNone;
  TMoney FMinOrderRest{0};
  TDiscountObjectType FDiscountObjectType = dotDiscount;
  bool FfiscalOutside = false;
  TLinkToVQ7MenuItemUsual FChargeMenuItem{0};

 private:
  void PutFlag(TDiscountFlag flag, bool on);
};

class TDiscountUsual : public TDiscount {
  VQ_OBJECT(TDiscountUsual, TDiscount)

 public:
  using TDiscount::TDiscount;
};

class TDiscountMarkup : public TDiscount {
  VQ_OBJECT(TDiscountMarkup, TDiscount)

 public:
  TDiscountMarkup();
  explicit TDiscountMarkup(int32_t ident);
};

class TDiscountUndistributedMarkup : public TDiscount {
  VQ_OBJECT(TDiscountUndistributedMarkup, TDiscount)

 public:
  TDiscountUndistributedMarkup();
  explicit TDiscountUndistributedMarkup(int32_t ident);
};

class TDiscountPayment : public TDiscount {
  VQ_OBJECT(TDiscountPayment, TDiscount)

 public:
  TDiscountPayment();
  explicit TDiscountPayment(int32_t ident);
};

class TDiscountDetail : public TReferentItem {
  VQ_OBJECT(TDiscountDetail, TReferentItem)

 public:
  TDiscountDetail();
  explicit TDiscountDetail(int32_t ident);
  ~TDiscountDetail() override;

  TDiscount* GetDiscount();
  // Interactively: the absolute value, negated for a discount (above 100 %
  // refused for a discount's percent).
  void SetAmount(TMoney value);
  void SetDPercent(TPercent value);
  // Stored only within the discount's classification; otherwise ignored.
  void SetCategory(int32_t value);
  // Moving the detail to another discount re-signs its values for it.
  void SetDiscountLink(TLinkToDiscount value);
  // Absolute values, times -1 under a discount.
  void Resign();
  bool GetDetailFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetDetailFlag(int32_t bit, bool on);
  TStringList* GetScript() const { return FScript.get(); }
  void SetScript(TStringList* value);
  // The value with its mode, e.g. "15.00 % (dmDiscount)"; empty without discount.
  std::string GetCaption(bool alternative) override;
  void Validate() override;
  // Refused for the only detail of an active discount already stored.
  void CheckDelete();

  TLinkToDiscount FDiscount{0};
  int32_t FPriority = 0;
  TQuantity FFromQnt{0};
  TUseQntType FUseQntType = qtEachFromQnt;
  TMoney FFromAmount{0};
  int32_t FFromGuest = 0;
  int32_t FToGuest = 0;
  int32_t FGuestType = 0;
  int32_t FCategory = 0;
  TDiscountDetailFlags FFlags;
  TMoney FAmount{0};
  TPercent FDPercent{0};
  TLinkToPriceTypeUsual FSwitchToPrice{0};
  int32_t FBonusType = 0;
  TPercent FBonusPercentVal{0};
  TLinkToRestaurant FDetailRestaurant{0};
  TLinkToRestaurantConcept FDetailConcept{0};
  TLinkToRestaurantRegion FDetailRegion{0};
  TLinkToRestaurantFranchise FDetailFranchise{0};
  TLinkToUOT FUOT{0};

 private:
  std::unique_ptr<TStringList> FScript;
};

class TDiscountComposition : public TReferentItem {
  VQ_OBJECT(TDiscountComposition, TReferentItem)

 public:
  TDiscountComposition();
  explicit TDiscountComposition(int32_t ident);
  ~TDiscountComposition() override;

  // Slots 1..7: 0 empty, -1 any discount.
  TLinkToDiscountInComposition GetSlot(int32_t slot) const;
  // The slot rules of an interactive edit, then the value.
  void SetSlot(int32_t slot, TLinkToDiscountInComposition value);
  // Consecutive filled slots from slot 1.
  int32_t GetDiscountCount() const;
  std::vector<int32_t> GetDiscounts() const;
  bool GetUseMaxPercent() const { return FFlags.Contains(dcfMaxPercent); }
  void SetUseMaxPercent(bool on);
  TStringList* GetScript() const { return FScript.get(); }
  void SetScript(TStringList* value);
  // The caption of DiscOp, then " [codes]" unless a script composition.
  std::string GetCaption(bool alternative) override;
  // The compositions of one discount fewer that this one lacks, as the
  // refusal lists them; empty when it is reachable.
  std::string MissingSubsets();
  void Validate() override;
  // Refused while a larger composition depends on this one alone.
  void CheckDelete();

  int32_t FPriority = 0;
  TOperationOption FDiscOp = ooSumDiscounts;
  TDiscCompFlags FFlags;
  TPercent FMaxPercent{0};

 private:
  int32_t FSlots[kCompositionSlots] = {0, 0, 0, 0, 0, 0, 0};
  std::unique_ptr<TStringList> FScript;
};

class TBonusType : public TNamedClassifierItem {
  VQ_OBJECT(TBonusType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  uint8_t FTransactionCode = 0;
  bool FIgnoreDiscounted = false;
};

// Whether two discount lists of one size match in any order, -1 on either
// side matching any discount.
bool DiscountSetsMatch(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
// Collection 65. Its class name marks the discounts for the per-version
// cache (old clients read them without TaxDishType).
class TDiscountsClassifier : public TClassifier {
  VQ_OBJECT(TDiscountsClassifier, TClassifier)

 public:
  TDiscountsClassifier();
};

// Collection 66: each discount's details in Priority order.
class TDiscountDetails : public TPriorityCollection {
  VQ_OBJECT(TDiscountDetails, TPriorityCollection)

 public:
  TDiscountDetails();
  std::string ItemParentFieldName() const override { return "Discount"; }
  // A deletion (not one an event reports) first runs the detail's deletion check.
  void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                  const std::string& author) override;
};

// Collection 67: the permitted combinations of discounts in Priority order.
class TDiscountCompositions : public TPriorityCollection {
  VQ_OBJECT(TDiscountCompositions, TPriorityCollection)

 public:
  TDiscountCompositions();
  // A deletion (not one an event reports) first runs the composition's deletion check.
  void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                  const std::string& author) override;
};

// The collection of one of this unit's fixed numbers, as the loader makes it.
TReferentCollection* NewDiscountCollection(int32_t refNo);

}  // namespace vq

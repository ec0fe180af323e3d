// The means of payment: currency types (50, a hierarchy of pay methods),
// rate classes (51), currencies with their limits, fiscal settings, tip
// charge and rate (52), defaulter types (53) and face values (97). The
// currency setters keep the coupled flags consistent; refusals raise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/longset.h"
#include "core/values/numeric.h"
#include "core/values/vqclass.h"
#include "domain/menu/menuitems.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/money/currencybans.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

// Refusals of this unit; codes 5410..5429 are its own.
extern tErrorDescr eFiscalReservation;    // 5410
extern tErrorDescr ePrepayRestricted;     // 5411
extern tErrorDescr eDishLimitedNational;  // 5412
extern tErrorDescr eNoRateClass;          // 5413
extern tErrorDescr eNationalRate;         // 5414
extern tErrorDescr ePayMethodExtraInfo;   // 5415
extern tErrorDescr eBasicAlreadySet;      // 5416
extern tErrorDescr eFiscalUnderUnfiscal;  // 5417
extern tErrorDescr eNoTaxExemption;       // 5418
extern tErrorDescr eNoTipMarkup;          // 5419
extern tErrorDescr eDiscountOrCalcAs;     // 5420
extern tErrorDescr eNationalMaxPercent;   // 5421
extern tErrorDescr eFaceValueEmpty;       // 5422

inline constexpr int32_t kCurrencyTypesRefNo = 50;
inline constexpr int32_t kRateClassesRefNo = 51;
inline constexpr int32_t kDefaulterTypesRefNo = 53;
inline constexpr int32_t kFaceValuesRefNo = 97;
inline constexpr int64_t kRateOne = 10000;
inline constexpr int32_t kPercent100 = 10000;

VQ_ENUM(TPayLineType, pltCash, pltCrCard, pltHotel, pltPayCard, pltCashExclude, pltOtherNonCash, pltOneDishOnly,
        pltTare);
VQ_ENUM(TFiscRegUnfiscType, fruFiscal, fruNoReceipt, fruFiscalDiscount, fruSummary, fruPrintDiscount);
VQ_ENUM(TAutoFillMode, afmNone, afmTotal, afmTotalWithConfirm, afmOnePay);
VQ_ENUM(TCalcPercentType, cpFullOrder, cpOnlyAvliblePart);
VQ_ENUM(TCurrencyFlag, cfReserved0, cfNationalCurr, cfRestrictRecept, cfPrintInPrecheck, cfExtraInfoNeeded, cfReserved5,
        cfExtraInfoWithKB, cfReserveFiscal, cfReserved8, cfOpenBox, cfReserved09, cfAuthorizeTerminal, cfReserved12,
        cfDiscountAllDishes, cfReserved14, cfUseCurrencyLimitation, cfRestrictChangeOnThisInPay, cfRestrictThisInChange,
        cfReserved1, cfDeprecatedIgnoreBonuses, cfBasicCurr, cfIgnoreInQLSSales, cfReserved20, cfAutoChange,
        cfDontRoundChange, cfUseComboCategory, cfRestrictPrepay);
VQ_SET(TCurrencyFlags, TCurrencyFlag);
VQ_ENUM(TDefaulterTypeFlag, dftRestrictDeposit, dftRestrictCreateOrder);
VQ_SET(TDefaulterTypeFlags, TDefaulterTypeFlag);

// A currency type is shown on cash screens and may have item pages of its
// own: a selector-linked item (visual properties, one pages row per item-pages group).
class TCurrencyType : public TSelectorLinkedItem {
  VQ_OBJECT(TCurrencyType, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // Interactively refused for pltCash and pltOneDishOnly while a child
  // currency needs extra info; then every child currency follows the format.
  void SetCurrencyFormat(TPayLineType value);
  // The three pay types become the negated value.
  void SetFiscRegUnfiscType(TFiscRegUnfiscType value);
  TCurrencyType* GetParentType();
  // A new type takes over its parent's format.
  void InitNew() override;
  TLinkToCurrencyType GetParent() const { return FParent; }
  // Through the collection's indexes that serve "Parent".
  void SetParent(TLinkToCurrencyType value);

  TPayLineType FCurrencyFormat = pltCash;
  TFiscRegUnfiscType FFiscRegUnfiscType = fruFiscal;
  int32_t FFiscRegPayType1 = 0;
  int32_t FFiscRegPayType2 = 0;
  int32_t FFiscRegPayType3 = 0;
  TLinkToCurrencyType FParent{0};
  int32_t FEditRight = 0;
};

class TRateClass : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TRateClass, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Interactively, a rate other than 1.0 is refused while the national
  // currency of an active region uses the class.
  void SetRate(TRate value);
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return Ident == 1 ? 1 : 0; }
  VQ_PRESET_ITEM_INTF

  TRate FRate{kRateOne};
  String3 FISOCode;
};

class TCurrency : public TNamedClassifierItem {
  VQ_OBJECT(TCurrency, TNamedClassifierItem)

 public:
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  TCurrency();
  explicit TCurrency(int32_t ident);
  ~TCurrency() override;

  // One flag bit with its coupled rules; see the source for each.
  bool GetCurrFlag(int32_t bit);
  void SetCurrFlag(int32_t bit, bool on);
  bool GetAllowPrepays() { return !FFlags.Contains(cfRestrictPrepay); }
  void SetAllowPrepays(bool on);
  void SetFlags(TCurrencyFlags value);
  void SetDiscount(int32_t value);
  void SetMaxPercent(TPercent value);
  void SetGroup(int32_t value);
  void SetRateClass(int32_t value);
  void SetCalcAsDiscount(TLinkToDiscountPayment value);
  void SetFiscRegUnfiscType(TFiscRegUnfiscType value);
  // While not fruFiscal each reads the negated FiscRegUnfiscType and ignores writes.
  int32_t GetFiscRegPayType(int32_t index) const;
  void SetFiscRegPayType(int32_t index, int32_t value);
  void SetMInterface(int32_t value);
  TLongSet256* GetLimitDishes() const { return FLimitDishes.get(); }
  void SetLimitDishes(TLongSet256* value) { FLimitDishes->Assign(value); }

  // The card-reader algorithm bound to the currency (0: none); writing rebinds.
  int32_t GetMcrAlgorithm();
  void SetMcrAlgorithm(int32_t value);
  TCurrencyType* GetCurrencyType();
  // The ident of the top currency type above the currency.
  int32_t GetHighLevelType();
  // 1.0 without a rate class, else the class's rate.
  TRate GetRate();
  // The national currency of a usable region.
  bool IsNational();
  bool IsBasic() const { return FFlags.Contains(cfBasicCurr); }

  // Interactively: a second active basic currency is refused.
  void Validate() override;
  // The activation checks run before an active status is stored.
  void SetStatus(TRecordStatus value) override;
  void ValidateActivation();
  // Flags come without national and basic; MagnCardType is not copied.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // A new currency under a cash type needs no extra info; under a
  // one-dish type it uses the combo category.
  void InitNew() override;
  static int32_t ParentRefNo() { return kCurrencyTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;
  TLinkToCurrencyType GetParent() const { return FParent; }
  // Through the collection's indexes that serve "Parent", so an editor can
  // make a currency under a currency type.
  void SetParent(TLinkToCurrencyType value);

  TLinkToCurrencyType FParent{0};
  TMoneyRoundRule FRoundRule = rr1Cent;
  TRoundRule FRoundMethod = rrMath;
  TCurrencyFlags FFlags;
  int32_t FRateClass = 1;
  int32_t FGroup = 0;
  TFormat FFormat;
  int32_t FMInterface = 0;
  int32_t FDiscount = 0;
  int32_t FTaxPayType = 0;
  int32_t FTipCharge = 0;
  TPercent FUseBonusPercent{kPercent100};
  TAutoFillMode FAutoFillMode = afmNone;
  TLinkToPrinterPurpose FAuthPurpose{0};
  TMoney FMinimalAmount{0};
  bool FNoRecalcForPaint = false;
  TFiscRegUnfiscType FFiscRegUnfiscType = fruFiscal;
  int32_t FFiscRegPayType[3] = {0, 0, 0};
  std::string FExtraInfoCaption;
  int32_t FMagnCardType = 0;
  uint8_t FFCPayTransaction = 0;
  int32_t FFCSubAccount = 0;
  TPercent FMaxPercent{kPercent100};
  TLinkToCurrency FForEncashment{0};
  TLinkToDiscountPayment FCalcAsDiscount{0};
  bool FUseForReturn = false;
  TLinkToEnumPropValues FShowInReports{0};
  TLinkToDepositCollectReason FPrepayReason{0};
  TCalcPercentType FCalcPercentFrom = cpFullOrder;

 private:
  void PutFlag(TCurrencyFlag flag, bool on);
  bool TypeIs(TPayLineType format);
  std::unique_ptr<TLongSet256> FLimitDishes;
};

class TCurrencyFaceValue : public TNamedClassifierItem {
  VQ_OBJECT(TCurrencyFaceValue, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Activation needs a face value.
  void SetStatus(TRecordStatus value) override;
  TMoney FFaceValue{0};
  TLinkToCurrency FCurrency{0};
};

class TDefaulterType : public TNamedClassifierItem {
  VQ_OBJECT(TDefaulterType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  bool GetDefaulterFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetDefaulterFlag(int32_t bit, bool on);
  TCurrencyBanType GetCurrencyBanType() const { return cbtDefaulterType; }
  TDefaulterTypeFlags FFlags;
};

// The collection of one of this unit's fixed numbers.
TReferentCollection* NewCurrencyCollection(int32_t refNo);

}  // namespace vq

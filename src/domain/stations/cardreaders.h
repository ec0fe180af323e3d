// Lists that steer operations at the cash station: card-reader algorithms
// that bind a swiped card or scanned code to an object (98), input device
// types (99), courses (9), order void reasons (90), deposit and collection
// reasons (146) and warning groups (141).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/longset.h"
#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/menuitems.h"
#include "domain/model/presetrule.h"
#include "domain/model/prioritycollection.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

class TStringList;

extern tErrorDescr eChangeMcrFirst;            // 5530
extern tErrorDescr eFiscalDepositNeedsMarkup;  // 5531
extern tErrorDescr ePrepayNeedsCurrency;       // 5532
extern tErrorDescr eFiscalReasonUnfiscal;      // 5533
extern tErrorDescr eCourseFlagInUse;           // 5534

inline constexpr int32_t kOrderVoidsRefNo = 90;
inline constexpr int32_t kMcrAlgorithmsRefNo = 98;
inline constexpr int32_t kInpDevTypesRefNo = 99;
inline constexpr int32_t kWarnGroupsRefNo = 141;
inline constexpr int32_t kDepositReasonsRefNo = 146;

VQ_ENUM(TMcrObjectType, mtCurrency, mtEmployee, mtDiscount, mtEntrance, mtFunctionKey, mtInterface, mtMenuItem,
        mtScriptHeader, mtMenuItemBarCode, mtMenuItemCode, mtDishControl, mtCOT, mtPayment, mtModifier);
VQ_ENUM(TMcrType, mcrScript70, mcrDLL70, mcrCheckPrefix, mcrInterface, mcrCheckMask);
VQ_ENUM(TLookUpTableMode, ltmNone, ltmBefProcess, ltmAftProcess, ltmBlockList);
VQ_ENUM(TMcrAlgorithmFlag, mfFillEditByPArameter);
VQ_SET(TMcrAlgorithmFlags, TMcrAlgorithmFlag);
VQ_ENUM(TNoYesFiscal, nyfNo, nyfYes, nyfFiscal);
VQ_ENUM(TDepositCollectReasonFlag, dcrInputName, dcrReserved1, dcrReserved2, dcrReserved3, dcrPrepay, dcrTransmitSpent,
        dcrRequiresEmployee);
VQ_SET(TDepositCollectReasonFlags, TDepositCollectReasonFlag);
VQ_ENUM(TOrderVoidFlag, ovfWriteOffOnStore, ovfImplOnCheckVoid, ovfImplOnCheckUndo, ovfInputName, ovfImplOnDishVoid,
        ovfImplOnComboComp, ovfNeedServPrint);
VQ_SET(TOrderVoidFlags, TOrderVoidFlag);
VQ_ENUM(TKursFlag, kfManually, kfAllowTimes, kfDraft, kfInputName, kfDelayCooking);
VQ_SET(TKursFlags, TKursFlag);
VQ_TYPE(TMcrLinkedScript, std::int32_t);

// The collection that holds the objects of a type, 0 for none.
int32_t McrObjectRefNo(TMcrObjectType type);

class TMcrAlgorithm : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TMcrAlgorithm, TCustomNamedClassifierItem)

 public:
  TMcrAlgorithm();
  explicit TMcrAlgorithm(int32_t ident);
  ~TMcrAlgorithm() override;
  // Refused while the bound object exists; otherwise the binding goes.
  void SetObjType(TMcrObjectType value);
  // A real algorithm type moves a script header to the currency type.
  void SetAlgType(TMcrType value);
  TStringList* GetMcrScrpt() const { return FMcrScrpt.get(); }
  void SetMcrScrpt(TStringList* value);
  TLongSet256* GetMcrDevTypes() const { return FMcrDevTypes.get(); }
  void SetMcrDevTypes(TLongSet256* value) { FMcrDevTypes->Assign(value); }
  // ObjType (1 byte), ObjID (4), ident (4).
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // The common set without bits 4 and 6 above the caller's level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? 0x2D : 0; }
  VQ_PRESET_ITEM_INTF

  TMcrObjectType FObjType = mtCurrency;
  int32_t FObjID = 0;
  TMcrType FAlgType = mcrScript70;
  int32_t FParseInterface = 0;
  String35 FPrefix;
  String35 FDLLName;
  String35 FMCRMask;
  TvqPresetMode FOvalisPreset = pmNone;
  TMcrAlgorithmFlags FFlags;
  TMcrLinkedScript FLinkedScript{0};
  TLookUpTableMode FLookUpTableMode = ltmNone;
  int32_t FMCRDeviceIdent = 0;
  bool FonlyLonely = false;

 private:
  std::unique_ptr<TStringList> FMcrScrpt;
  std::unique_ptr<TLongSet256> FMcrDevTypes;
};

// The first algorithm (ident order) bound to (type, object); with
// activeOnly unusable ones are passed over. Null when none.
TMcrAlgorithm* FindMcrAlgorithm(TMcrObjectType type, int32_t object, bool activeOnly);
// Rebinds the algorithm of (type, object): the old one loses the object,
// the algorithm with ident newAlgorithm (0: none) gets it, each through a
// whole edit (begun, changed, posted; cancelled when that fails).
void BindMcrAlgorithm(TMcrObjectType type, int32_t object, int32_t newAlgorithm);

class TInpDevType : public TNameOnlyClassifierItem {
  VQ_OBJECT(TInpDevType, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  int32_t FDeviceSignal = 0;
  int32_t FModuleClass = 0;
  std::string FDeviceSignalConst;
};

class TKurs : public TNamedClassifierItem {
  VQ_OBJECT(TKurs, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  bool GetKursFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  // Manually off also ends delayed cooking and the time shift. Manually or
  // Draft on a live course is refused (5534) while usable menu items refer
  // to the course.
  void SetKursFlag(int32_t bit, bool on);

  int16_t FRightLvl = 0;
  int32_t FSortNum = 0;
  int16_t FMinutesToNext = 0;
  TFormat FFormat;
  TKursFlags FFlags;
  tIntTime FTimeShift{0};
};

class TOrderVoid : public TVisualNamedClassifierItem {
  VQ_OBJECT(TOrderVoid, TVisualNamedClassifierItem)

 public:
  TOrderVoid();
  explicit TOrderVoid(int32_t ident);
  bool GetVoidFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetVoidFlag(int32_t bit, bool on);

  TOrderVoidFlags FFlags;
  int16_t FRightLvl = 0;
  int32_t FMInterface = 0;
  TFormat FFormat;
  bool FImplOnUnprintedDish = false;
  bool FImplOnPrintedDish = false;
  bool FImplOnDishReturn = false;
  bool FImplOnAddDishInStopList = false;
};

class TDepositCollectReason : public TVisualNamedClassifierItem {
  VQ_OBJECT(TDepositCollectReason, TVisualNamedClassifierItem)

 public:
  TDepositCollectReason();
  explicit TDepositCollectReason(int32_t ident);
  bool GetReasonFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  // Prepay off clears the advance currency.
  void SetReasonFlag(int32_t bit, bool on);
  // Interactively a new markup resets the transaction code.
  void SetUndistrMarkup(TLinkToUndistributedMarkup value);
  // Any of the four modes is fiscal.
  bool IsFiscal() const;
  void SetStatus(TRecordStatus value) override;
  // A usable fiscal reason may not name an unfiscal markup.
  void Validate() override;

  TDepositCollectReasonFlags FFlags;
  int16_t FRightLvl = 0;
  TNoYesFiscal FCashIn = nyfNo;
  TNoYesFiscal FCashOut = nyfNo;
  TNoYesFiscal FCardDeposit = nyfNo;
  TNoYesFiscal FCardWithdrawal = nyfNo;
  TFormat FFormat;
  uint8_t FTransactionCode = 0;
  TLinkToUndistributedMarkup FUndistrMarkup{0};
  TLinkToUndistributedMarkup FLateDeleteMarkup{0};
  TLinkToCOT FCOT{0};
  TLinkToFundsAccountingPlace FAccountingPlace{0};
  TLinkToCurrency FUseOfAdvanceCurrency{0};
};

class TWarnGroup : public TCustomNameOnlyClassifierItem {
  VQ_OBJECT(TWarnGroup, TCustomNameOnlyClassifierItem)

 public:
  using TCustomNameOnlyClassifierItem::TCustomNameOnlyClassifierItem;
  int32_t GetWarnSIFR() const { return Ident; }
  std::string FWarnDesc;
};

// Collection 9: the courses in SortNum order, the first one the default.
class TKurses : public TPriorityCollection {
  VQ_OBJECT(TKurses, TPriorityCollection)

 public:
  TKurses();
  std::string PriorityProperty() const override { return "SortNum"; }
};

// Collection 98, with the secondary order by bound object (ObjType, ObjID,
// ident) that the station's card lookup walks.
class TMcrAlgorithms : public TReferentCollection {
  VQ_OBJECT(TMcrAlgorithms, TReferentCollection)

 public:
  TMcrAlgorithms();
};

// The collections of this unit as the loader makes them; null for another number.
TReferentCollection* NewCardReaderCollection(int32_t refNo);

}  // namespace vq

// Operations a cash-station user can run, grouped by operation classes
// (collections 73 and 74), and the two dimensions of order types:
// changeable types an order may switch between (32) and unchangeable types
// fixed for an order, each naming the changeable types allowed with it (44).
#pragma once

#include <cstdint>
#include <string>

#include "core/values/vqclass.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kOperationClassesRefNo = 73;
inline constexpr int32_t kChangeableOrderTypesRefNo = 32;
inline constexpr int32_t kUnchangeableOrderTypesRefNo = 44;
// The operation class whose operations are dish-control operations.
inline constexpr int32_t kDishControlOperationClass = 29;
// The changeable order type every trade group holds; never a usage.
inline constexpr int32_t kFixedChangeableOrderType = 10069;

VQ_SHORTSTRING(TOperationName, 60);
VQ_ENUM(TVQ7OperationSysFlag, ofAccessControl, ofCanBeEmptyOp, ofCanBeFilledOp, ofWriteToLog, ofLogFromClient,
        ofGoToSelector, ofDefaultSelector);
VQ_SET(TVQ7OperationSysFlags, TVQ7OperationSysFlag);
VQ_ENUM(TVQ7OperationUsrFlag, oufReserved);
VQ_SET(TVQ7OperationUsrFlags, TVQ7OperationUsrFlag);
VQ_ENUM(TOperationExtraConfirmation, oecNone, oecManager, oecOperator, oecOperatorPlusManager);
VQ_TYPE(TLinkedScript, std::int32_t);

class TVQ7OperationClass : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7OperationClass, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return lfPresetLocks; }
  VQ_PRESET_ITEM_INTF

  TLinkToOperationClass FParent{0};
};

// One contained operation: only its ident.
class TVQ7OperationDetail : public TIntegerID {
  VQ_OBJECT(TVQ7OperationDetail, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
};

class TVQ7OperationDetails : public TFieldedSortCollection {
  VQ_OBJECT(TVQ7OperationDetails, TFieldedSortCollection)

 public:
  TVQ7OperationDetails();
  // "CHILDOPERATION" for the item key, "OPERATION" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TVQ7Operation : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7Operation, TCustomNamedClassifierItem)

 public:
  TVQ7Operation();
  explicit TVQ7Operation(int32_t ident);
  ~TVQ7Operation() override;

  // The names hold 60 characters; the base keeps their first 40.
  void SetOpName(const TOperationName& value);
  void SetOpAltName(const TOperationName& value);
  std::string GetCaption(bool alternative) override { return (alternative ? FOpAltName : FOpName).Value(); }
  // Bits 0..7 of Flags; higher numbers read false and ignore writes.
  bool GetSysFlag(int32_t bit) const;
  void SetSysFlag(int32_t bit, bool on);
  void SetPreset(TvqPresetMode value);
  TVQ7OperationDetails* GetDetails() const { return FDetails.get(); }
  void SetDetails(TVQ7OperationDetails* value) { FDetails->Assign(value); }
  // AltDescription while the alternative data language is active.
  std::string GetCurrentDescription() const;
  bool IsScriptOperation() const { return IsScriptOperationIdent(Ident); }
  static bool IsScriptOperationIdent(int32_t ident) {
    return (ident >= 911 && ident <= 920) || (ident >= 1011 && ident <= 1020);
  }
  // Operation classes carry no status, so only the operation's own status counts.
  bool IsEffectivelyActive() override { return true; }
  static int32_t ParentRefNo() { return kOperationClassesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // 608 for an unusable picture, then 533 for an empty name.
  void Validate() override;
  // Dish-control operations are created as their own class.
  TClass GetRealClass() const override;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return lfPresetLocks; }
  VQ_PRESET_ITEM_INTF

  TLinkToOperationClass FParent{0};
  TOperationName FOpName;
  TOperationName FOpAltName;
  int16_t FRight = 0;
  TVQ7OperationSysFlags FFlags;
  TVQ7OperationUsrFlags FUsrFlags;
  int32_t FImageIndex = 0;
  std::string FDescription;
  std::string FAltDescription;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FMInterface = 0;
  String100 FComment;
  String100 FAltComment;
  std::string FOperation;
  TLinkedScript FLinkedScript{0};
  TOperationExtraConfirmation FExtraConfirmation = oecNone;
  String100 FConfirmationText;
  String100 FAltConfirmationText;

 private:
  std::unique_ptr<TVQ7OperationDetails> FDetails;
};

class TVQ7OperationDishControl : public TVQ7Operation {
  VQ_OBJECT(TVQ7OperationDishControl, TVQ7Operation)

 public:
  using TVQ7Operation::TVQ7Operation;
};

class TVQ7OperationClasses : public TClassifier {
  VQ_OBJECT(TVQ7OperationClasses, TClassifier)

 public:
  TVQ7OperationClasses();
};

class TVQ7Operations : public TReferentCollection {
  VQ_OBJECT(TVQ7Operations, TReferentCollection)

 public:
  TVQ7Operations();
  // "OperationDetails" for Details.
  std::string GetFieldName(std::string_view propName) const override;
};

class TChangeableOrderType : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TChangeableOrderType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  void SetPreset(TvqPresetMode value);
  // The full set below the type's preset level, else 60 hex.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? lfPresetLocks : 0x60; }
  TCurrencyBanType GetCurrencyBanType() const { return cbtCOT; }
  VQ_PRESET_ITEM_INTF

  int16_t FRightLvl = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FMInterface = 0;
  int32_t FDepartCode = 0;
};

// A changeable order type allowed with an unchangeable one: only its ident.
class TCOTUsage : public TIntegerID {
  VQ_OBJECT(TCOTUsage, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  TLinkToCOT GetCOT() const { return TLinkToCOT(Ident); }
};

class TCOTUsageCollection : public TFieldedSortCollection {
  VQ_OBJECT(TCOTUsageCollection, TFieldedSortCollection)

 public:
  TCOTUsageCollection();
  // "COT" for the item key, "UOT" for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TUnchangeableOrderType : public TNamedClassifierItem {
  VQ_OBJECT(TUnchangeableOrderType, TNamedClassifierItem)

 public:
  TUnchangeableOrderType();
  explicit TUnchangeableOrderType(int32_t ident);
  ~TUnchangeableOrderType() override;

  TCOTUsageCollection* GetCOTUsages() const { return FCOTUsages.get(); }
  void SetCOTUsages(TCOTUsageCollection* value) { FCOTUsages->Assign(value); }
  TCurrencyBanType GetCurrencyBanType() const { return cbtUOT; }
  // The usage pseudo-property: whether the changeable type is allowed. Writing
  // false for the DefaultCOT clears DefaultCOT.
  bool GetUsage(int32_t changeableType) const;
  void SetUsage(int32_t changeableType, bool allowed);
  // Accessible changeable order types other than 10069.
  static bool IsUsageCandidate(TReferentItem* candidate);
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // One (32, usage) entry per usage.
  int GetRefLinks(std::vector<TReferentItem*>& items) override;
  // The inherited validation, then the warehouse-code check of CellarbyCode.
  void Validate() override;
  // CellarbyCode is required too; it is filled from the generated Code.
  void FillRequiredProps(TStrings& list) override;
  void ValidateProps(int32_t refNo, TStrings& list) override;
  // The inherited checks, then no filter may still need the type as its default.
  void ValidateDeactivation() override;

  int16_t FRightLvl = 0;
  TLinkToCOT FDefaultCOT{0};
  int32_t FDepartCode = 0;
  dynstr040 FUserAttribute1;
  dynstr040 FUserAttribute2;
  dynstr040 FUserAttribute3;
  String4 FCellarbyCode;

 private:
  std::unique_ptr<TCOTUsageCollection> FCOTUsages;
};

class TChangeableOrderTypes : public TReferentCollection {
  VQ_OBJECT(TChangeableOrderTypes, TReferentCollection)

 public:
  TChangeableOrderTypes();
};

class TUnchangeableOrderTypes : public TReferentCollection {
  VQ_OBJECT(TUnchangeableOrderTypes, TReferentCollection)

 public:
  TUnchangeableOrderTypes();
};

}  // namespace vq

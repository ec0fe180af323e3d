// Device-data look-up items (collection 161): rules that block, replace or
// decode what card readers and scanners deliver, and the bar codes of menu
// items. The item's real class follows from its mode and flags; the
// descendants of TDeviceDataAftSubsts only preset the target collection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/values/vqclass.h"
#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kDeviceDataLookUpItemsRefNo = 161;

extern tErrorDescr eLookUpInputEmpty;    // 7017
extern tErrorDescr eBarCodeAlreadyUsed;  // 463

VQ_ENUM(TLookUpSubstitudeMode, lsmNone, lsmBefProcess, lsmAftProcess, lsmBlockList);
VQ_ENUM(TLookUpSubstitudeFlag, lsfMenuItemBarCodes);
VQ_SET(TLookUpSubstitudeFlags, TLookUpSubstitudeFlag);

class TDeviceDataLookUpItem : public TReferentItem {
  VQ_OBJECT(TDeviceDataLookUpItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TClass GetRealClass() const override;
  // A new item takes its class's mode, flag and target collection.
  void InitNew() override;
  std::string GetCaption(bool) override { return FRAWInputData; }
  // For a bar code of a live item: DecodedData as a number (0 when it is
  // none); otherwise 0, and writes are ignored.
  TWeight GetBarCodeQntCoef() const;
  void SetBarCodeQntCoef(TWeight value);
  // Orders 0 to 3 (before substitutions, after substitutions, block list,
  // bar codes) hold the items of their class that have input data; a bar
  // code only while the item it names exists and is usable.
  bool IsActive(int32_t orderType) override;
  // RAWInputData, at most 255 characters, in the four orders.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // An item without input data is refused (7017).
  void Validate() override;

  TLookUpSubstitudeFlags FFlags;
  std::string FRAWInputData;
  TLookUpSubstitudeMode FSubstitudeMode = lsmNone;
  std::string FDecodedData;
  int16_t FObjRefNo = 0;
  int32_t FObjIdent = 0;

 protected:
  // The defaults of a new item of this class.
  virtual void ApplyClassDefaults() {}
};

#define VQ_LOOKUP_CLASS(Name, Parent, Defaults)      \
  class Name : public Parent {                       \
    VQ_OBJECT(Name, Parent)                          \
   public:                                           \
    using Parent::Parent;                            \
                                                     \
   protected:                                        \
    void ApplyClassDefaults() override { Defaults; } \
  }

VQ_LOOKUP_CLASS(TDeviceDataBefSubsts, TDeviceDataLookUpItem, FSubstitudeMode = lsmBefProcess);
VQ_LOOKUP_CLASS(TDeviceDataAftSubsts, TDeviceDataLookUpItem, FSubstitudeMode = lsmAftProcess);
VQ_LOOKUP_CLASS(TDeviceDataBlockList, TDeviceDataLookUpItem, FSubstitudeMode = lsmBlockList);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstMenuItem, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 10);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstCurrency, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 52);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstEmployee, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 63);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstDiscount, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 65);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstEntranceCardType, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess;
                FObjRefNo = 150);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstFunctionKey, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 25);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstInterface, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess; FObjRefNo = 70);
VQ_LOOKUP_CLASS(TDeviceDataAftSubstChangeableOrderType, TDeviceDataAftSubsts, FSubstitudeMode = lsmAftProcess;
                FObjRefNo = 32);
VQ_LOOKUP_CLASS(TDeviceDataRIBarCode, TDeviceDataAftSubstMenuItem, FSubstitudeMode = lsmAftProcess;
                FFlags.Include(lsfMenuItemBarCodes); FObjRefNo = 10; FDecodedData = "1000");

#undef VQ_LOOKUP_CLASS

class TDeviceDataLookUpItems : public TReferentCollection {
  VQ_OBJECT(TDeviceDataLookUpItems, TReferentCollection)

 public:
  TDeviceDataLookUpItems();
  void CollectItemClasses(std::vector<TClass>& list) override;
  // Equal inputs are fine except among bar codes: there 463 names both
  // target objects, or the general error when one of them is gone.
  void SecondaryOrderDuplicateError(TSecondaryOrder* order, const std::string& key, TReferentItem* found,
                                    TReferentItem* item) override;
};

// The item of exactly that class (TDeviceDataBefSubsts, TDeviceDataAftSubsts,
// TDeviceDataBlockList or TDeviceDataRIBarCode) whose input data is raw
// (compared as at most 255 characters); null for any other class, without
// collection 161 or when none matches.
TDeviceDataLookUpItem* FindLookUpItemByInput(TClass cls, const std::string& raw);

// True when a block-list item matches raw; text is then its decoded data.
bool FindBlockListEntry(const std::string& raw, std::string& text);
// text is raw, or the decoded data of a matching before-processing item
// (then true).
bool SubstituteBeforeProcessing(const std::string& raw, std::string& text);
// An after-processing item of raw, else a bar code of raw: text becomes its
// decoded data and ident its target (then true); otherwise both stay.
bool SubstituteAfterProcessing(const std::string& raw, std::string& text, int32_t& ident);

// Appends every item of collection 161, in collection order, whose real
// class is cls or derives from it and that names (refNo, ident); true when
// the list is not empty afterwards.
bool FindLookUpItems(TClass cls, int16_t refNo, int32_t ident, std::vector<TDeviceDataLookUpItem*>& list);
// A new posted bar code of (refNo, ident) with that decoded data (the
// quantity coefficient) and raw input; a failed post cancels the item and
// passes the error on. Null while collection 161 is missing.
TDeviceDataLookUpItem* CreateBarCodeItem(int16_t refNo, int32_t ident, const std::string& decoded,
                                         const std::string& raw);

}  // namespace vq

#include "domain/stations/devicelookup.h"

#include <charconv>

#include <algorithm>

#include "domain/model/editstate.h"
#include "domain/staff/access.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eLookUpInputEmpty{
    .Code = 7017, .Raise = 1, .NoLastError = 1, .Format = "Can not save lookup table item: input data is empty"};
tErrorDescr eBarCodeAlreadyUsed{
    .Code = 463,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Can not assign bar code '%s' to %s '%s' (%d): same code already used for %s '%s' (%d)"};

namespace {

constexpr int32_t kLookUpOrders = 4;
constexpr int32_t kBarCodeOrder = 3;

// The order that holds the items of exactly that class; -1 for none.
int32_t OrderOfClass(TClass cls) {
  const TClass classes[kLookUpOrders] = {TDeviceDataBefSubsts::StaticClass(), TDeviceDataAftSubsts::StaticClass(),
                                         TDeviceDataBlockList::StaticClass(), TDeviceDataRIBarCode::StaticClass()};
  for (int32_t i = 0; i < kLookUpOrders; ++i)
    if (cls == classes[i]) return i;
  return -1;
}

std::string LookUpKey(const std::string& raw) { return raw.substr(0, std::min<size_t>(raw.size(), 255)); }

}  // namespace

TClass TDeviceDataLookUpItem::GetRealClass() const {
  switch (FSubstitudeMode) {
    case lsmBefProcess:
      return TDeviceDataBefSubsts::StaticClass();
    case lsmAftProcess:
      return FFlags.Contains(lsfMenuItemBarCodes) ? TDeviceDataRIBarCode::StaticClass()
                                                  : TDeviceDataAftSubsts::StaticClass();
    case lsmBlockList:
      return TDeviceDataBlockList::StaticClass();
    default:
      return TDeviceDataLookUpItem::StaticClass();
  }
}

void TDeviceDataLookUpItem::InitNew() {
  inherited::InitNew();
  ApplyClassDefaults();
}

TWeight TDeviceDataLookUpItem::GetBarCodeQntCoef() const {
  if (!FFlags.Contains(lsfMenuItemBarCodes) || !IsLiveItem(this)) return TWeight(0);
  int64_t value = 0;
  const char* end = FDecodedData.data() + FDecodedData.size();
  auto [at, ec] = std::from_chars(FDecodedData.data(), end, value);
  return TWeight(ec == std::errc() && at == end ? value : 0);
}

void TDeviceDataLookUpItem::SetBarCodeQntCoef(TWeight value) {
  if (FFlags.Contains(lsfMenuItemBarCodes) && IsLiveItem(this)) FDecodedData = std::to_string(value.Value());
}

bool TDeviceDataLookUpItem::IsActive(int32_t orderType) {
  if (orderType < 0 || orderType >= kLookUpOrders)
    AssertFailed("TDeviceDataLookUpItem.includeInSecondaryOrder: illegal ReferentItemClass", __FILE__, __LINE__);
  if (OrderOfClass(GetRealClass()) != orderType || FRAWInputData.empty()) return false;
  if (orderType != kBarCodeOrder) return true;
  return IsItemUsable(FindItemByRefNo(FObjRefNo, FObjIdent, false));
}

void TDeviceDataLookUpItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType < 0 || orderType >= kLookUpOrders) return inherited::GetSecondaryKey(orderType, key);
  key = LookUpKey(FRAWInputData);
}

void TDeviceDataLookUpItem::Validate() {
  inherited::Validate();
  if (FRAWInputData.empty()) ProcessErrorDescr(eLookUpInputEmpty, {});
}

VQ_BEGIN_CLASS(TDeviceDataLookUpItem)
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(RAWInputData, &Self::FRAWInputData, &Self::FRAWInputData);
VQ_PROP(SubstitudeMode, &Self::FSubstitudeMode, &Self::FSubstitudeMode);
VQ_PROP(DecodedData, &Self::FDecodedData, &Self::FDecodedData);
VQ_PROP(ObjRefNo, &Self::FObjRefNo, &Self::FObjRefNo);
VQ_PROP(ObjIdent, &Self::FObjIdent, &Self::FObjIdent);
VQ_PROP(BarCodeQntCoef, &Self::GetBarCodeQntCoef, &Self::SetBarCodeQntCoef);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDeviceDataBefSubsts)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubsts)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataBlockList)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstMenuItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstCurrency)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstEmployee)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstDiscount)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstEntranceCardType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstFunctionKey)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstInterface)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataAftSubstChangeableOrderType)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDeviceDataRIBarCode)
VQ_END_CLASS

TDeviceDataLookUpItems::TDeviceDataLookUpItems() : TReferentCollection(TDeviceDataLookUpItem::StaticClass(), 64, 64) {
  Indexes().SetSecondaryOrderCount(kLookUpOrders);
  Indexes().SetSecondaryOrderNames({"TDeviceDataBefSubsts.RAWInputData", "TDeviceDataAftSubsts.RAWInputData",
                                    "TDeviceDataBlockList.RAWInputData", "TDeviceDataRIBarCode.RAWInputData"});
}

TDeviceDataLookUpItem* FindLookUpItemByInput(TClass cls, const std::string& raw) {
  const int32_t order = OrderOfClass(cls);
  if (order < 0) return nullptr;
  TReferentCollection* lookups = GetCollectionByRefNo(kDeviceDataLookUpItemsRefNo, true, false);
  if (lookups == nullptr) return nullptr;
  return ObjectAs<TDeviceDataLookUpItem>(
      static_cast<TObject*>(lookups->FindBySecondaryKey(LookUpKey(raw), order, IllegalIdent)));
}

void TDeviceDataLookUpItems::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TDeviceDataLookUpItem::StaticClass());
  list.push_back(TDeviceDataBefSubsts::StaticClass());
  list.push_back(TDeviceDataAftSubsts::StaticClass());
  list.push_back(TDeviceDataRIBarCode::StaticClass());
  list.push_back(TDeviceDataBlockList::StaticClass());
}

void TDeviceDataLookUpItems::SecondaryOrderDuplicateError(TSecondaryOrder* order, const std::string& key,
                                                          TReferentItem* found, TReferentItem* item) {
  if (order->OrderType != kBarCodeOrder) return;
  auto* mine = static_cast<TDeviceDataLookUpItem*>(item);
  auto* theirs = static_cast<TDeviceDataLookUpItem*>(found);
  TReferentItem* target = FindItemByRefNo(mine->FObjRefNo, mine->FObjIdent, false);
  TReferentItem* taken = FindItemByRefNo(theirs->FObjRefNo, theirs->FObjIdent, false);
  if (target == nullptr || taken == nullptr) return inherited::SecondaryOrderDuplicateError(order, key, found, item);
  ProcessErrorDescr(eBarCodeAlreadyUsed,
                    {mine->FRAWInputData, target->GetClassCaption(), target->GetCaption(false), target->GetItemCode(),
                     taken->GetClassCaption(), taken->GetCaption(false), taken->GetItemCode()});
}

VQ_BEGIN_CLASS(TDeviceDataLookUpItems)
VQ_END_CLASS

bool FindBlockListEntry(const std::string& raw, std::string& text) {
  TDeviceDataLookUpItem* item = FindLookUpItemByInput(TDeviceDataBlockList::StaticClass(), raw);
  if (item == nullptr) return false;
  text = item->FDecodedData;
  return true;
}

bool SubstituteBeforeProcessing(const std::string& raw, std::string& text) {
  text = raw;
  TDeviceDataLookUpItem* item = FindLookUpItemByInput(TDeviceDataBefSubsts::StaticClass(), raw);
  if (item == nullptr) return false;
  text = item->FDecodedData;
  return true;
}

bool SubstituteAfterProcessing(const std::string& raw, std::string& text, int32_t& ident) {
  TDeviceDataLookUpItem* item = FindLookUpItemByInput(TDeviceDataAftSubsts::StaticClass(), raw);
  if (item == nullptr) item = FindLookUpItemByInput(TDeviceDataRIBarCode::StaticClass(), raw);
  if (item == nullptr) return false;
  text = item->FDecodedData;
  ident = item->FObjIdent;
  return true;
}

bool FindLookUpItems(TClass cls, int16_t refNo, int32_t ident, std::vector<TDeviceDataLookUpItem*>& list) {
  TReferentCollection* items = CollectionByRefNo(kDeviceDataLookUpItemsRefNo);
  for (int32_t i = 0; items && i < items->GetCount(); ++i) {
    auto* item = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(items->GetItem(i)));
    if (item && item->GetRealClass()->InheritsFrom(cls) && item->FObjRefNo == refNo && item->FObjIdent == ident)
      list.push_back(item);
  }
  return !list.empty();
}

TDeviceDataLookUpItem* CreateBarCodeItem(int16_t refNo, int32_t ident, const std::string& decoded,
                                         const std::string& raw) {
  TReferentCollection* items = CollectionByRefNo(kDeviceDataLookUpItemsRefNo);
  if (items == nullptr) return nullptr;
  auto* item = static_cast<TDeviceDataLookUpItem*>(items->CreateNewItem(0, TDeviceDataRIBarCode::StaticClass()));
  ScopeFail cancel([item] { item->Cancel(); });
  item->FRAWInputData = raw;
  item->FObjRefNo = refNo;
  item->FObjIdent = ident;
  item->FDecodedData = decoded;
  item->Post();
  return item;
}

}  // namespace vq

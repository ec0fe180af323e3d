#include "domain/settings/availability.h"

#include "domain/halls/visualitems.h"
#include "domain/model/itemsof.h"
#include "domain/model/newitem.h"
#include "domain/settings/periods.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

void AppendBigEndian32(std::string& key, int32_t value) {
  const auto v = uint32_t(value);
  for (int shift = 24; shift >= 0; shift -= 8) key += char((v >> shift) & 0xFF);
}

TAvailabilityScheduleCollCommon* ScheduleCollection(int32_t refNo) {
  return ObjectAs<TAvailabilityScheduleCollCommon>(static_cast<TObject*>(CollectionByRefNo(refNo)));
}

TAvailabilityScheduleItemCommon* FindIn(int32_t refNo, int32_t salePoint, int32_t objectRefNo, int32_t objectIdent) {
  TAvailabilityScheduleCollCommon* c = ScheduleCollection(refNo);
  return c ? c->FindEntry(kSalePointRestaurants, salePoint, objectIdent, objectRefNo) : nullptr;
}

}  // namespace

std::string AvailabilityKey(int32_t salePntKind, int32_t salePoint, int32_t objectRefNo, int32_t objectIdent) {
  std::string key;
  key.reserve(16);
  AppendBigEndian32(key, salePntKind);
  AppendBigEndian32(key, salePoint);
  AppendBigEndian32(key, objectRefNo);
  AppendBigEndian32(key, objectIdent);
  return key;
}

void TAvailabilityScheduleItemCommon::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = AvailabilityKey(FSalePntKind, FSalePointID.Value(), FObjectRefNo, FObjectIdent.Value());
}

VQ_BEGIN_CLASS(TAvailabilityScheduleItemCommon)
VQ_PROP(SalePntKind, &Self::FSalePntKind, &Self::FSalePntKind);
VQ_PROP(SalePointID, &Self::FSalePointID, &Self::FSalePointID);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP(AvailPeriod, &Self::FAvailPeriod, &Self::FAvailPeriod);
VQ_PROP(TaxGroup, &Self::FTaxGroup, &Self::FTaxGroup);
VQ_END_CLASS

VQ_BEGIN_CLASS(TAvailabilityScheduleItemGlobal)
VQ_END_CLASS

VQ_BEGIN_CLASS(TAvailabilityScheduleItemLocals)
VQ_END_CLASS

TAvailabilityScheduleCollCommon::TAvailabilityScheduleCollCommon(TClass itemClass)
    : TReferentCollection(itemClass, 64, 64) {
  Indexes().SetSecondaryOrderCount(1);
  Indexes().SetSecondaryOrderNames({"SalePntKind, SalePointID, ObjectRefNo, ObjectIdent"});
}

TAvailabilityScheduleItemCommon* TAvailabilityScheduleCollCommon::FindEntry(int32_t kind, int32_t salePoint,
                                                                            int32_t objectIdent, int32_t objectRefNo) {
  if (!IsLoaded()) return nullptr;
  return ObjectAs<TAvailabilityScheduleItemCommon>(static_cast<TObject*>(
      FindBySecondaryKey(AvailabilityKey(kind, salePoint, objectRefNo, objectIdent), 0, INT32_MIN)));
}

TAvailabilityScheduleItemCommon* TAvailabilityScheduleCollCommon::FindOrCreateEntry(int32_t kind, int32_t salePoint,
                                                                                    int32_t objectIdent,
                                                                                    int32_t objectRefNo) {
  if (TAvailabilityScheduleItemCommon* entry = FindEntry(kind, salePoint, objectIdent, objectRefNo)) return entry;
  return PostNewItem<TAvailabilityScheduleItemCommon>(this, [&](TAvailabilityScheduleItemCommon* e) {
    e->FSalePntKind = kind;
    e->FSalePointID = TLinkToSomeItem(salePoint);
    e->FObjectRefNo = objectRefNo;
    e->FObjectIdent = TLinkToSomeItem(objectIdent);
  });
}

namespace {

template <class F>
void EditEntry(TAvailabilityScheduleItemCommon* entry, F&& change) {
  entry->BeginEdit();
  ScopeFail cancel([entry] { entry->Cancel(); });
  change(entry);
  entry->Post();
}

}  // namespace

void TAvailabilityScheduleCollCommon::SetPeriod(int32_t kind, int32_t salePoint, int32_t objectIdent,
                                                int32_t objectRefNo, int32_t period) {
  EditEntry(FindOrCreateEntry(kind, salePoint, objectIdent, objectRefNo),
            [&](TAvailabilityScheduleItemCommon* e) { e->FAvailPeriod = TLinkToSchedulePeriod(period); });
}

void TAvailabilityScheduleCollCommon::SetTaxGroup(int32_t restaurant, int32_t objectIdent, int32_t objectRefNo,
                                                  int32_t taxGroup) {
  EditEntry(FindOrCreateEntry(kSalePointRestaurants, restaurant, objectIdent, objectRefNo),
            [&](TAvailabilityScheduleItemCommon* e) { e->FTaxGroup = TLinkToTaxDishType(taxGroup); });
}

VQ_BEGIN_CLASS(TAvailabilityScheduleCollCommon)
VQ_END_CLASS

TAvailabilityScheduleCollGlobal::TAvailabilityScheduleCollGlobal()
    : TAvailabilityScheduleCollCommon(TAvailabilityScheduleItemGlobal::StaticClass()) {}

VQ_BEGIN_CLASS(TAvailabilityScheduleCollGlobal)
VQ_END_CLASS

TAvailabilityScheduleCollLocals::TAvailabilityScheduleCollLocals()
    : TAvailabilityScheduleCollCommon(TAvailabilityScheduleItemLocals::StaticClass()) {
  SetIdentRange(1, INT32_MAX);
}

VQ_BEGIN_CLASS(TAvailabilityScheduleCollLocals)
VQ_END_CLASS

bool IsAvailable(int32_t salePoint, int32_t objectRefNo, TDateTime moment, int32_t objectIdent) {
  TAvailabilityScheduleItemCommon* entry = FindIn(kAvailabilityGlobalRefNo, salePoint, objectRefNo, objectIdent);
  if (!entry) entry = FindIn(kAvailabilityLocalRefNo, salePoint, objectRefNo, objectIdent);
  if (!entry) return true;
  auto* period = RefItemOf<TPeriod>(kPeriodsRefNo, entry->FAvailPeriod.Value());
  if (!period || !period->IsUsable()) return true;
  return period->Contains(moment);
}

int32_t FindAvailPeriod(int32_t salePoint, int32_t objectRefNo, int32_t objectIdent) {
  TAvailabilityScheduleItemCommon* entry = FindIn(kAvailabilityGlobalRefNo, salePoint, objectRefNo, objectIdent);
  if (!entry) entry = FindIn(kAvailabilityLocalRefNo, salePoint, objectRefNo, objectIdent);
  return entry ? entry->FAvailPeriod.Value() : 0;
}

int32_t GetAvailabilityTaxGroup(int32_t salePoint, int32_t objectRefNo, int32_t objectIdent) {
  TAvailabilityScheduleItemCommon* entry = FindIn(kAvailabilityGlobalRefNo, salePoint, objectRefNo, objectIdent);
  return entry ? entry->FTaxGroup.Value() : 0;
}

}  // namespace vq

// Availability schedules: which period an object is available in at a sale
// point and which fiscal group it has there, kept globally (198) and per
// station (81), and the availability service that reads them, global entries
// first. Used on the GUI task and by the sales checks.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/namedclassifier.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kAvailabilityLocalRefNo = 81;
inline constexpr int32_t kAvailabilityGlobalRefNo = 198;
// The sale-point kind of restaurants.
inline constexpr int32_t kSalePointRestaurants = 137;

// The 16-byte key of the schedule index: the four values as big-endian
// 32-bit integers in this order.
std::string AvailabilityKey(int32_t salePntKind, int32_t salePoint, int32_t objectRefNo, int32_t objectIdent);

class TAvailabilityScheduleItemCommon : public TReferentItem {
  VQ_OBJECT(TAvailabilityScheduleItemCommon, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  int32_t FSalePntKind = 0;
  TLinkToSomeItem FSalePointID{0};
  int32_t FObjectRefNo = 0;
  TLinkToSomeItem FObjectIdent{0};
  TLinkToSchedulePeriod FAvailPeriod{0};
  TLinkToTaxDishType FTaxGroup{0};
};

class TAvailabilityScheduleItemGlobal : public TAvailabilityScheduleItemCommon {
  VQ_OBJECT(TAvailabilityScheduleItemGlobal, TAvailabilityScheduleItemCommon)

 public:
  using TAvailabilityScheduleItemCommon::TAvailabilityScheduleItemCommon;
};

class TAvailabilityScheduleItemLocals : public TAvailabilityScheduleItemCommon {
  VQ_OBJECT(TAvailabilityScheduleItemLocals, TAvailabilityScheduleItemCommon)

 public:
  using TAvailabilityScheduleItemCommon::TAvailabilityScheduleItemCommon;
};

class TAvailabilityScheduleCollCommon : public TReferentCollection {
  VQ_OBJECT(TAvailabilityScheduleCollCommon, TReferentCollection)

 public:
  explicit TAvailabilityScheduleCollCommon(TClass itemClass);
  // The entry of (kind, sale point, object, object collection) through the
  // index; null when none or the collection is not loaded.
  TAvailabilityScheduleItemCommon* FindEntry(int32_t kind, int32_t salePoint, int32_t objectIdent, int32_t objectRefNo);
  // FindEntry, else a new entry with the four values, posted.
  TAvailabilityScheduleItemCommon* FindOrCreateEntry(int32_t kind, int32_t salePoint, int32_t objectIdent,
                                                     int32_t objectRefNo);
  // The entry (found or made) takes the period, edited and posted.
  void SetPeriod(int32_t kind, int32_t salePoint, int32_t objectIdent, int32_t objectRefNo, int32_t period);
  // A restaurant's entry takes the fiscal group, edited and posted.
  void SetTaxGroup(int32_t restaurant, int32_t objectIdent, int32_t objectRefNo, int32_t taxGroup);
};

class TAvailabilityScheduleCollGlobal : public TAvailabilityScheduleCollCommon {
  VQ_OBJECT(TAvailabilityScheduleCollGlobal, TAvailabilityScheduleCollCommon)

 public:
  TAvailabilityScheduleCollGlobal();
};

class TAvailabilityScheduleCollLocals : public TAvailabilityScheduleCollCommon {
  VQ_OBJECT(TAvailabilityScheduleCollLocals, TAvailabilityScheduleCollCommon)

 public:
  TAvailabilityScheduleCollLocals();
};

// The availability service. Available when no schedule names the object at
// the restaurant (global entries first, then local ones), when the period is
// missing or not usable, or when the period contains the moment.
bool IsAvailable(int32_t salePoint, int32_t objectRefNo, TDateTime moment, int32_t objectIdent);
// The period the schedules (global entries first) give the object at the
// restaurant; 0 when none names it.
int32_t FindAvailPeriod(int32_t salePoint, int32_t objectRefNo, int32_t objectIdent);
// TaxGroup of the global entry; 0 when none (local entries are not asked).
int32_t GetAvailabilityTaxGroup(int32_t salePoint, int32_t objectRefNo, int32_t objectIdent);

}  // namespace vq

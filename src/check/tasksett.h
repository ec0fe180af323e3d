// The running tasks of time-charged dishes: tariff timers of rated tables
// and dosing tasks of dosing devices, as the cash server keeps them.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "refs/items/referent.h"
#include "rtl/datetime.h"
#include "rtl/typinfo.h"

namespace vq {

class TVQ7MenuItem;

VQ_ENUM(TTariffItemFlag, tifTurnedOn, tifReserved, tifExternalSum, tifNoticed, tifFrozen, tifPaused);
VQ_SET(TTariffItemFlags, TTariffItemFlag);
VQ_ENUM(TTaskSetterItemKind, tsikTariff, tsikDoser);

// The item's ident is its table's (a tariff) or its dosing device's (a doser).
class TTaskSetterItem : public TReferentItem {
  VQ_OBJECT(TTaskSetterItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // The table's or the dosing device's caption; empty for anything else.
  std::string GetCaption(bool alternative) override;
  // For a tariff, the menu item the table's Tariff names; null otherwise.
  TVQ7MenuItem* GetTariffMenuItem() const;
  // Flag numbers above 7 read false and are not set.
  bool HasFlag(int32_t flag) const;
  void SetFlag(int32_t flag, bool value);
  // Visit high, order ident low.
  int64_t GetOrderKey() const;
  bool IsTurnedOn() const { return Flags.Contains(tifTurnedOn); }
  // Turned on and expired at the present time without the limit flag.
  bool IsRunningOut() const;
  // Whether the task has run out at now; flag: whether the time limit
  // counts only for a table that shuts down on it or a frozen task.
  bool IsExpired(bool flag, TDateTime now) const;
  // Posts as every reference item does, then logs the tariff and the sum.
  void InternalPost(uint8_t origin) override;
  // The moment the task ends of itself (0: none).
  void SetEndLimit(TDateTime value) { FEndLimit = value; }

  int32_t Visit = 0, OrderIdent = 0, DishUNI = 0;
  TTariffItemFlags Flags;
  int32_t TarifDetailID = 0, TariffTypeID = 0;
  TDateTime Duration{0}, TimeLimit{0};
  TMoney Sum{0}, OrderSum{0}, MoneyLimit{0};
  int32_t ExtNumber = 0;
  TDateTime StartTime{0}, EndTime{0}, AutoResumeAt{0};
  int32_t MessageID = 0;
  TTaskSetterItemKind ItemType = tsikTariff;
  int32_t PrevTariffTypeID = 0;
  TDateTime PrevTimeLimit{0};

 private:
  TDateTime FEndLimit{0};
};

}  // namespace vq

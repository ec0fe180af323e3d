// The dish kinds beside the plain dish line: the portion, sold by portions
// of a weight; the rated dish, charged by the time a table or device is used
// under a tariff; the purchase dish, bought back from the guest and written
// with negative amounts. A stored dish record names its kind by its class.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <string>

#include "check/dishes.h"

namespace vq {

class TTariffDetail;

// A time span as "hh:mm" rounded to the minute, at most 99:59.
std::string FormatTariffTime(TDateTime span);

class TPortion : public TDish {
  VQ_OBJECT(TPortion, TDish)

 public:
  bool GetIsPortion() const { return true; }
  // The menu item priced per portion or dose with a portion weight:
  // Quantity x PortionWeight; otherwise Quantity. A change marks the dish.
  void RecalcWeight() override;
  // The menu item has ChangeQntOnce, the weight was never entered and the
  // line is opened, fixed or printed.
  bool GetWeightNeeded() const;
  // The menu item's, 0 (empty) without one.
  TWeight GetPortionWeight() const;
  std::string GetPortionName() const;
  // The price per weight unit with miUsePortionWeight (Price x Quantity /
  // Weight), else Price; 0 without a weight or a menu item.
  TMoney GetWeightPrice() const;

  TWeight Weight{0};
  int32_t ChangeCount = -1;
  bool WeightPrinted = false;

 protected:
  // While both Weight and Quantity are set, per-piece modifiers count once.
  bool CountsPiecesOnce() const override { return Weight.Value() != 0 && GetQuantity().Value() != 0; }
};

VQ_ENUM(TRateFlag, rfExternalSum, rfFrozen, rfWoMinLimits, rfDeviceChange);
VQ_SET(TRateFlags, TRateFlag);

class TRatedDish : public TDish {
  VQ_OBJECT(TRatedDish, TDish)

 public:
  bool GetIsTariff() const override { return true; }
  // The tariff detail of TarifDetailID (collection 140); null for none.
  TTariffDetail* GetCurrentTariffDetail() const;
  // False for flags above 7.
  bool HasRateFlag(int32_t flag) const { return flag >= 0 && flag <= 7 && RateFlags.Contains(TRateFlag(flag)); }
  // No device drives these here: both stay false.
  bool GetTurnedOn() const { return false; }
  bool GetPaused() const { return false; }
  bool IsRunning() const { return GetTurnedOn() && !GetPaused(); }
  bool GetIsCurrTariff() const;
  // The counted length in tenths of a second, in proportion to the quantity
  // left after voids.
  int64_t GetDuration() const;
  // The source quantity and sums from the time (per minute or per hour,
  // rounded up to the menu item's step and capped), a split quantity or an
  // external sum; the sum then loses Disballance.
  void RecalcRated();
  // The table's name when another than the order's, the menu item's name,
  // the external number and the tariff detail's name.
  std::string GetItemName(bool alternative) const override;
  // A one-time tariff (or test mode) shows the quantity; otherwise the start,
  // "-" and the end: the booked end or "..." while the time runs.
  std::string GetQuantityStr() const override;
  // Tariff percentages of PRListSum; the consumators share the consumation.
  void CalcBonusAndConsum() override;

  int32_t TariffSifr = 0;
  TRateFlags RateFlags;
  int32_t DeviceID = 0;
  int32_t TarifDetailID = 0;
  TDateTime TimeLimit{0};
  TMoney MoneyLimit{0};
  int32_t Defaulter = 0;
  int32_t TariffTypeID = 0;
  int32_t CloseManagerID = 0;
  TDateTime StartTime{0};
  TDateTime EndTime{0};
  TDateTime CalcEndTime{0};
  TQuantity SplitQnt{0};
  TDateTime TariffStartTime{0};
  TDateTime TariffEndTime{0};
  int32_t ParentUNI = 0;
  bool Rebooting = false;
  std::string ExtNumber;
  int32_t SrcParentUNI = 0;
  int32_t CurrTariffDetailID = 0;
  bool IsCurrTime = false;
  TMoney Disballance{0};

 protected:
  // The tariff detail's price unless external or part-closed, then RecalcRated.
  bool RecalcOwnSums(const TCheckRounding& rounding) override;
};

class TPurchaseDish : public TDish {
  VQ_OBJECT(TPurchaseDish, TDish)

 public:
  bool GetIsPurchase() const { return true; }
  // The quantity sign becomes sign; Quantity, Pieces, PRListSum and the
  // modifiers' sums become their magnitudes times sign.
  void SetSign(int32_t sign);
  bool CanEdit() const override { return false; }

  int32_t PurchasePrepayUNI = 0;
};

}  // namespace vq

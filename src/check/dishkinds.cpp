#include "check/dishkinds.h"

#include <algorithm>
#include <cstdlib>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "core/system/notifications.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"

namespace vq {

std::string FormatTariffTime(TDateTime span) {
  constexpr int64_t kMaxMinutes = 99 * 60 + 59;
  const int64_t minutes = std::min(DateTimeToMSecs(RoundToMinute(span)) / 60000, kMaxMinutes);
  std::string text = Format("%2d:%2d", {int32_t(minutes / 60), int32_t(minutes % 60)});
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

void TPortion::RecalcWeight() {
  TVQ7MenuItem* item = GetMenuItem();
  const int64_t weight = item && item->FPortionWeight.Value() != 0 && item->IsPortionPriced()
                             ? MulQuantity(GetQuantity().Value(), item->FPortionWeight.Value())
                             : GetQuantity().Value();
  if (weight != Weight.Value()) Changed = true;
  Weight = TWeight(weight);
}

bool TPortion::GetWeightNeeded() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item && item->GetChangeQntOnce() && ChangeCount == -1 &&
         (FState == disOpened || FState == disFixed || FState == disPrinted);
}

TWeight TPortion::GetPortionWeight() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item ? item->FPortionWeight : TWeight(0);
}

std::string TPortion::GetPortionName() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (!item) return {};
  return item->GetPortionText();
}

TMoney TPortion::GetWeightPrice() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (Weight.Value() == 0 || !item) return TMoney(0);
  if (item->GetOptionBit(miUsePortionWeight))
    return TMoney(MulDivMoneyByQuantities(Price.Value(), GetQuantity().Value(), Weight.Value(), rrMath));
  return Price;
}

// ---- rated dishes

TTariffDetail* TRatedDish::GetCurrentTariffDetail() const {
  if (TarifDetailID == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kTariffDetailsRefNo);
  return coll ? ObjectAs<TTariffDetail>(coll->FindItem(TarifDetailID)) : nullptr;
}

bool TRatedDish::GetIsCurrTariff() const {
  if (!IsRunning()) return false;
  if (IsCurrTime) return true;
  if (FState == disPrinted) return false;
  const TDateTime now = ProgramNow();
  return !(now < StartTime) && !(EndTime < now);
}

int64_t TRatedDish::GetDuration() const {
  if (StartTime.Value() == 0) return 0;
  TDateTime end = EndTime.Value() != 0 ? EndTime : ProgramNow();
  if (TimeLimit.Value() != 0) end = std::min(end, TDateTime(StartTime.Value() + TimeLimit.Value()));
  const int64_t tenths =
      DateTimeToMSecs(RoundToMinute(TDateTime(end.Value() - StartTime.Value() + 1.0 / 86400.0))) / 100;
  if (GetQuantity().Value() == 0) return 0;
  return MulDivFixed(8, 2, rrMath, tenths, GetQuantity().Value(), GetSrcQuantity().Value());
}

bool TRatedDish::RecalcOwnSums(const TCheckRounding&) {
  if (!GetPartClosed() && !RateFlags.Contains(rfExternalSum)) {
    TTariffDetail* detail = GetCurrentTariffDetail();
    Price = detail ? detail->FPrice : TMoney(0);
  }
  RecalcRated();
  return true;
}

void TRatedDish::RecalcRated() {
  const TRoundRule mode = GetRounding().Method;
  if (FState != disOpened && FState != disPrinted && FState != disPartClosed) return;
  const bool partClosed = GetPartClosed();
  const bool external = RateFlags.Contains(rfExternalSum);
  TVQ7MenuItem* item = GetMenuItem();
  const TRateType rate = item ? item->FRateType : rtOneTime;
  if (!partClosed) {
    if (SplitQnt.Value() != 0) {
      SetSrcQuantity(SplitQnt);
      SrcPRListSum = TMoney(MulPriceByQuantity(Price.Value(), SplitQnt.Value(), mode));
    } else if (!external && rate != rtOneTime && StartTime.Value() != 0) {
      const TDateTime end = CalcEndTime.Value() != 0 ? CalcEndTime
                            : EndTime.Value() != 0   ? EndTime
                                                     : TruncToMinute(ProgramNow());
      int64_t minutes = 0;
      if (!(end < StartTime))
        minutes =
            CheckedAdd(DateTimeToMSecs(RoundToMinute(TDateTime(end.Value() - StartTime.Value()))), int64_t{30}) / 60;
      if (rate == rtPerMinute) {
        SetSrcQuantity(TQuantity(minutes));
        SrcPRListSum = TMoney(MulPriceByQuantity(Price.Value(), minutes, mode));
      } else {
        SetSrcQuantity(TQuantity(CheckedAdd(minutes, int64_t{30}) / 60));
        int64_t sum = DivQuantity(MulPriceByQuantity(Price.Value(), minutes, mode), 60000);
        sum = RoundMoneyToStep(sum, item->FMoneyRoundRule, rrAllUp);
        if (item->FMaxTarifAmount.Value() != 0) sum = std::min(sum, item->FMaxTarifAmount.Value());
        SrcPRListSum = TMoney(sum);
      }
    } else {
      SetSrcQuantity(TQuantity(1000));
    }
  }
  int64_t sum = 0;
  if (external)
    sum = MulPriceByQuantity(Price.Value(), GetQuantity().Value(), mode);
  else if (GetQuantity().Value() == 0)
    sum = 0;
  else if (rate == rtPerHour)
    sum = MulDivMoneyByQuantities(SrcPRListSum.Value(), GetQuantity().Value(), GetSrcQuantity().Value(), rrMath);
  else
    sum = MulPriceByQuantity(Price.Value(), GetQuantity().Value(), mode);
  sum = CheckedSub(sum, Disballance.Value());
  PRListSum = TMoney(sum < 0 ? 0 : sum);
  if (!partClosed) SrcPRListSum = TMoney(CheckedSub(SrcPRListSum.Value(), Disballance.Value()));
}

std::string TRatedDish::GetItemName(bool alternative) const {
  std::string name;
  TOrder* order = FSession ? FSession->GetOrder() : nullptr;
  if (DeviceID != 0 && (!order || order->TableID != DeviceID))
    name = GetItemDisplayNameByRefNo(kTablesRefNo, DeviceID) + " ";
  name += TDish::GetItemName(alternative);
  if (!ExtNumber.empty()) name += "[" + ExtNumber + "]";
  if (TTariffDetail* detail = GetCurrentTariffDetail()) {
    const std::string detailName = detail->GetItemName();
    if (detail->FFlags.Contains(tdReplaceName))
      name = detailName;
    else
      name += ": " + detailName;
  }
  return name;
}

std::string TRatedDish::GetQuantityStr() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (!item || item->FRateType == rtOneTime || TTestSupp::TestMode()) return TDish::GetQuantityStr();
  const std::string& format = FormatSettings().ShortTimeFormat;
  std::string text = FormatDateTime(format, RoundToMinute(StartTime)) + "-";
  if (!IsCurrTime) return text + FormatDateTime(format, RoundToMinute(EndTime));
  if (TimeLimit.Value() == 0) return text + "...";
  return text + FormatDateTime(format, RoundToMinute(TDateTime(StartTime.Value() + TimeLimit.Value())));
}

void TRatedDish::CalcBonusAndConsum() {
  const int64_t oldBonus = BonusBaseSum.Value(), oldConsum = ConsumSum.Value();
  TTariffDetail* detail = GetCurrentTariffDetail();
  BonusBaseSum =
      TMoney(detail ? PercentOfSum(PRListSum.Value(), detail->FTariffDetailBonusPercent.Value(), rrMath) : 0);
  CalcConsumSum =
      TMoney(detail ? PercentOfSum(PRListSum.Value(), detail->FTariffDetailConsumPercent.Value(), rrMath) : 0);
  SplitConsumators(RoundMoneyToStep(CalcConsumSum.Value(), GetRounding().Step, rrMath));
  if (BonusBaseSum.Value() != oldBonus || ConsumSum.Value() != oldConsum) Changed = true;
}

// ---- purchase dishes

void TPurchaseDish::SetSign(int32_t sign) {
  SetQuantitySign(sign);
  const auto signed_ = [sign](int64_t value) {
    return CheckedMul(value < 0 ? CheckedNeg(value) : value, int64_t{sign});
  };
  Pieces = TQuantity(signed_(Pieces.Value()));
  PRListSum = TMoney(signed_(PRListSum.Value()));
  for (int32_t i = 0, n = GetModifiers()->Count(); i < n; ++i)
    if (TModiItem* modifier = GetModifiers()->Modifier(i))
      modifier->PRListSum = TMoney(signed_(modifier->PRListSum.Value()));
}

VQ_BEGIN_CLASS(TPortion)
VQ_PROP(IsPortion, &Self::GetIsPortion, nullptr);
VQ_PROP(Weight, &Self::Weight, &Self::Weight);
VQ_PROP(WeightNeeded, &Self::GetWeightNeeded, nullptr);
VQ_PROP(ChangeCount, &Self::ChangeCount, &Self::ChangeCount);
VQ_PROP(WeightPrinted, &Self::WeightPrinted, &Self::WeightPrinted);
VQ_PROP(PortionWeight, &Self::GetPortionWeight, nullptr);
VQ_PROP(PortionName, &Self::GetPortionName, nullptr);
VQ_PROP(WeightPrice, &Self::GetWeightPrice, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRatedDish)
VQ_PROP(TariffSifr, &Self::TariffSifr, &Self::TariffSifr);
VQ_PROP(RateFlags, &Self::RateFlags, &Self::RateFlags);
VQ_PROP(DeviceID, &Self::DeviceID, &Self::DeviceID);
VQ_PROP(TarifDetailID, &Self::TarifDetailID, &Self::TarifDetailID);
VQ_PROP(TimeLimit, &Self::TimeLimit, &Self::TimeLimit);
VQ_PROP(MoneyLimit, &Self::MoneyLimit, &Self::MoneyLimit);
VQ_PROP(Defaulter, &Self::Defaulter, &Self::Defaulter);
VQ_PROP(TariffTypeID, &Self::TariffTypeID, &Self::TariffTypeID);
VQ_PROP(CloseManagerID, &Self::CloseManagerID, &Self::CloseManagerID);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(EndTime, &Self::EndTime, &Self::EndTime);
VQ_PROP(CalcEndTime, &Self::CalcEndTime, &Self::CalcEndTime);
VQ_PROP(Duration, &Self::GetDuration, nullptr);
VQ_PROP(SplitQnt, &Self::SplitQnt, &Self::SplitQnt);
VQ_PROP(TariffStartTime, &Self::TariffStartTime, &Self::TariffStartTime);
VQ_PROP(TariffEndTime, &Self::TariffEndTime, &Self::TariffEndTime);
VQ_PROP(ParentUNI, &Self::ParentUNI, &Self::ParentUNI);
VQ_PROP(Rebooting, &Self::Rebooting, &Self::Rebooting);
VQ_PROP(ExtNumber, &Self::ExtNumber, &Self::ExtNumber);
VQ_PROP(TurnedOn, &Self::GetTurnedOn, nullptr);
VQ_PROP(IsCurrTariff, &Self::GetIsCurrTariff, nullptr);
VQ_PROP(Paused, &Self::GetPaused, nullptr);
VQ_PROP(SrcParentUNI, &Self::SrcParentUNI, &Self::SrcParentUNI);
VQ_PROP(CurrTariffDetailID, &Self::CurrTariffDetailID, &Self::CurrTariffDetailID);
VQ_PROP(IsCurrTime, &Self::IsCurrTime, &Self::IsCurrTime);
VQ_PROP(Disballance, &Self::Disballance, &Self::Disballance);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPurchaseDish)
VQ_PROP(IsPurchase, &Self::GetIsPurchase, nullptr);
VQ_PROP(PurchasePrepayUNI, &Self::PurchasePrepayUNI, &Self::PurchasePrepayUNI);
VQ_END_CLASS

}  // namespace vq

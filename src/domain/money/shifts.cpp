#include "domain/money/shifts.h"

#include <cmath>

#include "domain/model/editstate.h"
#include "domain/model/itemsof.h"
#include "domain/model/newitem.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

void TGlobalShift::SetShiftFlag(int32_t bit, bool on) {
  if (on)
    FFlags.Include(TGlobalShiftFlag(bit));
  else
    FFlags.Exclude(TGlobalShiftFlag(bit));
}

void TGlobalShift::CheckShiftDateFits(TDateTime value) {
  // The neighbours by number among the cash server's shifts that have a date.
  const TGlobalShift* lower = nullptr;
  const TGlobalShift* upper = nullptr;
  for (TGlobalShift* s : RefItemsOf<TGlobalShift>(kGlobalShiftsRefNo)) {
    if (s == this || s->FMidServer.Value() != FMidServer.Value() || s->FShiftDate.Value() == 0) continue;
    if (s->FShiftNum < FShiftNum && (!lower || s->FShiftNum > lower->FShiftNum)) lower = s;
    if (s->FShiftNum > FShiftNum && (!upper || s->FShiftNum < upper->FShiftNum)) upper = s;
  }
  const TDateTime from = lower ? lower->FShiftDate : EncodeDate(2000, 1, 1);
  const TDateTime till = upper ? upper->FShiftDate : Date();
  const double day = std::floor(value.Value());
  if (day < std::floor(from.Value()) || day > std::floor(till.Value()))
    throw Evq7BasicError(
        Format("Logical Shift Date must fit in common shifts sequence (%s - %s)", {DateToStr(from), DateToStr(till)}));
}

void TGlobalShift::SetShiftDate(TDateTime value) {
  if (IsEditedInteractively(this) && IsEditing()) {
    CheckPrivilege(value.Value() != 0 ? kPrivShiftDateSet : kPrivShiftDateClear);
    if (value.Value() != 0) CheckShiftDateFits(value);
    if (value.Value() != FShiftDate.Value() && FOriginalShiftDate.Value() == 0) FOriginalShiftDate = FShiftDate;
  }
  FShiftDate = value;
}

std::string TGlobalShift::GetCaption(bool alternative) {
  auto* group = RefItemOf<TReferentItem>(kCashGroupsRefNo, FMidServer.Value());
  const std::string server = group ? group->GetCaption(alternative) : "ID " + std::to_string(FMidServer.Value());
  return server + "-" + std::to_string(FShiftNum);
}

VQ_BEGIN_CLASS(TGlobalShift)
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(DataWipeDone, &Self::GetShiftFlag, &Self::SetShiftFlag).Index(gsfDataWipeDone).Stored(false);
VQ_PROP(InDataWiping, &Self::GetShiftFlag, &Self::SetShiftFlag).Index(gsfInDataWiping).Stored(false);
VQ_PROP(ShiftChecked, &Self::GetShiftFlag, &Self::SetShiftFlag).Index(gsfShiftChecked).Stored(false);
VQ_PROP(MidServer, &Self::FMidServer, &Self::FMidServer);
VQ_PROP(ShiftNum, &Self::FShiftNum, &Self::FShiftNum);
VQ_PROP(CreateTime, &Self::FCreateTime, &Self::FCreateTime);
VQ_PROP(StartTime, &Self::FStartTime, &Self::FStartTime);
VQ_PROP(CloseTime, &Self::FCloseTime, &Self::FCloseTime);
VQ_PROP(OpenTime, &Self::FOpenTime, &Self::FOpenTime);
VQ_PROP(ShiftDate, &Self::FShiftDate, &Self::SetShiftDate);
VQ_PROP(OriginalShiftDate, &Self::FOriginalShiftDate, &Self::FOriginalShiftDate);
VQ_PROP(ShiftLoadDateTime, &Self::FShiftLoadDateTime, &Self::FShiftLoadDateTime);
VQ_PROP(Closed, &Self::FClosed, &Self::FClosed);
VQ_PROP(Sended, &Self::FSended, &Self::FSended);
VQ_PROP(Opened, &Self::FOpened, &Self::FOpened);
VQ_PROP(iManager, &Self::FiManager, &Self::FiManager);
VQ_PROP(iBasicCurrency, &Self::FiBasicCurrency, &Self::FiBasicCurrency);
VQ_PROP(iNationalCurrency, &Self::FiNationalCurrency, &Self::FiNationalCurrency);
VQ_PROP(iRestaurant, &Self::FiRestaurant, &Self::FiRestaurant);
VQ_END_CLASS

TGlobalShifts::TGlobalShifts() : TReferentCollection(TGlobalShift::StaticClass(), 64, 64) {}

VQ_BEGIN_CLASS(TGlobalShifts)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGlobalShiftStat)
VQ_PROP(Restaurant, &Self::FRestaurant, &Self::FRestaurant);
VQ_PROP(CashServer, &Self::FCashServer, &Self::FCashServer);
VQ_PROP(ShiftNo, &Self::FShiftNo, &Self::FShiftNo);
VQ_PROP(ShiftStats, &Self::FShiftStats, &Self::FShiftStats);
VQ_END_CLASS

TGlobalShiftStats::TGlobalShiftStats() : TReferentCollection(TGlobalShiftStat::StaticClass(), 64, 64) {}

TGlobalShiftStat* TGlobalShiftStats::FindStat(int32_t cashServer, int32_t shiftNo) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* s = static_cast<TGlobalShiftStat*>(GetItem(i));
    if (s->FCashServer.Value() == cashServer && s->FShiftNo == shiftNo) return s;
  }
  return nullptr;
}

void TGlobalShiftStats::MarkShiftStat(int32_t cashServer, int32_t shiftNo, TGlobalShiftStatType state, bool on) {
  if (cashServer == 0 || shiftNo < 1) return;
  TGlobalShiftStat* stat = FindStat(cashServer, shiftNo);
  if (!stat) {
    auto* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, cashServer);
    stat = PostNewItem<TGlobalShiftStat>(this, [&](TGlobalShiftStat* s) {
      s->FCashServer = TLinkToMidServer(cashServer);
      s->FShiftNo = shiftNo;
      if (group) s->FRestaurant = group->FRestaurant;
    });
  }
  if (stat->FShiftStats.Contains(state) == on) return;
  stat->BeginEdit();
  ScopeFail cancel([stat] { stat->Cancel(); });
  if (on)
    stat->FShiftStats.Include(state);
  else
    stat->FShiftStats.Exclude(state);
  stat->Post();
}

VQ_BEGIN_CLASS(TGlobalShiftStats)
VQ_END_CLASS

}  // namespace vq

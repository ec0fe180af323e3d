#include "check/cashmid.h"

#include <cmath>

#include "check/custprops.h"
#include "check/orders.h"
#include "check/visits.h"
#include "core/values/fixedfmt.h"
#include "rtl/sysutils.h"

namespace vq {

// ---- TOrderProps

TOrderProps::TOrderProps(const TOrder* order)
    : FOtherWaiters(std::make_unique<tWaitersList>()),
      FCustomProps(std::make_unique<TCustomProps>()),
      FExtraTables(std::make_unique<TExtraTablesList>()),
      FReturnData(std::make_unique<TReturnOrderData>()) {
  if (!order) return;
  CreatorID = order->iCreator;
  MainWaiterID = order->MainWaiter;
  TableID = order->TableID;
  UOTID = order->UOT;
  COTID = order->GetCOT();
  StationID = order->StationID;
  FOtherWaiters->Assign(order->GetOtherWaiters());
  PromoCode = order->PromoCode;
  CommonForBrigade = order->Brigade != 0;
  DeliveryReadyTime = order->DeliveryReadyTime;
  for (tOrderFlag flag : {ofCalcBySeats, ofCalcVisit, ofDelivery, ofInvisible})
    if (order->HasFlag(flag)) Flags.Include(flag);
  const TVisit* visit = order->GetVisit();
  UVO = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(visit ? visit->GetIdent() : 0)) << 32 |
                             static_cast<uint32_t>(order->GetOrderIdent()));
  RestaurantID = order->RestaurantID;
  TravelTime = order->TravelTime;
  DeliveryTime = order->DeliveryTime;
  ForwarderSendTime = order->ForwarderSendTime;
  ForwarderReturnTime = order->ForwarderReturnTime;
  RealDeliveryTime = order->RealDeliveryTime;
  DeliveryStartTime = order->DeliveryStartTime;
  DeliveryLastProcessTime = order->DeliveryLastProcessTime;
  DeliveryMinCookTime = order->DeliveryMinCookTime;
  ZoneID = order->ZoneID;
  ZoneName = order->ZoneName;
  DeliveryState = order->DeliveryState;
  DeliveryTakeOut = order->DeliveryTakeOut;
  DeliveryAutoChangeState = order->DeliveryAutoChangeState;
  OrderPrefix = order->OrderPrefix;
  FCustomProps->Assign(order->GetCustomProps());
  FExtraTables->Assign(order->GetExtraTables());
}

TOrderProps::~TOrderProps() = default;

// ---- TVisitProps

TVisitProps::TVisitProps(const TVisit* visit)
    : FSeatsClosed(std::make_unique<TLongSet256>()), FGuests(std::make_unique<tGuests>()) {
  if (!visit) return;
  GuestTypeID = visit->GuestType;
  StartGuestCnt = visit->GetStartGuestCnt();
  PersistentComment = visit->VisitExtraInfoToSave.Value();
  NonPersistentComment = visit->VisitOtherExtraInfo.Value();
  FSeatsClosed->Assign(visit->GetSeatsClosed());
  if (visit->GetFinished() == vfReservation) {
    StartTime = visit->StartTime;
    ReservEndTime = visit->GetReservEnd();
  }
  Holder = visit->Holder.Value();
  FGuests->Assign(visit->GetGuests());
}

TVisitProps::~TVisitProps() = default;

int32_t TVisitProps::GetReservMinutes() const {
  constexpr double kMinute = 1.0 / 1440.0;
  const double span = TruncToMinute(TDateTime(ReservEndTime.Value() - StartTime.Value() + 29.0 / 86400.0)).Value();
  const double minutes = std::trunc(span / kMinute + 1e-9 * (span >= 0 ? 1 : -1));
  if (!(minutes >= INT32_MIN && minutes <= INT32_MAX)) throw ERangeError("Range check error");
  return static_cast<int32_t>(minutes);
}

// ---- TVisitOrderProps

TVisitOrderProps::TVisitOrderProps(const TOrder* order)
    : FVisit(new TVisitProps(order ? order->GetVisit() : nullptr)), FOrder(new TOrderProps(order)) {}

TVisitOrderProps::~TVisitOrderProps() = default;

VQ_BEGIN_CLASS(TOrderProps)
VQ_IMPLEMENTS(IOrderProps);
VQ_PROP(CreatorID, &Self::CreatorID, &Self::CreatorID);
VQ_PROP(MainWaiterID, &Self::MainWaiterID, &Self::MainWaiterID);
VQ_PROP(TableID, &Self::TableID, &Self::TableID);
VQ_PROP(UOTID, &Self::UOTID, &Self::UOTID);
VQ_PROP(COTID, &Self::COTID, &Self::COTID);
VQ_PROP(DefaulterID, &Self::DefaulterID, &Self::DefaulterID);
VQ_PROP(StationID, &Self::StationID, &Self::StationID);
VQ_PROP(OtherWaiters, &Self::GetOtherWaiters, nullptr);
VQ_PROP(PromoCode, &Self::PromoCode, &Self::PromoCode);
VQ_PROP(CommonForBrigade, &Self::CommonForBrigade, &Self::CommonForBrigade);
VQ_PROP(DeliveryReadyTime, &Self::DeliveryReadyTime, &Self::DeliveryReadyTime);
VQ_PROP(Flags, &Self::Flags, &Self::Flags);
VQ_PROP(UVO, &Self::UVO, &Self::UVO);
VQ_PROP(RestaurantID, &Self::RestaurantID, &Self::RestaurantID);
VQ_PROP(TravelTime, &Self::TravelTime, &Self::TravelTime);
VQ_PROP(DeliveryTime, &Self::DeliveryTime, &Self::DeliveryTime);
VQ_PROP(ForwarderSendTime, &Self::ForwarderSendTime, &Self::ForwarderSendTime);
VQ_PROP(ForwarderReturnTime, &Self::ForwarderReturnTime, &Self::ForwarderReturnTime);
VQ_PROP(RealDeliveryTime, &Self::RealDeliveryTime, &Self::RealDeliveryTime);
VQ_PROP(DeliveryStartTime, &Self::DeliveryStartTime, &Self::DeliveryStartTime);
VQ_PROP(DeliveryLastProcessTime, &Self::DeliveryLastProcessTime, &Self::DeliveryLastProcessTime);
VQ_PROP(DeliveryMinCookTime, &Self::DeliveryMinCookTime, &Self::DeliveryMinCookTime);
VQ_PROP(ZoneID, &Self::ZoneID, &Self::ZoneID);
VQ_PROP(ZoneName, &Self::ZoneName, &Self::ZoneName);
VQ_PROP(DeliveryState, &Self::DeliveryState, &Self::DeliveryState);
VQ_PROP(DeliveryTakeOut, &Self::DeliveryTakeOut, &Self::DeliveryTakeOut);
VQ_PROP(DeliveryAutoChangeState, &Self::DeliveryAutoChangeState, &Self::DeliveryAutoChangeState);
VQ_PROP(OrderPrefix, &Self::OrderPrefix, &Self::OrderPrefix);
VQ_PROP(GuidString, &Self::GuidString, &Self::GuidString);
VQ_PROP(CustomProps, &Self::GetCustomProps, nullptr);
VQ_PROP(ExtraTables, &Self::GetExtraTables, nullptr);
VQ_PROP(ReturnData, &Self::GetReturnData, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisitProps)
VQ_IMPLEMENTS(IVisitProps);
VQ_PROP(CreatorID, &Self::CreatorID, &Self::CreatorID);
VQ_PROP(GuestTypeID, &Self::GuestTypeID, &Self::GuestTypeID);
VQ_PROP(StartGuestCnt, &Self::StartGuestCnt, &Self::StartGuestCnt);
VQ_PROP(PersistentComment, &Self::PersistentComment, &Self::PersistentComment);
VQ_PROP(NonPersistentComment, &Self::NonPersistentComment, &Self::NonPersistentComment);
VQ_PROP(SeatsClosed, &Self::GetSeatsClosed, nullptr);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(ReservEndTime, &Self::ReservEndTime, &Self::ReservEndTime);
VQ_PROP(Holder, &Self::Holder, &Self::Holder);
VQ_PROP(Guests, &Self::GetGuests, nullptr);
VQ_PROP(GuidString, &Self::GuidString, &Self::GuidString);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisitOrderProps)
VQ_IMPLEMENTS(IVisitOrderProps);
VQ_PROP(Visit, &Self::GetVisitObject, nullptr);
VQ_PROP(Order, &Self::GetOrderObject, nullptr);
VQ_END_CLASS

}  // namespace vq

#include "check/ordbtn.h"

#include "check/dishkinds.h"
#include "check/orders.h"
#include "check/tasksett.h"
#include "check/visits.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/enumcaptions.h"
#include "domain/money/currencies.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

// ---- kitchen control

std::string TOrderControlBtnLine::GetAuthor() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iAuthor); }
std::string TOrderControlBtnLine::GetStation() const { return GetItemDisplayNameByRefNo(kStationsRefNo, iStation); }
std::string TOrderControlBtnLine::GetKurs() const { return GetItemDisplayNameByRefNo(kKursesRefNo, iKurs); }

std::string TOrderControlBtnLine::GetTable() const {
  return iTable == 0 ? Translate("Quick check") : GetItemDisplayNameByRefNo(kTablesRefNo, iTable);
}

std::string TOrderControlBtnLine::GetKDSStateName() const { return GetEnumCaption(TypeInfo_TKDSDishState(), KDSState); }

std::string TOrderControlBtnLine::GetOrderName() const {
  TOrder* order = TOrder::FindOrder(OrdID, 0);
  return order ? order->GetOrderName() : GetTable();
}

// ---- menu items

TMenuItemBtnLine::TMenuItemBtnLine(TVQ7MenuItem* menuItem) : FMenuItem(menuItem) {
  Sifr = menuItem ? menuItem->GetIdent() : 0;
}

int32_t TMenuItemBtnLine::GetRefColNum() const { return kMenuItemsRefNo; }

int32_t TMenuItemBtnLine::GetQntDecDigits() const { return FMenuItem ? FMenuItem->GetQntDecDigits() : 0; }

// ---- coupons

std::string TCouponBtnLine::GetDiscName() const { return Coupon ? Coupon->GetName() : std::string(); }
std::string TCouponBtnLine::GetCouponName() const { return Coupon ? Coupon->CouponName : std::string(); }
TMoney TCouponBtnLine::GetMaxDiscount() const { return Coupon ? Coupon->MaxDiscount : TMoney(0); }
int32_t TCouponBtnLine::GetInitCount() const { return Coupon ? Coupon->InitCount : 0; }
int32_t TCouponBtnLine::GetMaxCount() const { return Coupon ? Coupon->MaxCount : 0; }
int32_t TCouponBtnLine::GetAddedCount() const { return Coupon ? Coupon->AddedCount : 0; }
int32_t TCouponBtnLine::GetRest() const { return Coupon ? Coupon->GetCurrentAddLimit() : 0; }
tCouponType TCouponBtnLine::GetCouponType() const { return Coupon ? Coupon->CouponType : ctUnknown; }
std::string TCouponBtnLine::GetComment() const { return Coupon ? Coupon->Comment : std::string(); }

std::string TCouponBtnLine::GetCouponValue() const { return Coupon ? FloatToStrFixed(Coupon->Value, 8, 2) : ""; }

// ---- visits

TVisitLine::TVisitLine() : FOrders(std::make_unique<TCheckItemList>()) { RegisterSubList(FOrders.get()); }

TVisitLine::~TVisitLine() {
  for (int32_t i = FOrders->Count() - 1; i >= 0; --i)
    if (TDrawItem* item = FOrders->Items(i); ObjectAs<TOrder>(item)) FOrders->Extract(item);
}

// ---- tariffs

TTariffBtnLine::TTariffBtnLine() = default;
TTariffBtnLine::~TTariffBtnLine() = default;

int32_t TTariffBtnLine::GetRefColNum() const { return kTablesRefNo; }

void TTariffBtnLine::SetSetter(std::unique_ptr<TTaskSetterItem> setter) { FSetter = std::move(setter); }

TOrder* TTariffBtnLine::Order() const { return FSetter ? TOrder::FindOrder(FSetter->GetOrderKey(), 0) : nullptr; }

int64_t TTariffBtnLine::GetOrdID() const { return FSetter ? FSetter->GetOrderKey() : 0; }
int32_t TTariffBtnLine::GetTarifDetailID() const { return FSetter ? FSetter->TarifDetailID : 0; }

std::string TTariffBtnLine::GetTarifDetail() const {
  return FSetter ? GetItemDisplayNameByRefNo(kTariffDetailsRefNo, FSetter->TarifDetailID) : std::string();
}

std::string TTariffBtnLine::GetTarifName() const {
  if (!FSetter || FSetter->ItemType != tsikTariff) return {};
  TVQ7MenuItem* tariff = FSetter->GetTariffMenuItem();
  return tariff ? GetItemDisplayNameByRefNo(kMenuItemsRefNo, tariff->GetIdent()) : std::string();
}

std::string TTariffBtnLine::GetDuration() const {
  return FSetter && FSetter->Duration.Value() != 0 ? FormatTariffTime(FSetter->Duration) : std::string();
}

std::string TTariffBtnLine::GetTimeLimit() const {
  if (!FSetter) return {};
  const TDateTime limit = RoundToMinute(FSetter->TimeLimit);
  return limit.Value() != 0 ? FormatTariffTime(limit) : std::string();
}

TMoney TTariffBtnLine::GetMoneyLimit() const { return FSetter ? FSetter->MoneyLimit : TMoney(0); }
TMoney TTariffBtnLine::GetSum() const { return FSetter ? FSetter->Sum : TMoney(0); }
TMoney TTariffBtnLine::GetOrderSum() const { return FSetter ? FSetter->OrderSum : TMoney(0); }

std::string TTariffBtnLine::GetLimitInfo() const {
  TOrder* order = Order();
  if (!order) return {};
  if (GetMoneyLimit().Value() > 0) {
    TCurrency* currency = order->GetCurrency();
    const TMoneyRoundRule rule = currency ? currency->FRoundRule : rr1Cent;
    return MoneyToStr(GetSum().Value(), false, rule) + "/" + MoneyToStr(GetMoneyLimit().Value(), false, rule);
  }
  const std::string limit = GetTimeLimit();
  if (limit.empty()) return {};
  const std::string duration = GetDuration();
  return (duration.empty() ? FormatTariffTime(TDateTime(0)) : duration) + "/" + limit;
}

std::string TTariffBtnLine::GetOrderName() const {
  TOrder* order = Order();
  return order ? order->GetOrderName() : std::string();
}

TMoney TTariffBtnLine::GetPrice() const {
  const int32_t detail = GetTarifDetailID();
  TReferentCollection* coll = detail != 0 ? CollectionByRefNo(kTariffDetailsRefNo) : nullptr;
  auto* item = coll ? ObjectAs<TTariffDetail>(coll->FindItem(detail)) : nullptr;
  return item ? item->FPrice : TMoney(0);
}

bool TTariffBtnLine::GetTurnedOn() const {
  return FSetter && FSetter->Flags.Contains(tifTurnedOn) && !GetComeToEnd() && !GetExceeded() && !GetPaused();
}

bool TTariffBtnLine::GetTurnedOff() const {
  return FSetter && !FSetter->Flags.Contains(tifTurnedOn) && !GetComeToEnd();
}

bool TTariffBtnLine::GetLocked() const {
  TOrder* order = Order();
  return order && order->HasFlag(ofLock);
}

bool TTariffBtnLine::GetBillExists() const {
  TOrder* order = Order();
  return order && order->HasFlag(ofBillExists);
}

bool TTariffBtnLine::GetUnclosedReceipts() const {
  TOrder* order = Order();
  return order && order->HasFlag(ofUnclosedReceipts);
}

bool TTariffBtnLine::GetComeToEnd() const {
  return FSetter && FSetter->IsTurnedOn() && FSetter->IsExpired(true, ProgramNow());
}

bool TTariffBtnLine::GetExceeded() const { return FSetter && FSetter->IsRunningOut(); }
bool TTariffBtnLine::GetFrozen() const { return FSetter && FSetter->HasFlag(tifFrozen); }
bool TTariffBtnLine::GetPaused() const { return FSetter && FSetter->HasFlag(tifPaused); }

std::string TTariffBtnLine::GetGuestHolder() const {
  TOrder* order = Order();
  return order ? order->GetGuestHolder() : std::string();
}

std::string TTariffBtnLine::GetGuestCardCode() const {
  TOrder* order = Order();
  return order ? order->GetGuestCardCode() : std::string();
}

std::string TTariffBtnLine::GetVisitExtraInfoToSave() const {
  TOrder* order = Order();
  return order && order->GetVisit() ? order->GetVisit()->VisitExtraInfoToSave.Value() : std::string();
}

std::string TTariffBtnLine::GetVisitOtherExtraInfo() const {
  TOrder* order = Order();
  return order && order->GetVisit() ? order->GetVisit()->VisitOtherExtraInfo.Value() : std::string();
}

VQ_BEGIN_CLASS(TOrderControlBtnLine)
VQ_PROP(UNI, &Self::GetPlainUNI, &Self::SetPlainUNI);
VQ_PROP(OrdID, &Self::OrdID, &Self::OrdID);
VQ_PROP(iAuthor, &TCheckItem::iAuthor, &TCheckItem::iAuthor);
VQ_PROP(iStation, &Self::iStation, &Self::iStation);
VQ_PROP(iKurs, &Self::iKurs, &Self::iKurs);
VQ_PROP(iTable, &Self::iTable, &Self::iTable);
VQ_PROP(KDSState, &Self::KDSState, &Self::KDSState);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(EndTime, &Self::EndTime, &Self::EndTime);
VQ_PROP(CookMin, &Self::CookMin, &Self::CookMin);
VQ_PROP(NominalTime, &Self::NominalTime, &Self::NominalTime);
VQ_PROP(Author, &Self::GetAuthor, nullptr);
VQ_PROP(Station, &Self::GetStation, nullptr);
VQ_PROP(Kurs, &Self::GetKurs, nullptr);
VQ_PROP(Table, &Self::GetTable, nullptr);
VQ_PROP(KDSStateName, &Self::GetKDSStateName, nullptr);
VQ_PROP(OrderName, &Self::GetOrderName, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TInventoryLine)
VQ_PROP(BarCode, &Self::BarCode, &Self::BarCode);
VQ_PROP(Name, &Self::Name, &Self::Name);
VQ_PROP(UnitName, &Self::UnitName, &Self::UnitName);
VQ_PROP(Quantity, &Self::Quantity, &Self::Quantity);
VQ_PROP(AltUnitName, &Self::AltUnitName, &Self::AltUnitName);
VQ_PROP(AltQuantity, &Self::AltQuantity, &Self::AltQuantity);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPayBtnLine)
VQ_PROP(CurrName, &Self::CurrName, &Self::CurrName);
VQ_PROP(ExtraInfo, &Self::ExtraInfo, &Self::ExtraInfo);
VQ_PROP(Amount, &Self::Amount, &Self::Amount);
VQ_PROP(MaxAmount, &Self::MaxAmount, &Self::MaxAmount);
VQ_PROP(FullyPaid, &Self::GetFullyPaid, &Self::SetFullyPaid);
VQ_PROP(ExtraInfoNeeded, &Self::GetExtraInfoNeeded, &Self::SetExtraInfoNeeded);
VQ_PROP(NotFullyPaid, &Self::GetNotFullyPaid, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMenuItemBtnLine)
VQ_PROP(Ident, &Self::GetIdent, nullptr);
VQ_PROP(QntDecDigits, &Self::GetQntDecDigits, nullptr);
VQ_PROP(DishRestStr, &Self::GetDishRestStr, nullptr);
VQ_PROP(Price, &Self::Price, &Self::Price);
VQ_PROP(IsPurchase, &Self::IsPurchase, &Self::IsPurchase);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCouponBtnLine)
VQ_PROP(DiscName, &Self::GetDiscName, nullptr);
VQ_PROP(CouponName, &Self::GetCouponName, nullptr);
VQ_PROP(MaxDiscount, &Self::GetMaxDiscount, nullptr);
VQ_PROP(InitCount, &Self::GetInitCount, nullptr);
VQ_PROP(MaxCount, &Self::GetMaxCount, nullptr);
VQ_PROP(AddedCount, &Self::GetAddedCount, nullptr);
VQ_PROP(Rest, &Self::GetRest, nullptr);
VQ_PROP(CouponValue, &Self::GetCouponValue, nullptr);
VQ_PROP(CouponType, &Self::GetCouponType, nullptr);
VQ_PROP(Comment, &Self::GetComment, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisitLine)
VQ_PROP(VisitName, &Self::VisitName, &Self::VisitName);
VQ_PROP(Creator, &Self::Creator, &Self::Creator);
VQ_PROP(GuestType, &Self::GuestType, &Self::GuestType);
VQ_PROP(GuestCnt, &Self::GuestCnt, &Self::GuestCnt);
VQ_PROP(MaxCreditSum, &Self::MaxCreditSum, &Self::MaxCreditSum);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(QuitTime, &Self::QuitTime, &Self::QuitTime);
VQ_PROP(Finished, &Self::Finished, &Self::Finished);
VQ_PROP(Paid, &Self::Paid, &Self::Paid);
VQ_PROP(Reservation, &Self::Reservation, &Self::Reservation);
VQ_PROP(ExtraInfo, &Self::ExtraInfo, &Self::ExtraInfo);
VQ_PROP(OtherInfo, &Self::OtherInfo, &Self::OtherInfo);
VQ_PROP(Mnemonics, &Self::Mnemonics, &Self::Mnemonics);
VQ_PROP(CardCodes, &Self::CardCodes, &Self::CardCodes);
VQ_PROP(Orders, &Self::GetOrders, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTariffBtnLine)
VQ_PROP(OrdID, &Self::GetOrdID, nullptr);
VQ_PROP(iTarifDetail, &Self::GetTarifDetailID, nullptr);
VQ_PROP(TarifDetail, &Self::GetTarifDetail, nullptr);
VQ_PROP(TarifName, &Self::GetTarifName, nullptr);
VQ_PROP(Duration, &Self::GetDuration, nullptr);
VQ_PROP(TimeLimit, &Self::GetTimeLimit, nullptr);
VQ_PROP(MoneyLimit, &Self::GetMoneyLimit, nullptr);
VQ_PROP(LimitInfo, &Self::GetLimitInfo, nullptr);
VQ_PROP(Sum, &Self::GetSum, nullptr);
VQ_PROP(OrderSum, &Self::GetOrderSum, nullptr);
VQ_PROP(OrderName, &Self::GetOrderName, nullptr);
VQ_PROP(Price, &Self::GetPrice, nullptr);
VQ_PROP(TurnedOn, &Self::GetTurnedOn, nullptr);
VQ_PROP(TurnedOff, &Self::GetTurnedOff, nullptr);
VQ_PROP(Locked, &Self::GetLocked, nullptr);
VQ_PROP(BillExists, &Self::GetBillExists, nullptr);
VQ_PROP(UnclosedReceipts, &Self::GetUnclosedReceipts, nullptr);
VQ_PROP(ComeToEnd, &Self::GetComeToEnd, nullptr);
VQ_PROP(Exceeded, &Self::GetExceeded, nullptr);
VQ_PROP(Frozen, &Self::GetFrozen, nullptr);
VQ_PROP(Paused, &Self::GetPaused, nullptr);
VQ_PROP(GuestHolder, &Self::GetGuestHolder, nullptr);
VQ_PROP(GuestCardCode, &Self::GetGuestCardCode, nullptr);
VQ_PROP(VisitExtraInfoToSave, &Self::GetVisitExtraInfoToSave, nullptr);
VQ_PROP(VisitOtherExtraInfo, &Self::GetVisitOtherExtraInfo, nullptr);
VQ_END_CLASS

}  // namespace vq

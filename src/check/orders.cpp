#include "check/orders.h"

#include "check/checkerrors.h"
#include "check/custprops.h"
#include "check/ordersessions.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "core/values/longset.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/staff/employees.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The item of a registered collection, waiting for the collection's load;
// null for ident 0, an unregistered collection or a missing item.
TReferentItem* FindOrderRefItem(int32_t refNo, int32_t ident) {
  if (ident == 0 || !CollectionByRefNo(refNo)) return nullptr;
  TReferentCollection* coll = GetCollectionByRefNo(refNo, true, false);
  return coll ? FindItem(coll, ident, false) : nullptr;
}

TOrder*& CurrentOrder() {
  static TOrder* order = nullptr;
  return order;
}

constexpr int32_t kDefaulterRefNo = kDefaulterTypesRefNo;

}  // namespace

// ---- value lists

void TOrdIntValuesList::LoadFromString(std::string_view bytes) {
  if (bytes == std::string_view("\0\0\0\0", 4)) {
    TIntValuesList::LoadFromString({});
    return;
  }
  TIntValuesList::LoadFromString(bytes);
}

TReferentItem* tWaitersList::GetWaiter(int32_t index) const {
  return FindOrderRefItem(kEmployeesRefNo, GetValue(0, index));
}

void TReturnOrderData::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TReturnOrderData>(source)) {
    NetStringToObject(*this, ObjectToNetString(other));
    return;
  }
  TPersistent::Assign(source);
}

// ---- TOrder

TOrder::TOrder()
    : FOtherWaiters(std::make_unique<tWaitersList>()),
      FExtraTables(std::make_unique<TExtraTablesList>()),
      FReturnData(std::make_unique<TReturnOrderData>()),
      FCustomProps(std::make_unique<TCustomProps>()) {}

TOrder::~TOrder() { FreeSessions(); }

std::string TOrder::GetCustomPropsString() const {
  return FCustomProps->GetCount() == 0 ? std::string() : FCustomProps->SaveToString();
}

void TOrder::SetCustomPropsString(const std::string& value) { FCustomProps->LoadFromString(value); }

void TOrder::BeforeDestruction() {
  FreeSessions();
  TCheckItem::BeforeDestruction();
}

TSortCollection* TOrder::GetOwnerCollection() const { return FVisit ? FVisit->GetVisitOrders() : nullptr; }

void TOrder::SetIdent(int32_t value) {
  if (value > kMaxOrderIdent) ProcessErrorDescr(eIllegalOrderIdent, {value});
  TCheckItem::SetIdent(value);
}

int64_t TOrder::GetFullIdent() const {
  const uint64_t visit = FVisit ? uint32_t(FVisit->GetIdent()) : 0;
  return int64_t((visit << 32) | uint32_t(Ident));
}

void TOrder::SetSessions(TOrderSessions* sessions) {
  if (sessions == FSessions.get()) return;
  FreeSessions();
  FSessions.reset(sessions);
}

void TOrder::FreeSessions() {
  if (!FSessions) return;
  FSessions->Clear();
  FSessions.reset();
}

void TOrder::ForgetSessions() { (void)FSessions.release(); }

bool TOrder::GetFlag(int32_t index) const {
  return index >= 0 && index <= 31 && (FFlags.Bits() & (uint32_t{1} << index)) != 0;
}

void TOrder::SetFlags(TOrderFlags value) {
  // Flags of a stored visit change only through its sessions, unless the
  // visit is being edited or read.
  bool own = !FVisit;
  if (FVisit) {
    TReferentCollection* coll = FVisit->GetCollection();
    own = FVisit->HasFlag(TReferentItem::rfEditing) || FVisit->HasFlag(TReferentItem::rfLoading) || !coll ||
          !coll->IsLoaded();
  }
  if (own) FFlags = value;
  if (FSessions) FSessions->OrderFlags = value;
}

bool TOrder::GetDessert() const { return DessertDateTime.Value() != 0 && Now().Value() >= DessertDateTime.Value(); }

bool TOrder::GetCalcBySeats() const { return FSessions ? FSessions->GetBySeats() : HasFlag(ofCalcBySeats); }

void TOrder::SetCalcBySeats(bool value) {
  if (FSessions && !(FVisit && FVisit->HasFlag(TReferentItem::rfLoading))) FSessions->SetBySeats(value);
  if (value)
    FFlags.Include(ofCalcBySeats);
  else
    FFlags.Exclude(ofCalcBySeats);
}

int32_t TOrder::GetCOT() const {
  const int32_t cot = FSessions ? FSessions->COT : FCOT;
  return cot == 0 ? kDefaultCOT : cot;
}

int32_t TOrder::GetDefaulter() const { return FSessions ? FSessions->Defaulter : FDefaulter; }

TDateTime TOrder::GetStartService() const { return FSessions ? FSessions->StartService : FStartService; }

std::string TOrder::GetTableName() const {
  if (TableID == 0) {
    if (HasFlag(ofQuickCheck)) return FTableName;
    if (HasFlag(ofCalcVisit)) return Translate("Visit");
    return {};
  }
  std::string name;
  try {
    TReferentItem* table = GetTableItem();
    if (!table) throw EAssertionFailed("", "Check", __LINE__);
    name = table->GetCaption(false);
    if (FVisit && FVisit->GetFinished() == vfReservation && FVisit->ReservID > 0) name = Translate("RSRV") + " " + name;
  } catch (const std::exception&) {
    name = "*ERR*";
  }
  if (NumOnTable > 0) name += "." + IntToStr(NumOnTable);
  return name;
}

std::string TOrder::GetTableNum() const {
  if (TableID == 0) return {};
  TReferentItem* table = GetTableItem();
  return table ? table->GetItemName() : std::string();
}

std::string TOrder::GetOrderName() const {
  const std::string visitName = FVisit ? FVisit->GetVisitName() : std::string("0");
  std::string name;
  if (HasFlag(ofDelivery)) {
    name = FOrderName.empty() ? OrderPrefix + IntToStr(SeqNumber) : FOrderName;
  } else if (HasFlag(ofQuickCheck)) {
    name = GetTableName();
  } else if (FinishedService) {
    name = Format("%s/%d", {visitName, GetOrderNumber()});
  } else if (HasFlag(ofCalcVisit)) {
    name = Translate("Visit") + " " + visitName;
  } else {
    name = GetTableName();
  }
  if (name.empty()) name = Format("%s/%d", {visitName, GetOrderNumber()});
  return name;
}

std::string TOrder::GetOrderImageName() const {
  return Format("%s_%d.bmp", {FVisit ? FVisit->GetVisitName() : std::string("0"), GetOrderNumber()});
}

TMoney TOrder::GetUnpaidSum() const { return TMoney(CheckedSub(ToPaySum.Value(), PaidSum.Value())); }

int64_t TOrder::GetDuration() const {
  const TDateTime start = GetStartService();
  if (start.Value() == 0 || EndService.Value() == 0) return 0;
  // Whole seconds, cut at the millisecond so that binary fractions of a
  // second do not lose one.
  const int64_t msecs = DateTimeToMSecs(EndService) - DateTimeToMSecs(start);
  return msecs / 1000;
}

TDateTime TOrder::GetOpenTimeDuration() const {
  if (OpenTime.Value() == 0) return TDateTime(0);
  const TDateTime end = FinishedService && EndService.Value() != 0 ? EndService : Now();
  return TDateTime(end - OpenTime);
}

TBanquetState TOrder::GetBanquetState() const {
  if (!FVisit || FVisit->GetFinished() != vfReservation) return bsNoBanquet;
  const double tomorrow = Date().Value() + 1;
  if (FVisit->StartTime.Value() > tomorrow) return bsFutureBanquet;
  if (FVisit->StartTime.Value() < tomorrow && !HasFlag(ofUnprintedExists)) return bsActiveBanquet;
  return bsTodayBanquet;
}

int32_t TOrder::GetTableCode() const { return GetItemCodeByRefNo(kTablesRefNo, TableID); }
std::string TOrder::GetOrderType() const { return GetItemDisplayNameByRefNo(kChangeableOrderTypesRefNo, GetCOT()); }
int32_t TOrder::GetOrderTypeCode() const { return GetItemCodeByRefNo(kChangeableOrderTypesRefNo, GetCOT()); }
std::string TOrder::GetOrderCategory() const { return GetItemDisplayNameByRefNo(kUnchangeableOrderTypesRefNo, UOT); }
int32_t TOrder::GetOrderCategoryCode() const { return GetItemCodeByRefNo(kUnchangeableOrderTypesRefNo, UOT); }
std::string TOrder::GetCreatorName() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iCreator); }
int32_t TOrder::GetCreatorCode() const { return GetItemCodeByRefNo(kEmployeesRefNo, iCreator); }
std::string TOrder::GetMainWaiterName() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, MainWaiter); }
int32_t TOrder::GetMainWaiterCode() const { return GetItemCodeByRefNo(kEmployeesRefNo, MainWaiter); }
std::string TOrder::GetLastUser() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iLastUser); }
std::string TOrder::GetDefaulterName() const { return GetItemDisplayNameByRefNo(kDefaulterRefNo, GetDefaulter()); }

std::string TOrder::GetGuestType() const { return FVisit ? FVisit->GetGuestTypeName() : std::string("Guest type"); }

std::string TOrder::GetVisitExtraInfo() const {
  return FVisit ? FVisit->VisitExtraInfoToSave.Value() : std::string("VisitExtraInfo");
}

std::string TOrder::GetVisitOtherInfo() const {
  return FVisit ? FVisit->VisitOtherExtraInfo.Value() : std::string("VisitOtherInfo");
}

std::string TOrder::GetGuestCardCode() const {
  const TGuest* guest = FVisit ? FVisit->GetGuests()->GetGuest(0) : nullptr;
  return guest ? guest->CardCode : std::string();
}

int32_t TOrder::GetGuestIntfId() const {
  const TGuest* guest = FVisit ? FVisit->GetGuests()->GetGuest(0) : nullptr;
  return guest ? guest->IntfID : 0;
}

std::string TOrder::GetGuestHolder() const {
  if (!FVisit) return {};
  if (!FVisit->Holder.Value().empty()) return FVisit->Holder.Value();
  const TGuest* guest = FVisit->GetGuests()->GetGuest(0);
  return guest ? guest->Holder : std::string();
}

int32_t TOrder::GetGuestsCount() const { return FVisit ? FVisit->GetStartGuestCnt() : 0; }

TCurrency* TOrder::GetCurrency() const {
  return ObjectAs<TCurrency>(FindOrderRefItem(kCurrenciesRefNo, iBasicCurrency));
}

TCurrency* TOrder::GetNationalCurrency() const {
  return ObjectAs<TCurrency>(FindOrderRefItem(kCurrenciesRefNo, iNationalCurrency));
}

TReferentItem* TOrder::GetTableItem() const { return FindOrderRefItem(kTablesRefNo, TableID); }

int32_t TOrder::GetDepartCode() const {
  int32_t code = 0;
  if (auto* type = ObjectAs<TChangeableOrderType>(FindOrderRefItem(kChangeableOrderTypesRefNo, GetCOT())))
    code = std::max(code, type->FDepartCode);
  if (auto* category = ObjectAs<TUnchangeableOrderType>(FindOrderRefItem(kUnchangeableOrderTypesRefNo, UOT)))
    code = std::max(code, category->FDepartCode);
  if (auto* table = ObjectAs<Tvq7Table>(GetTableItem()))
    if (auto* group = ObjectAs<TTableGroup>(FindOrderRefItem(kTableGroupsRefNo, table->FTableGroup.Value())))
      code = std::max(code, group->FDepartCode);
  return code;
}

bool TOrder::IsSeatClosed(int32_t seat) const {
  if (seat < 0 || seat >= 256) return false;
  if (FVisit && FVisit->GetSeatsClosed()->Contains(seat)) return true;
  return FSessions && FSessions->GetSeatsClosed()->Contains(seat);
}

bool TOrder::IsReservationActive() const {
  return FVisit && FVisit->ReservState == rsReserv && Now().Value() <= FVisit->GetReservEnd().Value();
}

std::string TOrder::GetOtherWaitersString() const { return FOtherWaiters->SaveToString(); }

void TOrder::SetOtherWaitersString(const std::string& value) {
  if (value != FOtherWaiters->SaveToString()) FOtherWaiters->LoadFromString(value);
}

std::string TOrder::GetExtraTablesString() const { return FExtraTables->SaveToString(); }

void TOrder::SetExtraTablesString(const std::string& value) {
  if (value != FExtraTables->SaveToString()) FExtraTables->LoadFromString(value);
}

TOrder* TOrder::FindOrder(int64_t, int32_t) { return CurrentOrder(); }

void TOrder::SetCurrentOrder(TOrder* order) { CurrentOrder() = order; }

VQ_BEGIN_CLASS(TOrdIntValuesList)
VQ_END_CLASS

VQ_BEGIN_CLASS(tWaitersList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TExtraTablesList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReturnOrderData)
VQ_PROP(ReturnVisit, &Self::ReturnVisit, &Self::ReturnVisit);
VQ_PROP(ReturnOrderIdent, &Self::ReturnOrderIdent, &Self::ReturnOrderIdent);
VQ_PROP(ReturnCheckUNI, &Self::ReturnCheckUNI, &Self::ReturnCheckUNI);
VQ_PROP(ReturnGlobalFiscalID, &Self::ReturnGlobalFiscalID, &Self::ReturnGlobalFiscalID);
VQ_PROP(ReturnMidserver, &Self::ReturnMidserver, &Self::ReturnMidserver);
VQ_PROP(ReturnStationID, &Self::ReturnStationID, &Self::ReturnStationID);
VQ_PROP(ReturnCheckNum, &Self::ReturnCheckNum, &Self::ReturnCheckNum);
VQ_PROP(ReturnCheckDateTime, &Self::ReturnCheckDateTime, &Self::ReturnCheckDateTime);
VQ_PROP(ReturnExtFiscID, &Self::ReturnExtFiscID, &Self::ReturnExtFiscID);
VQ_PROP(ReturnPrintNumber, &Self::ReturnPrintNumber, &Self::ReturnPrintNumber);
VQ_PROP(ReturnFiscDocNumber, &Self::ReturnFiscDocNumber, &Self::ReturnFiscDocNumber);
VQ_PROP(ReturnReasonID, &Self::ReturnReasonID, &Self::ReturnReasonID);
VQ_PROP(ReturnOrderXML, &Self::ReturnOrderXML, &Self::ReturnOrderXML);
VQ_PROP(ReturnGuidString, &Self::ReturnGuidString, &Self::ReturnGuidString);
VQ_END_CLASS

#define VQ_ORDER_FLAG(Name, Flag) VQ_PROP(Name, &Self::GetFlag, nullptr).Index(Flag)

VQ_BEGIN_CLASS(TOrder)
VQ_ORDER_FLAG(PartClosed, ofPartClosed);
VQ_ORDER_FLAG(IsEmpty, ofEmpty);
VQ_ORDER_FLAG(Locked, ofLock);
VQ_ORDER_FLAG(Unprinted, ofUnprintedExists);
VQ_ORDER_FLAG(Tariff, ofTariff);
VQ_PROP(Paid, &Self::GetPaid, nullptr);
VQ_ORDER_FLAG(PaidNoEmpty, ofPaid);
VQ_ORDER_FLAG(UnclosedPrepays, ofUnclosedPrepays);
VQ_ORDER_FLAG(IsCalcVisit, ofCalcVisit);
VQ_ORDER_FLAG(IsQuickCheck, ofQuickCheck);
VQ_ORDER_FLAG(BillExists, ofBillExists);
VQ_ORDER_FLAG(UnsavedExists, ofUnsavedExists);
VQ_ORDER_FLAG(WeightNeeded, ofWeightNeeded);
VQ_ORDER_FLAG(KDSReadyExists, ofKDSReadyExists);
VQ_ORDER_FLAG(UnclosedReceipts, ofUnclosedReceipts);
VQ_ORDER_FLAG(ExistsClosedSeats, ofExistsClosedSeats);
VQ_ORDER_FLAG(UnprintedPrepays, ofUnprintedPrepays);
VQ_PROP(Dessert, &Self::GetDessert, nullptr);
VQ_ORDER_FLAG(DosingExists, ofDosing);
VQ_ORDER_FLAG(TerminalAuth, ofTerminalAuth);
VQ_ORDER_FLAG(ReturnExists, ofPurchaseExists);
VQ_ORDER_FLAG(IsDelivery, ofDelivery);
VQ_ORDER_FLAG(DraftExists, ofDraftExists);
VQ_ORDER_FLAG(Inverted, ofInverted);
VQ_PROP(CanClose, &Self::GetCanClose, nullptr);
VQ_PROP(CalcBySeats, &Self::GetCalcBySeats, &Self::SetCalcBySeats).Stored(false);
VQ_PROP(TableNum, &Self::GetTableNum, nullptr);
VQ_PROP(TableName, &Self::GetTableName, &Self::SetTableName);
VQ_PROP(OrderName, &Self::GetOrderName, &Self::SetOrderName);
VQ_PROP(MainWaiterName, &Self::GetMainWaiterName, nullptr);
VQ_PROP(TableCode, &Self::GetTableCode, nullptr);
VQ_PROP(OrderType, &Self::GetOrderType, nullptr);
VQ_PROP(OrderTypeCode, &Self::GetOrderTypeCode, nullptr);
VQ_PROP(OrderCategory, &Self::GetOrderCategory, nullptr);
VQ_PROP(OrderCategoryCode, &Self::GetOrderCategoryCode, nullptr);
VQ_PROP(CreatorName, &Self::GetCreatorName, nullptr);
VQ_PROP(CreatorCode, &Self::GetCreatorCode, nullptr);
VQ_PROP(MainWaiterCode, &Self::GetMainWaiterCode, nullptr);
VQ_PROP(GuestType, &Self::GetGuestType, nullptr);
VQ_PROP(DefaulterName, &Self::GetDefaulterName, nullptr);
VQ_PROP(LastUser, &Self::GetLastUser, nullptr);
VQ_PROP(UnPaid, &Self::GetUnPaid, nullptr);
VQ_PROP(VisitExtraInfo, &Self::GetVisitExtraInfo, nullptr);
VQ_PROP(VisitOtherInfo, &Self::GetVisitOtherInfo, nullptr);
VQ_PROP(GuestCardCode, &Self::GetGuestCardCode, nullptr);
VQ_PROP(GuestIntfId, &Self::GetGuestIntfId, nullptr);
VQ_PROP(GuestHolder, &Self::GetGuestHolder, nullptr);
VQ_PROP(GuestsCount, &Self::GetGuestsCount, nullptr);
VQ_PROP(Flags, &Self::GetFlags, &Self::SetFlags);
VQ_PROP(LastService, &Self::LastService, &Self::LastService);
VQ_PROP(UVN, &Self::GetUVN, nullptr);
VQ_PROP(NumOnTable, &Self::NumOnTable, &Self::NumOnTable);
VQ_PROP(OpenTime, &Self::OpenTime, &Self::OpenTime);
VQ_PROP(TableID, &Self::TableID, &Self::TableID);
VQ_PROP(COT, &Self::GetCOT, &Self::SetCOT);
VQ_PROP(UOT, &Self::UOT, &Self::UOT);
VQ_PROP(MainWaiter, &Self::MainWaiter, &Self::MainWaiter);
VQ_PROP(Brigade, &Self::Brigade, &Self::Brigade);
VQ_PROP(iBasicCurrency, &Self::iBasicCurrency, &Self::iBasicCurrency);
VQ_PROP(iNationalCurrency, &Self::iNationalCurrency, &Self::iNationalCurrency);
VQ_PROP(Defaulter, &Self::GetDefaulter, &Self::SetDefaulter);
VQ_PROP(StartService, &Self::GetStartService, &Self::SetStartService);
VQ_PROP(EndService, &Self::EndService, &Self::EndService);
VQ_PROP(FinishedService, &Self::FinishedService, &Self::FinishedService);
VQ_PROP(Duration, &Self::GetDuration, &Self::SetDuration);
VQ_PROP(OpenTimeDuration, &Self::GetOpenTimeDuration, nullptr);
VQ_PROP(PriceListSum, &Self::PriceListSum, &Self::PriceListSum);
VQ_PROP(ToPaySum, &Self::ToPaySum, &Self::ToPaySum);
VQ_PROP(PaidSum, &Self::PaidSum, &Self::PaidSum);
VQ_PROP(UnpaidSum, &Self::GetUnpaidSum, nullptr);
VQ_PROP(UnClosedPriceSum, &Self::UnClosedPriceSum, &Self::UnClosedPriceSum);
VQ_PROP(UnClosedPrepaySum, &Self::UnClosedPrepaySum, &Self::UnClosedPrepaySum);
VQ_PROP(DiscountSum, &Self::DiscountSum, &Self::DiscountSum);
VQ_PROP(TotalDishPieces, &Self::TotalDishPieces, &Self::TotalDishPieces);
VQ_PROP(PromisedSum, &Self::PromisedSum, &Self::PromisedSum);
VQ_PROP(iCommonShift, &Self::iCommonShift, &Self::iCommonShift);
VQ_PROP(OtherWaitersString, &Self::GetOtherWaitersString, &Self::SetOtherWaitersString);
VQ_PROP(ExtraTablesString, &Self::GetExtraTablesString, &Self::SetExtraTablesString);
VQ_PROP(CustomPropsString, &Self::GetCustomPropsString, &Self::SetCustomPropsString);
VQ_PROP(LockedByStation, &Self::LockedByStation, &Self::LockedByStation);
VQ_PROP(LockedByWaiter, &Self::LockedByWaiter, &Self::LockedByWaiter);
VQ_PROP(iLastUser, &Self::iLastUser, &Self::iLastUser);
VQ_PROP(InvoiceUNI, &Self::InvoiceUNI, &Self::InvoiceUNI);
VQ_PROP(OriginalOrderID, &Self::OriginalOrderID, &Self::OriginalOrderID);
VQ_PROP(LastCheckUNI, &Self::LastCheckUNI, &Self::LastCheckUNI);
VQ_PROP(StationID, &Self::StationID, &Self::StationID);
VQ_PROP(PromoCode, &Self::PromoCode, &Self::PromoCode);
VQ_PROP(CRC32, &Self::CRC32, &Self::CRC32);
VQ_PROP(LogicDate, &Self::LogicDate, &Self::LogicDate);
VQ_PROP(InvoiceNum, &Self::InvoiceNum, &Self::InvoiceNum);
VQ_PROP(InvoiceRegNo, &Self::InvoiceRegNo, &Self::InvoiceRegNo);
VQ_PROP(InvoiceName, &Self::InvoiceName, &Self::InvoiceName);
VQ_PROP(InvoiceAddr, &Self::InvoiceAddr, &Self::InvoiceAddr);
VQ_PROP(InvoiceComment, &Self::InvoiceComment, &Self::InvoiceComment);
VQ_PROP(InvoiceInfo, &Self::InvoiceInfo, &Self::InvoiceInfo);
VQ_PROP(SeqNumber, &Self::SeqNumber, &Self::SeqNumber);
VQ_PROP(DishLine1, &Self::DishLine1, &Self::DishLine1);
VQ_PROP(DishLine2, &Self::DishLine2, &Self::DishLine2);
VQ_PROP(DishLine3, &Self::DishLine3, &Self::DishLine3);
VQ_PROP(DishLine4, &Self::DishLine4, &Self::DishLine4);
VQ_PROP(DishLine5, &Self::DishLine5, &Self::DishLine5);
VQ_PROP(DishQnt1, &Self::DishQnt1, &Self::DishQnt1);
VQ_PROP(DishQnt2, &Self::DishQnt2, &Self::DishQnt2);
VQ_PROP(DishQnt3, &Self::DishQnt3, &Self::DishQnt3);
VQ_PROP(DishQnt4, &Self::DishQnt4, &Self::DishQnt4);
VQ_PROP(DishQnt5, &Self::DishQnt5, &Self::DishQnt5);
VQ_PROP(BillDateTime, &Self::BillDateTime, &Self::BillDateTime);
VQ_PROP(DessertDateTime, &Self::DessertDateTime, &Self::DessertDateTime);
VQ_PROP(RestaurantID, &Self::RestaurantID, &Self::RestaurantID);
VQ_PROP(TravelTime, &Self::TravelTime, &Self::TravelTime);
VQ_PROP(DeliveryTime, &Self::DeliveryTime, &Self::DeliveryTime);
VQ_PROP(DeliveryReadyTime, &Self::DeliveryReadyTime, &Self::DeliveryReadyTime);
VQ_PROP(ZoneID, &Self::ZoneID, &Self::ZoneID);
VQ_PROP(ZoneName, &Self::ZoneName, &Self::ZoneName);
VQ_PROP(DeliveryState, &Self::DeliveryState, &Self::DeliveryState);
VQ_PROP(DeliveryTakeOut, &Self::DeliveryTakeOut, &Self::DeliveryTakeOut);
VQ_PROP(DeliveryAutoChangeState, &Self::DeliveryAutoChangeState, &Self::DeliveryAutoChangeState);
VQ_PROP(OrderPrefix, &Self::OrderPrefix, &Self::OrderPrefix);
VQ_PROP(ForwarderSendTime, &Self::ForwarderSendTime, &Self::ForwarderSendTime);
VQ_PROP(ForwarderReturnTime, &Self::ForwarderReturnTime, &Self::ForwarderReturnTime);
VQ_PROP(RealDeliveryTime, &Self::RealDeliveryTime, &Self::RealDeliveryTime);
VQ_PROP(DeliveryStartTime, &Self::DeliveryStartTime, &Self::DeliveryStartTime);
VQ_PROP(DeliveryLastProcessTime, &Self::DeliveryLastProcessTime, &Self::DeliveryLastProcessTime);
VQ_PROP(DeliveryMinCookTime, &Self::DeliveryMinCookTime, &Self::DeliveryMinCookTime);
VQ_PROP(ReturnData, &Self::GetReturnData, nullptr);
VQ_PROP(BanquetState, &Self::GetBanquetState, nullptr);
VQ_PROP(OrderImageName, &Self::GetOrderImageName, nullptr);
VQ_PROP(OrderURL, &Self::GetOrderURL, nullptr);
VQ_PROP(FiscOrderState, &Self::FiscOrderState, &Self::FiscOrderState);
VQ_END_CLASS

}  // namespace vq

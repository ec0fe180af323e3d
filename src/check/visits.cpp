#include "check/visits.h"

#include "check/checkerrors.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "core/values/longset.h"
#include "core/values/rttiutls.h"
#include "domain/halls/restaurants.h"
#include "domain/periphery/guests.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

// ---- TGuest

TReferentItem* TGuest::GetEntranceCardType() const {
  if (EntranceCardType == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kEntranceCardTypesRefNo);
  return coll ? coll->Find(EntranceCardType) : nullptr;
}

// ---- tGuests

tGuests::tGuests() : TFieldedSortCollection(TGuest::StaticClass(), 10, 10) {}

TGuest* tGuests::GetGuest(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TGuest*>(GetItem(index)) : nullptr;
}

// ---- TVisitOrders

TVisitOrders::TVisitOrders() : TFieldedSortCollection(TOrder::StaticClass(), 10, 10) {}

TVisitOrders::TVisitOrders(TVisit* visit) : TVisitOrders() { FVisit = visit; }

TIdentItem* TVisitOrders::CreateItem(int32_t ident) {
  TIdentItem* item = TFieldedSortCollection::CreateItem(ident);
  if (auto* order = ObjectAs<TOrder>(item)) order->SetVisit(FVisit);
  return item;
}

TOrder* TVisitOrders::GetOrder(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TOrder*>(GetItem(index)) : nullptr;
}

// ---- TVisit

TVisit::TVisit()
    : FGuests(std::make_unique<tGuests>()),
      FOrders(std::make_unique<TVisitOrders>(this)),
      FSeatsClosed(std::make_unique<TLongSet256>()) {
  GUIDString = NewGUIDString();
}

TVisit::TVisit(int32_t ident) : TVisit() { Ident = ident; }

TVisit::~TVisit() {
  // Orders leave the list while the visit is still whole.
  FOrders.reset();
}

void TVisit::SetGuests(tGuests* value) {
  if (value != FGuests.get()) throw EAssertionFailed("", "Check", __LINE__);
}

void TVisit::SetStartGuestCnt(int32_t value) {
  if (value == FStartGuestCnt) return;
  FStartGuestCnt = value;
  const int32_t wanted = value < 0 ? 0 : std::min(value, 255);
  if (FGuests->GetCount() < wanted) {
    for (int32_t k = FGuests->GetCount() + 1; k <= wanted; ++k) {
      auto* guest = static_cast<TGuest*>(FGuests->CreateItem(k));
      if (guest) guest->Mnemonic = String10(IntToStr(k));
    }
  } else {
    for (int32_t i = FGuests->GetCount() - 1; i >= wanted; --i) {
      TIdentItem* guest = FGuests->GetItem(i);
      FGuests->Delete(guest);
      guest->Free();
    }
  }
}

int32_t TVisit::GetGuestCnt() const { return CheckedSub(FStartGuestCnt, FSeatsClosed->CountBits()); }

std::string TVisit::GetVisitName() const { return IntToStr(Ident & 0xFFFF); }

bool TVisit::GetPaid() const {
  for (int32_t i = 0, n = OrderCount(); i < n; ++i) {
    const TOrder* order = GetOrder(i);
    if (order->GetPaid()) continue;
    if (order->HasFlag(ofCalcVisit) && order->HasFlag(ofEmpty)) continue;
    return false;
  }
  return true;
}

TMoney TVisit::GetMaxCreditSumExcept(const TOrder* exceptOrder) const {
  if (exceptOrder && exceptOrder->HasFlag(ofCalcVisit)) exceptOrder = nullptr;
  int64_t sum = 0;
  for (int32_t i = 0, n = OrderCount(); i < n; ++i)
    if (const TOrder* order = GetOrder(i); order != exceptOrder)
      sum = CheckedAdd(sum, order->UnClosedPrepaySum.Value());
  // The stations count the credit of 32 seats only.
  for (int32_t i = 0, n = FGuests->GetCount(); i < n && i < 32; ++i) {
    if (FSeatsClosed->Contains(i + 1)) continue;
    const TGuest* guest = FGuests->GetGuest(i);
    if (guest->IntfID != 0) {
      sum = CheckedAdd(sum, guest->MaxCreditSum.Value());
    } else if (auto* card = ObjectAs<TEntranceCardType>(guest->GetEntranceCardType())) {
      sum = CheckedAdd(sum, card->FLimitAmountAt.Value());
    }
  }
  return TMoney(sum);
}

void TVisit::SetSeatsClosed(TLongSet256* value) { FSeatsClosed->Assign(value); }

void TVisit::SetFinished(TVisitFinished value) {
  if (FFinished == vfFinished && value != vfFinished) {
    iQuitCommonShift = 0;
    QuitTime = TDateTime(0);
  }
  FFinished = value;
}

int32_t TVisit::OrderCount() const { return FOrders->GetCount(); }

TOrder* TVisit::GetOrder(int32_t index) const { return FOrders->GetOrder(index); }

TOrder* TVisit::GetOrderByIdent(int32_t ident) { return ObjectAs<TOrder>(FOrders->FindItem(ident)); }

std::string TVisit::GetGuestTypeName() const { return GetItemDisplayNameByRefNo(kGuestTypesRefNo, GuestType); }

TDateTime TVisit::GetReservEnd() const { return StartTime + ReservDuration / MinsPerDay; }

bool TVisit::AnyGuestHasCard() const {
  for (int32_t i = 0, n = FGuests->GetCount(); i < n; ++i)
    if (!FGuests->GetGuest(i)->CardCode.empty()) return true;
  return false;
}

std::string TVisit::GetVisitCaption() const {
  return Format("%s/%d %s(%d)%s", {FormatDateTime("hh:nn", StartTime), OrderCount(), GetGuestTypeName(), GetGuestCnt(),
                                   VisitExtraInfoToSave.Value()});
}

void TVisit::LoadFromString(const std::string& text) {
  FOrders->FreeAll();
  SetFlag(rfLoading, true);
  ScopeExit loaded([&] { SetFlag(rfLoading, false); });
  NetStringToObject(*this, text);
}

std::string TVisit::SaveToString() { return ObjectToNetString(this); }

void TVisit::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (prop->Kind == tkClass && ObjectAs<TVisitOrders>(GetObjectProp(source, prop))) return;
  TReferentItem::AssignProperty(source, prop);
}

void TVisit::InternalPost(uint8_t origin) {
  for (int32_t i = 0, n = OrderCount(); i < n; ++i) {
    TOrder* order = GetOrder(i);
    if (TOrderSessions* sessions = order->GetSessions()) {
      order->SetStartService(sessions->StartService);
      order->SetCOT(sessions->COT);
    }
  }
  TReferentItem::InternalPost(origin);
}

// ---- tVisits

tVisits::tVisits() : TReferentCollection(TVisit::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TGuest)
VQ_PROP(Mnemonic, &TGuest::Mnemonic, &TGuest::Mnemonic);
VQ_PROP(CardCode, &TGuest::CardCode, &TGuest::CardCode);
VQ_PROP(IntfID, &TGuest::IntfID, &TGuest::IntfID);
VQ_PROP(Holder, &TGuest::Holder, &TGuest::Holder);
VQ_PROP(MaxCreditSum, &TGuest::MaxCreditSum, &TGuest::MaxCreditSum);
VQ_PROP(EntranceCardType, &TGuest::EntranceCardType, &TGuest::EntranceCardType);
VQ_PROP(ClientID, &TGuest::ClientID, &TGuest::ClientID);
VQ_PROP(AddressID, &TGuest::AddressID, &TGuest::AddressID);
VQ_PROP(FiscOrderState, &TGuest::FiscOrderState, &TGuest::FiscOrderState);
VQ_END_CLASS

VQ_BEGIN_CLASS(tGuests)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisitOrders)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisit)
VQ_PROP(Ident, &TVisit::GetSifr, &TVisit::SetVisitIdent);
VQ_PROP(Sifr, &TVisit::GetSifr, nullptr);
VQ_PROP(Creator, &TVisit::Creator, &TVisit::Creator);
VQ_PROP(GuestType, &TVisit::GuestType, &TVisit::GuestType);
VQ_PROP(Guests, &TVisit::GetGuests, &TVisit::SetGuests);
VQ_PROP(StartGuestCnt, &TVisit::GetStartGuestCnt, &TVisit::SetStartGuestCnt);
VQ_PROP(GuestCnt, &TVisit::GetGuestCnt, nullptr);
VQ_PROP(ReservSource, &TVisit::ReservSource, &TVisit::ReservSource);
VQ_PROP(ReservID, &TVisit::ReservID, &TVisit::ReservID);
VQ_PROP(ReservDuration, &TVisit::ReservDuration, &TVisit::ReservDuration);
VQ_PROP(ReservState, &TVisit::ReservState, &TVisit::ReservState);
VQ_PROP(VisitName, &TVisit::GetVisitName, nullptr);
VQ_PROP(ReservFlags, &TVisit::ReservFlags, &TVisit::ReservFlags);
VQ_PROP(Paid, &TVisit::GetPaid, nullptr);
VQ_PROP(MaxCreditSum, &TVisit::GetMaxCreditSum, nullptr);
VQ_PROP(EntrCardMode, &TVisit::EntrCardMode, &TVisit::EntrCardMode);
VQ_PROP(StartTime, &TVisit::StartTime, &TVisit::StartTime);
VQ_PROP(QuitTime, &TVisit::QuitTime, &TVisit::QuitTime);
VQ_PROP(SeatsClosed, &TVisit::GetSeatsClosed, &TVisit::SetSeatsClosed);
VQ_PROP(iStartCommonShift, &TVisit::iStartCommonShift, &TVisit::iStartCommonShift);
VQ_PROP(iQuitCommonShift, &TVisit::iQuitCommonShift, &TVisit::iQuitCommonShift);
VQ_PROP(UniCount, &TVisit::UniCount, &TVisit::UniCount);
VQ_PROP(Finished, &TVisit::GetFinished, &TVisit::SetFinished);
VQ_PROP(VisitExtraInfoToSave, &TVisit::VisitExtraInfoToSave, &TVisit::VisitExtraInfoToSave);
VQ_PROP(VisitOtherExtraInfo, &TVisit::VisitOtherExtraInfo, &TVisit::VisitOtherExtraInfo);
VQ_PROP(Holder, &TVisit::Holder, &TVisit::Holder);
VQ_PROP(VisitOrders, &TVisit::GetVisitOrders, nullptr);
VQ_IMPLEMENTS(IShowItem);
VQ_IMPLEMENTS(IVisit);
VQ_END_CLASS

VQ_BEGIN_CLASS(tVisits)
VQ_END_CLASS

}  // namespace vq

#include "check/ordersessions.h"

#include <cmath>

#include "check/checkerrors.h"
#include "check/coupons.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/unigen.h"
#include "core/values/longset.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/enumcaptions.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

TOrderSession::TOrderSession() : FLines(std::make_unique<tSessionLines>()) {}

TOrderSession::~TOrderSession() {
  // Lines hand their UNIs back while the session still knows its check.
  FLines.reset();
}

void TOrderSession::SetSessions(TOrderSessions* sessions) { FSessions = sessions; }

void TOrderSession::SessionLoaded(TOrderSessions* root) {
  FSessions = root;
  FLines->SetRootOnly(root);
  const int32_t n = FLines->Count();
  for (int32_t i = 0; i < n; ++i) {
    TCheckItem* line = FLines->CheckItem(i);
    if (!line) continue;
    line->SetSession(this);
    BindCheckItem(line, root);
  }
}

void TOrderSession::SetState(TDrawItemState newState, bool recursive) {
  TCheckItem::SetState(newState, recursive);
  if (!recursive) return;
  for (int32_t i = 0, n = FLines->Count(); i < n; ++i)
    if (TCheckItem* line = FLines->CheckItem(i)) line->SetState(newState, true);
}

TOrder* TOrderSession::GetOrder() const {
  if (!FSessions) return nullptr;
  TOrder* rootOrder = FSessions->GetOrder();
  if (FSessions->OneOrder || !rootOrder) return rootOrder;
  TVisit* visit = rootOrder->GetVisit();
  return visit ? visit->GetOrderByIdent(OrderIdent) : nullptr;
}

bool TOrderSession::HasSessionFlag(TSessionFlag flag) const { return flag <= 15 && SessionFlags.Contains(flag); }

void TOrderSession::SetSessionFlag(TSessionFlag flag, bool value) {
  if (flag > 15) return;
  if (value)
    SessionFlags.Include(flag);
  else
    SessionFlags.Exclude(flag);
}

std::string TOrderSession::GetSessionTypeCaption() const {
  return GetEnumCaption(TypeInfo_TSessionType(), iSessionType);
}
int32_t TOrderSession::GetAuthorCode() const { return GetItemCodeByRefNo(kEmployeesRefNo, iAuthor); }
std::string TOrderSession::GetAuthorName() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iAuthor); }
std::string TOrderSession::GetCreatorName() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iCreator); }
int32_t TOrderSession::GetCreatorCode() const { return GetItemCodeByRefNo(kEmployeesRefNo, iCreator); }
std::string TOrderSession::GetPriceScaleName() const {
  return GetItemDisplayNameByRefNo(kPriceTypesRefNo, iPriceScale);
}
std::string TOrderSession::GetTradeGroupName() const {
  return GetItemDisplayNameByRefNo(kTradeGroupsRefNo, iTradeGroup);
}
std::string TOrderSession::GetStationName() const { return GetItemDisplayNameByRefNo(kStationsRefNo, iStation); }
std::string TOrderSession::GetKdsStateName() const { return GetEnumCaption(TypeInfo_TKDSDishState(), KDSState); }

std::string TOrderSession::GetItemName(bool) const {
  std::string name = GetAuthorName() + " ";
  if (iKurs == 0) return name;
  name += GetKursName();
  TKurs* course = GetCourse();
  if (!course || !course->FFlags.Contains(kfAllowTimes)) return name;
  const double today = std::floor(ProgramNow().Value());
  if (PrintAt.Value() < today || PrintAt.Value() >= today + 1)
    name += " " + FormatDateTime(FormatSettings().ShortDateFormat, PrintAt);
  return name + " " + FormatDateTime(FormatSettings().ShortTimeFormat, PrintAt);
}

bool TOrderSession::IsSeatFixedHere(int32_t seat) const {
  if (!FSessions) return false;
  if (FSessions->IsSeatFixed(seat)) return true;
  TOrder* order = GetOrder();
  if (!order || order == FSessions->GetOrder()) return false;
  const TLongSet256* fixed = FSessions->GetSeatsFixed();
  if (fixed->IsEmpty()) return false;
  return seat <= 0 || fixed->Contains(0) || (seat <= 255 && fixed->Contains(seat));
}

TTradeGroup* TOrderSession::GetTradeGroupItem() const {
  TReferentCollection* groups = GetCollectionByRefNo(kTradeGroupsRefNo, true, false);
  return groups ? dynamic_cast<TTradeGroup*>(FindItem(groups, iTradeGroup, false)) : nullptr;
}

TKurs* TOrderSession::GetCourse() const { return dynamic_cast<TKurs*>(FindItemByRefNo(kKursesRefNo, iKurs, false)); }

std::string TOrderSession::GetKursName() const {
  if (!OpenKursName.Value().empty()) return OpenKursName.Value();
  return GetItemDisplayNameByRefNo(kKursesRefNo, iKurs);
}

int32_t TOrderSession::GetCommonVisit() const {
  if (FCommonVisit != 0) return FCommonVisit;
  TOrder* order = GetOrder();
  return order && order->GetVisit() ? order->GetVisit()->GetIdent() : 0;
}

int32_t TOrderSession::GetCommonUNI() const { return FCommonUNI != 0 ? FCommonUNI : FUNI; }

TOrderSessions::TOrderSessions()
    : FSeatsClosed(std::make_unique<TLongSet256>()),
      FSeatsFixed(std::make_unique<TLongSet256>()),
      FMcrPays(std::make_unique<TMcrPays>()),
      FMcrCoupons(std::make_unique<TMcrCoupons>()) {}

TOrderSessions::~TOrderSessions() {
  if (FOrder && FOrder->GetSessions() == this) FOrder->ForgetSessions();
  // Items release their numbers while the list clears; the generator must outlive them.
  Clear();
}

void TOrderSessions::SetOrder(TOrder* order) {
  if (order != FOrder) DropUNIGenerator();
  FOrder = order;
  if (order) {
    if (TVisit* visit = order->GetVisit()) Visit = visit->GetIdent();
    OrderIdent = order->GetIdent();
  } else {
    if (OneOrder) Visit = 0;
    OrderIdent = 0;
  }
}

void TOrderSessions::SetSeatsClosed(TLongSet256* value) { FSeatsClosed->Assign(value); }

void TOrderSessions::SetSeatsFixed(TLongSet256* value) { FSeatsFixed->Assign(value); }

void TOrderSessions::SetBySeats(bool value) {
  FBySeats = value;
  if (value)
    OrderFlags.Include(ofCalcBySeats);
  else
    OrderFlags.Exclude(ofCalcBySeats);
}

bool TOrderSessions::IsSeatFixed(int32_t seat) const {
  if (!FOrder || FSeatsFixed->IsEmpty()) return false;
  if (seat == 0 || FSeatsFixed->Contains(0)) return true;
  if (seat > 0) return seat <= 255 && FSeatsFixed->Contains(seat);
  TVisit* visit = FOrder->GetVisit();
  if (!visit) return false;
  for (int32_t s = 1, n = std::min(visit->GetGuestCnt(), 255); s <= n; ++s)
    if (FSeatsFixed->Contains(s) || visit->GetSeatsClosed()->Contains(s) || FSeatsClosed->Contains(s)) return true;
  return false;
}

void TOrderSessions::RemoveFromSession(TCheckItem* item) {
  if (!item) return;
  if (TOrderSession* session = item->GetSession()) session->GetLines()->Remove(item);
}

bool TOrderSessions::IsSeatClosed(int32_t seat) const {
  if (seat < 0 || seat > 255) return false;
  if (IsSeatFixed(seat) || FSeatsClosed->Contains(seat)) return true;
  TVisit* visit = FOrder ? FOrder->GetVisit() : nullptr;
  return visit && visit->GetSeatsClosed()->Contains(seat);
}

void TOrderSessions::UpdateKDSStates() {
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TOrderSession* session = Session(i);
    if (!session || session->HasSessionFlag(sfCheckSession)) continue;
    tSessionLines* lines = session->GetLines();
    if (lines->Count() == 0) continue;
    bool anyDish = false;
    TKDSDishState lowest = kdsNone;
    for (int32_t j = 0, m = lines->Count(); j < m; ++j) {
      auto* dish = ObjectAs<TDish>(lines->Items(j));
      if (!dish) continue;
      // The voids were read after the ordered quantity.
      dish->RecalcQuantity();
      if (dish->GetQuantity().Value() == 0) continue;
      anyDish = true;
      if (dish->KDSState != kdsNone && (lowest == kdsNone || dish->KDSState < lowest)) lowest = dish->KDSState;
    }
    const TKDSDishState state = anyDish ? lowest : kdsReady;
    if (state != session->KDSState) {
      session->KDSState = state;
      session->Changed = true;
    }
  }
}

void TOrderSessions::Clear() {
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TOrderSession* session = Session(i);
    if (!session) continue;
    tSessionLines* lines = session->GetLines();
    for (int32_t j = 0, m = lines->Count(); j < m; ++j) {
      auto* dish = ObjectAs<TDish>(lines->Items(j));
      if (!dish) continue;
      for (TDrawItemList* sub : dish->SubLists())
        for (int32_t k = 0, c = sub->Count(); k < c; ++k)
          if (auto* item = ObjectAs<TCheckItem>(sub->Items(k))) item->SetSession(nullptr);
    }
  }
  TCheckItemList::Clear();
}

void TOrderSessions::RestoreStates() {
  const bool keepNew = FOrder && FOrder->HasFlag(ofDelivery);
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TOrderSession* session = Session(i);
    if (!session || session->IsClosedState()) continue;
    if (FOrder && !keepNew) session->SetSessionFlag(sfIsNewSession, false);
    const bool printed = session->PrintFlag == pfPrinted || session->RemindFlag == pfPrinted;
    session->PutState(printed ? disPrinted : disOpened);
    tSessionLines* lines = session->GetLines();
    for (int32_t j = 0, m = lines->Count(); j < m; ++j) {
      TCheckItem* line = lines->CheckItem(j);
      if (!line || !line->TakesRestoredState()) continue;
      if (line->GetState() == disOpened || line->GetState() == disPrinted) line->PutState(session->GetState());
    }
  }
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    TOrderSession* session = Session(i);
    if (!session) continue;
    tSessionLines* lines = session->GetLines();
    for (int32_t j = 0, m = lines->Count(); j < m; ++j) {
      TCheckItem* line = lines->CheckItem(j);
      if (!line) continue;
      for (TDrawItemList* sub : line->SubLists())
        for (int32_t k = 0, c = sub->Count(); k < c; ++k) {
          auto* item = ObjectAs<TCheckItem>(sub->Items(k));
          if (item && item->GetState() == disOpened && item->TakesRestoredState()) item->PutState(line->GetState());
        }
    }
  }
}

void TOrderSessions::AfterLoad() {
  RestoreStates();
  UpdateKDSStates();
  if (FOrder) {
    FOrder->SetCOT(COT);
    FOrder->SetDefaulter(Defaulter);
    FOrder->SetStartService(StartService);
    FOrder->iLastUser = iLastUser;
  }
  SessionLoaded(this);
}

IUNIGenerator& TOrderSessions::GetUNIGenerator() {
  if (!FUNIGenerator) FUNIGenerator = CreateUNIGenerator(this);
  return *FUNIGenerator;
}

void TOrderSessions::DropUNIGenerator() { FUNIGenerator.reset(); }

void TOrderSessions::OnChange(TChangeKind kind, TDrawItem* item) {
  if (kind != ckAdded) return TCheckItemList::OnChange(kind, item);
  auto* session = ObjectAs<TOrderSession>(item);
  if (!session) throw EAssertionFailed("", "Check", __LINE__);
  if (Count() > kMaxSessions && !(FOrder && FOrder->HasFlag(ofCalcVisit))) {
    Extract(session);
    ProcessErrorDescr(eTooManySessions, {kMaxSessions});
  }
  session->SetSessions(this);
  session->GetLines()->SetRootOnly(this);
  if (session->GetUNI() == 0) session->AssignNewUNI();
  if (session->OrderIdent == 0 && OneOrder) session->OrderIdent = OrderIdent;
  NoteAdded(session);
  TCheckItemList::OnChange(kind, item);
}

void TOrderSessions::SessionLoaded(TOrderSessions* root) {
  FUNICache = std::make_unique<std::unordered_map<int32_t, TCheckItem*>>();
  FUNICache->reserve(size_t(10) * GetLineCount());
  ScopeExit drop([&] {
    FUNICache.reset();
    FDeepCache.reset();
  });
  // Filled up front in lookup order (sessions, then the lines session by
  // session; the first holder of a UNI wins), so that each link resolves
  // in constant time instead of a walk over the whole check.
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TCheckItem* item = CheckItem(i); item && item->GetUNI() != 0) FUNICache->emplace(item->GetUNI(), item);
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TOrderSession* session = Session(i))
      for (int32_t j = 0, m = session->GetLines()->Count(); j < m; ++j)
        if (TCheckItem* line = session->GetLines()->CheckItem(j); line && line->GetUNI() != 0)
          FUNICache->emplace(line->GetUNI(), line);
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TOrderSession* session = Session(i))
      for (int32_t j = 0, m = session->GetLines()->Count(); j < m; ++j)
        if (auto* receipt = ObjectAs<tPrintCheckItem>(session->GetLines()->Items(j)))
          for (int32_t k = 0, c = receipt->GetCurrLines()->Count(); k < c; ++k)
            if (TCheckItem* line = receipt->GetCurrLines()->CheckItem(k); line && line->GetUNI() != 0)
              FUNICache->emplace(line->GetUNI(), line);
  TCheckItemList::SessionLoaded(root);
}

// A stored check may hold other items at the top: they are not sessions.
TOrderSession* TOrderSessions::Session(int32_t index) const { return ObjectAs<TOrderSession>(Items(index)); }

TCheckItem* TOrderSessions::FindByUNI(int32_t uni) const {
  if (uni == 0) return nullptr;
  if (FUNICache) {
    auto it = FUNICache->find(uni);
    return it != FUNICache->end() ? it->second : nullptr;
  }
  TCheckItem* found = TCheckItemList::FindByUNI(uni);
  for (int32_t i = 0, n = Count(); !found && i < n; ++i)
    if (TOrderSession* session = Session(i)) found = session->GetLines()->FindByUNI(uni);
  return found;
}

TCheckItem* TOrderSessions::FindAnywhere(int32_t uni) const {
  if (uni == 0) return nullptr;
  auto* self = const_cast<TOrderSessions*>(this);
  if (FUNICache) {
    if (!FDeepCache) {
      FDeepCache = std::make_unique<std::unordered_map<int32_t, TCheckItem*>>();
      ForEachCheckItem(
          self,
          [this](TCheckItemList*, TCheckItem* item) {
            if (item->GetUNI() != 0) FDeepCache->emplace(item->GetUNI(), item);
          },
          true);
    }
    auto it = FDeepCache->find(uni);
    return it != FDeepCache->end() ? it->second : nullptr;
  }
  TCheckItem* found = nullptr;
  ForEachCheckItem(
      self,
      [&](TCheckItemList*, TCheckItem* item) {
        if (!found && item->GetUNI() == uni) found = item;
      },
      true);
  return found;
}

void TOrderSessions::NoteAdded(TCheckItem* item) {
  if (FUNICache && item && item->GetUNI() != 0) FUNICache->emplace(item->GetUNI(), item);
}

bool SessionHasCountingLine(const TOrderSession* session, const TDrawItem* excluded) {
  tSessionLines* lines = session ? session->GetLines() : nullptr;
  for (int32_t i = 0, n = lines ? lines->Count() : 0; i < n; ++i) {
    TCheckItem* line = lines->CheckItem(i);
    if (!line || line == excluded || line->GetState() == disDeleted) continue;
    if (auto* dish = ObjectAs<TDish>(line);
        dish && (dish->GetQuantity().Value() > 0 || dish->GetSrcQuantity().Value() == 0))
      return true;
    if (auto* charge = ObjectAs<tChargeLine>(line);
        charge && (charge->CalcAmount.Value() != 0 || charge->ChargeSource != chsAuto))
      return true;
  }
  return false;
}

void tSessionLines::OnChange(TChangeKind kind, TDrawItem* item) {
  auto* discount = ObjectAs<TDiscountItem>(item);
  if (kind == ckRemoved && discount && discount->IsClosedState())
    ProcessErrorDescr(eDiscountPartClosed, {discount->GetName(), discount->GetUNI()});
  TCheckItemList::OnChange(kind, item);
  if (kind == ckAdded && FRoot) FRoot->NoteAdded(ObjectAs<TCheckItem>(item));
  auto* line = ObjectAs<TCheckItem>(item);
  TOrderSession* session = line ? line->GetSession() : nullptr;
  TOrderSessions* sessions = session ? session->GetSessions() : nullptr;
  if (!sessions || kind == ckCleared) return;
  if (session->GetLines() != this) AssertFailed("Assertion failure", "ordersessions.cpp", __LINE__);
  if (kind == ckRemoved && discount)
    for (int32_t i = 0, n = sessions->GetLineCount(); i < n; ++i)
      if (auto* dish = ObjectAs<TDish>(sessions->GetLine(i))) dish->RemoveDiscPart(discount);
  if (ObjectAs<TDish>(item) || ObjectAs<tChargeLine>(item))
    session->SetSessionFlag(sfDishExists, SessionHasCountingLine(session, kind == ckRemoved ? item : nullptr));
}

TCheckItem* TOrderSessions::FindByUNIAndClass(int32_t uni, TClass cls) const {
  if (uni == 0) return nullptr;
  if (FUNICache) {
    auto it = FUNICache->find(uni);
    return it != FUNICache->end() && it->second && it->second->InheritsFrom(cls) ? it->second : nullptr;
  }
  if (cls->InheritsFrom(TCheckCurrLine::StaticClass()))
    for (int32_t i = 0, n = Count(); i < n; ++i)
      if (TOrderSession* session = Session(i))
        for (int32_t j = 0, m = session->GetLines()->Count(); j < m; ++j)
          if (auto* receipt = ObjectAs<tPrintCheckItem>(session->GetLines()->Items(j)))
            if (TCheckItem* line = receipt->GetCurrLines()->FindByUNIAndClass(uni, cls)) return line;
  TCheckItem* item = FindByUNI(uni);
  return item && item->InheritsFrom(cls) ? item : nullptr;
}

TCheckItem* TOrderSessions::FindByGUID(const std::string& guid, TClass cls) const {
  if (TCheckItem* found = TCheckItemList::FindByGUID(guid, cls)) return found;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TOrderSession* session = Session(i))
      if (TCheckItem* found = session->GetLines()->FindByGUID(guid, cls)) return found;
  return nullptr;
}

int32_t TOrderSessions::GetLineCount() const {
  int32_t total = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TOrderSession* session = Session(i)) total += session->GetLines()->Count();
  return total;
}

TCheckItem* TOrderSessions::GetLine(int32_t index) const {
  int32_t before = 0;
  if (index >= 0)
    for (int32_t i = 0, n = Count(); i < n; ++i) {
      TOrderSession* session = Session(i);
      if (!session) continue;
      const int32_t lines = session->GetLines()->Count();
      if (index < before + lines) return session->GetLines()->CheckItem(index - before);
      before += lines;
    }
  ProcessErrorDescr(eLineIndexOutOfRange, {index});
  return nullptr;
}

VQ_BEGIN_CLASS(tSessionLines)
VQ_END_CLASS

#define VQ_SESSION_KDS(Name, State) VQ_PROP(Name, &Self::GetKdsState, nullptr).Index(State)

VQ_BEGIN_CLASS(TOrderSession)
VQ_PROP(Sifr, &Self::Sifr, &Self::Sifr).Stored(false);
VQ_PROP(OrderIdent, &Self::OrderIdent, &Self::OrderIdent);
VQ_PROP(iSessionType, &Self::iSessionType, &Self::iSessionType);
VQ_PROP(StartService, &Self::StartService, &Self::StartService);
VQ_PROP(EndService, &Self::EndService, &Self::EndService);
VQ_PROP(iPriceScale, &Self::iPriceScale, &Self::iPriceScale);
VQ_PROP(iTradeGroup, &Self::iTradeGroup, &Self::iTradeGroup);
VQ_PROP(iStation, &Self::iStation, &Self::iStation);
VQ_PROP(KDSState, &Self::KDSState, &Self::KDSState);
VQ_SESSION_KDS(KdsSent, kdsSent);
VQ_SESSION_KDS(KdsStarted, kdsStarted);
VQ_SESSION_KDS(KdsReady, kdsReady);
VQ_SESSION_KDS(KdsTakeOff, kdsOut);
VQ_PROP(UniqueID, &Self::UniqueID, &Self::UniqueID);
VQ_PROP(SessionType, &Self::GetSessionTypeCaption, nullptr);
VQ_PROP(AuthorCode, &Self::GetAuthorCode, nullptr);
VQ_PROP(Author, &Self::GetAuthorName, nullptr);
VQ_PROP(Creator, &Self::GetCreatorName, nullptr);
VQ_PROP(CreatorCode, &Self::GetCreatorCode, nullptr);
VQ_PROP(PriceScale, &Self::GetPriceScaleName, nullptr);
VQ_PROP(TradeGroup, &Self::GetTradeGroupName, nullptr);
VQ_PROP(Station, &Self::GetStationName, nullptr);
VQ_PROP(KdsStateName, &Self::GetKdsStateName, nullptr);
VQ_PROP(Kurs, &Self::GetKursName, nullptr);
VQ_PROP(TransferInfo, &Self::TransferInfo, &Self::TransferInfo);
VQ_PROP(ExtraVisit, &Self::ExtraVisit, &Self::ExtraVisit);
VQ_PROP(ExtraOrderIdent, &Self::ExtraOrderIdent, &Self::ExtraOrderIdent);
VQ_PROP(ExtraUNI, &Self::ExtraUNI, &Self::ExtraUNI);
VQ_PROP(CommonVisit, &Self::GetCommonVisit, &Self::SetCommonVisit);
VQ_PROP(CommonUNI, &Self::GetCommonUNI, &Self::SetCommonUNI);
VQ_PROP(Lines, &Self::GetLines, nullptr);
VQ_PROP(iKurs, &Self::iKurs, &Self::iKurs);
VQ_PROP(OpenKursName, &Self::OpenKursName, &Self::OpenKursName);
VQ_PROP(PrintFlag, &Self::PrintFlag, &Self::PrintFlag);
VQ_PROP(PrintAt, &Self::PrintAt, &Self::PrintAt);
VQ_PROP(RemindFlag, &Self::RemindFlag, &Self::RemindFlag);
VQ_PROP(RemindAt, &Self::RemindAt, &Self::RemindAt);
VQ_PROP(ReadyFlag, &Self::ReadyFlag, &Self::ReadyFlag);
VQ_PROP(ReadyAt, &Self::ReadyAt, &Self::ReadyAt);
VQ_PROP(NormTime, &Self::NormTime, &Self::NormTime);
VQ_PROP(SessionFlags, &Self::SessionFlags, &Self::SessionFlags);
VQ_PROP(iPrintServiceScheme, &Self::iPrintServiceScheme, &Self::iPrintServiceScheme);
VQ_PROP(iRemindServiceScheme, &Self::iRemindServiceScheme, &Self::iRemindServiceScheme);
VQ_PROP(PrintNowDelta, &Self::PrintNowDelta, &Self::PrintNowDelta);
VQ_PROP(RemindNowDelta, &Self::RemindNowDelta, &Self::RemindNowDelta);
VQ_PROP(ReadyNowDelta, &Self::ReadyNowDelta, &Self::ReadyNowDelta);
VQ_PROP(iCostScale, &Self::iCostScale, &Self::iCostScale);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderSessions)
VQ_PROP(Visit, &TOrderSessions::Visit, &TOrderSessions::Visit);
VQ_PROP(OrderIdent, &TOrderSessions::OrderIdent, &TOrderSessions::OrderIdent);
VQ_PROP(NeedRecalc, &TOrderSessions::NeedRecalc, &TOrderSessions::NeedRecalc).Stored(false);
VQ_PROP(SeatsClosed, &TOrderSessions::GetSeatsClosed, &TOrderSessions::SetSeatsClosed);
VQ_PROP(SeatsFixed, &TOrderSessions::GetSeatsFixed, &TOrderSessions::SetSeatsFixed);
VQ_PROP(OneOrder, &TOrderSessions::OneOrder, &TOrderSessions::OneOrder);
VQ_PROP(COT, &TOrderSessions::COT, &TOrderSessions::COT);
VQ_PROP(StartService, &TOrderSessions::StartService, &TOrderSessions::StartService);
VQ_PROP(Defaulter, &TOrderSessions::Defaulter, &TOrderSessions::Defaulter);
VQ_PROP(PriceListSum, &TOrderSessions::PriceListSum, &TOrderSessions::PriceListSum);
VQ_PROP(ToPaySum, &TOrderSessions::ToPaySum, &TOrderSessions::ToPaySum);
VQ_PROP(PaidSum, &TOrderSessions::PaidSum, &TOrderSessions::PaidSum);
VQ_PROP(UnClosedPriceSum, &TOrderSessions::UnClosedPriceSum, &TOrderSessions::UnClosedPriceSum);
VQ_PROP(UnClosedPrepaySum, &TOrderSessions::UnClosedPrepaySum, &TOrderSessions::UnClosedPrepaySum);
VQ_PROP(DiscountSum, &TOrderSessions::DiscountSum, &TOrderSessions::DiscountSum);
VQ_PROP(TotalDishPieces, &TOrderSessions::TotalDishPieces, &TOrderSessions::TotalDishPieces);
VQ_PROP(PromisedSum, &TOrderSessions::PromisedSum, &TOrderSessions::PromisedSum);
VQ_PROP(CRC32, &TOrderSessions::CRC32, &TOrderSessions::CRC32);
VQ_PROP(BySeats, &TOrderSessions::GetBySeats, &TOrderSessions::SetBySeats);
VQ_PROP(OrderFlags, &TOrderSessions::OrderFlags, &TOrderSessions::OrderFlags);
VQ_PROP(iLastUser, &TOrderSessions::iLastUser, &TOrderSessions::iLastUser);
VQ_PROP(Version, &TOrderSessions::Version, &TOrderSessions::Version);
VQ_PROP(McrPays, &TOrderSessions::GetMcrPays, nullptr);
VQ_PROP(McrCoupons, &TOrderSessions::GetMcrCoupons, nullptr);
VQ_PROP(LastAddedUNI, &TOrderSessions::LastAddedUNI, &TOrderSessions::LastAddedUNI);
VQ_END_CLASS

}  // namespace vq

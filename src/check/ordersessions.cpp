#include "check/ordersessions.h"

#include "check/checkerrors.h"
#include "check/orders.h"
#include "check/unigen.h"
#include "core/longset.h"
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

TOrderSessions::TOrderSessions()
    : FSeatsClosed(std::make_unique<TLongSet256>()), FSeatsFixed(std::make_unique<TLongSet256>()) {}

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

void TOrderSessions::AfterLoad() {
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
  TCheckItemList::OnChange(kind, item);
}

void TOrderSessions::SessionLoaded(TOrderSessions* root) {
  FUNICache = std::make_unique<std::unordered_map<int32_t, TCheckItem*>>();
  FUNICache->reserve(size_t(10) * GetLineCount());
  ScopeExit drop([&] { FUNICache.reset(); });
  TCheckItemList::SessionLoaded(root);
}

// A stored check may hold other items at the top: they are not sessions.
TOrderSession* TOrderSessions::Session(int32_t index) const { return ObjectAs<TOrderSession>(Items(index)); }

TCheckItem* TOrderSessions::FindByUNI(int32_t uni) const {
  if (uni == 0) return nullptr;
  if (FUNICache)
    if (auto it = FUNICache->find(uni); it != FUNICache->end()) return it->second;
  TCheckItem* found = TCheckItemList::FindByUNI(uni);
  for (int32_t i = 0, n = Count(); !found && i < n; ++i)
    if (TOrderSession* session = Session(i)) found = session->GetLines()->FindByUNI(uni);
  if (found && FUNICache) FUNICache->emplace(uni, found);
  return found;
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

VQ_BEGIN_CLASS(TOrderSession)
VQ_PROP(OrderIdent, &TOrderSession::OrderIdent, &TOrderSession::OrderIdent);
VQ_PROP(Lines, &TOrderSession::GetLines, nullptr);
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
VQ_PROP(LastAddedUNI, &TOrderSessions::LastAddedUNI, &TOrderSessions::LastAddedUNI);
VQ_END_CLASS

}  // namespace vq

#include "check/paybindings.h"

#include "check/checkerrors.h"
#include "check/orders.h"
#include "check/printchecks.h"

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "rtl/checkedint.h"
#include "rtl/sysutils.h"

namespace vq {

tPayBinding::tPayBinding() : FTaxes(std::make_unique<TTaxes>(this)), FDiscParts(std::make_unique<tDiscParts>(this)) {
  RegisterSubList(FTaxes.get());
  RegisterSubList(FDiscParts.get());
}

tPayBinding::~tPayBinding() {
  if (FCurrLine) FCurrLine->DetachBinding(this);
}

void tPayBinding::SetDish(TDish* dish) {
  if (dish == FDish) return;
  FDish = dish;
  FDishUNI = dish ? dish->GetUNI() : 0;
  if (dish) ChargeUNI = dish->ChargeUNI;
}

void tPayBinding::SetCurrLine(TCheckCurrLine* line) {
  if (line == FCurrLine) return;
  if (FCurrLine) FCurrLine->DetachBinding(this);
  if (tPrintCheckItem* receipt = line ? line->GetPrintCheck() : nullptr; receipt && receipt->Seat != 0) {
    if (Seat == 0) {
      Seat = receipt->Seat;
    } else if (Seat != receipt->Seat) {
      TOrder* order = FSession ? FSession->GetOrder() : nullptr;
      FCurrLine = nullptr;
      FCurrUNI = 0;
      FPaySum = TMoney(0);
      ProcessErrorDescr(eBindingSeatConflict, {order ? order->GetOrderName() : std::string(), FUNI, int32_t(Seat),
                                               line->GetUNI(), int32_t(receipt->Seat)});
    }
  }
  FCurrLine = line;
  if (line) {
    FCurrUNI = line->GetUNI();
    line->AttachBinding(this);
  } else {
    FCurrUNI = 0;
    FPaySum = TMoney(0);
  }
}

void tPayBinding::SetPaySum(TMoney value) {
  if (value == FPaySum) return;
  if (FCurrLine) {
    // Through the line's own detach and attach so BindedSum follows the change.
    FCurrLine->DetachBinding(this);
    FPaySum = value;
    FCurrLine->AttachBinding(this);
  } else {
    FPaySum = value;
  }
}

void tPayBinding::SetPriceSum(TMoney value) {
  if (value.Value() < 0 && Quantity.Value() > 0)
    throw EAssertionFailed("TPayBinding.PriceSum<0 in SetPriceSum!", "Check", __LINE__);
  FPriceSum = value;
}

TMoney tPayBinding::GetPayAsDiscountSum(const TCurrency* currency) const {
  TOrderSessions* root = GetRoot();
  if (!currency || !root) return TMoney(0);
  int64_t sum = 0;
  for (int32_t i = 0, n = FDiscParts->Count(); i < n; ++i) {
    auto* part = ObjectAs<TDiscPartItem>(FDiscParts->Items(i));
    if (!part || part->Sifr != currency->FCalcAsDiscount.Value()) continue;
    TDiscountItem* line = part->GetDiscLine();
    if (!line || line->ChargeSource != chsPayAsDiscount || line->PayUNI == 0) continue;
    auto* pay = ObjectAs<TPayLine>(root->FindByUNI(line->PayUNI));
    if (!pay || pay->Sifr != currency->GetIdent()) continue;
    sum = CheckedAdd(sum, part->CalcSum.Value());
  }
  return TMoney(sum);
}

bool tPayBinding::IsClosedOrFaulty() const {
  return FState == disClosed || (FCurrLine && FCurrLine->IsClosedOrFaulty());
}

bool tPayBinding::CanEdit() const { return TCheckItem::CanEdit() && !IsClosedOrFaulty(); }

void tPayBinding::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  FTaxes->SessionLoaded(root);
  FDiscParts->SessionLoaded(root);
  if (FState == disClosed && root) {
    for (int32_t i = 0, n = FDiscParts->Count(); i < n; ++i) {
      auto* part = ObjectAs<TDiscPartItem>(FDiscParts->Items(i));
      TDiscountItem* line = part ? part->GetDiscLine() : nullptr;
      if (line && line->GetState() < disPartClosed) line->PutState(disPartClosed);
    }
  }
  if (FCurrUNI == 0) {
    SetCurrLine(nullptr);
    return;
  }
  if (FCurrLine && FCurrLine->GetUNI() == FCurrUNI) return;
  auto* line =
      root ? ObjectAs<TCheckCurrLine>(root->FindByUNIAndClass(FCurrUNI, TCheckCurrLine::StaticClass())) : nullptr;
  if (!line) return;
  if (FCurrLine) FCurrLine->DetachBinding(this);
  if (!line->GetPrintCheck() && line->PrintCheckUNI != 0)
    if (auto* receipt = ObjectAs<tPrintCheckItem>(root->FindByUNI(line->PrintCheckUNI))) line->SetPrintCheck(receipt);
  FCurrLine = line;
  // The binding follows its receipt.
  if (tPrintCheckItem* receipt = line->GetPrintCheck())
    PutState(receipt->GetDeleted() ? disDeleted : receipt->GetState() == disClosed ? disClosed : disOpened);
  line->AttachBinding(this);
}

// ---- tPayBindings

namespace {

template <class F>
int64_t SumOver(const tPayBindings& list, F&& take) {
  int64_t sum = 0;
  for (int32_t i = 0, n = list.Count(); i < n; ++i)
    if (tPayBinding* binding = list.Binding(i)) sum = CheckedAdd(sum, take(*binding));
  return sum;
}

}  // namespace

tPayBinding* tPayBindings::Binding(int32_t index) const { return ObjectAs<tPayBinding>(Items(index)); }

void tPayBindings::JoinDish(tPayBinding* binding) const {
  if (!FDish) return;
  binding->SetDish(FDish);
  binding->ChargeUNI = FDish->ChargeUNI;
  if (binding->Seat == 0) binding->Seat = FDish->Seat;
  binding->SetSession(FDish->GetSession());
}

void tPayBindings::OnChange(TChangeKind kind, TDrawItem* item) {
  if (kind != ckCleared) {
    auto* binding = ObjectAs<tPayBinding>(item);
    if (!binding) throw EAssertionFailed("", "Check", __LINE__);
    if (kind == ckAdded)
      JoinDish(binding);
    else
      binding->SetCurrLine(nullptr);
  }
  TCheckItemList::OnChange(kind, item);
}

void tPayBindings::SessionLoaded(TOrderSessions* root) {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (tPayBinding* binding = Binding(i)) {
      JoinDish(binding);
      if (binding->GetState() == disNone) binding->PutState(disOpened);
    }
  TCheckItemList::SessionLoaded(root);
}

TMoney tPayBindings::GetPaySum() const {
  return TMoney(
      SumOver(*this, [](const tPayBinding& b) { return b.GetState() == disDeleted ? 0 : b.GetPaySum().Value(); }));
}

TQuantity tPayBindings::GetClosedQuantity() const {
  return TQuantity(SumOver(*this, [](const tPayBinding& b) { return b.IsClosedOrFaulty() ? b.Quantity.Value() : 0; }));
}

TMoney tPayBindings::GetBoundPriceSum() const {
  return TMoney(SumOver(*this, [](const tPayBinding& b) {
    return b.GetCurrLine() && b.GetState() != disDeleted ? b.GetPriceSum().Value() : 0;
  }));
}

TMoney tPayBindings::GetClosedPriceSum() const {
  return TMoney(
      SumOver(*this, [](const tPayBinding& b) { return b.IsClosedOrFaulty() ? b.GetPriceSum().Value() : 0; }));
}

TMoney tPayBindings::GetClosedPaySum() const {
  return TMoney(SumOver(*this, [](const tPayBinding& b) { return b.IsClosedOrFaulty() ? b.GetPaySum().Value() : 0; }));
}

TMoney tPayBindings::GetCalcDiscSum() const {
  return TMoney(SumOver(*this, [](const tPayBinding& b) {
    if (b.GetState() == disDeleted) return int64_t{0};
    int64_t sum = 0;
    for (int32_t i = 0, n = b.GetDiscParts()->Count(); i < n; ++i)
      if (auto* part = ObjectAs<TDiscPartItem>(b.GetDiscParts()->Items(i)))
        sum = CheckedAdd(sum, part->CalcSum.Value());
    return sum;
  }));
}

bool tPayBindings::MatchesSeat(int32_t seat) const {
  return seat == 0 || (FDish && (FDish->Seat == 0 || FDish->Seat == seat));
}

VQ_BEGIN_CLASS(tPayBindings)
VQ_END_CLASS

VQ_BEGIN_CLASS(tPayBinding)
VQ_PROP(ChargeUNI, &Self::ChargeUNI, &Self::ChargeUNI);
VQ_PROP(DishUNI, &Self::GetDishUNI, &Self::SetDishUNI);
VQ_PROP(CurrUNI, &Self::GetCurrUNI, &Self::SetCurrUNI);
VQ_PROP(PriceSum, &Self::GetPriceSum, &Self::SetPriceSum);
VQ_PROP(PaySum, &Self::GetPaySum, &Self::SetPaySum);
VQ_PROP(Taxes, &Self::GetTaxes, nullptr);
VQ_PROP(DiscParts, &Self::GetDiscParts, nullptr);
VQ_PROP(Quantity, &Self::Quantity, &Self::Quantity);
VQ_PROP(DistrDiscounts, &Self::GetDistrDiscounts, nullptr);
VQ_PROP(DistrDiscountsOnly, &Self::GetDistrDiscountsOnly, nullptr);
VQ_PROP(TaxesAdded, &Self::GetTaxesAdded, nullptr);
VQ_PROP(BonusBase, &Self::BonusBase, &Self::BonusBase);
VQ_PROP(BonusSum, &Self::BonusSum, &Self::BonusSum);
VQ_PROP(ConsumationSum, &Self::ConsumationSum, &Self::ConsumationSum);
VQ_PROP(CostSum, &Self::CostSum, &Self::CostSum);
VQ_PROP(Seat, &Self::Seat, &Self::Seat);
VQ_PROP(PaymentMethod, &Self::PaymentMethod, &Self::PaymentMethod);
VQ_END_CLASS

}  // namespace vq

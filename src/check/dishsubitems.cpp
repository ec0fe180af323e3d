#include "check/dishsubitems.h"

#include "check/checkerrors.h"
#include "check/dishes.h"
#include "check/ordersessions.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/modifiers.h"
#include "domain/periphery/guests.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

// ---- TDishSubItem

void TDishSubItem::SetDish(TDish* dish) {
  FDish = dish;
  OwnerUNI = dish ? dish->GetUNI() : 0;
}

int32_t TDishSubItem::GetDishUNI() const { return FDish ? FDish->GetUNI() : 0; }

void TDishSubItem::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  if (FDish && FDish->GetUNI() == OwnerUNI) return;
  FDish = root ? ObjectAs<TDish>(root->FindByUNI(OwnerUNI)) : nullptr;
}

// ---- TDishSubItemList

void TDishSubItemList::OnChange(TChangeKind kind, TDrawItem* item) {
  if (FDish) FDish->Changed = true;
  if (kind == ckAdded) {
    auto* sub = ObjectAs<TDishSubItem>(item);
    if (!sub) throw EAssertionFailed("", "Check", __LINE__);
    sub->SetDish(FDish);
  }
  TCheckItemList::OnChange(kind, item);
}

void TDishSubItemList::SessionLoaded(TOrderSessions* root) {
  TOrderSession* dishSession = FDish ? FDish->GetSession() : nullptr;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    auto* sub = ObjectAs<TDishSubItem>(Items(i));
    if (!sub) continue;
    sub->SetDish(FDish);
    TOrderSession* session = dishSession;
    int32_t ownUNI = 0;
    if (auto* discount = ObjectAs<TDiscountItem>(sub))
      ownUNI = discount->SessionUNI;
    else if (auto* voidItem = ObjectAs<TVoidItem>(sub))
      ownUNI = voidItem->GetSessionUNI();
    if (ObjectAs<TDiscountItem>(sub) || ObjectAs<TVoidItem>(sub)) {
      auto* own = root && ownUNI != 0 ? ObjectAs<TOrderSession>(root->FindByUNI(ownUNI)) : nullptr;
      if (own) session = own;
    }
    sub->SetSession(session);
  }
  TCheckItemList::SessionLoaded(root);
}

std::string TDishSubItemList::GetNamesText() const {
  std::string text;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    if (i > 0) text += ",";
    if (TCheckItem* item = CheckItem(i)) text += item->GetName();
  }
  return text;
}

// ---- kinds

int32_t TModiItem::GetRefColNum() const { return kModifiersRefNo; }

int32_t TModiItem::GetModiCnt() const { return FState != disOpened && SrcModiCnt == 0 ? 1 : SrcModiCnt; }

int32_t TDiscountItem::GetRefColNum() const { return kDiscountsRefNo; }

void TDiscountItem::SetSession(TOrderSession* session) {
  TDishSubItem::SetSession(session);
  SessionUNI = session ? session->GetUNI() : 0;
}

TDiscount* TDiscountItem::GetDiscount() const {
  if (Sifr == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kDiscountsRefNo);
  return coll ? ObjectAs<TDiscount>(coll->FindItem(Sifr)) : nullptr;
}

bool TDiscountItem::GetIsDiscount() const {
  TDiscount* discount = GetDiscount();
  return discount && discount->FMode == dmDiscount;
}

bool TDiscountItem::GetIsMarkup() const {
  TDiscount* discount = GetDiscount();
  return discount && discount->FMode == dmMarkup;
}

bool TDiscountItem::GetIsCharge() const { return InheritsFrom(tChargeLine::StaticClass()); }

std::string TDiscountItem::GetDishName() const { return FDish ? FDish->GetName() : std::string(); }

TPercent TDiscountItem::GetCalcPercent() const {
  if (DiscountBase.Value() == 0) return TPercent(0);
  return TPercent(PercentRatio(CalcAmount.Value(), DiscountBase.Value()));
}

std::string TDiscountItem::GetSrcValue() const {
  if (SrcAmount.Value() == 0) return {};
  std::string text = FixedToStr(SrcAmount.Value(), 2, false, rr1Cent);
  if (CountType == ctPercent) text += "%";
  return text;
}

bool TDiscountItem::GetDiscountPartClosed() const {
  if (FState != disPartClosed) return false;
  TOrderSessions* root = GetRoot();
  return !(Seat != 0 && root && root->IsSeatClosed(Seat));
}

void TDiscountItem::AssignDiscount(TDiscount* discount) {
  Sifr = discount->GetIdent();
  CountType = discount->FCountType;
  MaxAmount = discount->FFlags.Contains(dfUseMaxAmount) ? discount->FMaxAmount : TMoney(1'000'000'000'000'000);
}

TMoney SumCalcAmount(const TDiscounts& discounts) {
  int64_t sum = 0;
  for (int32_t i = 0, n = discounts.Count(); i < n; ++i)
    if (auto* discount = ObjectAs<TDiscountItem>(discounts.Items(i)))
      sum = CheckedAdd(sum, discount->CalcAmount.Value());
  return TMoney(sum);
}

void TDiscounts::OnChange(TChangeKind kind, TDrawItem* item) {
  auto* discount = ObjectAs<TDiscountItem>(item);
  if (kind == ckRemoved && discount && discount->IsClosedState()) {
    TDiscount* reference = discount->GetDiscount();
    ProcessErrorDescr(eDiscountPartClosed, {reference ? reference->GetItemName() : std::string(), discount->GetUNI()});
  }
  TDishSubItemList::OnChange(kind, item);
}

TDish* tChargeLine::GetChargeDish() const {
  if (ChargeDishUNI == 0) return nullptr;
  if (FSession)
    if (auto* dish = ObjectAs<TDish>(FSession->GetLines()->FindByUNI(ChargeDishUNI))) return dish;
  TOrderSessions* root = GetRoot();
  return root ? ObjectAs<TDish>(root->FindByUNI(ChargeDishUNI)) : nullptr;
}

bool tChargeLine::CanEdit() const {
  if (!TDiscountItem::CanEdit()) return false;
  TDish* dish = GetChargeDish();
  return dish && dish->CanEdit();
}

bool tChargeLine::GetExcludeFromEarnings() const {
  TDiscount* discount = GetDiscount();
  return discount && discount->FFlags.Contains(dfExcludeFromEarnings);
}

bool tChargeLine::GetUnfiscalOperation() const {
  TDiscount* discount = GetDiscount();
  return discount && discount->FFlags.Contains(dfUnfiscalOperation);
}

int32_t TConsumItem::GetRefColNum() const { return kConsumatorsRefNo; }

int32_t TVoidItem::GetRefColNum() const { return kOrderVoidsRefNo; }

int32_t TVoidItem::GetSessionUNI() const {
  TOrderSession* session = FDish ? FDish->GetSession() : nullptr;
  return session ? session->GetUNI() : 0;
}

std::string TVoidItem::GetDishName() const { return FDish ? FDish->GetName() : std::string(); }

std::string TVoidItem::GetItemName(bool alternative) const {
  return OpenName.Value().empty() ? TDishSubItem::GetItemName(alternative) : OpenName.Value();
}

TQuantity TVoids::GetVoidedQuantity() const {
  int64_t sum = 0;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (auto* item = ObjectAs<TVoidItem>(Items(i))) sum = CheckedAdd(sum, item->Quantity.Value());
  return TQuantity(sum);
}

uint8_t TVoidItem::GetQntFormat() const { return FDish ? FDish->GetQntFormat() : 3; }

void TVoidItem::SetQuantity(TQuantity value) {
  Quantity = TQuantity(value.Value() < 0 ? -value.Value() : value.Value());
}

void TVoidItem::SetPRListSum(TMoney value) { PRListSum = TMoney(value.Value() < 0 ? -value.Value() : value.Value()); }

VQ_BEGIN_CLASS(TDishSubItem)
VQ_PROP(OwnerUNI, &Self::OwnerUNI, &Self::OwnerUNI);
VQ_PROP(DishUNI, &Self::GetDishUNI, &Self::SetDishUNI);
VQ_PROP(IsMiddleRow, &Self::GetIsMiddleRow, nullptr);
VQ_PROP(IsLastRow, &Self::IsLastRow, &Self::IsLastRow);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDishSubItemList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TServLine)
VQ_PROP(PrintFlag, &Self::PrintFlag, &Self::PrintFlag);
VQ_PROP(RemindFlag, &Self::RemindFlag, &Self::RemindFlag);
VQ_PROP(ReadyFlag, &Self::ReadyFlag, &Self::ReadyFlag);
VQ_PROP(PrintAt, &Self::PrintAt, &Self::PrintAt);
VQ_PROP(RemindAt, &Self::RemindAt, &Self::RemindAt);
VQ_PROP(ReadyAt, &Self::ReadyAt, &Self::ReadyAt);
VQ_PROP(Sifr, &Self::Sifr, &Self::Sifr).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TModiItem)
VQ_PROP(PRListSum, &Self::PRListSum, &Self::PRListSum);
VQ_PROP(SrcPRListSum, &Self::SrcPRListSum, &Self::SrcPRListSum);
VQ_PROP(OpenName, &Self::OpenName, &Self::OpenName);
VQ_PROP(Price, &Self::Price, &Self::Price);
VQ_PROP(SrcPrice, &Self::SrcPrice, &Self::SrcPrice);
VQ_PROP(Pieces, &Self::GetPieces, nullptr);
VQ_PROP(ComboDishUNI, &Self::ComboDishUNI, &Self::ComboDishUNI);
VQ_PROP(ModiCnt, &Self::GetModiCnt, nullptr);
VQ_PROP(SrcModiCnt, &Self::SrcModiCnt, &Self::SrcModiCnt);
VQ_PROP(FreeModiCnt, &Self::FreeModiCnt, &Self::FreeModiCnt);
VQ_END_CLASS

VQ_BEGIN_CLASS(TModiItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscountItem)
VQ_PROP(Localization, &Self::Localization, &Self::Localization);
VQ_PROP(ChargeSource, &Self::ChargeSource, &Self::ChargeSource);
VQ_PROP(CardCode, &Self::CardCode, &Self::CardCode);
VQ_PROP(AccountIdent, &Self::AccountIdent, &Self::AccountIdent);
VQ_PROP(BonusType, &Self::BonusType, &Self::BonusType);
VQ_PROP(MInterface, &Self::MInterface, &Self::MInterface);
VQ_PROP(CountType, &Self::CountType, &Self::CountType);
VQ_PROP(SrcAmount, &Self::SrcAmount, &Self::SrcAmount);
VQ_PROP(CalcPercent, &Self::GetCalcPercent, nullptr);
VQ_PROP(DiscountBase, &Self::DiscountBase, &Self::DiscountBase);
VQ_PROP(CalcAmount, &Self::CalcAmount, &Self::CalcAmount);
VQ_PROP(BonusAmount, &Self::BonusAmount, &Self::BonusAmount);
VQ_PROP(IsCharge, &Self::GetIsCharge, nullptr);
VQ_PROP(MaxAmount, &Self::MaxAmount, &Self::MaxAmount);
VQ_PROP(ValueChanged, &Self::ValueChanged, &Self::ValueChanged);
VQ_PROP(CreateTime, &Self::CreateTime, &Self::CreateTime);
VQ_PROP(Seat, &Self::Seat, &Self::Seat);
VQ_PROP(SessionUNI, &Self::SessionUNI, &Self::SessionUNI);
VQ_PROP(IsDiscount, &Self::GetIsDiscount, nullptr);
VQ_PROP(IsMarkup, &Self::GetIsMarkup, nullptr);
VQ_PROP(DishName, &Self::GetDishName, nullptr);
VQ_PROP(SeatName, &Self::GetSeatName, nullptr);
VQ_PROP(SrcValue, &Self::GetSrcValue, nullptr);
VQ_PROP(PartClosed, &Self::GetDiscountPartClosed, nullptr);
VQ_PROP(Defaulter, &Self::Defaulter, &Self::Defaulter);
VQ_PROP(Holder, &Self::Holder, &Self::Holder);
VQ_PROP(PersonID, &Self::PersonID, &Self::PersonID);
VQ_PROP(CardLimit, &Self::CardLimit, &Self::CardLimit);
VQ_PROP(MaxPaySum, &Self::MaxPaySum, &Self::MaxPaySum);
VQ_PROP(CouponCount, &Self::CouponCount, &Self::CouponCount);
VQ_PROP(PayUNI, &Self::PayUNI, &Self::PayUNI);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscounts)
VQ_END_CLASS

VQ_BEGIN_CLASS(tChargeLine)
VQ_PROP(ExcludeFromEarnings, &Self::GetExcludeFromEarnings, nullptr);
VQ_PROP(UnfiscalOperation, &Self::GetUnfiscalOperation, nullptr);
VQ_PROP(DeletedSum, &Self::DeletedSum, &Self::DeletedSum);
VQ_PROP(ChargeDishUNI, &Self::ChargeDishUNI, &Self::ChargeDishUNI);
VQ_END_CLASS

VQ_BEGIN_CLASS(TConsumItem)
VQ_PROP(ConsumSum, &Self::ConsumSum, &Self::ConsumSum);
VQ_PROP(PrListSum, &Self::PrListSum, &Self::PrListSum);
VQ_PROP(PaySum, &Self::PaySum, &Self::PaySum);
VQ_PROP(BasicSum, &Self::BasicSum, &Self::BasicSum);
VQ_PROP(Quantity, &Self::Quantity, &Self::Quantity);
VQ_PROP(CPercent, &Self::CPercent, &Self::CPercent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TConsumators)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVoidItem)
VQ_PROP(SessionUNI, &Self::GetSessionUNI, &Self::SetSessionUNI);
VQ_PROP(VoidSessionUNI, &Self::VoidSessionUNI, &Self::VoidSessionUNI);
VQ_PROP(SessionName, &Self::GetSessionName, nullptr);
VQ_PROP(DishName, &Self::GetDishName, nullptr);
VQ_PROP(QntFormat, &Self::GetQntFormat, nullptr);
VQ_PROP(Quantity, &Self::GetQuantity, &Self::SetQuantity);
VQ_PROP(Pieces, &Self::Pieces, &Self::Pieces);
VQ_PROP(PRListSum, &Self::PRListSum, &Self::SetPRListSum);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_PROP(OpenName, &Self::OpenName, &Self::OpenName);
VQ_PROP(AfterBillUndo, &Self::AfterBillUndo, &Self::AfterBillUndo);
VQ_PROP(Printed, &Self::Printed, &Self::Printed);
VQ_PROP(SaveDateTime, &Self::SaveDateTime, &Self::SaveDateTime);
VQ_PROP(StoredInFM, &Self::StoredInFM, &Self::StoredInFM);
VQ_PROP(FiscalPrinted, &Self::FiscalPrinted, &Self::FiscalPrinted);
VQ_PROP(ComboVoidUNI, &Self::ComboVoidUNI, &Self::ComboVoidUNI);
VQ_PROP(IsUnprintedDish, &Self::IsUnprintedDish, &Self::IsUnprintedDish);
VQ_PROP(PrintCheckUNI, &Self::PrintCheckUNI, &Self::PrintCheckUNI);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVoids)
VQ_END_CLASS

}  // namespace vq

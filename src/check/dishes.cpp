#include "check/dishes.h"

#include "check/bindingparts.h"
#include "check/checkcontext.h"
#include "core/values/longset.h"

#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "domain/menu/menuitems.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

TDish::TDish()
    : FModifiers(std::make_unique<TModiItems>(this)),
      FDiscounts(std::make_unique<TDiscounts>(this)),
      FConsumators(std::make_unique<TConsumators>(this)),
      FVoids(std::make_unique<TVoids>(this)),
      FPayBindings(std::make_unique<tPayBindings>(this)),
      FComboItems(std::make_unique<TComboItemList>()) {
  RegisterSubList(FModifiers.get());
  RegisterSubList(FConsumators.get());
  RegisterSubList(FDiscounts.get());
  RegisterSubList(FVoids.get());
}

TDish::~TDish() {
  // Components forget this combo dish; this dish leaves its own combo dish.
  for (int32_t i = 0, n = FComboItems->Count(); i < n; ++i)
    if (auto* component = ObjectAs<TDish>(FComboItems->Items(i))) {
      component->FComboDish = nullptr;
      component->FComboModifier = nullptr;
    }
  FComboItems->DetachAll();
  if (FComboDish) FComboDish->FComboItems->Extract(this);
}

TModiItems* TDish::GetDisplayModifiers() const {
  if (!FDisplayModifiers) FDisplayModifiers = std::make_unique<TModiItems>(const_cast<TDish*>(this));
  return FDisplayModifiers.get();
}

TMoney TDish::GetPriceSumBinded() const { return FPayBindings->GetBoundPriceSum(); }
TMoney TDish::GetPaySum() const { return FPayBindings->GetPaySum(); }
TMoney TDish::GetClosedPaySum() const { return FPayBindings->GetClosedPaySum(); }
TMoney TDish::GetCalcDiscSum() const { return FPayBindings->GetCalcDiscSum(); }

int32_t TDish::GetRefColNum() const { return kMenuItemsRefNo; }

std::string TDish::GetItemName(bool alternative) const {
  if (FComboModifier) return FComboModifier->GetItemName(alternative);
  return TCheckItem::GetItemName(alternative);
}

TVQ7MenuItem* TDish::GetMenuItem() const {
  if (Sifr == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(kMenuItemsRefNo);
  return coll ? ObjectAs<TVQ7MenuItem>(coll->FindItem(Sifr)) : nullptr;
}

void TDish::RecalcQuantity() {
  if (FComboItems->Count() > 0) {
    FQuantity = GetComboQuantity(0);
    return;
  }
  int64_t quantity = FSrcQuantity.Value();
  for (int32_t i = 0, n = FVoids->Count(); i < n; ++i)
    if (auto* item = ObjectAs<TVoidItem>(FVoids->Items(i))) quantity = CheckedSub(quantity, item->Quantity.Value());
  FQuantity = TQuantity(CheckedMul(quantity, int64_t{FQuantitySign}));
}

void TDish::SetSrcQuantity(TQuantity value) {
  FSrcQuantity = value;
  RecalcQuantity();
}

void TDish::SetQuantitySign(int32_t sign) {
  FQuantitySign = sign;
  RecalcQuantity();
}

void TDish::SetUserPrice(TMoney value) {
  if (!IsUserPrice) return;
  FUserPrice = value;
  Price = value;
}

int16_t TDish::GetCookMins() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item && FQuantity.Value() != 0 ? item->FCookMins : 0;
}

uint8_t TDish::GetQntFormat() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item ? item->GetQntDecDigits() : 0;
}

void TDish::SetFlag(int32_t flag, bool value) {
  if (value)
    Flags.Include(static_cast<TDishFlag>(flag));
  else
    Flags.Exclude(static_cast<TDishFlag>(flag));
}

std::string TDish::GetKdsStateName() const { return GetEnumName(TypeInfo_TKDSDishState(), KDSState); }

void TDish::SetChargeLine(tChargeLine* line) {
  FChargeLine = line;
  ChargeUNI = line ? line->GetUNI() : 0;
}

void TDish::CheckErrors(ICashStationState& state, bool report) {
  if (ChargeUNI != 0) return;
  TCheckItem::CheckErrors(state, report);
  if (!report) return;
  if (TOrderSessions* root = GetRoot(); root && Seat != 0 && CanEdit()) root->GetSeatsClosed()->Exclude(Seat);
  if (FState == disOpened) {
    FModifiers->CheckErrors(state, true);
    FModifiers->CheckModifiers(state);
    FConsumators->CheckErrors(state, true);
    FDiscounts->CheckErrors(state, true);
  } else if (FState == disPrinted) {
    FVoids->CheckErrors(state, true);
    if (GetIsCombo()) {
      FModifiers->CheckErrors(state, true);
      FModifiers->CheckModifiers(state);
    }
  }
}

void TDish::RemoveDiscPart(TCheckItem* discountLine) {
  for (int32_t i = 0, n = FPayBindings->Count(); i < n; ++i) {
    tPayBinding* binding = FPayBindings->Binding(i);
    tDiscParts* parts = binding ? binding->GetDiscParts() : nullptr;
    for (int32_t j = 0, m = parts ? parts->Count() : 0; j < m; ++j)
      if (auto* part = ObjectAs<TDiscPartItem>(parts->Items(j)); part && part->GetDiscLine() == discountLine) {
        parts->Delete(j);
        break;
      }
  }
}

void TDish::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  auto* combo = root ? ObjectAs<TDish>(root->FindByUNIAndClass(ComboDishUNI, TDish::StaticClass())) : nullptr;
  if (FComboDish && FComboDish != combo) FComboDish->FComboItems->Extract(this);
  FComboDish = combo;
  FComboDiscount =
      root ? ObjectAs<TDiscountItem>(root->FindByUNIAndClass(ComboDiscUNI, TDiscountItem::StaticClass())) : nullptr;
  FChargeLine = root ? ObjectAs<tChargeLine>(root->FindByUNIAndClass(ChargeUNI, tChargeLine::StaticClass())) : nullptr;
  if (FComboDish && FComboDish->FComboItems->IndexOf(this) < 0) FComboDish->FComboItems->AddItem(this);
  FComboModifier =
      FComboDish && ComboModiUNI != 0
          ? ObjectAs<TModiItem>(FComboDish->FModifiers->FindByUNIAndClass(ComboModiUNI, TModiItem::StaticClass()))
          : nullptr;
  FModifiers->SessionLoaded(root);
  FConsumators->SessionLoaded(root);
  FDiscounts->SessionLoaded(root);
  FVoids->SessionLoaded(root);
  FPayBindings->SessionLoaded(root);
  RecalcQuantity();
  for (TDrawItemList* list :
       {static_cast<TDrawItemList*>(FModifiers.get()), static_cast<TDrawItemList*>(FConsumators.get())})
    for (int32_t i = 0, n = list->Count(); i < n; ++i)
      if (TDrawItem* item = list->Items(i)) item->SetState(FState, true);
  for (int32_t i = 0, n = FVoids->Count(); i < n; ++i)
    if (auto* item = ObjectAs<TVoidItem>(FVoids->Items(i)); item && item->Printed) item->SetState(FState, true);
  if (FComboDish) FComboDish->RecalcQuantity();
}

VQ_BEGIN_CLASS(TComboItemList)
VQ_END_CLASS

#define VQ_DISH_KDS(Name, State) VQ_PROP(Name, &Self::GetKdsIs, nullptr).Index(State)
#define VQ_DISH_FLAG(Name, Flag) VQ_PROP(Name, &Self::GetFlag, &Self::SetFlag).Index(Flag).Stored(false)

VQ_BEGIN_CLASS(TDish)
VQ_PROP(Quantity, &Self::GetQuantity, nullptr);
VQ_PROP(Pieces, &Self::Pieces, &Self::Pieces);
VQ_PROP(SrcQuantity, &Self::GetSrcQuantity, &Self::SetSrcQuantity);
VQ_PROP(WriteOffQuantity, &Self::WriteOffQuantity, &Self::WriteOffQuantity);
VQ_PROP(FreeQuantity, &Self::FreeQuantity, &Self::FreeQuantity);
VQ_PROP(IsUserPrice, &Self::IsUserPrice, &Self::IsUserPrice);
VQ_PROP(Price, &Self::Price, &Self::Price);
VQ_PROP(UserPrice, &Self::GetUserPrice, &Self::SetUserPrice);
VQ_PROP(MenuItemPrice, &Self::MenuItemPrice, &Self::MenuItemPrice);
VQ_PROP(PRListSum, &Self::PRListSum, &Self::PRListSum);
VQ_PROP(SrcPRListSum, &Self::SrcPRListSum, &Self::SrcPRListSum);
VQ_PROP(ConsumSum, &Self::ConsumSum, &Self::ConsumSum);
VQ_PROP(CalcConsumSum, &Self::CalcConsumSum, &Self::CalcConsumSum);
VQ_PROP(BonusBaseSum, &Self::BonusBaseSum, &Self::BonusBaseSum);
VQ_PROP(CookMins, &Self::GetCookMins, nullptr);
VQ_PROP(QntFormat, &Self::GetQntFormat, nullptr);
VQ_PROP(PriceAddition, &Self::GetPriceAddition, nullptr);
VQ_PROP(MinPrice, &Self::GetMinPrice, nullptr);
VQ_PROP(Seat, &Self::Seat, &Self::Seat);
VQ_PROP(Modifiers, &Self::GetModifiers, nullptr);
VQ_PROP(Discounts, &Self::GetDiscounts, nullptr);
VQ_PROP(Consumators, &Self::GetConsumators, nullptr);
VQ_PROP(Voids, &Self::GetVoids, nullptr);
VQ_PROP(iTaxDishType, &Self::iTaxDishType, &Self::iTaxDishType);
VQ_PROP(Flags, &Self::Flags, &Self::Flags);
VQ_PROP(IsCombo, &Self::GetIsCombo, nullptr);
VQ_PROP(IsComboComp, &Self::GetIsComboComp, nullptr);
VQ_PROP(IsTariff, &Self::GetIsTariff, nullptr);
VQ_PROP(PriceSumBinded, &Self::GetPriceSumBinded, nullptr);
VQ_PROP(PayBindings, &Self::GetPayBindings, nullptr);
VQ_PROP(SumWithDiscounts, &Self::GetSumWithDiscounts, nullptr);
VQ_PROP(PaySum, &Self::GetPaySum, nullptr);
VQ_PROP(ClearSum, &Self::ClearSum, &Self::ClearSum);
VQ_PROP(ClosedPaySum, &Self::GetClosedPaySum, nullptr);
VQ_PROP(CalcDiscSum, &Self::GetCalcDiscSum, nullptr);
VQ_PROP(KDSIdent, &Self::KDSIdent, &Self::KDSIdent);
VQ_PROP(KDSState, &Self::KDSState, &Self::KDSState);
VQ_PROP(KDSFlags, &Self::KDSFlags, &Self::KDSFlags);
VQ_PROP(MenuCategory, &Self::MenuCategory, &Self::MenuCategory);
VQ_PROP(MenuCookTime, &Self::MenuCookTime, &Self::MenuCookTime);
VQ_PROP(SentAT, &Self::SentAT, &Self::SentAT);
VQ_PROP(InitAT, &Self::InitAT, &Self::InitAT);
VQ_PROP(DoneAT, &Self::DoneAT, &Self::DoneAT);
VQ_PROP(TakeAT, &Self::TakeAT, &Self::TakeAT);
VQ_PROP(CollectAT, &Self::CollectAT, &Self::CollectAT);
VQ_PROP(CollectedAT, &Self::CollectedAT, &Self::CollectedAT);
VQ_PROP(StartParkAT, &Self::StartParkAT, &Self::StartParkAT);
VQ_PROP(EndParkAT, &Self::EndParkAT, &Self::EndParkAT);
VQ_PROP(SentManagerID, &Self::SentManagerID, &Self::SentManagerID);
VQ_PROP(InitManagerID, &Self::InitManagerID, &Self::InitManagerID);
VQ_PROP(DoneManagerID, &Self::DoneManagerID, &Self::DoneManagerID);
VQ_PROP(TakeManagerID, &Self::TakeManagerID, &Self::TakeManagerID);
VQ_PROP(CollectManagerID, &Self::CollectManagerID, &Self::CollectManagerID);
VQ_PROP(CollectedManagerID, &Self::CollectedManagerID, &Self::CollectedManagerID);
VQ_PROP(StartParkManagerID, &Self::StartParkManagerID, &Self::StartParkManagerID);
VQ_PROP(EndParkManagerID, &Self::EndParkManagerID, &Self::EndParkManagerID);
VQ_PROP(KdsStationID, &Self::KdsStationID, &Self::KdsStationID);
VQ_PROP(ServPrintNum, &Self::ServPrintNum, &Self::ServPrintNum);
VQ_PROP(KdsStateName, &Self::GetKdsStateName, nullptr);
VQ_DISH_KDS(KdsSent, kdsSent);
VQ_DISH_KDS(KdsStarted, kdsStarted);
VQ_DISH_KDS(KdsReady, kdsReady);
VQ_DISH_KDS(KdsTakeOff, kdsOut);
VQ_DISH_KDS(Collect, kdsCollect);
VQ_DISH_KDS(Collected, kdsCollected);
VQ_DISH_KDS(StartPark, kdsStartPark);
VQ_DISH_KDS(EndPark, kdsEndPark);
VQ_PROP(QuantityStr, &Self::GetQuantityStr, nullptr);
VQ_PROP(PrevTableID, &Self::PrevTableID, &Self::PrevTableID);
VQ_PROP(DosingDevID, &Self::DosingDevID, &Self::DosingDevID);
VQ_PROP(ModiNeeded, &Self::GetModiNeeded, nullptr);
VQ_PROP(ModiDeferred, &Self::GetModiNeeded, nullptr);
VQ_PROP(ActiveDosing, &Self::GetActiveDosing, nullptr);
VQ_DISH_FLAG(WasJoined, dfWasJoined);
VQ_DISH_FLAG(IsDefComp, dfIsDefComp);
VQ_DISH_FLAG(FixedPrice, dfFixedPrice);
VQ_PROP(SeatName, &Self::GetSeatName, nullptr);
VQ_PROP(SelectedQuantity, &Self::SelectedQuantity, &Self::SelectedQuantity);
VQ_PROP(Selected, &Self::Selected, &Self::Selected).Stored(false);
VQ_PROP(UnSelected, &Self::GetUnSelected, nullptr);
VQ_PROP(ComboModiUNI, &Self::ComboModiUNI, &Self::ComboModiUNI);
VQ_PROP(ComboDishUNI, &Self::ComboDishUNI, &Self::ComboDishUNI);
VQ_PROP(DishNotPrinted, &Self::DishNotPrinted, &Self::DishNotPrinted);
VQ_PROP(ComboDiscUNI, &Self::ComboDiscUNI, &Self::ComboDiscUNI);
VQ_PROP(ChargeUNI, &Self::ChargeUNI, &Self::ChargeUNI);
VQ_PROP(AddByAlgorithm, &Self::AddByAlgorithm, &Self::AddByAlgorithm);
VQ_PROP(CreationDateTime, &Self::CreationDateTime, &Self::CreationDateTime);
VQ_PROP(SourceGUIDString, &Self::SourceGUIDString, &Self::SourceGUIDString);
VQ_PROP(MainPrintName, &Self::GetMainPrintName, nullptr);
VQ_PROP(AltPrintName, &Self::GetAltPrintName, nullptr);
VQ_PROP(ShortName, &Self::GetShortName, nullptr);
VQ_PROP(PrevComboInfo, &Self::PrevComboInfo, &Self::PrevComboInfo);
VQ_END_CLASS

}  // namespace vq

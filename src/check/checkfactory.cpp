#include "check/checkfactory.h"

#include "check/checkerrors.h"
#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "domain/menu/menuitems.h"
#include "domain/money/discounts.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"

namespace vq {

TChargeLocalization DiscountLocalization(const TOrderSessions* sessions, const TDiscount* discount, uint8_t seat) {
  const bool oneOrder = !sessions || sessions->OneOrder;
  if (discount && discount->FFlags.Contains(dfOnSeat) && seat != 0) return oneOrder ? chlOrderSeat : chlVisitSeat;
  if (discount && discount->FFlags.Contains(dfOnOrder)) return oneOrder ? chlOrder : chlVisit;
  return chlNone;
}

TCheckItem* tSimpleCheckItemFactory::CreateItem(TClass cls, int32_t sifr, uint8_t seat) {
  TReferentCollection* discounts = CollectionByRefNo(kDiscountsRefNo);
  auto* discount = discounts && sifr != 0 ? ObjectAs<TDiscount>(discounts->FindItem(sifr)) : nullptr;
  if (cls->InheritsFrom(tChargeLine::StaticClass()) && !(discount && discount->FChargeMenuItem.Value() != 0))
    ProcessErrorDescr(eChargeWithoutMenuItem,
                      {discount ? discount->GetItemName() : std::string(), discount ? discount->GetCode() : 0});
  std::unique_ptr<TCheckItem> item(static_cast<TCheckItem*>(FindCheckClass(cls->ClassName())->Create().release()));
  item->Sifr = sifr;
  item->SetSession(FSession);
  if (const TPropInfo* prop = item->ClassType()->FindProperty("Seat")) SetOrdProp(item.get(), prop, seat);
  item->iCreator = item->iAuthor = FEmployee;
  item->SetModified(true);
  TCheckItem* created = item.get();
  const bool joins =
      FSession && !ObjectAs<TModiItem>(created) && !ObjectAs<TVoidItem>(created) && !ObjectAs<TConsumItem>(created);
  if (joins) FSession->GetLines()->Add(item.release());
  if (auto* line = ObjectAs<TDiscountItem>(created)) {
    line->CreateTime = Now();
    if (discount) line->AssignDiscount(discount);
    line->Localization = DiscountLocalization(FSession ? FSession->GetSessions() : nullptr, discount, seat);
  }
  if (auto* dish = ObjectAs<TDish>(created)) {
    if (TVQ7MenuItem* menuItem = dish->GetMenuItem()) dish->iTaxDishType = menuItem->FTaxDishType.Value();
    dish->CreationDateTime = Now();
  }
  if (auto* charge = ObjectAs<tChargeLine>(created); charge && FSession && discount) {
    // The dish names its line by UNI and the line its dish: both need one.
    if (charge->GetUNI() == 0 && FSession->GetSessions()) charge->AssignNewUNI();
    auto* dish = static_cast<TDish*>(CreateItem(TDish::StaticClass(), discount->FChargeMenuItem.Value(), seat));
    if (dish->GetUNI() == 0 && FSession->GetSessions()) dish->AssignNewUNI();
    dish->SetChargeLine(charge);
    dish->SetSrcQuantity(TQuantity(1000));
    charge->ChargeDishUNI = dish->GetUNI();
  }
  return joins ? created : item.release();
}

std::unique_ptr<ICheckItemFactory> CreateCheckItemFactory(int32_t employee, TOrderSession* session) {
  return std::make_unique<tSimpleCheckItemFactory>(employee, session);
}

TCheckItem* CreateCheckItem(TClass cls, int32_t sifr, int32_t employee, uint8_t seat, TOrderSession* session) {
  return CreateCheckItemFactory(employee, session)->CreateItem(cls, sifr, seat);
}

}  // namespace vq

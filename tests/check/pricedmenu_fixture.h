// A priced menu for recalculation tests: price types 2 (plain values) and 3
// (percentage modifiers and combo slots, low limits and consumation), menu items with their
// prices, a usual and a combo modifier group with a modifier each, a
// consumator, currencies with their rounding, and an order with one session.
// The stored check of storedcheck.h is priced by this menu under type 2.
#pragma once

#include "check/orders.h"
#include "check/ordersessions.h"
#include "checkrefs_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/money/currencies.h"
#include "domain/periphery/guests.h"

namespace vq::test {

class PricedMenu : public CheckRefsFixture {
 protected:
  PricedMenu() {
    RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
    RefCollectionNames()[kPricesRefNo] = "PRICES";
    types_ = new TPriceTypes;
    types_->SetName("PRICETYPES");
    prices_ = new TPrices;
    prices_->SetName("PRICES");
    prices_->SetIdentRange(1, 1 << 30);
    Type(2, {});
    Type(3, TPriceTypeFlags{ptModiPercent, ptComboPercent, ptDishLimitPercent, ptConsumPercent, ptBonusPercent});
    types_->MarkLoaded();
    prices_->MarkLoaded();

    menu_ = NewCollection(kMenuItemsRefNo, "MENUITEMS", TVQ7MenuItem::StaticClass());
    MenuItem(100, "Soup", 600);
    MenuItem(200, "Lunch", 1500)->FSaleObjectType = sotComboMenuItem;
    MenuItem(201, "Steak", 1000);
    MenuItem(300, "Wine", 650);
    MenuItem(301, "Service", 200);
    // A classifier, so that groups under its root count as usable.
    RefCollectionNames()[kModiGroupsRefNo] = "MODIGROUPS";
    groups_ = new TModiGroups;
    groups_->SetName("MODIGROUPS");
    groups_->CreateItem(0);
    groups_->FindRoot();
    groups_->MarkLoaded();
    AddNamed<TModiGroup>(groups_, 40, "Extras");
    AddNamed<TModiGroup>(groups_, 41, "Lunch slots")->FModiGroupType = mgtCombo;
    modifiers_ = NewCollection(kModifiersRefNo, "MODIFIERS", TModifier::StaticClass());
    Modifier(500, "Sauce", 40);
    Modifier(501, "Main course", 41);
    Price(2, 501, psModifierCombo, 0);
    schemes_ = NewCollection(kModiSchemesRefNo, "MODISCHEMES", TModiScheme::StaticClass());
    details_ = NewCollection(kModiSchemeDetailsRefNo, "MODISCHEMEDETAILS", TModiSchemeDetail::StaticClass());
    consumators_ = NewCollection(kConsumatorsRefNo, "CONSUMATORS", TConsumator::StaticClass());
    AddNamed<TConsumator>(consumators_, 70, "Hostess");
    currencies_ = NewCollection(kCurrenciesRefNo, "CURRENCIES", TCurrency::StaticClass());
    AddNamed<TCurrency>(currencies_, 1, "Rouble", 10)->FRateClass = 0;

    order.iBasicCurrency = 1;
    sessions = new TOrderSessions;
    order.SetSessions(sessions);
    sessions->SetOrder(&order);
    session = new TOrderSession;
    session->iPriceScale = 2;
    sessions->Add(session);
  }

  TPriceType* Type(int32_t ident, TPriceTypeFlags flags) {
    auto* type = static_cast<TPriceType*>(types_->CreateItem(ident));
    type->FName = dynstr040("T" + std::to_string(ident));
    type->FStatus = rsActive;
    type->FFlags = flags;
    return type;
  }
  void Price(int32_t type, int32_t object, TPriceSpecies species, int64_t value) {
    auto* p = static_cast<TCommonPriceValue*>(prices_->CreateItem(++priceIdent_));
    p->FPriceType = TLinkToPriceType(type);
    p->FObjectID = TLinkToSomeItem(object);
    p->FSpecies = species;
    p->FValue = TMoney(value);
    prices_->RemoveFromIndexes(p, false);  // re-keyed with its values
    prices_->AddToIndexes(p);
  }
  // A menu item priced under type 2 (no price for kNoPrice).
  TVQ7MenuItem* MenuItem(int32_t ident, const std::string& name, int64_t price) {
    auto* item = AddNamed<TVQ7MenuItem>(menu_, ident, name);
    if (price != kNoPrice) Price(2, ident, psDish, price);
    return item;
  }
  TModifier* Modifier(int32_t ident, const std::string& name, int32_t group) {
    auto* modifier = AddNamed<TModifier>(modifiers_, ident, name);
    modifier->FParent = group;
    return modifier;
  }
  TCurrency* Currency() { return static_cast<TCurrency*>(currencies_->FindItem(1)); }

  // A dish of the session, bound, with quantity and menu item.
  TDish* AddDish(int32_t sifr, int64_t quantity, TDish* dish = nullptr) {
    if (!dish) dish = new TDish;
    dish->Sifr = sifr;
    dish->SetSession(session);
    dish->SetSrcQuantity(TQuantity(quantity));
    session->GetLines()->Add(dish);
    return dish;
  }

  TOrder order;
  TOrderSessions* sessions = nullptr;
  TOrderSession* session = nullptr;
  TReferentCollection* menu_ = nullptr;
  TModiGroups* groups_ = nullptr;
  TReferentCollection* modifiers_ = nullptr;
  TReferentCollection* schemes_ = nullptr;
  TReferentCollection* details_ = nullptr;
  TReferentCollection* consumators_ = nullptr;
  TReferentCollection* currencies_ = nullptr;

 private:
  TPriceTypes* types_ = nullptr;
  TPrices* prices_ = nullptr;
  int32_t priceIdent_ = 0;
};

}  // namespace vq::test

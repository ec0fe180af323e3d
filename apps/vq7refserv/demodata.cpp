#include "demodata.h"

#include "core/errors.h"
#include "domain/currencies.h"
#include "domain/discounts.h"
#include "domain/employees.h"
#include "domain/halls.h"
#include "domain/itemsof.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "domain/modifiers.h"
#include "domain/prices.h"
#include "domain/restaurants.h"
#include "domain/taxes.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

class TDemoBuilder {
 public:
  template <class T>
  T* New(int32_t refNo, int32_t ident) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
    auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident)));
    if (item == nullptr)
      throw Exception("Demo data: collection " + c->GetNameText() + " does not make " + T::StaticClass()->ClassName());
    return item;
  }
  template <class T>
  T* Named(int32_t refNo, int32_t ident, const std::string& name) {
    T* item = New<T>(refNo, ident);
    item->SetName(dynstr040(name));
    item->SetStatus(rsActive);
    return item;
  }
  void Post(TReferentItem* item) {
    item->Post();
    ++counts.Items;
  }
  // The employee in the role; the link the rule makes is stored as well.
  void AddToRole(int32_t role, TEmployee* employee) {
    AddEmployeeToRole(RefItemOf<TRole>(kRolesRefNo, role), employee);
    auto* links = ObjectAs<TEmployeeRoleItems>(static_cast<TObject*>(CollectionByRefNo(kEmployeeRolesRefNo)));
    TEmployeeRoleItem* link = links ? links->FindLink(role, employee->GetIdent()) : nullptr;
    if (link == nullptr) throw Exception("Demo data: employee " + employee->FName.Value() + " is in no role");
    link->LogChange();
    ++counts.Items;
  }

  TDemoDataCounts counts;
};

const char* const kCategories[kDemoCategories] = {"Starters", "Soups", "Salads", "Grill",
                                                  "Pasta",    "Fish",  "Desserts", "Drinks"};
const char* const kRestaurants[2] = {"Riverside Bistro", "Hilltop Grill"};
const char* const kModiGroups[4] = {"Doneness", "Sides", "Sauces", "Temperature"};
const char* const kModifiers[4][6] = {{"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"},
                                      {"Fries", "Rice", "Salad", "Vegetables", "Mash", "Bread"},
                                      {"Pepper", "Garlic", "Mushroom", "Cheese", "Barbecue", "Chili"},
                                      {"Hot", "Warm", "Cold", "Iced", "No ice", "Room"}};

}  // namespace

TDemoDataCounts BuildDemoData(std::int32_t adminIdent, const std::string& adminName) {
  // The demo is built as the administrator, holding every privilege and right.
  TManUserInfo saved;
  saved.Assign(&CurrentManUser());
  ScopeExit restore([&] { CurrentManUser().Assign(&saved); });
  CurrentManUser().FIdent = adminIdent;
  CurrentManUser().FName = adminName;
  for (int32_t i = 0; i < 256; ++i) CurrentManUser().GetPrivileges()->Include(i);
  for (int32_t i = 0; i < 2040; ++i) CurrentManUser().GetRights()->Include(i);

  TDemoBuilder b;
  // Money: two currency types, a national currency and a card.
  b.Post(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 1, "Cash"));
  b.Post(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 2, "Cards"));
  auto* euro = b.Named<TCurrency>(kCurrenciesRefNo, 1, "Euro");
  euro->FParent = TLinkToCurrencyType(1);
  b.Post(euro);
  auto* card = b.Named<TCurrency>(kCurrenciesRefNo, 2, "Credit card");
  card->FParent = TLinkToCurrencyType(2);
  b.Post(card);

  // Taxes and the dish kinds they apply to.
  const char* const taxes[2] = {"VAT 20%", "Service tax 5%"};
  for (int32_t t = 1; t <= 2; ++t) {
    auto* tax = b.Named<TVQ7Tax>(kTaxesRefNo, t, taxes[t - 1]);
    tax->FPriority = t;
    b.Post(tax);
  }
  b.Post(b.Named<TTaxDishType>(kTaxDishTypesRefNo, 1, "Food"));
  b.Post(b.Named<TTaxDishType>(kTaxDishTypesRefNo, 2, "Beverages"));

  // Discounts: a discount and a markup.
  auto* discount = b.Named<TDiscount>(kDiscountsRefNo, 1, "Happy hour");
  discount->FMode = dmDiscount;
  discount->FCountType = ctPercent;
  b.Post(discount);
  auto* markup = b.Named<TDiscount>(kDiscountsRefNo, 2, "Service charge");
  markup->FMode = dmMarkup;
  markup->FCountType = ctPercent;
  b.Post(markup);

  // Restaurants, two halls each, tables numbered per restaurant.
  for (int32_t r = 1; r <= 2; ++r) {
    auto* restaurant = b.Named<TVQ7Restaurant>(kRestaurantsRefNo, r, kRestaurants[r - 1]);
    restaurant->FBasicCurrency = TLinkToCurrency(1);
    b.Post(restaurant);
    for (int32_t h = 1; h <= 2; ++h) {
      const int32_t hall = (r - 1) * 2 + h;
      auto* plan = b.Named<THallPlan>(kHallPlansRefNo, hall, std::string(h == 1 ? "Main hall" : "Terrace") +
                                                                  " " + std::to_string(r));
      plan->SetRestaurant(TLinkToRestaurant(r));
      b.Post(plan);
      for (int32_t t = 1; t <= kDemoTablesPerHall; ++t) {
        const int32_t number = h * 100 + t;
        auto* table = b.New<Tvq7Table>(kTablesRefNo, (hall - 1) * kDemoTablesPerHall + t);
        table->SetHall(TLinkToHallPlan(hall));
        table->SetCode(number);
        table->SetName(dynstr040(std::to_string(number)));
        table->FMaxGuests = 2 + t % 5;
        table->SetStatus(rsActive);
        b.Post(table);
      }
    }
  }

  // The menu: categories, dishes, modifier groups and modifiers, prices.
  b.Post(b.Named<TPriceType>(kPriceTypesRefNo, 1, "Main prices"));
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    auto* category = b.Named<TCategListItem>(kCategListRefNo, c, kCategories[c - 1]);
    b.Post(category);
  }
  int32_t dish = 0;
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    for (int32_t n = 1; n <= kDemoDishesPerCategory; ++n) {
      ++dish;
      auto* item = b.Named<TVQ7MenuItem>(kMenuItemsRefNo, dish, std::string(kCategories[c - 1]) + " #" + std::to_string(n));
      item->FParent = c;
      item->FTaxDishType = TLinkToTaxDishType(c == kDemoCategories ? 2 : 1);
      b.Post(item);
      auto* price = b.New<TCommonPriceValue>(kPricesRefNo, dish);
      price->FPriceType = TLinkToPriceType(1);
      price->FObjectID = TLinkToSomeItem(dish);
      price->FSpecies = psDish;
      price->FValue = TMoney(250 + 37 * ((dish * 7) % 60));
      b.Post(price);
      ++b.counts.Dishes;
    }
  }
  int32_t modifier = 0;
  for (int32_t g = 1; g <= 4; ++g) {
    b.Post(b.Named<TModiGroup>(kModiGroupsRefNo, g, kModiGroups[g - 1]));
    for (const char* name : kModifiers[g - 1]) {
      auto* m = b.Named<TModifier>(kModifiersRefNo, ++modifier, name);
      m->SetParent(TLinkToModiGroup(g));
      m->FSortNum = modifier * 10;
      b.Post(m);
    }
  }

  // People: an administrators' and a waiters' role in each restaurant, the
  // administrator and four waiters.
  for (int32_t r = 1; r <= 2; ++r) {
    auto* admins = b.Named<TRole>(kRolesRefNo, r * 10 + 1, std::string("Administrators ") + std::to_string(r));
    admins->SetRestaurant(TLinkToRestaurant(r));
    for (int32_t i = 0; i < 256; ++i) admins->GetPrivileges()->Include(i);
    for (int32_t i = 0; i < 2040; ++i) admins->GetRights()->Include(i);
    b.Post(admins);
    auto* waiters = b.Named<TRole>(kRolesRefNo, r * 10 + 2, std::string("Waiters ") + std::to_string(r));
    waiters->SetRestaurant(TLinkToRestaurant(r));
    b.Post(waiters);
  }
  auto* admin = b.Named<TEmployee>(kEmployeesRefNo, adminIdent, adminName);
  admin->FDefaultRestaurant = TLinkToRestaurant(1);
  b.Post(admin);
  b.AddToRole(11, admin);
  const char* const waiters[4] = {"Anna", "Ben", "Clara", "David"};
  for (int32_t w = 0; w < 4; ++w) {
    auto* e = b.Named<TEmployee>(kEmployeesRefNo, 100 + w, waiters[w]);
    e->FDefaultRestaurant = TLinkToRestaurant(1 + w % 2);
    b.Post(e);
    b.AddToRole((1 + w % 2) * 10 + 2, e);
  }
  return b.counts;
}

}  // namespace vq

#include "refserv/demodata.h"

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
#include "domain/reftablelist.h"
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
    return item;
  }
  // Active once every field is set: activation runs the class's checks.
  template <class T>
  void PostActive(T* item) {
    item->SetStatus(rsActive);
    Post(item);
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

const char* const kCategories[kDemoCategories] = {"Starters", "Soups", "Salads",   "Grill",
                                                  "Pasta",    "Fish",  "Desserts", "Drinks"};
const char* const kRestaurants[2] = {"Riverside Bistro", "Hilltop Grill"};
const char* const kModiGroups[4] = {"Doneness", "Sides", "Sauces", "Temperature"};
const char* const kModifiers[4][6] = {{"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"},
                                      {"Fries", "Rice", "Salad", "Vegetables", "Mash", "Bread"},
                                      {"Pepper", "Garlic", "Mushroom", "Cheese", "Barbecue", "Chili"},
                                      {"Hot", "Warm", "Cold", "Iced", "No ice", "Room"}};

// Collection rights as a chain sets them: every role views, only the
// administrators' roles (which hold every right) edit and delete.
void SetDemoCollectionRights() {
  TReferentCollection* tables = CollectionByRefNo(kRefTablesRefNo);
  for (int32_t i = 0; tables != nullptr && i < tables->GetCount(); ++i) {
    auto* table = ObjectAs<TRefTable>(static_cast<TObject*>(tables->GetItem(i)));
    if (table == nullptr) continue;
    table->BeginEdit();
    table->FSelectAct = kDemoViewRight;
    table->FUpdateAct = kDemoEditRight;
    table->FDeleteAct = kDemoDeleteRight;
    table->FChildAct = kDemoEditRight;
    table->Post();
  }
}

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
  // A tax becomes active once it has an active rate.
  const char* const taxes[2] = {"VAT", "Service tax"};
  const int32_t rates[2] = {2000, 500};
  for (int32_t t = 1; t <= 2; ++t) {
    auto* tax = b.New<TVQ7Tax>(kTaxesRefNo, t);
    tax->SetName(dynstr040(taxes[t - 1]));
    tax->FPriority = t;
    b.Post(tax);
    auto* rate = b.New<TTaxRateItem>(kTaxRatesRefNo, t);
    rate->SetName(dynstr040(std::to_string(rates[t - 1] / 100) + "%"));
    rate->FTax = TLinkToTax(t);
    rate->SetTaxRate(TPercent(rates[t - 1]));
    rate->SetStatus(rsActive);
    b.Post(rate);
    tax->SetStatus(rsActive);
    b.Post(tax);
  }
  // Fiscal groups, each active once it has its policy for any order type and
  // category: food with VAT, beverages with VAT and the service tax.
  const char* const groups[2] = {"Food", "Beverages"};
  for (int32_t g = 1; g <= 2; ++g) {
    auto* group = b.New<TTaxDishType>(kTaxDishTypesRefNo, g);
    group->SetName(dynstr040(groups[g - 1]));
    b.Post(group);
    auto* policy = b.New<TTaxDishRule>(kTaxDishRulesRefNo, g);
    policy->SetName(dynstr040(std::string(groups[g - 1]) + " policy"));
    policy->FTaxDishType = TLinkToTaxDishType(g);
    for (int32_t t = 1; t <= g; ++t) policy->GetRates()->SetValue(t, t);
    policy->SetStatus(rsActive);
    b.Post(policy);
    group->SetStatus(rsActive);
    b.Post(group);
  }

  // Money: an exemption every payment uses, two currency types, a national
  // currency and a card.
  b.PostActive(b.Named<TTaxPayType>(kTaxPayTypesRefNo, 1, "No exemption"));
  auto* rate = b.Named<TRateClass>(kRateClassesRefNo, 1, "National");
  rate->FISOCode = String3("EUR");
  b.PostActive(rate);
  b.PostActive(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 1, "Cash"));
  b.PostActive(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 2, "Cards"));
  auto* euro = b.Named<TCurrency>(kCurrenciesRefNo, 1, "Euro");
  euro->FParent = TLinkToCurrencyType(1);
  euro->FTaxPayType = 1;
  b.PostActive(euro);
  auto* card = b.Named<TCurrency>(kCurrenciesRefNo, 2, "Credit card");
  card->FParent = TLinkToCurrencyType(2);
  card->FTaxPayType = 1;
  b.PostActive(card);

  // Taxes and the dish kinds they apply to.
  // Discounts: a discount and a markup, each active once it has its detail.
  const char* const discounts[2] = {"Happy hour", "Service charge"};
  for (int32_t d = 1; d <= 2; ++d) {
    auto* discount = b.Named<TDiscount>(kDiscountsRefNo, d, discounts[d - 1]);
    discount->FMode = d == 1 ? dmDiscount : dmMarkup;
    discount->FCountType = ctPercent;
    b.Post(discount);
    auto* detail = b.New<TDiscountDetail>(kDiscountDetailsRefNo, d);
    detail->FDiscount = TLinkToDiscount(d);
    detail->FDPercent = TPercent(d == 1 ? 1000 : 500);
    b.Post(detail);
    b.PostActive(discount);
  }

  // A region whose national currency is the euro; its restaurants, two
  // halls each, tables numbered per restaurant.
  auto* region = b.Named<TVQ7RestaurantRegion>(kRestaurantRegionsRefNo, 1, "Old Town");
  region->FNationalCurrency = TLinkToCurrency(1);
  b.PostActive(region);
  for (int32_t r = 1; r <= 2; ++r) {
    auto* restaurant = b.Named<TVQ7Restaurant>(kRestaurantsRefNo, r, kRestaurants[r - 1]);
    restaurant->FRegion = TLinkToRestaurantRegion(1);
    restaurant->FBasicCurrency = TLinkToCurrency(1);
    b.PostActive(restaurant);
    for (int32_t h = 1; h <= 2; ++h) {
      const int32_t hall = (r - 1) * 2 + h;
      auto* plan = b.Named<THallPlan>(kHallPlansRefNo, hall,
                                      std::string(h == 1 ? "Main hall" : "Terrace") + " " + std::to_string(r));
      plan->SetRestaurant(TLinkToRestaurant(r));
      b.PostActive(plan);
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
  b.PostActive(b.Named<TPriceType>(kPriceTypesRefNo, 1, "Main prices"));
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    auto* category = b.Named<TCategListItem>(kCategListRefNo, c, kCategories[c - 1]);
    b.PostActive(category);
  }
  int32_t dish = 0;
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    for (int32_t n = 1; n <= kDemoDishesPerCategory; ++n) {
      ++dish;
      auto* item =
          b.Named<TVQ7MenuItem>(kMenuItemsRefNo, dish, std::string(kCategories[c - 1]) + " #" + std::to_string(n));
      item->FParent = c;
      item->FTaxDishType = TLinkToTaxDishType(c == kDemoCategories ? 2 : 1);
      b.PostActive(item);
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
    b.PostActive(b.Named<TModiGroup>(kModiGroupsRefNo, g, kModiGroups[g - 1]));
    for (const char* name : kModifiers[g - 1]) {
      auto* m = b.Named<TModifier>(kModifiersRefNo, ++modifier, name);
      m->SetParent(TLinkToModiGroup(g));
      m->FSortNum = modifier * 10;
      b.PostActive(m);
    }
  }

  // People: an administrators' and a waiters' role in each restaurant, the
  // administrator and four waiters.
  for (int32_t r = 1; r <= 2; ++r) {
    auto* admins = b.Named<TRole>(kRolesRefNo, r * 10 + 1, std::string("Administrators ") + std::to_string(r));
    admins->SetRestaurant(TLinkToRestaurant(r));
    for (int32_t i = 0; i < 256; ++i) admins->GetPrivileges()->Include(i);
    for (int32_t i = 0; i < 2040; ++i) admins->GetRights()->Include(i);
    b.PostActive(admins);
    auto* waiters = b.Named<TRole>(kRolesRefNo, r * 10 + 2, std::string("Waiters ") + std::to_string(r));
    waiters->SetRestaurant(TLinkToRestaurant(r));
    waiters->GetRights()->Include(kDemoViewRight);
    b.PostActive(waiters);
  }
  auto* admin = b.Named<TEmployee>(kEmployeesRefNo, adminIdent, adminName);
  admin->FDefaultRestaurant = TLinkToRestaurant(1);
  b.PostActive(admin);
  b.AddToRole(11, admin);
  const char* const waiters[4] = {"Anna", "Ben", "Clara", "David"};
  for (int32_t w = 0; w < 4; ++w) {
    auto* e = b.Named<TEmployee>(kEmployeesRefNo, 100 + w, waiters[w]);
    e->FDefaultRestaurant = TLinkToRestaurant(1 + w % 2);
    b.PostActive(e);
    b.AddToRole((1 + w % 2) * 10 + 2, e);
  }
  SetDemoCollectionRights();
  return b.counts;
}

}  // namespace vq

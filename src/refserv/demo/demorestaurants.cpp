// The chain grows beyond its first region: two harbour restaurants in a
// region of their own, restaurant concepts and a franchisee, and the
// restaurants' own tax groups of a few dishes in the global availability
// schedule, so that the tax-group rows have something to group and show.
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

template <class T>
T* NewNamed(int32_t refNo, int32_t ident, const char* name) {
  T* item = NewDemoItem<T>(refNo, ident);
  item->SetName(dynstr040(name));
  return item;
}

// Activation checks every field, so the status goes last.
void PostActive(TNamedClassifierItem* item) {
  item->SetStatus(rsActive);
  item->Post();
}

struct TDemoRestaurant {
  int32_t Ident;
  const char* Name;
  int32_t Region, Concept, Franchise;
};
// The first two exist already; they get their concept here. Concept 2's
// name is in lower case on purpose: groups sort without regard to case.
constexpr TDemoRestaurant kMoreRestaurants[] = {
    {3, "Harbour Cafe", kDemoHarbourRegion, 2, 1},
    {4, "Dockside", kDemoHarbourRegion, 1, 0},
};

struct TDemoTaxGroup {
  int32_t Restaurant, Dish, TaxGroup;
};
// Dish 4 has tax group 2 at both harbour restaurants; dish 5 differs
// between them.
constexpr TDemoTaxGroup kTaxGroups[] = {{3, 4, 2}, {4, 4, 2}, {3, 5, 1}, {4, 5, 2}};

}  // namespace

std::string DemoCellarbyCode(std::int32_t ident) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string code(4, '0');
  for (int i = 3; i >= 0 && ident > 0; --i, ident /= 62) code[std::size_t(i)] = kDigits[ident % 62];
  return code;
}

void BuildRestaurantGroupsDemo() {
  auto* region = NewNamed<TVQ7RestaurantRegion>(kRestaurantRegionsRefNo, kDemoHarbourRegion, "Harbour");
  region->FNationalCurrency = TLinkToCurrency(1);
  PostActive(region);
  PostActive(NewNamed<TVQ7RestaurantConcept>(kRestaurantConceptsRefNo, 1, "Grill House"));
  PostActive(NewNamed<TVQ7RestaurantConcept>(kRestaurantConceptsRefNo, 2, "bistro"));
  PostActive(NewNamed<TRestaurantFranchise>(kRestaurantFranchisesRefNo, 1, "North franchise"));
  for (const TDemoRestaurant& r : kMoreRestaurants) {
    auto* restaurant = NewNamed<TVQ7Restaurant>(kRestaurantsRefNo, r.Ident, r.Name);
    restaurant->FRegion = TLinkToRestaurantRegion(r.Region);
    restaurant->FConcept = TLinkToRestaurantConcept(r.Concept);
    restaurant->FFranchise = TLinkToRestaurantFranchise(r.Franchise);
    restaurant->FBasicCurrency = TLinkToCurrency(1);
    restaurant->SetCode(r.Ident);
    restaurant->FCellarbyCode = String4(DemoCellarbyCode(r.Ident));
    PostActive(restaurant);
  }
  // The restaurants with halls are numbered 1 and 2 for the user, whatever their idents.
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  for (int32_t code = 1; code <= 2; ++code) {
    const int32_t ident = kDemoHallRestaurants[code - 1];
    auto* r = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(restaurants->Find(ident)));
    if (r == nullptr) throw Exception("Demo data: restaurant " + std::to_string(ident) + " is missing");
    r->BeginEdit();
    r->FConcept = TLinkToRestaurantConcept(ident == kDemoRiverside ? 1 : 0);
    if (r->GetCode() < 1) r->SetCode(code);
    r->Post();
  }
  auto* schedule = dynamic_cast<TAvailabilityScheduleCollCommon*>(CollectionByRefNo(kAvailabilityGlobalRefNo));
  if (schedule == nullptr) throw Exception("Demo data: the global availability schedule is not served");
  for (const TDemoTaxGroup& t : kTaxGroups) schedule->SetTaxGroup(t.Restaurant, t.Dish, kMenuItemsRefNo, t.TaxGroup);
}

}  // namespace vq

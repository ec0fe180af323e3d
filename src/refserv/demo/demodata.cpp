#include "refserv/demo/demodata.h"

#include "core/system/errors.h"
#include "core/values/rttiutls.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftablelist.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

// The main hall's tables on its plan: five to a row on a 400 x 300 map,
// each showing its table's look.
void PlaceDemoTables(THallPlan* plan, int32_t hall) {
  for (int32_t t = 1; t <= kDemoTablesPerHall; ++t) {
    auto* item = static_cast<THallPlanItem*>(plan->GetItems()->CreateItem((hall - 1) * kDemoTablesPerHall + t));
    item->FLeft = 50 + ((t - 1) % 5) * 75;
    item->FTop = 70 + ((t - 1) / 5) * 140;
    item->FTouchRange = 25;
    item->FFontType = 10;  // the fixed 13-pixel face
    item->FSynchronized = true;
  }
}

class TDemoBuilder {
 public:
  // exact: the item is made of class T itself, not of the collection's own
  // item class (which editors' class filters may not list).
  template <class T>
  T* New(int32_t refNo, int32_t ident, bool exact = false) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
    auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident, exact ? T::StaticClass() : nullptr)));
    if (item == nullptr)
      throw Exception("Demo data: collection " + c->GetNameText() + " does not make " + T::StaticClass()->ClassName());
    return item;
  }
  template <class T>
  T* Named(int32_t refNo, int32_t ident, const std::string& name, bool exact = false) {
    T* item = New<T>(refNo, ident, exact);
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

// Dish names: ten dishes per category, each in four ways.
const char* const kDishes[kDemoCategories][10] = {
    {"Bruschetta", "Garlic bread", "Calamari", "Chicken wings", "Spring rolls", "Hummus plate", "Prawn cocktail",
     "Stuffed mushrooms", "Mozzarella sticks", "Nachos"},
    {"Tomato soup", "Minestrone", "French onion soup", "Chicken noodle soup", "Lentil soup", "Pumpkin soup",
     "Clam chowder", "Gazpacho", "Mushroom soup", "Goulash soup"},
    {"Caesar salad", "Greek salad", "Caprese", "Nicoise salad", "Waldorf salad", "Cobb salad", "Garden salad",
     "Quinoa salad", "Beetroot salad", "Coleslaw"},
    {"Ribeye steak", "Sirloin steak", "T-bone steak", "Fillet steak", "Lamb chops", "Pork ribs", "Chicken breast",
     "Beef burger", "Bratwurst", "Mixed grill"},
    {"Spaghetti carbonara", "Penne arrabbiata", "Lasagne", "Tagliatelle bolognese", "Fettuccine alfredo",
     "Ricotta ravioli", "Gnocchi with pesto", "Linguine vongole", "Spaghetti aglio e olio", "Mac and cheese"},
    {"Grilled salmon", "Fish and chips", "Sea bass", "Tuna steak", "Cod fillet", "Trout with almonds",
     "Seafood platter", "Grilled prawns", "Mussels", "Fish tacos"},
    {"Tiramisu", "Cheesecake", "Chocolate mousse", "Apple pie", "Creme brulee", "Panna cotta", "Ice cream", "Brownie",
     "Lemon tart", "Fruit salad"},
    {"Espresso", "Cappuccino", "Black tea", "Orange juice", "Apple juice", "Cola", "Lemonade", "Mineral water",
     "Draught beer", "House wine"}};
const char* const kDishWays[kDemoCategories][4] = {
    {"", " for two", " (half)", " platter"},           {" (cup)", " (bowl)", " with bread", " (vegan)"},
    {"", " with chicken", " with prawns", " (side)"},  {" 200 g", " 300 g", " 400 g", " with fries"},
    {"", " (small)", " with chicken", " gluten-free"}, {"", " (small)", " with rice", " with vegetables"},
    {"", " with cream", " with ice cream", " (mini)"}, {" (small)", " (medium)", " (large)", " to go"}};

// The n-th dish (from 1) of category c (from 1).
std::string DemoDishName(int32_t c, int32_t n) {
  const int32_t i = (n - 1) % 10, way = (n - 1) / 10 % 4;
  return std::string(kDishes[c - 1][i]) + kDishWays[c - 1][way];
}
const char* const kModiGroups[4] = {"Doneness", "Sides", "Sauces", "Temperature"};
const char* const kModifiers[4][6] = {{"Rare", "Medium rare", "Medium", "Medium well", "Well done", "Blue"},
                                      {"Fries", "Rice", "Salad", "Vegetables", "Mash", "Bread"},
                                      {"Pepper", "Garlic", "Mushroom", "Cheese", "Barbecue", "Chili"},
                                      {"Hot", "Warm", "Cold", "Iced", "No ice", "Room"}};

// Collection rights as a chain sets them: every role views, only the
// administrators' and managers' roles (which hold every privilege) edit and delete.
void SetDemoCollectionRights() {
  TReferentCollection* tables = CollectionByRefNo(kRefTablesRefNo);
  for (int32_t i = 0; tables != nullptr && i < tables->GetCount(); ++i) {
    auto* table = ObjectAs<TRefTable>(static_cast<TObject*>(tables->GetItem(i)));
    if (table == nullptr) continue;
    table->BeginEdit();
    table->FSelectAct = kDemoViewPrivilege;
    table->FUpdateAct = kDemoEditPrivilege;
    table->FDeleteAct = kDemoDeletePrivilege;
    table->FChildAct = kDemoEditPrivilege;
    table->Post();
  }
}

// Modifier schemes: which groups a dish offers, with how many choices
// (at least, at most; 0 for no limit).
struct TDemoScheme {
  const char* Name;
  struct Detail {
    int32_t Group, Least, Most;
  } Details[3];
};
const TDemoScheme kSchemes[3] = {
    {"Grill", {{1, 1, 1}, {2, 0, 2}, {3, 0, 1}}},
    {"Sides and sauces", {{2, 0, 2}, {3, 0, 1}, {0, 0, 0}}},
    {"Drinks", {{4, 0, 1}, {0, 0, 0}, {0, 0, 0}}},
};
// The scheme of each category's dishes (0: none).
const int32_t kCategorySchemes[kDemoCategories] = {0, 0, 0, 1, 2, 2, 0, 3};

// Modifier groups and their modifiers, then the schemes that offer them.
void BuildModifiers(TDemoBuilder& b) {
  int32_t modifier = 0;
  for (int32_t g = 1; g <= 4; ++g) {
    b.PostActive(b.Named<TModiGroupUsual>(kModiGroupsRefNo, g, kModiGroups[g - 1], true));
    for (const char* name : kModifiers[g - 1]) {
      auto* m = b.Named<TModifierUsual>(kModifiersRefNo, ++modifier, name, true);
      m->SetParent(TLinkToModiGroup(g));
      m->FSortNum = modifier * 10;
      b.PostActive(m);
    }
  }
  int32_t detail = 0;
  for (int32_t s = 1; s <= 3; ++s) {
    const TDemoScheme& scheme = kSchemes[s - 1];
    auto* made = b.Named<TModiSchemeUsual>(kModiSchemesRefNo, s, scheme.Name, true);
    made->FModiSchemeType = mstUsual;
    b.PostActive(made);
    for (const auto& d : scheme.Details) {
      if (d.Group == 0) continue;
      auto* item = b.Named<TModiSchemeDetailUsual>(kModiSchemeDetailsRefNo, ++detail, kModiGroups[d.Group - 1], true);
      item->SetModiScheme(TLinkToModiScheme(s));
      item->FModiGroup = d.Group;
      item->FSortNum = detail * 10;
      item->SetUseDownLimit(d.Least > 0);
      item->FDownLimit = static_cast<uint8_t>(d.Least);
      item->SetUseUpLimit(d.Most > 0);
      item->FUpLimit = static_cast<uint8_t>(d.Most);
      b.PostActive(item);
    }
  }
}

// The captions and bands of the rows of every class: each row of a dish in a
// band of its kind, Main data first (the inspector places the bands in the
// order their first row, by name, comes).
constexpr const char* kDemoPropertyCaptions =
    "[Main=Main data]//What every item has\n"
    "ActiveHierarchy=Active hierarchy\nAltName=Alternative name\nAltShortName=Alternative short name\n"
    "ExtCode=External code\nGUIDString=GUID\nItemIdent=Ident\nItemKind=Item kind\nSaleObjectType=Sold as\n"
    "ShortName=Short name\nOvalisPreset=Preset level\nEditRight=Edit right\nRightLvl=Right level\n"
    "[Classification=Classification]//Where the item stands among the others\n"
    "AssignChildsOnServer=Assign children on the server\nCategPath=Category "
    "path\nMainParentIdent=Parent\nParent\nSortNum=Sort order\n"
    "HighLevelGroup1=High level group1\nHighLevelGroup2=High level group2\nHighLevelGroup3=High level group3\n"
    "HighLevelGroup4=High level group4\nRecommendedMenuItems=Recommended dishes\nCLASSIFICATORGROUPS^=Classifications\n"
    // Shown with a class's own "Prices" group, whose caption it shares.
    "[Money=Prices]//How the dish is sold\n"
    "OpenPrice=Open price\nMoneyRoundRule=Money rounding\nTaxDishType=Fiscal group\nComboDiscount=Combo discount\n"
    "PRICETYPES^=Prices\n"
    "[Sale=Sale]//When and how the dish is ordered\n"
    "AddLineMode=Adding repeated orders\nAllowPurchasing=Allow purchasing\nAvailabilitySchedule=Availability\n"
    "BarCodes=Bar codes\nBarcodesFullInfo=Bar codes with coefficients\nBarCodesText=Bar codes as text\n"
    "ChangeQntOnce=Quantity changed once\nConfirmQnt=Quantity to confirm\nUseConfirmQnt=Confirm the quantity\n"
    "DontPack=Do not pack\nFlags=Flags\nGuestsDishRating=Guests' rating\nMinRestQnt=Minimum rest\n"
    "UseRestControl=Control the rests\nQntDecDigits=Quantity decimals\nSalesTerms_Flag=Sales terms\n"
    "SalesTerms_StartSale=Sale starts\nSalesTerms_StopSale=Sale stops\nUseStartSale=Use the sale start\n"
    "UseStopSale=Use the sale stop\nTRADEGROUPS^=Trade groups\nRESTAURANTS^=Restaurants\n"
    "[Kitchen=Kitchen]//What the kitchen makes\n"
    "Kurs=Course\nCookMins=Cooking minutes\nInstruct=Instruction\nPortionName=Portion name\n"
    "AltPortion=Alternative portion name\nPortionWeight=Portion weight\nTaraWeight=Tare weight\n"
    "DEVICES^=Dosing devices\n"
    "[Combo=Combo and modifiers]//How the dish joins combos and takes modifiers\n"
    "ChangeToCombo=Changes to combo\nComboJoinMode=Combo join mode\nComboScheme=Combo scheme\n"
    "ComboSplitMode=Combo split mode\nModiScheme=Modifier scheme\nModiWeight=Modifier weight\n"
    "[Tariff=Tariff]//Dishes sold by time\n"
    "RateType=Rate type\nRoundTime=Time rounding\nTariffRoundRule=Tariff rounding\n"
    "DefTarifTimeLimit=Default time limit\nIgnoredTarifTime=Free time\nMinimumTarifTime=Minimum time\n"
    "MaximumTarifTime=Maximum time\nMinTarifAmount=Minimum amount\nMaxTarifAmount=Maximum amount\n"
    "[Look=Look]//How the item shows on the screens\n"
    "VisualType_Image=Image\nVisualType_BColor=Background colour\nVisualType_TextColor=Text colour\n"
    "VisualType_Flags=Display flags\nLargeImagePath=Large image\nMInterface=Screen interface\n"
    "[Extra=More]\nSourceIdent=Source ident\n";

// What the inspectors show: English and German captions, the object types
// whose captions a manager edits (dishes, currencies, employees), and the
// rights that keep a dish's prices read-only for the waiters of restaurant 1.
void BuildInspectorSettings(TDemoBuilder& b) {
  const struct {
    int32_t Ident;
    const char* Name;
    const char* Code;
    const char* Dictionary;
  } languages[] = {{1, "English", "ENG", "en-us"}, {2, "Deutsch", "GER", "de-de"}};
  for (const auto& l : languages) {
    auto* language = b.New<TAliasLanguage>(kAliasLanguagesRefNo, l.Ident);
    language->FName = String20(l.Name);
    language->FLangRes = String3(l.Code);
    language->FLangRes2 = String5(l.Dictionary);
    b.Post(language);
  }
  const struct {
    int32_t RefNo;
    const char* ClassName;
    const char* Caption;
  } types[] = {{kMenuItemsRefNo, "TVQ7MenuItem", "Dish"},
               {kCurrenciesRefNo, "TCurrency", "Currency"},
               {kEmployeesRefNo, "TEmployee", "Employee"}};
  for (const auto& t : types) {
    auto* info = b.New<TClassInfoItem>(kClassInfosRefNo, t.RefNo * 256 + 1);
    info->SetNameOfClass(String32(t.ClassName));
    info->FUserName = dynstr040(t.Caption);
    info->FOptions.Include(cifEditAliases);
    b.Post(info);
  }
  // Built apart and appended to: GCC 12's bounds check reads a sum of a
  // string and a literal as a copy past the string.
  std::string mainEnglish = kDemoPropertyCaptions;
  mainEnglish.append(
      "[Main=Main data]//What every item "
      "has\nName=Name\nCode=Code\nStatus=Status\nFilter_Restaurant=Restaurant\n["
      "Extra=More]\nComment=Comment//Free "
      "text");
  const struct {
    int32_t Language;
    int32_t ClassRef;
    std::string_view Text;
  } aliases[] = {
      {1, 0, mainEnglish},
      {1, kMenuItemsRefNo * 256 + 1, "[Prices=Prices]//How the dish is sold\nPriceMode=Price mode\nComment=Note"},
      {2, 0, "[Main=Hauptdaten]\nName=Name\nCode=Kennziffer"},
  };
  for (const auto& a : aliases) {
    auto* alias = b.New<TAlias>(kAliasesRefNo, 0);
    alias->SetLanguage(TLinkToAliasLanguage(a.Language));
    alias->FClassRef = a.ClassRef;
    alias->SetAliasText(std::string(a.Text));
    b.Post(alias);
  }
  auto* waiters = b.New<TBandedPropsRights>(kBandedPropsRightsRefNo, 0);
  waiters->FUserClass = kMenuItemsRefNo * 256 + 1;
  waiters->FUserRole = 12;
  TPropRight* prices = waiters->GetBands()->NewRight("Prices");
  prices->FExcluded = TvqAliasOptions{aoEnabled};
  b.Post(waiters);
}

// A table's places read as the message that asks for them when a table
// without them is activated; the captions of a class go to the alias of its
// class info, which the class captions made.
void BuildTableCaptions(TDemoBuilder& b) {
  TClassInfoItem* info = FindClassInfo(Tvq7Table::StaticClass());
  if (info == nullptr) throw Exception("Demo data: the tables have no class info");
  auto* alias = b.New<TAlias>(kAliasesRefNo, 0);
  alias->SetLanguage(TLinkToAliasLanguage(1));
  alias->FClassRef = info->GetIdent();
  alias->SetAliasText("MaxGuests=Maximal places");
  b.Post(alias);
}

// The roles, the administrator, the manager and the waiters; each logs in
// as the employee of the same ident (users.ini holds their passwords).
void BuildStaff(TDemoBuilder& b, int32_t adminIdent, const std::string& adminName) {
  for (int32_t r = 1; r <= 2; ++r) {
    const int32_t restaurant = kDemoHallRestaurants[r - 1];
    auto* admins = b.Named<TRole>(kRolesRefNo, r * 10 + 1, std::string("Administrators ") + std::to_string(r));
    admins->SetRestaurant(TLinkToRestaurant(restaurant));
    for (int32_t i = 0; i < 256; ++i) admins->GetPrivileges()->Include(i);
    for (int32_t i = 0; i < 2040; ++i) admins->GetRights()->Include(i);
    // The reports of the Reports menu run on the demo's report server.
    admins->SetReportServer(kDemoReportServer, true);
    b.PostActive(admins);
    auto* waiters = b.Named<TRole>(kRolesRefNo, r * 10 + 2, std::string("Waiters ") + std::to_string(r));
    waiters->SetRestaurant(TLinkToRestaurant(restaurant));
    waiters->GetPrivileges()->Include(kDemoViewPrivilege);
    b.PostActive(waiters);
  }
  // The restaurant manager: everything but backups and restores (privilege 83).
  auto* managers = b.Named<TRole>(kRolesRefNo, 13, "Managers 1");
  managers->SetRestaurant(TLinkToRestaurant(1));
  for (int32_t i = 0; i < 256; ++i)
    if (i != 83) managers->GetPrivileges()->Include(i);
  for (int32_t i = 0; i < 2040; ++i) managers->GetRights()->Include(i);
  managers->SetReportServer(kDemoReportServer, true);
  b.PostActive(managers);
  auto* admin = b.Named<TEmployee>(kEmployeesRefNo, adminIdent, adminName);
  admin->FDefaultRestaurant = TLinkToRestaurant(1);
  b.PostActive(admin);
  b.AddToRole(kDemoAdminRole, admin);
  for (const TDemoLogin& staff : kDemoStaff) {
    auto* e = b.Named<TEmployee>(kEmployeesRefNo, staff.Ident, staff.Name);
    e->FDefaultRestaurant = TLinkToRestaurant(kDemoHallRestaurants[staff.Role / 10 - 1]);
    b.PostActive(e);
    b.AddToRole(staff.Role, e);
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
  // New items get GUIDs: the same ones on every build of the demo.
  SeedNewGUIDs(0x7d3e'5a11'0c4a'1e07ULL);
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
  // A foreign rate a national currency may not take.
  auto* dollar = b.Named<TRateClass>(kRateClassesRefNo, 2, "Dollar");
  dollar->FISOCode = String3("USD");
  dollar->FRate = TRate(12345);
  b.PostActive(dollar);
  b.PostActive(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 1, "Cash"));
  b.PostActive(b.Named<TCurrencyType>(kCurrencyTypesRefNo, 2, "Cards"));
  auto* euro = b.Named<TCurrency>(kCurrenciesRefNo, 1, "Euro");
  euro->FParent = TLinkToCurrencyType(1);
  euro->FTaxPayType = 1;
  // A bill names what is to be paid in the national currency.
  euro->FFlags.Include(cfPrintInPrecheck);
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
    const int32_t ident = kDemoHallRestaurants[r - 1];
    auto* restaurant = b.Named<TVQ7Restaurant>(kRestaurantsRefNo, ident, kRestaurants[r - 1]);
    restaurant->FRegion = TLinkToRestaurantRegion(1);
    restaurant->FBasicCurrency = TLinkToCurrency(1);
    restaurant->FCellarbyCode = String4(DemoCellarbyCode(ident));
    b.PostActive(restaurant);
    // One serving position per restaurant; the main hall's tables are served there.
    auto* bar = b.Named<TServingPosition>(kServingPositionsRefNo, r, "Bar " + std::to_string(r));
    bar->SetRestaurant(TLinkToRestaurant(ident));
    b.PostActive(bar);
    for (int32_t h = 1; h <= 2; ++h) {
      const int32_t hall = (r - 1) * 2 + h;
      auto* plan = b.Named<THallPlan>(kHallPlansRefNo, hall,
                                      std::string(h == 1 ? "Main hall" : "Terrace") + " " + std::to_string(r));
      plan->SetRestaurant(TLinkToRestaurant(ident));
      if (h == 1) plan->SetServingPosition(TLinkToServingPosition(r));
      if (h == 1) PlaceDemoTables(plan, hall);
      if (h == 1) plan->FTZColor = vcl::TColor(0x40A040);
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

  // The menu: modifier groups, modifiers and their schemes; categories,
  // dishes (offering modifiers through their category's scheme), prices.
  BuildModifiers(b);
  b.PostActive(b.Named<TPriceType>(kPriceTypesRefNo, 1, "Main prices"));
  // The terrace's prices follow the main ones: a dish formula in simple mode.
  b.PostActive(b.Named<TPriceType>(kPriceTypesRefNo, kDemoTerracePriceType, "Terrace"));
  auto* terrace = b.New<TPriceFormulaDoCalc>(kPriceFormulasRefNo, 1, true);
  terrace->FPriceType = kDemoTerracePriceType;
  terrace->FScope = fsClassifier;
  terrace->FDefault = true;
  terrace->GetFormula()->SetText(kDemoTerraceFormula);
  b.Post(terrace);
  // Price constants are usable under a usable type.
  b.PostActive(b.Named<TPriceConstantType>(kPriceConstantTypesRefNo, kDemoFeeConstantType, "Fees", true));
  auto* fee = b.Named<TPriceConstant>(kPriceConstantsRefNo, kDemoServiceFeeConstant, "Service fee", true);
  fee->FValue = TMoney(1250);
  fee->FParent = kDemoFeeConstantType;
  b.PostActive(fee);
  // A retired fee: scripts see no constant for it.
  auto* oldFee = b.Named<TPriceConstant>(kPriceConstantsRefNo, kDemoOldFeeConstant, "Old service fee", true);
  oldFee->FValue = TMoney(1000);
  oldFee->FParent = kDemoFeeConstantType;
  oldFee->SetStatus(rsInactive);
  b.Post(oldFee);
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    auto* category = b.Named<TCategListItemUsual>(kCategListRefNo, c, kCategories[c - 1], true);
    b.PostActive(category);
  }
  int32_t dish = 0;
  for (int32_t c = 1; c <= kDemoCategories; ++c) {
    for (int32_t n = 1; n <= kDemoDishesPerCategory; ++n) {
      ++dish;
      auto* item = b.Named<TVQ7MenuItemUsual>(kMenuItemsRefNo, dish, DemoDishName(c, n), true);
      item->SetParent(TLinkToCategListItem(c));
      item->FTaxDishType = TLinkToTaxDishType(c == kDemoCategories ? 2 : 1);
      if (kCategorySchemes[c - 1] != 0) item->SetModiScheme(TLinkToModiSchemeUsual(kCategorySchemes[c - 1]));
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

  // People: an administrators' and a waiters' role in each restaurant, a
  // managers' role, the administrator, a manager and four waiters.
  BuildStaff(b, adminIdent, adminName);
  // Trade groups: the chain's menu with a lunch and an evening group below it.
  b.PostActive(b.Named<TTradeGroup>(kTradeGroupsRefNo, 1, "Chain menu"));
  for (auto [ident, name] : {std::pair{3, "Lunch"}, std::pair{12, "Evening"}}) {
    auto* group = b.Named<TTradeGroup>(kTradeGroupsRefNo, ident, name);
    group->SetAncestor(TLinkToTradeGroup(1));
    b.PostActive(group);
  }
  BuildInspectorSettings(b);
  b.counts.Items += BuildClassificationDemo();
  BuildOlapDemo();
  BuildSqlReportDemo();
  BuildExchangeDemo();  // its cash groups hold the cash screens demo's stations
  BuildCashScreensDemo();
  BuildPrintDemo();
  BuildParameterDemo();
  BuildReceiptsDemo();  // after the layouts, the screen forms and the parameter groups
  BuildValueEditorsDemo();
  BuildStationDevicesDemo();  // after the cash groups and the parameter groups
  BuildLookUpDemo();
  BuildLogDemo();
  BuildEnumerationDemo();
  BuildNotesDemo();
  BuildSettingsDemo();
  BuildKeyboardDemo();
  b.counts.Items += BuildAccountsDemo();
  BuildRestaurantGroupsDemo();
  BuildWarehouseDemo();
  b.counts.Items += BuildRightsDemo();
  BuildClassCaptionsDemo();
  BuildTableCaptions(b);
  SetDemoCollectionRights();
  return b.counts;
}

std::vector<std::string> DemoDishNames() {
  std::vector<std::string> names;
  for (int32_t c = 1; c <= kDemoCategories; ++c)
    for (int32_t n = 1; n <= kDemoDishesPerCategory; ++n) names.push_back(DemoDishName(c, n));
  return names;
}

std::vector<std::string> DemoHallRestaurantNames() { return {kRestaurants[0], kRestaurants[1]}; }

}  // namespace vq

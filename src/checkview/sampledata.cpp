#include "checkview/sampledata.h"

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "check/bindingparts.h"
#include "check/checkbtn.h"
#include "check/checkcontext.h"
#include "check/coupons.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/dishsubitems.h"
#include "check/midserver.h"
#include "check/noticepanelitems.h"
#include "check/ordbtn.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/reservechartitems.h"
#include "check/tasksett.h"
#include "check/visits.h"
#include "checkview/checkview.h"
#include "checkview/chvtypes.h"
#include "checkview/vwitem.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/periphery/guests.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

constexpr int kLineCount = 29;
constexpr int32_t kMaxRejected = 101;
constexpr int32_t kMaxMenuDraws = 301;

// The process-wide sample set.
struct TSampleSet {
  // Every visit built, the sample visit last; each owns its orders.
  std::vector<std::unique_ptr<TVisit>> Visits;
  TOrder* Order = nullptr;
  TOrderSession* Session = nullptr;
  TDish* Dish = nullptr;
  tPrintCheckItem* PrintCheck = nullptr;
  std::array<TCheckItem*, kLineCount> Lines{};
  int64_t Dishes = 0, Discounts = 0, Charges = 0, Markups = 0, TaxesIn = 0, TaxesAdded = 0;
  int32_t DishLines = 0;
  bool HasKey = false;
  int32_t FormatKey = 0;
  // Button lines and what they wrap, handed out for the last request.
  std::vector<std::unique_ptr<TCheckItem>> Loose;
  TReferentItem* LastItem = nullptr;
  std::string LastName;
  int32_t LastCode = 0;
};

TSampleSet& Sample() {
  static TSampleSet set;
  return set;
}

int32_t Random(int32_t n) { return ProgramRandom().Below(n); }
bool Chance(int32_t n) { return Random(n) == 0; }
TDateTime Now() { return ProgramNow(); }
double Today() { return std::floor(Now().Value()); }
constexpr double kHour = 1.0 / 24;
constexpr double kMinute = 1.0 / 1440;

TDateTime RandomDateTime(double base) {
  if (base == 0) base = Today() + Random(50) - Random(100);
  return TDateTime(base + Random(86400) / 86400.0);
}

int32_t RandomEmployee() { return RandomReferenceItem(kEmployeesRefNo); }
int32_t RandomStation() { return RandomReferenceItem(kStationsRefNo); }

std::string RandomEmployeeName() {
  RandomEmployee();
  return LastPickName();
}

template <class T>
T* Keep(T* item) {
  Sample().Loose.emplace_back(item);
  return item;
}

void Enter(int line, TCheckItem* item) {
  if (line >= 0 && line < kLineCount) Sample().Lines[std::size_t(line)] = item;
}

// The receipt line the view gives the item.
void EnterByView(TCheckItem* item) {
  if (TVwItem* vw = GetVwItemForCheckItem(7, item, nullptr)) Enter(vw->GetLineNo(), item);
}

int32_t NextSampleUNI() {
  TSampleSet& s = Sample();
  TVisit* visit = s.Order ? s.Order->GetVisit() : nullptr;
  if (!visit) return 0;
  return s.Order->GetUVN() + visit->UniCount++;
}

// Creator and author: a dish's sub-items take its own in 2 of 3 cases.
void SetPeople(TCheckItem* item, const TDish* from) {
  if (from && Random(3) != 0) {
    item->iCreator = from->iCreator;
    item->iAuthor = from->iAuthor;
    return;
  }
  item->iCreator = RandomEmployee();
  item->iAuthor = RandomEmployee();
}

TCurrency* RandomCurrencyOf(TPayLineType kind) {
  const int32_t ident = RandomReferenceItem(kCurrenciesRefNo, [kind](TReferentItem* item) {
    auto* currency = ObjectAs<TCurrency>(item);
    TCurrencyType* type = currency ? currency->GetCurrencyType() : nullptr;
    return type && type->FCurrencyFormat == kind;
  });
  auto* currency = ObjectAs<TCurrency>(Sample().LastItem);
  if (!currency || ident == 0) return nullptr;
  TCurrencyType* type = currency->GetCurrencyType();
  return type && type->FCurrencyFormat == kind ? currency : nullptr;
}

// ---- the sample order

TVisit* BuildSampleVisit() {
  auto visit = std::make_unique<TVisit>();
  visit->Creator = RandomEmployee();
  visit->GuestType = RandomReferenceItem(kGuestTypesRefNo);
  visit->SetStartGuestCnt(1 + Random(6));
  visit->EntrCardMode = TEntranceCardMode(Random(3));
  visit->StartTime = RandomDateTime(Today());
  visit->SetVisitIdent(static_cast<int32_t>(std::floor(visit->StartTime.Value())));
  visit->QuitTime = TDateTime(visit->StartTime.Value() + 1);
  visit->SetFinished(Random(2) ? vfFinished : vfNone);
  visit->VisitExtraInfoToSave = String100(Translate("Visit commentary").substr(0, 100));
  visit->VisitOtherExtraInfo = String100(Translate("Extra info (non saved commentary)").substr(0, 100));
  for (int32_t i = 0; i < visit->GetGuests()->GetCount(); ++i) {
    TGuest* guest = visit->GetGuests()->GetGuest(i);
    guest->Mnemonic = String10(std::to_string(i + 1));
    guest->Holder = "Guest 1";
    guest->CardCode = "123" + std::to_string(i + 1);
  }
  Sample().Visits.push_back(std::move(visit));
  return Sample().Visits.back().get();
}

TOrder* BuildSampleOrder() {
  TVisit* visit = BuildSampleVisit();
  auto* order = static_cast<TOrder*>(visit->GetVisitOrders()->CreateItem(Chance(4) ? 256 : 0));
  order->SetVisit(visit);
  order->TableID = RandomReferenceItem(kTablesRefNo);
  if (Random(2)) order->NumOnTable = Random(3);
  order->SetCOT(RandomReferenceItem(kChangeableOrderTypesRefNo));
  order->UOT = RandomReferenceItem(kUnchangeableOrderTypesRefNo);
  order->MainWaiter = RandomEmployee();
  order->StationID = RandomStation();
  const int32_t restaurantIdent = SampleUserRestaurantHook();
  TReferentCollection* restaurants =
      restaurantIdent > 0 ? GetCollectionByRefNo(kRestaurantsRefNo, true, false) : nullptr;
  auto* restaurant = restaurants ? ObjectAs<TVQ7Restaurant>(restaurants->FindItem(restaurantIdent)) : nullptr;
  if (restaurant && restaurant->GetBasicCurrency().Value() != 0) {
    order->iBasicCurrency = restaurant->GetBasicCurrency().Value();
    order->iNationalCurrency = restaurant->GetNationalCurrency().Value();
  } else {
    order->iBasicCurrency = order->iNationalCurrency = RandomReferenceItem(kCurrenciesRefNo);
  }
  order->OpenTime = RandomDateTime(0);
  order->SetStartService(RandomDateTime(order->OpenTime.Value()));
  order->LastService = RandomDateTime(order->GetStartService().Value());
  order->EndService = RandomDateTime(order->LastService.Value());
  order->FinishedService = true;
  order->PriceListSum = RandomMoney(0);
  order->PaidSum = TMoney(std::llabs(order->PriceListSum.Value() - RandomMoney(0).Value()));
  order->ToPaySum = order->PriceListSum;
  order->OriginalOrderID = Random(2) ? 256 : 0;
  order->SeqNumber = 10 + Random(10000);
  TOrderFlags flags;
  for (int32_t flag = 0; flag <= int32_t(ofDummy); ++flag)
    if (Chance(4)) flags.Include(tOrderFlag(flag));
  order->SetFlags(flags);
  const int32_t waiters = 2 + Random(10);
  for (int32_t i = 0; i < waiters; ++i) {
    const int32_t waiter = RandomEmployee();
    order->GetOtherWaiters()->AppendValues({&waiter, 1});
  }
  TReturnOrderData* ret = order->GetReturnData();
  ret->ReturnStationID = RandomStation();
  ret->ReturnCheckNum = 1000000 + Random(10) + 10 * Random(10) + 100 * Random(100) + 1000 * Random(100);
  ret->ReturnCheckDateTime = RandomDateTime(Today() - Random(7));
  ret->ReturnPrintNumber = Random(10) + Random(100);
  ret->ReturnExtFiscID = std::to_string(10000 + Random(10) + 10 * Random(10) + 100 * Random(100) + 1000 * Random(100));
  ret->ReturnReasonID = RandomReferenceItem(kOrderVoidsRefNo);
  ret->ReturnOrderXML = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Order/>";
  Enter(28, order);
  return order;
}

TOrderSessions* Sessions() { return Sample().Order ? Sample().Order->GetSessions() : nullptr; }

TOrderSession* BuildSampleSession() {
  TSampleSet& s = Sample();
  TOrderSessions* sessions = Sessions();
  auto* session = new TOrderSession;
  const int32_t number = sessions->Count();
  sessions->Add(session);
  session->SetUNI(NextSampleUNI());
  const double now = Now().Value();
  session->StartService = TDateTime(now - 2 * kHour);
  session->EndService = TDateTime(now);
  session->PrintFlag = session->RemindFlag = session->ReadyFlag = pfLater;
  session->PrintAt = TDateTime(now + 30 * kMinute);
  session->RemindAt = TDateTime(session->PrintAt.Value() + 15 * kMinute);
  session->ReadyAt = TDateTime(session->RemindAt.Value() + 30 * kMinute);
  session->iStation = RandomStation();
  // The dishes are priced from a price list that holds dish prices: a cost
  // type, or one whose prices are computed elsewhere, would price them at 0.
  std::set<int32_t> priced;
  if (TReferentCollection* prices = GetCollectionByRefNo(kPricesRefNo, true, false))
    for (int32_t i = 0; i < prices->GetCount(); ++i)
      if (auto* price = ObjectAs<TCommonPriceValue>(prices->Item(i)); price && price->FSpecies == psDish)
        priced.insert(price->FPriceType.Value());
  session->iPriceScale = RandomReferenceItem(kPriceTypesRefNo, [&priced](TReferentItem* type) {
    return priced.empty() || priced.count(type->GetIdent()) > 0;
  });
  session->iCostScale = RandomReferenceItem(kPriceTypesRefNo);
  session->iTradeGroup = RandomReferenceItem(kTradeGroupsRefNo);
  session->iKurs = RandomReferenceItem(kKursesRefNo);
  session->iSessionType = number == 0   ? (Random(2) ? stManual : stAuto)
                          : number == 1 ? stTransferIn
                                        : TSessionType(Random(7));
  session->KDSState = TKDSDishState(Random(9));
  session->UniqueID = Random(10000);
  SetPeople(session, nullptr);
  const bool own = session->iSessionType == stAuto || session->iSessionType == stManual;
  if (own && !s.Lines[2]) Enter(2, session);
  if (!own && !s.Lines[22]) Enter(22, session);
  s.Session = session;
  return session;
}

// Adds a line to the current session, numbered and with its people.
template <class T>
T* SessionLine(T* item, const TDish* peopleFrom = nullptr) {
  item->SetUNI(NextSampleUNI());
  SetPeople(item, peopleFrom);
  item->SetSession(Sample().Session);
  Sample().Session->GetLines()->Add(item);
  return item;
}

enum TDishClass { dcDish, dcPortion, dcRated, dcPurchase };

// A random rated table and its tariff menu item; the table is 0 when none has one.
int32_t RandomRatedTable(TVQ7MenuItem*& tariff) {
  auto ratedWithTariff = [](TReferentItem* item) {
    auto* table = ObjectAs<Tvq7Table>(item);
    return table && table->IsRated() && table->FTariff.Value() != 0;
  };
  const int32_t ident = RandomReferenceItem(kTablesRefNo, ratedWithTariff);
  tariff = nullptr;
  if (ident == 0 || !ratedWithTariff(Sample().LastItem)) return 0;
  const int32_t menuItem = ObjectAs<Tvq7Table>(Sample().LastItem)->FTariff.Value();
  TReferentCollection* menu = GetCollectionByRefNo(kMenuItemsRefNo, true, false);
  tariff = menu ? ObjectAs<TVQ7MenuItem>(menu->FindItem(menuItem)) : nullptr;
  return tariff ? ident : 0;
}

// A random tariff detail under the tariff menu item; 0 without one.
int32_t RandomTariffDetail(const TVQ7MenuItem* tariff) {
  if (!tariff) return 0;
  const int32_t ident = RandomReferenceItem(kTariffDetailsRefNo, [tariff](TReferentItem* item) {
    auto* detail = ObjectAs<TTariffDetail>(item);
    return detail && detail->FTarifMenuItem.Value() == tariff->GetIdent();
  });
  auto* detail = ObjectAs<TTariffDetail>(Sample().LastItem);
  return detail && detail->FTarifMenuItem.Value() == tariff->GetIdent() ? ident : 0;
}

TDish* BuildSampleDish(TDishClass cls, TVQ7MenuItem* given = nullptr) {
  TSampleSet& s = Sample();
  TVQ7MenuItem* item = given;
  int32_t table = 0;
  if (cls == dcRated) {
    // Without a rated table that has a tariff the dish is a plain one.
    table = RandomRatedTable(item);
    if (table == 0) cls = dcDish;
  }
  if (cls != dcRated && !item) {
    bool aLaCarte = cls == dcPortion;
    item = RandomMenuItem(aLaCarte, sotMenuItem);
    if (!item) return nullptr;
    if (cls == dcPortion && !aLaCarte) cls = dcDish;
  }
  TDish* dish = cls == dcPortion    ? new TPortion
                : cls == dcPurchase ? new TPurchaseDish
                : cls == dcRated    ? new TRatedDish
                                    : new TDish;
  dish->Sifr = item->GetIdent();
  dish->iTaxDishType = item->FTaxDishType.Value();
  dish->Seat = static_cast<uint8_t>(1 + Random(3));
  int64_t quantity = (1 + Random(6)) * 1000;
  if (item->GetQntDecDigits() == 2) quantity += 10 * Random(2) * Random(100);
  dish->PutState(s.Session->GetState());
  SessionLine(dish);
  dish->SetSrcQuantity(TQuantity(quantity));
  dish->SetModified(s.Session->CanEdit());
  if (auto* rated = ObjectAs<TRatedDish>(dish)) {
    const double now = Now().Value();
    rated->DeviceID = table;
    rated->TarifDetailID = RandomTariffDetail(item);
    rated->StartTime = TDateTime(now - Random(5) * kHour);
    rated->EndTime = TDateTime(now);
    try {
      rated->RecalcRated();
    } catch (const std::exception&) {
      // A tariff the sample cannot rate keeps its quantity.
    }
    if (Random(2)) {
      rated->MoneyLimit = RandomMoney(100);
    } else {
      // The booked length: the time run so far and up to two hours more.
      const double ran = rated->EndTime.Value() - rated->StartTime.Value();
      rated->TimeLimit = RoundToMinute(TDateTime(ran + Random(3) * kHour));
    }
  }
  s.Dish = dish;
  if (cls == dcPortion)
    Enter(4, dish);
  else if (cls == dcPurchase)
    Enter(27, dish);
  else
    Enter(3, dish);
  if (s.DishLines < 5) {
    const std::string name = item->GetItemName();
    const TQuantity qnt = dish->GetQuantity();
    switch (s.DishLines++) {
      case 0:
        s.Order->DishLine1 = name, s.Order->DishQnt1 = qnt;
        break;
      case 1:
        s.Order->DishLine2 = name, s.Order->DishQnt2 = qnt;
        break;
      case 2:
        s.Order->DishLine3 = name, s.Order->DishQnt3 = qnt;
        break;
      case 3:
        s.Order->DishLine4 = name, s.Order->DishQnt4 = qnt;
        break;
      default:
        s.Order->DishLine5 = name, s.Order->DishQnt5 = qnt;
        break;
    }
  }
  return dish;
}

template <class T>
T* DishSubItem(T* item, TDish* dish) {
  item->SetUNI(NextSampleUNI());
  SetPeople(item, dish);
  item->SetSession(dish->GetSession());
  item->SetDish(dish);
  return item;
}

// A modifier of a random group the dish's modifier list offers, as the list
// stands against the manager's cash-station stub; none without groups.
void BuildSampleModifier() {
  TDish* dish = Sample().Dish;
  if (!dish || dish->Sifr == 0) return;
  TModiItems* modifiers = dish->GetModifiers();
  modifiers->BuildLimits(CashStateStub());
  if (modifiers->GetLimitCount() == 0) return;
  const int32_t group = modifiers->GetLimit(Random(modifiers->GetLimitCount()))->GetGroupIdent();
  auto inGroup = [group](TReferentItem* item) {
    auto* modifier = ObjectAs<TModifier>(item);
    return modifier && modifier->FParent == group;
  };
  const int32_t ident = RandomReferenceItem(kModifiersRefNo, inGroup);
  if (ident == 0 || !inGroup(Sample().LastItem)) return;
  auto* modi = DishSubItem(new TModiItem, dish);
  modi->Sifr = ident;
  modi->SrcModiCnt = 1;
  modi->SetModified(dish->CanEdit());
  dish->GetModifiers()->Add(modi);
  Enter(modi->IsDefault() ? 25 : modi->PRListSum.Value() > 0 ? 5 : 6, modi);
}

void BuildSampleVoid() {
  TDish* dish = Sample().Dish;
  const int32_t ident = RandomReferenceItem(kOrderVoidsRefNo);
  if (!dish || ident == 0) return;
  auto* item = DishSubItem(new TVoidItem, dish);
  item->iCreator = item->iAuthor = dish->iAuthor;
  item->Sifr = ident;
  item->Quantity = TQuantity(dish->GetQuantity().Value() / (1 + Random(2)));
  item->VoidSessionUNI = 0;
  item->SetModified(Random(2) != 0);
  dish->GetVoids()->Add(item);
  Enter(9, item);
}

void BuildSampleConsumator() {
  TDish* dish = Sample().Dish;
  const int32_t ident = RandomReferenceItem(kConsumatorsRefNo);
  if (!dish || ident == 0) return;
  auto* item = DishSubItem(new TConsumItem, dish);
  item->PutState(dish->GetState());
  item->Sifr = ident;
  item->ConsumSum = TMoney(dish->PRListSum.Value() / 10);
  dish->GetConsumators()->Add(item);
  Enter(8, item);
}

void BuildSampleDiscount(TChargeLocalization kind) {
  TSampleSet& s = Sample();
  if (kind == chlDish && !s.Dish) return;
  const TDiscountFlag needed = kind == chlDish                                ? dfOnDish
                               : kind == chlOrderSeat || kind == chlVisitSeat ? dfOnSeat
                                                                              : dfOnOrder;
  TReferentCollection* coll = GetCollectionByRefNo(kDiscountsRefNo, true, false);
  const int32_t count = coll ? coll->GetCount() : 0;
  if (count == 0) return;
  TDiscount* discount = nullptr;
  for (int32_t draw = 0; draw <= 100; ++draw) {
    discount = ObjectAs<TDiscount>(coll->GetItem(Random(count)));
    if (discount && (draw == 100 || discount->FFlags.Contains(needed))) break;
  }
  if (!discount) return;
  const bool charge = discount->FChargeMenuItem.Value() != 0;
  TDiscountItem* item = charge ? new tChargeLine : new TDiscountItem;
  item->SetUNI(NextSampleUNI());
  SetPeople(item, nullptr);
  item->Sifr = discount->GetIdent();
  const int64_t base = kind == chlDish ? s.Dish->PRListSum.Value() : RandomMoney(10000).Value();
  const int32_t code = discount->GetItemCode();
  item->SrcAmount = SamplePercentage(TMoney(base), code);
  item->CalcAmount = item->SrcAmount;
  item->BonusAmount = SamplePercentage(TMoney(base / 2), code);
  item->Localization = kind;
  item->CardCode = std::to_string(Random(100000));
  item->Holder = RandomEmployeeName();
  if (kind == chlOrderSeat || kind == chlVisitSeat) item->Seat = static_cast<uint8_t>(1 + Random(3));
  if (kind == chlDish) {
    item->PutState(s.Dish->GetState());
    item->SetSession(s.Dish->GetSession());
    item->SetDish(s.Dish);
    s.Dish->GetDiscounts()->Add(item);
  } else {
    item->SetSession(s.Session);
    s.Session->GetLines()->Add(item);
  }
  if (charge) {
    s.Charges += item->CalcAmount.Value();
  } else {
    s.Discounts += item->CalcAmount.Value();
    if (discount->IsMarkup()) s.Markups += item->CalcAmount.Value();
  }
  EnterByView(item);
}

// The tax parts of the current dish: one per tax of the fiscal policy of its
// tax dish type, at the policy's rate.
void BuildSampleTaxParts() {
  TSampleSet& s = Sample();
  TDish* dish = s.Dish;
  TReferentCollection* rules = dish ? GetCollectionByRefNo(kTaxDishRulesRefNo, true, false) : nullptr;
  TReferentCollection* rates = rules ? GetCollectionByRefNo(kTaxRatesRefNo, true, false) : nullptr;
  TReferentCollection* taxes = rates ? GetCollectionByRefNo(kTaxesRefNo, true, false) : nullptr;
  if (!taxes) return;
  TTaxDishRule* rule = nullptr;
  for (int32_t i = 0; i < rules->GetCount() && !rule; ++i)
    if (auto* r = ObjectAs<TTaxDishRule>(rules->GetItem(i)); r && r->FTaxDishType.Value() == dish->iTaxDishType)
      rule = r;
  if (!rule) return;
  for (int32_t i = 0; i < rule->GetRates()->GetCount(); ++i) {
    auto* field = ObjectAs<TTaxRateField>(rule->GetRates()->GetItem(i));
    auto* tax = field ? ObjectAs<TVQ7Tax>(taxes->FindItem(field->GetIdent())) : nullptr;
    auto* rate = field ? ObjectAs<TTaxRateItem>(rates->FindItem(field->FTaxRate)) : nullptr;
    if (!tax || !rate) continue;
    auto* part = new TTaxItem;
    part->Sifr = tax->GetIdent();
    part->SetTaxRateId(rate->GetIdent());
    part->BaseForTax = dish->PRListSum;
    part->Sum = TMoney(PercentOfSum(dish->PRListSum.Value(), rate->FTaxRate.Value(), rrMath));
    part->TaxFlags = tax->FFlags;
    // Basic and national rates are both 1.0000 in the sample.
    part->NationalSum = part->Sum;
    SessionLine(part, dish);
    (part->IsAddedToPrice() ? s.TaxesAdded : s.TaxesIn) += part->Sum.Value();
  }
}

void BuildSampleDishWithSubItems(TDishClass cls) {
  TSampleSet& s = Sample();
  TDish* dish = BuildSampleDish(cls);
  if (!dish) return;
  if (cls == dcDish || cls == dcPortion) {
    if (Random(2) * Random(2) != 0) BuildSampleModifier();
    if (Random(2) * Random(2) != 0) BuildSampleDiscount(chlDish);
    if (Random(2) * Random(2) != 0) BuildSampleConsumator();
    if (dish->IsInState(disPrinted))
      for (int32_t i = 1 + Random(2); i > 0; --i) BuildSampleVoid();
  }
  BindCheckItem(dish, Sessions());
  try {
    dish->Recalc(true);
  } catch (const std::exception&) {
    // A sample whose reference data cannot be priced keeps its raw sums.
  }
  if (auto* rated = ObjectAs<TRatedDish>(dish)) rated->MoneyLimit = TMoney(rated->PRListSum.Value() + 500000);
  BuildSampleTaxParts();
  s.Dishes += dish->PRListSum.Value();
}

// The dish a combo slot offers: the detail's default modifier's dish, else
// that of the first modifier of the detail's group that has one.
TModifier* ComboSlotModifier(const TModiSchemeDetail& detail) {
  TReferentCollection* modifiers = GetCollectionByRefNo(kModifiersRefNo, true, false);
  if (!modifiers) return nullptr;
  if (auto* own = ObjectAs<TModifier>(modifiers->FindItem(detail.FDefaultModifier)); own && own->FDish.Value() != 0)
    return own;
  for (int32_t i = 0; i < modifiers->GetCount(); ++i)
    if (auto* m = ObjectAs<TModifier>(modifiers->GetItem(i));
        m && m->FParent == detail.FModiGroup && m->FDish.Value() != 0)
      return m;
  return nullptr;
}

// A component dish of combo for the slot's modifier, linked both ways.
void BuildSampleComboComponent(TDish* combo, TModifier* slot) {
  TSampleSet& s = Sample();
  auto* modi = DishSubItem(new TModiItem, combo);
  modi->Sifr = slot->GetIdent();
  modi->SrcModiCnt = 1;
  combo->GetModifiers()->Add(modi);
  auto* component = new TDish;
  component->Sifr = slot->FDish.Value();
  component->Seat = combo->Seat;
  component->PutState(combo->GetState());
  SessionLine(component, combo);
  component->SetSrcQuantity(TQuantity(1000));
  component->ComboDishUNI = combo->GetUNI();
  component->ComboModiUNI = modi->GetUNI();
  modi->ComboDishUNI = component->GetUNI();
  if (Random(2)) component->Flags.Include(dfIsDefComp);
  BindCheckItem(component, Sessions());
  const int line = component->Flags.Contains(dfIsDefComp) ? 26 : 23;
  if (!s.Lines[std::size_t(line)]) Enter(line, component);
  Enter(3, component);
}

void BuildSampleCombos() {
  TReferentCollection* menu = GetCollectionByRefNo(kMenuItemsRefNo, true, false);
  TReferentCollection* schemes = GetCollectionByRefNo(kModiSchemesRefNo, true, false);
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, false);
  if (!menu || !schemes || !details) return;
  int made = 0;
  for (int32_t i = 0; i < menu->GetCount() && made < 6; ++i) {
    auto* item = ObjectAs<TVQ7MenuItem>(menu->GetItem(i));
    if (!item || !RefItemIsUsable(item)) continue;
    auto* scheme = ObjectAs<TModiScheme>(schemes->FindItem(item->FModiScheme));
    if (!scheme || scheme->FModiSchemeType != mstCombo) continue;
    ++made;
    TDish* combo = BuildSampleDish(dcDish, item);
    if (!combo) continue;
    for (int32_t d = 0; d < details->GetCount(); ++d) {
      auto* detail = ObjectAs<TModiSchemeDetail>(details->GetItem(d));
      if (!detail || detail->FModiScheme != scheme->GetIdent()) continue;
      if (TModifier* slot = ComboSlotModifier(*detail)) BuildSampleComboComponent(combo, slot);
    }
    BindCheckItem(combo, Sessions());
  }
}

void BuildSamplePrintCheck() {
  TSampleSet& s = Sample();
  auto* check = SessionLine(new tPrintCheckItem);
  check->iPrintStation = RandomStation();
  check->iCloseStation = RandomStation();
  check->iDeleteManager = RandomEmployee();
  check->iVoid = RandomReferenceItem(kOrderVoidsRefNo);
  for (int32_t i = 0; i < 50 && (check->iDrawer == 0 || check->iPrinter == 0); ++i) {
    RandomReferenceItem(kDevicesRefNo);
    auto* device = ObjectAs<TVQ7Device>(s.LastItem);
    if (!device) continue;
    if (device->GetIsDrawer() && check->iDrawer == 0) check->iDrawer = device->GetIdent();
    if (device->GetTypeBit(dtPrinter) && check->iPrinter == 0) check->iPrinter = device->GetIdent();
  }
  check->Seat = static_cast<uint8_t>(1 + Random(4));
  check->CheckNum = 1000000 + Random(10) + 10 * Random(10) + 100 * Random(100) + 1000 * Random(100);
  check->PrintNumber = Random(10) + Random(100);
  check->CloseDateTime = RandomDateTime(0);
  check->DeleteDateTime = RandomDateTime(check->CloseDateTime.Value());
  check->BasicRate = TRate(10000);
  s.PrintCheck = check;
  Enter(18, check);
}

void BuildSamplePayLine(TPayLineType kind, int64_t sum) {
  TSampleSet& s = Sample();
  auto line = std::make_unique<TPayLine>();
  line->PutState(s.Session->PrintFlag == pfPrinted ? disPrinted : disOpened);
  TCurrency* currency = RandomCurrencyOf(kind);
  if (currency) line->SetCurrency(currency);
  line->SetBasicSum(TMoney(sum));
  line->OriginalSum = TMoney(sum);
  line->Seat = s.PrintCheck->Seat;
  line->PrintCheckUNI = s.PrintCheck->GetUNI();
  line->InputType = TInputType(Random(3));
  line->SetiStation(RandomStation());
  switch (kind) {
    case pltCrCard: {
      char card[32];
      std::snprintf(card, sizeof card, "%d%010d", 1 + Random(9), Random(200));
      line->CardNum = card;
      line->ExpDate = static_cast<int32_t>(Today()) + Random(30) * Random(12) + Random(7);
      line->AuthCode = std::to_string(Random(1000));
      char track[16];
      std::snprintf(track, sizeof track, "%08X", Random(276447232));
      line->Track2 = track;
      break;
    }
    case pltPayCard:
      line->CardNum = std::to_string(Random(100000));
      line->Owner = LastPickName();
      break;
    case pltHotel:
      line->Owner = LastPickName();
      line->CardNum = std::to_string(10 + Random(90));
      break;
    default:
      break;
  }
  // A kind of payment the chain keeps no currency for is none the sample
  // makes: it would print as a nameless payment beside the others. The line
  // is built all the same, so the draws after it stay those of the seed.
  if (!currency) return;
  TPayLine* paid = line.release();
  SessionLine(paid);
  EnterByView(paid);
}

void BuildSampleCurrLine(TPayLineType kind, int64_t sum) {
  TSampleSet& s = Sample();
  auto* line = new TCheckCurrLine;
  line->SetUNI(NextSampleUNI());
  SetPeople(line, nullptr);
  if (TCurrency* currency = RandomCurrencyOf(kind)) line->SetCurrency(currency);
  line->SetBasicSum(TMoney(sum));
  line->OriginalSum = TMoney(sum);
  line->Disballance = TMoney(2 * Random(10));
  // Room and card payments name their owner, as their pay lines do.
  if (kind == pltHotel || kind == pltPayCard) line->SetOwnerInfo(LastPickName());
  line->SetCheckUNI(s.PrintCheck->GetUNI());
  s.PrintCheck->GetCurrLines()->Add(line);
  Enter(19, line);
}

void BuildSampleOrderContent(int32_t count) {
  TSampleSet& s = Sample();
  for (int32_t n = 1; n <= count; ++n) {
    TOrderSession* session = BuildSampleSession();
    session->PrintFlag = n <= 3 ? pfPrinted : pfNo;
    session->PutState(n <= 3 ? disPrinted : disOpened);
    s.Dishes = s.Discounts = s.Charges = s.Markups = s.TaxesIn = s.TaxesAdded = 0;
    BuildSampleCombos();
    for (int32_t i = Random(14) + 2; i > 0; --i) {
      BuildSampleDishWithSubItems(Random(3) != 0 ? dcDish : dcPortion);
      BuildSampleDishWithSubItems(dcRated);
      BuildSampleDishWithSubItems(dcPurchase);
      if (Chance(3)) BuildSampleDiscount(chlOrderSeat);
      if (Chance(6)) BuildSampleDiscount(chlOrder);
      if (Chance(5)) {
        auto* group = SessionLine(new TMenuGroupLine);
        group->Sifr = RandomReferenceItem(kCategListRefNo);
        Enter(24, group);
      }
    }
    // The last dish stands in for the combo components no combo gave, and its
    // priced modifiers show once the dish is priced.
    if (s.Dish) {
      if (!s.Lines[23]) Enter(23, s.Dish);
      if (!s.Lines[26]) Enter(26, s.Dish);
      TModiItems* modifiers = s.Dish->GetModifiers();
      for (int32_t i = 0; i < modifiers->Count(); ++i) {
        auto* modi = ObjectAs<TModiItem>(modifiers->Items(i));
        if (modi) Enter(modi->IsDefault() ? 25 : modi->PRListSum.Value() > 0 ? 5 : 6, modi);
      }
    }
    BuildSamplePrintCheck();
    const int64_t total = s.Dishes + s.Discounts + s.Markups + s.TaxesAdded;
    for (TPayLineType kind : {pltCash, pltCrCard, pltHotel, pltPayCard})
      if (Random(2)) BuildSamplePayLine(kind, total / 8);
    for (int32_t i = 1 + Random(3); i > 0; --i) BuildSampleCurrLine(TPayLineType(Random(8)), total / 8);
    tPrintCheckItem* check = s.PrintCheck;
    check->SetDeleted(true);
    check->SetTotal(tPrintCheckItem::totDiscountSum, TMoney(s.Discounts));
    check->SetTotal(tPrintCheckItem::totPRListSum, TMoney(s.Dishes + s.Charges));
    check->SetTotal(tPrintCheckItem::totDishPriceListSum, TMoney(s.Dishes));
    for (auto index : {tPrintCheckItem::totBindedSum, tPrintCheckItem::totFiscalSum, tPrintCheckItem::totPayFiscalSum,
                       tPrintCheckItem::totToPaySum, tPrintCheckItem::totNationalSum})
      check->SetTotal(index, TMoney(total));
    check->SetTotal(tPrintCheckItem::totChargePriceListSum, TMoney(s.Charges));
    check->SetTotal(tPrintCheckItem::totDistrMarkupSum, TMoney(s.Markups));
  }
  TOrderSessions* sessions = Sessions();
  sessions->SessionLoaded(sessions);
  sessions->RestoreStates();
  auto* empty = new TEmptyLine;
  empty->SeatName = std::to_string(1 + Random(3));
  SessionLine(empty);
  Enter(1, empty);
  auto* caption = new TCaptionLine;
  caption->Caption = "Temporary Registration";
  SessionLine(caption);
  Enter(21, caption);
}

void MakeSampleOrder() {
  // Payments and discounts take the receipt line their view item gives them.
  RegisterCheckViewClasses();
  TSampleSet& s = Sample();
  s.Order = BuildSampleOrder();
  auto* sessions = new TOrderSessions;
  s.Order->SetSessions(sessions);
  sessions->SetOrder(s.Order);
  TOrder::SetCurrentOrder(s.Order);
}

// ---- button lines and panel items

TCheckBtnLine* BuildSampleCheckBtnLine() {
  auto* line = Keep(new TCheckBtnLine);
  line->SetPrintStationId(RandomStation());
  line->SetCloseStationId(RandomStation());
  line->SetAuthorId(RandomEmployee());
  for (int32_t i = 0; i < 50 && (line->GetDrawerId() == 0 || line->GetPrinterId() == 0); ++i) {
    RandomReferenceItem(kDevicesRefNo);
    auto* device = ObjectAs<TVQ7Device>(Sample().LastItem);
    if (!device) continue;
    if (device->GetIsDrawer() && line->GetDrawerId() == 0) line->SetDrawerId(device->GetIdent());
    if (device->GetTypeBit(dtPrinter) && line->GetPrinterId() == 0) line->SetPrinterId(device->GetIdent());
  }
  line->Seat = static_cast<uint8_t>(1 + Random(4));
  line->PrintNumber = Random(10) + 10 * Random(10) + 100 * Random(100) + 1000 * Random(1000);
  line->CheckNum = 1000000 + Random(10) + 10 * Random(10) + 100 * Random(100) + 1000 * Random(100);
  line->CloseDateTime = RandomDateTime(0);
  line->BindedSum = RandomMoney(10000);
  TOrder* order = Sample().Order;
  line->SetOrder(order ? order->GetFullIdent() : 0);
  return line;
}

TPayBtnLine* BuildSamplePayBtnLine() {
  auto* line = Keep(new TPayBtnLine);
  RandomReferenceItem(kCurrenciesRefNo);
  line->CurrName = LastPickName();
  line->ExtraInfo = Random(3) != 0 ? RandomEmployeeName() : std::string();
  const int64_t units = 1000 * Random(1000) + 100 * Random(100) + 10 * Random(10) + Random(10);
  line->Amount = TMoney(units * 100);
  line->MaxAmount = Random(2) ? line->Amount : TMoney(line->Amount.Value() - 10000 * Random(15));
  line->SetFullyPaid(line->MaxAmount.Value() >= line->Amount.Value());
  line->SetExtraInfoNeeded(line->ExtraInfo.empty());
  return line;
}

TVisitLine* BuildSampleVisitLine() {
  auto* line = Keep(new TVisitLine);
  line->VisitName = std::to_string(100 * Random(1000) + 10 * Random(10) + Random(100));
  line->Creator = RandomEmployeeName();
  RandomReferenceItem(kGuestTypesRefNo);
  line->GuestType = LastPickName();
  auto* type = ObjectAs<TGuestsType>(Sample().LastItem);
  line->GuestCnt = type ? type->FMaxGuests : 0;
  line->StartTime = RandomDateTime(0);
  line->QuitTime = RandomDateTime(line->StartTime.Value());
  line->Paid = Random(2) != 0;
  line->Finished = line->Paid && Random(2) != 0;
  line->ExtraInfo = "ExtraInfo";
  line->OtherInfo = "OtherInfo";
  for (int32_t i = 1; i <= line->GuestCnt; ++i) line->Mnemonics += (i > 1 ? ", " : "") + std::to_string(i);
  return line;
}

TOrderControlBtnLine* BuildSampleOrderControlLine(int32_t kind) {
  auto* line = Keep(new TOrderControlBtnLine);
  line->iAuthor = RandomEmployee();
  line->iStation = RandomStation();
  line->iKurs = RandomReferenceItem(kKursesRefNo);
  line->iTable = RandomReferenceItem(kTablesRefNo);
  line->KDSState = TKDSDishState(Random(8));
  line->CookMin = 10 * Random(4);
  const int32_t parameter = kind == 1 ? 228 : kind == 2 ? 229 : 0;
  const double offset = parameter != 0 ? GetParameterShortValue(parameter, 0) / 86400000.0 : 0;
  line->StartTime = TDateTime(Now().Value() - line->CookMin * kMinute - offset);
  line->NominalTime = TDateTime(line->StartTime.Value() + line->CookMin * kMinute);
  // A finished order ended when its cooking time was up.
  if (kind == 3) line->EndTime = line->NominalTime;
  return line;
}

TInventoryLine* BuildSampleInventoryLine() {
  auto* line = Keep(new TInventoryLine);
  line->BarCode = "1234567890123";
  line->Name = "Good name";
  line->UnitName = "kg";
  line->Quantity = RandomQuantity();
  line->AltUnitName = "pc";
  line->AltQuantity = RandomQuantity();
  return line;
}

TCouponBtnLine* BuildSampleCouponBtnLine(tCouponType type) {
  auto* coupon = Keep(new TMcrCoupon);
  coupon->SetRefColNum(kDiscountsRefNo);
  coupon->Sifr = RandomReferenceItem(kDiscountsRefNo);
  coupon->CouponType = type;
  const std::string name = GetEnumName(TypeInfo_tCouponType(), type);
  coupon->CouponName = name.substr(std::min<std::size_t>(2, name.size())) + " coupon";
  coupon->InitCount = 4 + Random(10);
  coupon->MaxCount = coupon->InitCount - 3;
  coupon->AddedCount = coupon->MaxCount - 1;
  coupon->MaxDiscount = RandomMoney(0);
  coupon->Comment = Translate("Comment");
  auto* line = Keep(new TCouponBtnLine);
  line->Coupon = coupon;
  Enter(int(type), line);
  return line;
}

TDishRest* BuildSampleDishRest(int32_t kind) {
  bool aLaCarte = kind == 2;
  TVQ7MenuItem* item = RandomMenuItem(aLaCarte, sotMenuItem);
  auto* rest = Keep(new TDishRest);
  rest->Sifr = item ? item->GetIdent() : 0;
  if (kind == 0) {
    rest->Quantity = RandomQuantity();
  } else {
    rest->IsQntRest = true;
    if (kind == 2) {
      rest->Quantity = RandomQuantity();
      const int64_t weight = item ? item->GetPortionWeight().Value() : 0;
      rest->Weight = TWeight(weight != 0 ? MulQuantity(rest->Quantity.Value(), weight) : rest->Quantity.Value());
    }
  }
  rest->Noticed = Chance(3);
  rest->DateTime = Now();
  rest->iAuthor = RandomEmployee();
  return rest;
}

TBookItem* BuildSampleBookItem() {
  auto* book = Keep(new TBookItem);
  book->BookId = Random(1100);
  book->OpenTime = TDateTime(Now().Value() + (Random(10) - Random(4)) * kHour);
  book->GuestHolder = "Holder";
  book->Comment = "Comment";
  book->GuestCnt = Random(10);
  book->Tel = "123-456-789";
  book->Apply = Chance(3);
  const int32_t table = RandomReferenceItem(kTablesRefNo);
  book->GetTables()->AddValues({&table, 1});
  return book;
}

TAwardsPenaltiesItem* BuildSampleAwardPenalty() {
  auto* award = Keep(new TAwardsPenaltiesItem);
  award->Sifr = RandomReferenceItem(kAwardsPenaltiesTypesRefNo);
  award->DateTime = RandomDateTime(0);
  const int64_t limit = award->GetAPMinLimit().Value();
  award->Amount = RandomMoney(limit);
  award->FactorValue = RandomMoney(limit);
  award->Operator = RandomEmployee();
  award->Manager = RandomEmployee();
  award->Comment = "Comment";
  award->Calculated = Random(2) != 0;
  return award;
}

TTariffBtnLine* BuildSampleTariffLine(int32_t number) {
  auto* line = Keep(new TTariffBtnLine);
  line->Number = number;
  const int32_t table = RandomReferenceItem(kTablesRefNo, [](TReferentItem* item) {
    auto* t = ObjectAs<Tvq7Table>(item);
    return t && t->IsRated();
  });
  line->Sifr = table;
  auto setter = std::make_unique<TTaskSetterItem>(table);
  setter->Duration = TDateTime(7 * (1 + Random(16)) * kMinute);
  if (Random(2)) {
    setter->TimeLimit = TDateTime(30 * (1 + Random(7)) * kMinute);
    setter->Sum = RandomMoney(100);
  } else {
    setter->MoneyLimit = RandomMoney(100);
    setter->Sum = TMoney(std::max<int64_t>(0, setter->MoneyLimit.Value() - RandomMoney(0).Value()));
  }
  setter->OrderSum = setter->Sum;
  setter->SetFlag(int32_t(tifTurnedOn), Random(2) != 0);
  bool aLaCarte = false;
  TVQ7MenuItem* tariff = RandomMenuItem(aLaCarte, sotTarifItem);
  setter->TarifDetailID =
      tariff ? RandomReferenceItem(kTariffDetailsRefNo,
                                   [tariff](TReferentItem* item) {
                                     auto* detail = ObjectAs<TTariffDetail>(item);
                                     return detail && detail->FTarifMenuItem.Value() == tariff->GetIdent();
                                   })
             : 0;
  if (TOrder* order = Sample().Order) {
    setter->Visit = order->GetUVN();
    setter->OrderIdent = order->GetIdent();
  }
  line->SetSetter(std::move(setter));
  return line;
}

TOrder* BuildSampleBanquetOrder(int32_t kind) {
  TOrder* order = BuildSampleOrder();
  TVisit* visit = order->GetVisit();
  const double now = Now().Value();
  switch (kind) {
    case 1:
      visit->StartTime = TDateTime(now - Random(4) * kHour);
      break;
    case 2:
      visit->StartTime = TDateTime(Today() - Random(8) * kHour);
      order->SetFlags(order->GetFlags() + TOrderFlags{ofUnprintedExists});
      break;
    case 3:
      visit->StartTime = TDateTime(Today() + 1 + Random(100));
      break;
    default:
      visit->StartTime = TDateTime(now);
      break;
  }
  visit->SetFinished(vfReservation);
  visit->ReservState = rsReserv;
  if (TGuest* guest = visit->GetGuests()->GetGuest(0)) guest->Holder = RandomEmployeeName();
  return order;
}

// The visits a request built beside the sample order's (banquets, visit
// lines, tariff orders) go with the request, so repeated previews keep one.
void DropExtraVisits() {
  TSampleSet& s = Sample();
  TVisit* keep = s.Order ? s.Order->GetVisit() : nullptr;
  std::erase_if(s.Visits, [keep](const std::unique_ptr<TVisit>& visit) { return visit.get() != keep; });
  s.Lines[28] = s.Order;
}

void AddSessionWithDishes(int32_t dishes) {
  BuildSampleSession();
  for (int32_t i = 0; i < dishes; ++i) BuildSampleDishWithSubItems(dcDish);
}

void AddReceiptSample(TCheckItemList& list, int32_t count) {
  TSampleSet& s = Sample();
  if (!s.Lines[1]) {
    TCheckItem* order = s.Lines[28];
    s.Lines.fill(nullptr);
    s.Lines[28] = order;
    BuildSampleOrderContent(count == 1 ? 10 : count);
  }
  if (count == 1) {
    for (TCheckItem* item : s.Lines)
      if (item) list.Add(item);
    return;
  }
  list.Add(s.Order);
  TOrderSessions* sessions = Sessions();
  for (int32_t i = 0; i < count - 1 && i < sessions->Count(); ++i) {
    TOrderSession* session = sessions->Session(i);
    list.Add(session);
    for (int32_t j = 0; j < session->GetLines()->Count(); ++j) {
      TCheckItem* line = session->GetLines()->CheckItem(j);
      if (line != s.Lines[1] && line != s.Lines[21]) list.Add(line);
    }
  }
  list.Add(s.Lines[1]);
  list.Add(s.Lines[21]);
}

}  // namespace

void FillTestNoticePanelItems(TCheckItemList& list, int32_t count) {
  auto notice = [&list](int32_t buttons) {
    auto* item = Keep(new TNoticeItem);
    item->Text = "Waiter message";
    for (int32_t i = 0; i < buttons; ++i) {
      auto* button = new TWaiterMessageButton;
      button->ImageIndex = RandomReferenceItem(kImageNodesRefNo);
      item->GetButtons()->Add(button);
    }
    item->NumberButtons();
    list.Add(item);
  };
  notice(5);
  for (int32_t i = 0; i < count; ++i) notice(Random(5));
}

void FillTestReserveChartItems(TCheckItemList& list, int32_t count) {
  auto cell = [](int32_t span, int32_t hour, bool paid, bool reserved) {
    auto* item = new TReserveChartPeriodItem;
    item->Span = span;
    item->Reserved = reserved;
    if (reserved) {
      item->Paid = paid;
      item->StartTime = TDateTime(Today() + (hour + 9) * kHour + Random(30) * kMinute);
      item->Holder = RandomEmployeeName();
      item->OrderSum = RandomMoney(200000);
      item->GuestCnt = Random(10);
    }
    return item;
  };
  for (int32_t n = 0; n < count; ++n) {
    auto* line = Keep(new TReserveChartLine(RandomReferenceItem(kTablesRefNo)));
    TReserveChartPeriodItems* items = line->GetItems();
    auto* table = new TReserveChartPeriodItem;
    table->Sifr = line->Sifr;
    items->Clear();
    items->Add(table);
    for (int32_t left = TReserveChartLine::kHours; left >= 1;) {
      const bool reserved = Chance(15);
      const int32_t span = reserved ? std::min(left, Random(3) * Random(3) + Random(5) + Random(3) + 1) : 1;
      const bool paid = Chance(5);
      items->Add(cell(span, left, paid, reserved));
      left -= span;
    }
    list.Add(line);
  }
  if (count != 1) return;
  auto* table = Keep(new TReserveChartPeriodItem);
  table->Sifr = RandomReferenceItem(kTablesRefNo);
  list.Add(table);
  list.Add(Keep(cell(1, 9, false, false)));
  for (int32_t span = 1; span <= TReserveChartLine::kHours; ++span) {
    list.Add(Keep(cell(span, 9, false, true)));
    list.Add(Keep(cell(span, 9, true, true)));
  }
}

void PreparePreviewItems(TCheckItemList*& list, int32_t formatKey, int32_t count) {
  TSampleSet& s = Sample();
  if (list) list->DetachAll();
  if (!s.HasKey || s.FormatKey != formatKey) {
    ResetSampleData();
    s.HasKey = true;
    s.FormatKey = formatKey;
  }
  s.Loose.clear();
  DropExtraVisits();
  if (!s.Order) MakeSampleOrder();
  if (!list) list = new TCheckItemList;
  TCheckItemList& out = *list;
  switch (formatKey) {
    case 7:
    case 40:
      AddReceiptSample(out, count);
      break;
    case 13:
    case 21:
    case 25:
    case 66:
      out.Add(s.Order);
      AddSessionWithDishes(5);
      out.Add(s.Order);
      s.Order->SetFlags(s.Order->GetFlags() + TOrderFlags{ofDelivery});
      AddSessionWithDishes(5);
      break;
    case 22: {
      TCheckBtnLine* line = BuildSampleCheckBtnLine();
      const int32_t lines = std::min(count, 2);
      int64_t total = 0;
      for (int32_t i = 0; i < lines; ++i) {
        auto* curr = new TCheckCurrLine;
        if (TCurrency* currency = RandomCurrencyOf(TPayLineType(Random(8)))) curr->SetCurrency(currency);
        curr->SetBasicSum(RandomMoney(0));
        curr->OriginalSum = curr->GetBasicSum();
        total += curr->GetBasicSum().Value();
        line->GetCurrLines()->Add(curr);
      }
      line->BindedSum = TMoney(total);
      out.Add(line);
      if (lines == 1) out.Add(line->GetCurrLines()->CheckItem(0));
      break;
    }
    case 23:
      out.Add(BuildSamplePayBtnLine());
      break;
    case 24: {
      const int32_t orders = 1 + Random(3);
      TVisitLine* visit = BuildSampleVisitLine();
      for (int32_t i = 0; i < orders; ++i) {
        TOrder* order = BuildSampleOrder();
        if (i == 0) out.Add(order);
        visit->GetOrders()->Add(order);
      }
      out.Add(visit);
      break;
    }
    case 54:
      for (int32_t i = 6 + Random(10); i > 0; --i)
        for (int32_t kind : {0, 1, 2}) out.Add(BuildSampleDishRest(kind));
      break;
    case 59:
    case 60: {
      BuildSampleOrder();
      s.Order->FinishedService = false;
      const int32_t lines = 6 + Random(10);
      for (int32_t i = 1; i <= lines; ++i) out.Add(BuildSampleTariffLine(i));
      break;
    }
    case 71:
      for (int32_t kind : {0, 1, 2, 3}) out.Add(BuildSampleOrderControlLine(kind));
      break;
    case 74: {
      auto* empty = Keep(new TEmptyLine);
      out.Add(empty);
      for (int32_t i = 0; i < 20; ++i) out.Add(BuildSampleInventoryLine());
      break;
    }
    case 75:
    case 86:
      for (int32_t kind : {0, 1, 2, 3}) out.Add(BuildSampleBanquetOrder(kind));
      break;
    case 77:
      for (int32_t type = 0; type < 12; ++type) out.Add(BuildSampleCouponBtnLine(tCouponType(type)));
      break;
    case 91:
      for (int32_t i = 0; i < 20; ++i) out.Add(BuildSampleBookItem());
      break;
    case 92: {
      bool aLaCarte = false;
      if (TVQ7MenuItem* item = RandomMenuItem(aLaCarte, sotMenuItem)) out.Add(Keep(new TMenuItemBtnLine(item)));
      break;
    }
    case 93:
      out.Add(BuildSampleAwardPenalty());
      break;
    case 99:
      IPtr<ISampleItems>(new TTestNoticePanelItems)->FillItems(out, count);
      break;
    case 101:
      IPtr<ISampleItems>(new TTestReserveChartItems)->FillItems(out, count);
      break;
    default:
      break;
  }
}

// ---- helpers

// Whether a check may hold the item: some active fiscal policy takes its
// fiscal group (a sample of an unsellable dish fails the whole fill).
bool HasFiscalPolicy(const TVQ7MenuItem& item) {
  const int32_t group = item.FTaxDishType.Value();
  TReferentCollection* rules = GetCollectionByRefNo(kTaxDishRulesRefNo, true, false);
  for (int32_t i = 0; rules && i < rules->GetCount(); ++i) {
    const auto* rule = ObjectAs<TTaxDishRule>(static_cast<TObject*>(rules->GetItem(i)));
    if (rule && rule->FTaxDishType.Value() == group && rule->GetStatus() == rsActive) return true;
  }
  return false;
}

TVQ7MenuItem* RandomMenuItem(bool& aLaCarte, TSaleObjectType kind) {
  TReferentCollection* coll = GetCollectionByRefNo(kMenuItemsRefNo, true, false);
  const int32_t count = coll ? coll->GetCount() : 0;
  if (count < 2) {
    aLaCarte = false;
    return nullptr;
  }
  TVQ7MenuItem* item = nullptr;
  for (int32_t draws = 0;; ++draws) {
    // A collection holding no menu item with an ident would never end the search.
    if (draws >= kMaxMenuDraws + 10 * count) {
      aLaCarte = false;
      return nullptr;
    }
    item = ObjectAs<TVQ7MenuItem>(coll->GetItem(Random(count)));
    if (!item) continue;
    const bool matches = item->GetFlags().Contains(miALaCarteDish) == aLaCarte && item->GetSaleObjectType() == kind &&
                         HasFiscalPolicy(*item);
    if (matches && draws < kMaxMenuDraws) return item;
    if (draws >= kMaxMenuDraws && item->GetIdent() != 0) break;
  }
  aLaCarte = false;
  if (kind == sotTarifItem) {
    for (int32_t i = 0; i < count; ++i)
      if (auto* first = ObjectAs<TVQ7MenuItem>(coll->GetItem(i)); first && first->GetSaleObjectType() == kind)
        return first;
  }
  return item;
}

int32_t RandomReferenceItem(int32_t refNo, const TSampleFilter& filter) {
  TSampleSet& s = Sample();
  s.LastItem = nullptr;
  s.LastName.clear();
  s.LastCode = 0;
  TReferentCollection* coll = GetCollectionByRefNo(refNo, true, false);
  const int32_t count = coll ? coll->GetCount() : 0;
  if (count == 0) return 0;
  TReferentItem* item = nullptr;
  for (int32_t rejected = 0;; ++rejected) {
    item = ObjectAs<TReferentItem>(coll->GetItem(Random(count)));
    if (rejected > kMaxRejected - 1) break;
    if (!item) continue;
    if (!ObjectAs<TNamedClassifierItem>(item)) break;
    if (RefItemIsUsable(item) && (!filter || filter(item))) break;
  }
  if (!item) return 0;
  s.LastItem = item;
  s.LastName = item->GetItemName();
  s.LastCode = item->GetItemCode();
  return item->GetIdent();
}

const std::string& LastPickName() { return Sample().LastName; }
int32_t LastPickCode() { return Sample().LastCode; }

TMoney RandomMoney(int64_t step) {
  // The step is a 32-bit amount; an award type's larger minimum limit is no step.
  if (step < INT32_MIN || step > INT32_MAX) throw ERangeError("Range check error");
  int64_t v = (int64_t(Random(1000)) * Random(2) + Random(100) * Random(9) + Random(10) * Random(9) + Random(9)) * 100 +
              1 + Random(8) + Random(100);
  if (step != 0) v = ((v + step / 2) / step) * step;
  return TMoney(v);
}

TQuantity RandomQuantity() {
  return TQuantity((int64_t(Random(100)) * Random(2) + Random(10) * Random(9) + Random(9)) * 1000);
}

TMoney SamplePercentage(TMoney amount, int32_t code) {
  return TMoney(PercentOfSum(amount.Value(), int64_t(code % 20) * 100, rrMath));
}

TOrder* SampleOrder() { return Sample().Order; }

TObject* SampleOrderForScripts() {
  TOrder* order = SampleOrder();
  return order != nullptr ? order : PrepareSampleOrder(1);
}

void ResetSampleData() {
  TSampleSet& s = Sample();
  try {
    if (TOrder::FindOrder(0, 0) == s.Order) TOrder::SetCurrentOrder(nullptr);
    s.Loose.clear();
    s.Lines.fill(nullptr);
    s.Order = nullptr;
    s.Session = nullptr;
    s.Dish = nullptr;
    s.PrintCheck = nullptr;
    s.DishLines = 0;
    s.Visits.clear();
  } catch (const std::exception&) {
    // A failing free leaves a sample half gone; the next one starts afresh.
    s.Visits.clear();
  }
}

TOrder* PrepareSampleOrder(int32_t sessionCount) {
  ResetSampleData();
  MakeSampleOrder();
  BuildSampleOrderContent(sessionCount);
  return Sample().Order;
}

std::shared_ptr<TOrder> SampleCheckForPrint(int32_t sessionCount) {
  TOrder* order = Sample().Order ? Sample().Order : PrepareSampleOrder(sessionCount);
  return std::shared_ptr<TOrder>(order, [](TOrder*) {});
}

void DetachSampleItems(TCheckItemList& list) { list.DetachAll(); }

VQ_BEGIN_CLASS(TTestNoticePanelItems)
VQ_IMPLEMENTS(ISampleItems);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestReserveChartItems)
VQ_IMPLEMENTS(ISampleItems);
VQ_END_CLASS

}  // namespace vq

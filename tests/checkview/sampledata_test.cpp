// Sample checks for previews, built from small reference collections with a
// seeded generator and a fixed clock: what each format key receives, the
// ranges of the random helpers and the sample check the print preview uses.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <sstream>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cashscreen/qtcanvas.h"
#include "check/bindingparts.h"
#include "check/checkbtn.h"
#include "check/dishkinds.h"
#include "check/noticepanelitems.h"
#include "check/ordbtn.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/reservechartitems.h"
#include "checkview/checkview.h"
#include "checkview/chvtypes.h"
#include "checkview/panelitemviews.h"
#include "checkview/sampledata.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/modifiers.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/leafcollections.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/receiptfixture.h"

extern const char CHECKVIEW_FORMATS_DIR[];

namespace vq::test {
namespace {

class TSeededRandom final : public TRandomSource {
 public:
  explicit TSeededRandom(uint32_t seed) : generator_(seed) {}
  void Seed(uint32_t seed) { generator_.seed(seed); }
  int32_t Below(int32_t bound) override {
    ++Draws;
    return bound <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, bound - 1)(generator_);
  }
  int Draws = 0;

 private:
  std::mt19937 generator_;
};

class SampleData : public ReceiptFixture {
 protected:
  SampleData() : context_(&dialogs_, &random_) {
    clock_.SetDate(TDateTime(46000.5));
    TReferentCollection* types = NewCollection(kCurrencyTypesRefNo, "CURRENCYTYPES", TCurrencyType::StaticClass());
    AddNamed<TCurrencyType>(types, 5, "Cash")->FCurrencyFormat = pltCash;
    Currency()->FParent = TLinkToCurrencyType(5);
    TReferentCollection* employees = NewCollection(kEmployeesRefNo, "EMPLOYEES", TNamedClassifierItem::StaticClass());
    for (int32_t i = 1; i <= 4; ++i) AddNamed(employees, i, "Waiter " + std::to_string(i))->FStatus = rsActive;
    TReferentCollection* stations = NewCollection(kStationsRefNo, "CASHES", TNamedClassifierItem::StaticClass());
    AddNamed(stations, 15, "Bar station");
    TReferentCollection* tables = NewCollection(kTablesRefNo, "TABLES", Tvq7Table::StaticClass());
    AddNamed<Tvq7Table>(tables, 12, "Table 12");
    auto* billiards = AddNamed<Tvq7Table>(tables, 14, "Billiards");
    billiards->FHallPlanItemKind = pikRated;
    billiards->FTariff = TLinkToVQ7MenuItemTarif(300);
    TReferentCollection* details = NewCollection(kTariffDetailsRefNo, "TARIFFDETAILS", TTariffDetail::StaticClass());
    auto* detail = AddNamed<TTariffDetail>(details, 3, "Evening");
    detail->FTarifMenuItem = TLinkToVQ7MenuItem(300);
    detail->FStatus = rsActive;
    auto* markup = AddNamed<TDiscount>(
        static_cast<TReferentCollection*>(GetCollectionByRefNo(kDiscountsRefNo, false, false)), 81, "Happy hour", 25);
    markup->FFlags = TDiscountFlags{dfOnOrder, dfOnSeat, dfOnDish};
  }
  ~SampleData() override {
    if (list_) {
      DetachSampleItems(*list_);
      delete list_;
    }
    ResetSampleData();
  }

  // The items of a request, detached again when the test ends.
  std::vector<TCheckItem*> Prepare(int32_t key, int32_t count) {
    PreparePreviewItems(list_, key, count);
    std::vector<TCheckItem*> items;
    for (int32_t i = 0; i < list_->Count(); ++i) items.push_back(list_->CheckItem(i));
    return items;
  }
  template <class T>
  static int CountOf(const std::vector<TCheckItem*>& items) {
    int n = 0;
    for (TCheckItem* item : items) n += ObjectAs<T>(item) != nullptr;
    return n;
  }

  TUnattendedDialogs dialogs_;
  TSeededRandom random_{7};
  ManualClock clock_;
  ScopedClock scopedClock_{clock_};
  TProgramContext context_;
  TCheckItemList* list_ = nullptr;
};

TEST_F(SampleData, RandomMoneyAndPercentagesStayInTheirRanges) {
  for (int i = 0; i < 2000; ++i) {
    const int64_t stepped = RandomMoney(10000).Value();
    EXPECT_EQ(stepped % 10000, 0) << stepped;
    const int64_t plain = RandomMoney(0).Value();
    ASSERT_GE(plain, 1);
    ASSERT_LE(plain, 187207);
    const int64_t quantity = RandomQuantity().Value();
    ASSERT_EQ(quantity % 1000, 0);
    ASSERT_LE(quantity, 179000);
  }
  EXPECT_EQ(SamplePercentage(TMoney(20000), 25).Value(), 1000) << "25 mod 20 = 5 %";
  EXPECT_EQ(SamplePercentage(TMoney(20000), 40).Value(), 0);
  EXPECT_THROW(RandomMoney(int64_t(1) << 32), ERangeError) << "an award limit beyond 32 bits";
}

TEST_F(SampleData, ReferencePicksGiveUpAfterAHundredAndOneRejections) {
  int asked = 0;
  const int32_t ident = RandomReferenceItem(kEmployeesRefNo, [&asked](TReferentItem*) {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 101);
  EXPECT_GE(ident, 1) << "the next draw is taken untested";
  EXPECT_EQ(LastPickName(), "Waiter " + std::to_string(ident));
  EXPECT_EQ(RandomReferenceItem(kEmployeesRefNo, [](TReferentItem* item) { return item->GetIdent() == 3; }), 3);
  EXPECT_EQ(RandomReferenceItem(kAwardsPenaltiesTypesRefNo), 0) << "no such collection here";
  EXPECT_EQ(LastPickName(), "");
}

TEST_F(SampleData, ReceiptKeyGivesOneItemPerFilledLineAndKeepsThem) {
  const std::vector<TCheckItem*> first = Prepare(7, 1);
  ASSERT_GE(first.size(), 5u);
  EXPECT_NE(ObjectAs<TEmptyLine>(first.front()), nullptr) << "line 1 comes first";
  EXPECT_EQ(first.back(), SampleOrder()) << "line 28 last";
  EXPECT_EQ(CountOf<TCaptionLine>(first), 1);
  EXPECT_EQ(CountOf<tPrintCheckItem>(first), 1);
  // One item per line; only the last dish may stand in for both combo lines.
  std::map<TCheckItem*, int> uses;
  for (TCheckItem* item : first) ++uses[item];
  for (auto [item, n] : uses)
    if (n > 1) {
      EXPECT_EQ(n, 2);
      EXPECT_NE(ObjectAs<TDish>(item), nullptr);
    }
  EXPECT_EQ(TOrder::FindOrder(12345, 0), SampleOrder()) << "every lookup finds the sample order";
  EXPECT_EQ(Prepare(7, 1), first) << "the same key reuses the sample";

  // A check for a preview: the order, its sessions with their lines, then
  // the empty and the caption line.
  const std::vector<TCheckItem*> check = Prepare(7, 15);
  EXPECT_EQ(check.front(), SampleOrder());
  EXPECT_EQ(CountOf<TOrderSession>(check), 10) << "sessions up to Count - 1, as far as the ten built go";
  EXPECT_NE(ObjectAs<TCaptionLine>(check.back()), nullptr);
}

TEST_F(SampleData, ACheckButtonKeyDropsTheReceiptSample) {
  Prepare(7, 1);
  const std::string receiptOrder = SampleOrder()->GetGuidString();
  std::vector<TCheckItem*> items = Prepare(22, 1);
  EXPECT_NE(SampleOrder()->GetGuidString(), receiptOrder);
  ASSERT_EQ(items.size(), 2u);
  auto* line = ObjectAs<TCheckBtnLine>(items[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(items[1], line->GetCurrLines()->CheckItem(0));
  EXPECT_EQ(line->GetOrder(), SampleOrder()->GetFullIdent());
  EXPECT_EQ(line->BindedSum.Value(), ObjectAs<TCheckCurrLine>(items[1])->GetBasicSum().Value());
  items = Prepare(22, 5);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(ObjectAs<TCheckBtnLine>(items[0])->GetCurrLines()->Count(), 2);
}

TEST_F(SampleData, EachDiscountCountsOnceInItsReceipt) {
  TOrder* order = PrepareSampleOrder(6);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(SampleOrder(), order);
  TOrderSessions* sessions = order->GetSessions();
  ASSERT_EQ(sessions->Count(), 6);
  int discounts = 0;
  for (int32_t i = 0; i < sessions->Count(); ++i) {
    int64_t built = 0;
    tPrintCheckItem* receipt = nullptr;
    ForEachCheckItem(
        sessions->Session(i)->GetLines(),
        [&](TCheckItemList*, TCheckItem* item) {
          if (auto* discount = ObjectAs<TDiscountItem>(item); discount && !ObjectAs<tChargeLine>(item)) {
            built += discount->SrcAmount.Value();
            ++discounts;
          }
          if (auto* check = ObjectAs<tPrintCheckItem>(item)) receipt = check;
        },
        true);
    ASSERT_NE(receipt, nullptr) << i;
    EXPECT_TRUE(receipt->GetDeleted());
    EXPECT_EQ(receipt->GetTotal(tPrintCheckItem::totDiscountSum).Value(), built) << i;
  }
  EXPECT_GT(discounts, 0) << "the seed builds discounts";
}

TEST_F(SampleData, WithoutMenuItemsTheReceiptStillHasItsFrame) {
  NewCollection(kMenuItemsRefNo, "NOMENU", TVQ7MenuItem::StaticClass());
  ASSERT_EQ(GetCollectionByRefNo(kMenuItemsRefNo, false, false)->GetCount(), 0);
  const std::vector<TCheckItem*> items = Prepare(7, 15);
  EXPECT_EQ(CountOf<TDish>(items), 0);
  EXPECT_EQ(CountOf<TOrderSession>(items), 14);
  EXPECT_GE(CountOf<tPrintCheckItem>(items), 14);
  EXPECT_EQ(CountOf<TEmptyLine>(items), 1);
  EXPECT_EQ(CountOf<TCaptionLine>(items), 1);
  EXPECT_GT(CountOf<TCheckCurrLine>(items) + CountOf<TPayLine>(items), 0) << "payments need no menu";
}

TEST_F(SampleData, OneSeedGivesOneSample) {
  auto fingerprint = [this](uint32_t seed) {
    ResetSampleData();
    random_.Seed(seed);
    std::string text;
    for (TCheckItem* item : Prepare(7, 4)) {
      text += item->ClassName() + ":" + std::to_string(item->Sifr);
      if (auto* dish = ObjectAs<TDish>(item)) text += "/" + std::to_string(dish->GetQuantity().Value());
      if (auto* check = ObjectAs<tPrintCheckItem>(item)) text += "/" + std::to_string(check->CheckNum);
      text += " ";
    }
    return text;
  };
  const std::string first = fingerprint(11);
  EXPECT_EQ(fingerprint(11), first);
  EXPECT_NE(fingerprint(12), first);
}

TEST_F(SampleData, PanelKeysGetTheirButtonLines) {
  struct Case {
    int32_t key, count;
    const char* cls;
    size_t size;
  };
  const Case cases[] = {
      {23, 1, "TPayBtnLine", 1},        {71, 1, "TOrderControlBtnLine", 4}, {77, 1, "TCouponBtnLine", 12},
      {74, 1, "TInventoryLine", 21},    {91, 1, "TBookItem", 20},           {99, 3, "TNoticeItem", 4},
      {101, 3, "TReserveChartLine", 3}, {92, 1, "TMenuItemBtnLine", 1},     {5, 1, "", 0},
  };
  for (const Case& c : cases) {
    const std::vector<TCheckItem*> items = Prepare(c.key, c.count);
    EXPECT_EQ(items.size(), c.size) << c.key;
    if (!items.empty()) {
      EXPECT_EQ(items.back()->ClassName(), c.cls) << c.key;
    }
  }
  // Banquet orders of one request go with the next request of the key.
  std::vector<TCheckItem*> banquets = Prepare(75, 1);
  ASSERT_EQ(banquets.size(), 4u);
  const std::string firstBanquet = banquets[0]->GetGuidString();
  banquets = Prepare(75, 1);
  ASSERT_EQ(banquets.size(), 4u);
  EXPECT_NE(banquets[0]->GetGuidString(), firstBanquet);
  EXPECT_EQ(ObjectAs<TOrder>(banquets[3])->GetVisit()->GetFinished(), vfReservation);

  // Coupon names drop the type's prefix; order-control kind 3 ends at its nominal time.
  std::vector<TCheckItem*> coupons = Prepare(77, 1);
  EXPECT_EQ(ObjectAs<TCouponBtnLine>(coupons[1])->GetCouponName(), "Shelter coupon");
  std::vector<TCheckItem*> control = Prepare(71, 1);
  auto* done = ObjectAs<TOrderControlBtnLine>(control[3]);
  EXPECT_EQ(done->EndTime.Value(), done->NominalTime.Value());
  EXPECT_EQ(ObjectAs<TOrderControlBtnLine>(control[0])->EndTime.Value(), 0);
}

TEST_F(SampleData, NoticesAndChartLinesFillTheirPanels) {
  std::vector<TCheckItem*> notices = Prepare(99, 6);
  ASSERT_EQ(notices.size(), 7u);
  EXPECT_EQ(ObjectAs<TNoticeItem>(notices[0])->GetButtons()->Count(), 5);
  for (TCheckItem* item : notices) EXPECT_LE(ObjectAs<TNoticeItem>(item)->GetButtons()->Count(), 5);

  std::vector<TCheckItem*> chart = Prepare(101, 4);
  ASSERT_EQ(chart.size(), 4u);
  for (TCheckItem* item : chart) {
    TReserveChartPeriodItems* cells = ObjectAs<TReserveChartLine>(item)->GetItems();
    EXPECT_EQ(cells->CheckItem(0)->Sifr, item->Sifr);
    EXPECT_TRUE(item->Sifr == 12 || item->Sifr == 14) << item->Sifr;
    int32_t hours = 0;
    for (int32_t i = 1; i < cells->Count(); ++i) hours += ObjectAs<TReserveChartPeriodItem>(cells->Items(i))->Span;
    EXPECT_EQ(hours, 15) << "the cells cover the hours 9 to 23";
  }
  // The providers answer the sample-items interface by its GUID.
  auto* provider = new TTestReserveChartItems;
  IPtr<IInterface> held(static_cast<IInterface*>(provider));
  IPtr<ISampleItems> items;
  ASSERT_TRUE(Supports(static_cast<TObject*>(provider), items));
  TCheckItemList extra;
  items->FillItems(extra, 2);
  EXPECT_EQ(extra.Count(), 2);
  DetachSampleItems(extra);

  // For one line the designer also sees a cell of every kind.
  chart = Prepare(101, 1);
  ASSERT_EQ(chart.size(), 1u + 1 + 1 + 30);
  EXPECT_NE(chart[1]->Sifr, 0) << "the table cell";
  auto* last = ObjectAs<TReserveChartPeriodItem>(chart.back());
  EXPECT_EQ(last->Span, 15);
  EXPECT_TRUE(last->Paid);
}

TEST_F(SampleData, PrintPreviewsShowTheSampleOrdersDishes) {
  PrintSampleCheckHook.Set(&SampleCheckForPrint);  // as the manager's start-up installs it
  ScopeExit reset([] { PrintSampleCheckHook.Reset(); });
  Source s(1);
  s.source.MakeSampleData();
  TOrder* order = SampleOrder();
  ASSERT_NE(order, nullptr) << "the preview built the sample check";
  std::multiset<int64_t> built;
  for (int32_t i = 0; i < order->GetSessions()->Count(); ++i)
    for (int32_t j = 0; j < order->GetSessions()->Session(i)->GetLines()->Count(); ++j)
      if (TCheckItem* item = order->GetSessions()->Session(i)->GetLines()->CheckItem(j); ObjectAs<TDish>(item))
        built.insert(item->Sifr);
  ASSERT_FALSE(built.empty());
  std::multiset<int64_t> shown;
  for (int row = 0; row < s.dishes->GetRecCount(); ++row) shown.insert(s.Int("Dish", row));
  for (int64_t sifr : shown) EXPECT_TRUE(built.count(sifr)) << sifr;
  EXPECT_FALSE(shown.empty());
  // A second preview prints the same sample.
  EXPECT_EQ(SampleCheckForPrint(1).get(), order);
}

TEST_F(SampleData, PreviewsOfEveryPanelKindDrawTheirSample) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "tests_checkview";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // kept for the process, as the other picture tests do
  }
  RegisterPanelViewItems();
  struct Case {
    int32_t key, count;
    const char* format;
  };
  const Case cases[] = {{7, 15, "receipt.txt"},   {22, 1, "sample-22.txt"}, {71, 1, "sample-71.txt"},
                        {77, 1, "sample-77.txt"}, {99, 6, "sample-99.txt"}, {101, 6, "sample-101.txt"}};
  QDir().mkpath("screenshots");
  for (const Case& c : cases) {
    std::ifstream in(std::string(CHECKVIEW_FORMATS_DIR) + "/" + c.format, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    TCheckItemList* items = nullptr;
    PreparePreviewItems(items, c.key, c.count);
    const int32_t count = items->Count();
    // The view detaches the sample's items when it goes, before the next request frees them.
    TCheckView view;
    view.SetBounds(0, 0, 320, 480);
    view.SetFormat(text.str());
    view.SetCaption("Sample " + std::to_string(c.key));
    view.SetItems(items);
    view.CalcItemPositions();
    ASSERT_EQ(view.Items()->Count(), count) << c.key;
    EXPECT_GT(view.Positions().size(), 0u) << c.key << ": nothing laid out";
    const QImage image = PaintScreenImage(&view);
    EXPECT_FALSE(image.isNull()) << c.key;
    const std::string file = "screenshots/sample-" + std::to_string(c.key) + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(file))) << file;
  }
}

TEST_F(SampleData, RatedDishesRunOnARatedTable) {
  TOrder* order = PrepareSampleOrder(4);
  int rated = 0;
  for (int32_t i = 0; i < order->GetSessions()->Count(); ++i) {
    TCheckItemList* lines = order->GetSessions()->Session(i)->GetLines();
    for (int32_t j = 0; j < lines->Count(); ++j) {
      auto* dish = ObjectAs<TRatedDish>(lines->Items(j));
      if (!dish) continue;
      ++rated;
      EXPECT_EQ(dish->DeviceID, 14);
      EXPECT_EQ(dish->Sifr, 300) << "the table's tariff";
      EXPECT_EQ(dish->TarifDetailID, 3);
      EXPECT_EQ(dish->MoneyLimit.Value(), dish->PRListSum.Value() + 500000);
      const double minutes = dish->TimeLimit.Value() * 1440;
      EXPECT_NEAR(minutes, std::round(minutes), 1e-6) << "a booked length to the minute";
      EXPECT_LE(dish->TimeLimit.Value(), dish->EndTime.Value() - dish->StartTime.Value() + 2.0 / 24 + 1e-9);
    }
  }
  EXPECT_GT(rated, 0);
}

TEST_F(SampleData, MenuPicksGiveUpAfterThreeHundredAndOneDraws) {
  bool aLaCarte = true;  // the menu holds no à-la-carte dish
  random_.Draws = 0;
  TVQ7MenuItem* item = RandomMenuItem(aLaCarte, sotMenuItem);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(aLaCarte) << "the search ended without a match";
  EXPECT_EQ(random_.Draws, 302);

  static_cast<TVQ7MenuItem*>(menu_->FindItem(201))->FFlags = TMenuItemOptions{miALaCarteDish};
  aLaCarte = true;
  EXPECT_EQ(RandomMenuItem(aLaCarte, sotMenuItem)->GetIdent(), 201);
  EXPECT_TRUE(aLaCarte);

  // No tariff item: the first of that kind in collection order, else the last drawn.
  aLaCarte = false;
  EXPECT_NE(RandomMenuItem(aLaCarte, sotTarifItem), nullptr);
  static_cast<TVQ7MenuItem*>(menu_->FindItem(300))->FSaleObjectType = sotTarifItem;
  static_cast<TVQ7MenuItem*>(menu_->FindItem(301))->FSaleObjectType = sotTarifItem;
  aLaCarte = true;
  EXPECT_EQ(RandomMenuItem(aLaCarte, sotTarifItem)->GetIdent(), 300);
  EXPECT_FALSE(aLaCarte);
}

TEST_F(SampleData, EveryDishCarriesTheTaxesOfItsPolicy) {
  TOrder* order = PrepareSampleOrder(3);
  int dishes = 0, parts = 0;
  for (int32_t i = 0; i < order->GetSessions()->Count(); ++i) {
    TCheckItemList* lines = order->GetSessions()->Session(i)->GetLines();
    for (int32_t j = 0; j < lines->Count(); ++j) {
      if (ObjectAs<TDish>(lines->Items(j))) ++dishes;
      auto* part = ObjectAs<TTaxItem>(lines->Items(j));
      if (!part) continue;
      ++parts;
      EXPECT_EQ(part->Sifr, 1) << "VAT, the only tax of the policy";
      EXPECT_EQ(part->GetTaxRateId(), 11);
      EXPECT_EQ(part->Sum.Value(), PercentOfSum(part->BaseForTax.Value(), 1800, rrMath));
      EXPECT_EQ(part->NationalSum.Value(), part->Sum.Value());
    }
  }
  EXPECT_GT(parts, 0);
  EXPECT_EQ(parts, dishes) << "one tax part per dish";
}

TEST_F(SampleData, ModifiersComeFromTheDishsGroups) {
  auto* scheme = AddNamed<TModiScheme>(schemes_, 62, "Soup extras");
  scheme->FModiSchemeType = mstUsual;
  scheme->FStatus = rsActive;
  static_cast<TModiGroup*>(groups_->FindItem(40))->FStatus = rsActive;
  auto* detail = AddNamed<TModiSchemeDetail>(details_, 63, "Extras");
  detail->FModiScheme = 62;
  detail->FModiGroup = 40;
  detail->FUpLimit = 5;
  for (int32_t ident : {100, 201, 300, 301}) static_cast<TVQ7MenuItem*>(menu_->FindItem(ident))->FModiScheme = 62;
  for (int32_t ident : {500, 501}) static_cast<TModifier*>(modifiers_->FindItem(ident))->FStatus = rsActive;
  Modifier(502, "Cream", 40)->FStatus = rsActive;
  Modifier(510, "Elsewhere", 99)->FStatus = rsActive;
  TOrder* order = PrepareSampleOrder(8);
  int found = 0;
  for (int32_t i = 0; i < order->GetSessions()->Count(); ++i) {
    TCheckItemList* lines = order->GetSessions()->Session(i)->GetLines();
    for (int32_t j = 0; j < lines->Count(); ++j) {
      auto* dish = ObjectAs<TDish>(lines->Items(j));
      if (!dish || dish->ComboDishUNI != 0) continue;
      for (int32_t k = 0; k < dish->GetModifiers()->Count(); ++k) {
        ++found;
        const int32_t sifr = dish->GetModifiers()->Modifier(k)->Sifr;
        EXPECT_TRUE(sifr == 500 || sifr == 502) << sifr << ": only the scheme's group";
      }
    }
  }
  EXPECT_GT(found, 0);
}

TEST_F(SampleData, CombosCarryTheirSlotsDishes) {
  // Usable menu items hang under a category of the categories classifier.
  RefCollectionNames()[kCategListRefNo] = "CATEGLIST";
  auto* categories = new TCategListItems;
  categories->SetName("CATEGLIST");
  categories->SetChildMode(2);
  categories->GetLeafCollections().AddCollection(menu_);
  categories->CreateItem(0);
  AddNamed<TCategListItem>(categories, 1, "Lunches")->FStatus = rsActive;
  categories->FindRoot();
  categories->MarkLoaded();
  auto* lunch = static_cast<TVQ7MenuItem*>(menu_->FindItem(200));
  lunch->FParent = 1;
  lunch->FStatus = rsActive;
  ASSERT_TRUE(RefItemIsUsable(lunch));

  auto* scheme = AddNamed<TModiScheme>(schemes_, 60, "Lunch scheme");
  scheme->FModiSchemeType = mstCombo;
  auto* slot = AddNamed<TModiSchemeDetail>(details_, 61, "Main");
  slot->FModiScheme = 60;
  slot->FModiGroup = 41;
  static_cast<TModifier*>(modifiers_->FindItem(501))->FDish = TLinkToVQ7MenuItemUsual(201);
  lunch->FModiScheme = 60;

  TOrder* order = PrepareSampleOrder(2);
  int components = 0;
  for (int32_t i = 0; i < order->GetSessions()->Count(); ++i) {
    TCheckItemList* lines = order->GetSessions()->Session(i)->GetLines();
    for (int32_t j = 0; j < lines->Count(); ++j) {
      auto* dish = ObjectAs<TDish>(lines->Items(j));
      if (!dish || dish->ComboDishUNI == 0) continue;
      ++components;
      EXPECT_EQ(dish->Sifr, 201) << "the slot's dish";
      auto* combo = ObjectAs<TDish>(lines->FindByUNI(dish->ComboDishUNI));
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->Sifr, 200);
      auto* modi = ObjectAs<TModiItem>(combo->GetModifiers()->FindByUNI(dish->ComboModiUNI));
      ASSERT_NE(modi, nullptr);
      EXPECT_EQ(modi->Sifr, 501);
      EXPECT_EQ(modi->ComboDishUNI, dish->GetUNI());
    }
  }
  EXPECT_EQ(components, 2) << "one combo per session, one slot each";
}

}  // namespace
}  // namespace vq::test

// Availability schedules and their service, award and penalty kinds, check
// lists and the required-property rules.
#include <gtest/gtest.h>

#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/requiredprops.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/checklists.h"
#include "domain/settings/availability.h"
#include "domain/settings/parameters.h"
#include "domain/settings/periods.h"
#include "domain/staff/awards.h"
#include "domain/stations/cardreaders.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kHour = 3600000;
constexpr int32_t kMenu = 10;  // the collection of the scheduled objects

class AvailabilityTest : public FoundFixture {
 protected:
  AvailabilityTest() {
    IsRefServer = true;
    periods_ = Register(NewPeriodCollection(kPeriodsRefNo), kPeriodsRefNo, "PERIODS");
    details_ = Register(NewPeriodCollection(kPeriodDetailsRefNo), kPeriodDetailsRefNo, "PERIODDETAILS");
    global_ = Register(new TAvailabilityScheduleCollGlobal(), kAvailabilityGlobalRefNo, "AVAILABILITYSCHEDULES");
    global_->SetIdentRange(1, 1000);
    local_ = Register(new TAvailabilityScheduleCollLocals(), kAvailabilityLocalRefNo, "AVAILABILITYSCHDLOCAL");
  }
  // A period open from..to o'clock every day.
  void Period(int32_t ident, int32_t fromHour, int32_t toHour, TRecordStatus status = rsActive) {
    Item<TPeriod>(periods_, ident, [&](TPeriod* p) {
      p->SetName(dynstr040("P" + std::to_string(ident)));
      p->FStatus = status;
    });
    Item<TPeriodDetail>(details_, ident, [&](TPeriodDetail* d) {
      d->FPeriod = TLinkToPeriod(ident);
      d->FDateFlags = TDateFlags{dfTime};
      d->FStartTime = tIntTime(fromHour * kHour);
      d->FEndTime = tIntTime(toHour * kHour);
    });
  }
  static TDateTime At(int hour) { return EncodeDateTime(2026, 3, 10, hour, 30, 0, 0); }
  // A dish of the scheduled collection (made on first use).
  TVQ7MenuItem* Dish(int32_t ident) {
    if (!menu_) menu_ = Register(new TVQ7MenuItems(), kMenu, "MENUITEMS");
    if (auto* dish = menu_->Find<TVQ7MenuItem>(ident)) return dish;
    return Item<TVQ7MenuItem>(menu_, ident, [](TVQ7MenuItem*) {});
  }

  TReferentCollection *periods_, *details_;
  TAvailabilityScheduleCollGlobal* global_;
  TAvailabilityScheduleCollLocals* local_;
  TReferentCollection* menu_ = nullptr;
};

TEST_F(AvailabilityTest, GlobalEntriesComeBeforeLocalOnes) {
  Period(1, 9, 12);
  Period(2, 14, 18);
  Period(3, 0, 24, rsInactive);
  // Object 100: both schedules; 101: local only; 102: an inactive period;
  // 103: a missing period; 104: no entry at all.
  global_->SetPeriod(kSalePointRestaurants, 7, 100, kMenu, 1);
  local_->SetPeriod(kSalePointRestaurants, 7, 100, kMenu, 2);
  local_->SetPeriod(kSalePointRestaurants, 7, 101, kMenu, 2);
  global_->SetPeriod(kSalePointRestaurants, 7, 102, kMenu, 3);
  global_->SetPeriod(kSalePointRestaurants, 7, 103, kMenu, 99);
  struct Case {
    int32_t object;
    int hour;
    bool available;
  };
  for (const Case& c : {Case{100, 10, true}, Case{100, 15, false}, Case{101, 15, true}, Case{101, 10, false},
                        Case{102, 3, true}, Case{103, 3, true}, Case{104, 3, true}}) {
    EXPECT_EQ(IsAvailable(7, kMenu, At(c.hour), c.object), c.available) << c.object << " at " << c.hour;
    EXPECT_EQ(Dish(c.object)->IsOnSale(7, At(c.hour)), c.available) << "a dish on sale";
  }
  // Another sale point or collection has no entry.
  EXPECT_TRUE(IsAvailable(8, kMenu, At(15), 100));
  EXPECT_TRUE(IsAvailable(7, kMenu + 1, At(15), 100));
}

TEST_F(AvailabilityTest, MaintenanceFindsEntriesThroughTheIndex) {
  global_->SetPeriod(kSalePointRestaurants, 7, 100, kMenu, 1);
  global_->SetTaxGroup(7, 100, kMenu, 4);
  local_->SetTaxGroup(7, 101, kMenu, 5);
  ASSERT_EQ(global_->GetCount(), 1) << "one entry per key";
  TAvailabilityScheduleItemCommon* e = global_->FindEntry(kSalePointRestaurants, 7, 100, kMenu);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FAvailPeriod.Value(), 1);
  EXPECT_EQ(e->FTaxGroup.Value(), 4);
  EXPECT_EQ(e->ClassType(), TAvailabilityScheduleItemGlobal::StaticClass());
  EXPECT_EQ(local_->FindOrCreateEntry(kSalePointRestaurants, 7, 101, kMenu)->ClassType(),
            TAvailabilityScheduleItemLocals::StaticClass());
  EXPECT_EQ(GetAvailabilityTaxGroup(7, kMenu, 100), 4);
  EXPECT_EQ(GetAvailabilityTaxGroup(7, kMenu, 101), 0) << "local entries give no fiscal group";
  EXPECT_EQ(global_->FindEntry(kSalePointRestaurants, 7, 100, kMenu + 1), nullptr);
  EXPECT_EQ(AvailabilityKey(1, 2, 3, 4), std::string("\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\4", 16));
}

class AwardsTest : public FoundFixture {};

TEST_F(AwardsTest, TheClassFollowsKindAndRule) {
  struct Case {
    TClass cls;
    TAwardPenaltyKind kind;
    TAwardPenaltyCalcRule rule;
  };
  const Case cases[] = {
      {TFixedAwardType::StaticClass(), apkAward, apcrFixed},
      {TManualAwardType::StaticClass(), apkAward, apcrManual},
      {TReceiptSumAwardType::StaticClass(), apkAward, apcrReceiptSum},
      {TReceiptDishesQntAwardType::StaticClass(), apkAward, apcrReceiptDishesQnt},
      {TWorkTimeAwardType::StaticClass(), apkAward, apcrWorkTime},
      {TWorkTimeShiftAwardType::StaticClass(), apkAward, apcrWorkTimeShift},
      {TFixedPenaltyType::StaticClass(), apkPenalty, apcrFixed},
      {TManualPenaltyType::StaticClass(), apkPenalty, apcrManual},
      {TLatenessPenaltyType::StaticClass(), apkPenalty, apcrLateness},
      {TWorkTimePenaltyType::StaticClass(), apkPenalty, apcrWorkTime},
      {TReceiptCountAwardType::StaticClass(), apkAward, apcrReceiptCount},
  };
  TAwardsPenaltiesTypes types;
  std::vector<TClass> offered;
  types.CollectItemClasses(offered);
  ASSERT_EQ(offered.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(offered[i], c.cls) << c.cls->ClassName();
    std::unique_ptr<TObject> made = c.cls->Create();
    auto* item = ObjectAs<TAwardsPenaltiesType>(made.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FAPKind, c.kind) << c.cls->ClassName();
    EXPECT_EQ(item->FCalcRule, c.rule) << c.cls->ClassName();
    EXPECT_EQ(item->GetRealClass(), c.cls);
  }
  // Combinations without a class of their own.
  TAwardsPenaltiesType plain;
  for (auto [kind, rule] :
       {std::pair{apkPenalty, apcrReceiptSum}, {apkAward, apcrLateness}, {apkAward, apcrReserved6}}) {
    plain.FAPKind = kind;
    plain.FCalcRule = rule;
    EXPECT_EQ(plain.GetRealClass(), TAwardsPenaltiesType::StaticClass());
  }
}

TEST_F(AwardsTest, ARuleWithoutObjectsClearsThemInteractively) {
  auto* types = Register(new TAwardsPenaltiesTypes(), kAwardsPenaltiesTypesRefNo, "AWARDSPENALTIESTYPES");
  auto fill = [](TAwardsPenaltiesType* t) {
    t->SetName(dynstr040("Sales bonus"));
    t->SetCalcRule(apcrReceiptSum);
    t->SetobjectKind(TLinkToClassInfo(2561));
    t->FobjectID1 = TLinkToSomeItem(4);
    t->FobjectID2 = TLinkToSomeItem(5);
  };
  auto* award = Item<TReceiptSumAwardType>(types, 1, fill);
  EXPECT_EQ(award->FobjectKind.Value(), 2561) << "loading keeps the values";
  award->SetCalcRule(apcrReceiptCount);
  EXPECT_EQ(award->FobjectKind.Value(), 2561) << "a rule that counts objects keeps them";
  award->SetCalcRule(apcrFixed);
  EXPECT_EQ(award->FobjectKind.Value(), 0);
  EXPECT_EQ(award->FobjectID1.Value(), 0);
  EXPECT_EQ(award->FobjectID2.Value(), 0);

  TNoValidationScope unchecked(*types);
  auto* quiet = Item<TReceiptSumAwardType>(types, 2, fill);
  quiet->SetCalcRule(apcrFixed);
  EXPECT_EQ(quiet->FobjectKind.Value(), 2561) << "not edited interactively";
}

TEST_F(AwardsTest, GroupPresetLocks) {
  struct Case {
    int32_t ident;
    TvqPresetMode groupLevel;
    int32_t itemsKind;
    TvqPresetMode caller;
    uint8_t flags;
  };
  for (const Case& c :
       {Case{3, pmDealer, 0, pmDealer, 0}, Case{3, pmDealer, 0, pmOvalis, 0}, Case{3, pmOvalis, 0, pmDealer, 0x7D},
        Case{3, pmOvalis, 96, pmDealer, 0x71}, Case{0, pmNone, 0, pmOvalis, 0x7D}}) {
    TAwardPenaltyGroup g(c.ident);
    g.FOvalisPreset = c.groupLevel;
    g.FitemsKind = TLinkToClassInfo(c.itemsKind);
    EXPECT_EQ(g.GetPresetLockFlags(c.caller), c.flags) << c.ident << " " << int(c.groupLevel) << " " << c.itemsKind;
  }
}

TEST_F(AwardsTest, CheckListRatingStaysWithinZeroToFive) {
  TCheckListItemRefItem item;
  for (auto [written, stored] : {std::pair{9, 5}, {5, 5}, {3, 3}, {0, 0}, {-1, 0}}) {
    SetOrdProp(&item, item.ClassType()->FindProperty("Rating"), written);
    EXPECT_EQ(item.FRating, stored) << written;
  }
}

class RequiredPropsTest : public FoundFixture {
 protected:
  void AltNamesRequired() {
    auto* params = Register(new TParameters(), kParametersRefNo, "PARAMETERS");
    Item<TParameter>(params, kParamAltNameNotEmpty, [](TParameter* p) { p->FShortValue = 1; });
  }
};

TEST_F(RequiredPropsTest, ClassRules) {
  auto* groups = Register(new TClassificatorGroups(), kClassificatorGroupsRefNo, "CLASSIFICATORGROUPS");
  Item<TClassificatorGroup>(groups, 0x500, [](TClassificatorGroup* g) {
    g->SetName(dynstr040("Kitchen"));
    g->FFlags.Include(cgfGroupingRequired);
  });
  Item<TClassificatorGroup>(groups, 0x600, [](TClassificatorGroup* g) { g->SetName(dynstr040("Bar")); });
  struct Case {
    TClass cls;
    const char* prop;
    bool required;
  };
  const Case cases[] = {
      {TVQ7MenuItem::StaticClass(), "Name", true},
      {TVQ7MenuItem::StaticClass(), "AltName", false},
      {TVQ7MenuItem::StaticClass(), "CLASSIFICATORGROUPS^1280", true},
      {TVQ7MenuItem::StaticClass(), "CLASSIFICATORGROUPS^1536", false},  // grouping not required
      {TVQ7MenuItem::StaticClass(), "CLASSIFICATORGROUPS^1281", false},  // a category, not a classification
      {TVQ7MenuItem::StaticClass(), "CLASSIFICATORGROUPS^x", false},
      {TVQ7FunctionKey::StaticClass(), "FOperation", true},
      {TVQ7FunctionKey::StaticClass(), "EOperation", true},
      {TVQ7FunctionKey::StaticClass(), "CLASSIFICATORGROUPS^1280", false},
      {Tvq7Table::StaticClass(), "Tariff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsClassPropertyRequired(c.cls, c.prop), c.required) << c.prop;
  AltNamesRequired();
  EXPECT_TRUE(IsClassPropertyRequired(Tvq7Table::StaticClass(), "AltName"));
}

TEST_F(RequiredPropsTest, ItemRules) {
  TVQ7MenuItem dish;
  EXPECT_FALSE(IsItemPropertyRequired(&dish, "PortionWeight"));
  dish.SetPriceMode(pmPerPortion);
  EXPECT_TRUE(IsItemPropertyRequired(&dish, "PortionWeight"));

  TVQ7FunctionKey key;
  EXPECT_TRUE(IsItemPropertyRequired(&key, "FOperation"));
  key.FEOperation = 3;
  EXPECT_FALSE(IsItemPropertyRequired(&key, "FOperation"));
  EXPECT_FALSE(IsItemPropertyRequired(&key, "EOperation"));

  Tvq7Table table;
  EXPECT_FALSE(IsItemPropertyRequired(&table, "Tariff"));
  table.FHallPlanItemKind = pikRated;
  EXPECT_TRUE(IsItemPropertyRequired(&table, "Tariff"));

  TDepositCollectReason reason;
  EXPECT_FALSE(IsItemPropertyRequired(&reason, "UndistrMarkup"));
  reason.FFlags.Include(dcrPrepay);
  EXPECT_TRUE(IsItemPropertyRequired(&reason, "UndistrMarkup"));
  reason.FFlags.Exclude(dcrPrepay);
  reason.FCashIn = nyfFiscal;
  EXPECT_TRUE(IsItemPropertyRequired(&reason, "UndistrMarkup"));

  Tvq7OlapCube cube;
  cube.FCubePurpose = caCashReportData;
  EXPECT_TRUE(IsItemPropertyRequired(&cube, "SysName"));
  EXPECT_FALSE(IsItemPropertyRequired(&cube, "ReferenceN"));
  cube.FCubePurpose = caReferencesData;
  EXPECT_FALSE(IsItemPropertyRequired(&cube, "SysName"));
  EXPECT_TRUE(IsItemPropertyRequired(&cube, "ReferenceN"));

  EXPECT_TRUE(IsItemPropertyRequired(&table, "Name"));
  EXPECT_FALSE(IsItemPropertyRequired(&table, "AltName"));
  AltNamesRequired();
  EXPECT_TRUE(IsItemPropertyRequired(&table, "AltName"));
  EXPECT_FALSE(IsItemPropertyRequired(nullptr, "Name"));
}

TEST_F(RequiredPropsTest, AMenuItemWithoutCategoryOfARequiringClassification) {
  auto* groups = Register(new TClassificatorGroups(), kClassificatorGroupsRefNo, "CLASSIFICATORGROUPS");
  Item<TClassificatorGroup>(groups, 0x500, [](TClassificatorGroup* g) {
    g->SetName(dynstr040("Kitchen"));
    g->FFlags.Include(cgfGroupingRequired);
  });
  TVQ7MenuItem dish(12);
  EXPECT_TRUE(IsItemPropertyRequired(&dish, "CLASSIFICATORGROUPS-1280"));
  EXPECT_FALSE(IsItemPropertyRequired(&dish, "CLASSIFICATORGROUPS^1280")) << "the item rule reads the '-' form";
  EXPECT_FALSE(IsItemPropertyRequired(&dish, "CLASSIFICATORGROUPS-1536"));
}

}  // namespace
}  // namespace vq::test

// The usage form's rules without its widgets: which conditions the list
// shows, which objects the tree offers, and the conditions the add commands
// make (their object, restaurant and place in the group's priority order).
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/menu/prices.h"
#include "domain/money/discounts.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/awards.h"
#include "domain/stations/devices.h"
#include "kernel/taskkernel.h"
#include "refedit/usage/filtersform.h"
#include "refedit/usage/usagekinds.h"
#include "refedit/usage/usagelist.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

// Price types 1..3 (3 inactive) and the usage conditions, registered under
// their numbers; the price types' usage has a default and a restaurant selector.
class UsageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    for (int32_t refNo : {kFiltersRefNo, kPriceTypesRefNo}) oldNames_.push_back(RefCollectionNames()[refNo]);
    RefCollectionNames()[kFiltersRefNo] = "FILTERS";
    RefCollectionNames()[kPriceTypesRefNo] = "PRICETYPES";
    filters_ = new TFilters();
    filters_->SetName("FILTERS");
    RefCollectionTable()[kFiltersRefNo] = filters_;
    filters_->SetIdentRange(1, 999);  // new conditions take idents from 1 up
    types_ = new TReferentCollection(TPriceTypeUsual::StaticClass(), 16, 16);
    types_->SetName("PRICETYPES");
    RefCollectionTable()[kPriceTypesRefNo] = types_;
    for (int32_t ident : {1, 2, 3}) {
      auto* type = static_cast<TPriceType*>(types_->CreateItem(ident));
      type->SetFlag(TReferentItem::rfLoading, true);
      type->SetStatus(ident == 3 ? rsInactive : rsActive);
      type->SetFlag(TReferentItem::rfLoading, false);
    }
    list_ = std::make_unique<TUsageList>(filters_);
    list_->SetUsageKind(ftPriceType);
  }
  void TearDown() override {
    list_.reset();
    RefCollectionTable()[kFiltersRefNo] = nullptr;
    RefCollectionTable()[kPriceTypesRefNo] = nullptr;
    RefCollectionNames()[kFiltersRefNo] = oldNames_[0];
    RefCollectionNames()[kPriceTypesRefNo] = oldNames_[1];
    StopBaseReferenceManager();
  }
  TReferentItem* Type(int32_t ident) { return types_->Find(ident); }
  TFilter* Condition(int32_t ident, TFilterType kind, int32_t parent, int32_t restaurant) {
    auto* f = static_cast<TFilter*>(filters_->CreateItem(ident));
    f->SetFlag(TReferentItem::rfLoading, true);
    f->FFilterType = kind;
    f->FParentObject = parent;
    f->FFilterRestaurant = TLinkToRestaurant(restaurant);
    f->SetFlag(TReferentItem::rfLoading, false);
    return f;
  }

  std::vector<std::string> oldNames_;
  TFilters* filters_ = nullptr;
  TReferentCollection* types_ = nullptr;
  std::unique_ptr<TUsageList> list_;
};

TEST_F(UsageListTest, TheListShowsConditionsOfItsKindAndChosenRestaurant) {
  EXPECT_TRUE(list_->RestaurantSelectorShown());
  EXPECT_FALSE(list_->SetUsageKind(ftPriceType)) << "unchanged";
  struct Case {
    TFilterType kind;
    int32_t restaurant, chosen;
    bool shown, visible;
  };
  const Case cases[] = {
      {ftPriceType, 0, 0, true, true},  {ftPriceType, 4, 0, true, true},  {ftPriceType, 0, 4, true, true},
      {ftPriceType, 4, 4, true, true},  {ftPriceType, 4, 5, true, false}, {ftTradeGroup, 4, 4, false, true},
      {ftCashDoser, 4, 5, false, true},  // a kind without the selector is never hidden by it
  };
  int32_t ident = 100;
  for (const Case& c : cases) {
    TFilter* f = Condition(++ident, c.kind, 0, c.restaurant);
    list_->SetRestaurantFilter(c.chosen);
    EXPECT_EQ(list_->ShowsCondition(f), c.shown) << ident;
    EXPECT_EQ(list_->ConditionVisible(f), c.visible) << ident;
  }
  EXPECT_FALSE(list_->ShowsCondition(Type(1))) << "not a condition";

  // With a pivot collection only the chosen pivot's conditions show.
  list_->SetUsageKind(ftKbdLayouts);
  list_->SetPivotCollection(76);
  TFilter* under = Condition(200, ftKbdLayouts, 1, 0);
  EXPECT_FALSE(list_->ShowsCondition(under)) << "no pivot chosen";
  list_->SelectPivot(Type(1));
  EXPECT_FALSE(list_->ShowsCondition(under)) << "a pivot of another collection";
}

TEST_F(UsageListTest, TheTreeOffersTheKindsObjectsAndAddingNeedsOne) {
  EXPECT_TRUE(list_->AcceptsObject(Type(1)));
  EXPECT_FALSE(list_->AcceptsObject(Condition(1, ftPriceType, 0, 0)));
  EXPECT_FALSE(list_->AcceptsObject(nullptr));
  struct Case {
    std::vector<TReferentItem*> objects;
    bool asDefault, can;
  };
  const Case cases[] = {
      {{}, false, false},
      {{nullptr}, false, false},
      {{Type(1)}, false, true},
      {{Type(1)}, true, true},
      {{Type(3)}, false, true},
      {{Type(3), Type(1)}, true, false},  // the first object decides: inactive
      {{nullptr, Type(2)}, true, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(list_->CanAddUsageFilters(cases[i].objects, cases[i].asDefault), cases[i].can) << i;
}

TEST_F(UsageListTest, AddedConditionsNameTheirObjectRestaurantAndPlace) {
  TTask0Scope task0;  // new conditions are edited on the trusted thread
  list_->UserRestaurant = [] { return 9; };
  list_->SetRestaurantFilter(7);
  int calls = 0;
  auto add = [&](TReferentItem* object, bool asDefault) {
    std::vector<TFilter*> made =
        list_->AddUsageFilters({object, Condition(5000 + object->GetIdent() * 10 + ++calls, ftNone, 0, 0)}, asDefault);
    EXPECT_EQ(made.size(), 1u) << "the condition passed along is no tree object";
    if (made.empty()) return static_cast<TFilter*>(nullptr);
    made[0]->Post();
    return made[0];
  };
  TFilter* first = add(Type(1), false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FFilterType, ftPriceType);
  EXPECT_EQ(first->FMObject, 1);
  EXPECT_EQ(first->FParentObject, 0);
  EXPECT_EQ(first->FFilterRestaurant.Value(), 0) << "the group's default names no restaurant";
  TFilter* second = add(Type(2), false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FFilterRestaurant.Value(), 7);
  TFilter* front = add(Type(3), true);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(filters_->Group(0, ftPriceType), (std::vector<TFilter*>{front, first, second}));

  // Without a restaurant of the manager's own the selector is not applied.
  list_->UserRestaurant = [] { return 0; };
  TFilter* last = add(Type(2), false);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->FFilterRestaurant.Value(), 0);
  EXPECT_EQ(filters_->Group(0, ftPriceType).back(), last);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The discounts' usage form: scripts of type 9 under a discount, script 3
// only for a discount applied on the order.
class DiscountUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    types_ = Add<TVQ7PasScriptType>(kScriptTypesRefNo, "SCRIPTTYPES");
    scripts_ = Add<TVQ7PasScript>(kScriptsRefNo, "SCRIPTS");
    discounts_ = Add<TDiscount>(kDiscountsRefNo, "DISCOUNTS");
    for (int32_t ident : {8, 9}) types_->CreateItem(ident);
  }
  void TearDown() override {
    for (auto& [refNo, name] : oldNames_) {
      RefCollectionTable()[refNo] = nullptr;
      RefCollectionNames()[refNo] = name;
    }
    StopBaseReferenceManager();
  }
  template <class T>
  TReferentCollection* Add(int32_t refNo, const char* name) {
    oldNames_.emplace_back(refNo, RefCollectionNames()[refNo]);
    RefCollectionNames()[refNo] = name;
    auto* c = new TReferentCollection(T::StaticClass(), 16, 16);
    c->SetName(name);
    c->MarkLoaded();
    RefCollectionTable()[refNo] = c;
    return c;
  }
  TReferentItem* Script(int32_t ident, int32_t type) {
    auto* script = static_cast<TVQ7PasScript*>(scripts_->CreateItem(ident));
    script->FParent = TLinkToPasScriptType(type);
    return script;
  }
  TReferentItem* Discount(int32_t ident, bool onOrder) {
    auto* discount = static_cast<TDiscount*>(discounts_->CreateItem(ident));
    // A new discount starts on the order.
    if (!onOrder) discount->FFlags.Exclude(dfOnOrder);
    return discount;
  }

  std::vector<std::pair<int32_t, std::string>> oldNames_;
  TReferentCollection* types_ = nullptr;
  TReferentCollection* scripts_ = nullptr;
  TReferentCollection* discounts_ = nullptr;
};

TEST_F(DiscountUsage, ScriptsOfTypeNineAndTheOrderScriptOnlyOnTheOrder) {
  TReferentItem* onOrder = Discount(1, true);
  TReferentItem* plain = Discount(2, false);
  TReferentItem* orderScript = Script(3, 9);
  TReferentItem* discountScript = Script(4, 9);
  TReferentItem* otherType = Script(5, 8);
  const struct {
    const char* what;
    TReferentItem* pivot;
    TReferentItem* object;
    bool applies;
  } cases[] = {
      {"a script of type 9", plain, discountScript, true},
      {"script 3 under a discount not on the order", plain, orderScript, false},
      {"script 3 under a discount on the order", onOrder, orderScript, true},
      {"a script of another type", onOrder, otherType, false},
      {"no pivot", nullptr, discountScript, false},
      {"a script as pivot", discountScript, discountScript, false},
      {"a discount as object", onOrder, plain, false},
  };
  for (const auto& c : cases) EXPECT_EQ(DiscountUsageApplies(c.pivot, c.object), c.applies) << c.what;
}

// The rules some usage forms add: which objects their trees offer and which
// pivots their bars offer, each form's rule over items of its own kind.
class UsageFormRules : public DiscountUsage {
 protected:
  template <class T>
  T* Make(TReferentCollection* c, int32_t ident) {
    auto* item = static_cast<T*>(c->CreateItem(ident));
    EXPECT_NE(item, nullptr);
    return item;
  }
};

TEST_F(UsageFormRules, PrintingSchemesDosersAndScriptsUnderTheirPivots) {
  TReferentCollection* schemes = Add<TMaketScheme>(kMaketSchemesRefNo, "MAKETSCHEMES");
  auto* scheme = Make<TMaketScheme>(schemes, 1);
  auto* viewGroup = Make<TMaketScheme>(schemes, 2);
  viewGroup->FFlags.Include(msfDocumentViewGroup);
  TReferentCollection* devices = Add<TVQ7Device>(kDevicesRefNo, "DEVICES");
  auto* doser = Make<TVQ7Device>(devices, 1);
  doser->FDeviceType = TDeviceTypes{dtDoser};
  doser->FStation = TLinkToStation(5);
  auto* looseDoser = Make<TVQ7Device>(devices, 2);
  looseDoser->FDeviceType = TDeviceTypes{dtDoser};
  auto* printer = Make<TVQ7Device>(devices, 3);
  printer->FStation = TLinkToStation(5);
  TReferentItem* checkList = Make<TCheckListRefItem>(Add<TCheckListRefItem>(kCheckListsRefNo, "CHECKLISTS"), 1);
  TReferentItem* awardType =
      Make<TFixedAwardType>(Add<TFixedAwardType>(kAwardsPenaltiesTypesRefNo, "AWARDSPENALTIESTYPES"), 1);
  for (int32_t ident : {10, 13}) types_->CreateItem(ident);
  TReferentItem* checkScript = Script(1, 13);
  TReferentItem* awardScript = Script(2, 10);
  const struct {
    const char* what;
    bool (*rule)(TReferentItem*);
    TReferentItem* object;
    bool accepted;
  } objects[] = {
      {"a printing scheme", &PrintingSchemeUsageAccepts, scheme, true},
      {"a document view group", &PrintingSchemeUsageAccepts, viewGroup, false},
      {"a doser of a station", &CashDoserUsageAccepts, doser, true},
      {"a doser of no station", &CashDoserUsageAccepts, looseDoser, false},
      {"a device that doses nothing", &CashDoserUsageAccepts, printer, false},
      {"no device", &CashDoserUsageAccepts, scheme, false},
  };
  for (const auto& c : objects) EXPECT_EQ(c.rule(c.object), c.accepted) << c.what;
  const struct {
    const char* what;
    bool (*rule)(TReferentItem*, TReferentItem*);
    TReferentItem* pivot;
    TReferentItem* object;
    bool applies;
  } scripts[] = {
      {"a check list's script", &CheckListUsageApplies, checkList, checkScript, true},
      {"an award's script under a check list", &CheckListUsageApplies, checkList, awardScript, false},
      {"a check list's script without pivot", &CheckListUsageApplies, nullptr, checkScript, false},
      {"a check list's script under an award type", &CheckListUsageApplies, awardType, checkScript, false},
      {"an award's script", &AwardPenaltyUsageApplies, awardType, awardScript, true},
      {"a check list's script under an award type", &AwardPenaltyUsageApplies, awardType, checkScript, false},
      {"an award's script under a check list", &AwardPenaltyUsageApplies, checkList, awardScript, false},
      {"a check list as object", &CheckListUsageApplies, checkList, checkList, false},
  };
  for (const auto& c : scripts) EXPECT_EQ(c.rule(c.pivot, c.object), c.applies) << c.what;
}

TEST_F(UsageFormRules, SelectorGroupsFollowTheSelectorTypeOfThePivot) {
  auto* node = Make<TSelectorHierarhy>(Add<TSelectorHierarhy>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES"), 7);
  node->FSelectorType = TSelectorType(2);
  auto* group = Make<TSelectorGroup>(Add<TSelectorGroup>(kSelectorGroupsRefNo, "SELECTORGROUPS"), 3);
  group->FParent = TLinkToSelectorHierarhy(7);
  auto* page = Make<TSelector>(Add<TSelector>(kSelectorsRefNo, "SELECTORS"), 4);
  page->FSelectorGroup = TLinkToSelectorGroup(3);
  TReferentCollection* types = Add<TVQ7SelectorType>(kSelectorTypesRefNo, "SELECTORTYPES");
  TReferentItem* menuType = Make<TVQ7SelectorType>(types, 2);
  TReferentItem* otherType = Make<TVQ7SelectorType>(types, 5);
  for (TReferentItem* item : std::initializer_list<TReferentItem*>{node, group, page})
    EXPECT_EQ(UsageSelectorType(item), 2) << item->ClassName();
  EXPECT_EQ(UsageSelectorType(menuType), 0) << "a type stands for nothing";
  EXPECT_TRUE(SelectorUsageAccepts(menuType, group));
  EXPECT_FALSE(SelectorUsageAccepts(otherType, group)) << "another selector type";
  EXPECT_FALSE(SelectorUsageAccepts(nullptr, group)) << "no pivot chosen";
  EXPECT_FALSE(SelectorUsageAccepts(menuType, page)) << "pages are no usage objects";
}

TEST_F(UsageFormRules, ParametersThatAllowExceptionsArePivotsShowingTheirConditionsOnly) {
  TReferentCollection* parameters = Add<TParameter>(kParametersRefNo, "PARAMETERS");
  auto* plain = Make<TParameter>(parameters, 1);
  auto* excepted = Make<TParameter>(parameters, 2);
  excepted->FExceptionAllowed = true;
  auto* byRestaurant = Make<TParameter>(parameters, 3);
  byRestaurant->FExceptionAllowed = true;
  byRestaurant->FFlags.Include(pfWithRestaurant);
  TReferentItem* group =
      Make<TParameterHierarhy>(Add<TParameterHierarhy>(kParameterHierarhiesRefNo, "PARAMETERHIERARHIES"), 1);
  EXPECT_TRUE(ParameterUsagePivot(group));
  EXPECT_TRUE(ParameterUsagePivot(excepted));
  EXPECT_FALSE(ParameterUsagePivot(plain)) << "no exceptions allowed";
  EXPECT_FALSE(ParameterUsagePivot(Script(1, 9)));
  EXPECT_TRUE(ParameterUsageHiddenConditions(group).empty()) << "a group hides nothing";
  const std::vector<std::string> hidden = ParameterUsageHiddenConditions(byRestaurant);
  const std::vector<std::string> kept = {"Filter_Restaurant", "Filter_Concept", "Filter_Region", "Filter_Franchise"};
  EXPECT_EQ(hidden.size(), size_t(kFilterPropertyCount) - kept.size());
  for (const std::string& name : kept)
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), name), 0) << name << " is shown";
  const std::vector<std::string> plainHidden = ParameterUsageHiddenConditions(excepted);
  for (const char* name : {"Filter_COT", "Filter_Colors", "Filter_Table"})
    EXPECT_EQ(std::count(plainHidden.begin(), plainHidden.end(), name), 1) << name << " is hidden";
  EXPECT_EQ(std::count(plainHidden.begin(), plainHidden.end(), "Filter_Employee"), 0);
}

}  // namespace
}  // namespace vq::test

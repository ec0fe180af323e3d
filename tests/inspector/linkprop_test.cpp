// Link properties over an in-memory currency collection: the registry's
// lookups, the filter keys and the national-currency filter, the values and
// drop-down of a region's national currency, typing and the chooser.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>

#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/periphery/checklists.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "fixtures.h"
#include "inspector/editors/linkcombo.h"
#include "inspector/links/linkprop.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/hook.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kCurrencies = 52;

class LinkProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "STATION1");
    RefCollectionNames()[kCurrencies] = "CURRENCIES";
    currencies_ = new TReferentCollection(TCurrency::StaticClass(), 16, 16);
    currencies_->SetName("CURRENCIES");
    // ident, name, code, max percent, group, deleted
    Add(1, "Euro", 30, 10000, 0, false);
    Add(2, "dollar", 10, 10050, 0, false);
    Add(3, "Pound", 20, 9999, 0, false);   // under 100 %
    Add(4, "Yen", 40, 10100, 0, false);    // 101 %
    Add(5, "Franc", 50, 10000, 0, true);   // deleted
    Add(6, "Crown", 60, 10000, 1, false);  // grouped
    Add(7, "aureus", 5, 10000, 0, false);
    currencies_->MarkLoaded();
    RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
    regionA_.FNationalCurrency = TLinkToCurrency(1);
    regionB_.FNationalCurrency = TLinkToCurrency(2);
  }
  void TearDown() override {
    ResetHooks();
    StopBaseReferenceManager();
  }
  void Add(int32_t ident, const char* name, int32_t code, int32_t maxPercent, int32_t group, bool deleted) {
    auto* c = static_cast<TCurrency*>(currencies_->CreateItem(ident));
    SetStrProp(c, c->ClassType()->FindProperty("Name"), name);
    c->FCode = code;
    c->FMaxPercent = TPercent(maxPercent);
    c->FGroup = group;
    c->FRateClass = 0;
    c->FStatus = deleted ? rsDeleted : rsActive;
  }
  std::unique_ptr<TRefProperty> Editor(std::vector<TObject*> regions) {
    return Bind<TRefProperty>(regions, "NationalCurrency");
  }
  TReferentCollection* currencies_ = nullptr;
  TVQ7RestaurantRegion regionA_, regionB_;
};

TEST_F(LinkProperty, RegistryLookups) {
  const TTypeInfo* link = TypeInfoOf<TLinkToRestaurant>();
  RegisterRefPropertyType(link, TCurrency::StaticClass(), 0);
  RegisterRefProperty(link, TVQ7RestaurantRegion::StaticClass(), "NationalCurrency", 1, nullptr,
                      TCurrency::StaticClass());
  RegisterRefProperty(link, nullptr, "", 0, nullptr, nullptr);                     // no item class: ignored
  RegisterRefPropertyByRefNo(nullptr, nullptr, "", nullptr, nullptr, nullptr, 3);  // no type: ignored
  RegisterRefPropertyByRefNo(link, TDiscount::StaticClass(), "X", nullptr, nullptr, nullptr, -1);  // ignored

  const TRefPropInfo* named = FindRefPropInfo(link, TVQ7RestaurantRegion::StaticClass(), "nationalcurrency");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->OwnerClass, TVQ7RestaurantRegion::StaticClass()) << "the newer, more specific one";
  EXPECT_EQ(named->RefNo, kCurrencies) << "the collection of the item class";
  EXPECT_EQ(named->EditFormClass, nullptr) << "flag bit 0: no form";
  const TRefPropInfo* other = FindRefPropInfo(link, TDiscount::StaticClass(), "NationalCurrency");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->OwnerClass, nullptr) << "another class gets the type's registration";
  EXPECT_EQ(FindRefPropInfo(link, nullptr, "Other")->OwnerClass, nullptr);
  EXPECT_EQ(FindRefPropInfo(TypeInfoOf<TLinkToRestaurantConcept>(), nullptr, ""), nullptr);

  // Which property of a class links to a collection: a published integer
  // property named by a newer registration.
  RegisterRefPropertyByRefNo(TypeInfoOf<int32_t>(), TCurrency::StaticClass(), "Group", nullptr, nullptr, nullptr, 77);
  const TRefPropInfo* forClass = FindRefPropInfoForClass(TCurrency::StaticClass(), 77);
  ASSERT_NE(forClass, nullptr);
  EXPECT_EQ(forClass->PropName, "Group");
  EXPECT_EQ(FindRefPropInfoForClass(TCurrency::StaticClass(), 78), nullptr);
  EXPECT_EQ(FindRefPropInfoForClass(TDiscount::StaticClass(), 77), nullptr);
  int count = 0;
  EnumRefPropInfos([&](const TRefPropInfo&, int index) { EXPECT_EQ(index, count++); });
  EXPECT_GE(count, 4);
}

TEST_F(LinkProperty, FilterKeysAndLookups) {
  const std::string key =
      SuitableFilterKey(TVQ7MenuItem::StaticClass(), "ClassificatorGroups^12", TypeInfoOf<TLinkToCurrency>());
  EXPECT_EQ(key.substr(0, 33), "TVQ7MenuItem.ClassificatorGroups^");
  ASSERT_EQ(key.size(), 33u + 10u);
  EXPECT_EQ(key.substr(33, 2), "&$");
  EXPECT_EQ(key, SuitableFilterKey(TVQ7MenuItem::StaticClass(), "ClassificatorGroups^7", TypeInfoOf<TLinkToCurrency>()))
      << "every group number shares the key";
  EXPECT_EQ(SuitableFilterKey(nullptr, "Name", nullptr), "[none].Name&$00000000");
  // The type id is stable: derived from the type's name, so another record
  // of the same named type gives the same key.
  static const TTypeInfo copy = MakeNamedType("TLinkToCurrency", TypeInfoOf<int32_t>());
  EXPECT_EQ(SuitableFilterKey(nullptr, "X", &copy), SuitableFilterKey(nullptr, "X", TypeInfoOf<TLinkToCurrency>()));
  EXPECT_NE(SuitableFilterKey(nullptr, "X", TypeInfoOf<TLinkToRestaurant>()),
            SuitableFilterKey(nullptr, "X", TypeInfoOf<TLinkToCurrency>()));

  const TTypeInfo* currency = TypeInfoOf<TLinkToCurrency>();
  EXPECT_NE(FindSuitableFilter(TVQ7RestaurantRegion::StaticClass(), "NationalCurrency", currency), nullptr);
  EXPECT_NE(FindSuitableFilter(TVQ7RestaurantRegion::StaticClass(), "nationalcurrency", currency), nullptr);
  EXPECT_EQ(
      FindSuitableFilter(TVQ7RestaurantRegion::StaticClass(), "NationalCurrency", TypeInfoOf<TLinkToRestaurant>()),
      nullptr)
      << "another type";
  EXPECT_NE(FindSuitableFilter(TVQ7RestaurantRegion::StaticClass(), "NationalCurrency", nullptr), nullptr)
      << "without a type, the class-and-name part";
  EXPECT_EQ(FindSuitableFilter(TVQ7Restaurant::StaticClass(), "NationalCurrency", currency), nullptr)
      << "the exact class only";
}

TEST_F(LinkProperty, NationalCurrencyFilter) {
  const TSuitableFilter* filter =
      FindSuitableFilter(TVQ7RestaurantRegion::StaticClass(), "NationalCurrency", TypeInfoOf<TLinkToCurrency>());
  ASSERT_NE(filter, nullptr);
  struct Case {
    int32_t ident;
    bool admitted;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {6, false}};
  for (const Case& c : cases) {
    auto* item = currencies_->Find(c.ident);
    EXPECT_EQ(filter->IsSuitable({&regionA_, item, "NationalCurrency"}), c.admitted) << c.ident;
  }
  EXPECT_FALSE(filter->IsSuitable({&regionA_, nullptr, ""}));
  static_cast<TCurrency*>(currencies_->FindItem(1))->FRateClass = 99;  // a rate class not loaded: rate 1
  EXPECT_TRUE(filter->IsSuitable({&regionA_, currencies_->Find(1), ""}));
}

// A collection of the test under its number; the reference manager frees it.
template <class C>
C* NewCollection(int32_t refNo, const char* name, C* collection) {
  RefCollectionNames()[refNo] = name;
  collection->SetName(name);
  return collection;
}

// The operational hours, prepay reasons and card-reader algorithms, each
// over collections of its own; the two prepay registrations share a filter.
TEST_F(LinkProperty, HoursReasonAndCardReaderFilters) {
  const TSuitableFilter* hours =
      FindSuitableFilter(TVQ7Restaurant::StaticClass(), "OperationalHours", TypeInfoOf<TLinkToOperationalHours>());
  const TSuitableFilter* prepay =
      FindSuitableFilter(TCurrency::StaticClass(), "PrepayReason", TypeInfoOf<TLinkToDepositCollectReason>());
  const TSuitableFilter* cards = FindSuitableFilter(TCurrency::StaticClass(), "McrAlgorithm", TypeInfoOf<int32_t>());
  ASSERT_NE(hours, nullptr);
  ASSERT_NE(prepay, nullptr);
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(FindSuitableFilter(TEntranceCardType::StaticClass(), "PrepayReasonID", TypeInfoOf<int32_t>()), prepay);

  // Periods under group 1 are the hours; none are while group 1 is unknown.
  auto* periods = NewCollection(kPeriodsRefNo, "PERIODS", new TPeriods());
  auto* shift = static_cast<TPeriod*>(periods->CreateItem(100));
  auto* season = static_cast<TPeriod*>(periods->CreateItem(101));
  shift->FParent = TLinkToPeriodGroup(1);
  season->FParent = TLinkToPeriodGroup(2);
  periods->MarkLoaded();
  EXPECT_FALSE(hours->IsSuitable({nullptr, shift, ""})) << "no period groups";
  auto* groups = NewCollection(kPeriodGroupsRefNo, "PERIODGROUPS", new TPeriodGroups());
  groups->CreateOwnedHelper("Parent", periods);
  groups->CreateItem(1);
  groups->CreateItem(2);
  groups->MarkLoaded();
  EXPECT_TRUE(hours->IsSuitable({nullptr, shift, ""}));
  EXPECT_FALSE(hours->IsSuitable({nullptr, season, ""}));
  EXPECT_FALSE(hours->IsSuitable({nullptr, groups->Find(1), ""}));

  // A prepay reason is a usable prepay reason whose markup exists and is usable.
  auto* discounts =
      NewCollection(kDiscountsRefNo, "DISCOUNTS", new TReferentCollection(TDiscount::StaticClass(), 4, 4));
  // A markup is usable under a usable discount type.
  auto* types =
      NewCollection(kDiscountTypesRefNo, "DISCOUNTTYPES", new TClassifier(TDiscountType::StaticClass(), 4, 4));
  types->CreateOwnedHelper("Parent", discounts);
  discounts->AddUsingClassifier(types);
  // The reference manager frees the types first; the link goes before.
  ScopeExit unlink([&] { discounts->RemoveUsingClassifier(types); });
  static_cast<TDiscountType*>(types->CreateItem(1))->FStatus = rsActive;
  types->MarkLoaded();
  for (const auto& [ident, status] : {std::pair{10, rsActive}, std::pair{11, rsInactive}}) {
    auto* markup = static_cast<TDiscount*>(discounts->CreateItem(ident));
    markup->FParent = TLinkToDiscountType(1);
    markup->FStatus = status;
  }
  discounts->MarkLoaded();
  auto* reasons = NewCollection(kDepositReasonsRefNo, "DEPOSITREASONS",
                                new TReferentCollection(TDepositCollectReason::StaticClass(), 8, 8));
  struct Reason {
    int32_t ident;
    bool prepay;
    TRecordStatus status;
    int32_t markup;  // 10 usable, 11 inactive, 12 missing
    bool admitted;
  } reasonCases[] = {
      {1, true, rsActive, 10, true},   {2, false, rsActive, 10, false}, {3, true, rsInactive, 10, false},
      {4, true, rsActive, 11, false},  {5, true, rsActive, 12, false},  {6, true, rsActive, 0, false},
      {7, true, rsDeleted, 10, false},
  };
  for (const Reason& c : reasonCases) {
    auto* reason = static_cast<TDepositCollectReason*>(reasons->CreateItem(c.ident));
    reason->FFlags = c.prepay ? TDepositCollectReasonFlags{dcrPrepay} : TDepositCollectReasonFlags{};
    reason->FStatus = c.status;
    reason->FUndistrMarkup = TLinkToUndistributedMarkup(c.markup);
  }
  reasons->MarkLoaded();
  for (const Reason& c : reasonCases)
    EXPECT_EQ(prepay->IsSuitable({nullptr, reasons->Find(c.ident), ""}), c.admitted) << c.ident;
  EXPECT_FALSE(prepay->IsSuitable({nullptr, discounts->Find(10), ""}));

  // An algorithm for currencies bound to nothing living, or the inspected
  // currency's own (asked with that currency only).
  auto* algorithms =
      NewCollection(kMcrAlgorithmsRefNo, "MCRALGORITHMS", new TReferentCollection(TMcrAlgorithm::StaticClass(), 8, 8));
  struct Algorithm {
    int32_t ident;
    TMcrObjectType type;
    int32_t object;
    bool admitted;           // without an inspected currency
    bool admittedForDollar;  // inspecting currency 2
  } algorithmCases[] = {
      {1, mtCurrency, 0, true, true},    // bound to nothing
      {2, mtEmployee, 0, false, false},  // for employees
      {3, mtCurrency, 5, true, true},    // bound to the deleted franc
      {4, mtCurrency, 2, false, true},   // the dollar's own
      {5, mtCurrency, 1, false, false},  // the euro's
  };
  for (const Algorithm& c : algorithmCases) {
    auto* algorithm = static_cast<TMcrAlgorithm*>(algorithms->CreateItem(c.ident));
    algorithm->FObjType = c.type;
    algorithm->FObjID = c.object;
  }
  algorithms->MarkLoaded();
  TObject* dollar = currencies_->FindItem(2);
  for (const Algorithm& c : algorithmCases) {
    auto* item = algorithms->Find(c.ident);
    EXPECT_EQ(cards->IsSuitable({nullptr, item, ""}), c.admitted) << c.ident;
    EXPECT_EQ(cards->IsSuitable({dollar, item, ""}), c.admittedForDollar) << c.ident;
  }
}

// The tip-charge, classification, category and restaurant-role filters on
// items of their own; the last two narrow by the number in the path.
TEST_F(LinkProperty, TipClassificationCategoryAndRoleFilters) {
  const TSuitableFilter* tip = FindSuitableFilter(TCurrency::StaticClass(), "TipCharge", TypeInfoOf<int32_t>());
  const TSuitableFilter* classification =
      FindSuitableFilter(TDiscount::StaticClass(), "Classification", TypeInfoOf<int32_t>());
  const TSuitableFilter* category = FindSuitableFilter(TVQ7MenuItem::StaticClass(), "ClassificatorGroups^12", nullptr);
  const TSuitableFilter* role =
      FindSuitableFilter(TEmployee::StaticClass(), "Restaurants^3", TypeInfoOf<TLinkToSomeRestRoleItem>());
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(classification, nullptr);
  ASSERT_NE(category, nullptr);
  ASSERT_NE(role, nullptr);

  struct Charge {
    TDiscountMode mode;
    int32_t chargeItem;
    TCountType count;
    bool admitted;
  } charges[] = {{dmMarkup, 5, ctAmount, true},
                 {dmDiscount, 5, ctAmount, false},
                 {dmMarkup, 0, ctAmount, false},
                 {dmMarkup, 5, ctPercent, false}};
  for (const Charge& c : charges) {
    TDiscount markup(1);
    markup.FMode = c.mode;
    markup.FChargeMenuItem = TLinkToVQ7MenuItemUsual(c.chargeItem);
    markup.FCountType = c.count;
    EXPECT_EQ(tip->IsSuitable({nullptr, &markup, ""}), c.admitted) << c.mode << c.chargeItem << c.count;
  }

  // A group's real class follows its ident: the low byte 0 is a classification.
  TClassificatorGroup kind(0x100);
  TClassificatorGroup group(0x101);
  TRole waiters(3);
  EXPECT_TRUE(classification->IsSuitable({nullptr, &kind, ""}));
  EXPECT_FALSE(classification->IsSuitable({nullptr, &group, ""}));

  struct Path {
    const TSuitableFilter* filter;
    TReferentItem* item;
    const char* path;
    bool admitted;
  } paths[] = {
      {category, &group, "", true},  // no path: everything
      {category, &group, "ClassificatorGroups^0", false},
      {category, &group, "ClassificatorGroups^x", false},
      {category, &group, "ClassificatorGroups^12", false},  // no such classification loaded
      {role, &waiters, "", true},                           // no path: every role
      {role, &group, "", false},                            // not a role
      {role, &waiters, "Restaurants^0", false},
      {role, &waiters, "Restaurants^3", false},  // the role belongs to no restaurant
  };
  for (const Path& c : paths) EXPECT_EQ(c.filter->IsSuitable({nullptr, c.item, c.path}), c.admitted) << c.path;
}

TEST_F(LinkProperty, ValuesOfferOnlyWhatTheFilterAdmits) {
  auto editor = Editor({&regionA_});
  ASSERT_NE(editor->Info(), nullptr);
  EXPECT_EQ(editor->GetRefName(), kCurrencies);
  std::string key;
  editor->GetEditorKey(key);
  EXPECT_EQ(key, "[52]");
  std::vector<std::string> values;
  editor->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  // The no-link entry, then by ident: deleted 5, 3, 4 and 6 left out.
  EXPECT_EQ(values, (std::vector<std::string>{"\x01",
                                              "\x01"
                                              "1",
                                              "\x01"
                                              "2",
                                              "\x01"
                                              "7"}));
  // The drop-down is sorted by description in the user's collation, codes shown.
  TRefComboItems combo = RefComboItemsOf(*editor);
  std::vector<std::string> descriptions;
  for (const TRefComboEntry& e : combo.Entries) descriptions.push_back(e.Description);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"", "10 dollar", "30 Euro", "5 aureus"}));
  EXPECT_TRUE(combo.UseStatusImages);
  EXPECT_EQ(combo.Entries[1].Value, "2");
  // "12" toggles the codes.
  TEditInfo info;
  info.ButtonIndex = 1;
  editor->ButtonClick(info);
  descriptions.clear();
  for (const TRefComboEntry& e : RefComboItemsOf(*editor).Entries) descriptions.push_back(e.Description);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"", "aureus", "dollar", "Euro"}));
  EXPECT_TRUE(editor->HasSuitableItems());
  // Bold entries from the flags hook.
  LinkPropFlagsHook.Set([](TObject*, TReferentItem* item) -> uint8_t { return item && item->GetIdent() == 7 ? 2 : 0; });
  combo = RefComboItemsOf(*editor);
  EXPECT_EQ(combo.Entries[1].Tag, 3) << "aureus drawn bold";
  EXPECT_EQ(combo.Entries[2].Tag, 1);
}

TEST_F(LinkProperty, ValueTexts) {
  auto editor = Editor({&regionA_});
  struct Case {
    int32_t link;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "1"},         // suitable: the ident, which the drop-down describes
      {3, "20 Pound"},  // not suitable: its caption
      {5, "50 Franc"},  // deleted
      {999, "999"},     // gone
      {-1, "[Any value]"},
  };
  for (const Case& c : cases) {
    regionA_.FNationalCurrency = TLinkToCurrency(c.link);
    EXPECT_EQ(editor->Value(), c.text) << c.link;
  }
  currencies_->MarkUnloaded();
  regionA_.FNationalCurrency = TLinkToCurrency(1);
  EXPECT_EQ(editor->Value(), "[Not Loaded]");
  EXPECT_TRUE(editor->GetAttribute(paHidden));
  EXPECT_TRUE(editor->GetAttribute(paReadOnly));
  std::vector<std::string> values;
  editor->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  EXPECT_EQ(values.size(), 1u) << "only the special entry";
  currencies_->MarkLoaded();
  EXPECT_FALSE(editor->GetAttribute(paHidden));
  EXPECT_TRUE(editor->GetAttribute(paValueList));
  currencies_->SetName("");  // the collection is gone
  EXPECT_EQ(editor->Value(), "[Classified]");
}

TEST_F(LinkProperty, TypingAndSeveralObjects) {
  auto editor = Editor({&regionA_, &regionB_});
  EXPECT_FALSE(editor->AllEqual());
  struct Case {
    const char* typed;
    int32_t stored;
  } cases[] = {{"7", 7}, {"", 0}, {"euro", 0}, {"2", 2}, {"[Any value]", 0}};
  for (const Case& c : cases) {
    editor->SetValue(c.typed);
    EXPECT_EQ(regionA_.FNationalCurrency.Value(), c.stored) << c.typed;
    EXPECT_EQ(regionB_.FNationalCurrency.Value(), c.stored) << c.typed;
  }
  EXPECT_TRUE(editor->AllEqual());
}

TEST_F(LinkProperty, EllipsisOpensTheChooser) {
  static int lastSelf = 0;
  RefEditFormForClassHook.Set([](TClass) -> const void* { return &lastSelf; });
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  auto editor = Editor({&regionA_});
  ASSERT_TRUE(editor->CanSelectItem());
  TRefChooseRequest seen;
  TReferentItem* answer = nullptr;
  RefChooseItemHook.Set([&](const TRefChooseRequest& request) {
    seen = request;
    return answer;
  });
  TEditInfo info;
  info.ButtonIndex = 0;
  EXPECT_THROW(editor->ButtonClick(info), EPropertyUnchanged) << "cancelled";
  EXPECT_EQ(seen.Mode, 4);
  EXPECT_EQ(seen.FormClass, &lastSelf);
  EXPECT_EQ(seen.Current, currencies_->FindItem(1));
  ASSERT_TRUE(seen.Accept);
  EXPECT_TRUE(seen.Accept(currencies_->Find(2)));
  EXPECT_FALSE(seen.Accept(currencies_->Find(4)));
  EXPECT_FALSE(seen.Accept(currencies_->Find(5)));
  answer = currencies_->Find(1);
  EXPECT_THROW(editor->ButtonClick(info), EPropertyUnchanged) << "the item already linked";
  answer = currencies_->Find(7);
  editor->ButtonClick(info);
  EXPECT_EQ(regionA_.FNationalCurrency.Value(), 7);
}

TEST_F(LinkProperty, DropDownOnQt) {
  EnsureApplication();
  auto editor = Editor({&regionA_});
  LinkPropFlagsHook.Set([](TObject*, TReferentItem* item) -> uint8_t { return item && item->GetIdent() == 2 ? 2 : 0; });
  QComboBox combo;
  combo.resize(220, 24);
  FillRefComboBox(combo, RefComboItemsOf(*editor));
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(1).toStdString(), "10 dollar");
  EXPECT_EQ(combo.itemData(1).toString().toStdString(), "2");
  EXPECT_TRUE(combo.itemData(1, Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(combo.itemData(2, Qt::FontRole).isValid());
  EXPECT_FALSE(combo.itemIcon(1).isNull()) << "status images";
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(RefStatusImage(i).size(), QSize(9, 13)) << i;
  EXPECT_TRUE(RefStatusImage(5).isNull());
  combo.setCurrentIndex(2);
  combo.show();
  combo.showPopup();
  QWidget* popup = combo.view()->window();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(uitest::SaveScreenshot(*popup, "link_dropdown"));
  combo.hidePopup();
}

}  // namespace
}  // namespace vq::test

// Link editors with entries and descriptions of their own: the texts of the
// special values, the entries every list ends with, the discounts a
// composition still offers and the rate classes a national currency takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/stations/devices.h"
#include "inspector/links/extlinks.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/currentdialogs.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

class ExtLinks : public KernelFixture {
 protected:
  ExtLinks() { StartBaseReferenceManager(false, "STATION1"); }
  ~ExtLinks() override { StopBaseReferenceManager(); }
  template <class C>
  C* Collection(int32_t refNo, const char* name, TClass itemClass) {
    RefCollectionNames()[size_t(refNo)] = name;
    auto* c = new C(itemClass, 8, 8);
    c->SetName(name);
    c->MarkLoaded();
    return c;
  }
  // (value, description) of the drop-down, in list order.
  static std::vector<std::pair<std::string, std::string>> Entries(TRefProperty& editor) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TRefComboEntry& e : RefComboItemsOf(editor).Entries) out.emplace_back(e.Value, e.Description);
    return out;
  }
};

TEST_F(ExtLinks, SpecialValuesReadAndEndTheList) {
  TParameter parameter;
  TFilter filter;
  TVQ7Device drawer;
  struct Case {
    const char* what;
    TvqPropertyEditorClass editor;
    TObject* object;
    const char* prop;
    int32_t value;
    std::string text;
    std::vector<std::pair<std::string, std::string>> appended;
  } cases[] = {
      {"access level 0",
       TAccessPrivilegeEdit::StaticEditorClass(),
       &parameter,
       "AccessLevel",
       0,
       "Any User",
       {{"1", "Dealer Only"}, {"255", "Inaccessible"}}},
      {"a quick check",
       TFilterTableProperty::StaticEditorClass(),
       &filter,
       "Filter_Table",
       INT32_MIN,
       "Quick check",
       {{"-2147483648", "Quick check"}}},
      {"a device without station",
       TDeviceStationProperty::StaticEditorClass(),
       &drawer,
       "Station",
       0,
       "No station specified",
       {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TvqPropertyEditor> made(c.editor->Create(nullptr, 1, nullptr));
    made->SetDialogs(test::CurrentProgramDialogs());
    auto& editor = static_cast<TExtRefProperty&>(*made);
    editor.SetPropEntry(0, c.object, c.object->ClassType()->FindProperty(c.prop));
    ASSERT_NE(editor.GetPropInfo(), nullptr) << c.what;
    editor.SetOrdValue(c.value);
    EXPECT_EQ(editor.Value(), c.text) << c.what;
    auto entries = Entries(editor);
    ASSERT_GE(entries.size(), c.appended.size()) << c.what;
    EXPECT_EQ(std::vector(entries.end() - std::ptrdiff_t(c.appended.size()), entries.end()), c.appended) << c.what;
  }
}

TEST_F(ExtLinks, ADiscountUsedInTheCompositionIsOfferedOnlyWhereItStands) {
  auto* discounts = Collection<TClassifier>(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
  auto disc = [&](int32_t ident, TDiscountMode mode, bool combines) {
    auto* d = ObjectAs<TDiscount>(static_cast<TObject*>(discounts->CreateItem(ident)));
    d->FName = dynstr040("D" + std::to_string(ident));
    d->FStatus = rsActive;
    d->FMode = mode;
    if (combines) d->FFlags.Include(dfCombineWithAnyDisc);
  };
  disc(1, dmDiscount, false);
  disc(2, dmDiscount, false);
  disc(3, dmMarkup, false);
  disc(4, dmDiscount, true);
  TDiscountComposition composition;
  composition.SetSlot(3, TLinkToDiscountInComposition(2));
  auto offered = [&](const char* slot) {
    TCompDiscountEdit editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, &composition, composition.ClassType()->FindProperty(slot));
    std::vector<std::string> values;
    for (const auto& [value, description] : Entries(editor)) values.push_back(value);
    std::sort(values.begin(), values.end());  // the order is the collation's
    return values;
  };
  EXPECT_EQ(offered("Discount1"), (std::vector<std::string>{"", "-1", "1"})) << "2 stands in Discount3";
  EXPECT_EQ(offered("Discount3"), (std::vector<std::string>{"", "-1", "1", "2"}));
  TCompDiscountEdit editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &composition, composition.ClassType()->FindProperty("Discount4"));
  editor.SetOrdValue(-1);
  EXPECT_EQ(editor.Value(), "Any Discount");
}

TEST_F(ExtLinks, ANationalCurrencyTakesOnlyRateOne) {
  auto* rates = Collection<TReferentCollection>(kRateClassesRefNo, "RATECLASSES", TRateClass::StaticClass());
  auto* regions = Collection<TReferentCollection>(kRestaurantRegionsRefNo, "RESTAURANTREGIONS",
                                                  TVQ7RestaurantRegion::StaticClass());
  for (auto [ident, rate] : {std::pair{1, kRateOne}, std::pair{2, int64_t(15)}, std::pair{3, int64_t(123456)}}) {
    auto* r = static_cast<TRateClass*>(rates->CreateItem(ident));
    r->FName = dynstr040("R" + std::to_string(ident));
    r->FStatus = rsActive;
    r->FRate = TRate(rate);
  }
  auto* region = static_cast<TVQ7RestaurantRegion*>(regions->CreateItem(1));
  region->FStatus = rsActive;
  region->FNationalCurrency = TLinkToCurrency(5);
  TCurrency national(5), foreign(6);
  auto entries = [&](TCurrency& currency) {
    TRateClassProperty editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, &currency, currency.ClassType()->FindProperty("RateClass"));
    std::vector<std::string> out;
    for (const auto& [value, description] : Entries(editor))
      if (!value.empty()) out.push_back(description);
    return out;
  };
  EXPECT_EQ(entries(national), (std::vector<std::string>{"R1 (1.0000)"}));
  EXPECT_EQ(entries(foreign), (std::vector<std::string>{"R1 (1.0000)", "R2 (0.0015)", "R3 (12.3456)"}));
  region->FStatus = rsInactive;
  EXPECT_EQ(entries(national).size(), 3u) << "only an active region's currency is national";
}

TEST_F(ExtLinks, RecommendedDishesOneRowEachSwapAddAndDelete) {
  auto* menu = Collection<TClassifier>(kMenuItemsRefNo, "MENUITEMS", TVQ7MenuItem::StaticClass());
  for (int32_t ident = 1; ident <= 5; ++ident) {
    auto* dish =
        ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->CreateItemOfClass(ident, TVQ7MenuItemUsual::StaticClass())));
    dish->FName = dynstr040("Dish " + std::to_string(ident));
    dish->FStatus = rsActive;
  }
  auto* owner = RefItemOf<TVQ7MenuItem>(kMenuItemsRefNo, 1);
  TRecommendedMenuItems* list = owner->GetRecommendedMenuItems();
  ObjectAs<TRecommendedMenuItem>(list->CreateItem(2))->FPropIndex = 5;
  ObjectAs<TRecommendedMenuItem>(list->CreateItem(3))->FPropIndex = 1;
  const TPropInfo* prop = owner->ClassType()->FindProperty("RecommendedMenuItems");
  ASSERT_NE(prop, nullptr);
  TRecommendedMenuItemsProperty parent(nullptr, 1, nullptr);
  parent.SetPropEntry(0, owner, prop);
  EXPECT_TRUE(parent.GetAttribute(paSubProperties) && parent.GetAttribute(paVolatileSubProps));
  EXPECT_FALSE(parent.GetAttribute(paMultiSelect));
  // The rows as (dish, order), freed after each look.
  auto rows = [&] {
    std::vector<std::pair<int32_t, int32_t>> out;
    parent.GetProperties(nullptr, [&](TvqPropertyEditor* e) {
      std::unique_ptr<TvqPropertyEditor> row(e);
      auto& r = static_cast<TRecommendedMenuItemProperty&>(*row);
      out.emplace_back(r.DishIdent, r.Order);
    });
    return out;
  };
  using Rows = std::vector<std::pair<int32_t, int32_t>>;
  auto choose = [&](int32_t rowDish, int32_t value) {
    for (auto [dish, order] : rows()) {
      if (dish != rowDish) continue;
      TRecommendedMenuItemProperty row(nullptr, 1, &parent);
      row.SetPropEntry(0, owner, prop);
      row.DishIdent = dish;
      row.Order = order;
      if (value < 0) {
        TEditInfo info;
        info.ButtonIndex = TRecommendedMenuItemProperty::kDeleteButton;
        row.ButtonClick(info);
      } else {
        row.SetRefValue(value);
      }
    }
  };
  EXPECT_EQ(parent.Value(), "[2 items]");
  EXPECT_EQ(rows(), (Rows{{3, 0}, {2, 1}, {0, 2}})) << "ordered and renumbered, then the add row";
  choose(3, 2);
  EXPECT_EQ(rows(), (Rows{{2, 0}, {3, 1}, {0, 2}})) << "a dish already listed swaps places";
  EXPECT_EQ(CodeOf([&] { choose(0, 3); }), 5116);
  EXPECT_EQ(rows(), (Rows{{2, 0}, {3, 1}, {0, 2}}));
  choose(0, 4);
  EXPECT_EQ(rows(), (Rows{{2, 0}, {3, 1}, {4, 2}, {0, 3}}));
  choose(3, 5);
  EXPECT_EQ(rows(), (Rows{{2, 0}, {5, 1}, {4, 2}, {0, 3}})) << "a new dish takes the row's place";
  choose(2, -1);
  EXPECT_EQ(rows(), (Rows{{5, 0}, {4, 1}, {0, 2}})) << "the delete button";
  choose(4, 0);
  EXPECT_EQ(rows(), (Rows{{5, 0}, {0, 1}}));
  EXPECT_EQ(parent.Value(), "[1 items]");
  TRecommendedMenuItemProperty addRow(nullptr, 1, &parent);
  addRow.SetPropEntry(0, owner, prop);
  EXPECT_EQ(addRow.Value(), "<Click '...' or use a drop down list to add an item>");
  EXPECT_EQ(addRow.Name(), "Recommended Menu Item");
}

}  // namespace
}  // namespace vq::test

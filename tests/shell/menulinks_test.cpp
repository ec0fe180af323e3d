// The filters of suitable items of the menu's link registrations, on items
// outside any collection: each admits its own class in the stated state and
// refuses the same item in the other state and any item of another class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/prices.h"
#include "domain/money/discounts.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/base/propaliases.h"
#include "shell/menus/menuregs.h"

namespace vq::test {
namespace {

struct FilterCase {
  int filter;
  const char* what;
  std::function<std::unique_ptr<TReferentItem>(bool admitted)> make;
};

template <class T>
std::unique_ptr<TReferentItem> Make(int32_t ident, const std::function<void(T&)>& setUp) {
  auto item = std::make_unique<T>(ident);
  setUp(*item);
  return item;
}

TEST(MenuLinkFilters, AdmitTheirStateAndRefuseTheRest) {
  const FilterCase cases[] = {
      {2, "printing station",
       [](bool ok) {
         return Make<TCashStation>(1, [ok](TCashStation& s) { s.FSTType = ok ? sttPocket : sttWinPrint; });
       }},
      {3, "plain course",
       [](bool ok) {
         return Make<TKurs>(1, [ok](TKurs& k) {
           if (!ok) k.FFlags.Include(kfDraft);
         });
       }},
      {3, "course entered manually is refused",
       [](bool ok) {
         return Make<TKurs>(1, [ok](TKurs& k) {
           if (!ok) k.FFlags.Include(kfManually);
         });
       }},
      {4, "operation going to a selector",
       [](bool ok) { return Make<TVQ7Operation>(1, [ok](TVQ7Operation& o) { o.SetSysFlag(ofGoToSelector, ok); }); }},
      {6, "printer purpose other than 6", [](bool ok) { return std::make_unique<TPrinterPurpose>(ok ? 7 : 6); }},
      {9, "markup with a charge dish",
       [](bool ok) {
         return Make<TDiscount>(1, [ok](TDiscount& d) {
           d.FMode = dmMarkup;
           d.FChargeMenuItem = TLinkToVQ7MenuItemUsual(ok ? 5 : 0);
         });
       }},
      {9, "discount is no markup",
       [](bool ok) {
         return Make<TDiscount>(1, [ok](TDiscount& d) {
           d.FMode = ok ? dmMarkup : dmDiscount;
           d.FChargeMenuItem = TLinkToVQ7MenuItemUsual(5);
         });
       }},
      {10, "amount markup with a charge dish",
       [](bool ok) {
         return Make<TDiscount>(1, [ok](TDiscount& d) {
           d.FMode = dmMarkup;
           d.FChargeMenuItem = TLinkToVQ7MenuItemUsual(5);
           d.FCountType = ok ? ctAmount : ctPercent;
         });
       }},
      {14, "price type that is a price",
       [](bool ok) {
         return Make<TPriceTypeUsual>(1, [ok](TPriceTypeUsual& p) {
           if (!ok) p.FFlags.Include(ptNotPrice);
         });
       }},
      {15, "interface device",
       [](bool ok) {
         return Make<TVQ7Device>(1, [ok](TVQ7Device& d) { d.FDeviceType.Include(ok ? dtInterface : dtTarif); });
       }},
      {16, "tariff device",
       [](bool ok) {
         return Make<TVQ7Device>(1, [ok](TVQ7Device& d) { d.FDeviceType.Include(ok ? dtTarif : dtInterface); });
       }},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TRefItemFilter filter = SuitableItemsFilter(c.filter);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter(c.make(true).get(), nullptr));
    EXPECT_FALSE(filter(c.make(false).get(), nullptr));
  }
  // Every filter refuses an item of a class it does not serve.
  TCashStation stranger(1);
  stranger.FSTType = sttPocket;
  for (int number = 1; number <= 17; ++number) {
    ASSERT_NE(SuitableItemsFilter(number), nullptr) << number;
    if (number != 2) {
      EXPECT_FALSE(SuitableItemsFilter(number)(&stranger, nullptr)) << number;
    }
  }
  EXPECT_EQ(SuitableItemsFilter(0), nullptr);
  EXPECT_EQ(SuitableItemsFilter(18), nullptr);
}

// The component captions join the program-wide dictionary that the layout
// designer's inspector loads: each in its band, a later entry overwriting an
// earlier one of the same name, the start entries kept.
TEST(MenuCaptions, ComponentPropertiesTakeTheirBandAndCaption) {
  EXPECT_EQ(RegisterMenuCaptions(), 156);
  TvqAliases aliases;
  LoadGlobalAliases(aliases);
  struct Case {
    const char* name;
    const char* band;
    const char* caption;
  } cases[] = {
      {"ButtonBorderColor", "cgAppearance", "Button Border Color"},
      {"Number", "cgAppearance", "Number"},
      {"ImageIndex", "cgAppearance", "Picture"},  // the start entry said "DB Image"
      {"SecondsToRefresh", "cgBehavior", "Refresh Time (secs)"},
      {"PrintedScheme", "cgConfigurations", "Printed Scheme"},
      {"DataSetName", "cgData", "DataSet Name"},
      {"InterSize", "cgLayout", "Interval"},
      {"Items", "cgMisc", "Items"},
      {"HideIfNoRight", "cgMisc", "Hide If No Rights"},
      {"Ctl3D", "cgAppearance", "3D Style"},  // a start entry
      {"Tag", "cgMisc", "Tag"},
  };
  for (const Case& c : cases) {
    const TvqPropItem* item = aliases.FindProp(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->Band, c.band) << c.name;
    EXPECT_EQ(item->Caption, c.caption) << c.name;
  }
  ASSERT_NE(aliases.FindBand("cgData"), nullptr);
  EXPECT_EQ(aliases.FindBand("cgData")->Caption, "Data");
}

}  // namespace
}  // namespace vq::test

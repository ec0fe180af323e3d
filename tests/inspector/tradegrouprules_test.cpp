// The trade-groups editor's rules: the kinds its combo offers with their
// "[All Included]" marks, linking, and the category conflicts 634 and 635.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/menu/classifications.h"
#include "domain/menu/tradegrouprules.h"
#include "domain/menu/tradegroups.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

const TTradeKindEntry* EntryOf(const std::vector<TTradeKindEntry>& entries, TTradeObj kind) {
  for (const TTradeKindEntry& e : entries)
    if (e.Kind == kind) return &e;
  return nullptr;
}

TEST(TradeGroupKinds, AllIncludedKindsLeaveTheDetailTabsAndAreMarkedElsewhere) {
  TTradeGroup wholeMenu(1), lunch(2);
  wholeMenu.SetAllKind(toDish, true);
  ASSERT_TRUE(wholeMenu.GetAllKind(toDish));
  struct Case {
    const char* what;
    std::vector<TTradeGroup*> groups;
    int tab;
    bool dishOffered, dishMarked;
  } cases[] = {
      {"one group with all dishes, Included", {&wholeMenu}, kTradeTabIncluded, false, false},
      {"one group with all dishes, Excluded", {&wholeMenu}, kTradeTabExcluded, false, false},
      {"one group with all dishes, Content", {&wholeMenu}, kTradeTabContent, true, true},
      {"two groups, one with all dishes", {&wholeMenu, &lunch}, kTradeTabIncluded, true, true},
      {"a group listing its dishes", {&lunch}, kTradeTabIncluded, true, false},
  };
  for (const Case& c : cases) {
    const auto entries = TradeKindEntries(c.groups, c.tab);
    const TTradeKindEntry* dish = EntryOf(entries, toDish);
    ASSERT_EQ(dish != nullptr, c.dishOffered) << c.what;
    if (dish == nullptr) continue;
    EXPECT_EQ(dish->AllIncluded, c.dishMarked) << c.what;
    EXPECT_EQ(dish->Caption.ends_with(" [All Included]"), c.dishMarked) << c.what;
    EXPECT_NE(EntryOf(entries, toModifier), nullptr) << c.what;
  }
  EXPECT_FALSE(TradeGroupLinkAllowed({&wholeMenu}, toDish));
  EXPECT_TRUE(TradeGroupLinkAllowed({&wholeMenu, &lunch}, toDish));
  EXPECT_TRUE(TradeGroupLinkAllowed({&wholeMenu}, toModifier));
  const auto entries = TradeKindEntries({&wholeMenu}, kTradeTabIncluded);
  EXPECT_EQ(KindAfterRefill(entries, toModifier), toModifier);
  EXPECT_EQ(KindAfterRefill(entries, toDish), entries.front().Kind) << "no longer offered: the first kind";
  EXPECT_EQ(KindAfterRefill({}, toDish), toNone);
}

class TradeCategoryConflicts : public KernelFixture {
 protected:
  TradeCategoryConflicts() {
    StartBaseReferenceManager(false, "STATION1");
    auto* groups = RegisterLoaded<TClassificatorGroups>(kClassificatorGroupsRefNo, "CLASSIFICATORGROUPS");
    for (int32_t ident : {3 * 256, 3 * 256 + 1, 3 * 256 + 2, 4 * 256, 4 * 256 + 1}) {
      auto* g = ObjectAs<TClassificatorGroup>(static_cast<TObject*>(groups->CreateItem(ident)));
      g->FName = dynstr040("Cat " + std::to_string(ident >> 8) + "." + std::to_string(ident & 0xFF));
    }
    RegisterLoaded<TTradeGroups>(kTradeGroupsRefNo, "TRADEGROUPS")->CreateItem(1);
    details_ = RegisterLoaded<TTradeGroupDetails>(kTradeGroupDetailsRefNo, "TRADEGROUPDETAILS");
  }
  ~TradeCategoryConflicts() override { StopBaseReferenceManager(); }
  TTradeGroupDetail* Detail(int32_t ident, int32_t category, TTradeGroupDetailFlag flag) {
    auto* d = ObjectAs<TTradeGroupDetail>(static_cast<TObject*>(details_->CreateItem(ident)));
    d->FParent = TLinkToTradeGroup(1);
    d->FTradeObject = toClassifGroup;
    d->FObjectSifr = category;
    d->FFlag = flag;
    return d;
  }
  TTradeGroupDetails* details_ = nullptr;
};

TEST_F(TradeCategoryConflicts, CategoriesOfAnotherClassificationTheOtherWayAreRefused) {
  Detail(1, 4 * 256 + 1, gdfRemove);
  Detail(2, 3 * 256 + 2, gdfAdd);
  struct Case {
    const char* what;
    int32_t category;
    TTradeGroupDetailFlag flag;
    int32_t error;
  } cases[] = {
      {"including 3.1 while 4.1 is excluded", 3 * 256 + 1, gdfAdd, 635},
      {"excluding 4.1 while 3.2 is included", 4 * 256 + 1, gdfRemove, 634},
      {"excluding 3.1 beside the included 3.2: one classification", 3 * 256 + 1, gdfRemove, 0},
      {"a classification itself is no category", 3 * 256, gdfAdd, 0},
  };
  int32_t ident = 10;
  for (const Case& c : cases) {
    TTradeGroupDetail* added = Detail(++ident, c.category, c.flag);
    EXPECT_EQ(CodeOf([&] { CheckTradeCategoryConflict(added); }), c.error) << c.what;
    details_->DeleteAndFree(added);
  }
}

}  // namespace
}  // namespace vq::test

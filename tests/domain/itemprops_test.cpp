// The inspector rows of menu items and modifiers that stand for linked
// items: prices per price type, trade-group membership, the category per
// classification and the pouring doser, read and written through their rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "collection_fixture.h"
#include "domain/menu/classifications.h"
#include "domain/menu/itemprops.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/stations/dosing.h"
#include "domain_fixture.h"
#include "refs/items/classprops.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class ItemPropsTest : public DomainFixture {
 protected:
  ItemPropsTest() {
    types_ = RegisterLoaded<TPriceTypes>(kPriceTypesRefNo, "PRICETYPES");
    prices_ = RegisterLoaded<TPrices>(kPricesRefNo, "PRICES");
    prices_->SetIdentRange(1, 1 << 30);
    menu_ = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
    soup_ = static_cast<TVQ7MenuItem*>(menu_->CreateItem(100));
    soup_->FName = dynstr040("Soup");
    soup_->FStatus = rsActive;
    types_->CreateItem(0);
    for (int32_t i : {1, 2}) {
      auto* t = static_cast<TPriceType*>(types_->CreateItem(i));
      t->FName = dynstr040("T" + std::to_string(i));
      t->FStatus = rsActive;
    }
    types_->FindRoot();
  }
  // The record of entry `index` of the menu items' entries for linked item `linked`.
  const TPropInfo* Row(const TRefPropTypes& entries, size_t index, TReferentItem* linked, const char* table) {
    return MakeRefPropInfo(TVQ7MenuItemUsual::StaticClass(), &entries[index], linked, table);
  }
  TPriceTypes* types_ = nullptr;
  TPrices* prices_ = nullptr;
  TVQ7MenuItems* menu_ = nullptr;
  TVQ7MenuItem* soup_ = nullptr;
};

TEST_F(ItemPropsTest, MenuItemsShowSevenEntriesInOrder) {
  TRefPropTypes entries;
  soup_->GetRefPropTypes(entries);
  ASSERT_GE(entries.size(), 7u);
  const size_t first = entries.size() - 7;
  const uint16_t refNos[] = {70, 6, 8, 19, 19, 19, 19};
  const char* suffixes[] = {"", "", "", "(LoLimit)", "(Bonus)", "(Consummation)", ""};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(entries[first + i].RefNo, refNos[i]) << i;
    EXPECT_EQ(entries[first + i].NameSuffix, suffixes[i]) << i;
    EXPECT_NE(entries[first + i].Getter, nullptr) << i;
    EXPECT_NE(entries[first + i].Setter, nullptr) << i;
  }
  EXPECT_EQ(entries[first + 6].TypeInfo, VQ_TYPEINFO(TPriceValueMain));
  EXPECT_EQ(entries[first + 4].TypeInfo, VQ_TYPEINFO(TPriceValue));

  // A price type that is not a price offers no bonus or consumation row.
  auto* type = types_->Find<TPriceType>(2);
  auto filter = [&](size_t i) { return entries[first + i].ItemFilter(TVQ7MenuItemUsual::StaticClass(), type); };
  EXPECT_TRUE(filter(4));
  type->FFlags.Include(ptNotPrice);
  EXPECT_FALSE(filter(4));
  EXPECT_FALSE(filter(5));
  EXPECT_TRUE(filter(3)) << "the lower limit stays";
  EXPECT_TRUE(filter(6));

  TModifierUsual modifier;
  TRefPropTypes modifierEntries;
  modifier.GetRefPropTypes(modifierEntries);
  ASSERT_GE(modifierEntries.size(), 2u);
  EXPECT_EQ(modifierEntries[modifierEntries.size() - 2].RefNo, 19);
  EXPECT_EQ(modifierEntries.back().RefNo, 6);
}

TEST_F(ItemPropsTest, PriceRowsReadAndWriteThePrices) {
  TRefPropTypes entries;
  soup_->GetRefPropTypes(entries);
  const size_t main = entries.size() - 1;
  auto* type = types_->Find(1);
  const TPropInfo* row = Row(entries, main, type, "PRICETYPES");
  EXPECT_EQ(GetInt64Prop(soup_, row), kNoPrice) << "no price yet";
  SetInt64Prop(soup_, row, 1250);
  EXPECT_EQ(GetInt64Prop(soup_, row), 1250);
  EXPECT_EQ(GetObjectPrice(soup_, static_cast<TPriceType*>(type), psDish, -1), 1250);
  const TPropInfo* bonus = Row(entries, main - 2, type, "PRICETYPES");
  SetInt64Prop(soup_, bonus, 300);
  EXPECT_EQ(GetInt64Prop(soup_, bonus), 300);
  EXPECT_EQ(GetInt64Prop(soup_, row), 1250) << "another species";
}

TEST_F(ItemPropsTest, CategoryRowMovesWithinTheClassification) {
  RefCollectionNames()[kClassificatorGroupsRefNo] = "CLASSIFICATORGROUPS";
  auto* groups = new TClassificatorGroups;
  groups->SetName("CLASSIFICATORGROUPS");
  groups->CreateItem(0);
  for (int32_t ident : {768, 773, 775}) {
    auto* g = static_cast<TClassificatorGroup*>(groups->CreateItem(ident));
    g->FParent = ident == 768 ? 0 : 768;
    g->FStatus = rsActive;
    g->FName = dynstr040("G" + std::to_string(ident));
  }
  groups->MarkLoaded();
  auto* links = RegisterLoaded<TDishGroupItems>(kDishGroupsRefNo, "DISHGROUPS");
  TDishGroupParentIndex index(groups, links, menu_);
  EXPECT_EQ(GetCategoryAffiliation(soup_, 768), 0) << "in no category";
  EXPECT_EQ(GetCategoryAffiliation(soup_, 1024), 0) << "no such classification";
  SetCategoryAffiliation(soup_, 768, 773);
  EXPECT_EQ(GetCategoryAffiliation(soup_, 768), 773);
  groups->Find<TClassificatorGroup>(768)->FFlags.Include(cgfGroupingRequired);
  SetCategoryAffiliation(soup_, 768, 775);
  EXPECT_EQ(GetCategoryAffiliation(soup_, 768), 775) << "a move is allowed under required grouping";
  EXPECT_EQ(links->LinksOf(100).size(), 1u);
  EXPECT_EQ(CodeOf([&] { SetCategoryAffiliation(soup_, 768, 0); }), 647);
  groups->Find<TClassificatorGroup>(768)->FFlags.Exclude(cgfGroupingRequired);
  SetCategoryAffiliation(soup_, 768, 0);
  EXPECT_EQ(GetCategoryAffiliation(soup_, 768), 0);
  SetCategoryAffiliation(soup_, 768, 1029);  // not a category of that classification
  EXPECT_EQ(GetCategoryAffiliation(soup_, 768), 0);
}

TEST_F(ItemPropsTest, DosingRowMovesTheItemBetweenDosers) {
  auto* dosers = RegisterLoaded<TDosingDevices>(kDosingDevicesRefNo, "DOSINGDEVICES");
  for (int32_t ident : {1, 2, 3}) {
    auto* d = static_cast<TDosingDevice*>(dosers->CreateItem(ident));
    d->FIntfItem = ident == 3 ? 41 : 40;
    d->FName = dynstr040("Tap " + std::to_string(ident));
  }
  EXPECT_EQ(GetDosingAssign(soup_, 40), 0);
  SetDosingAssign(soup_, 40, 1);
  EXPECT_EQ(GetDosingAssign(soup_, 40), 1);
  SetDosingAssign(soup_, 40, 2);
  EXPECT_EQ(GetDosingAssign(soup_, 40), 2);
  EXPECT_FALSE(dosers->Find<TDosingDevice>(1)->Pours(100));
  SetDosingAssign(soup_, 41, 3);
  EXPECT_EQ(GetDosingAssign(soup_, 41), 3) << "each device has its own doser";
  EXPECT_EQ(GetDosingAssign(soup_, 40), 2);
  SetDosingAssign(soup_, 40, 0);
  EXPECT_EQ(GetDosingAssign(soup_, 40), 0);
}

TEST_F(ItemPropsTest, TradeGroupRowWritesTheDetails) {
  IsRefServer = true;  // details are deleted locally here
  auto* groups = RegisterLoaded<TTradeGroups>(kTradeGroupsRefNo, "TRADEGROUPS");
  auto* group = static_cast<TTradeGroup*>(groups->CreateItem(5));
  group->FName = dynstr040("Drinks");
  group->FStatus = rsActive;
  auto* details = RegisterLoaded<TTradeGroupDetails>(kTradeGroupDetailsRefNo, "TRADEGROUPDETAILS");
  details->SetIdentRange(1, 1 << 30);
  auto* atRoot = static_cast<TTradeGroupDetail*>(details->CreateItem(90));
  atRoot->FTradeObject = toDish;
  atRoot->FObjectSifr = 100;
  details->RebuildIndexes();

  SetTradeGroupAffiliation(soup_, 5, gatAdded);
  EXPECT_EQ(details->FindItem(90), nullptr) << "the detail under the root goes first";
  TTradeGroupDetail* detail = details->FindDetail(toDish, 100, 5);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->FFlag, gdfAdd);
  EXPECT_FALSE(detail->IsEditing());
  SetTradeGroupAffiliation(soup_, 5, gatRemoved);
  EXPECT_EQ(details->FindDetail(toDish, 100, 5)->FFlag, gdfRemove);
  SetTradeGroupAffiliation(soup_, 5, gatAddedInh);
  EXPECT_EQ(details->FindDetail(toDish, 100, 5)->FFlag, gdfUndefined);
  SetTradeGroupAffiliation(soup_, 5, gatNone);
  EXPECT_EQ(details->FindDetail(toDish, 100, 5), nullptr);
}

}  // namespace
}  // namespace vq::test

// Trade groups: the All switches with their companion kinds and the
// affiliation of objects through details, categories and ancestor groups.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "domain/menu/tradegroups.h"
#include "domain_fixture.h"

namespace vq::test {

// Stand-ins of the menu classes: the trade-object kind comes from the class
// name, and a category's main parent is its classification.
class TCategory : public TNamedClassifierItem {
  VQ_OBJECT(TCategory, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TCustomNamedClassifierItem* GetMainParent() override { return Classification; }
  TCustomNamedClassifierItem* Classification = nullptr;
  int32_t NumInGroup = 1;
};

class TVQ7MenuItemUsual : public TNamedClassifierItem {
  VQ_OBJECT(TVQ7MenuItemUsual, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  std::vector<TReferentItem*> DishGroups;
};

class Tvq7Table : public TNamedClassifierItem {
  VQ_OBJECT(Tvq7Table, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
};

VQ_BEGIN_CLASS(TCategory)
VQ_PROP(NumInGroup, &Self::NumInGroup, &Self::NumInGroup);
VQ_END_CLASS
VQ_BEGIN_CLASS(TVQ7MenuItemUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(Tvq7Table)
VQ_END_CLASS

namespace {

class TradeGroupsTest : public DomainFixture {
 protected:
  TradeGroupsTest() {
    groups_ = RegisterLoaded<TTradeGroups>(kTradeGroupsRefNo, "TRADEGROUPS");
    details_ = RegisterLoaded<TTradeGroupDetails>(kTradeGroupDetailsRefNo, "TRADEGROUPDETAILS");
    MenuItemDishGroupsHook.Set([](TReferentItem* item, std::vector<TReferentItem*>& list) {
      if (auto* dish = ObjectAs<TVQ7MenuItemUsual>(item)) list = dish->DishGroups;
    });
    // Ancestor <- Group; the classification holds categories Hot and Cold.
    ancestor_ = AddGroup(1, 0);
    group_ = AddGroup(2, 1);
    classification_.FName = dynstr040("Kitchen");
    classification_.NumInGroup = 0;
    hot_ = MakeCategory(11);
    cold_ = MakeCategory(12);
  }
  ~TradeGroupsTest() override { MenuItemDishGroupsHook.Reset(); }

  TTradeGroup* AddGroup(int32_t ident, int32_t ancestor) {
    auto* g = static_cast<TTradeGroup*>(groups_->CreateItem(ident));
    g->FAncestor = TLinkToTradeGroup(ancestor);
    return g;
  }
  void AddDetail(int32_t ident, TTradeGroup* group, TReferentItem* object, TTradeGroupDetailFlag flag) {
    auto* d = static_cast<TTradeGroupDetail*>(details_->CreateItem(ident));
    d->FParent = TLinkToTradeGroup(group->GetIdent());
    d->FTradeObject = GetTradeObjOf(object);
    d->FObjectSifr = object->GetIdent();
    d->FFlag = flag;
    details_->RebuildIndexes();
  }
  std::unique_ptr<TCategory> MakeCategory(int32_t ident) {
    auto c = std::make_unique<TCategory>(ident);
    c->Classification = &classification_;
    return c;
  }
  std::unique_ptr<TVQ7MenuItemUsual> MakeDish(int32_t ident, std::vector<TReferentItem*> groups) {
    auto d = std::make_unique<TVQ7MenuItemUsual>(ident);
    d->DishGroups = std::move(groups);
    return d;
  }

  TTradeGroups* groups_ = nullptr;
  TTradeGroupDetails* details_ = nullptr;
  TTradeGroup* ancestor_ = nullptr;
  TTradeGroup* group_ = nullptr;
  TCategory classification_{10};
  std::unique_ptr<TCategory> hot_, cold_;
};

TEST_F(TradeGroupsTest, AllSwitchesCarryTheirCompanionKinds) {
  struct Case {
    int32_t bit;
    TTradeObj companion;
  } cases[] = {{toDish, toClassifGroup},
               {toModifier, toModiGroup},
               {toCurrency, toCurrencyType},
               {toDiscount, toDiscountType},
               {toModifierCombo, toModiGroupCombo},
               {toConsumation, toNone},
               {toCOT, toNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    TTradeGroup g;
    g.SetAllKind(c.bit, true);
    EXPECT_TRUE(g.GetAllKind(c.bit));
    uint32_t expected = 1u << c.bit;
    if (c.companion != toNone) expected |= 1u << c.companion;
    EXPECT_EQ(g.FTradeObjects.Bits(), expected);
    g.SetAllKind(c.bit, false);
    EXPECT_EQ(g.FTradeObjects.Bits(), 0u);
  }
  TTradeGroup g;
  g.SetAllKind(40, true);  // out of the set: ignored
  EXPECT_EQ(g.FTradeObjects.Bits(), 0u);
  EXPECT_FALSE(g.GetAllKind(40));
}

TEST_F(TradeGroupsTest, AffiliationTable) {
  auto dishHot = MakeDish(101, {hot_.get()});
  auto dishBoth = MakeDish(102, {cold_.get(), hot_.get()});
  auto dishCold = MakeDish(103, {cold_.get()});
  auto dishOwnRemoved = MakeDish(104, {hot_.get()});
  auto dishNone = MakeDish(105, {});
  auto dishAncestorOwn = MakeDish(106, {});
  Tvq7Table table(7);

  AddDetail(1, group_, hot_.get(), gdfAdd);
  AddDetail(2, group_, cold_.get(), gdfRemove);
  AddDetail(3, group_, dishOwnRemoved.get(), gdfRemove);
  AddDetail(4, ancestor_, cold_.get(), gdfAdd);
  AddDetail(5, ancestor_, dishAncestorOwn.get(), gdfAdd);

  struct Case {
    const char* what;
    TReferentItem* object;
    TAffiliationType expected;
    TReferentItem* found;
  } cases[] = {
      {"category added by a detail", hot_.get(), gatAdded, nullptr},
      {"category removed by a detail", cold_.get(), gatRemoved, nullptr},
      {"dish in an added category", dishHot.get(), gatParentAdded, hot_.get()},
      {"dish in a removed and an added category", dishBoth.get(), gatParentAdded, hot_.get()},
      {"dish only in a removed category", dishCold.get(), gatParentRemoved, cold_.get()},
      {"own removal wins over the category", dishOwnRemoved.get(), gatRemoved, nullptr},
      {"nothing anywhere", dishNone.get(), gatRemovedInh, nullptr},
      {"dish added in the ancestor", dishAncestorOwn.get(), gatAddedInh, nullptr},
      {"a classification is no member", &classification_, gatNone, nullptr},
      {"a table is of no layered kind", &table, gatAddedInh, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(group_->GetAffiliationOf(c.object), c.expected);
    if (c.object != &table) {
      TReferentItem* found = nullptr;
      group_->GetAffiliation(c.object, found, true);
      EXPECT_EQ(found, c.found);
    }
  }
  EXPECT_TRUE(group_->Contains(&table));
  EXPECT_FALSE(group_->Contains(dishCold.get()));
  EXPECT_EQ(GetTradeGroupAffiliation(dishHot.get(), 2), gatParentAdded);
  EXPECT_EQ(GetTradeGroupAffiliation(dishHot.get(), 99), gatNone);
}

TEST_F(TradeGroupsTest, DishWhoseCategoryIsAddedInTheAncestorInheritsIt) {
  auto dish = MakeDish(101, {cold_.get()});
  AddDetail(1, ancestor_, cold_.get(), gdfAdd);
  TReferentItem* found = nullptr;
  EXPECT_EQ(group_->GetAffiliation(dish.get(), found, true), gatParentAddedInh);
  EXPECT_EQ(found, cold_.get());
  // Not at top level the ancestor is not asked.
  EXPECT_EQ(group_->GetAffiliation(dish.get(), found, false), gatRemovedInh);
  // Whole kinds win over every detail.
  group_->SetAllKind(toDish, true);
  EXPECT_EQ(group_->GetAffiliationOf(dish.get()), gatAddedJointly);
  EXPECT_EQ(group_->GetAffiliationOf(hot_.get()), gatAddedJointly);  // categories come with dishes
}

TEST_F(TradeGroupsTest, DetailsAreFoundByTheirThreePartKey) {
  AddDetail(1, group_, hot_.get(), gdfRemove);
  EXPECT_EQ(details_->GetDetailFlag(toClassifGroup, 11, 2), gdfRemove);
  EXPECT_EQ(details_->GetDetailFlag(toClassifGroup, 11, 1), gdfUndefined);
  EXPECT_EQ(details_->GetDetailFlag(toDish, 11, 2), gdfUndefined);
  std::string key;
  details_->FindDetail(toClassifGroup, 11, 2)->GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("\x0B\0\0\0\x02\0\0\0\x01", 9));
}

}  // namespace
}  // namespace vq::test

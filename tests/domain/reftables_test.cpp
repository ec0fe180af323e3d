// Table names of the domain collections and the link catalogue.
#include <gtest/gtest.h>

#include <set>

#include "domain/menu/menuitems.h"
#include "domain/meta/reftables.h"
#include "domain/model/domainclasses.h"
#include "domain_fixture.h"
#include "rtl/object.h"

namespace vq::test {
namespace {

TEST(RefTableNamesTest, NamedAndEmptyNumbers) {
  FillRefTableNames();
  const auto& names = RefCollectionNames();
  EXPECT_EQ(names[1], "REFLINKS");
  EXPECT_EQ(names[10], "MENUITEMS");
  EXPECT_EQ(names[71], "CASHES");
  EXPECT_EQ(names[250], "ACTIVITY");
  std::set<int> empty = {0, 75, 88, 139, 166, 184, 201};
  for (int n = 106; n <= 121; ++n) empty.insert(n);
  for (int n = 155; n <= 158; ++n) empty.insert(n);
  for (int n = 186; n <= 194; ++n) empty.insert(n);
  for (int n = 204; n <= 229; ++n) empty.insert(n);
  for (int n = 232; n <= 249; ++n) empty.insert(n);
  for (int n = 251; n <= 255; ++n) empty.insert(n);
  int named = 0;
  for (int n = 0; n < kRefNoCount; ++n) {
    EXPECT_EQ(names[std::size_t(n)].empty(), empty.count(n) == 1) << n;
    if (!names[std::size_t(n)].empty()) {
      ++named;
      EXPECT_EQ(names[std::size_t(n)], UpperCase(names[std::size_t(n)])) << n;
    }
  }
  EXPECT_EQ(named, 171);
  EXPECT_EQ(RefTableNamesCount(), 171);
}

// Tables that name classes (the trade-object kinds, the loader's creation
// table) find every domain class by name once the model has started.
TEST(DomainClassesTest, FoundByNameWithoutCase) {
  RegisterDomainClasses();  // a second call changes nothing
  EXPECT_EQ(FindClass("TVQ7MenuItem"), TVQ7MenuItem::StaticClass());
  EXPECT_EQ(FindClass("tvq7menuitems"), TVQ7MenuItems::StaticClass());
  for (int kind = 1; kind < 28; ++kind) {
    const char* name = TradeObjItemClassName(TTradeObj(kind));
    if (*name) {
      EXPECT_NE(GetClass(name), nullptr) << name;
    }
  }
}

TEST(TradeObjTest, KindsMapToCollectionsAndParents) {
  EXPECT_EQ(TradeObjRefNo(toDish), 10);
  EXPECT_EQ(TradeObjRefNo(toBonus), 0);
  EXPECT_EQ(TradeObjRefNo(toModiScheme), 16);
  EXPECT_STREQ(TradeObjItemClassName(toCurrency), "TCurrency");
  EXPECT_STREQ(TradeObjItemClassName(toNone), "");
  EXPECT_EQ(TradeObjParentKind(toModifierCombo), toModiGroupCombo);
  EXPECT_EQ(TradeObjParentKind(toDish), toClassifGroup);
  EXPECT_EQ(TradeObjParentKind(toSelector), toNone);
}

class RefLinksTest : public DomainFixture {
 protected:
  RefLinksTest() {
    RefCollectionNames()[1] = "REFLINKS";
    auto fresh = std::make_unique<TRefLinks>();
    fresh->SetName("REFLINKS");
    links_ = fresh.release();
    Add(12, 0, "MENUITEMS^", 10);
    Add(12, 1, "A,B", 33);
    Add(12, 7, "LATE", 34);  // running number 7 only
    Add(13, 6, "X", 12);     // a collection whose links all start at 6
    Add(14, 0, "Ref", 12);
    links_->MarkLoaded();
  }
  void Add(int32_t table, int32_t number, const std::string& names, int16_t target) {
    auto* link = static_cast<TRefLink*>(links_->CreateItem(MakeRefLinkIdent(table, number)));
    link->SetTableNames(names);
    link->FLinkTable = target;
  }
  TRefLinks* links_ = nullptr;
};

TEST_F(RefLinksTest, FindLink) {
  TRefLink* menu = links_->FindLink(12, "MENUITEMS^12");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->FLinkTable, 10);
  EXPECT_EQ(links_->FindLink(12, "menuitems^"), menu);
  ASSERT_NE(links_->FindLink(12, "A, B"), nullptr);
  EXPECT_EQ(links_->FindLink(12, "A, B")->FLinkTable, 33);
  EXPECT_NE(links_->FindLink(12, "LATE"), nullptr);
  EXPECT_EQ(links_->FindLink(12, "Ref"), nullptr);  // a link of collection 14
  EXPECT_EQ(links_->FindLink(13, "X"), nullptr);    // running numbers from 6 are not found
  EXPECT_EQ(links_->FindLinkTo(12, 33)->FTableNames, "A,B");
  EXPECT_EQ(links_->FindLinkTo(12, 99), nullptr);
}

TEST_F(RefLinksTest, LinksToAndFromACollection) {
  NewCollection(12, "FISCDEVZRKEYS");
  NewCollection(14, "MODIFIERS");
  TRefLinkInfos infos;
  // Collection 13 does not exist, so its link to 12 is left out.
  ASSERT_EQ(CollectLinksToCollection(12, infos), 1);
  EXPECT_EQ(infos[0].RefNo, 14);
  EXPECT_EQ(infos[0].PropName, "Ref");
  ASSERT_EQ(CollectLinksFromCollection(12, infos), 3);
  EXPECT_EQ(infos[1].RefNo, 33);
  EXPECT_EQ(TRefLinks::GetLinkedRefNo("FISCDEVZRKEYS", "MENUITEMS^1"), 10);
  EXPECT_EQ(TRefLinks::GetLinkedRefNo("NOSUCH", "MENUITEMS^1"), 0);
}

TEST_F(RefLinksTest, TableOfALinkIdent) {
  TRefLink link(MakeRefLinkIdent(12, 3));
  EXPECT_EQ(link.GetTable(), 12);
  EXPECT_EQ(link.GetNumInTable(), 3);
  TRefLink bad(1 << 23);
  EXPECT_THROW(bad.GetTable(), ERangeError);
}

TEST_F(RefLinksTest, ItemCaptions) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(17, "Seventeen", 1, rsActive);
  EXPECT_EQ(GetRefItemCaption(30, 17, false), "Seventeen");
  EXPECT_EQ(GetRefItemCaption(30, 18, false), "");
  EXPECT_EQ(GetRefItemCaption(0, 17, false), "");
  c->MarkUnloaded();
  EXPECT_EQ(GetRefItemCaption(30, 17, false), "id=17");
}

}  // namespace
}  // namespace vq::test

// Code universes: the next-free search, child codes from the parent's code,
// reserved codes, and the checks of SetCode.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "core/text/localize.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/cellarbycodes.h"
#include "domain/settings/filters.h"
#include "domain_fixture.h"
#include "found_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

TUsedCodes Codes(std::initializer_list<int32_t> values) {
  TUsedCodes used;
  for (int32_t v : values) used.emplace_back(v, nullptr);
  return used;
}

TEST(FirstFreeCodeTest, Table) {
  struct Case {
    std::initializer_list<int32_t> used;
    int32_t start;
    int32_t preferred;
    int32_t expected;
  };
  const Case cases[] = {
      {{1, 2, 2, 3, 5}, 1, 1, 4}, {{1, 2, 2, 3, 5}, 1, 7, 7}, {{1, 2, 2, 3, 5}, 1, 5, 4}, {{}, 1, 1, 1},
      {{3, 4}, 3, 1, 5},          {{1, 2, 2, 3, 5}, 4, 2, 4}, {{10, 11}, 10, 12, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstFreeCode(Codes(c.used), c.start, c.preferred), c.expected) << c.start << "/" << c.preferred;
}

class CodesTest : public DomainFixture {};

TEST_F(CodesTest, NextFreeCodeOverACollection) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  for (int32_t code : {1, 2, 2, 3, 5}) c->Add(code * 10 + c->GetCount(), "x", code, rsActive);
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, ""), 4);
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, "7"), 7);
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 0, nullptr, "x"), 4);
  // A deleted item's code is free unless its universe keeps deleted codes.
  c->Add(99, "gone", 4, rsDeleted);
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, ""), 4);
  CodeController().RegisterUniverse({30}, nullptr, "Code", true, "Code");
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, ""), 6);
}

TEST_F(CodesTest, UniverseSharesCodesAcrossCollections) {
  TTestNamedCollection* a = NewCollection(30, "THINGS");
  TTestNamedCollection* b = NewCollection(31, "OTHERS");
  a->Add(1, "a", 1, rsActive);
  b->Add(1, "b", 2, rsActive);
  TTestNamed* fresh = a->Add(2, "c", 3, rsActive);
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, ""), 2);  // no universe yet
  EXPECT_EQ(CodeOf([&] { fresh->SetCode(2); }), 0);
  fresh->SetCode(3);
  CodeController().RegisterUniverse({30, 31}, nullptr, "", false, "Code");
  EXPECT_EQ(CodeController().NextFreeCode(30, "Code", 1, nullptr, ""), 4);
  EXPECT_EQ(CodeOf([&] { fresh->SetCode(2); }), 462);
  EXPECT_EQ(fresh->GetCode(), 3);
  EXPECT_THROW(CodeController().RegisterUniverse({31}, nullptr, "", false, "CODE"), Evq7BasicError);
  EXPECT_NO_THROW(CodeController().RegisterUniverse({31}, nullptr, "", false, "ExtCode"));
}

TEST_F(CodesTest, NewItemsMayShareACodeUntilOneIsStored) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  TTestNamed* first = c->Add(1, "a", 8, rsDraft, true);
  TTestNamed* second = c->Add(2, "b", 1, rsDraft, true);
  EXPECT_EQ(CodeOf([&] { second->SetCode(8); }), 0);
  first->SetFlag(TReferentItem::rfNew, false);
  EXPECT_EQ(CodeOf([&] {
              second->SetCode(9);
              second->SetCode(8);
            }),
            462);
}

TEST_F(CodesTest, ChildCodesFollowTheParentsCode) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  TTestNamed* parent = c->Add(1, "p", 100, rsActive);
  TTestNamed* child = c->Add(2, "c", 1000, rsDraft, true);
  EXPECT_EQ(CodeController().ChildCode(30, parent, "", "Code", child), 110);
  c->Add(3, "taken", 110, rsActive);
  EXPECT_EQ(CodeController().ChildCode(30, parent, "", "Code", child), 120);
  TTestNamed* big = c->Add(4, "big", 120000, rsActive);
  EXPECT_EQ(CodeController().ChildCode(30, big, "", "Code", child), 121000);
  // A parent coded 123 hands out plain next free codes from its own code
  // (the child's own code is preferred when free).
  EXPECT_EQ(CodeController().ChildCode(30, c->Add(7, "odd1", 123, rsActive), "", "Code", child), 1000);
  child->FCode = 0;
  EXPECT_EQ(CodeController().ChildCode(30, c->FindWait<TTestNamed>(7, true), "", "Code", child), 124);
  // All nine taken: the next free code from the parent's code.
  TTestNamed* full = c->Add(6, "full", 10, rsActive);
  for (int32_t d = 1; d <= 9; ++d) c->Add(20 + d, "x", 10 + d, rsActive);
  EXPECT_EQ(CodeController().ChildCode(30, full, "", "Code", child), 20);
}

TEST_F(CodesTest, ANewItemEnteringEditFallsIntoTheFirstGapWhenItsCodeIsTaken) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(1, "a", 1, rsActive)->FExtCode = 3;
  c->Add(2, "b", 5, rsActive);
  TTestNamed* fresh = c->Add(3, "c", 5, rsDraft, true);
  EXPECT_EQ(fresh->GetCode(), 2);
  EXPECT_EQ(fresh->FExtCode, 1) << "its ident 3 is a taken external code";
  TTestNamed* free = c->Add(4, "d", 9, rsDraft, true);
  EXPECT_EQ(free->GetCode(), 9);
  EXPECT_EQ(free->FExtCode, 4);
}

// A new group placed under another takes its code from the parent's code
// when the class asks for hierarchical codes; stored groups keep theirs.
TEST_F(CodesTest, ANewChildTakesItsCodeFromItsParent) {
  auto* groups = RegisterLoaded<TTradeGroups>(kTradeGroupsRefNo, "TRADEGROUPS");
  groups->SetChildMode(2);  // the own tree through its helper, as the loader sets it
  auto add = [&](int32_t ident, int32_t code, bool isNew) {
    auto* g = static_cast<TTradeGroup*>(groups->CreateItem(ident));
    g->SetFlag(TReferentItem::rfLoading, true);
    g->SetCode(code);
    g->SetFlag(TReferentItem::rfLoading, false);
    if (isNew) {
      g->SetFlag(TReferentItem::rfNew, true);
      g->SetEditState(true);
    }
    return g;
  };
  TTradeGroup* parent = add(1, 100, false);
  HierarchicalCodeHook.Set([](TClass cls) { return cls == TTradeGroup::StaticClass(); });
  TTradeGroup* first = add(2, 7, true);
  first->SetAncestor(TLinkToTradeGroup(1));
  EXPECT_EQ(first->GetCode(), 110);
  TTradeGroup* second = add(3, 8, true);
  second->SetAncestor(TLinkToTradeGroup(1));
  EXPECT_EQ(second->GetCode(), 120);
  TTradeGroup* stored = add(4, 50, false);
  stored->BeginEdit();
  stored->SetAncestor(TLinkToTradeGroup(1));
  EXPECT_EQ(stored->GetCode(), 50);
  stored->Cancel();

  HierarchicalCodeHook.Reset();
  TTradeGroup* plain = add(5, 9, true);
  plain->SetAncestor(TLinkToTradeGroup(1));
  EXPECT_EQ(plain->GetCode(), 9) << "without hierarchical codes its own free code stays";
  EXPECT_EQ(parent->GetCode(), 100);
}

TEST_F(CodesTest, ReservedCodesAreConsecutive) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(1, "a", 1, rsActive);
  c->Add(2, "b", 3, rsActive);
  EXPECT_EQ(CodeController().ReservedCode(30, "Code"), 2);
  EXPECT_EQ(CodeController().ReservedCode(30, "Code"), 4);
  EXPECT_EQ(CodeController().ReservedCode(30, "Code"), 5);
  EXPECT_EQ(CodeController().ReservedCode(30, "ExtCode"), 1);
  EXPECT_THROW(CodeController().ReservedCode(30, "Name"), Exception);
}

TEST_F(CodesTest, HighestCodeRefusesTheNextFree) {
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(1, "a", 1, rsActive);
  c->Add(2, "b", 2, rsActive);
  TCodeUniverse* u = CodeController().RegisterUniverse({30}, nullptr, "", false, "Code");
  u->HighCode = 2;
  EXPECT_EQ(CodeOf([] { CodeController().NextFreeCode(30, "Code", 1, nullptr, ""); }), 5096);
}

// Warehouse codes: four base-62 digits, handed out free for required
// properties (from the generated Code where it is free) and checked for
// their symbols and their uniqueness in the collection.
class WarehouseCodesTest : public FoundFixture {
 protected:
  WarehouseCodesTest() {
    restaurants_ = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    const std::pair<int32_t, const char*> codes[] = {{1, "0000"}, {2, "0012"}, {3, ""}, {4, ""}};
    for (const auto& entry : codes)
      Item<TVQ7Restaurant>(restaurants_, entry.first,
                           [&entry](TVQ7Restaurant* r) { r->FCellarbyCode = String4(entry.second); });
  }
  // The text f raises; empty when none.
  static std::string RefusalOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProcessErrorException& e) {
      return e.Message();
    }
    return {};
  }
  TVQ7Restaurants* restaurants_;
};

TEST_F(WarehouseCodesTest, FreeCodesPreferTheWantedOne) {
  TCellarby4CodeController& codes = Cellarby4CodeController();
  const struct {
    const char* wanted;
    const char* code;
  } cases[] = {
      {"?", "0001"},  {"", "0001"},      {"5", "0005"},   {"12", "0001"} /* "0012" is taken */,
      {"zz", "00zz"}, {"12345", "0001"}, {"a-1", "0001"},
  };
  for (const auto& c : cases) EXPECT_EQ(codes.FindFreeCode(restaurants_, c.wanted), c.code) << c.wanted;
  // The used codes are read afresh: a code given meanwhile is taken.
  restaurants_->Find<TVQ7Restaurant>(3)->FCellarbyCode = String4("0001");
  EXPECT_EQ(codes.FindFreeCode(restaurants_, "?"), "0002");
}

TEST_F(WarehouseCodesTest, ARequiredCodeFollowsTheGeneratedCode) {
  TVQ7Restaurant fresh;
  TStringList list;
  fresh.FillRequiredProps(list);
  ASSERT_GE(list.IndexOfName("CellarbyCode"), 0);
  EXPECT_EQ(list.Values("CellarbyCode"), "?");
  list.SetValues("Code", "7");
  fresh.ValidateProps(kRestaurantsRefNo, list);
  EXPECT_NE(list.Values("Code"), "?");
  EXPECT_EQ(list.Values("CellarbyCode"), Cellarby4CodeController().FindFreeCode(restaurants_, list.Values("Code")));
  EXPECT_EQ(list.Values("CellarbyCode").size(), 4u);

  auto* orderTypes = Register(new TUnchangeableOrderTypes(), kUnchangeableOrderTypesRefNo, "UNCHANGEABLEORDERTYPES");
  TUnchangeableOrderType type;
  TStringList typeList;
  type.FillRequiredProps(typeList);
  typeList.SetValues("Code", "?");
  type.ValidateProps(kUnchangeableOrderTypesRefNo, typeList);
  ASSERT_NE(typeList.Values("Code"), "?");
  EXPECT_EQ(typeList.Values("CellarbyCode"),
            Cellarby4CodeController().FindFreeCode(orderTypes, typeList.Values("Code")));
}

TEST_F(WarehouseCodesTest, ValidationChecksSymbolsAndUniqueness) {
  auto* fourth = restaurants_->Find<TVQ7Restaurant>(4);
  fourth->FName = dynstr040("Harbour");
  restaurants_->Find<TVQ7Restaurant>(2)->FName = dynstr040("Riverside");
  EXPECT_EQ(CodeOf([&] { Cellarby4CodeController().CheckCode(fourth, ""); }), 0) << "no code, nothing to compare";
  EXPECT_EQ(CodeOf([&] { Cellarby4CodeController().CheckCode(fourth, "0013"); }), 0);
  EXPECT_EQ(CodeOf([&] { Cellarby4CodeController().CheckCode(fourth, "00a!"); }), 4118);
  EXPECT_EQ(CodeOf([&] { Cellarby4CodeController().CheckCode(fourth, "001c"); }), 0) << "another digit than 001C";
  TVQ7Restaurant* riverside = restaurants_->Find<TVQ7Restaurant>(2);
  EXPECT_EQ(
      RefusalOf([&] { Cellarby4CodeController().CheckCode(fourth, "0012"); }),
      "Cellarby code '0012' is already assigned to '" + Translate(riverside->GetClassCaption()) + "' (Riverside)");
  EXPECT_EQ(CodeOf([&] { Cellarby4CodeController().CheckCode(restaurants_->Find(2), "0012"); }), 0) << "its own";
  // A restaurant's validation runs the check.
  fourth->FCellarbyCode = String4("0012");
  EXPECT_EQ(CodeOf([&] { fourth->Validate(); }), 4117);
}

// Deactivating an unchangeable order type that a default usage names is refused.
TEST_F(WarehouseCodesTest, AnOrderTypeOfADefaultUsageStaysActive) {
  auto* orderTypes = Register(new TUnchangeableOrderTypes(), kUnchangeableOrderTypesRefNo, "UNCHANGEABLEORDERTYPES");
  auto* filters = Register(new TFilters(), kFiltersRefNo, "FILTERS");
  auto* dineIn = Item<TUnchangeableOrderType>(orderTypes, 1, [](TUnchangeableOrderType* t) {
    t->FName = dynstr040("Dine in");
    t->FStatus = rsActive;
  });
  auto* takeAway = Item<TUnchangeableOrderType>(orderTypes, 2, [](TUnchangeableOrderType* t) {
    t->FName = dynstr040("Take away");
    t->FStatus = rsActive;
  });
  Item<TFilter>(filters, 1, [](TFilter* f) {
    f->FFilterType = ftUOT;
    f->FMObject = 1;
  });
  EXPECT_EQ(CodeOf([&] { dineIn->ValidateDeactivation(); }), 5521);
  EXPECT_EQ(CodeOf([&] { takeAway->ValidateDeactivation(); }), 0);
}

}  // namespace
}  // namespace vq::test

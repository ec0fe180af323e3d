// The shape of every domain collection as the loader creates it: a plain
// list, a classifier (with a single level of own items where it is flat), a
// priority order with its property and group, its secondary orders, its
// ident range and the classifier it hangs under. The domain's rules stand on
// these shapes (defaults are the first of a group, taxes run in priority
// order), so a collection that falls back to a plain list breaks them
// silently.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "domain/halls/restaurants.h"
#include "domain/halls/selectors.h"
#include "domain/model/prioritycollection.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/periods.h"
#include "domain/stations/cardreaders.h"
#include "loader_fixture.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refindex.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

enum class Kind {
  Any,             // the shape is the class's own business
  List,            // not a classifier
  Classifier,      // own items may form a tree
  FlatClassifier,  // a classifier whose own items form one level
  Priority,        // a domain priority collection
};

struct Shape {
  int16_t RefNo;
  Kind Expected;
  // Priority collections: the priority property and the grouping property
  // ("" for none).
  const char* PriorityProp = nullptr;
  const char* GroupProp = nullptr;
  // Secondary orders the tables name: their number and the name of the
  // first (0 / null: not checked).
  int SecondaryOrders = 0;
  const char* FirstOrderName = nullptr;
  // The highest ident the tables give (0: not checked).
  int32_t MaxIdent = 0;
  // The classifier the collection hangs under; 0 for none.
  int16_t Under = 0;
};

using K = Kind;

// Every collection of the domain's collection tables.
const Shape kShapes[] = {
    // rights, roles and employees
    {4, K::Classifier},
    {5, K::List, nullptr, nullptr, 0, nullptr, 2038, 4},
    {61, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 137},
    {62, K::Classifier},
    {63, K::List, nullptr, nullptr, 0, nullptr, 0, 61},
    {203, K::List},
    // parameters
    {80, K::Classifier},
    {78, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 80},
    {89, K::List, nullptr, nullptr, 0, nullptr, 0, 78},
    // selectors and trade groups
    {26, K::Classifier},
    {27, K::FlatClassifier, nullptr, nullptr, 0, nullptr, 0, 26},
    {28, K::FlatClassifier, nullptr, nullptr, 0, nullptr, 0, 27},
    {29, K::Priority, "OrderNum", "Selector", 0, nullptr, 0, 28},
    {83, K::Any, nullptr, nullptr, 0, nullptr, 255},
    {77, K::List},
    {6, K::Classifier},
    {7, K::List, nullptr, nullptr, 1, nullptr, 0, 6},
    // operations and order types
    {73, K::Classifier},
    {74, K::List, nullptr, nullptr, 0, nullptr, 0, 73},
    {32, K::Any},
    {44, K::Any},
    // receipt layouts and print schemes; the layout schemes' own items form
    // a tree (a scheme's parent is a scheme)
    {72, K::Classifier},
    {45, K::List, nullptr, nullptr, 0, nullptr, 0, 72},
    {46, K::Classifier},
    {47, K::List, nullptr, nullptr, 0, nullptr, 0, 46},
    {48, K::FlatClassifier, nullptr, nullptr, 0, nullptr, 0, 137},
    // screen forms and keyboards
    {22, K::Classifier},
    {23, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 22},
    {31, K::Classifier},
    {149, K::Any, nullptr, nullptr, 0, nullptr, 0, 31},
    {76, K::Classifier},
    {30, K::List, nullptr, nullptr, 0, nullptr, 0, 76},
    {24, K::Classifier},
    {25, K::List, nullptr, nullptr, 0, nullptr, 0, 24},
    // aliases, guests and consumers
    {84, K::Classifier},
    {86, K::List, nullptr, nullptr, 1, nullptr, 0, 84},
    {57, K::List},
    {68, K::Classifier},
    {69, K::List, nullptr, nullptr, 0, nullptr, 0, 68},
    // halls
    {59, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 137},
    {54, K::Classifier},
    {55, K::List, nullptr, nullptr, 0, nullptr, 0, 56},
    {56, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 137},
    // periods
    {2, K::FlatClassifier, nullptr, nullptr, 0, nullptr, 32767, 11},
    {3, K::List, nullptr, nullptr, 0, nullptr, 0, 2},
    // currencies
    {50, K::Classifier},
    {51, K::List},
    {52, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 50},
    {53, K::List},
    {97, K::List, nullptr, nullptr, 0, nullptr, 0, 52},
    // discounts
    {64, K::Classifier},
    {65, K::FlatClassifier, nullptr, nullptr, 0, nullptr, 0, 64},
    {66, K::Priority, "Priority", "Discount", 0, nullptr, 0, 65},
    {67, K::Priority, "Priority", ""},
    {58, K::List},
    // taxes
    {33, K::Priority, "Priority", "", 0, nullptr, 32767},
    {34, K::Classifier},
    {35, K::Priority, "Priority", ""},
    {36, K::List, nullptr, nullptr, 0, nullptr, 0, 33},
    {37, K::Priority, "Priority", "TaxDishType", 0, nullptr, 0, 35},
    {38, K::Priority, "Priority", "TaxPayType", 0, nullptr, 0, 34},
    // restaurants, regions, tariffs, colours, printer purposes
    {133, K::Any},
    {134, K::Classifier},
    {135, K::List},
    {136, K::List},
    {137, K::Classifier},
    {138, K::List},
    {140, K::Priority, "Priority", "TarifMenuItem", 0, nullptr, 0, 10},
    {144, K::List},
    {150, K::List},
    {168, K::Classifier},
    {169, K::Any},
    {171, K::Any},
    // external bases, report servers, shifts, scheduled reports
    {147, K::Any},
    {151, K::List},
    {152, K::Any},
    {154, K::Any},
    {159, K::Any},
    {162, K::Any},
    {170, K::Any},
    {173, K::Any},
    {175, K::Classifier},
    {176, K::Any, nullptr, nullptr, 0, nullptr, 0, 175},
    {179, K::Any},
    {230, K::Any},
    // employee groups and scripts
    {131, K::Classifier},
    {132, K::List, nullptr, nullptr, 0, nullptr, 0, 131},
    {143, K::List, nullptr, nullptr, 0, nullptr, 0, 148},
    {148, K::Classifier},
    // availability, check lists, awards
    {11, K::Classifier},
    {81, K::Any},
    {101, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 195},
    {177, K::Classifier},
    {178, K::Any, nullptr, nullptr, 0, nullptr, 0, 185},
    {180, K::Any},
    {185, K::Classifier},
    {195, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 177},
    {198, K::Any},
    // courses, card readers, service checks, voids, warning groups, dosers
    {9, K::Priority, "SortNum", ""},
    {49, K::Priority, "OrderNum", "Parent", 0, nullptr, 0, 48},
    {90, K::List},
    {98, K::List, nullptr, nullptr, 1, "ObjType, ObjID, Ident"},
    {99, K::List},
    {141, K::Classifier},
    {145, K::List, nullptr, nullptr, 0, nullptr, 0, 70},
    {146, K::List},
    // cash groups and stations
    {94, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 137},
    {71, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 94},
    // enumerations
    {40, K::Classifier},
    {41, K::List, nullptr, nullptr, 0, nullptr, 0, 40},
    // linked systems and the small collections
    {196, K::Classifier},
    {197, K::List, nullptr, nullptr, 0, nullptr, 0, 196},
    {182, K::List},
    {172, K::List, nullptr, nullptr, 0, nullptr, INT32_MAX},
    {60, K::List, nullptr, nullptr, 0, nullptr, INT32_MAX},
    {12, K::List},
    {87, K::List},
    {91, K::Classifier},
    {100, K::Classifier, nullptr, nullptr, 0, nullptr, 0, 91},
    {129, K::Classifier},
};

class CollectionShapesTest : public LoaderFixture {
 protected:
  CollectionShapesTest() { CreateReferences("REFSRV", 0); }
};

TEST_F(CollectionShapesTest, EveryTableCollectionHasItsShape) {
  EXPECT_EQ(log_->Count("is not a classifier class"), 0);
  for (const Shape& s : kShapes) {
    TReferentCollection* c = CollectionByRefNo(s.RefNo);
    ASSERT_NE(c, nullptr) << s.RefNo;
    SCOPED_TRACE(c->GetNameText());
    auto* classifier = dynamic_cast<TClassifier*>(c);
    auto* priority = dynamic_cast<TPriorityCollection*>(c);
    switch (s.Expected) {
      case K::Any:
        break;
      case K::List:
        EXPECT_EQ(classifier, nullptr) << c->ClassName();
        break;
      case K::Classifier:
        EXPECT_NE(classifier, nullptr) << c->ClassName();
        break;
      case K::FlatClassifier:
        ASSERT_NE(classifier, nullptr) << c->ClassName();
        EXPECT_EQ(classifier->OwnChildMode, 0);
        break;
      case K::Priority:
        ASSERT_NE(priority, nullptr) << c->ClassName();
        EXPECT_EQ(priority->PriorityProperty(), s.PriorityProp);
        EXPECT_EQ(priority->ItemParentFieldName(), s.GroupProp);
        // Both name published properties of the item class.
        EXPECT_NE(priority->GetPriorityPropInfo(), nullptr);
        if (*s.GroupProp) {
          EXPECT_NE(priority->GetParentPropInfoOfOrder(), nullptr);
        }
        break;
    }
    if (s.SecondaryOrders > 0) {
      EXPECT_EQ(c->Indexes().GetSecondaryOrderCount(), s.SecondaryOrders);
    }
    if (s.FirstOrderName) {
      ASSERT_NE(c->Indexes().GetSecondaryOrder(0), nullptr);
      EXPECT_EQ(c->Indexes().GetSecondaryOrder(0)->OrderName, s.FirstOrderName);
    }
    if (s.MaxIdent != 0) {
      EXPECT_EQ(c->GetMaxIdent(), s.MaxIdent);
    }
    if (s.Under != 0) {
      auto* parent = dynamic_cast<TClassifier*>(CollectionByRefNo(s.Under));
      ASSERT_NE(parent, nullptr) << s.Under;
      EXPECT_GE(parent->GetLeafCollections().IndexOf(c), 0) << "under " << parent->GetNameText();
    }
  }
}

// The domain's own factories, which the domain's tests build their
// collections with, make the class the loader makes for the number.
TEST_F(CollectionShapesTest, TheDomainFactoriesMakeTheLoadersClasses) {
  using TFactory = TReferentCollection* (*)(int32_t);
  const TFactory factories[] = {NewCardReaderCollection, NewCurrencyCollection, NewDiscountCollection,
                                NewGuestCollection,      NewPeriodCollection,   NewRestaurantCollection,
                                NewScriptCollection,     NewSmallCollection,    NewTaxCollection};
  int made = 0;
  for (TFactory factory : factories) {
    for (int16_t refNo = 1; refNo < 256; ++refNo) {
      std::unique_ptr<TReferentCollection> own(factory(refNo));
      if (!own) continue;
      ++made;
      TReferentCollection* loaded = CollectionByRefNo(refNo);
      ASSERT_NE(loaded, nullptr) << refNo;
      EXPECT_EQ(own->ClassName(), loaded->ClassName()) << loaded->GetNameText();
      EXPECT_EQ(own->GetItemClass(), loaded->GetItemClass()) << loaded->GetNameText();
    }
  }
  EXPECT_GT(made, 40);
}

// Courses stand in SortNum order once loaded; a moved course takes a place
// between its new neighbours and a new one goes to the end. Selector
// buttons keep one order per page.
TEST_F(CollectionShapesTest, CoursesAndButtonsKeepTheirPriorityOrderFromTheLoad) {
  auto* courses = dynamic_cast<TPriorityCollection*>(CollectionByRefNo(kKursesRefNo));
  ASSERT_NE(courses, nullptr);
  auto course = [&](int32_t ident, int32_t sortNum) {
    auto* k = static_cast<TKurs*>(courses->CreateItem(ident));
    k->FSortNum = sortNum;
    return k;
  };
  TKurs* soup = course(1, 30);
  TKurs* starter = course(2, 10);
  TKurs* dessert = course(3, 50);
  courses->MarkLoaded();
  auto order = [&] {
    std::vector<int32_t> idents;
    for (TReferentItem* k : courses->GetOrder().Items) idents.push_back(k->GetIdent());
    return idents;
  };
  EXPECT_EQ(order(), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(courses->GetNextItem(starter), soup);
  EXPECT_TRUE(courses->IsDefaultItem(starter));

  courses->MoveBeforeItem(dessert, soup, false);
  EXPECT_EQ(order(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_GT(dessert->FSortNum, starter->FSortNum);
  EXPECT_LT(dessert->FSortNum, soup->FSortNum);
  auto* coffee = static_cast<TKurs*>(courses->CreateItem(4));
  EXPECT_EQ(coffee->FSortNum, 40);
  EXPECT_EQ(order(), (std::vector<int32_t>{2, 3, 1, 4}));

  auto* buttons = dynamic_cast<TPriorityCollection*>(CollectionByRefNo(kSelectorDetailsRefNo));
  ASSERT_NE(buttons, nullptr);
  const struct { int32_t Ident, Page, OrderNum; } rows[] = {{1, 7, 20}, {2, 8, 5}, {3, 7, 10}, {4, 8, 1}};
  for (const auto& r : rows) {
    auto* b = static_cast<TSelectorDetail*>(buttons->CreateItem(r.Ident));
    b->FSelector = TLinkToSelector(r.Page);
    b->FOrderNum = r.OrderNum;
  }
  buttons->MarkLoaded();
  auto page = [&](int32_t selector) {
    std::vector<TReferentItem*> items;
    buttons->GetGroupItemsList(selector, items);
    std::vector<int32_t> idents;
    for (TReferentItem* b : items) idents.push_back(b->GetIdent());
    return idents;
  };
  EXPECT_EQ(page(7), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(page(8), (std::vector<int32_t>{4, 2}));
}

}  // namespace
}  // namespace vq::test

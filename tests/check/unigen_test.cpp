#include "check/unigen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "check/ordersessions.h"
#include "checktestkinds.h"
#include "core/data/sortcollection.h"

namespace vq::test {
namespace {

// A check of one session of order 5 whose lines carry the given UNIs.
struct CheckFixture {
  explicit CheckFixture(std::initializer_list<int32_t> unis) {
    session = new TOrderSession;
    session->OrderIdent = 5;
    session->SetUNI(1);
    root.Add(session);
    root.SessionLoaded(&root);
    for (int32_t uni : unis) AddLine(session, uni);
  }
  // A new line of the session that takes a new UNI and stays in the check.
  int32_t NewLineUNI() {
    TTestLine* line = AddLine(session);
    line->AssignNewUNI();
    return line->GetUNI();
  }
  TOrderSessions root;
  TOrderSession* session;
};

TEST(UNIGenerator, PoolsOfAHundredBelowTheCheck) {
  struct Case {
    std::initializer_list<int32_t> existing;
    int calls;  // new UNIs taken, each kept in the check
    int32_t last;
  };
  const Case cases[] = {
      {{}, 1, -100},        {{3, 8}, 1, -100},   {{3, 8}, 100, -1},   {{3, 8}, 101, -200},
      {{7, -350}, 1, -450}, {{-350}, 100, -351}, {{-350}, 101, -550},
  };
  for (const auto& c : cases) {
    CheckFixture check(c.existing);
    int32_t uni = 0;
    for (int i = 0; i < c.calls; ++i) uni = check.NewLineUNI();
    EXPECT_EQ(uni, c.last) << c.calls << " calls";
  }
}

TEST(UNIGenerator, TheScanReachesNestedLists) {
  CheckFixture check({1});
  auto* line = static_cast<TTestLine*>(check.session->GetLines()->Items(0));
  auto* modifier = new TTestLine;
  modifier->SetUNI(-1000);
  line->GetChildren()->AddItem(modifier);
  EXPECT_EQ(check.NewLineUNI(), -1100);
}

TEST(UNIGenerator, OrdersHaveSeparatePools) {
  CheckFixture check({-10});
  auto* second = new TOrderSession;
  second->OrderIdent = 6;
  second->SetUNI(2);
  check.root.Add(second);
  IUNIGenerator& gen = check.root.GetUNIGenerator();
  EXPECT_EQ(gen.NewUNI(TTestLine::StaticClass(), 5), -110);
  EXPECT_EQ(gen.NewUNI(TTestLine::StaticClass(), 6), -110);
  EXPECT_EQ(gen.NewUNI(TTestLine::StaticClass(), 5), -109);
}

TEST(UNIGenerator, ReleasedNumbersReturnOnlyPerClass) {
  CheckFixture check({});
  IUNIGenerator& gen = check.root.GetUNIGenerator();
  EXPECT_FALSE(gen.GetPerClass());
  const TClass dish = TTestLine::StaticClass();
  const TClass modifier = TTestOtherLine::StaticClass();
  EXPECT_EQ(gen.NewUNI(dish, 5), -100);
  gen.ReleaseUNI(dish, 5, -100);  // not per class: dropped
  EXPECT_EQ(gen.NewUNI(dish, 5), -99);

  gen.SetPerClass(true);
  gen.ReleaseUNI(dish, 5, -40);
  gen.ReleaseUNI(dish, 5, 0);  // never kept
  EXPECT_EQ(gen.NewUNI(modifier, 5), -98);
  EXPECT_EQ(gen.NewUNI(dish, 6), -100);  // another order
  EXPECT_EQ(gen.NewUNI(dish, 5), -40);
  EXPECT_EQ(gen.NewUNI(dish, 5), -97);  // the class pool is empty again

  gen.ReleaseUNI(dish, 5, -41);
  gen.SetPerClass(false);  // drops the class pools
  gen.SetPerClass(true);
  EXPECT_EQ(gen.NewUNI(dish, 5), -96);
}

TEST(UNIGenerator, DeletedItemsHandTheirNumberBack) {
  CheckFixture check({});
  check.root.GetUNIGenerator().SetPerClass(true);
  TTestLine* line = AddLine(check.session);
  line->AssignNewUNI();
  EXPECT_EQ(line->GetUNI(), -100);
  check.session->GetLines()->Remove(line);
  EXPECT_EQ(check.NewLineUNI(), -100);
  // A changed UNI hands the old one back first.
  TTestLine* other = AddLine(check.session);
  other->AssignNewUNI();
  EXPECT_EQ(other->GetUNI(), -99);
  other->SetUNI(500);
  EXPECT_EQ(check.NewLineUNI(), -99);
}

TEST(UNIGenerator, APoolLivesWhileReferenced) {
  CheckFixture check({});
  auto& gen = static_cast<TUNIGenerator&>(check.root.GetUNIGenerator());
  gen.SetPerClass(true);
  gen.ReleaseUNI(TTestLine::StaticClass(), 5, -40);
  IPtr<IIntValuesListHolder> held = gen.GetPoolHolder(TTestLine::StaticClass(), 5);
  auto* wrapper = static_cast<TIntValuesListWrapper*>(held.Get());
  EXPECT_EQ(wrapper->RefCount(), 2);  // the generator's and ours
  EXPECT_EQ(held->GetList(), &gen.GetPool(TTestLine::StaticClass(), 5));

  IPtr<IIntValuesListHolder> asked;
  ASSERT_TRUE(Supports(static_cast<TObject*>(wrapper), asked));
  EXPECT_EQ(asked, held);
  EXPECT_EQ(GUIDToString(IIntValuesListHolder::IID), "{EBC5CDA5-D489-4302-92D2-F601E80FE58D}");
  asked.Reset();

  gen.SetPerClass(false);  // the generator lets go of its class pools
  EXPECT_EQ(wrapper->RefCount(), 1);
  EXPECT_EQ(held->GetList()->GetCount(), 1);
  EXPECT_EQ(held->GetList()->GetValue(0, 0), -40);
  EXPECT_EQ(held->GetList()->GetColumns(), 1);
  // A new pool under the same key is a new, empty one.
  EXPECT_NE(gen.GetPoolHolder(TTestLine::StaticClass(), 5), held);
}

TEST(UNIGenerator, PoolStringPacksTheFreeNumbers) {
  TOrderSessions root;
  IUNIGenerator& gen = root.GetUNIGenerator();
  EXPECT_EQ(gen.NewUNI(TTestLine::StaticClass(), 0), -100);
  std::string text;
  gen.GetPoolString(text);
  ASSERT_EQ(text.size(), 99u * 4);
  int32_t first = 0;
  std::memcpy(&first, text.data(), 4);
  EXPECT_EQ(first, -99);
}

}  // namespace
}  // namespace vq::test

#include "core/data/bcollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "rtl/sysutils.h"

namespace vq::test {
namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> Values(const TBCollection& c) {
  std::vector<intptr_t> out;
  for (int32_t i = 0; i < c.GetCount(); ++i) out.push_back(V(c.At(i)));
  return out;
}

// Integers stored as pointers, compared by the base Compare.
class IntCollection : public TBCollection {
 public:
  explicit IntCollection(std::vector<intptr_t> values, int32_t limit = 10, int32_t delta = 10)
      : TBCollection(limit, delta) {
    for (intptr_t v : values) Insert(P(v));
  }
};

TEST(TBCollection, OutOfRangeIndexesAreIgnored) {
  IntCollection c({1, 2, 3});
  EXPECT_EQ(c.At(3), nullptr);
  EXPECT_EQ(c.At(-1), nullptr);
  c.AtInsert(4, P(9));
  c.AtInsert(-1, P(9));
  c.AtPut(3, P(9));
  c.AtDelete(3);
  EXPECT_EQ(Values(c), (std::vector<intptr_t>{1, 2, 3}));
  c.AtInsert(3, P(4));
  c.AtInsert(0, P(0));
  c.AtDelete(2);
  EXPECT_EQ(Values(c), (std::vector<intptr_t>{0, 1, 3, 4}));
}

TEST(TBCollection, GrowthSteps) {
  struct Case {
    int32_t limit, delta, afterGrowth;
  };
  // Linear while the step is large against the capacity, then 20 %.
  for (const Case& k : {Case{4, 1, 5}, Case{10, 1, 12}, Case{0, 1, 1}, Case{128, 384, 512}}) {
    TBCollection c(k.limit, k.delta);
    for (int32_t i = 0; i <= k.limit; ++i) c.Insert(P(i));
    EXPECT_EQ(c.GetLimit(), k.afterGrowth) << k.limit << "/" << k.delta;
  }
  TBCollection c(128, 384);
  std::vector<int32_t> limits;
  for (int32_t i = 0; i < 3537; ++i) {
    c.Insert(P(i));
    if (limits.empty() || limits.back() != c.GetLimit()) limits.push_back(c.GetLimit());
  }
  EXPECT_EQ(limits, (std::vector<int32_t>{128, 512, 896, 1280, 1664, 2048, 2457, 2948, 3537}));
  EXPECT_EQ(TBCollection(5, 0).GetDelta(), 1);
}

TEST(TBCollection, LimitAndCountRules) {
  IntCollection c({1, 2, 3}, 10);
  c.SetLimit(1);
  EXPECT_EQ(c.GetLimit(), 3);
  c.SetLimit(-5);
  EXPECT_EQ(c.GetLimit(), 3);
  c.SetCount(5);
  EXPECT_EQ(c.GetCount(), 5);
  EXPECT_EQ(c.At(4), nullptr);  // new slots are nil
  c.SetCount(-1);
  EXPECT_EQ(c.GetCount(), 0);
}

TEST(TBCollection, SearchIsTheLowerBound) {
  IntCollection c({1, 2, 2, 2, 3});
  struct Case {
    intptr_t key;
    bool found;
    int32_t index;
  };
  for (const Case& k : {Case{2, true, 1}, Case{0, false, 0}, Case{4, false, 5}, Case{1, true, 0}, Case{3, true, 4}}) {
    int32_t index = -7;
    EXPECT_EQ(c.Search(P(k.key), index), k.found) << k.key;
    EXPECT_EQ(index, k.index) << k.key;
  }
  IntCollection empty({});
  int32_t index = -7;
  EXPECT_FALSE(empty.Search(P(1), index));
  EXPECT_EQ(index, 0);
}

TEST(TBCollection, SearchAgreesWithStdLowerBoundOnRandomRuns) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int n = int(rng() % 70);
    std::vector<intptr_t> v(static_cast<size_t>(n));
    for (auto& x : v) x = intptr_t(rng() % 20);
    std::sort(v.begin(), v.end());
    IntCollection c(v);
    for (intptr_t key = -1; key <= 21; ++key) {
      int32_t index;
      const bool found = c.Search(P(key), index);
      const auto lb = std::lower_bound(v.begin(), v.end(), key);
      ASSERT_EQ(index, lb - v.begin()) << "n=" << n << " key=" << key;
      ASSERT_EQ(found, lb != v.end() && *lb == key);
    }
  }
}

TEST(TBCollection, InsertSortedGoesInFrontOfEqualItems) {
  TBCollection c(4, 4);
  void* one = P(1);
  c.InsertSorted(P(3));
  c.InsertSorted(one);
  c.InsertSorted(P(2));
  EXPECT_EQ(c.InsertSorted(P(2)), 1);
  EXPECT_EQ(Values(c), (std::vector<intptr_t>{1, 2, 2, 3}));
  c.Insert(one);
  EXPECT_EQ(c.IndexOf(one), 0);  // the first of two positions
  int32_t index;
  EXPECT_TRUE(c.IndexOfKey(P(3), index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(c.IndexOfKey(P(7), index));
  EXPECT_EQ(index, c.GetCount());
}

TEST(TBCollection, SortAndOverflowingCompare) {
  std::mt19937 rng(3);
  std::vector<intptr_t> v(500);
  for (auto& x : v) x = intptr_t(rng() % 100);
  IntCollection c(v);
  c.Sort();
  std::sort(v.begin(), v.end());
  EXPECT_EQ(Values(c), v);

  IntCollection extremes({INT32_MIN, INT32_MAX});
  EXPECT_THROW(extremes.Sort(), EIntOverflow);
}

TEST(TBCollection, FreeAllGoesOnPastAFailingItem) {
  struct Throwing : TBCollection {
    Throwing() : TBCollection(4, 4) {}
    ~Throwing() override { FreeAll(); }
    std::vector<intptr_t> freed;
    void FreeItem(void* item) override {
      freed.push_back(V(item));
      if (V(item) == 2) throw EListError("boom");
    }
  } c;
  for (intptr_t v : {1, 2, 3}) c.Insert(P(v));
  c.FreeAll();
  EXPECT_EQ(c.freed, (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_EQ(c.GetCount(), 0);

  IntCollection base({1, 2});
  base.FreeAll();
  EXPECT_EQ(base.GetCount(), 0);
}

}  // namespace
}  // namespace vq::test

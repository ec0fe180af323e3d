// The creation table and the load order are typed by hand: their counts and
// their agreement with the domain's number-to-name table catch a lost or
// mistyped row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "refload/reftable.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

TEST(RefCreationTableTest, CountsAndRowsAgreeWithTheNumberTable) {
  EXPECT_EQ(RefCreationTable().size(), 168u);
  EXPECT_EQ(RefCreationCollectionCount(), 163);
  std::set<int16_t> created;
  for (const TRefCreationEntry& e : RefCreationTable()) {
    SCOPED_TRACE(e.TableName);
    // Every row names its number as the domain does.
    EXPECT_EQ(RefCollectionNames()[std::size_t(e.RefNo)], e.TableName);
    if (e.Parent != 0) {
      EXPECT_TRUE(created.count(e.Parent)) << "a parent is created before its leaves";
    }
    if (e.IsLeafOnly()) {
      EXPECT_TRUE(created.count(e.RefNo)) << "an added leaf exists already";
      EXPECT_EQ(e.CollectionClass, nullptr);
      continue;
    }
    EXPECT_TRUE(created.insert(e.RefNo).second) << "created twice";
    ASSERT_NE(e.CollectionClass, nullptr);
    ASSERT_NE(e.ItemClass, nullptr);
    EXPECT_STRNE(e.ItemClass, "");
  }
}

TEST(RefCreationTableTest, SpecialRows) {
  struct Case {
    int16_t RefNo;
    const char* DataName;
    uint8_t Flags;
    TParentIndexKind Index;
  };
  const Case cases[] = {
      {71, "Cashes", 0, piNone},          {176, "SCHEDULEDREPORTRECIPIENT", 0, piNone},
      {230, "", cfSourceMode1, piNone},   {154, "", cfSourceMode1, piNone},
      {43, "", cfEmptyBlobNames, piNone}, {202, "", 0, piDishGroups},
      {203, "", 0, piEmployeeRoles},      {174, "", cfNotInExchange, piNone},
      {199, "", cfNotInExchange, piNone},
  };
  for (const Case& c : cases) {
    const TRefCreationEntry* e = FindRefCreationEntry(c.RefNo);
    ASSERT_NE(e, nullptr) << c.RefNo;
    EXPECT_STREQ(e->DataName, c.DataName) << c.RefNo;
    EXPECT_EQ(e->Flags, c.Flags) << c.RefNo;
    EXPECT_EQ(e->ParentIndex, c.Index) << c.RefNo;
  }
  int exchangeLess = 0;
  for (const TRefCreationEntry& e : RefCreationTable()) exchangeLess += (e.Flags & cfNotInExchange) != 0;
  EXPECT_EQ(exchangeLess, 7);
  // TABLES hangs under three classifiers, MENUITEMS and OLAPREPORTS under two.
  auto parentsOf = [](int16_t refNo) {
    std::vector<int16_t> parents;
    for (const TRefCreationEntry& e : RefCreationTable())
      if (e.RefNo == refNo && e.Parent != 0) parents.push_back(e.Parent);
    return parents;
  };
  EXPECT_EQ(parentsOf(55), (std::vector<int16_t>{54, 56, 59}));
  EXPECT_EQ(parentsOf(10), (std::vector<int16_t>{8, 13}));
  EXPECT_EQ(parentsOf(125), (std::vector<int16_t>{124, 126}));
  EXPECT_EQ(parentsOf(56), (std::vector<int16_t>{137, 59}));
}

TEST(RefLoadOrderTest, CountsAndDevicesTwice) {
  const auto order = RefLoadOrder();
  EXPECT_EQ(order.size(), 109u);
  EXPECT_EQ(std::count_if(order.begin(), order.end(), [](const TRefLoadStep& s) { return s.NotInExchange; }), 5);
  EXPECT_EQ(std::count_if(order.begin(), order.end(), [](const TRefLoadStep& s) { return s.RefNo == 70; }), 2);
  EXPECT_EQ(order.front().RefNo, 102);
  EXPECT_EQ(order.back().RefNo, 129);
  std::set<int16_t> seen;
  for (const TRefLoadStep& s : order)
    if (s.RefNo != 70) {
      EXPECT_TRUE(seen.insert(s.RefNo).second) << s.RefNo;
    }
}

}  // namespace
}  // namespace vq::test

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/list.h"

namespace vq::test {
namespace {

int a, b, c;

TEST(TListTest, AddInsertRemoveKeepOrderAndIndexes) {
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&c), 1);
  EXPECT_EQ(list.Add(nullptr), 2) << "nil is an element like any other";
  list.Insert(1, &b);
  list.Insert(list.Count(), &a);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Items(0), &a);
  EXPECT_EQ(list.Items(1), &b);
  EXPECT_EQ(list.Items(2), &c);
  EXPECT_EQ(list.Items(3), nullptr);
  EXPECT_EQ(list.IndexOf(&a), 0) << "the first of two equal pointers";
  EXPECT_EQ(list.IndexOf(nullptr), 3);

  EXPECT_EQ(list.Remove(&a), 0);
  EXPECT_EQ(list.IndexOf(&a), 3);
  EXPECT_EQ(list.Remove(&a), 3);
  EXPECT_EQ(list.Remove(&a), -1);
  list.Delete(0);
  list.SetItems(1, &b);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0), &c);
  EXPECT_EQ(list.Items(1), &b);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TListTest, IndexesOutsideTheListRaiseListError) {
  TList list;
  list.Add(&a);
  list.Add(&b);
  struct Case {
    const char* what;
    std::function<void()> call;
    int index;
  } cases[] = {
      {"Items below", [&] { list.Items(-1); }, -1},
      {"Items at Count", [&] { list.Items(2); }, 2},
      {"SetItems at Count", [&] { list.SetItems(2, &c); }, 2},
      {"Delete at Count", [&] { list.Delete(2); }, 2},
      {"Delete below", [&] { list.Delete(-1); }, -1},
      {"Insert past Count", [&] { list.Insert(3, &c); }, 3},
      {"Insert below", [&] { list.Insert(-1, &c); }, -1},
  };
  for (const Case& k : cases) {
    try {
      k.call();
      ADD_FAILURE() << k.what << ": no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(k.index) + ")") << k.what;
    }
  }
  EXPECT_EQ(list.Count(), 2) << "a refused call changes nothing";
}

}  // namespace
}  // namespace vq::test

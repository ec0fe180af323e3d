#include "ui/uniquelist.h"

#include <gtest/gtest.h>

#include "rtl/classes.h"
#include "rtl/stringlist.h"

namespace vq {
namespace {

TEST(UniqueList, ARepeatedEntryMovesToTheEnd) {
  int a = 0, b = 0, c = 0;
  TUniqueList list;
  EXPECT_TRUE(list.AllNil());
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  EXPECT_EQ(list.Add(&a), 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0), &b);
  EXPECT_EQ(list.Items(1), &c);
  EXPECT_EQ(list.Items(2), &a);
  EXPECT_FALSE(list.AllNil());
  TUniqueList nils;
  nils.Add(nullptr);
  nils.Add(nullptr);
  EXPECT_EQ(nils.Count(), 1);
  EXPECT_TRUE(nils.AllNil());

  TvqClassesList classes;
  classes.Add(TStringList::StaticClass());
  classes.Add(TPersistent::StaticClass());
  classes.Add(TStringList::StaticClass());
  ASSERT_EQ(classes.Count(), 2);
  EXPECT_EQ(classes.Items(1), TStringList::StaticClass());
}

}  // namespace
}  // namespace vq

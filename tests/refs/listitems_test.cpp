// Clearing a pointer list leaves reference items to their references: the
// core helper knows them only by their interface's IID.
#include "core/text/strlstut.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

using ListItemsTest = RefsFixture;

TEST_F(ListItemsTest, ClearListItemsLeavesReferenceItemsAlive) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* item = c->Add(5);
  TList list;
  list.Add(item);
  list.Add(new TPersistent);
  ClearListItems(&list, true);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(c->FindItem(5), item) << "the reference item is still whole and in its collection";
}

}  // namespace
}  // namespace vq::test

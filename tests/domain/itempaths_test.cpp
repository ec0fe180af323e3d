// Item property paths: values through links, "Ident", "MainParent", sample
// items, checking, typing and listing.
#include <gtest/gtest.h>

#include "domain/meta/reftables.h"
#include "domain/model/itempaths.h"
#include "domain_fixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class ItemPathsTest : public DomainFixture {
 protected:
  ItemPathsTest() {
    AddLinkOfThingsToTargets();
    things_ = NewCollection(30, "THINGS");
    targets_ = NewCollection(31, "TARGETS");
    TTestNamed* thing = things_->Add(1, "Thing", 11, rsActive);
    thing->LinkId = 5;
    targets_->Add(5, "Target five", 55, rsActive);
    targets_->Add(6, "Target six", 66, rsActive);
  }
  TTestNamedCollection* things_ = nullptr;
  TTestNamedCollection* targets_ = nullptr;
};

TEST_F(ItemPathsTest, PathsFollowLinks) {
  struct Case {
    int32_t ident;
    const char* path;
    bool ok;
    const char* text;
  } cases[] = {
      {1, "Name", true, "Thing"},
      {1, "Code", true, "11"},
      {1, "LinkId.Name", true, "Target five"},
      {1, "LinkId.Ident", true, "5"},
      {1, "Ident", true, "1"},
      {1, "NoSuch", false, ""},
      {1, "LinkId", true, "5"},
      {0, "Name", true, ""},
      {99, "Name", true, "Thing"},  // no such item: the collection's sample item
  };
  for (const Case& c : cases) {
    std::string text = "?";
    EXPECT_EQ(GetItemPathValue(30, c.ident, c.path, text), c.ok) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
  }
  EXPECT_EQ(GetLinkedCollectionNum(30, "LinkId"), 31);
  EXPECT_EQ(GetLinkedCollectionNum(30, "Code"), 0);
  std::string path = "A.B.C", head;
  SplitPathHead(path, head);
  EXPECT_EQ(head, "A");
  EXPECT_EQ(path, "B.C");
}

TEST_F(ItemPathsTest, CheckingTypingAndListing) {
  EXPECT_TRUE(IsValidItemPath(30, "LinkId.Name"));
  EXPECT_TRUE(IsValidItemPath(30, "Ident"));
  EXPECT_FALSE(IsValidItemPath(30, "LinkId.Nothing"));
  EXPECT_FALSE(IsValidItemPath(30, "Code.Name")) << "Code links nowhere";
  ASSERT_NE(GetItemPathType(30, "LinkId.Name"), nullptr);
  EXPECT_EQ(GetItemPathType(30, "LinkId.Name")->Name, "dynstr040");
  EXPECT_EQ(GetItemPathType(30, "Bogus"), nullptr);
  TStringList list;
  EnumItemPaths(30, list, "Thing");
  EXPECT_GE(list.IndexOf("Thing.Name"), 0);
  EXPECT_GE(list.IndexOf("Thing.LinkId"), 0);
  TTestNamed* thing = things_->Find<TTestNamed>(1);
  EXPECT_EQ(PropValueTextByName(thing, "Status"), "3");
  EXPECT_EQ(PropValueTextByName(thing, "Nothing"), "");
}

}  // namespace
}  // namespace vq::test

// Item finders and the round-robin number search of classification groups.
#include <gtest/gtest.h>

#include <set>

#include "core/system/errors.h"
#include "domain/model/finders.h"
#include "domain/settings/parameters.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class FindersTest : public DomainFixture {
 protected:
  FindersTest() {
    things_ = NewCollection(78, "PARAMETERS_STANDIN");
    things_->Add(1, "Inactive five", 5, rsInactive);
    things_->Add(2, "Active five", 5, rsActive);
    things_->Add(3, "Lone", 6, rsInactive);
    things_->FindWait<TTestNamed>(3, true)->LinkId = 9;
  }
  TTestNamedCollection* things_ = nullptr;
};

TEST_F(FindersTest, CodesPreferActiveItems) {
  EXPECT_EQ(FindItemByCodeInColl(78, 5, false)->GetIdent(), 2);
  EXPECT_EQ(FindItemByCodeInColl(78, 6, false)->GetIdent(), 3);
  EXPECT_EQ(FindItemByCodeInColl(78, 6, true), nullptr);
  EXPECT_EQ(FindItemByCodeInColl(78, 0, false), nullptr);
  EXPECT_EQ(FindItemByCodeInColl(77, 5, false), nullptr);
  // By the collection's name, which must name a collection.
  EXPECT_EQ(FindItemByCodeInNamedColl("PARAMETERS_STANDIN", 5, true)->GetIdent(), 2);
  EXPECT_EQ(FindItemByCodeInNamedColl("parameters_standin", 6, false)->GetIdent(), 3);
  EXPECT_EQ(FindItemByCodeInNamedColl("PARAMETERS_STANDIN", 6, true), nullptr);
  EXPECT_THROW(FindItemByCodeInNamedColl("NO_SUCH_COLLECTION", 5, false), ProcessErrorException);
}

TEST_F(FindersTest, StringPropertiesWithTheNumberModuloThousand) {
  EXPECT_EQ(FindItemByStrPropAny(1078, "Name", "lone", 0)->GetIdent(), 3);
  EXPECT_EQ(FindItemByStrPropAny(1078, "Name", "lone", fsCaseSensitive), nullptr);
  EXPECT_EQ(FindItemByStrPropAny(78, "Name", "Lone", fsActiveOnly), nullptr);
  EXPECT_EQ(FindItemByStrProp(78, "Name", "Lone", 3, 0), nullptr);
  EXPECT_THROW(FindItemByStrPropAny(78, "NoSuch", "x", 0), EAssertionFailed);
  things_->MarkUnloaded();
  EXPECT_EQ(FindItemByStrPropAny(78, "Name", "Lone", 0), nullptr);
}

TEST_F(FindersTest, OrdinalPropertiesAndNames) {
  EXPECT_EQ(TItemFinder::FindByOrdProp(78, "LinkId", false, 9)->GetIdent(), 3);
  EXPECT_EQ(TItemFinder::FindByOrdProp(78, "LinkId", true, 9), nullptr);
  EXPECT_EQ(TItemFinder::FindByOrdPropExcept(78, "Code", 2, false, 5)->GetIdent(), 1);
  EXPECT_THROW(TItemFinder::FindByOrdProp(78, "Nothing", false, 0), EAssertionFailed);
  EXPECT_EQ(FindItemByName(78, "ACTIVE FIVE", false)->GetIdent(), 2);
  EXPECT_EQ(FindItemByGUID(-1, ""), nullptr);
}

TEST(NextNumInGroupTest, RoundRobinAndWrap) {
  std::set<int32_t> taken = {1, 2, 4};
  auto isTaken = [&](int32_t n) { return taken.count(n) == 1; };
  int32_t first = NextNumInGroup(2, isTaken);
  EXPECT_EQ(first, 3);
  taken.insert(first);
  EXPECT_EQ(NextNumInGroup(first, isTaken), 5);
  taken.erase(1);
  EXPECT_EQ(NextNumInGroup(255, isTaken), 1);  // wraps through 0
  EXPECT_EQ(NextNumInGroup(0, [](int32_t) { return true; }), -1);
  EXPECT_THROW(NextNumInGroup(256, isTaken), ERangeError);
}

}  // namespace
}  // namespace vq::test

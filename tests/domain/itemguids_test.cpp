#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "domain_fixture.h"
#include "refs/items/referent.h"
#include "refs/items/storedscope.h"
#include "rtl/object.h"

namespace vq::test {
namespace {

using ItemGUIDTest = DomainFixture;

// An item of the class as its virtual constructor makes it with an ident.
std::string GUIDOfNewItem(const char* className) {
  TClass cls = FindClass(className);
  std::unique_ptr<TObject> made = cls->Create();
  auto* item = ObjectAs<TReferentItem>(made.get());
  if (item == nullptr) return "not a reference item";
  item->Create(7);
  return item->GetGUIDString();
}

TEST_F(ItemGUIDTest, NewItemsGetABracedGUIDExceptDetailsLinksPricesAndStatistics) {
  const std::regex braced("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  for (const char* cls : {"TEmployee", "TRole", "TVQ7MenuItem", "TModiScheme", "TCurrency", "TDiscount"}) {
    const std::string guid = GUIDOfNewItem(cls);
    EXPECT_TRUE(std::regex_match(guid, braced)) << cls << ": " << guid;
  }
  // Descendants of a listed class are left out with it (a combo detail, a menu price).
  for (const char* cls : {"TDiscountDetail", "TModiSchemeDetailCombo", "TRefLink", "TPrice", "TGlobalShiftStat"})
    EXPECT_EQ(GUIDOfNewItem(cls), "") << cls;
  EXPECT_NE(GUIDOfNewItem("TEmployee"), GUIDOfNewItem("TEmployee"));
}

TEST_F(ItemGUIDTest, ItemsMadeForAReaderStartWithoutGUID) {
  {
    TStoredItemScope stored;
    EXPECT_EQ(GUIDOfNewItem("TEmployee"), "");
    { TStoredItemScope nested; }
    EXPECT_EQ(GUIDOfNewItem("TVQ7MenuItem"), "") << "an inner scope's end keeps the outer one";
  }
  EXPECT_EQ(GUIDOfNewItem("TEmployee").size(), 38u);
}

}  // namespace
}  // namespace vq::test

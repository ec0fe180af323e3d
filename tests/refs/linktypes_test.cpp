// Every link type is a distinct signed 32-bit integer type with a record of
// its own name, so nothing chosen by type for one link type applies to
// another or to a plain integer.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "refs/items/linktypes.h"

namespace vq {
namespace {

TEST(LinkTypes, EachHasItsOwnSignedFullRangeIntegerRecord) {
  std::span<const TTypeInfo* const> records = LinkTypeInfos();
  EXPECT_EQ(records.size(), 113u);
  std::set<const TTypeInfo*> addresses;
  std::set<std::string> names;
  for (const TTypeInfo* t : records) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name.rfind("TLinkTo", 0), 0u) << t->Name;
    EXPECT_EQ(t->Kind, tkInteger) << t->Name;
    EXPECT_EQ(t->OrdType, otSLong) << t->Name;
    EXPECT_EQ(t->MinValue, INT32_MIN) << t->Name;
    EXPECT_EQ(t->MaxValue, INT32_MAX) << t->Name;
    EXPECT_NE(t, TypeInfoOf<int32_t>()) << t->Name;
    addresses.insert(t);
    names.insert(t->Name);
  }
  EXPECT_EQ(addresses.size(), records.size()) << "every record is its own";
  EXPECT_EQ(names.size(), records.size()) << "every name is its own";
  EXPECT_EQ(VQ_TYPEINFO(TLinkToEmployee)->Name, "TLinkToEmployee");
  EXPECT_NE(VQ_TYPEINFO(TLinkToEmployee), VQ_TYPEINFO(TLinkToStation));
  EXPECT_EQ(VQ_TYPEINFO(TLinkToEmployee), VQ_TYPEINFO(TLinkToEmployee)) << "one record per type";
}

}  // namespace
}  // namespace vq

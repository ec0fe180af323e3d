#include "rtl/varrec.h"

#include <gtest/gtest.h>

#include "rtl/variant.h"

namespace vq::test {
namespace {

TEST(TVarRec, LiteralsPickTheirKinds) {
  int64_t big = 1;
  size_t count = 3;
  const std::string owned = "s";
  struct Case {
    TVarRec value;
    uint8_t kind;
  } cases[] = {
      {5, vtInteger},
      {5LL, vtInt64},
      {big, vtInt64},
      {count, vtInt64},
      {5u, vtInt64},
      {true, vtBoolean},
      {'c', vtChar},
      {2.5, vtExtended},
      {2.5L, vtExtended},
      {"lit", vtAnsiString},
      {owned, vtAnsiString},
      {std::string_view("v"), vtAnsiString},
      {u'w', vtWideChar},
      {std::u16string(u"w"), vtWideString},
      {u"pw", vtPWideChar},
      {nullptr, vtPointer},
      {Currency{12500}, vtCurrency},
      {Variant(1), vtVariant},
      {static_cast<TObject*>(nullptr), vtObject},
      {TVarRec::ShortString("s"), vtString},
      {TVarRec::PChar("p"), vtPChar},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.VType, c.kind);
}

TEST(TVarRec, OwnsItsPayloadBeyondTheCallersTemporaries) {
  TArrayOfConst list;
  {
    std::string temp = "temporary text";
    list.emplace_back(temp);
    list.emplace_back(Variant(std::string("in variant")));
    temp.assign("overwritten");
  }
  TArrayOfConst copy = list;
  list.clear();
  EXPECT_EQ(copy[0].VString(), "temporary text");
  EXPECT_EQ(copy[1].VVariant().AsString(), "in variant");
}

TEST(TVarRec, ReadingTheWrongKindRaises) {
  TVarRec v(7);
  EXPECT_EQ(v.VInteger(), 7);
  EXPECT_THROW(v.VInt64(), EInvalidCast);
  EXPECT_THROW(v.VString(), EInvalidCast);
  EXPECT_THROW(TVarRec(1ULL << 63), ERangeError);
  EXPECT_THROW(TVarRec::ShortString(std::string(256, 'x')), ERangeError);
}

TEST(WideText, RoundTripsThroughUtf8) {
  const std::u16string wide = u"Zoë \u20AC \U0001F600";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
  EXPECT_EQ(WideToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD\uFFFD");
}

}  // namespace
}  // namespace vq::test

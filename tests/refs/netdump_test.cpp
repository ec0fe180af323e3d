#include "refs/streams/netdump.h"

#include <gtest/gtest.h>

#include "refs/streams/netformat.h"
#include "support/netbytes.h"

namespace vq::test {
namespace {

TEST(NetDump, ShowsTheWorkedExamplesClassNamesAndTaggedValues) {
  const std::string text = NetStreamToText(kFooBytes.data(), kFooBytes.size()) +
                           NetStreamToText(kBarBytes.data(), kBarBytes.size()) +
                           NetStreamToText(kNilBytes.data(), kNilBytes.size());
  EXPECT_EQ(text,
            "object TFoo\n"
            "  Code = Int8 5\n"
            "  Name = String 'ab'\n"
            "(27 bytes: structure 17, data 6)\n"
            "object TBar\n"
            "  own\n"
            "  item 300\n"
            "    Code = Int8 5\n"
            "End\n"
            "(26 bytes: structure 14, data 8)\n"
            "nil\n");
}

TEST(NetDump, MalformedInputRaisesAStreamError) {
  const std::string cases[] = {
      kFooBytes.substr(0, 26),                                        // data cut short
      std::string("\x40\x00\x00\x00\x04TFoo", 9),                     // StrucSize beyond the end
      std::string("\x03\x00\x00\x00\x00\x01\x02", 7),                 // list end where the class name belongs
      std::string("\x06\x00\x00\x00\x01X\x01Y\x00\x02\x02\x01", 12),  // list end of level 2 at level 1
  };
  for (const std::string& c : cases) EXPECT_THROW(NetStreamToText(c.data(), c.size()), ENetStreamError);
}

}  // namespace
}  // namespace vq::test

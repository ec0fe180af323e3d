// The byte swap of script texts.
#include <gtest/gtest.h>

#include "script/scripttexts.h"

namespace vq::test {
namespace {

using namespace vq::script;

TEST(ScriptTexts, SwapBytes32) {
  static_assert(SwapBytes32(0x11223344u) == 0x44332211u);
  EXPECT_EQ(SwapBytes32(0xFF000001u), 0x010000FFu);
}

}  // namespace
}  // namespace vq::test

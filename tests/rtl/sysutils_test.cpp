#include "rtl/sysutils.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

VQ_DECLARE_EXCEPTION(ETestError, Exception);

TEST(Exception, CarriesMessageAndClassNameThroughBaseReference) {
  try {
    throw ETestError("bad thing");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "bad thing");
    EXPECT_STREQ(e.what(), "bad thing");
    EXPECT_STREQ(e.ClassName(), "ETestError");
  }
}

}  // namespace
}  // namespace vq

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(EOSErrorTest, MessageCarriesCodeAndSystemText) {
  try {
    RaiseLastOSError(ENOENT);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_EQ(e.Message(), "System Error.  Code: " + std::to_string(ENOENT) + ".\n" + std::strerror(ENOENT));
    EXPECT_STREQ(e.ClassName(), "EOSError");
  }
  try {
    RaiseLastOSError(0);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 0);
    EXPECT_EQ(e.Message(), "A call to an OS function failed") << "no code: no system text to show";
  }
  errno = EACCES;
  EXPECT_THROW(
      {
        try {
          RaiseLastOSError();
        } catch (const EOSError& e) {
          EXPECT_EQ(e.ErrorCode, EACCES) << "without a code the last error is errno";
          throw;
        }
      },
      EOSError);
}

}  // namespace
}  // namespace vq::test

// The card readers' mask test the server checks employees' card codes with.
#include <gtest/gtest.h>

#include "refserv/refservaccounts.h"

namespace vq {
namespace {

TEST(CardMask, ComparesLiteralsTakesFieldsAndChecksNumberFields) {
  struct Case {
    const char* mask;
    const char* input;
    bool accepted;
  } cases[] = {
      {"", "anything", true},
      {"*", "", true},
      {"*AB", "xyz", true},
      {"iiii", "1234", true},
      {"iiii", "12345", false},  // without "*" the length is the mask's
      {"iiii", "123", false},
      {"iiii", "12A4", false},  // i..n fields are whole numbers
      {"aaaa", "12A4", true},   // a..f fields take any character
      {"AAiiii*ccc", "AA1234", true},
      {"AAiiii*ccc", "AA1234whatever", true},
      {"AAiiii*ccc", "AB1234", false},
      {"AAiiii*ccc", "AA12", false},
      {"9?-i", "9x-7", true},
      {"9?-i", "8x-7", false},
      {"ii.i", "12.3", false},  // "." is no mask character
      {"rrii", "0112", false},  // no user restaurant to compare with
      {"ijij", "1a2b", false},  // i and j each gather their own positions
      {"ijij", "1020", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CardMaskAccepts(c.mask, c.input), c.accepted) << c.mask << " / " << c.input;
}

}  // namespace
}  // namespace vq

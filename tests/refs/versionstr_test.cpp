// Version texts compared as stations of different program versions compare
// them, and the registry of connected stations with their versions.
#include <gtest/gtest.h>

#include "refs/server/regconnections.h"
#include "refs/sync/versionstr.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(VersionStr, ComparisonTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"7.06.03.000", "7.6.3.0", 0},  // leading zeros do not count
      {"7.4.21.145", "7.6.3.0", -1},
      {"7.6.10", "7.6.9", 1},
      {"1.0", "1", 1},
      {"2a", "2b", -1},
      {"2b", "2", 1},
      {"", "", 0},
      {"", "0", -1},
      {"1", "", 1},
      {"1 .2", "1.2", 0},   // a space before a point does not count
      {"1. 2", "1.2", -1},  // in the last component it does: " 2" has no leading number
      {"x.1", "0.1", 1},    // no digits: number 0, then the rest "x" against ""
      {"7.6.3.0", "7.06.03.000", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareVersionStr(c.a, c.b)), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(Sign(CompareVersionStr(c.b, c.a)), -c.expected) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(VersionStr, ComponentBeyond32BitsRaises) {
  EXPECT_THROW(CompareVersionStr("7.99999999999", "7.1"), EIntOverflow);
  EXPECT_EQ(CompareVersionStr("7.2147483647", "7.2147483646"), 1);
}

TEST(VersionStr, MinimalVersion) {
  std::string v;
  minimalVersion({"7.6.3.0", "7.4.21.145", "7.06.10", "7.04.021.145"}, v);
  EXPECT_EQ(v, "7.4.21.145");  // the first of the equal lowest ones
  EXPECT_THROW(minimalVersion({}, v), EAssertionFailed);
}

TEST(VersionStr, BuildInformationIsEmpty) {
  std::string text = "x";
  GetBuildVersionText(text);
  EXPECT_EQ(text, "");
  InitBuildInformation();
  EXPECT_FALSE(LimitedRelease);
}

class RegisteredConnects : public ::testing::Test {
 protected:
  void TearDown() override { FreeRegisteredConnects(); }
};

TEST_F(RegisteredConnects, EmptyRegistryGivesEmptyTexts) {
  std::vector<std::string> versions;
  EXPECT_TRUE(GetRegisteredConnects().CollectClientVersions(versions));
  EXPECT_TRUE(versions.empty());
  EXPECT_EQ(GetRegisteredConnects().ConnectionVersionOf("CASH1"), "");
  EXPECT_THROW(GetRegisteredConnects().At(0), ERangeError);
}

TEST_F(RegisteredConnects, LookupWithoutCaseAndVersionsOfEventKinds) {
  TRegisteredConnects& r = GetRegisteredConnects();
  int changes = 0;
  r.OnChange = [&](TRegisteredConnects& sender) {
    EXPECT_EQ(&sender, &r);
    ++changes;
  };
  for (int kind = 1; kind <= 6; ++kind) r.Add({"Station" + std::to_string(kind), "7.6." + std::to_string(kind), kind});
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(r.ConnectionVersionOf("STATION3"), "7.6.3");
  ASSERT_NE(r.FindByName("station5"), nullptr);
  EXPECT_EQ(r.FindByName("station5")->Kind, 5);
  std::vector<std::string> versions{"kept"};
  r.CollectClientVersions(versions);
  EXPECT_EQ(versions, (std::vector<std::string>{"kept", "7.6.1", "7.6.2", "7.6.5"}));
  r.Delete(0);
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(r.At(0).Name, "Station2");
}

}  // namespace
}  // namespace vq::test

// The synchronisation sub-menus of the main menu: a cash server's flag
// switched from its own entry, its paired flag following, and a flag
// switched for a scope after the user's answer, for the usable cash servers
// of the scope only, each read back from the server.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

constexpr const char* kRestaurants = "menu Service/Synchronization/Restaurants/";
// The demo's cash servers: Riverside's, Hilltop's, Riverside's inactive
// spare and Riverside's reserve server.
constexpr int kRiverside = 1, kHilltop = 2, kSpare = 3, kReserve = 9;
// The flags as bits: automatic updates 1, references 2, modules database 4,
// closed shifts data 8, online sales data 16; the demo's cash servers have
// all five.
constexpr const char* kAll = "OK 31";

class SyncMenuScenario : public Scenario {
 protected:
  std::string Flags(int group) { return ServerValue("CASHGROUPS", group, "SyncStatesFlags"); }
};

TEST_F(SyncMenuScenario, AFlagSwitchedForACashServerAndForAScope) {
  for (int group : {kRiverside, kHilltop, kSpare, kReserve}) ASSERT_EQ(Flags(group), kAll) << group;
  // One cash server: switched at once, the paired flag with it.
  ASSERT_TRUE(A().Do({std::string(kRestaurants) +
                      "Restaurant \"Riverside Bistro\"/Cash server \"Riverside cash server\"/Modules database/Deny"}));
  EXPECT_EQ(Flags(kRiverside), "OK 26");
  EXPECT_EQ(Flags(kHilltop), kAll);

  // A whole scope: the user is asked first, "No" sends nothing.
  const std::string deny = std::string(kRestaurants) + "All restaurants/Online sales data/Deny";
  EXPECT_EQ(A().Ask(deny),
            "OK dialog Confirm: Deny \"Online sales data\" for Restaurants - All restaurants (Restaurants: 4, Cash "
            "servers: 3)?");
  ASSERT_TRUE(A().Do({"button No", "frame"}));
  EXPECT_EQ(Flags(kHilltop), kAll);
  ASSERT_TRUE(StartsWith(A().Ask(deny), "OK dialog Confirm"));
  ASSERT_TRUE(A().Do({"button Yes", "frame"}));
  EXPECT_EQ(Flags(kRiverside), "OK 2");
  EXPECT_EQ(Flags(kHilltop), "OK 7");
  EXPECT_EQ(Flags(kReserve), "OK 7");
  EXPECT_EQ(Flags(kSpare), kAll) << "an inactive cash server is left as it is";

  // Allowed again for one restaurant's cash servers.
  const std::string allow =
      std::string(kRestaurants) + "Restaurant \"Hilltop Grill\"/All cash servers/Closed shifts data/Allow";
  const std::string question = A().Ask(allow);
  EXPECT_TRUE(StartsWith(question, "OK dialog Confirm: Allow \"Closed shifts data\" for Restaurant \"Hilltop Grill\""))
      << question;
  ASSERT_TRUE(A().Do({"button Yes", "frame"}));
  EXPECT_EQ(Flags(kHilltop), kAll);
  EXPECT_EQ(Flags(kRiverside), "OK 2");
}

}  // namespace
}  // namespace vq::test

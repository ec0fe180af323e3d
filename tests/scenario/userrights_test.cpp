// A manager's rights changed by another manager reach its menu at once: the
// administrator makes a waiter, logged in on a manager station of her own, a
// manager of the restaurant, and her main menu offers what the new role
// allows, without a new login.
#include <chrono>
#include <string>
#include <thread>

#include "scenario.h"

namespace vq::test {
namespace {

class UserRightsScenario : public Scenario {};

// The menu's enabled entries once they hold (or stop holding) entry, or after 60 s.
std::string MenusUntil(TScenarioManager& manager, const std::string& entry, bool held) {
  std::string menus;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    menus = manager.Ask("menus");
    if (Contains(menus, entry) == held) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
  return menus;
}

TEST_F(UserRightsScenario, AnotherManagerGivesAWaiterMoreRightsAndHerMenuFollows) {
  ASSERT_TRUE(A().Do(
      {"menu Personnel/Employees", "tree Riverside Bistro/Waiters 1", "until 10 rows => Anna|Clara", "row Anna"}));
  const std::string account = A().Ask("edit Login info");
  ASSERT_TRUE(StartsWith(account, "OK dialog Change account info for employee 'Anna'")) << account;
  ASSERT_TRUE(A().Do({"type Enter=Anna-pass7", "type Confirm=Anna-pass7", "button OK", "until 5 window => Employees"}));

  TScenarioManager anna(home_, true, {});
  ASSERT_TRUE(anna.Ready()) << anna.Output();
  ASSERT_TRUE(anna.Login("Anna", "Anna-pass7"));
  const std::string before = anna.Ask("menus");
  ASSERT_TRUE(StartsWith(before, "OK ")) << before;
  EXPECT_FALSE(Contains(before, "Personnel/Employees")) << "a waiter does not edit the staff: " << before;

  // The administrator makes her a manager of the restaurant (the row offers
  // the roles by code and name).
  const std::string code = ServerValue("ROLES", 13, "Code");
  ASSERT_TRUE(StartsWith(code, "OK ")) << code;
  const std::string managers = code.substr(3) + " Managers 1";
  ASSERT_TRUE(A().Do({"set Riverside Bistro=" + managers, "save", "until 5 inspect Riverside Bistro => " + managers}));
  const std::string after = MenusUntil(anna, "Personnel/Employees", true);
  EXPECT_TRUE(Contains(after, "Personnel/Employees")) << "her menu did not follow: " << after;
}

}  // namespace
}  // namespace vq::test

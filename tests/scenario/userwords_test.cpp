// What a manager reads in the demo chain: the menu bar ends with the
// program's own menus, a new employee's account asks whether to save the
// employee first (a question, not an error), and a table's places row reads
// as the message that asks for them. The login before it shows no settings
// findings: the scenario's login takes no dialog.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace vq::test {
namespace {

class UserWordsScenario : public Scenario {};

// The top-level menus of a "menus all" answer in their order.
std::vector<std::string> TopMenus(const std::string& answer) {
  std::vector<std::string> menus;
  std::istringstream in(answer.substr(answer.rfind("OK ", 0) == 0 ? 3 : 0));
  for (std::string path; std::getline(in, path, '|');) {
    const std::string top = path.substr(0, path.find('/'));
    if (menus.empty() || menus.back() != top) menus.push_back(top);
  }
  return menus;
}

TEST_F(UserWordsScenario, MenusQuestionsAndCaptionsReadAsTheUsersWords) {
  {
    SCOPED_TRACE("the menu bar");
    const std::string all = A().Ask("menus all");
    ASSERT_TRUE(StartsWith(all, "OK ")) << all;
    const std::vector<std::string> menus = TopMenus(all);
    ASSERT_GE(menus.size(), 4u) << all;
    EXPECT_EQ(std::vector<std::string>(menus.end() - 3, menus.end()),
              (std::vector<std::string>{"Dev", "Window", "Help"}))
        << all;
    EXPECT_EQ(std::count(menus.begin(), menus.end(), "Help"), 1) << "the reference books' help joins the program's";
  }
  {
    SCOPED_TRACE("a new employee's account");
    ASSERT_TRUE(A().Do({"menu Personnel/Employees", "tree Riverside Bistro/Waiters 1", "until 10 rows => Anna|Clara",
                        "action New Employee", "set Name=Edna"}));
    const std::string asked = A().Ask("edit Login info");
    ASSERT_TRUE(StartsWith(asked, "OK dialog ")) << asked;
    EXPECT_EQ(asked.find("Error"), std::string::npos) << asked;
    EXPECT_NE(asked.find(": You should save new item(s) before editing this property."), std::string::npos) << asked;
    EXPECT_NE(asked.find("Save and continue?"), std::string::npos) << asked;
    EXPECT_EQ(A().Ask("buttons"), "OK Yes|No");
    // No leaves the employee unsaved and the account unopened.
    ASSERT_TRUE(A().Do({"button No", "until 5 window => Employees"}));
    EXPECT_EQ(A().Ask("inspect Name"), "OK Edna");
    ASSERT_TRUE(A().Do({"action Undo"}));
  }
  {
    SCOPED_TRACE("a table's places");
    ASSERT_TRUE(A().Do({"menu Options/Tables and Plans/Hall Plans and Tables", "tree Riverside Bistro/Terrace 1"}));
    const std::string rows = A().Ask("rows");
    ASSERT_TRUE(StartsWith(rows, "OK ") && rows.size() > 3) << rows;
    ASSERT_TRUE(A().Do({"row " + rows.substr(3, rows.find('|') - 3)}));
    const std::string places = A().Ask("inspect Maximal places");
    EXPECT_TRUE(StartsWith(places, "OK ")) << places << "\n" << A().Ask("props");
  }
}

}  // namespace
}  // namespace vq::test

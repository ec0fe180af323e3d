// Two managers on one server, end to end: A renames a dish twice and changes
// a role's privileges, B's history viewer shows both changes with the set
// change broken down into its elements; A gives an employee a card code and
// a password in the account dialog, and that employee logs in on a test
// station with them, where a commit giving a role a privilege the employee
// lacks is refused.
#include <gtest/gtest.h>

#include "editmanagers.h"

extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class HistoryManagers : public EditManagers {
 protected:
  HistoryManagers() : EditManagers("vqe2ehist") {}

  // A test station of the program tools/teststation, logged in as that user.
  std::unique_ptr<TStationProcess> TestStation(const std::string& name, const std::string& login) {
    Write(name + ".ini", "[Network]\nStationName=" + name +
                             "\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ + "\n");
    auto station = std::make_unique<TStationProcess>(VQ7TESTSTATION_PATH, folder_.File(name + ".ini"));
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    const std::string answer = station->Ask("login " + login);
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << login << ": " << answer;
    return station;
  }

  static void ExpectAnswers(TStationProcess& station,
                            std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [command, expected] : cases) {
      const std::string answer = station.Ask(command);
      EXPECT_EQ(answer.substr(0, expected.size()), expected) << command << ": " << answer;
    }
  }
};

TEST_F(HistoryManagers, BSeesTheChangesOfAAndAnAccountSetByALogsIn) {
  auto a = Manager("A");
  auto b = Manager("B");
  // The demo's dish 281 and the waiters' role 12, which holds privilege 240
  // alone; Edit roles takes along Edit employees, which it needs.
  ExpectAnswers(*a, {
                        {"open 10", "OK"},
                        {"select 281", "OK"},
                        {"type Name Soup of the day", "OK"},
                        {"save", "OK"},
                        {"type Name Soup of the night", "OK"},
                        {"save", "OK"},
                        {"open 61", "OK"},
                        {"select 12", "OK"},
                        {"type Privileges [Edit roles]", "OK"},
                        {"save", "OK"},
                    });
  // B reads the server's history, not its own edits.
  ExpectAnswers(*b, {{"open 10", "OK"}, {"select 281", "OK"}});
  EXPECT_EQ(b->Ask("history"),
            "OK 2 |Updated by Admin Name=Espresso (small)>Soup of the day"
            " |Updated by Admin Name=Soup of the day>Soup of the night");
  ExpectAnswers(*b, {{"open 61", "OK"}, {"select 12", "OK"}});
  EXPECT_EQ(b->Ask("history"),
            "OK 1 |Updated by Admin Privileges: basic=240>1, 3"
            " Privileges: basic: more info=Added>(1) Edit employees"
            " Privileges: basic: more info=Added>(3) Edit roles"
            " Privileges: basic: more info=Removed>(240) View references");
  // A dish nobody changed has none.
  ExpectAnswers(*b, {{"open 10", "OK"}, {"select 282", "OK"}, {"history", "OK 0"}});

  ExpectAnswers(*a, {{"form TfmEmployees", "OK"}, {"select 101", "OK"}, {"account 1234 ben-e2e-pass", "OK"}});
  auto admin = TestStation("T1", "Admin " + password_);
  EXPECT_EQ(admin->Ask("call RefGetEmployeeCardCode 101"), "OK 1234");
  auto ben = TestStation("T2", "Ben ben-e2e-pass");
  ExpectAnswers(*ben, {{"load ROLES", "OK "}, {"bits ROLES 12 Privileges 4,240", "ERR 610 "}});
}

}  // namespace
}  // namespace vq::test

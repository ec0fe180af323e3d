// An employee added under a role, given a password in its Login info row,
// logs in: the tool bar's New Employee makes the employee under the role the
// tree shows (it once opened a role chooser whose OK never enabled), and the
// role link reaches the server with the employee.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class EmployeeScenario : public Scenario {};

TEST_F(EmployeeScenario, AnEmployeeMadeUnderARoleWithAPasswordLogsInAsThatEmployee) {
  ASSERT_TRUE(A().Do({"menu Personnel/Employees", "tree Riverside Bistro/Waiters 1", "until 10 rows => Anna|Clara",
                      "action New Employee", "set Name=Dora", "set Status=Active", "save",
                      "until 5 rows => Anna|Clara|Dora", "until 5 inspect Riverside Bistro => 2 Waiters 1"}));
  const std::string account = A().Ask("edit Login info");
  ASSERT_EQ(account.rfind("OK dialog Change account info for employee 'Dora'", 0), 0u) << account;
  ASSERT_TRUE(A().Do({"type Enter=Dora-pass7", "type Confirm=Dora-pass7", "button OK", "until 5 window => Employees"}));

  // Another manager logs in as the employee: the server knows the name and the password.
  {
    TScenarioManager dora(home_, true, {});
    ASSERT_TRUE(dora.Ready()) << dora.Output();
    EXPECT_TRUE(dora.Login("Dora", "Dora-pass7"));
  }

  // A new session lists the employee under the role, as the server links them.
  Restart();
  EXPECT_TRUE(A().Do({"menu Personnel/Employees", "tree Riverside Bistro/Waiters 1", "until 10 rows => Anna|Clara|Dora",
                      "row Dora", "until 5 inspect Riverside Bistro => 2 Waiters 1"}));
}

}  // namespace
}  // namespace vq::test

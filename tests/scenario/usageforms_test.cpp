// The parameters' usage list as a manager meets it: its parent-group
// chooser offers the parameters that take exceptions; under one of them the
// tree holds its exceptions (by their values), and a condition added for an
// exception with the tree's "Add in Usage List" reaches the server.
#include <sstream>
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class UsageFormScenario : public Scenario {};

// The number of items the server holds in a collection ("load": OK <version> <items>).
int ServerCount(const std::string& answer) {
  std::istringstream words(answer);
  std::string ok, version;
  int items = -1;
  words >> ok >> version >> items;
  return ok == "OK" ? items : -1;
}

TEST_F(UsageFormScenario, AConditionOfAParameterExceptionIsAddedUnderItsParameter) {
  const int before = ServerCount(ServerAnswer({"load FILTERS"}));
  ASSERT_GE(before, 0);
  ASSERT_TRUE(A().Do({"menu Options/Parameters Usage", "until 10 window => Usage of Parameter Exceptions",
                      "type Select a parent group of Usage Parameters=Print bill before payment", "tree False",
                      "action Add in Usage List", "save"}));
  EXPECT_EQ(ServerCount(ServerAnswer({"load FILTERS"})), before + 1);
}

}  // namespace
}  // namespace vq::test

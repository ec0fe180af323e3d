// A dish made with "New Dish" in the menu editor: its fiscal group picked
// from its row by name, it is activated and saved, and another manager, which
// loads it from the server, sees it active in that group.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class NewDishScenario : public Scenario {};

TEST_F(NewDishScenario, ANewDishTakesItsFiscalGroupByNameAndIsActivated) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "action New Dish", "set Name=Saffron risotto",
                      "set Fiscal group=1 Food", "until 5 inspect Fiscal group => 1 Food", "set Status=Active"}));
  // Without its fiscal group the save is refused with a dialog.
  ASSERT_EQ(A().Ask("save"), "OK");
  std::unique_ptr<TScenarioManager> b = SecondManager();
  EXPECT_TRUE(b->Do({"menu Menu/Menu", "tree Grill", "row Saffron risotto", "until 10 inspect Status => Active",
                     "until 10 inspect Fiscal group => 1 Food"}));
}

}  // namespace
}  // namespace vq::test

// A run with a second manager beside the first: when the first manager ends,
// the servers go on serving the one that joined (its connection and unsaved
// edits stay), and the run ends with the last manager.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

// The demo's "Beef burger 200 g".
constexpr int kJoinedBurger = 128;

class SharedRunScenario : public Scenario {};

TEST_F(SharedRunScenario, TheServersStayUntilTheLastManagerOfTheRunEnds) {
  std::unique_ptr<TScenarioManager> b = SecondManager();
  ASSERT_TRUE(b->Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g", "set Main prices=30.00"}));
  ASSERT_TRUE(A().QuitUntil("run: the first manager has ended")) << A().Output();
  // The edit begun before is saved over the same connection.
  ASSERT_TRUE(b->Do({"save", "until 5 enabled Save => disabled", "until 5 inspect Main prices => 30.00"}));
  EXPECT_EQ(ServerPrice(kJoinedBurger), "30.00");
  EXPECT_TRUE(b->Do({"set Main prices=31.00", "save", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(ServerPrice(kJoinedBurger), "31.00");
  // The last manager's end ends the run (Quit fails the test when it does not).
  b->Quit();
  A().Quit();
}

}  // namespace
}  // namespace vq::test

// One dish's price edited in two managers at once. With lock-on-edit the
// second manager's edit is refused, naming the manager that holds the dish,
// until the first saves; without it both edit, and a save over a change its
// manager never saw is refused naming who made it. Either way the server
// holds what a manager saved and each manager sees it: nothing is lost in silence.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

constexpr int kBurger = 128;

bool OpenBurger(TScenarioManager& manager) {
  return manager.Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g"});
}

class ConcurrentEditScenario : public Scenario {};

TEST_F(ConcurrentEditScenario, TheSecondEditIsRefusedNamingTheManagerThatHoldsTheDish) {
  ASSERT_TRUE(OpenBurger(A()));
  std::unique_ptr<TScenarioManager> b = SecondManager();
  ASSERT_TRUE(OpenBurger(*b));
  ASSERT_TRUE(A().Do({"set Main prices=30.00"}));
  const std::string refused = b->Ask("set Main prices=31.00");
  EXPECT_TRUE(Contains(refused, "OK dialog ")) << refused;
  EXPECT_TRUE(Contains(refused, "Can not lock item Beef burger 200 g")) << refused;
  EXPECT_TRUE(Contains(refused, "locked by " + A().StationName() + " (Admin)")) << refused;
  ASSERT_TRUE(b->Do({"button OK"}));

  ASSERT_TRUE(A().Do({"save"}));
  EXPECT_EQ(ServerPrice(kBurger), "30.00");
  // Saved, the dish is free: the second manager sees the price and changes it.
  ASSERT_TRUE(b->Do({"until 10 inspect Main prices => 30.00", "set Main prices=31.00", "save"}));
  EXPECT_EQ(ServerPrice(kBurger), "31.00");
  EXPECT_TRUE(A().Do({"until 10 inspect Main prices => 31.00"}));
}

class ConcurrentEditScenarioWithoutLocks : public Scenario {
 protected:
  TRunSettings RunSettings() const override { return {.LockOnEdit = false}; }
};

TEST_F(ConcurrentEditScenarioWithoutLocks, ASaveOverAnUnseenChangeIsRefusedNamingWhoMadeIt) {
  ASSERT_TRUE(OpenBurger(A()));
  std::unique_ptr<TScenarioManager> b = SecondManager();
  ASSERT_TRUE(OpenBurger(*b));
  ASSERT_TRUE(A().Do({"set Main prices=30.00"}));
  ASSERT_TRUE(b->Do({"set Main prices=31.00"})) << "no lock: both edit";
  ASSERT_TRUE(A().Do({"save"}));
  EXPECT_EQ(ServerPrice(kBurger), "30.00");

  const std::string refused = b->Ask("save");
  EXPECT_TRUE(Contains(refused, "OK dialog ")) << refused;
  EXPECT_TRUE(Contains(refused, "changed by " + A().StationName() + " (Admin) since it was read")) << refused;
  ASSERT_TRUE(b->Do({"button OK"}));
  EXPECT_EQ(ServerPrice(kBurger), "30.00") << "the refused save wrote nothing";
  // Told, the second manager sees the first one's price and saves its own over it.
  ASSERT_TRUE(b->Do({"until 10 inspect Main prices => 30.00", "set Main prices=31.00", "save"}));
  EXPECT_EQ(ServerPrice(kBurger), "31.00");
  EXPECT_TRUE(A().Do({"until 10 inspect Main prices => 31.00"}));
}

}  // namespace
}  // namespace vq::test

// A dish's price, changed in the menu editor and saved, again and again: by
// one manager, by another manager after it, with and without DB sync, and in
// a new session. The server holds the last price saved, and the demo's
// "Terrace" price, which its formula keeps at the main price plus a tenth,
// follows it.
#include <stdlib.h>

#include <chrono>
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

// The demo's "Beef burger 200 g" in "Grill", and its price type "Terrace".
constexpr int kBurger = 128;
constexpr int kTerrace = 2;

// Opens the menu editor on the burger.
bool OpenBurger(TScenarioManager& manager) {
  return manager.Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g"});
}

// Types the main price and saves; the editor then shows the price and the
// Terrace price its formula gives.
bool SavePrice(TScenarioManager& manager, const std::string& price, const std::string& terrace) {
  return manager.Do({"set Main prices=" + price, "save", "until 5 inspect Main prices => " + price,
                     "until 5 inspect Terrace => " + terrace});
}

struct TPrice {
  const char* Main;
  const char* Terrace;
};
constexpr TPrice kPrices[] = {{"24.50", "26.95"}, {"25.00", "27.50"}, {"25.50", "28.05"}};

class PriceScenario : public Scenario {
 protected:
  // A second manager saves after the first, and the first again after it,
  // each editor following the other's save.
  void SavedInTurnByTwoManagers() {
    ASSERT_TRUE(OpenBurger(A()));
    std::unique_ptr<TScenarioManager> b = SecondManager();
    ASSERT_TRUE(OpenBurger(*b));
    TScenarioManager* turns[] = {&A(), b.get(), &A()};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(kPrices[i].Main);
      ASSERT_TRUE(SavePrice(*turns[i], kPrices[i].Main, kPrices[i].Terrace));
      EXPECT_EQ(ServerPrice(kBurger), kPrices[i].Main);
      EXPECT_EQ(ServerPrice(kBurger, kTerrace), kPrices[i].Terrace);
      TScenarioManager& other = turns[i] == &A() ? *b : A();
      EXPECT_TRUE(other.Do({std::string("until 10 inspect Main prices => ") + kPrices[i].Main}));
    }
  }
};

// Saved once, the burger's Terrace price exists; each later save recalculates
// it inside the save's transaction, which is what the server refused.
TEST_F(PriceScenario, APriceSavesAgainAndAgain) {
  ASSERT_TRUE(OpenBurger(A()));
  for (const TPrice& price : kPrices) {
    SCOPED_TRACE(price.Main);
    ASSERT_TRUE(SavePrice(A(), price.Main, price.Terrace));
    EXPECT_EQ(ServerPrice(kBurger), price.Main);
    EXPECT_EQ(ServerPrice(kBurger, kTerrace), price.Terrace);
  }
}

TEST_F(PriceScenario, APriceSavedByAnotherManagerSavesAgain) { SavedInTurnByTwoManagers(); }

// The Terrace price is its formula's: the editor shows it but takes no typed
// value, while the main price stays open to typing.
TEST_F(PriceScenario, AFormulasPriceIsNotTyped) {
  ASSERT_TRUE(OpenBurger(A()));
  EXPECT_EQ(A().Ask("editable Terrace"), "OK read-only");
  EXPECT_EQ(A().Ask("editable Main prices"), "OK editable");
}

TEST_F(PriceScenario, APriceSavedInAnEarlierSessionSavesAgain) {
  ASSERT_TRUE(OpenBurger(A()));
  ASSERT_TRUE(SavePrice(A(), kPrices[0].Main, kPrices[0].Terrace));
  Restart();
  ASSERT_TRUE(OpenBurger(A()));
  ASSERT_TRUE(A().Do({std::string("until 5 inspect Main prices => ") + kPrices[0].Main}));
  ASSERT_TRUE(SavePrice(A(), kPrices[1].Main, kPrices[1].Terrace));
  EXPECT_EQ(ServerPrice(kBurger), kPrices[1].Main);
  EXPECT_EQ(ServerPrice(kBurger, kTerrace), kPrices[1].Terrace);
}

// The manager looks for the server's DB-sync journals only once a minute.
class PriceScenarioWithRareDBSyncPolls : public PriceScenario {
 protected:
  // The run takes the interval from the environment the test program hands on.
  void SetUp() override {
    setenv("VQ_DBSYNC_INTERVAL", "60", 1);
    PriceScenario::SetUp();
  }
  void TearDown() override {
    PriceScenario::TearDown();
    unsetenv("VQ_DBSYNC_INTERVAL");
  }
};

// An edit's lock waits until the local copy has the version the server
// granted it at, which after a save is the save's own: the manager fetches
// and applies that journal when the wait starts. Waiting for the next poll
// instead, the lock would give up after the ten seconds a version wait lasts;
// half of that is ample for a wait that is not needed.
TEST_F(PriceScenarioWithRareDBSyncPolls, AnEditRightAfterASaveDoesNotWaitForThePoll) {
  ASSERT_TRUE(OpenBurger(A()));
  for (const TPrice& price : kPrices) {
    SCOPED_TRACE(price.Main);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(A().Do({std::string("set Main prices=") + price.Main}));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    ASSERT_TRUE(A().Do({"save", std::string("until 5 inspect Main prices => ") + price.Main,
                        std::string("until 5 inspect Terrace => ") + price.Terrace}));
  }
  EXPECT_EQ(ServerPrice(kBurger), kPrices[2].Main);
  EXPECT_EQ(ServerPrice(kBurger, kTerrace), kPrices[2].Terrace);
}

// Without DB sync the managers load from the server and follow its events.
class PriceScenarioWithoutDBSync : public PriceScenario {
 protected:
  TRunSettings RunSettings() const override { return {.DBSync = false}; }
};

TEST_F(PriceScenarioWithoutDBSync, APriceSavedByAnotherManagerSavesAgain) { SavedInTurnByTwoManagers(); }

}  // namespace
}  // namespace vq::test

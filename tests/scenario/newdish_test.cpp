// A dish made with "New Dish" in the menu editor: its fiscal group picked
// from its row by name, it is activated and saved, and another manager, which
// loads it from the server, sees it active in that group; sold as a tariff it
// is not activated before it has a detail.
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

// A dish sold as a tariff has no detail yet: its activation is refused at
// the save with the reason, and left inactive it saves.
TEST_F(NewDishScenario, ATariffWithoutADetailIsNotActivated) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "action New Dish", "set Name=Billiards hour",
                      "set Fiscal group=1 Food", "set Sold as=Tarif item", "set Status=Active"}));
  const std::string refused = A().Ask("save");
  EXPECT_TRUE(StartsWith(refused, "OK dialog ")) << refused;
  EXPECT_NE(refused.find("Can not activate tariff 'Billiards hour': at least 1 (default) detail must exist"),
            std::string::npos)
      << refused;
  // Kept for more editing: inactive, it goes to the server.
  ASSERT_TRUE(A().Do({"button No", "until 5 inspect Status => Active", "set Status=Inactive"}));
  // The editor does not send again right after a refused save: the user
  // saves again until it goes through.
  bool saved = false;
  for (int attempt = 0; attempt < 10 && !saved; ++attempt)
    saved = A().Ask("save") == "OK" && A().Ask("until 1 enabled Save => disabled") == "OK disabled";
  ASSERT_TRUE(saved);
  // The server holds it by its code: an inactive tariff.
  const std::string code = A().Ask("inspect Code");
  ASSERT_TRUE(StartsWith(code, "OK ")) << code;
  const std::string found = ServerAnswer({"load MENUITEMS", "where MENUITEMS " + code.substr(3) + " Code"});
  ASSERT_TRUE(StartsWith(found, "OK ") && found.size() > 3) << found;
  const int ident = std::stoi(found.substr(3));
  EXPECT_EQ(ServerValue("MENUITEMS", ident, "Name"), "OK Billiards hour");
  EXPECT_EQ(ServerValue("MENUITEMS", ident, "SaleObjectType"), "OK 1") << "sold as a tariff";
  EXPECT_EQ(ServerValue("MENUITEMS", ident, "Status"), "OK 2") << "inactive";
}

}  // namespace
}  // namespace vq::test

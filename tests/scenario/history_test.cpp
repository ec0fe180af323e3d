// A price saved in the menu editor is one change of the dish: its history on
// the server holds one change whose rows are the prices the save changed (the
// main price and the Terrace price its formula follows), and the editor's
// History opens the dish's history window.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class HistoryScenario : public Scenario {};

TEST_F(HistoryScenario, APriceSaveIsOneChangeOfTheDishWithARowPerPrice) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g", "set Main prices=24.50", "save",
                      "until 5 inspect Terrace => 26.95"}));
  EXPECT_EQ(ServerAnswer({"history 10 128"}), "OK 1 |1 1 PRICETYPES^1=2322>2450 PRICETYPES^2=0>2695");
  // The dish edited in the inspector is the History's object, as the row it was picked by.
  const std::string window = A().Ask("action History");
  EXPECT_TRUE(StartsWith(window, "OK dialog History of Dish 'Beef burger 200 g'")) << window;
  EXPECT_TRUE(A().Do({"button Close"}));
}

}  // namespace
}  // namespace vq::test

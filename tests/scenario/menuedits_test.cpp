// The menu editor as a user goes through it: a dish copied and pasted under
// another category is the dish again, name and all (it once came as a
// nameless draft), a category pasted with its subitems brings its dishes,
// and looking through a dish's inspector rows, opening its dialog rows and
// its bar codes' window without changing anything, leaves the dish
// unchanged: Save stays off until a value is written.
#include <algorithm>
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class MenuScenario : public Scenario {};

TEST_F(MenuScenario, APastedDishKeepsItsName) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Soups"}));
  const std::string soups = A().Ask("rows");
  ASSERT_TRUE(StartsWith(soups, "OK Chicken noodle soup (bowl)|")) << soups;
  ASSERT_TRUE(A().Do({"tree Grill", "row Beef burger 200 g", "until 5 inspect Name => Beef burger 200 g", "action Copy",
                      // Pasted where the focus is: into the list of the soups.
                      "tree Soups", "row Chicken noodle soup (bowl)", "action Paste",
                      "until 5 inspect Name => Beef burger 200 g", "save", "until 5 enabled Save => disabled"}));
  // The copy sorts first among the soups, under its name.
  const std::string pasted = "Beef burger 200 g|" + soups.substr(3);
  EXPECT_TRUE(A().Do({"until 5 rows => " + pasted}));

  // Another manager reads the menu from the server: the copy is there by its name.
  std::unique_ptr<TScenarioManager> b = SecondManager();
  EXPECT_TRUE(b->Do({"menu Menu/Menu", "tree Soups", "until 10 rows => " + pasted, "row Beef burger 200 g",
                     "until 5 inspect High level group1 => 30 Soups"}));
}

// "Paste with subitems" of a category: the server gives the copy copies of
// every dish of the source (it once arrived empty), and the source keeps its own.
TEST_F(MenuScenario, ACategoryPastedWithSubitemsTakesItsDishesAlong) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Soups"}));
  const std::string soups = A().Ask("rows");
  ASSERT_TRUE(StartsWith(soups, "OK Chicken noodle soup (bowl)|")) << soups;
  ASSERT_TRUE(A().Do({"action Copy", "tree Grill", "action Paste with subitems", "tree Grill/Soups", "save",
                      "until 5 enabled Save => disabled"}));
  // The copy is the category made from Soups (ident 2) on the server.
  const std::string copy = ServerAnswer({"load CATEGLIST", "where CATEGLIST 2 SourceIdent"});
  ASSERT_TRUE(StartsWith(copy, "OK ")) << copy;
  const std::string copyIdent = copy.substr(3);
  ASSERT_FALSE(copyIdent.empty());
  ASSERT_EQ(copyIdent.find(' '), std::string::npos) << copy;
  auto dishesUnder = [this](const std::string& category) {
    const std::string idents = ServerAnswer({"load MENUITEMS", "where MENUITEMS " + category + " Parent"});
    if (!StartsWith(idents, "OK ")) return -1;
    return static_cast<int>(std::count(idents.begin(), idents.end(), ' '));
  };
  const int sourceDishes = dishesUnder("2");
  EXPECT_EQ(sourceDishes, 40);
  EXPECT_EQ(dishesUnder(copyIdent), sourceDishes);
  // The manager hears of them: its menu window, opened anew, lists them
  // under the copy as the source's.
  EXPECT_TRUE(A().Do({"close", "menu Menu/Menu", "tree Grill/Soups", "until 15 rows => " + soups.substr(3)}));
}

TEST_F(MenuScenario, LookingThroughADishsRowsChangesNothingUntilAValueIsWritten) {
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g",
                      "until 5 inspect Name => Beef burger 200 g", "until 5 enabled Save => disabled"}));
  // Each row made current opens its editor; none may start the dish's edit.
  for (const char* row : {"Bar codes", "Name", "Item kind", "Image", "Main prices"}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(A().Do({std::string("current ") + row}));
    EXPECT_EQ(A().Ask("enabled Save"), "OK disabled");
  }
  // A dialog row's dialog, cancelled.
  const std::string images = A().Ask("edit Image");
  EXPECT_TRUE(StartsWith(images, "OK dialog Images [Choose Image folder]")) << images;
  EXPECT_TRUE(A().Do({"button Cancel", "until 5 window => Menu"}));
  EXPECT_EQ(A().Ask("enabled Save"), "OK disabled");
  // The bar codes' own window, opened from the row and closed again.
  EXPECT_TRUE(A().Do({"edit Bar codes", "until 5 window => Bar Codes for Dish 'Beef burger 200 g'", "close",
                      "until 5 window => Menu"}));
  EXPECT_EQ(A().Ask("enabled Save"), "OK disabled");

  // A value written is a change: Save comes on, Undo takes it back.
  ASSERT_TRUE(A().Do({"set Name=Beef burger 250 g", "until 5 enabled Save => enabled", "action Undo",
                      "until 5 enabled Save => disabled", "until 5 inspect Name => Beef burger 200 g"}));
}

// A dish put into a category of a classification in its inspector, or moved
// to another category of it, is in that category alone for another manager.
TEST_F(MenuScenario, ADishPutIntoACategoryIsThereForAnotherManager) {
  ASSERT_TRUE(
      A().Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g", "until 5 inspect Name => Beef burger 200 g"}));
  EXPECT_EQ(A().Ask("inspect Bar"), "OK ");
  ASSERT_TRUE(A().Do({"set Bar=5 Drinks", "save", "until 5 enabled Save => disabled"}));

  // Moved within a classification: out of the category it was in.
  EXPECT_EQ(A().Ask("inspect Classification/Kitchen"), "OK 3 Hot kitchen");
  ASSERT_TRUE(A().Do({"set Classification/Kitchen=2 Cold kitchen", "save", "until 5 enabled Save => disabled"}));

  std::unique_ptr<TScenarioManager> b = SecondManager();
  EXPECT_TRUE(b->Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g", "until 10 inspect Bar => 5 Drinks",
                     "until 10 inspect Classification/Kitchen => 2 Cold kitchen"}));
}

}  // namespace
}  // namespace vq::test

// The hall-plan designer on the demo's "Main hall 1" of Riverside Bistro,
// whose tables 101 to 110 stand on the plan in two rows (101 at 50, 70, the
// second row at a top of 210, 75 apart), so that 320, 140 is free: a table dragged
// elsewhere, or nudged by Shift and an arrow key, is saved where it stands
// and shows there when the designer opens again; the plan's row and the
// designer edit the plan again after a save; a table of the palette dragged
// onto the plan is placed where it is dropped.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

// The demo's plan "Main hall 1" and its table 101.
constexpr int kMainHall = 1;
constexpr int kTable101 = 1;

class HallPlanScenario : public Scenario {
 protected:
  // The designer opened from the plan's "Hall plan" row.
  bool OpenMainHall() {
    return A().Do({"menu Options/Tables and Plans/Hall Plans and Tables", "tree Riverside Bistro/Main hall 1",
                   "tab Properties", "edit Hall plan", "until 5 window => Hall 'Main hall 1'"});
  }
  // An inspector row's value as a number; -1 when it reads otherwise.
  int Inspected(const std::string& caption) {
    const std::string answer = A().Ask("inspect " + caption);
    if (!StartsWith(answer, "OK ")) return -1;
    try {
      return std::stoi(answer.substr(3));
    } catch (const std::exception&) {
      return -1;
    }
  }
  // One field of the plan's entry for table 101 as the server holds it.
  std::string Stored(const std::string& field) {
    return ServerAnswer(
        {"entryprop HALLPLANS " + std::to_string(kMainHall) + " Items " + std::to_string(kTable101) + " " + field});
  }
};

TEST_F(HallPlanScenario, ATableDraggedOrNudgedIsSavedWhereItStands) {
  ASSERT_EQ(Stored("Left"), "OK 50");
  ASSERT_TRUE(OpenMainHall());
  // A click on 101 selects it: the inspector shows its place.
  ASSERT_TRUE(A().Do({"drag 50,70 50,70", "until 5 inspect Left => 50", "until 5 inspect Top => 70"}));
  // Dragged down and right: its point follows the pointer, and the inspector with it.
  ASSERT_TRUE(A().Do({"drag 50,70 320,140", "until 5 enabled Save => enabled"}));
  const int left = Inspected("Left"), top = Inspected("Top");
  EXPECT_NEAR(left, 320, 20);
  EXPECT_NEAR(top, 140, 20);
  // Shift and an arrow key move the selected table by a pixel.
  ASSERT_TRUE(A().Do({"key Shift+Right Shift+Right Shift+Up", "until 5 inspect Left => " + std::to_string(left + 2),
                      "until 5 inspect Top => " + std::to_string(top - 1)}));
  ASSERT_TRUE(A().Do({"save", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(Stored("Left"), "OK " + std::to_string(left + 2));
  EXPECT_EQ(Stored("Top"), "OK " + std::to_string(top - 1));
  // Opened again, the designer shows the table where it was saved.
  ASSERT_TRUE(A().Do({"close", "until 5 window => Hall Plans And Tables"}));
  ASSERT_TRUE(OpenMainHall());
  EXPECT_TRUE(A().Do({"drag " + std::to_string(left + 2) + "," + std::to_string(top - 1) + " " +
                          std::to_string(left + 2) + "," + std::to_string(top - 1),
                      "until 5 inspect Left => " + std::to_string(left + 2),
                      "until 5 inspect Top => " + std::to_string(top - 1)}));
}

// Each save of the plan (in its designer, then in its row) starts the next
// edit at once: the lock waits for no version the station already has.
TEST_F(HallPlanScenario, ThePlanEditsAgainAfterItsDesignerSaved) {
  ASSERT_TRUE(OpenMainHall());
  ASSERT_TRUE(
      A().Do({"drag 50,70 320,140", "until 5 enabled Save => enabled", "save", "until 5 enabled Save => disabled"}));
  const std::string moved = Stored("Left");
  ASSERT_NE(moved, "OK 50");
  // The next move and save in the same designer.
  const int left = Inspected("Left"), top = Inspected("Top");
  ASSERT_TRUE(A().Do(
      {"drag " + std::to_string(left) + "," + std::to_string(top) + " 180,140", "until 5 enabled Save => enabled"}));
  ASSERT_TRUE(A().Do({"save", "until 5 enabled Save => disabled"}));
  EXPECT_NE(Stored("Left"), moved);
  // The plan's own row, right after.
  ASSERT_TRUE(A().Do({"close", "until 5 window => Hall Plans And Tables"}));
  ASSERT_TRUE(
      A().Do({"set Name=Main hall A", "until 5 enabled Save => enabled", "save", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(ServerValue("HALLPLANS", kMainHall, "Name"), "OK Main hall A");
}

// A save the plan's lock refuses (another manager edits the plan's row)
// names that manager and asks whether to undo; the keys answer the question
// as its buttons do.
TEST_F(HallPlanScenario, ARefusedSaveAsksAndTheKeysAnswer) {
  std::unique_ptr<TScenarioManager> b = SecondManager();
  ASSERT_TRUE(b->Do({"menu Options/Tables and Plans/Hall Plans and Tables", "tree Riverside Bistro/Main hall 1",
                     "tab Properties", "set Name=Main hall B"}));
  ASSERT_TRUE(OpenMainHall());
  ASSERT_TRUE(A().Do({"drag 50,70 320,140", "until 5 enabled Save => enabled"}));
  const std::string refused = A().Ask("save");
  ASSERT_TRUE(StartsWith(refused, "OK dialog ")) << refused;
  EXPECT_TRUE(Contains(refused, "locked by " + b->StationName() + " (Admin)")) << refused;
  EXPECT_TRUE(Contains(refused, "Undo changes and continue?")) << refused;
  // Escape: No, the changes stay.
  ASSERT_TRUE(A().Do({"key Escape", "until 5 window => Hall 'Main hall 1'", "until 5 enabled Save => enabled"}));
  // Enter: Yes, the plan as stored again.
  ASSERT_TRUE(StartsWith(A().Ask("save"), "OK dialog "));
  ASSERT_TRUE(A().Do({"key Return", "until 5 window => Hall 'Main hall 1'", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(Stored("Left"), "OK 50");
}

// The demo's "Terrace 1" holds no tables; its palette offers 201 first.
TEST_F(HallPlanScenario, ATableDraggedFromThePaletteIsPlacedWhereItIsDropped) {
  constexpr int kTerracePlan = 2;
  ASSERT_TRUE(A().Do({"menu Options/Tables and Plans/Hall Plans and Tables", "tree Riverside Bistro/Terrace 1",
                      "tab Properties", "edit Hall plan", "until 5 window => Hall 'Terrace 1'"}));
  ASSERT_TRUE(A().Do({"drag 50,-28 150,120", "until 5 enabled Save => enabled"}));
  // The placed table, selected by a click, stands where it was dropped.
  ASSERT_TRUE(A().Do({"drag 150,120 150,120"}));
  EXPECT_NEAR(Inspected("Left"), 150, 20);
  EXPECT_NEAR(Inspected("Top"), 120, 20);
  ASSERT_TRUE(A().Do({"save", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(ServerAnswer({"entries HALLPLANS " + std::to_string(kTerracePlan) + " Items"}), "OK 11");
}

}  // namespace
}  // namespace vq::test

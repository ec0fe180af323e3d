// Every designer opens from its row in the editor windows, for editing: the
// print layout's, the receipt format's, the check view's (from the receipt
// screen's form), the hall plan's, the selector's, the form's, the keyboard
// layout's and the bitmap editor (from a picture of the demo's library). A
// hall plan renamed and redrawn in its designer, and a selector page filled
// by Place All, reach the server.
#include <string>
#include <vector>

#include "scenario.h"

namespace vq::test {
namespace {

// A command and the beginning of its answer; none: "OK" or "OK <text>", no dialog.
struct TStep {
  std::string Command;
  std::string Answer;
};

bool Walk(TScenarioManager& manager, const std::vector<TStep>& steps) {
  for (const TStep& step : steps) {
    const std::string answer = manager.Ask(step.Command);
    const bool plain = answer == "OK" || (StartsWith(answer, "OK ") && !StartsWith(answer, "OK dialog"));
    if (step.Answer.empty() ? !plain : !StartsWith(answer, step.Answer)) {
      ADD_FAILURE() << step.Command << ": " << (answer.empty() ? "(no answer)" : answer) << ", expected "
                    << (step.Answer.empty() ? "OK" : step.Answer);
      return false;
    }
  }
  return true;
}

// The designers, each reached as a user reaches it, and the sign that it is
// open for editing: a row of its inspector that takes a value, or a change
// that turns its Save or Undo on.
struct TDesignerPath {
  const char* Designer;
  std::vector<TStep> Steps;
};

std::vector<TDesignerPath> DesignerPaths() {
  return {
      {"print layout",
       {{"menu Options/Printing/Documents and Layouts", ""},
        {"tree Fiscal receipt", ""},
        {"tab Maket", ""},
        {"row Fiscal receipt", ""},
        {"edit Maket", "OK dialog Maket designer: \"Fiscal receipt\""},
        {"tab Properties", ""},
        {"editable Height", "OK editable"},
        {"button Cancel", ""},
        {"until 5 window => Documents and Layouts", ""}}},
      {"receipt format",
       {{"menu Options/User Interface/Forms", ""},
        {"tree Receipt", ""},
        {"row 800 x 600", ""},
        {"edit Form", "OK dialog [Check format]: 800 x 600"},
        {"editable Height", "OK editable"},
        {"button Cancel", ""},
        {"until 5 window => Forms", ""}}},
      {"check view",
       {{"menu Options/User Interface/Forms", ""},
        {"tree User forms/Receipt screen", ""},
        {"row 800 x 600", ""},
        {"edit Form", "OK dialog Form Instance '800 x 600'"},
        // The check view fills the form's left: a click selects it.
        {"drag 100,100 100,100", ""},
        {"until 5 inspect Name => CheckView", ""},
        {"edit Format", "OK dialog Receipt format"},
        {"editable Height", "OK editable"},
        {"button Cancel", ""},
        {"until 5 window => Form Instance '800 x 600'", ""},
        {"editable Width", "OK editable"},
        {"button Cancel", ""},
        {"until 5 window => Forms", ""}}},
      {"hall plan",
       {{"menu Options/Tables and Plans/Hall Plans and Tables", ""},
        {"tree Riverside Bistro/Terrace 1", ""},
        {"tab Properties", ""},
        {"edit Hall plan", ""},
        {"until 5 window => Hall 'Terrace 1'", ""},
        {"editable Width", "OK editable"},
        {"close", ""},
        {"until 5 window => Hall Plans And Tables", ""}}},
      {"selector",
       {{"menu Options/User Interface/Selectors", ""},
        {"tree Cash screens/Menu pages/Main menu/Starters", ""},
        {"tab Properties", ""},
        {"edit Form", ""},
        {"until 5 window => Starters", ""},
        {"action Place All", ""},
        {"until 5 enabled Save => enabled", ""},
        {"action Undo", ""},
        {"until 5 enabled Save => disabled", ""},
        {"close", ""},
        {"until 5 window => Selectors", ""}}},
      {"form",
       {{"menu Options/User Interface/Forms", ""},
        {"tree User forms/Order form", ""},
        // The second "1024 x 768" is instance 500001, which holds a pay button.
        {"row 1024 x 768 #2", ""},
        {"edit Form", "OK dialog Form Instance '1024 x 768'"},
        {"drag 80,50 80,50", ""},
        {"until 5 inspect Name => btnPay", ""},
        {"editable Text", "OK editable"},
        {"button Cancel", ""},
        {"until 5 window => Forms", ""}}},
      {"keyboard layout",
       {{"menu Options/Keyboards/Keyboard Layouts", ""},
        {"tree Keyboard 64", ""},
        {"row Riverside bar keys", ""},
        {"edit Keys", ""},
        {"until 5 window => Riverside bar keys <Keyboard 64(KBD64.DLL)>", ""},
        {"editable Name", "OK editable"},
        {"close", ""},
        {"until 5 window => Keyboards and Layouts", ""},
        // Opening the row changed nothing of the layout.
        {"enabled Save", "OK disabled"}}},
      {"bitmap editor",
       {{"menu Options/User Interface/Images", ""},
        {"tree Dish pictures", ""},
        {"row Cake", ""},
        {"edit Image", "OK dialog Picture Editor"},
        {"button Edit", "OK dialog V-Adavo <"},
        // A dot of the pencil on the picture.
        {"drag 20,30 20,30", ""},
        {"until 5 enabled Undo => enabled", ""},
        {"button Cancel", ""},
        {"until 5 window => Picture Editor", ""},
        {"button Cancel", ""},
        {"until 5 window => Images", ""},
        {"enabled Save", "OK disabled"}}},
  };
}

class DesignerScenario : public Scenario {
 protected:
  // Closes what a failed path left open, down to the main window.
  void CloseAll(const std::string& frame) {
    for (int i = 0; i < 8 && A().Ask("window") != frame; ++i) A().Ask("close");
  }
};

TEST_F(DesignerScenario, EveryDesignerOpensFromItsRowForEditing) {
  const std::string frame = A().Ask("window");
  ASSERT_TRUE(StartsWith(frame, "OK ")) << frame;
  for (const TDesignerPath& path : DesignerPaths()) {
    SCOPED_TRACE(path.Designer);
    EXPECT_TRUE(Walk(A(), path.Steps));
    CloseAll(frame);
  }
}

// The demo's plan "Terrace 1" of Riverside Bistro, which holds no tables,
// and the table its designer's palette offers first ("201", ident 11).
constexpr int kTerrace = 2;
constexpr const char* kFirstTable = "11";

// The plan's designer opened from its "Hall plan" row.
const std::vector<TStep>& OpenTerrace() {
  static const std::vector<TStep> steps{{"menu Options/Tables and Plans/Hall Plans and Tables", ""},
                                        {"tree Riverside Bistro/Terrace 1", ""},
                                        {"tab Properties", ""},
                                        {"edit Hall plan", ""},
                                        {"until 5 window => Hall 'Terrace 1'", ""}};
  return steps;
}

TEST_F(DesignerScenario, AHallPlanRenamedInItsRowReachesTheServerAndItsDesigner) {
  ASSERT_TRUE(Walk(A(), OpenTerrace()));
  ASSERT_TRUE(Walk(A(), {{"close", ""},
                         {"until 5 window => Hall Plans And Tables", ""},
                         {"set Name=Garden", ""},
                         {"until 5 enabled Save => enabled", ""},
                         {"save", ""},
                         {"until 5 enabled Save => disabled", ""}}));
  EXPECT_EQ(ServerValue("HALLPLANS", kTerrace, "Name"), "OK Garden");
  // The designer opened again names the plan as it is now.
  EXPECT_TRUE(Walk(A(), {{"edit Hall plan", ""}, {"until 5 window => Hall 'Garden'", ""}}));
}

TEST_F(DesignerScenario, ATablePlacedInTheHallPlansDesignerReachesTheServer) {
  ASSERT_EQ(ServerAnswer({"entries HALLPLANS " + std::to_string(kTerrace) + " Items"}), "OK ");
  ASSERT_TRUE(Walk(A(), OpenTerrace()));
  // The palette's first table armed (the bar of tables above the map), then
  // placed on the map, and the plan saved.
  ASSERT_TRUE(Walk(A(), {{"click 50,-28", ""},
                         {"click 120,90", ""},
                         {"until 5 enabled Save => enabled", ""},
                         {"save", ""},
                         {"until 5 enabled Save => disabled", ""},
                         // The designer is the active window again before its close box is used.
                         {"until 5 window => Hall 'Terrace 1'", ""},
                         {"close", ""},
                         {"until 5 window => Hall Plans And Tables", ""}}));
  EXPECT_EQ(ServerAnswer({"entries HALLPLANS " + std::to_string(kTerrace) + " Items"}),
            std::string("OK ") + kFirstTable);
  // The plan's row counts the table as soon as the designer has saved, and
  // again when the plan is chosen anew.
  EXPECT_TRUE(Walk(A(), {{"until 5 inspect Items => [1 items]", ""}}));
  EXPECT_TRUE(Walk(A(), {{"tree Riverside Bistro/Main hall 1", ""},
                         {"tree Riverside Bistro/Terrace 1", ""},
                         {"until 5 inspect Items => [1 items]", ""}}));
}

TEST_F(DesignerScenario, PlaceAllPlacesTheSelectorsButtons) {
  // The demo's selector page "Starters", empty as the demo makes it.
  const std::string before = ServerAnswer({"load SELECTORS", "form SELECTORS 1"});
  ASSERT_TRUE(StartsWith(before, "OK ")) << before;
  ASSERT_EQ(before.find("THallButton"), std::string::npos) << before;
  ASSERT_TRUE(Walk(A(), {{"menu Options/User Interface/Selectors", ""},
                         {"tree Cash screens/Menu pages/Main menu/Starters", ""},
                         {"tab Properties", ""},
                         {"edit Form", ""},
                         {"until 5 window => Starters", ""},
                         {"action Place All", ""},
                         {"until 5 enabled Save => enabled", ""},
                         {"save", ""},
                         {"until 5 enabled Save => disabled", ""}}));
  const std::string after = ServerAnswer({"load SELECTORS", "form SELECTORS 1"});
  for (const char* text : {"Text = 'Garlic bread'", "Text = 'Bruschetta'", "Text = 'Drinks'"})
    EXPECT_NE(after.find(text), std::string::npos) << text << " in " << after;
}

}  // namespace
}  // namespace vq::test

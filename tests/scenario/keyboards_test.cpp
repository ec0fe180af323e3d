// A keyboard layout filled by dragging: a dish dragged from the menu
// editor's list onto an empty key of the layout window becomes that key's
// dish. The drag goes from window to window, so this run carries drags
// (TRunSettings::CarriesDrags).
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

class KeyboardScenario : public Scenario {
 protected:
  TRunSettings RunSettings() const override {
    TRunSettings settings;
    settings.CarriesDrags = true;
    return settings;
  }
};

// The demo layout "Riverside bar keys" on its keyboard of 8 x 8 keys; key 9,
// the first of the second row, is empty.
// A point of key 9 on the layout window's keyboard picture: keys of 18 mm
// at a pitch of 19 mm, shown at half scale (0.2 mm a pixel) inside a frame
// of 2, so key 9 spans 2..92 across and 97..187 down; the tiled window shows
// the picture's left edge only.
constexpr const char* kEmptyKeyPixel = "20,142";
constexpr const char* kDish = "Chicken noodle soup (bowl)";

TEST_F(KeyboardScenario, ADishDraggedFromTheMenuLandsOnAKey) {
  ASSERT_TRUE(
      A().Do({"menu Menu/Menu", "tree Soups", "menu Options/Keyboards/Keyboard Layouts", "tree Keyboard 64",
              "row Riverside bar keys", "edit Keys", "until 5 window => Riverside bar keys <Keyboard 64(KBD64.DLL)>",
              // Side by side, as a user lays out the windows to drag between them.
              "menu Window/Tile Vertically", "until 5 window => Riverside bar keys <Keyboard 64(KBD64.DLL)>",
              "until 5 enabled Save => disabled"}));
  // The key takes the dish: it is selected, the inspector shows it, and the layout has a change to save.
  EXPECT_TRUE(A().Do({std::string("drop ") + kDish + " " + kEmptyKeyPixel, "until 5 enabled Save => enabled",
                      "until 5 inspect Name => " + std::string(kDish)}));
}

}  // namespace
}  // namespace vq::test

#include "ui/stdhooks.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

class StdHooksTest : public GuiFixture {};

TEST_F(StdHooksTest, ResourceStringsAndSystemColoursPassThroughTheHooks) {
  EXPECT_EQ(LoadResString("Fragment Filter"), "Fragment Filter");
  ResStringTranslateHook.Set([](std::string_view text) { return "[" + std::string(text) + "]"; });
  EXPECT_EQ(LoadResString("Fragment Filter"), "[Fragment Filter]");

  EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u) << "plain colours are unchanged";
  const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
  EXPECT_EQ(ColorToRGB(SystemColor(15)), RGB(face.red(), face.green(), face.blue()));
  ColorSchemeHook.Set([](int index) { return index == 15 ? std::optional<TColor>(0x0000FF) : std::nullopt; });
  EXPECT_EQ(ColorToRGB(SystemColor(15)), 0x0000FFu) << "the scheme's colour wins";
  EXPECT_NE(ColorToRGB(SystemColor(5)), 0x0000FFu) << "indexes the scheme does not map stay the platform's";
}

}  // namespace
}  // namespace vq::uitest

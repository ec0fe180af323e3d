#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cashscreen/bstatusbar.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/screenhost.h"
#include "cashscreen/screenio.h"
#include "core/system/notifications.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// A screen host widget over a root panel, on a manual clock of the program context.
struct HostedScreen {
  HostedScreen() {
    EnsureApplication();
    auto panel = std::make_unique<TGPanel>();
    panel->SetBounds(0, 0, 300, 80);
    root = panel.get();
    host = std::make_unique<TScreenHostWidget>(std::move(panel));
  }
  void Advance(std::int64_t ms) {
    clock.Advance(ms);
    host->RunDueTimers();
  }
  ManualClock clock;
  test::TScriptedContext context{&clock};
  TGPanel* root;
  std::unique_ptr<TScreenHostWidget> host;
};

TGStatusBar* AddBar(HostedScreen& s) {
  auto* bar = new TGStatusBar(s.root);
  bar->SetParent(s.root);
  bar->SetBounds(0, 40, 300, 40);
  bar->SetDefCaption("Ready");
  return bar;
}

TEST(StatusBar, AMessageShowsForFiveSecondsAfterTheLastOne) {
  HostedScreen s;
  TGStatusBar* bar = AddBar(s);
  EXPECT_EQ(bar->Caption(), "Ready") << "a new default shows at once";
  bar->SetCaption("Paper low");
  EXPECT_TRUE(bar->MessageShown());
  s.Advance(3000);
  bar->SetCaption("Printer offline");
  s.Advance(2000);
  EXPECT_EQ(bar->Caption(), "Printer offline") << "the first message's timer is gone";
  s.Advance(2999);
  EXPECT_EQ(bar->Caption(), "Printer offline");
  s.Advance(1);
  EXPECT_EQ(bar->Caption(), "Ready");
  EXPECT_FALSE(bar->MessageShown());
}

TEST(StatusBar, DefaultCaptionAndFontColour) {
  HostedScreen s;
  TGStatusBar* bar = AddBar(s);
  bar->SetFontColor(screen::TColor(0x0000FF));
  bar->SetCaption("Hello");
  bar->SetCaption("Ready");  // showing the default saves its colour
  bar->SetCaption("Card declined");
  bar->SetFontColor(screen::TColor(0x00FF00));
  // A new default while a message shows waits for the message to end.
  bar->SetDefCaption("Idle");
  EXPECT_EQ(bar->Caption(), "Card declined");
  s.Advance(5000);
  EXPECT_EQ(bar->Caption(), "Idle");
  EXPECT_EQ(bar->FontColor().Value(), 0x0000FF) << "the colour of the default caption returns";
  bar->RestoreDefault();
  EXPECT_EQ(bar->Caption(), "Idle") << "nothing to end";
}

TEST(StatusBar, AMessageReadFromAStreamStartsNoTimer) {
  const std::string text =
      "object Screen: TGPanel\n"
      "  object Bar: TGStatusBar\n"
      "    DefCaption = 'Ready'\n"
      "    Caption = 'Stored message'\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TVisualComponent> root = CreateScreen(text);
  auto* bar = ObjectAs<TGStatusBar>(root->Controls(0));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Caption(), "Stored message");
  EXPECT_FALSE(bar->MessageShown());
}

TEST(TimeLabel, ColonsBlinkInOddSecondsAndTestModeShowsTheFormat) {
  struct Case {
    const char* Name;
    bool Blink;
    std::string Format;
    int Second;
    std::string Expected;
  } cases[] = {
      {"even second", true, "hh:nn", 4, "12:34"},
      {"odd second", true, "hh:nn", 5, "12 34"},
      {"odd second without blink", false, "hh:nn", 5, "12:34"},
      {"seconds too", true, "hh:nn:ss", 7, "12 34 07"},
      {"short time format when empty", true, "", 4, "12:34"},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    test::TScriptedContext context{&clock};
    clock.SetDate(EncodeDateTime(2026, 3, 1, 12, 34, c.Second, 0));
    EXPECT_EQ(FormatTime(c.Blink, c.Format), c.Expected) << c.Name;
  }
  TTestSupp::SetCommandLine({"-testMode"});
  ScopeExit restore([] { TTestSupp::SetCommandLine({}); });
  EXPECT_EQ(FormatTime(true, "hh:nn"), "hh:nn");
}

TEST(TimeLabel, StartsTickingOnTheFirstPaint) {
  HostedScreen s;
  s.clock.SetDate(EncodeDateTime(2026, 3, 1, 9, 5, 58, 0));
  auto* clock = new TTimeLabel(s.root);
  clock->SetParent(s.root);
  clock->SetBounds(0, 0, 100, 30);
  clock->SetFormat("hh:nn");
  s.Advance(1000);
  EXPECT_EQ(clock->Caption(), "") << "idle until painted";
  PaintScreenImage(s.root);
  EXPECT_EQ(clock->Caption(), "09 05");
  s.Advance(1000);
  EXPECT_EQ(clock->Caption(), "09:06");
  s.Advance(1000);
  EXPECT_EQ(clock->Caption(), "09 06");
  clock->SetVisible(false);
  s.Advance(1000);
  EXPECT_EQ(clock->Caption(), "09 06") << "a hidden clock stands still";
}

// Takes the letter keys of one component and notes what it was given.
class TKeyDesigner : public TBCompsInPlaceDesigner {
 public:
  bool HandleKey(TBasePanel* component, std::int32_t& key, bool altHeld) override {
    Seen.push_back({component, key});
    return key >= 65 && key <= 90 && !altHeld;
  }
  std::vector<std::pair<TBasePanel*, int>> Seen;
};

TEST(InPlaceDesigner, TakesTheKeysOfTheComponentsItEdits) {
  TGPanel root;
  auto* bar = new TGStatusBar(&root);
  bar->SetParent(&root);
  EXPECT_EQ(bar->KeyDown(65, 1), 0) << "no designer: nobody takes the key";
  TKeyDesigner designer;
  SetInPlaceDesigner(&designer);
  ScopeExit uninstall([] { SetInPlaceDesigner(nullptr); });
  EXPECT_EQ(bar->KeyDown(65, 1), 1);
  ASSERT_FALSE(designer.Seen.empty());
  EXPECT_EQ(designer.Seen.front(), std::make_pair(static_cast<TBasePanel*>(bar), 65));
  designer.Seen.clear();
  EXPECT_EQ(bar->KeyDown(49, 1), 0) << "a key the designer leaves goes on";
  EXPECT_FALSE(designer.Seen.empty());
}

TEST(StatusBarPictures, StatusBarAndClock) {
  HostedScreen s;
  s.clock.SetDate(EncodeDateTime(2026, 3, 1, 18, 45, 0, 0));
  s.root->SetPanelStyle(psNormal);
  TGStatusBar* bar = AddBar(s);
  bar->SetFontType(ftProp16);
  bar->SetFontBold(true);
  EXPECT_TRUE(bar->FontBold());
  bar->SetCaption("Table 12 is closed");
  auto* clock = new TTimeLabel(s.root);
  clock->SetParent(s.root);
  clock->SetBounds(200, 5, 90, 30);
  clock->SetFormat("hh:nn");
  QDir().mkpath("screenshots");
  const QImage image = PaintScreenImage(s.root);
  EXPECT_TRUE(image.save("screenshots/status_bar.png"));
  EXPECT_EQ(clock->Caption(), "18:45");
  int dark = 0;
  for (int y = 40; y < 80; ++y)
    for (int x = 0; x < 300; ++x) dark += qGray(image.pixel(x, y)) < 64;
  EXPECT_GT(dark, 20) << "the message is drawn";
}

}  // namespace
}  // namespace vq

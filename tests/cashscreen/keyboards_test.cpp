#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/keyboards.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/selectorpanel.h"
#include "cashscreen/tabcontrols.h"
#include "fakehost.h"
#include "rtl/sysutils.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// A host that keeps the timers the keyboard starts.
class TTimerHost : public test::TFakeScreenHost {
 public:
  void StartTimer(TVisualComponent*, int id, int ms) override { Timers.push_back({id, ms}); }
  void StopTimer(TVisualComponent*, int id) override { Stopped.push_back(id); }
  std::vector<std::pair<int, int>> Timers;
  std::vector<int> Stopped;
};

// The focused control: keeps what reaches it.
class TSink : public TBasePanel {
 public:
  std::vector<std::pair<std::uint32_t, std::int64_t>> Got;

 protected:
  void WndProc(TScreenMessage& m) override {
    if (m.Msg == BCM_CHAR) Got.push_back({m.Msg, m.LParam});
    if (m.Msg == CN_KEYDOWN) Got.push_back({m.Msg, m.WParam});
    if (m.Msg == BCM_CHAR || m.Msg == CN_KEYDOWN) m.Result = 1;
  }
};

// Puts the process-wide keyboard state back after a test changed it.
struct TKeyboardStateGuard {
  tVQ7KeyboardState& s = KeyboardState();
  bool first = s.FirstActive, upper = s.UpperCase, symbols = s.SymbolsActive;
  std::int32_t second = s.SecondLanguage;
  ~TKeyboardStateGuard() {
    s.SecondLanguage = second;
    s.SetFirstActive(first);
    s.UpperCase = upper;
    s.SymbolsActive = symbols;
  }
};

TEST(Keyboards, SizesFollowTheKeyGridAndKeysShrinkToFitButNotBelowTwelve) {
  TVKeyboard text;
  EXPECT_EQ(text.Width(), 592);
  EXPECT_EQ(text.Height(), 214);
  TNumberKeyboard pad;
  EXPECT_EQ(pad.Width(), 130);
  EXPECT_EQ(pad.Height(), 172);

  const struct { std::int32_t Total, Key, Grown; } cases[] = {{300, 19, 300}, {150, 12, 200}, {1000, 40, 1000}};
  for (const auto& c : cases) {
    std::int32_t size = 40, total = c.Total;
    ComputeKeySize(3, 14, 2, size, total);
    EXPECT_EQ(size, c.Key) << c.Total;
    EXPECT_EQ(total, c.Grown) << c.Total;
  }
  text.BuildKeys(false);
  ASSERT_EQ(text.KeyCount(), 63);
  text.SetWidth(300);
  EXPECT_EQ(text.KeyWidth(), 19);
  EXPECT_EQ(text.Keys(1)->Left(), 3 + 19 + 2);
  text.SetWidth(150);
  EXPECT_EQ(text.KeyWidth(), 12);
  EXPECT_EQ(text.Width(), 200) << "the keyboard grows to hold 12-pixel keys";
}

TEST(Keyboards, KeysReachTheFocusedControlUnlessTheHandlerAnswers) {
  TKeyboardStateGuard guard;
  KeyboardState().SetFirstActive(true);
  TTimerHost host;
  TSink sink;
  host.Active = &sink;
  TVKeyboard keys;
  keys.SetHost(&host);
  keys.SetExpButtons(true);
  keys.SetSendBackSpaceOnDel(true);
  keys.BuildKeys(false);
  const std::string q = keys.Keys(0)->Text();
  ASSERT_FALSE(q.empty());
  keys.Keys(0)->PressButton();
  keys.Keys(52)->PressButton();  // space
  keys.Keys(50)->PressButton();  // Enter
  keys.Keys(62)->PressButton();  // Del, as Backspace
  keys.Keys(54)->PressButton();  // Bkspace
  ASSERT_EQ(sink.Got.size(), 5u);
  EXPECT_EQ(sink.Got[0],
            std::make_pair(BCM_CHAR, std::int64_t{static_cast<unsigned char>(keys.Keys(0)->ObjectParam()[0])}));
  EXPECT_EQ(sink.Got[1], std::make_pair(BCM_CHAR, std::int64_t{' '}));
  EXPECT_EQ(sink.Got[2], std::make_pair(CN_KEYDOWN, std::int64_t{13}));
  EXPECT_EQ(sink.Got[3], std::make_pair(CN_KEYDOWN, std::int64_t{8}));
  EXPECT_EQ(sink.Got[4], std::make_pair(CN_KEYDOWN, std::int64_t{8}));

  struct Stop : TObject {
    void Send(TGCustomButton*, TScreenMessage& m) { m.Result = 1; }
  } stop;
  keys.OnSendMessage = MethodOf<&Stop::Send>(&stop);
  keys.Keys(50)->PressButton();
  EXPECT_EQ(sink.Got.size(), 5u) << "an answered message goes no further";

  const std::string before = keys.Keys(12)->Text();  // a letter
  keys.Keys(51)->PressButton();                      // Caps
  EXPECT_NE(keys.Keys(12)->Text(), before);
  TVKeyboard other;
  other.BuildKeys(false);
  EXPECT_EQ(other.Keys(12)->Text(), keys.Keys(12)->Text()) << "Caps is shared by every keyboard";
  keys.SetHost(nullptr);
}

// With no control focused a key's message goes to the screen itself.
TEST(Keyboards, WithoutAFocusedControlKeysReachTheScreen) {
  class TScreen : public TGPanel {
   public:
    std::vector<std::uint32_t> Got;

   protected:
    void WndProc(TScreenMessage& m) override {
      if (m.Msg == BCM_CHAR || m.Msg == CN_KEYDOWN) Got.push_back(m.Msg);
      TGPanel::WndProc(m);
    }
  };
  TTimerHost host;
  TScreen screen;
  screen.SetHost(&host);
  auto* keys = new TNumberKeyboard(&screen);
  keys->SetParent(&screen);
  keys->BuildKeys(false);
  ASSERT_EQ(host.Active, nullptr);
  keys->Keys(0)->PressButton();   // 7
  keys->Keys(11)->PressButton();  // Del
  EXPECT_EQ(screen.Got, (std::vector<std::uint32_t>{BCM_CHAR, CN_KEYDOWN}));
  screen.SetHost(nullptr);
}

TEST(Keyboards, AOneShotLayoutServesOneCharacterOrFiveSeconds) {
  TKeyboardStateGuard guard;
  KeyboardState().SecondLanguage = 21;
  TTimerHost host;
  TSink sink;
  host.Active = &sink;
  TVKeyboard keys;
  keys.SetHost(&host);
  keys.BuildKeys(false);
  ASSERT_EQ(keys.SwitchMode(), 2);
  EXPECT_TRUE(KeyboardState().FirstActive);
  EXPECT_TRUE(keys.Keys(53)->Visible());
  keys.Keys(53)->PressButton();
  EXPECT_FALSE(KeyboardState().FirstActive);
  ASSERT_FALSE(host.Timers.empty());
  EXPECT_EQ(host.Timers.back(), std::make_pair(kKeyboardSwitchTimer, 5000));
  keys.Keys(5)->PressButton();
  EXPECT_TRUE(KeyboardState().FirstActive) << "one character, then back";
  EXPECT_EQ(sink.Got.size(), 1u);

  keys.Keys(53)->PressButton();
  EXPECT_FALSE(KeyboardState().FirstActive);
  keys.Timer(kKeyboardSwitchTimer);
  EXPECT_TRUE(KeyboardState().FirstActive) << "five seconds without a key";
  keys.SetHost(nullptr);
}

TEST(Keyboards, ThePadsDecimalKeyReadsDoubleZeroInCopeckModeAndTakesNewCaptions) {
  TNumberKeyboard pad;
  pad.BuildKeys(false);
  ASSERT_EQ(pad.KeyCount(), 13);
  EXPECT_EQ(pad.Keys(0)->Text(), "7");
  EXPECT_EQ(pad.Keys(9)->Text(), "0");
  EXPECT_FALSE(pad.Keys(12)->Visible()) << "Enter only with the extra keys";
  pad.SetCopeckMode(true);
  EXPECT_EQ(pad.Keys(10)->Text(), "00");
  TScreenMessage m{.Msg = BCM_KEYCAPTION, .Text = "AM\\PM"};
  pad.Perform(m);
  EXPECT_EQ(pad.Keys(10)->Text(), "AM\\PM");
  m = TScreenMessage{.Msg = BCM_KEYCAPTION, .Text = std::string(1, FormatSettings().DecimalSeparator)};
  pad.Perform(m);
  EXPECT_EQ(pad.Keys(10)->Text(), "00") << "the separator stays 00 in copeck mode";
  pad.SetSendBackSpaceOnDel(true);
  pad.SetCopeckMode(false);
  EXPECT_EQ(pad.Keys(11)->ButtonTag(), 8);
}

TEST(Keyboards, ScreenshotsOfTheContainers) {
  EnsureApplication();
  QDir().mkpath("screenshots");
  TVKeyboard text;
  text.BuildKeys(false);
  EXPECT_TRUE(PaintScreenImage(&text).save("screenshots/keyboard.png"));
  TNumberKeyboard pad;
  pad.SetExpButtons(true);
  pad.BuildKeys(false);
  EXPECT_TRUE(PaintScreenImage(&pad).save("screenshots/numberpad.png"));

  tMenuPanel menu;
  menu.SetBounds(0, 0, 400, 60);
  for (const char* t : {"Soups", " Borsch", "Salads", "Drinks", "Desserts"})
    static_cast<TGMenuItem*>(menu.Items()->Add())->SetText(t);
  menu.SetRowCount(1);
  menu.SetColCount(4);
  menu.SetShowSpecLabels({slSubItems});
  menu.BLabel()->SetVisible(true);
  menu.RedrawLevel();
  EXPECT_TRUE(PaintScreenImage(&menu).save("screenshots/menupanel.png"));

  TSelectorPanel selector;
  selector.SetBounds(0, 0, 300, 100);
  selector.SetColCount(3);
  selector.SetSelectorType(TSelectorType(stMainMenu));
  EXPECT_TRUE(PaintScreenImage(&selector).save("screenshots/selectorpanel.png"));

  TGPanel screen;
  screen.SetBounds(0, 0, 400, 200);
  auto* pages = new TGPageControl(&screen);
  pages->SetParent(&screen);
  pages->SetBounds(0, 0, 400, 200);
  for (const char* t : {"Hall", "Bar", "Terrace"}) static_cast<TGMenuItem*>(pages->Items()->Add())->SetText(t);
  pages->BuildTabRow();
  pages->SetActivePageIndex(1);
  EXPECT_TRUE(PaintScreenImage(&screen).save("screenshots/pagecontrol.png"));
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(Keyboards, ABorderInTheKeysOwnColourTurnsBlackAndScalingKeepsTheGrid) {
  TVKeyboard keys;
  keys.BuildKeys(false);
  keys.SetButtonColor(screen::TColor(0x336699));
  keys.SetButtonBorderColor(screen::TColor(0x336699));
  EXPECT_EQ(keys.Keys(0)->BorderColor().Value(), 0) << "a border the colour of the face would vanish";
  keys.SetButtonBorderColor(screen::TColor(0x0000FF));
  EXPECT_EQ(keys.Keys(0)->BorderColor().Value(), 0x0000FF);

  keys.ScaleBounds(1, 2, 1, 2);
  EXPECT_EQ(keys.ButtonWidth() + keys.InterSize(), 84) << "(40 + 2) x 2";
  EXPECT_EQ(keys.InterSize(), 4);
  EXPECT_EQ(keys.LeftMargin(), 6);
  EXPECT_EQ(keys.Width(), 1184);
  EXPECT_EQ(keys.KeyWidth(), 80);
}

}  // namespace
}  // namespace vq

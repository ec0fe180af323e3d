#include <gtest/gtest.h>

#include <memory>

#include <QDir>

#include "cashscreen/bbuttons.h"
#include "cashscreen/qtcanvas.h"
#include "fakehost.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Counts a button's clicks and presses.
struct Counter : TObject {
  int Clicks = 0, Presses = 0;
  void Click(TObject*, std::int32_t, std::int32_t) { ++Clicks; }
  void Press(TGCustomButton*) { ++Presses; }
  void Attach(TGCustomButton& b) {
    b.OnClick = MethodOf<&Counter::Click>(this);
    b.OnButtonPress = MethodOf<&Counter::Press>(this);
  }
};

TEST(Button, ClickOnPressActionOnReleaseInside) {
  const struct {
    const char* Name;
    bool Leave, Enabled;
    int Clicks, Presses;
  } cases[] = {{"press and release inside", false, true, 1, 1},
               {"press, leave, release", true, true, 1, 0},
               {"disabled", false, false, 1, 0}};
  for (const auto& c : cases) {
    TGButton button;
    Counter counter;
    counter.Attach(button);
    button.SetEnabled(c.Enabled);
    button.DoMouseDown(10, 10);
    EXPECT_TRUE(button.PressedLook()) << c.Name;
    if (c.Leave) button.DoMouseLeave(0, 0);
    button.DoMouseUp(10, 10);
    EXPECT_FALSE(button.PressedLook()) << c.Name;
    EXPECT_EQ(counter.Clicks, c.Clicks) << c.Name;
    EXPECT_EQ(counter.Presses, c.Presses) << c.Name;
  }
}

TEST(Button, ATabStopButtonInAnInvisibleParentDoesNotFire) {
  test::TFakeScreenHost host;
  TGPanel root;
  root.SetHost(&host);
  auto* inner = new TGPanel(&root);
  inner->SetParent(&root);
  auto* button = new TGButton(&root);
  button->SetParent(inner);
  button->SetTabStop(true);
  Counter counter;
  counter.Attach(*button);
  button->DoMouseDown(5, 5);
  inner->SetVisible(false);
  button->DoMouseUp(5, 5);
  EXPECT_EQ(counter.Presses, 0);
  inner->SetVisible(true);
  button->DoMouseDown(5, 5);
  button->DoMouseUp(5, 5);
  EXPECT_EQ(counter.Presses, 1);
  EXPECT_EQ(host.Active, button);
}

TEST(Button, PressedLookShiftsTheClientArea) {
  const struct {
    TButtonLayout Layout;
    TPanelStyle Pressed;
    std::int32_t Shift;
  } cases[] = {{bl3D, psButtonPressed, 2}, {blGrad, ps3dGradPressed, 1}, {blFlaredUp, psFlaredUpPressed, 2}};
  for (const auto& c : cases) {
    TGButton button;
    button.SetButtonLayout(c.Layout);
    const TScreenRect before = button.GetClientRect();
    button.DoMouseDown(1, 1);
    EXPECT_EQ(button.PanelStyle(), c.Pressed) << c.Layout;
    // The pressed style may change the inset too; the shift comes on top of it.
    const std::int32_t inset = button.FrameInset();
    EXPECT_EQ(button.GetClientRect().Left, inset + c.Shift) << c.Layout;
    button.DoMouseLeave(0, 0);
    EXPECT_EQ(button.GetClientRect(), before) << c.Layout;
  }
}

TEST(Button, EnterDuringItsOwnPressIsNotANewPress) {
  TGButton button;
  struct Sink : TObject {
    int Presses = 0;
    void Press(TGCustomButton* b) {
      if (++Presses == 1) b->KeyDown(13, 1);
    }
  } sink;
  button.OnButtonPress = MethodOf<&Sink::Press>(&sink);
  button.KeyDown(13, 1);
  EXPECT_EQ(sink.Presses, 1);
}

TEST(Button, FreeingItselfDuringThePressRaisesAndTheButtonStays) {
  auto owner = std::make_unique<TGPanel>();
  auto* button = new TGButton(owner.get());
  button->SetParent(owner.get());
  struct Sink : TObject {
    std::string Message;
    void Press(TGCustomButton* b) {
      try {
        b->Free();
      } catch (const Exception& e) {
        Message = e.Message();
      }
    }
  } sink;
  button->OnButtonPress = MethodOf<&Sink::Press>(&sink);
  button->PressButton();
  EXPECT_EQ(sink.Message, "Can not destroy button from PressButton");
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->ControlCount(), 1);
}

TEST(Button, AnOwnerFreedDuringThePressLeavesTheButtonUntilThePressEnds) {
  auto* owner = new TGPanel();
  auto* button = new TGButton(owner);
  button->SetParent(owner);
  struct Sink : TObject {
    TGPanel* Owner = nullptr;
    bool Destroyed = false, DestroyedDuringPress = false, ScriptRan = false;
    void Press(TGCustomButton*) {
      Owner->Free();
      DestroyedDuringPress = Destroyed;
    }
    void Script(TGCustomButton*) { ScriptRan = true; }
    void Gone(TObject*) { Destroyed = true; }
  } sink;
  sink.Owner = owner;
  button->OnButtonPress = MethodOf<&Sink::Press>(&sink);
  button->OnButtonPressScript = MethodOf<&Sink::Script>(&sink);
  button->OnDestroy = MethodOf<&Sink::Gone>(&sink);
  button->PressButton();
  EXPECT_FALSE(sink.DestroyedDuringPress);
  EXPECT_TRUE(sink.ScriptRan) << "the rest of the press ran on a live button";
  EXPECT_TRUE(sink.Destroyed) << "freed once the press ended";
}

TEST(Button, ImageIndexWithoutAPictureAndThenAnOwnPicture) {
  TGButton button;
  ChainImageProvider([](std::uint8_t, std::int32_t index, IPtr<tNewReusableBitmap>&) { (void)index; });
  button.SetImageIndex(5);
  EXPECT_TRUE(button.HasNoPicture());
  EXPECT_EQ(button.Picture(), nullptr);
  TBMP bmp;
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  bmp.SetImage(image);
  button.SetPicture(&bmp);
  EXPECT_EQ(button.ImageIndex(), 0);
  EXPECT_FALSE(button.HasNoPicture());
  EXPECT_EQ(button.DisplayedPicture()->GetWidth(), 4);
  ImageProvider.Reset();
}

TEST(Button, FontColourNoneIsTheSchemesButtonText) {
  TGButton button;
  button.SetFontColor(screen::TColor(static_cast<std::int32_t>(clNone)));
  EXPECT_EQ(button.FontColor().Value(), SchemeColorValue(103));
}

TEST(Button, FocusWidensTheBorderByTwoAndBlurRestoresIt) {
  TGButton button;
  button.SetBorderWidth(1);
  button.Perform(BCM_FOCUSCHANGED, 1);
  EXPECT_EQ(button.BorderWidth(), 3);
  button.Perform(BCM_FOCUSCHANGED, 0);
  EXPECT_EQ(button.BorderWidth(), 1);
}

TEST(Button, TheBadgeTakesABandAboveTheClientArea) {
  TGButton button;
  const std::int32_t top = button.GetClientRect().Top;
  button.BLabel()->Font()->SetFontType(ftProp11);
  button.BLabel()->SetNumber(7);
  button.BLabel()->SetVisible(true);
  EXPECT_EQ(button.GetClientRect().Top, top + 11);
  TRecordingCanvas canvas;
  PaintScreenTree(&button, canvas, {TScreenRect::Bounds(0, 0, 100, 50)});
  bool number = false;
  for (const TCanvasCall& call : canvas.Calls) number |= call.What == TCanvasCall::TextOut && call.Caption == "7";
  EXPECT_TRUE(number);
}

std::vector<std::string> SegmentTexts(const TGCustomButton& b) {
  std::vector<std::string> out;
  for (const TTextSegment& s : b.Segments()) out.push_back(b.Text().substr(s.Start, s.Length));
  return out;
}

TEST(LayoutText, WordsCharactersAndTheAutomaticFontSearch) {
  // Fixed-width glyphs: (pixel height + 1) / 2 pixels each.
  const struct {
    const char* Name;
    TFontType Type;
    std::string Text;
    std::int32_t Width, Height;
    TFontType Used;
    std::vector<std::string> Lines;
  } cases[] = {
      {"a short caption takes the largest type", ftPropAuto, "OK", 196, 96, ftProp37, {"OK"}},
      {"a long word is cut in the largest type whose estimate fits",
       ftPropAuto,
       "ABCDEFGHIJ",
       40,
       100,
       ftProp24,
       {"ABC", "DEF", "GHI", "J"}},
      {"fixed type wraps at words", ftProp13, "one two three", 50, 100, ftProp13, {"one two", "three"}},
      {"a line break starts a line", ftProp13, "one\r\ntwo", 100, 100, ftProp13, {"one", "two"}},
      {"fixed type falls back to characters", ftProp13, "abcdefgh", 30, 100, ftProp13, {"abcd", "efgh"}},
  };
  for (const auto& c : cases) {
    TGButton button;
    button.SetFontType(c.Type);
    button.SetText(c.Text);
    button.LayoutText(c.Width, c.Height);
    EXPECT_EQ(button.TextFont().FontType(), c.Used) << c.Name;
    EXPECT_EQ(SegmentTexts(button), c.Lines) << c.Name;
  }
}

TEST(LayoutText, AtMostTwentyFiveSegments) {
  TGButton button;
  button.SetFontType(ftProp8);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "a\n";
  button.SetText(text);
  button.LayoutText(100, 1000);
  EXPECT_EQ(button.Segments().size(), 25u);
}

TEST(Button, Screenshot) {
  EnsureApplication();
  QDir().mkpath("screenshots");
  TGPanel screen;
  screen.SetBounds(0, 0, 430, 70);
  const struct {
    const char* Text;
    TButtonLayout Layout;
    bool Badge, Enabled, Down;
  } buttons[] = {{"Pay", bl3D, false, true, false},
                 {"Soup of the day", blGrad, true, true, false},
                 {"Bill", blFlaredUp, true, true, false},
                 {"Pressed", bl3D, false, true, true},
                 {"Disabled", blGrad, false, false, false}};
  int x = 5;
  for (const auto& b : buttons) {
    auto* button = new TGButton(&screen);
    button->SetParent(&screen);
    button->SetBounds(x, 5, 80, 60);
    button->SetButtonLayout(b.Layout);
    button->SetColor(0x60A0C0);
    button->SetText(b.Text);
    button->SetEnabled(b.Enabled);
    button->SetDown(b.Down);
    if (b.Badge) {
      button->BLabel()->Font()->SetFontType(ftProp11);
      button->BLabel()->SetColor(screen::TColor(0x00FF00));
      button->BLabel()->SetNumber(12);
      button->BLabel()->SetVisible(true);
    }
    x += 85;
  }
  EXPECT_TRUE(PaintScreenImage(&screen).save("screenshots/buttons.png"));
}

}  // namespace
}  // namespace vq

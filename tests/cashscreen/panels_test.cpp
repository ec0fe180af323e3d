#include <gtest/gtest.h>

#include <memory>

#include "cashscreen/bpanels.h"
#include "fakehost.h"

namespace vq {
namespace {

std::vector<TCanvasCall> PaintAlone(TVisualComponent& c) {
  TRecordingCanvas canvas;
  PaintScreenTree(&c, canvas, {TScreenRect::Bounds(0, 0, c.Width(), c.Height())});
  return canvas.Calls;
}

TEST(BasePanel, TwoRingsAndNoShadowDrawTheRingsAndAFaceInsetByTwo) {
  TGPanel panel;
  panel.SetBounds(0, 0, 20, 10);
  panel.SetPanelStyle(ps3d);
  panel.SetBorderWidth(2);
  panel.SetShadowWidth(0);
  panel.SetColor(0x112233);
  panel.SetBorderColor(screen::TColor(0x445566));
  const auto calls = PaintAlone(panel);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].What, TCanvasCall::Frame);
  EXPECT_EQ(calls[0].Rect, (TScreenRect{0, 0, 20, 10}));
  EXPECT_EQ(calls[0].Color, 0x445566u);
  EXPECT_EQ(calls[1].Rect, (TScreenRect{1, 1, 19, 9}));
  EXPECT_EQ(calls[2].What, TCanvasCall::Fill);
  EXPECT_EQ(calls[2].Rect, (TScreenRect{2, 2, 18, 8}));
  EXPECT_EQ(calls[2].Color, 0x112233u);
}

TEST(BasePanel, FrameInsetByStyle) {
  struct Case {
    TPanelStyle Style;
    std::int32_t Inset;
  } cases[] = {{ps3d, 5},          {ps3dPressed, 5},     {ps3dGrad, 3},   {ps3dGradPressed, 3},  {psNormal, 2},
               {psNumberPanel, 2}, {psButtonPressed, 5}, {psFlaredUp, 5}, {psFlaredUpPressed, 5}};
  for (const Case& c : cases) {
    TGPanel panel;
    panel.SetBorderWidth(2);
    panel.SetShadowWidth(3);
    panel.SetPanelStyle(c.Style);
    EXPECT_EQ(panel.FrameInset(), c.Inset) << c.Style;
    EXPECT_EQ(panel.GetClientRect(), (TScreenRect{c.Inset, c.Inset, 100 - c.Inset, 50 - c.Inset}));
  }
}

TEST(BasePanel, ColourAfterGradColourResetsIt) {
  TGPanel panel;
  panel.SetGradColor(screen::TColor(0x00FF00));
  panel.SetColor(0x0000FF);
  EXPECT_EQ(panel.GradColor().Value(), 0x0000FF);
}

TEST(BasePanel, AFillOutsidePaintingDrawsNothing) {
  test::TFakeScreenHost host;
  TGPanel panel;
  panel.SetHost(&host);
  panel.FillRectClipped(0, 0, 10, 10, 0xFF);
  panel.DrawBorderRings(0, 0, 10, 10, 1, 0xFF);
  ASSERT_EQ(host.Canvas.Calls.size(), 1u) << "the rings still draw";
  EXPECT_EQ(host.Canvas.Calls[0].What, TCanvasCall::Frame);
}

TEST(BasePanel, ChangesInsideAnUpdateRepaintOnceAtTheOutermostEnd) {
  test::TFakeScreenHost host;
  TGPanel root;
  root.SetHost(&host);
  auto* inner = new TGPanel(&root);
  inner->SetParent(&root);
  auto* label = new TGLabel(&root);
  label->SetParent(inner);
  host.Invalidated.clear();
  root.Repaint();
  const size_t onePaint = host.Invalidated.size();
  host.Invalidated.clear();

  root.EndUpdate();  // without BeginUpdate: nothing
  EXPECT_TRUE(host.Invalidated.empty());
  root.BeginUpdate();
  inner->BeginUpdate();
  label->SetCaption("one");
  label->SetHorAlign(thRight);
  inner->SetBorderWidth(3);
  inner->EndUpdate();
  EXPECT_TRUE(host.Invalidated.empty()) << "the outer update still runs";
  root.EndUpdate();
  EXPECT_EQ(host.Invalidated.size(), onePaint);
}

TEST(BasePanel, RepaintWithoutHostOrWhileLoadingDoesNothing) {
  test::TFakeScreenHost host;
  TGPanel root;
  root.Repaint();
  root.SetHost(&host);
  root.IncludeState(csLoading);
  root.Repaint();
  EXPECT_TRUE(host.Invalidated.empty());
  root.ExcludeState(csLoading);
  root.Repaint();
  EXPECT_FALSE(host.Invalidated.empty());
}

TEST(BasePanel, ADuplicateNameWhileTheOwnerLoadsGetsASuffix) {
  TGPanel root;
  auto* first = new TGPanel(&root);
  first->SetName("Pay");
  auto* second = new TGPanel(&root);
  root.IncludeState(csLoading);
  second->SetName("Pay");
  root.ExcludeState(csLoading);
  EXPECT_EQ(second->Name(), "Pay_1");
  auto* third = new TGPanel(&root);
  EXPECT_THROW(third->SetName("Pay"), Exception) << "outside loading the duplicate is refused";
}

TEST(BasePanel, ClickFiresOnPressWithItsPoint) {
  TGPanel panel;
  struct Sink : TObject {
    int X = -1, Y = -1;
    void Click(TObject*, std::int32_t x, std::int32_t y) {
      X = x;
      Y = y;
    }
  } sink;
  panel.OnClick = MethodOf<&Sink::Click>(&sink);
  panel.Perform(BCM_PRESSCENTER);
  EXPECT_EQ(sink.X, 50);
  EXPECT_EQ(sink.Y, 25);
}

struct AlignCase {
  TextHorAlign Hor;
  TextVerAlign Ver;
  std::int32_t X, Y;
};

TEST(Label, AlignmentRightEndsOnePixelShortBottomTouches) {
  // "ab" in ftProp8 is 8 x 8 on the recording canvas; the label is 50 x 20.
  const AlignCase cases[] = {{thLeft, tvTop, 0, 0}, {thCenter, tvCenter, 21, 6}, {thRight, tvBottom, 41, 12}};
  for (const AlignCase& c : cases) {
    TGLabel label;
    label.SetBounds(0, 0, 50, 20);
    label.SetCaption("ab");
    label.SetHorAlign(c.Hor);
    label.SetVerAlign(c.Ver);
    for (const TCanvasCall& call : PaintAlone(label))
      if (call.What == TCanvasCall::TextOut) {
        EXPECT_EQ(call.Caption, "ab");
        EXPECT_EQ(call.X, c.X) << c.Hor;
        EXPECT_EQ(call.Y, c.Y) << c.Ver;
      }
  }
}

TEST(Label, AutomaticFontTakesTheLargestTypeThatFits) {
  // "WIDE" is four glyphs of (pixel height + 1) / 2 on the recording canvas.
  struct Case {
    std::int32_t Width, Height;
    TFontType Chosen;
  } cases[] = {{400, 100, ftProp37}, {400, 25, ftProp24}, {40, 100, ftProp20}, {10, 100, ftProp8}};
  for (const Case& c : cases) {
    TGLabel label;
    label.SetBounds(0, 0, c.Width, c.Height);
    label.Font()->SetFontType(ftPropAuto);
    label.SetCaption("WIDE");
    const auto calls = PaintAlone(label);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Font, c.Chosen) << c.Width << "x" << c.Height;
    EXPECT_EQ(label.Font()->FontType(), ftPropAuto) << "the label's own font is untouched";
  }
}

TEST(Label, AHintShowsUntilFocusWhenReadWithoutCaption) {
  TGLabel label;
  label.SetHint("enter");
  label.IncludeState(csReading);
  label.SetCaptionText("");
  label.ExcludeState(csReading);
  std::string shown;
  label.GetDisplayText(shown);
  EXPECT_EQ(shown, "enter");
  label.Perform(BCM_FOCUSCHANGED, 1);
  label.GetDisplayText(shown);
  EXPECT_EQ(shown, "");
}

}  // namespace
}  // namespace vq

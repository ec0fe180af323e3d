#include "ui/waitwindow.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

TEST(WaitWindowStateTest, StepsMoveTheBarInQuartersToTheFullWidth) {
  TWaitWindowState s;
  ASSERT_TRUE(s.Show("Saving", 10, 4));
  EXPECT_EQ(s.StepSize(), 250);
  const QRect window(0, 0, 300, 120);
  const int full = TWaitWindowState::BarRect(window).width() - 2;
  for (int i = 1; i <= 4; ++i) {
    s.Step(0);
    EXPECT_EQ(s.Position(), 250 * i);
    EXPECT_EQ(s.FilledRect(window).width(), static_cast<int>(std::lround(full * i / 4.0)));
  }
  EXPECT_EQ(s.FilledRect(window).width(), full);
  s.Step(5);
  EXPECT_TRUE(s.FilledRect(window).isEmpty()) << "a position above 1000 hides the bar";
  s.SetPosition(-1);
  EXPECT_TRUE(s.FilledRect(window).isEmpty());
}

TEST(WaitWindowStateTest, NestedShowsShareOneShowingAndADialogKeepsItHidden) {
  TWaitWindowState s;
  EXPECT_TRUE(s.Show("", 10, 0));
  EXPECT_EQ(s.Text(), QString::fromUtf8("Пожалуйста, подождите..."));
  EXPECT_FALSE(s.Show("inner", 10, 0));
  EXPECT_EQ(s.Text(), QString::fromUtf8("Пожалуйста, подождите...")) << "only the outermost sets the text";
  EXPECT_FALSE(s.DelayElapsed(1)) << "an open error box keeps it hidden";
  EXPECT_TRUE(s.DelayElapsed(0));
  EXPECT_FALSE(s.Hide());
  EXPECT_TRUE(s.Hide());
  EXPECT_FALSE(s.Active());
  s.Step(0);
  EXPECT_EQ(s.Position(), -1) << "steps outside a showing do nothing";
  EXPECT_FALSE(s.Hide());
}

using WaitWindowTest = GuiFixture;

TEST_F(WaitWindowTest, ShowsAfterTheDelayWhileATaskWorksAndNotForQuickWork) {
  ShowWaitWindow("Quick", 0, 10000, nullptr, 0);
  HideWaitWindow();
  EXPECT_EQ(WaitWindowWidget(), nullptr);

  bool seen = false;
  ShowWaitWindow("Saving the transaction...", 0, 0, nullptr, 4);
  StepWaitWindow(0);
  StepWaitWindow(0);
  RunLoopUntil([&] {
    seen = WaitWindowWidget() && WaitWindowWidget()->isVisible();
    return seen;
  });
  EXPECT_TRUE(seen);
  SaveScreenshot(*WaitWindowWidget(), "wait_window");
  HideWaitWindow();
  EXPECT_EQ(WaitWindowWidget(), nullptr);
}

}  // namespace
}  // namespace vq::uitest

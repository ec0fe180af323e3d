// Style and size templates carried between designers, and the notice button
// ticking on the kernel clock: hiding while there is nothing to notice,
// stopping while disabled, and taking a new period.
#include <gtest/gtest.h>

#include <memory>

#include "cashscreen/bpanels.h"
#include "cashscreen/bshared.h"
#include "cashscreen/logcapture.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenhost.h"
#include "core/system/errors.h"
#include "designers/forms/actncommon.h"
#include "designers/forms/noticebtn.h"
#include "kernel/errorkernel.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

class ComponentTemplates : public ::testing::Test {
 protected:
  void SetUp() override { ResetComponentTemplates(); }
  void TearDown() override { ResetComponentTemplates(); }
};

TCommonActionState StateOf(TActnCommon& command, const std::vector<TComponent*>& selection) {
  TCommonActionState state;
  UpdateCommonAction(command, selection, state);
  return state;
}

TEST_F(ComponentTemplates, StyleGoesFromOneButtonToTheButtonsOfAnotherSelection) {
  TactnVisualComponentSaveStyle save;
  TactnVisualComponentLoadStyle load;
  EXPECT_EQ(StateOf(save, {}).Caption, "Save style as template");
  EXPECT_EQ(StateOf(load, {}).Caption, "Load style template");
  EXPECT_FALSE(StateOf(load, {}).Enabled) << "no style saved yet";

  THallButton model;
  model.SetTransparent(false);
  model.SetBorderWidth(3);
  model.SetColor(0x00FF00);
  model.SetButtonLayout(blFlat);
  model.SetFontColor(screen::TColor(0x0000FF));
  TGLabel label;
  save.Execute({&label, &model});
  EXPECT_EQ(StyleTemplate(), nullptr) << "a selection that starts with a label saves nothing";
  save.Execute({&model});
  ASSERT_NE(StyleTemplate(), nullptr);
  EXPECT_TRUE(StateOf(load, {}).Enabled);

  // The style reaches the buttons up to the first component that is not one.
  THallButton first, last;
  TGLabel between;
  load.Execute({&first, &between, &last});
  EXPECT_EQ(first.BorderWidth(), 3);
  EXPECT_EQ(first.ColorValue(), 0x00FF00);
  EXPECT_EQ(first.ButtonLayout(), blFlat);
  EXPECT_EQ(first.FontColor().Value(), 0x0000FFu);
  EXPECT_FALSE(first.Transparent());
  EXPECT_EQ(last.BorderWidth(), THallButton().BorderWidth()) << "after the label nothing changes";
  EXPECT_EQ(StyleTemplateProperties().size(), 13u);
}

TEST_F(ComponentTemplates, SizeGoesToPanelsAndOnlyAPanelSavesIt) {
  TactnVisualComponentSavePlace save;
  TactnVisualComponentLoadPlace load;
  EXPECT_EQ(StateOf(save, {}).Caption, "Save size as template");
  EXPECT_FALSE(StateOf(load, {}).Enabled);
  TGPanel panel;
  panel.SetBounds(0, 0, 120, 44);
  save.Execute({&panel});
  EXPECT_TRUE(StateOf(load, {}).Enabled);
  TComponent notAPanel;
  TGPanel other;
  other.SetBounds(0, 0, 300, 300);
  save.Execute({&notAPanel, &other});
  TGLabel label;  // a label is a panel too
  TGPanel after;
  load.Execute({&label, &notAPanel, &after});
  EXPECT_EQ(label.Width(), 120) << "the size saved first stays the template";
  EXPECT_EQ(label.Height(), 44);
  EXPECT_NE(after.Width(), 120) << "the selection is taken up to its first non-panel only";
}

struct NoticeScreen {
  NoticeScreen() {
    EnsureApplication();
    auto panel = std::make_unique<TGPanel>();
    panel->SetBounds(0, 0, 300, 80);
    button = new TNoticePanelButton(panel.get());
    button->SetName("btnNotice");
    button->SetParent(panel.get());
    button->SetBounds(0, 0, 100, 50);
    host = std::make_unique<TScreenHostWidget>(std::move(panel));
    button->NoticeSource = [this] {
      ++asked;
      return answer;
    };
    host->Root()->Perform(BCM_SHOWINGCHANGED, 1);
    host->grab();  // painting starts the button's timer
  }
  void Advance(std::int64_t ms) {
    clock.Advance(ms);
    host->RunDueTimers();
  }
  ManualClock clock;
  test::TScriptedContext context{&clock};
  TNoticePanelButton* button = nullptr;
  std::unique_ptr<TScreenHostWidget> host;
  int asked = 0;
  std::int32_t answer = 0;
};

TEST(NoticeButton, TicksOnTheKernelClockAndStopsWhileDisabled) {
  NoticeScreen s;
  EXPECT_EQ(s.button->Interval(), 1000u);
  s.Advance(999);
  EXPECT_EQ(s.asked, 0);
  s.Advance(1);
  EXPECT_EQ(s.asked, 1);
  s.answer = 4;
  s.Advance(1000);
  EXPECT_EQ(s.button->ImageIndex(), 4);
  // Disabled: no tick; enabled again: ticking resumes.
  s.button->SetNoticeEnabled(false);
  s.Advance(5000);
  EXPECT_EQ(s.asked, 2);
  s.button->SetNoticeEnabled(true);
  s.Advance(1000);
  EXPECT_EQ(s.asked, 3);
  // A new period applies to the next ticks.
  s.button->SetInterval(250);
  s.Advance(250);
  EXPECT_EQ(s.asked, 4);
}

TEST(NoticeButton, NothingToNoticeHidesTheButtonAndSaysSoOnce) {
  NoticeScreen s;
  auto log = std::make_shared<test::TLogLines>();
  SetLogWriter(0, log);
  ErrorKernel().ClearErrorSpecials(TDebugMessageWriter::kCode);
  ScopeExit restore([] {
    SetLogWriter(0, nullptr);
    IgnoreErrors({TDebugMessageWriter::kCode});
  });
  s.button->SetToggleVisible(true);
  s.Advance(1000);
  EXPECT_FALSE(s.button->Visible());
  std::vector<std::string> lines = log->Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(".btnNotice.OnTimer Visible 1->0"), std::string::npos) << lines[0];
  for (int i = 0; i < 3; ++i) s.Advance(1000);
  EXPECT_EQ(s.asked, 4) << "a hidden button keeps asking";
  EXPECT_TRUE(log->Take().empty());
  s.answer = 2;
  s.Advance(1000);
  EXPECT_TRUE(s.button->Visible());
  lines = log->Take();
  ASSERT_EQ(lines.size(), 3u) << "the picture's scope, then the visibility";
  EXPECT_NE(lines[0].find("start TGPanel.btnNotice.OnTimer SetImageIndex 0->2"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("OnTimer Visible 0->1"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace vq

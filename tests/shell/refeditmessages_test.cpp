// What the manager's start-up makes of the reference editor's messages: a
// save updates the main frame's menu state, a failed send reaches every
// form, and the close request after a failed undo closes the frame once.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <utility>

#include "domain/staff/access.h"
#include "domain/sync/collnotify.h"
#include "refedit/window/refeditform.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/menus/refeditmessages.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

// A form that counts the events of one type it receives.
class TCountingForm : public QWidget {
 public:
  TCountingForm(int type, QWidget* parent = nullptr) : QWidget(parent), type_(type) {}
  int Count() const { return count_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == type_) ++count_;
    return QWidget::event(e);
  }

 private:
  int type_;
  int count_ = 0;
};

class RefEditMessagesTest : public uitest::GuiFixture {
 protected:
  RefEditMessagesTest() {
    ResetHooks();
    StartManagerProgram();
    ResetCloseRequest();
  }
  ~RefEditMessagesTest() override {
    ResetCloseRequest();
    ResetHooks();
  }
};

TEST_F(RefEditMessagesTest, StartUpFillsTheEditorsHooks) {
  EXPECT_TRUE(RefEditSavedHook.IsSet());
  EXPECT_TRUE(NotifyAllFormsHook.IsSet());
  EXPECT_TRUE(RequestApplicationCloseHook.IsSet());
  EXPECT_TRUE(ApplicationClosingHook.IsSet());
}

// A save in an editor and a change of the system parameters the common data
// follows both post the menu-state message to the frame.
TEST_F(RefEditMessagesTest, ASaveOrACommonDataChangeAppliesTheMenuRightsOfTheFrame) {
  PrivilegeHook.Set([](std::int32_t n) { return n == 5; });
  CollectionViewableHook.Set([](std::int32_t refNo) { return refNo == 19; });
  const std::pair<const char*, std::function<void()>> senders[] = {
      {"saved", [] { RefEditSavedHook(); }}, {"common data", [] { PostCommonDataMessageHook(); }}};
  for (const auto& [name, send] : senders) {
    SCOPED_TRACE(name);
    TfmMain frame;
    auto* refs = new QMenu("References", &frame);
    QAction* allowed = refs->addAction("Price types");
    allowed->setData((5u << 16) | 19);
    QAction* refused = refs->addAction("Taxes");
    refused->setData((6u << 16) | 19);
    frame.MergeMenu(refs);
    ASSERT_TRUE(refused->isEnabled());
    send();
    EXPECT_TRUE(refused->isEnabled()) << "posted, not handled at once";
    QCoreApplication::processEvents();
    EXPECT_FALSE(refused->isEnabled());
    EXPECT_TRUE(allowed->isEnabled());
  }
}

TEST_F(RefEditMessagesTest, AFailedSendReachesEveryWindowAndEveryEditorOnce) {
  TfmMain frame;
  auto* editor = new TCountingForm(wmAllFormsNotify);
  frame.MdiArea()->addSubWindow(editor);
  TCountingForm single(wmAllFormsNotify);
  auto* inner = new TCountingForm(wmAllFormsNotify, &single);
  NotifyAllFormsHook();
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->Count(), 1);
  EXPECT_EQ(single.Count(), 1);
  EXPECT_EQ(inner->Count(), 0) << "a control inside a window is no form";
}

TEST_F(RefEditMessagesTest, TheCloseRequestClosesTheFrameOnceAndSendsGiveWay) {
  TfmMain frame;
  frame.show();
  int closes = 0;
  struct TCloseCounter : QObject {
    int* closes;
    explicit TCloseCounter(int* c) : closes(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close) ++*closes;
      return false;
    }
  } counter(&closes);
  frame.installEventFilter(&counter);
  EXPECT_FALSE(ApplicationClosingHook());
  RequestApplicationCloseHook();
  RequestApplicationCloseHook();
  EXPECT_TRUE(ApplicationClosingHook());
  QCoreApplication::processEvents();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(frame.isVisible());
  frame.removeEventFilter(&counter);
}

}  // namespace
}  // namespace vq

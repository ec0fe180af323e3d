#include <QDragEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "ui/guibridge.h"
#include "ui/mdibar.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

class MDIBarVetoTest : public GuiFixture {
 protected:
  MDIBarVetoTest() {
    frame.setCentralWidget(area = new QMdiArea);
    bar = new TMDIBar(&frame);
    frame.resize(700, 400);
    frame.show();
    a = Open("A");
    b = Open("B");
    area->setActiveSubWindow(a);
  }
  QMdiSubWindow* Open(const QString& title) {
    auto* w = area->addSubWindow(new QLabel(title));
    w->setWindowTitle(title);
    w->resize(200, 120);
    w->show();
    return w;
  }
  void Drag(QWidget* target, QEvent::Type type) {
    if (type == QEvent::DragLeave) {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(target, &leave);
      return;
    }
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
  }
  QMainWindow frame;
  QMdiArea* area = nullptr;
  TMDIBar* bar = nullptr;
  QMdiSubWindow *a = nullptr, *b = nullptr;
  QMimeData mime;
};

TEST_F(MDIBarVetoTest, AClickInsideAnotherChildIsVetoedOnce) {
  int asked = 0;
  bar->OnDeactivateQuery = [&](QMdiSubWindow* leaving, bool& may) {
    EXPECT_EQ(leaving, a);
    may = ++asked > 1;
  };
  area->setActiveSubWindow(b);  // what a click inside B does
  EXPECT_EQ(area->activeSubWindow(), a);
  EXPECT_EQ(bar->PressedButton()->Window(), a);
  EXPECT_TRUE(bar->PressedButton()->MayDeactivate) << "the next attempt asks again";
  area->setActiveSubWindow(b);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(area->activeSubWindow(), b);
}

TEST_F(MDIBarVetoTest, ADragHoveringOverAButtonBringsItsWindowForward) {
  TMDIButton* buttonB = bar->Button(1);
  Drag(buttonB, QEvent::DragEnter);
  EXPECT_TRUE(buttonB->HoverTimerActive());
  buttonB->HoverTimerFired();  // 500 ms later
  EXPECT_EQ(area->activeSubWindow(), b);

  TMDIButton* buttonA = bar->Button(0);
  Drag(buttonA, QEvent::DragEnter);
  Drag(buttonA, QEvent::DragLeave);
  EXPECT_FALSE(buttonA->HoverTimerActive());
  buttonA->HoverTimerFired();
  EXPECT_EQ(area->activeSubWindow(), b) << "the drag left before the timer fired";

  bar->PressedButton()->MayDeactivate = false;
  Drag(buttonA, QEvent::DragEnter);
  EXPECT_FALSE(buttonA->HoverTimerActive()) << "a window that may not be left keeps the front";
  Drag(bar->PressedButton(), QEvent::DragEnter);
  EXPECT_FALSE(bar->PressedButton()->HoverTimerActive());
}

class BridgeTraceTest : public GuiFixture {
 protected:
  BridgeTraceTest() : log_(std::make_shared<test::LogCapture>()) { SetLogWriter(3, log_); }
  ~BridgeTraceTest() override {
    SetGuiBridgeTrace(false);
    SetLogWriter(3, nullptr);
  }
  void RunOneSynchroProc() {
    bool ran = false;
    NewTask([&] { RunSynchroProc({}, false, this, [&](TTaskParams&) { ran = true; }); }, 0, nullptr, "poster");
    RunLoopUntil([&] { return ran; });
  }
  std::shared_ptr<test::LogCapture> log_;
};

TEST_F(BridgeTraceTest, IdleAndMessageLinesOnlyWhileTracing) {
  RunOneSynchroProc();
  EXPECT_EQ(log_->Count("OnIdleProc"), 0);
  SetGuiBridgeTrace(true);
  RunOneSynchroProc();
  EXPECT_GT(log_->Count("OnIdleProc start"), 0);
  EXPECT_GT(log_->Count("OnIdleProc end"), 0);
  EXPECT_GT(log_->Count("OnMessageProc start"), 0);
  EXPECT_GT(log_->Count("OnMessageProc end. Msg="), 0);
}

}  // namespace
}  // namespace vq::uitest

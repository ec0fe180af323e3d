// Shared fixture of the ui tests: the process's application object, the test
// thread as task 0 with the GUI bridge installed, and helpers that run the
// event loop until a condition holds and save screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

namespace vq::uitest {

class GuiFixture : public ::testing::Test {
 protected:
  GuiFixture() {
    EnsureApplication();
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    InstallGuiBridge();
  }
  ~GuiFixture() override {
    RemoveGuiBridge();
    task0_.reset();
    ErrorKernel().Reset();
  }

  // Runs the GUI loop until done() holds, checked after every wake-up the
  // caller arranges through Quit(); fails after a generous guard time, which
  // only a broken bridge ever reaches.
  void RunLoopUntil(const std::function<bool()>& done, int guardMs = 20000) {
    EXPECT_TRUE(RunLoopWithin(done, guardMs)) << "the GUI loop was never woken for the awaited condition";
  }
  // The same without a failure: whether done() held before ms had passed.
  bool RunLoopWithin(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    loop_ = &loop;
    done_ = done;
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      guardFired = true;
      loop.quit();
    });
    guard.start(ms);
    // Conditions that no Quit() call reports (an update a widget posted to
    // itself) are looked at between events as well.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (done()) loop.quit();
    });
    check.start(5);
    loop.exec();
    EnsureGuiBaton();
    loop_ = nullptr;
    return !guardFired;
  }
  // Ends RunLoopUntil when its condition holds; call it on the GUI thread.
  void Quit() {
    if (loop_ && done_ && done_()) loop_->quit();
  }

  std::unique_ptr<TTask0Scope> task0_;
  QEventLoop* loop_ = nullptr;
  std::function<bool()> done_;
};

// Saves a picture of widget as screenshots/<name>.png in the test's build
// folder, so people can look at the dialogs; true when written.
bool SaveScreenshot(QWidget& widget, const std::string& name);

// Fails every case that ends with a thread of its own still running (a pool
// worker of a remote call, a task 0 scope left open, the server status
// window's thread): nothing later would end it, and a thread alive when main
// returns uses the kernel's and the pool's state while the statics holding it
// are destroyed. For the program's start-up routine; installs itself once.
void FailCasesThatLeaveTasks();

}  // namespace vq::uitest
